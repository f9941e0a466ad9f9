// The camera core beside plain references in the same run:
// - live view: frames per second from a streaming camera of the device world (rendered, converted
//   to a frame, queued) to delivered PreviewReadyEvents, beside a loop copying the same frames once
//   into new images (target ratio >= 0.7);
// - rendering: one 8-bit frame of the device world (warm: the specimen field reused; cold: the
//   stage moved) beside that copy, in thread CPU time (target <= 5x the copy's time);
// - recording: frames per second into an AVI file through the push source and the writer, raw and
//   MJPEG, beside a plain libavformat/libavcodec loop writing the same frames (target ratio >= 0.9),
//   with the 99th percentile of pushFrame's time;
// - the DS-U3 driver's live view: frames per second from the simulated DS-U3 camera at 2560 x 1920
//   through the driver (8-bit, and 16-bit tone-mapped) to delivered PreviewReadyEvents, beside the
//   same copy loop (target ratio >= 0.7 for 8 bits; the 16-bit cost per frame is reported); and
//   the driver's own share, one frame's conversion, in thread CPU time beside the copy's (figures
//   that hold on a busy machine too).
#include "PreviewReadyEvent.h"
#include "VnAviWriter.h"
#include "VnDeviceWorld.h"
#include "VnDs3Device.h"
#include "VnFrameConversion.h"
#include "VnImage.h"
#include "VnLiveViewThread.h"
#include "VnPushSource.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {
constexpr int FramesPerRound = 60;

// CPU time of the calling thread: on a machine shared with other builds, wall time measures the
// neighbours as much as the code.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Size
{
    int width, height;
};
constexpr Size Sizes[] = {{1920, 1080}, {2592, 1936}};

std::shared_ptr<VnWorldCamera> benchCamera(const Size& aSize)
{
    VnDeviceWorld& world = VnDeviceWorld::instance();
    world.reset();
    VnWorldCameraConfig config;
    config.name = QStringLiteral("Bench");
    config.sensorWidth = aSize.width;
    config.sensorHeight = aSize.height;
    config.referenceExposureMs = 0.1;
    config.minIntervalMs = 0.1; // as fast as frames can be made
    return world.cameras(QStringLiteral("bench"), config).value(0);
}

VnRenderRequest benchRequest(const Size& aSize)
{
    VnRenderRequest request;
    request.outputSize = QSize(aSize.width, aSize.height);
    request.exposureMs = 0.1;
    return request;
}

std::vector<uchar> renderOnce(VnWorldCamera& aCamera, const VnRenderRequest& aRequest)
{
    VnFrameLayout layout;
    VnWorldCamera::layout(aCamera.getConfig(), aRequest, layout);
    std::vector<uchar> frame(size_t(layout.size));
    VnAppError error;
    aCamera.render(aRequest, 0, frame.data(), layout.size, error);
    return frame;
}

// Seconds per frame of the plain reference: each frame copied once (into a buffer kept from one
// frame to the next, so that the figure is the copy alone).
// aWallTime: measured like the live path it stands beside (its threads' waits included), else in
// thread CPU time like rendering.
double copySeconds(const std::vector<uchar>& aFrame, bool aWallTime)
{
    static std::vector<uchar> target;
    target.resize(aFrame.size());
    QElapsedTimer wall;
    wall.start();
    const double start = threadSeconds();
    for (int i = 0; i < FramesPerRound; ++i) {
        std::memcpy(target.data(), aFrame.data(), aFrame.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    const double seconds = aWallTime ? double(wall.nsecsElapsed()) * 1e-9 : threadSeconds() - start;
    return seconds / FramesPerRound;
}

class IdleDriver : public VnLiveViewDriver
{
public:
    bool isPreviewProcessing() const override { return false; }
    bool isRecordingArmed() const override { return false; }
    bool isRecording() const override { return false; }
    double getRecordingInterval() const override { return 40.0; }
    VnPushSource* getPushSource() const override { return nullptr; }
};

// A widget: the drivers deliver live frames to the camera panel's widget.
class CountingReceiver : public QWidget
{
public:
    int count = 0;
    int target = 0;
    QEventLoop* loop = nullptr;

protected:
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() != PreviewReadyEvent::EventType)
            return;
        delete reinterpret_cast<VnImage*>(static_cast<PreviewReadyEvent*>(anEvent)->data()->data);
        if (++count == target && loop)
            loop->quit();
    }
};

// The rounds of a live benchmark: per round the copy loop, then FramesPerRound frames delivered to
// the receiver. Seconds per frame of both, summed over the rounds.
std::pair<double, double> measureLive(benchmark::State& aState, CountingReceiver& aReceiver,
                                      const std::vector<uchar>& aReference)
{
    double path = 0.0;
    double copy = 0.0;
    for (auto _ : aState) {
        copy += copySeconds(aReference, true);
        QEventLoop loop;
        aReceiver.loop = &loop;
        aReceiver.target = aReceiver.count + FramesPerRound;
        QElapsedTimer timer;
        timer.start();
        loop.exec();
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        path += seconds / FramesPerRound;
        aState.SetIterationTime(seconds);
    }
    return {path, copy};
}

void BM_LiveView(benchmark::State& aState)
{
    const Size size = Sizes[aState.range(0)];
    auto camera = benchCamera(size);
    camera->setRequest(benchRequest(size));
    const std::vector<uchar> reference = renderOnce(*camera, benchRequest(size));

    IdleDriver driver;
    CountingReceiver receiver;
    VnLiveViewThread thread(&driver, QString());
    thread.setReceiver(&receiver);
    thread.start();
    while (!thread.isTakingFrames())
        QThread::yieldCurrentThread();
    std::atomic<int> counter{0};
    VnAppError error;
    camera->startStream(
        [&](const VnWorldFrame& aFrame) {
            VnFrameConversion::Samples samples;
            samples.data = aFrame.data;
            samples.size = aFrame.size;
            samples.width = aFrame.width;
            samples.height = aFrame.height;
            samples.channels = aFrame.channels;
            VnImage* image = VnFrameConversion::from8Bit(samples, 0);
            const int n = counter++;
            if (!thread.putFrame(image, n == 0 ? 0 : (qint64(1) << 32) + n))
                delete image;
        },
        error);

    const auto [path, copy] = measureLive(aState, receiver, reference);
    camera->stopStream();
    thread.stopLiveView();
    thread.stopAndWait();
    QCoreApplication::sendPostedEvents(&receiver);
    const double rounds = double(aState.iterations());
    aState.counters["path_fps"] = rounds / path;
    aState.counters["copy_fps"] = rounds / copy;
    aState.counters["ratio"] = copy / path;
    aState.SetLabel(QStringLiteral("%1x%2").arg(size.width).arg(size.height).toStdString());
}

void BM_Render(benchmark::State& aState)
{
    const Size size = Sizes[aState.range(0)];
    auto camera = benchCamera(size);
    const VnRenderRequest request = benchRequest(size);
    const std::vector<uchar> reference = renderOnce(*camera, request);
    std::vector<uchar> frame(reference.size());
    double warm = 0.0;
    double cold = 0.0;
    double copy = 0.0;
    int step = 0;
    VnAppError error;
    for (auto _ : aState) {
        copy += copySeconds(reference, false);
        const double start = threadSeconds();
        for (int i = 0; i < FramesPerRound; ++i)
            camera->render(request, i, frame.data(), qint64(frame.size()), error);
        const double seconds = threadSeconds() - start;
        warm += seconds / FramesPerRound;
        aState.SetIterationTime(seconds);
        // A moving stage: every frame shows another field (shared among threads: wall time).
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 3; ++i) {
            VnDeviceWorld::instance().stand().moveXY(++step * 3.0, 0.0);
            camera->render(request, i, frame.data(), qint64(frame.size()), error);
        }
        cold += double(timer.nsecsElapsed()) * 1e-9 / 3;
    }
    const double rounds = double(aState.iterations());
    aState.counters["render_ms"] = warm / rounds * 1e3;
    aState.counters["moving_stage_ms"] = cold / rounds * 1e3;
    aState.counters["copy_ms"] = copy / rounds * 1e3;
    aState.counters["render_over_copy"] = warm / copy;
    aState.SetLabel(QStringLiteral("%1x%2").arg(size.width).arg(size.height).toStdString());
}

// --- Recording ----------------------------------------------------------------------------------
constexpr int RecordFrames = 100;
constexpr int RecordWidth = 1920;
constexpr int RecordHeight = 1080;

// Bottom-up BGR frames of the device world, as the live-view thread pushes them.
const std::vector<std::vector<uchar>>& recordFrames()
{
    static const std::vector<std::vector<uchar>> frames = [] {
        auto camera = benchCamera({RecordWidth, RecordHeight});
        VnRenderRequest request = benchRequest({RecordWidth, RecordHeight});
        std::vector<std::vector<uchar>> result;
        for (int i = 0; i < 8; ++i) {
            VnDeviceWorld::instance().stand().moveXY(i * 20.0, 0.0);
            result.push_back(renderOnce(*camera, request));
        }
        return result;
    }();
    return frames;
}

// The plain reference: the same frames written by one loop straight through libavformat (and
// libavcodec for MJPEG).
double plainRecording(const QString& aPath, bool aCompressed)
{
    QElapsedTimer timer;
    timer.start();
    AVFormatContext* format = nullptr;
    avformat_alloc_output_context2(&format, nullptr, "avi", QFile::encodeName(aPath).constData());
    AVStream* stream = avformat_new_stream(format, nullptr);
    stream->time_base = {1, 25};
    AVCodecContext* encoder = nullptr;
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    const int row = VnPushSource::rowSize(RecordWidth, 24);
    if (aCompressed) {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
        encoder = avcodec_alloc_context3(codec);
        encoder->width = RecordWidth;
        encoder->height = RecordHeight;
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->color_range = AVCOL_RANGE_JPEG;
        encoder->time_base = {1, 25};
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * 3;
        avcodec_open2(encoder, codec, nullptr);
        avcodec_parameters_from_context(stream->codecpar, encoder);
        scaler = sws_getContext(RecordWidth, RecordHeight, AV_PIX_FMT_BGR24, RecordWidth, RecordHeight,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
        frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = RecordWidth;
        frame->height = RecordHeight;
        av_frame_get_buffer(frame, 0);
    } else {
        stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        stream->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
        stream->codecpar->format = AV_PIX_FMT_BGR24;
        stream->codecpar->width = RecordWidth;
        stream->codecpar->height = RecordHeight;
        stream->codecpar->bits_per_coded_sample = 24;
    }
    avio_open(&format->pb, QFile::encodeName(aPath).constData(), AVIO_FLAG_WRITE);
    if (avformat_write_header(format, nullptr) < 0)
        return 1e9;
    AVPacket* packet = av_packet_alloc();
    auto drain = [&] {
        while (avcodec_receive_packet(encoder, packet) >= 0) {
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = 0;
            av_write_frame(format, packet);
            av_packet_unref(packet);
        }
    };
    const auto& frames = recordFrames();
    for (int i = 0; i < RecordFrames; ++i) {
        const std::vector<uchar>& data = frames[size_t(i) % frames.size()];
        if (aCompressed) {
            av_frame_make_writable(frame);
            const uint8_t* source[4] = {data.data(), nullptr, nullptr, nullptr};
            const int stride[4] = {row, 0, 0, 0};
            sws_scale(scaler, source, stride, 0, RecordHeight, frame->data, frame->linesize);
            frame->pts = i;
            avcodec_send_frame(encoder, frame);
            drain();
        } else {
            packet->data = const_cast<uint8_t*>(data.data());
            packet->size = int(data.size());
            packet->pts = packet->dts = i;
            packet->stream_index = 0;
            packet->flags = AV_PKT_FLAG_KEY;
            av_packet_rescale_ts(packet, {1, 25}, stream->time_base);
            av_write_frame(format, packet);
            av_packet_unref(packet);
        }
    }
    if (aCompressed) {
        avcodec_send_frame(encoder, nullptr);
        drain();
    }
    av_write_trailer(format);
    avio_closep(&format->pb);
    av_packet_free(&packet);
    av_frame_free(&frame);
    sws_freeContext(scaler);
    avcodec_free_context(&encoder);
    avformat_free_context(format);
    return double(timer.nsecsElapsed()) * 1e-9;
}

void BM_Record(benchmark::State& aState)
{
    const bool compressed = aState.range(0) != 0;
    const auto& frames = recordFrames();
    QTemporaryDir folder;
    const QString ours = folder.filePath(QStringLiteral("ours.avi"));
    const QString plain = folder.filePath(QStringLiteral("plain.avi"));
    const VnVideoCompressor compressor =
        compressed ? VnVideoCompressor(QStringLiteral("Motion JPEG"), QStringLiteral("mjpeg")) : VnVideoCompressor();
    const int frameSize = VnPushSource::rowSize(RecordWidth, 24) * RecordHeight;
    double oursSeconds = 0.0;
    double plainSeconds = 0.0;
    std::vector<double> pushes;
    for (auto _ : aState) {
        plainSeconds += plainRecording(plain, compressed);

        VnPushSource source;
        source.setFormat(RecordWidth, RecordHeight, 25.0, 24, 6);
        VnAviWriter writer;
        VnAppError error;
        QElapsedTimer timer;
        timer.start();
        writer.build(ours, &source, compressor, error);
        writer.run(error);
        for (int i = 0; i < RecordFrames; ++i) {
            uchar* buffer = VnPushSource::allocBuffer(frameSize);
            std::memcpy(buffer, frames[size_t(i) % frames.size()].data(), size_t(frameSize));
            source.waitForRoom(60000);
            QElapsedTimer push;
            push.start();
            const int result = source.pushFrame(buffer, frameSize);
            pushes.push_back(double(push.nsecsElapsed()) * 1e-3);
            if (result != VnPushSource::Accepted)
                VnPushSource::freeBuffer(buffer);
        }
        writer.stop(error);
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        oursSeconds += seconds;
        aState.SetIterationTime(seconds);
    }
    std::sort(pushes.begin(), pushes.end());
    const double rounds = double(aState.iterations());
    aState.counters["ours_fps"] = RecordFrames * rounds / oursSeconds;
    aState.counters["plain_fps"] = RecordFrames * rounds / plainSeconds;
    aState.counters["ratio"] = plainSeconds / oursSeconds;
    aState.counters["push_p99_us"] =
        pushes.empty() ? 0.0 : pushes[std::min(pushes.size() - 1, pushes.size() * 99 / 100)];
    aState.SetLabel(compressed ? "MJPEG 1920x1080" : "raw 1920x1080");
}

// --- The DS-U3 driver ---------------------------------------------------------------------------
void BM_Ds3LiveView(benchmark::State& aState)
{
    const bool deep = aState.range(0) != 0;
    VnDeviceWorld& world = VnDeviceWorld::instance();
    VnAppError error;
    // A camera that delivers as fast as frames can be made, well exposed at its shortest shutter.
    world.configure(R"({"cameras": {"snicam": [{"name": "Bench", "sensor": [2560, 1920], "referenceExposure": 0.1,
                        "minInterval": 0.1, "properties": {"type": 16, "id": 1}}]}})",
                    error);
    VnDs3Device* driver = VnDs3Device::getInstance();
    driver->enumeratePhotoDevices();
    driver->activateDevice(1, true);
    driver->setResolution(1, 0); // 2560 x 1920
    driver->settings().setShutter(10);
    if (deep) {
        driver->settings().setCaptureColorMode(6);
        driver->settings().postProcessing = 2; // tone mapping
    }
    const std::vector<uchar> reference(size_t(2560) * 1920 * 3, 128);
    CountingReceiver receiver;
    driver->setLiveVideo(1, true, &receiver, nullptr);

    const auto [path, copy] = measureLive(aState, receiver, reference);
    driver->setLiveVideo(1, false, nullptr, nullptr);

    // The conversion alone, on a frame of the camera's samples (a pattern with 12 significant
    // bits at 16): what the driver adds to the world's rendering, on the delivering thread.
    SniCamImageDescription description{};
    description.captureColorMode = deep ? SniCamColor16 : SniCamColor8;
    description.significantBits = deep ? 12 : 8;
    description.channels = 3;
    description.width = 2560;
    description.height = 1920;
    description.dataSize = 2560 * 1920 * 3 * (deep ? 2 : 1);
    std::vector<uchar> samples(size_t(description.dataSize));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uchar(i * 7 / 3);
    const int post = driver->settings().postProcessing;
    constexpr int Conversions = 5;
    const double start = threadSeconds();
    for (int i = 0; i < Conversions; ++i) {
        VnImage* image = deep ? VnDs3Device::convert16BitImage(samples.data(), description, post)
                              : VnDs3Device::convert8BitImage(samples.data(), description, post);
        benchmark::DoNotOptimize(image);
        delete image;
    }
    const double convert = (threadSeconds() - start) / Conversions;
    const double copyCpu = copySeconds(reference, false);
    QCoreApplication::sendPostedEvents(&receiver);
    delete driver;
    world.reset();
    const double rounds = double(aState.iterations());
    aState.counters["path_fps"] = rounds / path;
    aState.counters["copy_fps"] = rounds / copy;
    aState.counters["ratio"] = copy / path;
    aState.counters["ms_per_frame"] = path / rounds * 1e3;
    aState.counters["convert_ms"] = convert * 1e3;
    aState.counters["copy_cpu_ms"] = copyCpu * 1e3;
    aState.SetLabel(deep ? "2560x1920 16-bit tone-mapped" : "2560x1920 8-bit");
}
} // namespace

BENCHMARK(BM_LiveView)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Render)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Ds3LiveView)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Record)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // The live-view receiver is a widget; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
