#pragma once

#include "VnAppError.h"
#include "VnKernelTypes.h"
#include "VnMediaInfo.h"
#include "VnViewClock.h"
#include "ui_SfGuiMovieControlData.h"

#include <QDomDocument>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class MyQCanvas;
class QGraphicsSimpleTextItem;
class QMainWindow;
class QProgressDialog;
class QUndoStack;
class VnImage;
class VnMovie;
class VnSFSignalCenter;
class VnScEditor;

// The clip player panel under the image view: play controls, frame slider, frame number and the
// time-code switch. It makes clips media of the kernel: it names the file kinds it opens, answers
// the kernel's media-load request for clips and clip metadata files, drives the clip player, puts
// every frame the player delivers into the kernel's main image and announces it with the kernel's
// frame signals, records each frame at which the clip comes to rest as an undoable frame change,
// follows frame changes made elsewhere (undo, redo, tracking) and draws a time code over the image.
// GUI thread only.
class SfGuiMovieControl : public QWidget, public Ui_SfGuiMovieControlData
{
    Q_OBJECT

public:
    // The wait for the clip to come back to its first frame before playing it again.
    static constexpr int kRewindTimeoutMs = 3000;
    // Reading a metadata file's objects shows its progress dialog only when it takes longer.
    static constexpr int kProgressDelayMs = 5000;

    // aMovie: the player to drive (the process's player when null; not owned). aClock: the time
    // source of the panel's delays (the system's when null).
    SfGuiMovieControl(QMainWindow* aMainWindow, QWidget* aParent, VnMovie* aMovie = nullptr,
                      std::shared_ptr<VnViewClock> aClock = nullptr);
    ~SfGuiMovieControl() override;

    // Connects the panel to the signal centre; frame changes go onto anUndoStack (not owned).
    void connectToKernel(QUndoStack* anUndoStack);
    // The view that is fitted to the window after a load (not owned).
    void setScEditor(VnScEditor* anEditor);
    VnMovie* getMovie() const { return theMovie; }
    QMainWindow* getMainWindow() const { return theMainWindow; }

    // The clip a metadata document names (aFolder: the metadata file's folder).
    QString findClipPath(const QDomDocument& aDocument, const QString& aFolder) const;
    // Reads a metadata document's settings and objects into the kernel.
    void loadMetadataDocument(const QDomDocument& aDocument);

    // The time code of frame aFrame at anFps frames per second, "hh:mm:ss:ff"; "--:--:--:--" for a
    // clip without a usable rate.
    static QString timeCode(qint64 aFrame, double anFps);

public slots:
    void slotGetLoadExtensions(QMap<QString, QStringList>& aMap);
    void slotMediaLoadRequest(const QString& aMovieFile, bool anActivate, bool& isHandled, VnAppError& anErr);
    void slotNewMediaReadyInKernel(const VnMediaInfo& anInfo, bool& aCleanedUp);
    void slotPlay();
    void slotStop();
    void slotStepFwd();
    void slotStepBack();
    void slotGotoStart();
    void slotGotoEnd();
    void slotFrameSliderPressed();
    void slotFrameSliderMoved(int aFrame);
    void slotFrameSliderReleased();
    void slotSbChangedFrame(int aFrame);
    void slotTbTCodeToggled(bool on);
    void slotMovieStopped(Int64 aFrame, bool aPlayout, VnImage* anImage);
    void slotFrameChangedInKernel(Int64 aFrame);
    void slotProcessedFrameReadyInKernel(Int64 aFrame);
    void slotDelayTimeout();
    void slotCanvasResized();

private:
    void closeClip();
    void activateClip();
    // Puts a frame into the kernel's main image (taking anImage over); no image: the frame at rest.
    void applyFrameImage(qint64 aFrame, VnImage* anImage);
    void showFramePosition(qint64 aFrame);
    void setFrameRange(int aMaximum);
    void pushFrameChange(qint64 aFrame);
    // Waits until the player reports rest or the rewind time-out passes; false on the time-out.
    bool waitForRest(bool& aRested);

    QMainWindow* theMainWindow;
    VnMovie* theMovie;
    MyQCanvas* theCanvas;
    std::shared_ptr<VnViewClock> theClock;
    VnSFSignalCenter* theSignalCenter = nullptr;
    QPointer<QUndoStack> theUndoStack;
    QPointer<VnScEditor> theScEditor;
    QGraphicsSimpleTextItem* theTimeCodeText = nullptr; // owned; null while no clip is active
    QGraphicsSimpleTextItem* theTimeCodeHalo = nullptr; // owned; the white copy behind the text
    QProgressDialog* theProgressDialog = nullptr;       // owned; only while a load reads objects
    std::unique_ptr<VnViewClock::Timer> theDelayTimer;
    // The next report of rest answers a frame change made outside the panel (or the first frame of
    // a load): it is shown without recording a frame change.
    bool theFramePending = false;
    // The panel is loading a clip or pushing a frame change: the kernel signals this causes are its
    // own and are ignored.
    bool theLoading = false;
};
