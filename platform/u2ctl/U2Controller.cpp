/*
 * Simulates a camera controller library over the device world's cameras. Each world camera gets
 * one U2Head that holds its property values, latest frame, stream, recording and subscriptions,
 * kept in a process-wide U2Server whose single mutex guards the heads' changing state. A
 * U2ControllerImpl hands out exposure, image-adjust and capture interfaces that share its
 * U2Client; they get and set properties of the server's current head, chosen by selectDevice, and
 * changes are refused while another controller holds the server lock. A started stream makes the
 * world camera render frames that u2TakeFrame processes, stores as the head's latest bytes, pushes
 * into an AVI recording and announces to subscribers through Qt events posted to their threads.
 */
#include "U2Controller.h"
#include "U2ControllerSimulation.h"

#include "VnAviWriter.h"
#include "VnDeviceWorld.h"
#include "VnPushSource.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// Under ThreadSanitizer, a release before posting and an acquire on receipt mark the hand-over of
// an event between threads; other builds evaluate the pointer and discard it.
extern "C" void __tsan_acquire(void* anAddress);
extern "C" void __tsan_release(void* anAddress);
#define U2_HANDOFF_RELEASE(p) __tsan_release(const_cast<void*>(static_cast<const void*>(p)))
#define U2_HANDOFF_ACQUIRE(p) __tsan_acquire(const_cast<void*>(static_cast<const void*>(p)))
#else
#define U2_HANDOFF_RELEASE(p) ((void)(p))
#define U2_HANDOFF_ACQUIRE(p) ((void)(p))
#endif

namespace {

VnDeviceWorld& u2World()
{
    return VnDeviceWorld::instance();
}

bool u2Fault(const char* aCall)
{
    // The fault looked up is "u2." followed by the call name; a true answer makes the caller fail
    // with its fault status.
    return u2World().takeFault(QStringLiteral("u2.") + QLatin1String(aCall));
}

// --- Properties and their value lists ---------------------------------------------------------------

struct U2RangeSpec
{
    // min and max bound both what set accepts and what the value list counts through; initial is
    // the value every new head starts with.
    const char* name;
    int min, max, initial;
};
// Properties whose values run through a range (their lists are the numbers themselves).
// The camera takes wider ranges than the dialogs offer.
constexpr U2RangeSpec U2Ranges[] = {
    {"exposureBias", 0, 14, 7}, {"exposureGain", 0, 30, 0},   {"gain", 0, 400, 100},
    {"redGain", 0, 255, 100},   {"greenGain", 0, 255, 100},   {"blueGain", 0, 255, 100},
    {"hue", -100, 100, 0},      {"saturation", -100, 100, 0}, {"contrast", -100, 100, 0}};

const std::vector<U2Entry>& u2ExposureTimes()
{
    // Seconds end in "s", the others are denominators of a second; one is no time at all.
    static const std::vector<U2Entry> entries = {
        {QStringLiteral("2s"), 0},    {QStringLiteral("1s"), 1},    {QStringLiteral("0.5s"), 2},
        {QStringLiteral("4"), 3},     {QStringLiteral("10"), 4},    {QStringLiteral("30"), 5},
        {QStringLiteral("60"), 6},    {QStringLiteral("125"), 7},   {QStringLiteral("250"), 8},
        {QStringLiteral("500"), 9},   {QStringLiteral("Bulb"), -1}, {QStringLiteral("1000"), 10},
        {QStringLiteral(" 2000"), 11}};
    // A list position is what a value list reports, and value is what set stores and checks.
    // Bulb's value of -1 can never be set, because only entries with values of 0 or more are
    // offered.
    return entries;
}

double u2ExposureMs(int aValue)
{
    // Reads the time from the entry's text: "0.5s" gives 500 ms, "125" gives 1000 / 125 = 8 ms,
    // and the trimmed " 2000" gives 0.5 ms. Bulb, which is not a positive number, and any value
    // missing from the list give 20 ms.
    for (const U2Entry& entry : u2ExposureTimes()) {
        if (entry.value != aValue)
            continue;
        QString text = entry.text.trimmed();
        if (text.endsWith(QLatin1Char('s')))
            return text.chopped(1).toDouble() * 1000.0;
        const double denominator = text.toDouble();
        return denominator > 0.0 ? 1000.0 / denominator : 20.0;
    }
    return 20.0;
}

bool u2WideSensor(int aType)
{
    // Types 0 to 3, 10 and 11 use the 2560x1920 sensor and its resolution list; every other type
    // uses 1600x1200.
    return (aType >= 0 && aType <= 3) || aType == 10 || aType == 11;
}

std::vector<U2Entry> u2Entries(const QString& aProperty, int aType, bool aColour)
{
    // A value of -1 marks a separator, which is listed but rejected by set. The range properties
    // and the field offsets get an empty list here, so callers handle them before coming here.
    if (aProperty == QLatin1String("exposureTime"))
        return u2ExposureTimes();
    if (aProperty == QLatin1String("resolution")) {
        if (u2WideSensor(aType))
            return {{QStringLiteral("2560x1920"), 70},
                    {QStringLiteral("Binned"), -1},
                    {QStringLiteral("1280x960"), 65},
                    {QStringLiteral("640x480"), 52},
                    {QStringLiteral("320x240"), 54}};
        return {{QStringLiteral("1600x1200"), 512}, {QStringLiteral("Binned"), -1},   {QStringLiteral("800x600"), 513},
                {QStringLiteral("800x560"), 514},   {QStringLiteral("400x300"), 515}, {QStringLiteral("400x280"), 517}};
    }
    if (aProperty == QLatin1String("scanMode"))
        return {{QStringLiteral("Quality"), 0}, {QStringLiteral("Fast"), 1},    {QStringLiteral("Focus"), 2},
                {QStringLiteral("Line"), 3},    {QStringLiteral("Monitor"), 5}, {QStringLiteral("-"), -1},
                {QStringLiteral("Draft"), 8}};
    if (aProperty == QLatin1String("exposureMode"))
        return {{QStringLiteral("Auto"), 0},
                {QStringLiteral("Manual time"), 1},
                {QStringLiteral("Manual"), 2},
                {QStringLiteral("Auto lock"), 3}};
    if (aProperty == QLatin1String("field"))
        return {{QStringLiteral("Full"), 1},
                {QStringLiteral("1/2"), 2},
                {QStringLiteral("1/4"), 4},
                {QStringLiteral(" Custom"), 3}};
    if (aProperty == QLatin1String("imageFormat")) {
        if (aColour)
            return {{QStringLiteral("Colour"), U2::FormatColour}, {QStringLiteral("Monochrome"), U2::FormatMono}};
        // A monochrome head delivers its grey three times over in the colour format.
        return {{QStringLiteral("Monochrome"), U2::FormatMono}, {QStringLiteral("Colour"), U2::FormatColour}};
    }
    if (aProperty == QLatin1String("cameraType")) {
        std::vector<U2Entry> types;
        // The camera types are listed as "Type 0" to "Type 12", each with its own number as the
        // value.
        for (int t = 0; t <= 12; ++t)
            types.push_back({QStringLiteral("Type %1").arg(t), t});
        return types;
    }
    return {};
}

// --- Heads -----------------------------------------------------------------------------------------

class U2BytesImpl : public U2Bytes
{
public:
    // Owns its QByteArray, so bytes handed out stay fixed when the head's latest later moves on to
    // a newer frame.
    explicit U2BytesImpl(QByteArray aBytes) : theBytes(std::move(aBytes)) {}
    const uchar* data() const override { return reinterpret_cast<const uchar*>(theBytes.constData()); }
    qint64 size() const override { return theBytes.size(); }

private:
    const QByteArray theBytes;
};

// The event that carries a device event to the thread that subscribed.
class U2FrameEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(QEvent::User + 771);
    // One event is posted per subscriber for each announced frame. alive is shared with the
    // subscription, so an event still queued after unsubscribe does nothing.
    explicit U2FrameEvent(std::shared_ptr<std::atomic<bool>> anAlive, U2DeviceEvents* aSink)
        : QEvent(EventType), alive(std::move(anAlive)), sink(aSink)
    {
    }
    const std::shared_ptr<std::atomic<bool>> alive;
    U2DeviceEvents* const sink;
};

// Lives in the subscribing thread and hands it the device events.
class U2EventPort : public QObject
{
protected:
    void customEvent(QEvent* anEvent) override
    {
        // Runs on the port's thread and calls frameReady only while the subscription is alive,
        // always with 0.
        if (anEvent->type() != U2FrameEvent::EventType)
            return;
        U2_HANDOFF_ACQUIRE(anEvent);
        auto* frame = static_cast<U2FrameEvent*>(anEvent);
        if (frame->alive->load())
            frame->sink->frameReady(0);
    }
};

struct U2Subscription
{
    // sink is the subscriber's object and is not owned here; the port is deleted via deleteLater
    // once its last copy is dropped; unsubscribe sets alive to false.
    U2DeviceEvents* sink = nullptr;
    std::shared_ptr<U2EventPort> port;
    std::shared_ptr<std::atomic<bool>> alive;
};

struct U2Head
{
    // One head per world camera. values, open, latest, streaming, recordingFile, source, writer,
    // subscriptions and snapshots are changed only under the server lock; name, type, colour,
    // mjpeg and sensor are set once when the head is made.
    std::shared_ptr<VnWorldCamera> camera;
    QString name;
    int type = 0;
    bool colour = true;
    bool mjpeg = false;
    QSize sensor;
    QHash<QString, int> values;
    bool open = false;
    std::shared_ptr<U2BytesImpl> latest;
    qint32 latestLength = 0;
    bool streaming = false;
    QString recordingFile;
    std::unique_ptr<VnPushSource> source;
    std::unique_ptr<VnAviWriter> writer;
    std::vector<U2Subscription> subscriptions;
    qint64 snapshots = 0;
};

struct U2Server
{
    // The one mutex guards heads, current, owner, calls and log as well as the heads' changing
    // fields. lockFreed wakes controllers waiting in lock() once owner is cleared, and current is
    // weak, so the selection alone does not keep a head alive.
    std::mutex lock;
    std::condition_variable lockFreed;
    const void* owner = nullptr; // the client holding the lock
    std::map<const VnWorldCamera*, std::shared_ptr<U2Head>> heads;
    std::weak_ptr<U2Head> current;
    QHash<QString, int> calls;
    QStringList log; // the calls in order, the last few hundred
};

U2Server& u2Server()
{
    static U2Server* theServer = new U2Server(); // lives to the end of the process, like the world
    return *theServer;
}

void u2Count(const QString& aCall)
{
    // Counts each call under its name and keeps the last 512 in order, dropping the oldest first.
    U2Server& server = u2Server();
    std::lock_guard guard(server.lock);
    ++server.calls[aCall];
    if (server.log.size() >= 512)
        server.log.removeFirst();
    server.log.append(aCall);
}

int u2TypeOf(const VnWorldCameraConfig& aConfig)
{
    bool ok = false;
    // A "type" property that parses as an integer wins; otherwise colour cameras are type 0 and
    // monochrome ones type 6.
    const int type = aConfig.properties.value(QStringLiteral("type")).toInt(&ok);
    return ok ? type : (aConfig.colour ? 0 : 6);
}

std::shared_ptr<U2Head> u2HeadFor(const std::shared_ptr<VnWorldCamera>& aCamera)
{
    U2Server& server = u2Server();
    std::lock_guard guard(server.lock);
    // Returns the head already made for this camera, or makes one on first use with every property
    // at its start value.
    std::shared_ptr<U2Head>& head = server.heads[aCamera.get()];
    if (head && head->camera == aCamera)
        return head;
    head = std::make_shared<U2Head>();
    const VnWorldCameraConfig& config = aCamera->getConfig();
    head->camera = aCamera;
    head->name = config.name;
    head->type = u2TypeOf(config);
    head->colour = config.colour;
    head->mjpeg = config.properties.value(QStringLiteral("mjpeg")).toBool();
    head->sensor = U2ControllerSimulation::sensorOfType(head->type);
    // Start values: each range at its initial value, exposure mode 2 with exposure time value 5
    // (1/30 s), and 640x480 (value 52) on a wide sensor or 800x600 (value 513) on the other.
    for (const U2RangeSpec& range : U2Ranges)
        head->values.insert(QLatin1String(range.name), range.initial);
    head->values.insert(QStringLiteral("cameraType"), head->type);
    head->values.insert(QStringLiteral("scanMode"), 0);
    head->values.insert(QStringLiteral("exposureMode"), 2);
    head->values.insert(QStringLiteral("exposureTime"), 5);
    head->values.insert(QStringLiteral("resolution"), u2WideSensor(head->type) ? 52 : 513);
    head->values.insert(QStringLiteral("imageFormat"), head->colour ? U2::FormatColour : U2::FormatMono);
    head->values.insert(QStringLiteral("field"), 1);
    head->values.insert(QStringLiteral("fieldOffsetX"), 0);
    head->values.insert(QStringLiteral("fieldOffsetY"), 0);
    return head;
}

// The picture the head's settings ask of its world camera. Call with the server locked.
VnRenderRequest u2RequestFor(const U2Head& aHead, bool& aColourFormat)
{
    const VnWorldCameraConfig& world = aHead.camera->getConfig();
    const QHash<QString, int>& v = aHead.values;
    // Only the colour format on a colour head renders three channels; a monochrome head in colour
    // format renders grey, which u2BottomUp then spreads over three bytes.
    aColourFormat = v.value(QStringLiteral("imageFormat")) == U2::FormatColour;
    VnRenderRequest request;
    request.channels = aColourFormat && aHead.colour ? 3 : 1;
    request.bits = 8;
    request.rowAlignment = 4;
    // A resolution value that resolutionSize does not know gives an empty output size.
    request.outputSize = U2ControllerSimulation::resolutionSize(v.value(QStringLiteral("resolution")));
    // The field is a part of the sensor, 1 / field of each side, from its offsets; the head's sensor
    // is laid over the world camera's.
    const int field = std::max(1, v.value(QStringLiteral("field")));
    // The offsets are scaled from the head's sensor to the world camera's and clamped so the
    // rectangle stays inside. Example: both sensors 2560x1920, field 4, offset X 1000: sx = 1,
    // width 640, left = clamp(1000, 0, 1920) = 1000.
    if (field > 1 && !aHead.sensor.isEmpty()) {
        const double sx = double(world.sensorWidth) / aHead.sensor.width();
        const double sy = double(world.sensorHeight) / aHead.sensor.height();
        const int width = std::max(1, world.sensorWidth / field);
        const int height = std::max(1, world.sensorHeight / field);
        const int left = std::clamp(int(v.value(QStringLiteral("fieldOffsetX")) * sx), 0, world.sensorWidth - width);
        const int top = std::clamp(int(v.value(QStringLiteral("fieldOffsetY")) * sy), 0, world.sensorHeight - height);
        request.roi = QRect(left, top, width, height);
    }
    const int mode = v.value(QStringLiteral("exposureMode"));
    const bool autoTime = mode == 0 || mode == 3;
    // The automatic modes 0 and 3 start from the world camera's reference exposure; modes 1 and 2
    // take the time from the exposure-time list.
    request.exposureMs = autoTime ? world.referenceExposureMs : u2ExposureMs(v.value(QStringLiteral("exposureTime")));
    // Example: exposureGain 10 and gain 150 give (1 + 1) * 1.5 = 3.
    request.gain = (1.0 + v.value(QStringLiteral("exposureGain")) / 10.0) * v.value(QStringLiteral("gain")) / 100.0;
    // The bias compensates what the head chooses itself, in thirds of a stop from 7: the time in
    // the automatic modes, the gain with the time set by hand. Fully manual, it has nothing to move.
    const double bias = std::exp2((v.value(QStringLiteral("exposureBias")) - 7) / 3.0);
    // Example: bias 10 gives 2^(3/3) = 2, which doubles the automatic time, and bias 4 halves it;
    // in mode 2 the bias has no effect.
    if (autoTime)
        request.exposureMs *= bias;
    else if (mode == 1)
        request.gain *= bias;
    // A colour gain of 100 is unity, so 255 multiplies that channel by 2.55.
    request.whiteBalance[0] = v.value(QStringLiteral("redGain")) / 100.0;
    request.whiteBalance[1] = v.value(QStringLiteral("greenGain")) / 100.0;
    request.whiteBalance[2] = v.value(QStringLiteral("blueGain")) / 100.0;
    return request;
}

int u2Stride(int aWidth, int aChannels)
{
    // Rounds a row up to a multiple of 4 bytes: 641 colour pixels take 1923 bytes and pad to 1924.
    return (aWidth * aChannels + 3) & ~3;
}

// A top-down world frame as the controller hands it out: bottom-up rows of blue, green, red (or
// grey), padded to 4 bytes.
QByteArray u2BottomUp(const VnWorldFrame& aFrame, bool aColour)
{
    // Rows are written last to first and RGB becomes BGR; grey input in colour output is repeated
    // into all three bytes, and grey output copies width bytes, leaving the row padding zero.
    const int channels = aColour ? 3 : 1;
    const int stride = u2Stride(aFrame.width, channels);
    QByteArray bytes(qsizetype(stride) * aFrame.height, '\0');
    for (int y = 0; y < aFrame.height; ++y) {
        const uchar* in = aFrame.data + qsizetype(y) * aFrame.step;
        auto* out = reinterpret_cast<uchar*>(bytes.data()) + qsizetype(aFrame.height - 1 - y) * stride;
        if (!aColour) {
            std::memcpy(out, in, size_t(aFrame.width));
        } else if (aFrame.channels == 3) {
            for (int x = 0; x < aFrame.width; ++x, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        } else {
            for (int x = 0; x < aFrame.width; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        }
    }
    return bytes;
}

QByteArray u2Jpeg(const VnWorldFrame& aFrame)
{
    // The QImage wraps the frame's memory without copying, so the frame must stay valid until the
    // save returns; the encoding quality is 90.
    const QImage image(aFrame.data, aFrame.width, aFrame.height, aFrame.step,
                       aFrame.channels == 3 ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// The sensor pixels a scan mode reads across and down, as shares of the whole sensor: Quality
// reads every one; Fast, Focus and Monitor every second pixel of every second line; Line and Draft
// every second pixel of every fourth line.
void u2ScanShares(int aScanMode, double& anAcross, double& aDown)
{
    // Any mode not named here, 0 among them, reads every pixel.
    anAcross = aDown = 1.0;
    if (aScanMode == 1 || aScanMode == 2 || aScanMode == 5) {
        anAcross = aDown = 0.5;
    } else if (aScanMode == 3 || aScanMode == 8) {
        anAcross = 0.5;
        aDown = 0.25;
    }
}

// A frame finer than what its scan read shows the coarser detail: each block of aBlockX x aBlockY
// pixels takes the mean of its pixels.
void u2Coarsen(const VnWorldFrame& aFrame, int aBlockX, int aBlockY)
{
    // Blocks at the right and bottom edges are cut to the frame. The mean rounds half up: values
    // 10 and 11 give (21 + 1) / 2 = 11. Pixels are written through the frame's data pointer even
    // though the frame is passed as const.
    const int channels = aFrame.channels;
    for (int top = 0; top < aFrame.height; top += aBlockY) {
        const int bottom = std::min(aFrame.height, top + aBlockY);
        for (int left = 0; left < aFrame.width; left += aBlockX) {
            const int right = std::min(aFrame.width, left + aBlockX);
            const int count = (bottom - top) * (right - left);
            for (int c = 0; c < channels; ++c) {
                int sum = 0;
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        sum += aFrame.data[qsizetype(y) * aFrame.step + x * channels + c];
                const auto mean = uchar((sum + count / 2) / count);
                for (int y = top; y < bottom; ++y)
                    for (int x = left; x < right; ++x)
                        aFrame.data[qsizetype(y) * aFrame.step + x * channels + c] = mean;
            }
        }
    }
}

// Contrast about the middle grey: 1 + aContrast / 100 times the distance from it (-100 is a flat
// grey, 100 doubles it).
void u2Contrast(const VnWorldFrame& aFrame, int aContrast)
{
    // The table is built once per call and applied to every channel value. Contrast 50 maps 200 to
    // 128 + 72 * 1.5 = 236, and results clip to 0..255.
    uchar table[256];
    const double factor = 1.0 + aContrast / 100.0;
    for (int v = 0; v < 256; ++v)
        table[v] = uchar(std::clamp(std::lround(128.0 + (v - 128) * factor), 0L, 255L));
    const int values = aFrame.width * aFrame.channels;
    for (int y = 0; y < aFrame.height; ++y) {
        uchar* row = aFrame.data + qsizetype(y) * aFrame.step;
        for (int i = 0; i < values; ++i)
            row[i] = table[row[i]];
    }
}

// What the head's processing does to the frame its sensor gave (red, green, blue or grey, top row
// first), in place: the scan's detail, then contrast, saturation and hue. Their neutral values
// (Quality, 0, 0, 0) leave the frame as it is.
void u2Process(const U2Head& aHead, const VnWorldFrame& aFrame)
{
    // The settings are copied under the server lock and the pixels worked on without it, so other
    // calls are not held up while a frame is processed.
    int contrast = 0, saturation = 0, hue = 0, scanMode = 0, field = 1;
    {
        std::lock_guard guard(u2Server().lock);
        contrast = aHead.values.value(QStringLiteral("contrast"));
        saturation = aHead.values.value(QStringLiteral("saturation"));
        hue = aHead.values.value(QStringLiteral("hue"));
        scanMode = aHead.values.value(QStringLiteral("scanMode"));
        field = std::max(1, aHead.values.value(QStringLiteral("field")));
    }
    double across = 1.0, down = 1.0;
    u2ScanShares(scanMode, across, down);
    // Example: a 2560x1920 output from the wide sensor in Draft mode with field 1 gives readX 1280
    // and readY 480, so 2 x 4 blocks; Quality mode never coarsens.
    if (!aHead.sensor.isEmpty() && (across < 1.0 || down < 1.0)) {
        // The frame shows 1 / field of each side of the sensor.
        const double readX = aHead.sensor.width() * across / field;
        const double readY = aHead.sensor.height() * down / field;
        const int blockX = std::max(1, int(std::lround(aFrame.width / readX)));
        const int blockY = std::max(1, int(std::lround(aFrame.height / readY)));
        if (blockX > 1 || blockY > 1)
            u2Coarsen(aFrame, blockX, blockY);
    }
    if (contrast != 0)
        u2Contrast(aFrame, contrast);
    // The head's range of 100 either way: saturation 1 +- 1, hue a half turn either way.
    if (saturation != 0 || hue != 0)
        VnWorldCamera::adjustColour(aFrame, 1.0 + saturation / 100.0, hue * 1.8);
}

// A frame taken by a head: processed, kept as its latest, pushed into a running recording, and
// announced to every subscriber on its own thread.
void u2TakeFrame(const std::shared_ptr<U2Head>& aHead, const VnWorldFrame& aFrame, bool aColourFormat, bool aAnnounce)
{
    // Processing comes first, so the recording, latest and subscribers all see the same adjusted
    // pixels.
    u2Process(*aHead, aFrame);
    bool jpeg = false;
    VnPushSource* source = nullptr;
    {
        std::lock_guard guard(u2Server().lock);
        // Motion-JPEG heads hand out JPEG only while a recording file is set; otherwise the raw
        // bottom-up rows are handed out.
        jpeg = aHead->mjpeg && !aHead->recordingFile.isEmpty();
        // A recording is fed only while its writer runs, and it always takes colour-layout bytes,
        // even when grey is handed out.
        source = aHead->writer && aHead->writer->isRunning() ? aHead->source.get() : nullptr;
    }
    QByteArray raw = u2BottomUp(aFrame, aColourFormat);
    if (source) {
        const QByteArray colour = aColourFormat ? raw : u2BottomUp(aFrame, true);
        // A frame whose byte size differs from the recording's format is not recorded; a buffer
        // the source does not accept is freed here.
        if (colour.size() == source->frameSize()) {
            uchar* buffer = VnPushSource::allocBuffer(colour.size());
            std::memcpy(buffer, colour.constData(), size_t(colour.size()));
            if (source->pushFrame(buffer, int(colour.size())) != VnPushSource::Accepted)
                VnPushSource::freeBuffer(buffer);
        }
    }
    const QByteArray handed = jpeg ? u2Jpeg(aFrame) : raw;
    std::vector<U2Subscription> subscriptions;
    {
        std::lock_guard guard(u2Server().lock);
        // latest is replaced by a new object, never written in place, so bytes handed out earlier
        // are left as they were.
        aHead->latest = std::make_shared<U2BytesImpl>(handed);
        aHead->latestLength = qint32(handed.size());
        // Snapshots pass aAnnounce false, so only streamed frames notify subscribers.
        if (aAnnounce)
            subscriptions = aHead->subscriptions;
    }
    // The subscriptions are copied under the lock and posted outside it, one new event per
    // subscriber's port.
    for (const U2Subscription& subscription : subscriptions) {
        auto* event = new U2FrameEvent(subscription.alive, subscription.sink);
        U2_HANDOFF_RELEASE(event);
        QCoreApplication::postEvent(subscription.port.get(), event);
    }
}

// --- Objects handed out -----------------------------------------------------------------------------

class U2ValueListImpl : public U2ValueList
{
public:
    // A value list is either a fixed set of entries or a numeric range from aMin to aMax.
    explicit U2ValueListImpl(std::vector<U2Entry> anEntries) : theEntries(std::move(anEntries)) {}
    U2ValueListImpl(int aMin, int aMax) : theMin(aMin), theMax(aMax), theRange(true) {}

    U2Status count(qint32& aCount) override
    {
        if (u2Fault("count"))
            return U2::Failed;
        // A range counts both ends: -100..100 gives 201.
        aCount = theRange ? theMax - theMin + 1 : qint32(theEntries.size());
        return U2::Ok;
    }
    U2Status entry(qint32 aPosition, U2Entry& anEntry) override
    {
        if (u2Fault("entry"))
            return U2::Failed;
        // Positions count from 1: in the range -100..100, position 1 is -100 and position 201 is
        // 100; in an entry list, position n is entry n - 1. Anything outside gives
        // InvalidArgument.
        qint32 count = 0;
        if (theRange) {
            count = theMax - theMin + 1;
            if (aPosition < 1 || aPosition > count)
                return U2::InvalidArgument;
            anEntry = {QString::number(theMin + aPosition - 1), theMin + aPosition - 1};
            return U2::Ok;
        }
        if (aPosition < 1 || aPosition > qint32(theEntries.size()))
            return U2::InvalidArgument;
        anEntry = theEntries[size_t(aPosition - 1)];
        return U2::Ok;
    }

private:
    std::vector<U2Entry> theEntries;
    int theMin = 0, theMax = 0;
    bool theRange = false;
};

class U2ParameterImpl : public U2Parameter
{
public:
    U2ParameterImpl(std::shared_ptr<U2Head> aHead, QString aProperty)
        : theHead(std::move(aHead)), theProperty(std::move(aProperty))
    {
    }
    U2Status currentValue(qint32& aValue) override
    {
        if (u2Fault("value"))
            return U2::Failed;
        std::lock_guard guard(u2Server().lock);
        // The value is read anew on each call, so a parameter obtained earlier follows later sets;
        // a property that was never stored reads as 0.
        aValue = theHead->values.value(theProperty);
        return U2::Ok;
    }
    U2Status valueList(std::shared_ptr<U2ValueList>& aList) override
    {
        if (u2Fault("valueList"))
            return U2::Failed;
        // Ranges come first, then the field offsets, whose range is 0 to the sensor's side
        // (0..2560 across a wide sensor), then listed entries; a property matching none of these
        // gets an empty list rather than an error.
        for (const U2RangeSpec& range : U2Ranges)
            if (theProperty == QLatin1String(range.name)) {
                aList = std::make_shared<U2ValueListImpl>(range.min, range.max);
                return U2::Ok;
            }
        if (theProperty == QLatin1String("fieldOffsetX") || theProperty == QLatin1String("fieldOffsetY")) {
            const bool x = theProperty == QLatin1String("fieldOffsetX");
            aList = std::make_shared<U2ValueListImpl>(0, x ? theHead->sensor.width() : theHead->sensor.height());
            return U2::Ok;
        }
        aList = std::make_shared<U2ValueListImpl>(u2Entries(theProperty, theHead->type, theHead->colour));
        return U2::Ok;
    }

private:
    std::shared_ptr<U2Head> theHead;
    QString theProperty;
};

// What every client shares of its state: the client's identity for the lock.
class U2Client
{
public:
    // The id is the controller's address; the exposure, image-adjust and capture interfaces a
    // controller hands out copy its client and so share its lock ownership.
    explicit U2Client(const void* anId) : theId(anId) {}
    const void* id() const { return theId; }
    // Changes need the lock when another client holds it.
    bool mayChange() const
    {
        U2Server& server = u2Server();
        std::lock_guard guard(server.lock);
        // Changes are allowed when no one holds the lock or when this client holds it.
        return server.owner == nullptr || server.owner == theId;
    }
    std::shared_ptr<U2Head> current() const
    {
        U2Server& server = u2Server();
        std::lock_guard guard(server.lock);
        // The selection is one for the whole process; it is empty before selectDevice, after
        // reset, and once its head is gone.
        return server.current.lock();
    }
    U2Status get(const char* aProperty, U2ParameterPtr& aParameter) const
    {
        // The fault looked up is "u2.get." plus the property; the parameter is made without
        // checking that the property is known.
        if (u2World().takeFault(QStringLiteral("u2.get.") + QLatin1String(aProperty)))
            return U2::Failed;
        const std::shared_ptr<U2Head> head = current();
        if (!head)
            return U2::NotReady;
        aParameter = std::make_shared<U2ParameterImpl>(head, QLatin1String(aProperty));
        return U2::Ok;
    }
    U2Status set(const char* aProperty, qint32 aValue) const
    {
        // Checks run in order: count, fault, lock, selected head, then value. Range properties
        // must lie within min..max, and field offsets within 0..sensor side. Anything else must
        // match a listed entry with a value of 0 or more, so separators and properties without a
        // list give OutOfRange.
        const QString property = QLatin1String(aProperty);
        // The call is counted before any check, so tests see failed attempts too.
        u2Count(QStringLiteral("set.") + property);
        if (u2World().takeFault(QStringLiteral("u2.set.") + property))
            return U2::Failed;
        if (!mayChange())
            return U2::AccessDenied;
        const std::shared_ptr<U2Head> head = current();
        if (!head)
            return U2::NotReady;
        bool known = false;
        for (const U2RangeSpec& range : U2Ranges)
            if (property == QLatin1String(range.name)) {
                if (aValue < range.min || aValue > range.max)
                    return U2::OutOfRange;
                known = true;
            }
        if (property == QLatin1String("fieldOffsetX") || property == QLatin1String("fieldOffsetY")) {
            const int top = property == QLatin1String("fieldOffsetX") ? head->sensor.width() : head->sensor.height();
            if (aValue < 0 || aValue > top)
                return U2::OutOfRange;
            known = true;
        }
        if (!known) {
            const std::vector<U2Entry> entries = u2Entries(property, head->type, head->colour);
            const bool offered = std::any_of(entries.begin(), entries.end(), [aValue](const U2Entry& anEntry) {
                return anEntry.value >= 0 && anEntry.value == aValue;
            });
            if (!offered)
                return U2::OutOfRange;
        }
        VnRenderRequest next;
        bool streaming = false;
        {
            std::lock_guard guard(u2Server().lock);
            // The value is stored and the next request built in one locked step, so the request
            // reflects this value.
            head->values[property] = aValue;
            streaming = head->streaming;
            bool colourFormat = true;
            next = u2RequestFor(*head, colourFormat);
        }
        // The live picture follows the controls at once; the frame's layout (format, size, field)
        // stays that of the start until the next one.
        if (streaming) {
            // Example: a new exposure time reaches the running stream at once, but a new
            // resolution is only stored, and the stream keeps its size until the next start.
            const VnRenderRequest running = head->camera->getRequest();
            next.roi = running.roi;
            next.outputSize = running.outputSize;
            next.channels = running.channels;
            head->camera->setRequest(next);
        }
        return U2::Ok;
    }

private:
    const void* theId;
};

class U2DeviceImpl : public U2Device
{
public:
    explicit U2DeviceImpl(std::shared_ptr<U2Head> aHead) : theHead(std::move(aHead)) {}
    const std::shared_ptr<U2Head>& head() const { return theHead; }

    U2Status name(QString& aName) override
    {
        if (u2Fault("name"))
            return U2::Failed;
        aName = theHead->name;
        return U2::Ok;
    }
    U2Status open() override
    {
        if (u2Fault("open"))
            return U2::Failed;
        // A head whose world camera is unplugged cannot be opened; start and snapshot both need
        // the head open.
        if (!theHead->camera->isPlugged())
            return U2::NotReady;
        std::lock_guard guard(u2Server().lock);
        theHead->open = true;
        return U2::Ok;
    }
    U2Status close() override
    {
        if (u2Fault("close"))
            return U2::Failed;
        theHead->camera->stopStream();
        std::lock_guard guard(u2Server().lock);
        theHead->open = false;
        theHead->streaming = false;
        return U2::Ok;
    }
    U2Status frame(qint32& aLength, std::shared_ptr<U2Bytes>& aBytes) override
    {
        // The latest bytes are shared, not copied; NoFrame until the head has taken its first
        // frame.
        if (u2Fault("frame"))
            return U2::Failed;
        // The "u2.length" fault is taken before the lock. When set, the reported length grows by
        // one row of three bytes a pixel: at 800x600 that is 2400 more than the bytes hold.
        const bool damaged = u2Fault("length");
        std::lock_guard guard(u2Server().lock);
        if (!theHead->latest)
            return U2::NoFrame;
        aBytes = theHead->latest;
        aLength = theHead->latestLength;
        if (damaged) {
            // One row more than the bytes hold.
            const QSize size =
                U2ControllerSimulation::resolutionSize(theHead->values.value(QStringLiteral("resolution")));
            aLength += std::max(4, size.width() * 3);
        }
        return U2::Ok;
    }
    U2Status subscribe(U2DeviceEvents* aSink) override
    {
        if (u2Fault("subscribe"))
            return U2::Failed;
        if (!aSink)
            return U2::Pointer;
        // The port is created on the subscribing thread, so Qt delivers its events there, and that
        // thread needs a running event loop for frameReady to run. Subscribing the same sink twice
        // adds two entries.
        U2Subscription subscription;
        subscription.sink = aSink;
        // The port lives in the subscribing thread; dropped from any thread, it is deleted there.
        subscription.port =
            std::shared_ptr<U2EventPort>(new U2EventPort(), [](U2EventPort* aPort) { aPort->deleteLater(); });
        subscription.alive = std::make_shared<std::atomic<bool>>(true);
        std::lock_guard guard(u2Server().lock);
        theHead->subscriptions.push_back(std::move(subscription));
        return U2::Ok;
    }
    U2Status unsubscribe(U2DeviceEvents* aSink) override
    {
        std::lock_guard guard(u2Server().lock);
        auto& subscriptions = theHead->subscriptions;
        // Removes the first subscription of this sink only.
        const auto it =
            std::find_if(subscriptions.begin(), subscriptions.end(),
                         [aSink](const U2Subscription& aSubscription) { return aSubscription.sink == aSink; });
        if (it == subscriptions.end())
            return U2::InvalidArgument;
        // Clearing alive makes events already queued for this sink do nothing when they arrive.
        it->alive->store(false);
        subscriptions.erase(it);
        return U2::Ok;
    }

private:
    std::shared_ptr<U2Head> theHead;
};

class U2DeviceListImpl : public U2DeviceList
{
public:
    explicit U2DeviceListImpl(std::vector<U2DevicePtr> aDevices) : theDevices(std::move(aDevices)) {}
    U2Status count(qint32& aCount) override
    {
        if (u2Fault("count"))
            return U2::Failed;
        aCount = qint32(theDevices.size());
        return U2::Ok;
    }
    U2Status item(qint32 aPosition, U2DevicePtr& aDevice) override
    {
        if (u2Fault("item"))
            return U2::Failed;
        // Device positions count from 0, unlike value-list positions, which count from 1.
        if (aPosition < 0 || aPosition >= qint32(theDevices.size()))
            return U2::InvalidArgument;
        aDevice = theDevices[size_t(aPosition)];
        return U2::Ok;
    }

private:
    std::vector<U2DevicePtr> theDevices;
};

class U2ExposureImpl : public U2Exposure
{
public:
    // Holds a copy of the client, which carries only the controller's id.
    explicit U2ExposureImpl(const U2Client& aClient) : theClient(aClient) {}
    U2Status mode(U2ParameterPtr& aParameter) override { return theClient.get("exposureMode", aParameter); }
    U2Status setMode(qint32 aValue) override { return theClient.set("exposureMode", aValue); }
    U2Status bias(U2ParameterPtr& aParameter) override { return theClient.get("exposureBias", aParameter); }
    U2Status setBias(qint32 aValue) override { return theClient.set("exposureBias", aValue); }
    U2Status time(U2ParameterPtr& aParameter) override { return theClient.get("exposureTime", aParameter); }
    U2Status setTime(qint32 aValue) override { return theClient.set("exposureTime", aValue); }
    U2Status gain(U2ParameterPtr& aParameter) override { return theClient.get("exposureGain", aParameter); }
    U2Status setGain(qint32 aValue) override { return theClient.set("exposureGain", aValue); }

private:
    U2Client theClient;
};

class U2ImageAdjustImpl : public U2ImageAdjust
{
public:
    explicit U2ImageAdjustImpl(const U2Client& aClient) : theClient(aClient) {}
    U2Status gain(U2ParameterPtr& aParameter) override { return theClient.get("gain", aParameter); }
    U2Status setGain(qint32 aValue) override { return theClient.set("gain", aValue); }
    U2Status redGain(U2ParameterPtr& aParameter) override { return theClient.get("redGain", aParameter); }
    U2Status setRedGain(qint32 aValue) override { return theClient.set("redGain", aValue); }
    U2Status blueGain(U2ParameterPtr& aParameter) override { return theClient.get("blueGain", aParameter); }
    U2Status setBlueGain(qint32 aValue) override { return theClient.set("blueGain", aValue); }
    U2Status greenGain(U2ParameterPtr& aParameter) override { return theClient.get("greenGain", aParameter); }
    U2Status setGreenGain(qint32 aValue) override { return theClient.set("greenGain", aValue); }
    U2Status hue(U2ParameterPtr& aParameter) override { return theClient.get("hue", aParameter); }
    U2Status setHue(qint32 aValue) override { return theClient.set("hue", aValue); }
    U2Status saturation(U2ParameterPtr& aParameter) override { return theClient.get("saturation", aParameter); }
    U2Status setSaturation(qint32 aValue) override { return theClient.set("saturation", aValue); }
    U2Status contrast(U2ParameterPtr& aParameter) override { return theClient.get("contrast", aParameter); }
    U2Status setContrast(qint32 aValue) override { return theClient.set("contrast", aValue); }

private:
    U2Client theClient;
};

void u2StopStream(const std::shared_ptr<U2Head>& aHead)
{
    // The camera is stopped first so no further frame reaches the writer. The writer and source
    // are then taken out under the lock, and a null frame ends the recording before the writer
    // stops; stop errors are dropped. With no stream running, the call only clears streaming.
    aHead->camera->stopStream();
    std::unique_ptr<VnAviWriter> writer;
    std::unique_ptr<VnPushSource> source;
    {
        std::lock_guard guard(u2Server().lock);
        aHead->streaming = false;
        writer = std::move(aHead->writer);
        source = std::move(aHead->source);
    }
    if (writer && source) {
        source->pushFrame(nullptr, 0);
        VnAppError error;
        writer->stop(error);
    }
}

class U2CaptureImpl : public U2Capture
{
public:
    explicit U2CaptureImpl(const U2Client& aClient) : theClient(aClient) {}

    U2Status start(qint32 aMode) override
    {
        u2Count(QStringLiteral("start"));
        if (u2Fault("start"))
            return U2::Failed;
        // Only the live and live-recording modes are accepted.
        if (aMode != U2::StartLive && aMode != U2::StartLiveRecording)
            return U2::InvalidArgument;
        if (!theClient.mayChange())
            return U2::AccessDenied;
        const std::shared_ptr<U2Head> head = theClient.current();
        if (!head || !head->open)
            return U2::NotReady;
        // Any running stream and recording stop before the new one is set up, even when this start
        // then fails.
        u2StopStream(head);
        bool colourFormat = true;
        VnRenderRequest request;
        QString file;
        {
            std::lock_guard guard(u2Server().lock);
            request = u2RequestFor(*head, colourFormat);
            file = head->recordingFile;
        }
        head->camera->setRequest(request);
        // A recording needs a file from setRecordingFile; without one the call fails after the old
        // stream was stopped and the new request applied.
        if (aMode == U2::StartLiveRecording) {
            if (file.isEmpty())
                return U2::InvalidArgument;
            const QSize size = request.outputSize;
            auto source = std::make_unique<VnPushSource>();
            // The recording's rate follows the camera's frame interval: 66 ms gives about 15.2
            // frames per second, and intervals under 1 ms count as 1.
            const double fps = 1000.0 / std::max(1.0, head->camera->getFrameIntervalMs());
            auto writer = std::make_unique<VnAviWriter>();
            VnAppError error;
            // The recording is 24 bits per pixel at the request's output size; if any step fails,
            // the source and writer are discarded and the head records nothing.
            if (source->setFormat(size.width(), size.height(), fps, 24, 10) != 0 ||
                !writer->build(file, source.get(), VnVideoCompressor(), error) || !writer->run(error))
                return U2::Failed;
            std::lock_guard guard(u2Server().lock);
            head->source = std::move(source);
            head->writer = std::move(writer);
        }
        // The callback holds the head weakly, so a stream still running after reset does not keep
        // the head alive; the colour format is fixed when the stream starts.
        const std::weak_ptr<U2Head> weak = head;
        VnAppError error;
        const bool started = head->camera->startStream(
            [weak, colourFormat](const VnWorldFrame& aFrame) {
                if (const std::shared_ptr<U2Head> streaming = weak.lock())
                    u2TakeFrame(streaming, aFrame, colourFormat, true);
            },
            error);
        // A failed start also tears down the recording just built.
        if (!started) {
            u2StopStream(head);
            return U2::Failed;
        }
        std::lock_guard guard(u2Server().lock);
        head->streaming = true;
        return U2::Ok;
    }
    U2Status stop() override
    {
        u2Count(QStringLiteral("stop"));
        if (u2Fault("stop"))
            return U2::Failed;
        if (!theClient.mayChange())
            return U2::AccessDenied;
        const std::shared_ptr<U2Head> head = theClient.current();
        if (!head)
            return U2::NotReady;
        u2StopStream(head);
        return U2::Ok;
    }
    U2Status snapshot(qint32 aMode) override
    {
        u2Count(QStringLiteral("snapshot"));
        if (u2Fault("snapshot"))
            return U2::Failed;
        // Only mode 2 is accepted.
        if (aMode != 2)
            return U2::InvalidArgument;
        if (!theClient.mayChange())
            return U2::AccessDenied;
        const std::shared_ptr<U2Head> head = theClient.current();
        if (!head || !head->open)
            return U2::NotReady;
        bool colourFormat = true;
        VnRenderRequest request;
        qint64 index = 0;
        {
            std::lock_guard guard(u2Server().lock);
            request = u2RequestFor(*head, colourFormat);
            // Each snapshot takes the next index under the lock, and that index is passed to
            // render.
            index = ++head->snapshots;
        }
        VnFrameLayout layout;
        if (!VnWorldCamera::layout(head->camera->getConfig(), request, layout))
            return U2::Failed;
        VnWorldFrame frame;
        // The buffer comes from the world, sized to the layout, and frame.buffer holds it while
        // the frame's data is used.
        frame.buffer = u2World().acquireBuffer(layout.size);
        frame.data = frame.buffer->data();
        frame.size = layout.size;
        frame.width = layout.width;
        frame.height = layout.height;
        frame.channels = request.channels;
        frame.bits = 8;
        frame.step = layout.step;
        VnAppError error;
        if (!head->camera->render(request, index, frame.data, frame.size, error))
            return U2::Failed;
        // A snapshot updates latest and feeds a running recording, but announces nothing to
        // subscribers.
        u2TakeFrame(head, frame, colourFormat, false);
        return U2::Ok;
    }
    U2Status setRecordingFile(const QString& aFile) override
    {
        if (u2Fault("recordingFile"))
            return U2::Failed;
        if (!theClient.mayChange())
            return U2::AccessDenied;
        const std::shared_ptr<U2Head> head = theClient.current();
        if (!head)
            return U2::NotReady;
        std::lock_guard guard(u2Server().lock);
        // The file is used at the next start with recording; from the next frame on, a motion-JPEG
        // head also hands out JPEG while a file is set.
        head->recordingFile = aFile;
        return U2::Ok;
    }
    U2Status pauseFollowUp() override
    {
        u2Count(QStringLiteral("pauseFollowUp"));
        if (u2Fault("pauseFollowUp"))
            return U2::Failed;
        // Only counts the call and reports whether a head is selected.
        return theClient.current() ? U2::Ok : U2::NotReady;
    }
    U2Status resolution(U2ParameterPtr& aParameter) override { return theClient.get("resolution", aParameter); }
    U2Status setResolution(qint32 aValue) override { return theClient.set("resolution", aValue); }
    U2Status imageFormat(U2ParameterPtr& aParameter) override { return theClient.get("imageFormat", aParameter); }
    U2Status setImageFormat(qint32 aValue) override { return theClient.set("imageFormat", aValue); }
    U2Status field(U2ParameterPtr& aParameter) override { return theClient.get("field", aParameter); }
    U2Status setField(qint32 aValue) override { return theClient.set("field", aValue); }
    U2Status fieldOffsetX(U2ParameterPtr& aParameter) override { return theClient.get("fieldOffsetX", aParameter); }
    U2Status setFieldOffsetX(qint32 aValue) override { return theClient.set("fieldOffsetX", aValue); }
    U2Status fieldOffsetY(U2ParameterPtr& aParameter) override { return theClient.get("fieldOffsetY", aParameter); }
    U2Status setFieldOffsetY(qint32 aValue) override { return theClient.set("fieldOffsetY", aValue); }

private:
    U2Client theClient;
};

class U2ControllerImpl : public U2Controller
{
public:
    U2ControllerImpl() : theClient(this) {}
    ~U2ControllerImpl() override
    {
        // A controller destroyed while holding the lock releases it and wakes the waiters, so they
        // do not wait out their full timeout.
        U2Server& server = u2Server();
        std::lock_guard guard(server.lock);
        if (server.owner == this) {
            server.owner = nullptr;
            server.lockFreed.notify_all();
        }
    }

    U2Status lock(double aTimeoutMs) override
    {
        u2Count(QStringLiteral("lock"));
        if (u2Fault("lock"))
            return U2::Failed;
        U2Server& server = u2Server();
        std::unique_lock guard(server.lock);
        // The holder locking again succeeds at once.
        auto free = [&server, this] { return server.owner == nullptr || server.owner == this; };
        if (!free()) {
            // A stepped world does not wait: tests decide who holds the lock.
            if (u2World().clock().getMode() == VnWorldClock::Stepped || aTimeoutMs <= 0.0)
                return U2::Timeout;
            // A wait on a real clock is capped at 60 seconds: a timeout of 90000 ms waits at most
            // 60000 ms.
            const auto wait = std::chrono::microseconds(qint64(std::min(aTimeoutMs, 60000.0) * 1000.0));
            if (!server.lockFreed.wait_for(guard, wait, free))
                return U2::Timeout;
        }
        server.owner = this;
        return U2::Ok;
    }
    U2Status unlock() override
    {
        u2Count(QStringLiteral("unlock"));
        if (u2Fault("unlock"))
            return U2::Failed;
        U2Server& server = u2Server();
        std::lock_guard guard(server.lock);
        // Only the holder may unlock; any other controller gets AccessDenied.
        if (server.owner != this)
            return U2::AccessDenied;
        server.owner = nullptr;
        server.lockFreed.notify_all();
        return U2::Ok;
    }
    U2Status exposure(std::shared_ptr<U2Exposure>& anInterface) override
    {
        // A fault here reports NoInterface instead of Failed, as if the interface were not
        // supported.
        if (u2Fault("exposure"))
            return U2::NoInterface;
        anInterface = std::make_shared<U2ExposureImpl>(theClient);
        return U2::Ok;
    }
    U2Status imageAdjust(std::shared_ptr<U2ImageAdjust>& anInterface) override
    {
        if (u2Fault("imageAdjust"))
            return U2::NoInterface;
        anInterface = std::make_shared<U2ImageAdjustImpl>(theClient);
        return U2::Ok;
    }
    U2Status capture(std::shared_ptr<U2Capture>& anInterface) override
    {
        if (u2Fault("capture"))
            return U2::NoInterface;
        anInterface = std::make_shared<U2CaptureImpl>(theClient);
        return U2::Ok;
    }
    U2Status cameraType(U2ParameterPtr& aParameter) override { return theClient.get("cameraType", aParameter); }
    U2Status scanMode(U2ParameterPtr& aParameter) override { return theClient.get("scanMode", aParameter); }
    U2Status setScanMode(qint32 aValue) override { return theClient.set("scanMode", aValue); }
    U2Status currentDevice(U2DevicePtr& aDevice) override
    {
        if (u2Fault("currentDevice"))
            return U2::Failed;
        const std::shared_ptr<U2Head> head = theClient.current();
        if (!head)
            return U2::NotReady;
        aDevice = std::make_shared<U2DeviceImpl>(head);
        return U2::Ok;
    }
    U2Status selectDevice(const U2DevicePtr& aDevice) override
    {
        if (u2Fault("selectDevice"))
            return U2::Failed;
        // Only devices made here are accepted; the selection applies to every controller in the
        // process.
        auto* device = dynamic_cast<U2DeviceImpl*>(aDevice.get());
        if (!device)
            return U2::Pointer;
        if (!theClient.mayChange())
            return U2::AccessDenied;
        U2Server& server = u2Server();
        std::lock_guard guard(server.lock);
        server.current = device->head();
        return U2::Ok;
    }
    U2Status deviceList(std::shared_ptr<U2DeviceList>& aList) override
    {
        if (u2Fault("deviceList"))
            return U2::Failed;
        std::vector<U2DevicePtr> devices;
        // Device objects are made anew on each call, but u2HeadFor returns the same head for each
        // camera, so settings carry over from one list to the next.
        auto tests = u2World().cameras(U2ControllerSimulation::TestLibrary, U2ControllerSimulation::testDevice());
        // The test device is position 0 and only that: the list's other places are the heads.
        if (!tests.isEmpty())
            devices.push_back(std::make_shared<U2DeviceImpl>(u2HeadFor(tests.first())));
        for (const auto& camera :
             u2World().cameras(U2ControllerSimulation::Library, U2ControllerSimulation::defaultHead()))
            devices.push_back(std::make_shared<U2DeviceImpl>(u2HeadFor(camera)));
        aList = std::make_shared<U2DeviceListImpl>(std::move(devices));
        return U2::Ok;
    }

private:
    U2Client theClient;
};

std::shared_ptr<U2Head> u2FindHead(const QString& aName)
{
    U2Server& server = u2Server();
    std::lock_guard guard(server.lock);
    // Returns the first head with that name in map order; heads of cameras that share a name are
    // not told apart.
    for (const auto& [camera, head] : server.heads)
        if (head && head->name == aName)
            return head;
    return nullptr;
}

} // namespace

QString u2StatusText(U2Status aStatus)
{
    struct Known
    {
        U2Status status;
        const char* text;
    };
    // Known statuses get fixed texts.
    static const Known known[] = {{U2::Ok, "The operation completed successfully."},
                                  {U2::NotImplemented, "Not implemented"},
                                  {U2::NoInterface, "No such interface supported"},
                                  {U2::Pointer, "Invalid pointer"},
                                  {U2::Failed, "Unspecified error"},
                                  {U2::AccessDenied, "Access is denied."},
                                  {U2::InvalidArgument, "The parameter is incorrect."},
                                  {U2::Timeout, "This operation returned because the timeout period expired."},
                                  {U2::NotReady, "The device is not ready."}};
    for (const Known& entry : known)
        if (entry.status == aStatus)
            return QString::fromLatin1(entry.text);
    // Codes from 0x80040200 to 0x8004FFFF report their low 16 bits, so 0x80040205 gives "IDispatch
    // error #517"; anything else is printed as eight hex digits.
    if (aStatus >= qint32(0x80040200u) && aStatus <= qint32(0x8004FFFFu))
        return QStringLiteral("IDispatch error #%1").arg(quint32(aStatus) & 0xFFFF);
    return QStringLiteral("Unknown error 0x%1").arg(quint32(aStatus), 8, 16, QLatin1Char('0'));
}

U2Status u2CreateController(std::unique_ptr<U2Controller>& aController)
{
    // A fault makes creation fail with a status outside the named ones, whose text falls through
    // to the hex form.
    if (u2Fault("create"))
        return qint32(0x80040154u); // the class is not registered
    aController = std::make_unique<U2ControllerImpl>();
    return U2::Ok;
}

// --- The simulated side ----------------------------------------------------------------------------

VnWorldCameraConfig U2ControllerSimulation::defaultHead()
{
    // Type 0 gives the default head the wide sensor, the wide resolution list and 640x480 to
    // start.
    VnWorldCameraConfig config;
    config.sdk = Library;
    config.name = QStringLiteral("DS-Fi1");
    config.sensorWidth = 2560;
    config.sensorHeight = 1920;
    config.colour = true;
    config.bits = 8;
    config.referenceExposureMs = 33.3; // the head's own 1/30 s is well exposed
    // The shortest frame interval is 66 ms, which start also uses to set the recording's frame
    // rate.
    config.minIntervalMs = 66.0;
    config.properties.insert(QStringLiteral("type"), 0);
    return config;
}

VnWorldCameraConfig U2ControllerSimulation::testDevice()
{
    // Same as the default head but under TestLibrary and with its own name, so deviceList puts it
    // at position 0.
    VnWorldCameraConfig config = defaultHead();
    config.sdk = TestLibrary;
    config.name = QStringLiteral("U2 Test Device");
    return config;
}

QSize U2ControllerSimulation::sensorOfType(int aType)
{
    // Gives the sensor size for a head type, matching u2WideSensor's choice of list.
    return u2WideSensor(aType) ? QSize(2560, 1920) : QSize(1600, 1200);
}

QSize U2ControllerSimulation::resolutionSize(int aValue)
{
    // Maps the resolution values of both lists to pixel sizes; the -1 separators and unknown
    // values give an empty QSize.
    switch (aValue) {
    case 52:
        return QSize(640, 480);
    case 54:
        return QSize(320, 240);
    case 65:
        return QSize(1280, 960);
    case 70:
        return QSize(2560, 1920);
    case 512:
        return QSize(1600, 1200);
    case 513:
        return QSize(800, 600);
    case 514:
        return QSize(800, 560);
    case 515:
        return QSize(400, 300);
    case 517:
        return QSize(400, 280);
    default:
        return QSize();
    }
}

bool U2ControllerSimulation::value(const QString& aHead, const QString& aProperty, int& aValue)
{
    // False when no head has that name or the property was never stored.
    const std::shared_ptr<U2Head> head = u2FindHead(aHead);
    if (!head)
        return false;
    std::lock_guard guard(u2Server().lock);
    if (!head->values.contains(aProperty))
        return false;
    aValue = head->values.value(aProperty);
    return true;
}

int U2ControllerSimulation::calls(const QString& aCall)
{
    U2Server& server = u2Server();
    std::lock_guard guard(server.lock);
    return server.calls.value(aCall);
}

QStringList U2ControllerSimulation::log()
{
    U2Server& server = u2Server();
    std::lock_guard guard(server.lock);
    return server.log;
}

bool U2ControllerSimulation::isLocked()
{
    U2Server& server = u2Server();
    std::lock_guard guard(server.lock);
    return server.owner != nullptr;
}

int U2ControllerSimulation::subscribers()
{
    U2Server& server = u2Server();
    std::lock_guard guard(server.lock);
    // Counts the subscriptions of all heads together.
    int count = 0;
    for (const auto& [camera, head] : server.heads)
        count += int(head->subscriptions.size());
    return count;
}

bool U2ControllerSimulation::isStreaming(const QString& aHead)
{
    const std::shared_ptr<U2Head> head = u2FindHead(aHead);
    if (!head)
        return false;
    std::lock_guard guard(u2Server().lock);
    return head->streaming;
}

QString U2ControllerSimulation::recordingFile(const QString& aHead)
{
    const std::shared_ptr<U2Head> head = u2FindHead(aHead);
    if (!head)
        return QString();
    std::lock_guard guard(u2Server().lock);
    return head->recordingFile;
}

void U2ControllerSimulation::reset()
{
    // The heads are swapped out under the lock and their streams stopped outside it, because
    // u2StopStream takes the server lock itself. The selection, lock owner, counts and log are
    // cleared too; heads still held by devices or parameters live on but are no longer found.
    std::map<const VnWorldCamera*, std::shared_ptr<U2Head>> heads;
    {
        U2Server& server = u2Server();
        std::lock_guard guard(server.lock);
        heads.swap(server.heads);
        server.current.reset();
        server.owner = nullptr;
        server.calls.clear();
        server.log.clear();
    }
    for (const auto& [camera, head] : heads)
        u2StopStream(head);
}
