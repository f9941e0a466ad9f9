#pragma once

#include "Nd2Read.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QProgressDialog;
class VnAviWriter;
class VnImage;
class VnPushSource;

// Writes the picture sequence of an open ND2 file into an uncompressed AVI clip, frame by frame,
// while an application-modal progress dialog counts the frames and offers Cancel. The clip runs at
// the rate the pictures were taken at. The ND2 file stays open and owned by its reader throughout;
// one exporter serves one conversion, on the GUI thread.
class SfNd2ClipExporter : public QObject
{
    Q_OBJECT

public:
    // How the export waits between frames and after the last one (milliseconds); tests pass one
    // that returns at once.
    using Pause = std::function<void(int aMilliseconds)>;
    // The pause after every frame and after the end of the stream: the export is paced so that the
    // progress dialog can be read and the machine stays responsive.
    static constexpr int kFramePauseMs = 300;
    static constexpr int kEndPauseMs = 500;
    // The longest wait for the writer to take a frame before the export gives up.
    static constexpr int kRoomWaitMs = 10000;

    explicit SfNd2ClipExporter(QObject* aParent = nullptr, const char* aName = nullptr);
    ~SfNd2ClipExporter() override;

    // Takes the sequence over: reads the first and the last picture for the frame rate and keeps
    // the file (borrowed, never closed here), its attributes and a copy of its metadata. False
    // when either picture cannot be read.
    bool prepareExport(LimFile* aFile, const LimAttributes& anAttributes, const LimMetadataDesc& aMetadata,
                       const QString& aPath);
    // Writes the clip. True only when every picture from the first to the last was written; a
    // cancel, an unreadable picture or a writer that fails ends the clip early (the file keeps the
    // frames written before, complete) and gives false.
    bool doExport();

    void setPause(Pause aPause);
    double getFps() const { return theFps; }
    // The progress dialog of the running export (null outside doExport).
    QProgressDialog* getProgress() const { return theProgress; }

    // One frame of the picture image (three channels, red first, rows top-down) as the writer
    // takes it: blue, green, red, rows bottom-up, each padded to aRowSize bytes. aBuffer holds
    // aRowSize x height bytes.
    static void copyFrame(const VnImage& aFrame, uchar* aBuffer, int aRowSize);

public slots:
    void slotCancelExport();

private:
    bool createGraph();
    bool buildGraph();
    void destroyGraph();
    bool pushPicture(const VnImage& aFrame);

    QProgressDialog* theProgress = nullptr;
    bool theCancelled = false;
    qint64 theStartFrame = 0;
    qint64 theEndFrame = 0;
    int theWidth = 0;
    int theHeight = 0;
    double theFps = 0.0;
    QString theFilePath;
    LimFile* theFile = nullptr; // borrowed from the reader
    LimAttributes theAttributes;
    LimMetadataDesc theMetadata;
    std::unique_ptr<VnPushSource> theSource;
    std::unique_ptr<VnAviWriter> theWriter;
    Pause thePause;
};
