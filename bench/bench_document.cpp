// The document at work.
// - Loading a 20-megapixel JPEG and TIFF file through the media-load request until the view has
//   painted it, beside FreeImage's own load of the same file. Target: at most 1.3 times FreeImage's
//   time (counter "ratio").
// - The GUI thread's cost per delivered 1920 x 1080 frame while frames stream, in each preview style:
//   the frame handler (raw display, or the copy into the pipeline) plus the handling of the frame the
//   pipeline delivers (store, announce, show). Target: under 5 ms.
// - The same for one frame at rest, where the overlay style composes its coloured layer over the
//   raw image. Target: under 5 ms.
// Each load benchmark writes its file, in a temporary folder, before it runs.
#include "FrameData.h"
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kPhotoWidth = 5472; // 20 megapixels, a common sensor size
constexpr int kPhotoHeight = 3648;
constexpr int kFrameWidth = 1920;
constexpr int kFrameHeight = 1080;

// The main window as far as the document needs it: an image view in a layout, and an undo stack.
struct Workspace
{
    Workspace()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new VnScEditor(VnPhotoEditor::getInstance()->getCanvas(), &window);
        layout->addWidget(view);
        window.resize(1280, 800);
        window.show();
        VnPhotoEditor::getInstance()->setScEditor(view);
        VnPhotoEditor::getInstance()->setUndoStack(&stack);
        QObject::connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady,
                         [this] { ++processed; });
        QCoreApplication::processEvents();
    }

    // Lets the pipeline deliver everything in flight.
    void settle()
    {
        VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
        for (int i = 0; i < 2000 && !pipe->getTicketStates().isEmpty(); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        // The deliver thread paces its posts by 20 ms.
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
    }

    QWidget window;
    VnScEditor* view;
    QUndoStack stack;
    int processed = 0;
};

std::unique_ptr<Workspace> theWorkspace;
std::unique_ptr<QTemporaryDir> theFolder;

// A photograph-like picture (smooth shading with fine texture), so that the codecs have work to do.
QString makePhoto(const char* aSuffix, FREE_IMAGE_FORMAT aFormat)
{
    const QString path = QDir(theFolder->path()).filePath(QStringLiteral("photo.") + aSuffix);
    FIBITMAP* bitmap = FreeImage_Allocate(kPhotoWidth, kPhotoHeight, 24);
    quint32 noise = 12345;
    for (int y = 0; y < kPhotoHeight; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < kPhotoWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = int(noise >> 28) - 8;
            row[3 * x + FI_RGBA_RED] = BYTE(qBound(0, (x * 255) / kPhotoWidth + grain, 255));
            row[3 * x + FI_RGBA_GREEN] = BYTE(qBound(0, (y * 255) / kPhotoHeight + grain, 255));
            row[3 * x + FI_RGBA_BLUE] = BYTE(qBound(0, ((x + y) / 40) % 256 + grain, 255));
        }
    }
    FreeImage_Save(aFormat, bitmap, QFile::encodeName(path).constData(), 0);
    FreeImage_Unload(bitmap);
    return path;
}

void BM_LoadAndShow(benchmark::State& aState, const char* aSuffix, FREE_IMAGE_FORMAT aFormat)
{
    const QString path = makePhoto(aSuffix, aFormat);
    const QByteArray encoded = QFile::encodeName(path);
    double freeImageTotal = 0.0, documentTotal = 0.0, paintTotal = 0.0;
    for (auto _ : aState) {
        QElapsedTimer timer;
        timer.start();
        FIBITMAP* bitmap = FreeImage_Load(aFormat, encoded.constData(), 0);
        const double freeImage = timer.nsecsElapsed() / 1e9;
        FreeImage_Unload(bitmap);

        timer.restart();
        bool handled = false;
        VnAppError error;
        VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(path, true, handled, error);
        const double request = timer.nsecsElapsed() / 1e9;
        theWorkspace->view->viewport()->repaint();
        const double document = timer.nsecsElapsed() / 1e9;
        paintTotal += document - request;
        if (!handled || error.isError())
            aState.SkipWithError("the document did not load the file");
        aState.SetIterationTime(document);
        freeImageTotal += freeImage;
        documentTotal += document;
        theWorkspace->settle();
    }
    aState.counters["freeimage_ms"] = benchmark::Counter(freeImageTotal * 1000.0, benchmark::Counter::kAvgIterations);
    aState.counters["paint_ms"] = benchmark::Counter(paintTotal * 1000.0, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = documentTotal / freeImageTotal;
}

BENCHMARK_CAPTURE(BM_LoadAndShow, Jpeg20MP, "jpg", FIF_JPEG)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);
BENCHMARK_CAPTURE(BM_LoadAndShow, Tiff20MP, "tif", FIF_TIFF)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// A full-HD frame as the document image, shown in the preview style, with the pipeline settled.
VnImageFilterPipe* installFrame(PreviewStyle aStyle, const char* aName)
{
    auto* frame = new VnImage(kFrameWidth, kFrameHeight, 3, nullptr, 4);
    frame->fillColor(40, 90, 160, true);
    VnPhotoEditor::getInstance()->setCapturedPhoto(frame, 1.0, QString::fromLatin1(aName));
    theWorkspace->view->fitToMainWindow();
    CmdChangePreviewSettings(aStyle, Qt::red).redo();
    theWorkspace->settle();
    return VnSFKernelData::getInstance()->getImageFilterPipe();
}

void BM_StreamedFrame(benchmark::State& aState, PreviewStyle aStyle)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnImageFilterPipe* pipe = installFrame(aStyle, "Live");

    Int64 frame = 0;
    double handlers = 0.0, deliveries = 0.0;
    for (auto _ : aState) {
        // The camera's share: a new frame in the main image.
        ++frame;
        kd->getImage()->fillColor(int(frame % 256), 90, 160, true);
        auto* delivered = new VnImage(*kd->getImage());

        QElapsedTimer timer;
        timer.start();
        VnSFSignalCenter::getInstance()->emitSignalFrameReadyPlayout(frame);
        const double handler = timer.nsecsElapsed() / 1e9;

        double delivery = 0.0;
        if (aStyle != PreviewPlain) {
            // The pipeline's own result is handled while it settles; the one timed is delivered
            // exactly as the deliver thread posts it.
            theWorkspace->settle();
            QCoreApplication::postEvent(
                pipe, new FrameTransferEvent(new FrameData(delivered, frame, 0), pipe->getGeneration()));
            timer.restart();
            QCoreApplication::sendPostedEvents(pipe, VnKernelEvents::FrameTransfer);
            delivery = timer.nsecsElapsed() / 1e9;
        } else {
            delete delivered;
        }
        aState.SetIterationTime(handler + delivery);
        handlers += handler;
        deliveries += delivery;
    }
    VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(frame);
    theWorkspace->settle();
    CmdChangePreviewSettings(PreviewPlain, Qt::red).redo();
    aState.counters["handler_ms"] = benchmark::Counter(handlers * 1000.0, benchmark::Counter::kAvgIterations);
    aState.counters["delivery_ms"] = benchmark::Counter(deliveries * 1000.0, benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(BM_StreamedFrame, Plain, PreviewPlain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
BENCHMARK_CAPTURE(BM_StreamedFrame, Segmented, PreviewSegmented)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
BENCHMARK_CAPTURE(BM_StreamedFrame, Overlay, PreviewOverlay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

// A single frame at rest (a loaded picture, a filter parameter changed): the delivered result is
// shown by the preview style; in the overlay style it is laid over the raw image as a coloured
// layer. The GUI thread's cost of one delivery. Target: under 5 ms.
void BM_DeliveredStill(benchmark::State& aState, PreviewStyle aStyle)
{
    VnImageFilterPipe* pipe = installFrame(aStyle, "Still");
    // A processed frame whose first channel varies, as a threshold's result does.
    VnImage result(kFrameWidth, kFrameHeight, 3, nullptr, 4);
    for (int y = 0; y < kFrameHeight; ++y) {
        uchar* row = result.getData() + qsizetype(y) * result.getStep();
        for (int x = 0; x < 3 * kFrameWidth; ++x)
            row[x] = uchar((x / 3 + y) % 256);
    }

    Int64 frame = 0;
    for (auto _ : aState) {
        auto* delivered = new VnImage(result);
        QCoreApplication::postEvent(
            pipe, new FrameTransferEvent(new FrameData(delivered, ++frame, 0), pipe->getGeneration()));
        QElapsedTimer timer;
        timer.start();
        QCoreApplication::sendPostedEvents(pipe, VnKernelEvents::FrameTransfer);
        aState.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    CmdChangePreviewSettings(PreviewPlain, Qt::red).redo();
    theWorkspace->settle();
}

BENCHMARK_CAPTURE(BM_DeliveredStill, Segmented, PreviewSegmented)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);
BENCHMARK_CAPTURE(BM_DeliveredStill, Overlay, PreviewOverlay)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

} // namespace

int main(int argc, char** argv)
{
    // A full-HD screen, as at a microscope: the offscreen platform's default screen is 800 x 600,
    // which would show every frame at a fraction of the size a user sees it.
    theFolder = std::make_unique<QTemporaryDir>();
    const QString screens = QDir(theFolder->path()).filePath(QStringLiteral("screens.json"));
    QFile config(screens);
    if (config.open(QIODevice::WriteOnly))
        config.write(R"({"screens": [{"name": "hd", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                     R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    QApplication app(argc, argv);
    theWorkspace = std::make_unique<Workspace>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VnPhotoEditor::getInstance()->setScEditor(nullptr);
    VnPhotoEditor::getInstance()->setUndoStack(nullptr);
    theWorkspace.reset();
    theFolder.reset();
    return 0;
}
