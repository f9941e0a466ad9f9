#pragma once

#include "VnPhotoDevice.h"
#include "VnShutterDevice.h"
#include "VnViewClock.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class VnCalibData;
class VnGuiAutomation;
class VnImage;
class VnScanCommand;
class VnScEditor;

// Stacks the focus slices of one scan position into one picture: slices are added in order and
// composed once the last is in.
class VnScanFocusStacker
{
public:
    virtual ~VnScanFocusStacker() = default;
    // Keeps its own copy of aSlice.
    virtual void addImage(const VnImage* aSlice) = 0;
    // The composed picture (the caller's), or null when nothing could be composed.
    virtual VnImage* createEdf() = 0;
    virtual void reset() = 0;
};

// The scan part of the automation panel. It keeps the Scan tab in step with the chosen devices and
// the calibration, plans a scan (a grid of stage positions, focus slices at each, three exposures
// of each slice, a shutter closed between pictures) as a queue of device commands, runs the queue
// one command at a time with a time-out for each and a question for every failure, and composes
// the pictures into a mosaic in the document as they arrive.
class VnScanHandler : public QObject
{
    Q_OBJECT

public:
    using StackerFactory = std::function<std::unique_ptr<VnScanFocusStacker>(int aDetails, int aSmooth)>;

    // The time-outs run on aClock (the system clock when null).
    VnScanHandler(VnScEditor* anEditor, VnGuiAutomation* aPanel, std::shared_ptr<VnViewClock> aClock = {});
    ~VnScanHandler() override;

    // Time-outs from now on run on aClock.
    void setClock(std::shared_ptr<VnViewClock> aClock);
    // The focus stacker of each position (the extended-focus composer unless replaced); without one
    // the last slice of a position is its tile.
    void setStackerFactory(StackerFactory aFactory) { theStackerFactory = std::move(aFactory); }

    void updateScanSettings();
    // Fills the queue and gives the mosaic's size; nothing without a camera.
    void buildScanQueue(int& aWidth, int& aHeight);
    // Starts the next queued command, or ends the scan when none is left.
    void runNext();
    bool executeCommand(VnScanCommand* aCommand);
    void stopScan();
    bool isRunning() const;

    const QList<VnScanCommand*>& queue() const { return theScanQueue; }
    VnScanCommand* currentCommand() const { return theCurrentCommand; }

    // Reference position, picture field and travel in stage units (micrometres).
    double theStartX = 0.0;
    double theStartY = 0.0;
    double theStartZ = 0.0;
    double theFieldWidth = 640.0;
    double theFieldHeight = 480.0;
    double theXMin = 0.0;
    double theXMax = 10000.0;
    double theYMin = 0.0;
    double theYMax = 10000.0;
    double theZMin = 0.0;
    double theZMax = 10000.0;
    int theImageWidth = -1;
    int theImageHeight = -1;
    int theActiveShutter = -1;
    double theOverlap = 0.2;
    int theEdfDetails = 3;
    int theEdfSmooth = 1;
    bool theSmoothSeams = true;
    // Ten times the values the tone mapping applies.
    int theGamma = 22;
    int theExposure = 0;
    int theSaturation = 0;
    QString theTilesPath;
    int theSlices = 1;
    int theMinPower = 0;
    int theMaxPower = 0;

    // Watched: a device the director removes meanwhile reads as none.
    QPointer<VnPhotoDevice> theCamera;
    QPointer<VnXYDevice> theStage;
    QPointer<VnZDevice> theZDrive;
    QPointer<VnShutterDevice> theShutters;

    // Mosaic rectangles of the placed tiles, row x columns + column; null until placed.
    QVector<QRect> theTileRects;

public slots:
    void slotRunScan();
    void slotRefreshGui();
    void slotPageChanged(QWidget* aPage);
    void slotCalibrationChangedInKernel(const QString& aName, const VnCalibData& aCalib);
    void slotFromCurrentPosClicked();
    void slotActiveShutterSelected(const QString& aName);
    void slotXYPosition(double aX, double aY);
    void slotZPosition(double aZ);
    void slotAdvancedParams();
    void slotTimeout();
    void slotXYMoveFinished(double aX, double aY);
    void slotZMoveFinished(double aZ);
    void slotShutterMoveFinished(int aShutter, bool anOpen);
    void slotPictureTaken(VnImage* anImage, bool aFormatKnown);
    void slotExposureSetReady(double aTime);

private:
    double stepX() const;
    double stepY() const;
    // First tile and first slice of the plan from the Scan tab as it stands.
    QPointF firstTile(int aRows, int aColumns) const;
    double firstSlice(int aSlices) const;
    void clearQueue();
    void releaseWorkImages();
    void connectDevices();
    void disconnectDevices();
    // Asks aTitle / aText with Yes and anOther; Yes starts the current command again, the other
    // answer runs anOnOther. A refused restart asks "Error" as a refused start does.
    void askRepeat(const QString& aTitle, const QString& aText, int anOther, const std::function<void()>& anOnOther);
    // Starts the current command again; a refused start asks "Error" until a start succeeds or the
    // user cancels.
    void restartCurrent();
    // The end of a move: the next command when it arrived, else a repeat.
    void checkMove(bool anArrived);
    void composePicture(VnImage* anImage, int aRow, int aColumn, int aSlice, int aPower);
    void placeTile(int aRow, int aColumn);

    VnScEditor* theEditor;
    VnGuiAutomation* thePanel;
    std::shared_ptr<VnViewClock> theClock;
    std::unique_ptr<VnViewClock::Timer> theTimeoutTimer;
    StackerFactory theStackerFactory;

    QList<VnScanCommand*> theScanQueue;
    VnScanCommand* theCurrentCommand = nullptr;
    int theRepeatCount = 0;
    bool theRunning = false;
    QList<QMetaObject::Connection> theRunConnections;
    QMetaObject::Connection theStagePosition;
    QMetaObject::Connection theZPosition;

    // Composition of the running scan. The mosaic belongs to the document; it is only compared.
    const VnImage* theMosaic = nullptr;
    int theColumns = 1;
    VnImage* thePicture = nullptr;
    QList<VnImage> theBrackets;
    VnImage* theTile = nullptr;
    std::unique_ptr<VnScanFocusStacker> theEdfCreator;
    VnImage* thePreviousTile = nullptr;
    int theStitchSide = 4;
    QRect thePreviousRect;
};
