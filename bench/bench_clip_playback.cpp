// Frames per second of a 1920x1080 clip played without pacing through the clip player engine, the
// clip player panel, the document and the frame pipeline (one pass-through filter), beside a plain
// FFmpeg loop that decodes the same file and converts every frame to 24-bit pixels on one thread.
// The ratio ours/loop is the figure (target: at least 0.7); peak memory (maximum resident set) is
// reported too.

#include "ClipFixtures.h"
#include "SfGuiMovieControl.h"
#include "VnClipClock.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnMovieDShow.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {
constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int Frames = 120;

QString theClip;
double theOursFps = 0.0;
double theLoopFps = 0.0;

// Passes frames through, as a filter that has nothing to do.
class PassFilter : public VnImageFilter
{
public:
    PassFilter() : VnImageFilter(1) {}
    int getFilterType() const override { return 2001; }
    VnImage* processImage(VnImage* anImage, qint64) override { return anImage; }
};

void reportMemory(benchmark::State& aState)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    aState.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// Decodes the whole clip and converts each frame to 24-bit pixels (decoder threads as the clip
// reader sets them); the number of frames.
int plainDecodeAndConvert(std::vector<uint8_t>& aPixels)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(theClip).constData(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
    decoder->thread_count = 0;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    const int step = Width * 3;
    int frames = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), Width,
                                          Height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {aPixels.data(), nullptr, nullptr, nullptr};
            const int steps[4] = {step, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, steps);
            benchmark::DoNotOptimize(aPixels.data());
            ++frames;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream)
            avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        receive();
    }
    avcodec_send_packet(decoder, nullptr);
    receive();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return frames;
}

// The program's path for a clip: the real player without pacing, the panel with an undo stack, the
// document, the pipeline with one filter, the segmented preview (every frame is processed).
struct Playback
{
    Playback()
    {
        VnPhotoEditor* editor = VnPhotoEditor::getInstance();
        editor->setUndoStack(&theStack);
        VnSFKernelData::getInstance()->getImageFilterPipe()->appendFilter(new PassFilter());
        CmdChangePreviewSettings(PreviewSegmented, Qt::red).redo();
        thePanel = std::make_unique<SfGuiMovieControl>(nullptr, nullptr, &theMovie);
        thePanel->connectToKernel(&theStack);
        QObject::connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady,
                         [this](Int64) { ++theProcessed; });
        QObject::connect(&theMovie, &VnMovie::signalMovieStopped, [this](Int64 aFrame, bool aPlayout, VnImage*) {
            if (!aPlayout)
                theRestedAt = aFrame;
        });
        bool handled = false;
        VnAppError error;
        VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(theClip, true, handled, error);
        if (!handled || error.isError())
            std::fprintf(stderr, "cannot load the clip: %s\n", qPrintable(error.errMsg(true, true)));
        drain();
    }

    // Waits until the pipeline holds no frame and every event has been handled. Frames in flight
    // always come back as events, so waiting for the next event never waits in vain (and never spins).
    void drain()
    {
        VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
        while (!pipe->getTicketStates().isEmpty())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
    }

    void waitForRestAt(qint64 aFrame)
    {
        while (theRestedAt != aFrame)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    QUndoStack theStack;
    VnMovieDShow theMovie{VnClipClock::createUnpaced()};
    std::unique_ptr<SfGuiMovieControl> thePanel;
    int theProcessed = 0;
    qint64 theRestedAt = -1;
};

// Made on first use, gone before the application object.
std::unique_ptr<Playback> thePlayback;

Playback& playback()
{
    if (!thePlayback)
        thePlayback = std::make_unique<Playback>();
    return *thePlayback;
}
} // namespace

static void BM_PlainDecodeLoop(benchmark::State& aState)
{
    std::vector<uint8_t> pixels(size_t(Width) * 3 * Height + 64);
    int total = 0;
    for (auto _ : aState)
        total += plainDecodeAndConvert(pixels);
    aState.SetItemsProcessed(total);
    reportMemory(aState);
}

static void BM_ClipPlayback(benchmark::State& aState)
{
    Playback& play = playback();
    int total = 0;
    for (auto _ : aState) {
        aState.PauseTiming();
        play.theMovie.goToStart();
        play.waitForRestAt(0);
        play.drain();
        play.theProcessed = 0;
        play.theRestedAt = -1;
        aState.ResumeTiming();
        play.thePanel->slotPlay();
        play.waitForRestAt(Frames - 1);
        play.drain();
        total += play.theProcessed;
    }
    aState.SetItemsProcessed(total);
    aState.counters["processed_pct"] = 100.0 * double(total) / double(aState.iterations() * (Frames - 1));
    reportMemory(aState);
}

BENCHMARK(BM_PlainDecodeLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);
BENCHMARK(BM_ClipPlayback)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5);

// Prints the ratio of the two rates after the run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& aRuns) override
    {
        for (const Run& run : aRuns) {
            const auto items = run.counters.find("items_per_second");
            if (items == run.counters.end() || run.run_type != Run::RT_Iteration)
                continue;
            if (run.benchmark_name().find("PlainDecodeLoop") != std::string::npos)
                theLoopFps = items->second;
            else if (run.benchmark_name().find("ClipPlayback") != std::string::npos)
                theOursFps = items->second;
        }
        ConsoleReporter::ReportRuns(aRuns);
    }
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    theClip = QDir(dir.path()).filePath("full-hd.avi");
    // Long groups of pictures over a moving pattern; 1000 frames a second, so that the pipeline's
    // delivery interval for clips (one frame interval) does not pace the playback either.
    ClipFixtures::Clip clip{"mpeg4", Width, Height, Frames, 1000, 1, 12};
    clip.theTextured = true;
    const QString failure = ClipFixtures::write(theClip, clip);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "cannot write the clip: %s\n", qPrintable(failure));
        return 1;
    }
    // As with the program's "-mempool" option.
    VnImage::setUseMemPool(true, 400'000'000);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (theLoopFps > 0.0 && theOursFps > 0.0)
        std::printf("clip playback / plain loop: %.0f / %.0f frames/s, ratio %.2f (target >= 0.70)\n", theOursFps,
                    theLoopFps, theOursFps / theLoopFps);
    thePlayback.reset();
    benchmark::Shutdown();
    return 0;
}
