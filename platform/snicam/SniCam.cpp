/*
 * Simulates a camera driver library with a C-style set of calls on top of VnDeviceWorld's
 * simulated cameras. One process-wide SniLibrary, guarded by a single mutex, maps handles to Open
 * records and camera ids to Camera records. A Camera keeps its set and applied values across
 * closing and reopening, for as long as the same world camera stays under its id. Values set by
 * name go only into the set table: SniCamFlushSettings or starting acquisition copies them to the
 * applied table and turns them into a VnRenderRequest. Frames from the world camera's stream pass
 * through deliver and are held under fresh ids until released or closed. User callbacks are always
 * called after the mutex is released.
 */
#include "SniCam.h"
#include "SniCamSimulation.h"

#include "VnDeviceWorld.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// A feature list: the features of an open camera by id (their place in the list).
struct SniCamFeatureList
{
    // A feature's id is its index in this list.
    QStringList names;
};

namespace {
// The longest name the by-name calls accept, in UTF-16 code units without the terminator.
constexpr int MaxNameLength = 64;
constexpr int MaxShutter = 200000; // 2 s in units of 10 microseconds
// The shortest shutter, 100 microseconds in the same units as MaxShutter.
constexpr int MinShutter = 10;
// The white balance that leaves the light as it is: the camera's own at power-on, and what the
// driver's filter settings write when they are reset.
constexpr int NeutralRed = 400;
constexpr int NeutralBlue = 800;
// The name served by the Open's acquisition state rather than by the value tables.
const QString ACQUIRE_STATE = QStringLiteral("AcquireState");

// The output resolutions, by the index that the two lowest digits of a format code give.
struct Resolution
{
    int index, width, height;
};
// decodeFormat looks up a code's resolution here by index; any index not listed makes the code
// invalid.
constexpr Resolution Resolutions[] = {{1, 400, 300},  {2, 800, 600},  {3, 1600, 1200}, {11, 400, 280},
                                      {12, 800, 560}, {21, 320, 256}, {22, 640, 512},  {23, 1280, 1024},
                                      {31, 320, 240}, {32, 640, 480}, {33, 1280, 960}, {34, 2560, 1920},
                                      {43, 1280, 720}};
// The sizing that selects a region of half the sensor in each direction, placed by RoiLeft and
// RoiTop.
constexpr int SizingRoiHalf = 200;

// A format code the camera takes: resolution + sizing (0 .. 600) + scaling (0, 100000, 200000),
// optionally + 1000000. Gives the frame size and the sizing.
bool decodeFormat(int aCode, QSize& aSize, int& aSizing)
{
    // Both the thousands and the ten-thousands digits must be zero, and nothing above 1200699 is
    // taken.
    if (aCode < 0 || aCode > 1200699 || (aCode % 100000) / 1000 != 0)
        return false;
    const int resolution = aCode % 100;
    // Sizing is the hundreds digit times 100. Example: 100234 gives resolution 34, sizing 200 and
    // scaling 100000, so the size is 2560x1920 with the half-size region.
    aSizing = aCode % 1000 - resolution;
    const int scaling = aCode % 1000000 - aCode % 100000;
    if (aSizing > 600 || scaling > 200000)
        return false;
    for (const Resolution& entry : Resolutions)
        if (entry.index == resolution) {
            aSize = QSize(entry.width, entry.height);
            return true;
        }
    // Resolution indices not in the table, 0 included, fail.
    return false;
}

// One camera as the library knows it from its first opening: its values as set and as applied.
struct Camera
{
    int id = 0;
    int type = 0;
    bool colour = true;
    QSize sensor; // the type's sensor (the world camera's own for types the library does not know)
    // Held weakly, so the library does not keep the world camera alive. SniCamOpenCamera compares
    // it to spot a different world camera under a known id.
    std::weak_ptr<VnWorldCamera> world;
    // set holds what SniCamSetValueByName wrote; applied holds the values the current render
    // request was built from.
    QHash<QString, int> set;
    QHash<QString, int> applied;
    // Counts SniCamFlushSettings calls only; starting acquisition applies the values without
    // counting.
    int flushes = 0;
};

// An open camera.
struct Open
{
    std::shared_ptr<Camera> camera;
    std::shared_ptr<VnWorldCamera> world;
    SniCamImageCallback imageCallback = nullptr;
    qintptr imageContext = 0;
    SniCamNoticeCallback noticeCallback = nullptr;
    qintptr noticeContext = 0;
    std::map<SniCamImageId, VnWorldFrame> images; // delivered and not yet released
    // A new opening starts aborted, with no stream running.
    int acquireState = SniCamAcquireAbort;
    // The only feature is WhiteBalance, with id 0.
    SniCamFeatureList features{{QStringLiteral("WhiteBalance")}};
    // Set first by closeOpen, so a frame still being delivered is dropped instead of stored.
    bool closed = false;
};

struct SniLibrary
{
    std::mutex lock;
    std::map<SniCamHandle, std::shared_ptr<Open>> opens;
    std::map<int, std::shared_ptr<Camera>> cameras; // by id
    // Every discovery list handed out stays until SniCamTerminate: callers keep pointers into it.
    std::vector<std::unique_ptr<std::vector<SniCamCameraRecord>>> lists;
    // The id from addPlugListener; 0 means no listener is registered.
    int plugListener = 0;
    // Both counters start at 1 and are never reset, not even by SniCamTerminate.
    SniCamHandle nextHandle = 1;
    SniCamImageId nextImage = 1;
};

SniLibrary& library()
{
    static SniLibrary* theLibrary = new SniLibrary(); // lives to the end of the process, like the world
    return *theLibrary;
}

VnDeviceWorld& world()
{
    return VnDeviceWorld::instance();
}

bool readName(const char16_t* aName, QString& aText)
{
    if (!aName)
        return false;
    int length = 0;
    // Scans at most MaxNameLength + 1 units, so an unterminated buffer is read no further than
    // that.
    while (length <= MaxNameLength && aName[length] != 0)
        ++length;
    // Empty and over-long names both fail.
    if (length == 0 || length > MaxNameLength)
        return false;
    aText = QString::fromUtf16(aName, length);
    return true;
}

int idOf(const std::shared_ptr<VnWorldCamera>& aCamera, const QList<std::shared_ptr<VnWorldCamera>>& aKnown)
{
    bool ok = false;
    // A configured "id" property wins. Otherwise the id is the camera's 1-based place among the
    // known cameras, or 0 when it is not among them (indexOf gives -1).
    const int configured = aCamera->getConfig().properties.value(QStringLiteral("id")).toInt(&ok);
    return ok ? configured : int(aKnown.indexOf(aCamera)) + 1;
}

int typeOf(const VnWorldCameraConfig& aConfig)
{
    bool ok = false;
    const int type = aConfig.properties.value(QStringLiteral("type")).toInt(&ok);
    // Without a configured type, colour cameras count as type 16 and monochrome ones as type 21.
    return ok ? type : (aConfig.colour ? 16 : 21);
}

QHash<QString, int> defaultValues(const Camera& aCamera)
{
    int format = 0; // unknown types: the whole sensor at its own size
    // The known sensors get the format of their full resolution from the table: 34 for 2560x1920,
    // 23 for 1280x1024 and 3 for 1600x1200.
    if (aCamera.sensor == QSize(2560, 1920))
        format = 34;
    else if (aCamera.sensor == QSize(1280, 1024))
        format = 23;
    else if (aCamera.sensor == QSize(1600, 1200))
        format = 3;
    // These names make up the whole table, and check rejects any other name as unknown.
    return {{QStringLiteral("CameraType"), aCamera.type},
            {QStringLiteral("Format"), format},
            {QStringLiteral("CaptureColorMode"), aCamera.colour ? SniCamColor8 : SniCamGray8},
            {QStringLiteral("Shutter"), 2000},
            {QStringLiteral("Gain"), 10},
            {QStringLiteral("ExposureMode"), 4},
            {QStringLiteral("ExposureBias"), 7},
            {QStringLiteral("Brightness"), 0},
            {QStringLiteral("Saturation"), 0},
            {QStringLiteral("Hue"), 0},
            {QStringLiteral("WhiteBalanceRed"), NeutralRed},
            {QStringLiteral("WhiteBalanceBlue"), NeutralBlue},
            {QStringLiteral("RoiLeft"), 0},
            {QStringLiteral("RoiTop"), 0}};
}

// Whether the camera takes aValue for aName (CameraType is read-only; AcquireState is an action).
int check(const Camera& aCamera, const QString& aName, int aValue)
{
    // The membership test also rejects AcquireState, since defaultValues never adds it.
    if (!aCamera.set.contains(aName))
        return SniCamErrorUnknownName;
    struct Range
    {
        const char* name;
        int min, max;
    };
    static const Range ranges[] = {{"Shutter", MinShutter, MaxShutter},
                                   {"Gain", 10, 460},
                                   {"ExposureMode", 0, 4},
                                   {"ExposureBias", 0, 13},
                                   {"Brightness", -50, 50},
                                   {"Saturation", -50, 50},
                                   {"Hue", -50, 50},
                                   {"WhiteBalanceRed", 0, 25500},
                                   {"WhiteBalanceBlue", 0, 25500}};
    if (aName == QStringLiteral("CameraType"))
        return SniCamErrorReadOnly;
    if (aName == QStringLiteral("Format")) {
        QSize size;
        int sizing = 0;
        return decodeFormat(aValue, size, sizing) ? SniCamOk : SniCamErrorOutOfRange;
    }
    if (aName == QStringLiteral("CaptureColorMode"))
        return aValue == SniCamGray8 || aValue == SniCamGray16 || aValue == SniCamColor8 || aValue == SniCamColor16
                   ? SniCamOk
                   : SniCamErrorOutOfRange;
    // The half-size region must lie on the sensor.
    if (aName == QStringLiteral("RoiLeft"))
        return aValue >= 0 && aValue <= aCamera.sensor.width() - aCamera.sensor.width() / 2 ? SniCamOk
                                                                                            : SniCamErrorOutOfRange;
    // Example: a 1280x1024 sensor takes RoiTop 0 .. 512 and RoiLeft 0 .. 640.
    if (aName == QStringLiteral("RoiTop"))
        return aValue >= 0 && aValue <= aCamera.sensor.height() - aCamera.sensor.height() / 2 ? SniCamOk
                                                                                              : SniCamErrorOutOfRange;
    // Ranges are inclusive at both ends. A name in the table that none of the branches names is
    // taken as it is.
    for (const Range& range : ranges)
        if (aName == QLatin1String(range.name))
            return aValue >= range.min && aValue <= range.max ? SniCamOk : SniCamErrorOutOfRange;
    return SniCamOk;
}

// The picture the applied values ask of the world camera.
VnRenderRequest requestFor(const Camera& aCamera, const VnWorldCameraConfig& aWorld)
{
    const QHash<QString, int>& v = aCamera.applied;
    VnRenderRequest request;
    const int mode = v.value(QStringLiteral("CaptureColorMode"));
    const bool deep = mode == SniCamGray16 || mode == SniCamColor16;
    // Colour output needs both a colour camera and a colour mode; a monochrome camera gives one
    // channel in any mode.
    request.channels = aCamera.colour && (mode == SniCamColor8 || mode == SniCamColor16) ? 3 : 1;
    // The 16-bit modes ask for at least 9 bits, so deliver and meanLevel see more than 8 bits and
    // read two bytes per sample.
    request.bits = deep ? std::max(aWorld.bits, 9) : 8;
    request.rowAlignment = deep ? 4 : 1;
    QSize size;
    int sizing = 0;
    // A code that fails to decode leaves outputSize at the request's default.
    if (decodeFormat(v.value(QStringLiteral("Format")), size, sizing)) {
        request.outputSize = size;
        if (sizing == SizingRoiHalf && !aCamera.sensor.isEmpty()) {
            // The type's sensor is laid over the world camera's.
            const double sx = double(aWorld.sensorWidth) / aCamera.sensor.width();
            const double sy = double(aWorld.sensorHeight) / aCamera.sensor.height();
            const int width = std::max(1, aWorld.sensorWidth / 2);
            const int height = std::max(1, aWorld.sensorHeight / 2);
            // Example: a type sensor of 2560x1920 over a world sensor of 5120x3840 gives sx = 2.
            // RoiLeft 640 then becomes left 1280, with width 2560, and the clamp keeps it within 0
            // .. 2560.
            const int left = std::clamp(int(v.value(QStringLiteral("RoiLeft")) * sx), 0, aWorld.sensorWidth - width);
            const int top = std::clamp(int(v.value(QStringLiteral("RoiTop")) * sy), 0, aWorld.sensorHeight - height);
            request.roi = QRect(left, top, width, height);
        }
    }
    // Shutter is in 10-microsecond units, so 2000 becomes 20 ms. Gain is in tenths, so 10 becomes
    // 1.0. The neutral white balance gives 1.0, and Brightness 50 gives a black level of 0.125.
    request.exposureMs = v.value(QStringLiteral("Shutter")) / 100.0;
    request.gain = v.value(QStringLiteral("Gain")) / 10.0;
    request.whiteBalance[0] = double(v.value(QStringLiteral("WhiteBalanceRed"))) / NeutralRed;
    request.whiteBalance[2] = double(v.value(QStringLiteral("WhiteBalanceBlue"))) / NeutralBlue;
    request.blackLevel = v.value(QStringLiteral("Brightness")) / 400.0;
    return request;
}

// The mean of a frame as a fraction of full scale (every few samples suffice).
double meanLevel(const VnWorldFrame& aFrame)
{
    const int values = aFrame.width * aFrame.channels;
    // Full scale follows the bit depth: 12 bits give 4095.
    const double top = aFrame.bits > 8 ? double((1 << aFrame.bits) - 1) : 255.0;
    double sum = 0.0;
    qint64 count = 0;
    // Samples every fourth row and every seventh value within it, with a deep frame's row read as
    // 16-bit samples. An empty frame gives 0.
    for (int y = 0; y < aFrame.height; y += 4) {
        const uchar* row = aFrame.data + qsizetype(y) * aFrame.step;
        for (int i = 0; i < values; i += 7, ++count)
            sum += aFrame.bits > 8 ? reinterpret_cast<const quint16*>(row)[i] : row[i];
    }
    return count > 0 ? sum / count / top : 0.0;
}

std::shared_ptr<Open> findOpen(SniCamHandle aHandle)
{
    SniLibrary& lib = library();
    std::lock_guard lock(lib.lock);
    auto it = lib.opens.find(aHandle);
    // Returns a shared pointer, so the Open stays alive after the lock is released even if the
    // handle is closed meanwhile.
    return it == lib.opens.end() ? nullptr : it->second;
}

// Takes the values as set into use and gives the world camera the picture they ask for.
void apply(const std::shared_ptr<Open>& anOpen, bool aCountFlush)
{
    VnRenderRequest request;
    {
        std::lock_guard lock(library().lock);
        // Copies the whole table, so every value set since the last apply takes effect together.
        anOpen->camera->applied = anOpen->camera->set;
        if (aCountFlush)
            ++anOpen->camera->flushes;
        // The request is built under the lock because it reads the applied table. setRequest runs
        // after the lock is released.
        request = requestFor(*anOpen->camera, anOpen->world->getConfig());
    }
    anOpen->world->setRequest(request);
}

// Automatic exposure: after each live image the shutter moves towards the brightness that the
// bias asks for (7 is a mid-grey mean).
void autoExpose(const std::shared_ptr<Open>& anOpen, const VnWorldFrame& aFrame)
{
    VnRenderRequest request;
    {
        std::lock_guard lock(library().lock);
        Camera& camera = *anOpen->camera;
        // Only ExposureMode 0 adjusts the shutter; the default 4 leaves it alone.
        if (camera.applied.value(QStringLiteral("ExposureMode")) != 0)
            return;
        // Bias 7 gives a target of 0.46. A mean of 0.30 gives a ratio of 1.53, so shutter 2000
        // becomes 3067; a mean of 0.10 is clamped to a ratio of 2.
        const double target = 0.18 + 0.04 * camera.applied.value(QStringLiteral("ExposureBias"));
        const double mean = std::max(meanLevel(aFrame), 1e-3);
        const double ratio = std::clamp(target / mean, 0.5, 2.0);
        // A dead band of 3% keeps the shutter from hunting when the level is already close.
        if (std::abs(ratio - 1.0) < 0.03)
            return;
        const int shutter = std::clamp(int(std::lround(camera.applied.value(QStringLiteral("Shutter")) * ratio)),
                                       MinShutter, MaxShutter);
        camera.applied[QStringLiteral("Shutter")] = shutter;
        // Writing the set table too keeps a later flush from undoing the change and lets a read by
        // name see it.
        camera.set[QStringLiteral("Shutter")] = shutter;
        request = requestFor(camera, anOpen->world->getConfig());
    }
    anOpen->world->setRequest(request);
}

// A frame of the world camera on its way to the image callback (on the camera's thread).
void deliver(const std::weak_ptr<Open>& aWeak, bool aSingle, const VnWorldFrame& aFrame)
{
    // A stream may outlive its Open; frames after the Open is gone are dropped.
    const std::shared_ptr<Open> open = aWeak.lock();
    if (!open)
        return;
    if (aSingle)
        open->world->stopStream(); // one image: the stream ends when this callback returns
    // The description's dataSize is an int, so larger frames are dropped.
    if (aFrame.size > INT_MAX)
        return;
    // Example: saturation 25 gives a factor of 1.5, and hue -50 gives -90 degrees.
    int saturation = 0;
    int hue = 0;
    {
        std::lock_guard lock(library().lock);
        saturation = open->camera->applied.value(QStringLiteral("Saturation"));
        hue = open->camera->applied.value(QStringLiteral("Hue"));
    }
    // The camera's range of 50 either way: saturation 1 +- 1, hue +- 90 degrees.
    if (saturation != 0 || hue != 0)
        VnWorldCamera::adjustColour(aFrame, 1.0 + saturation / 50.0, hue * 1.8);
    // Only a live stream adjusts the exposure; a single image does not.
    if (!aSingle)
        autoExpose(open, aFrame);

    SniCamImageDescription description{};
    const bool deep = aFrame.bits > 8;
    description.captureColorMode =
        aFrame.channels == 3 ? (deep ? SniCamColor16 : SniCamColor8) : (deep ? SniCamGray16 : SniCamGray8);
    description.significantBits = aFrame.bits;
    description.channels = aFrame.channels;
    description.width = aFrame.width;
    description.height = aFrame.height;
    description.dataSize = int(aFrame.size);

    SniCamImageCallback callback = nullptr;
    qintptr context = 0;
    SniCamImageId id = 0;
    {
        SniLibrary& lib = library();
        std::lock_guard lock(lib.lock);
        // Frames are dropped without being stored once the camera is closed or while no image
        // callback is set.
        if (open->closed || !open->imageCallback)
            return;
        callback = open->imageCallback;
        context = open->imageContext;
        id = lib.nextImage++;
        // The frame is stored before the callback runs, so the callback can already fetch its data
        // by this id.
        open->images.emplace(id, aFrame);
    }
    // Called outside the lock, because SniCamGetImageData and the other calls take the same
    // non-recursive mutex.
    callback(context, &description, id);
}

void notifyOpenCameras(const QString& aName)
{
    std::vector<std::tuple<SniCamNoticeCallback, qintptr, qintptr>> calls;
    qintptr value = 0;
    // The notice carries the id of the last known camera with the plugged name, or 0 when none
    // matches.
    const auto known = world().knownCameras(SniCamSimulation::Library);
    for (const auto& camera : known)
        if (camera->getConfig().name == aName)
            value = idOf(camera, known);
    {
        SniLibrary& lib = library();
        std::lock_guard lock(lib.lock);
        for (const auto& [handle, open] : lib.opens)
            if (open->noticeCallback)
                calls.emplace_back(open->noticeCallback, value, open->noticeContext);
    }
    // Every opening with a notice callback is told, whichever camera changed, and always outside
    // the lock.
    for (const auto& [callback, changed, context] : calls)
        callback(changed, SniCamNoticeCamerasChanged, context);
}

void ensurePlugListener()
{
    SniLibrary& lib = library();
    std::lock_guard lock(lib.lock);
    // Registered once, until SniCamTerminate removes it and resets the id to 0.
    if (lib.plugListener == 0)
        lib.plugListener = world().addPlugListener(SniCamSimulation::Library,
                                                   [](const QString& aName, bool) { notifyOpenCameras(aName); });
}

int startAcquisition(const std::shared_ptr<Open>& anOpen, int aState)
{
    // Aborting needs no plugged camera and always succeeds.
    if (aState == SniCamAcquireAbort) {
        anOpen->world->stopStream();
        std::lock_guard lock(library().lock);
        anOpen->acquireState = aState;
        return SniCamOk;
    }
    if (aState != SniCamAcquireLive && aState != SniCamAcquireSingle)
        return SniCamErrorOutOfRange;
    if (!anOpen->world->isPlugged())
        return SniCamErrorNoCamera;
    // Any running stream stops before the new values are applied, so switching from live to single
    // restarts the stream.
    anOpen->world->stopStream();
    // Applying at the start does not count as a flush.
    apply(anOpen, false);
    {
        std::lock_guard lock(library().lock);
        anOpen->acquireState = aState;
    }
    const bool single = aState == SniCamAcquireSingle;
    // After this fault the state still reads single, though no stream is started.
    if (single && world().takeFault(QStringLiteral("snicam.grab")))
        return SniCamOk; // accepted, and the image never comes
    VnAppError error;
    // The stream's callback holds only a weak pointer, so a running stream does not keep the Open
    // alive.
    const std::weak_ptr<Open> weak = anOpen;
    const bool started = anOpen->world->startStream(
        [weak, single](const VnWorldFrame& aFrame) { deliver(weak, single, aFrame); }, error);
    // A failed start still leaves the new state recorded.
    return started ? SniCamOk : SniCamErrorFailed;
}

// One-shot white balance: the brightest parts of the field (clear glass) are made neutral.
void balanceWhite(const std::shared_ptr<Open>& anOpen)
{
    VnRenderRequest request;
    {
        std::lock_guard lock(library().lock);
        if (!anOpen->camera->colour)
            return;
        request = requestFor(*anOpen->camera, anOpen->world->getConfig());
    }
    // Renders a small fixed 8-bit RGB frame with unity white balance and no noise, whatever the
    // applied format.
    request.outputSize = QSize(160, 120);
    request.channels = 3;
    request.bits = 8;
    request.rowAlignment = 1;
    request.whiteBalance[0] = request.whiteBalance[1] = request.whiteBalance[2] = 1.0;
    request.noise = 0.0;
    std::vector<uchar> frame(160 * 120 * 3);
    VnAppError error;
    if (!anOpen->world->render(request, 0, frame.data(), qint64(frame.size()), error))
        return;
    double level[3];
    for (int c = 0; c < 3; ++c) {
        std::vector<uchar> samples;
        samples.reserve(160 * 120);
        for (size_t i = size_t(c); i < frame.size(); i += 3)
            samples.push_back(frame[i]);
        // Takes the 99th percentile of each channel: of 19200 samples, nth_element puts the value
        // for place 19008 there without a full sort.
        std::nth_element(samples.begin(), samples.begin() + long(samples.size() * 99 / 100), samples.end());
        // At least 1, so the division below never divides by zero.
        level[c] = std::max(1.0, double(samples[samples.size() * 99 / 100]));
    }
    std::lock_guard lock(library().lock);
    Camera& camera = *anOpen->camera;
    // Example: levels of 200, 250 and 125 for red, green and blue give red 400 * 250 / 200 = 500
    // and blue 800 * 250 / 125 = 1600.
    const int red = std::clamp(int(std::lround(NeutralRed * level[1] / level[0])), 0, 25500);
    const int blue = std::clamp(int(std::lround(NeutralBlue * level[1] / level[2])), 0, 25500);
    // Both tables are written, so a read by name and a later apply both see the measured balance.
    for (QHash<QString, int>* values : {&camera.set, &camera.applied}) {
        (*values)[QStringLiteral("WhiteBalanceRed")] = red;
        (*values)[QStringLiteral("WhiteBalanceBlue")] = blue;
    }
}

int closeOpen(const std::shared_ptr<Open>& anOpen)
{
    {
        std::lock_guard lock(library().lock);
        // Marked closed before the stream stops, so a frame being delivered is not stored any
        // more.
        anOpen->closed = true;
    }
    anOpen->world->stopStream();
    // Swapping moves the held frames into the local map, which frees them on return, outside the
    // lock.
    std::map<SniCamImageId, VnWorldFrame> images;
    {
        std::lock_guard lock(library().lock);
        images.swap(anOpen->images);
    }
    return SniCamOk;
}
} // namespace

// --- The library's calls ---------------------------------------------------------------------------

int SniCamDiscoverCameras(const SniCamCameraRecord** aList, int* aCount)
{
    if (!aList || !aCount)
        return SniCamErrorBadArgument;
    ensurePlugListener();
    if (world().takeFault(QStringLiteral("snicam.discover")))
        return SniCamErrorFailed; // the outputs are left as they were
    const auto plugged = world().cameras(SniCamSimulation::Library, SniCamSimulation::defaultCamera());
    const auto known = world().knownCameras(SniCamSimulation::Library);
    auto list = std::make_unique<std::vector<SniCamCameraRecord>>(size_t(plugged.size()));
    for (qsizetype i = 0; i < plugged.size(); ++i) {
        SniCamCameraRecord& record = (*list)[size_t(i)];
        record = SniCamCameraRecord{};
        // Truncated to leave the last unit of the zeroed record as its terminator.
        const QString name = plugged[i]->getConfig().name.left(int(std::size(record.name)) - 1);
        std::copy_n(reinterpret_cast<const char16_t*>(name.utf16()), name.size(), record.name);
        // Uses the same id rule as SniCamOpenCamera, which matches records by this id.
        record.id = idOf(plugged[i], known);
    }
    SniLibrary& lib = library();
    std::lock_guard lock(lib.lock);
    *aList = list->data();
    *aCount = int(list->size());
    // The list is kept until SniCamTerminate, so the pointer handed out stays valid.
    lib.lists.push_back(std::move(list));
    return SniCamOk;
}

int SniCamOpenCamera(const SniCamCameraRecord* aRecord, SniCamHandle* aHandle)
{
    if (!aRecord || !aHandle)
        return SniCamErrorBadArgument;
    ensurePlugListener();
    if (world().takeFault(QStringLiteral("snicam.open")))
        return SniCamErrorFailed;
    const auto plugged = world().cameras(SniCamSimulation::Library, SniCamSimulation::defaultCamera());
    const auto known = world().knownCameras(SniCamSimulation::Library);
    std::shared_ptr<VnWorldCamera> found;
    // If two plugged cameras share an id, the last one wins.
    for (const auto& camera : plugged)
        if (idOf(camera, known) == aRecord->id)
            found = camera;
    if (!found)
        return SniCamErrorNoCamera;

    SniLibrary& lib = library();
    std::lock_guard lock(lib.lock);
    // Only one opening per world camera, whatever handle is asked.
    for (const auto& [handle, open] : lib.opens)
        if (open->world == found)
            return SniCamErrorFailed; // one opening per camera
    // operator[] creates an empty slot for a new id; the slot is filled below.
    std::shared_ptr<Camera>& camera = lib.cameras[aRecord->id];
    // Reopening the same world camera under its id keeps the values it had when it was closed.
    if (!camera || camera->world.lock() != found) {
        // A camera met for the first time (or a new one under a known id) starts from its defaults.
        camera = std::make_shared<Camera>();
        camera->id = aRecord->id;
        camera->type = typeOf(found->getConfig());
        camera->colour = found->getConfig().colour;
        // The sensor comes from the type; types that sensorOfType does not know fall back to the
        // world camera's own sensor.
        camera->sensor = SniCamSimulation::sensorOfType(camera->type);
        if (camera->sensor.isEmpty())
            camera->sensor = QSize(found->getConfig().sensorWidth, found->getConfig().sensorHeight);
        camera->world = found;
        camera->set = defaultValues(*camera);
        camera->applied = camera->set;
    }
    auto open = std::make_shared<Open>();
    open->camera = camera;
    open->world = found;
    const SniCamHandle handle = lib.nextHandle++;
    lib.opens.emplace(handle, open);
    *aHandle = handle;
    // The world camera takes the applied values at once, without a flush.
    found->setRequest(requestFor(*camera, found->getConfig()));
    return SniCamOk;
}

int SniCamCloseCamera(SniCamHandle aHandle)
{
    std::shared_ptr<Open> open;
    {
        SniLibrary& lib = library();
        std::lock_guard lock(lib.lock);
        auto it = lib.opens.find(aHandle);
        if (it == lib.opens.end())
            return SniCamErrorInvalidHandle;
        open = it->second;
        // The handle leaves the map before closing, so other calls on it fail with
        // SniCamErrorInvalidHandle from here on.
        lib.opens.erase(it);
    }
    return closeOpen(open);
}

int SniCamGetValueByName(SniCamHandle aHandle, const char16_t* aName, int* aValue)
{
    QString name;
    if (!aValue || !readName(aName, name))
        return SniCamErrorBadArgument;
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    // Each name has its own fault, "snicam.get." followed by the name.
    if (world().takeFault(QStringLiteral("snicam.get.") + name))
        return SniCamErrorFailed;
    std::lock_guard lock(library().lock);
    // AcquireState reads the Open's state, which holds even when a single-image fault kept the
    // stream from starting.
    if (name == ACQUIRE_STATE) {
        *aValue = open->acquireState;
        return SniCamOk;
    }
    // Reads the set table, not the applied one, so a value reads back at once, before any flush.
    auto it = open->camera->set.constFind(name);
    if (it == open->camera->set.constEnd())
        return SniCamErrorUnknownName;
    *aValue = it.value();
    return SniCamOk;
}

int SniCamSetValueByName(SniCamHandle aHandle, const char16_t* aName, int aValue)
{
    QString name;
    if (!readName(aName, name))
        return SniCamErrorBadArgument;
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    // A set fault is reported as out of range.
    if (world().takeFault(QStringLiteral("snicam.set.") + name))
        return SniCamErrorOutOfRange;
    // AcquireState acts at once and is never stored in the tables.
    if (name == ACQUIRE_STATE)
        return startAcquisition(open, aValue);
    std::lock_guard lock(library().lock);
    const int status = check(*open->camera, name, aValue);
    // Only the set table changes; the camera sees the value after a flush or an acquisition start.
    if (status == SniCamOk)
        open->camera->set[name] = aValue;
    return status;
}

int SniCamFlushSettings(SniCamHandle aHandle)
{
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    // Always counts as a flush, even when nothing changed since the last apply.
    apply(open, true);
    return SniCamOk;
}

int SniCamSetImageCallback(SniCamHandle aHandle, SniCamImageCallback aCallback, qintptr aContext)
{
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    std::lock_guard lock(library().lock);
    // The new callback serves later frames, and a null callback makes deliver drop them.
    open->imageCallback = aCallback;
    open->imageContext = aContext;
    return SniCamOk;
}

int SniCamGetImageData(SniCamHandle aHandle, SniCamImageId anImage, int aDataSize, const void** aData)
{
    if (!aData)
        return SniCamErrorBadArgument;
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    if (world().takeFault(QStringLiteral("snicam.fetch")))
        return SniCamErrorFailed;
    std::lock_guard lock(library().lock);
    auto it = open->images.find(anImage);
    if (it == open->images.end())
        return SniCamErrorNoImage;
    // The size must match the frame exactly; the pointer stays usable until the image is released
    // or the camera closes.
    if (aDataSize != it->second.size)
        return SniCamErrorBadArgument;
    *aData = it->second.data;
    return SniCamOk;
}

int SniCamReleaseImage(SniCamHandle aHandle, const SniCamImageId* anImage)
{
    if (!anImage)
        return SniCamErrorBadArgument;
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    VnWorldFrame released; // freed outside the lock
    std::lock_guard lock(library().lock);
    auto it = open->images.find(*anImage);
    // An unknown or already released id gives SniCamErrorNoImage.
    if (it == open->images.end())
        return SniCamErrorNoImage;
    released = std::move(it->second);
    open->images.erase(it);
    return SniCamOk;
}

int SniCamSetNoticeCallback(SniCamHandle aHandle, SniCamNoticeCallback aCallback, qintptr aContext)
{
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    std::lock_guard lock(library().lock);
    open->noticeCallback = aCallback;
    open->noticeContext = aContext;
    return SniCamOk;
}

int SniCamGetFeatures(SniCamHandle aHandle, SniCamFeatureList** aList)
{
    if (!aList)
        return SniCamErrorBadArgument;
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    *aList = &open->features; // the open camera keeps it
    return SniCamOk;
}

int SniCamGetFeatureIdByName(const SniCamFeatureList* aList, const char16_t* aName)
{
    QString name;
    if (!aList || !readName(aName, name))
        return -1;
    // -1 also for a name that is not in the list.
    return int(aList->names.indexOf(name));
}

int SniCamSetState(SniCamHandle aHandle, int aFeature, int aState)
{
    const std::shared_ptr<Open> open = findOpen(aHandle);
    if (!open)
        return SniCamErrorInvalidHandle;
    // The feature must be an index into this opening's list.
    if (aFeature < 0 || aFeature >= open->features.names.size())
        return SniCamErrorUnknownName;
    // Only a one-push state is accepted.
    if (aState != SniCamFeatureOnePush)
        return SniCamErrorOutOfRange;
    if (world().takeFault(QStringLiteral("snicam.set.") + open->features.names[aFeature]))
        return SniCamErrorFailed;
    // Gives SniCamOk even when balanceWhite returns early for a monochrome camera or a failed
    // render.
    balanceWhite(open);
    return SniCamOk;
}

int SniCamTerminate()
{
    std::vector<std::shared_ptr<Open>> opens;
    int listener = 0;
    {
        SniLibrary& lib = library();
        std::lock_guard lock(lib.lock);
        // Everything is taken out of the library under the lock, and the listener and the openings
        // are closed after it is released, because closeOpen takes the lock itself.
        for (auto& [handle, open] : lib.opens)
            opens.push_back(open);
        lib.opens.clear();
        // Clearing the cameras makes any later opening start again from the defaults.
        lib.cameras.clear();
        // Freeing the discovery lists ends the life of every record pointer handed out.
        lib.lists.clear();
        listener = lib.plugListener;
        lib.plugListener = 0;
    }
    if (listener != 0)
        world().removePlugListener(listener);
    for (const auto& open : opens)
        closeOpen(open);
    return SniCamOk;
}

// --- The simulated side ----------------------------------------------------------------------------

VnWorldCameraConfig SniCamSimulation::defaultCamera()
{
    VnWorldCameraConfig config;
    config.sdk = Library;
    config.name = QStringLiteral("DS-Fi2");
    config.sensorWidth = 2560;
    config.sensorHeight = 1920;
    config.colour = true;
    config.bits = 12;
    config.referenceExposureMs = 20.0; // the camera's own 20 ms shutter at gain 1 is well exposed
    config.minIntervalMs = 40.0;
    // Type 16 has sensorOfType's 2560x1920, which matches this sensor.
    config.properties.insert(QStringLiteral("type"), 16);
    return config;
}

QSize SniCamSimulation::sensorOfType(int aType)
{
    switch (aType) {
    case 16:
    case 32:
        return QSize(2560, 1920);
    case 21:
    case 22:
        return QSize(1280, 1024);
    case 23:
        return QSize(1600, 1200);
    default:
        // Unknown types give an empty size, and SniCamOpenCamera then uses the world camera's own
        // sensor.
        return QSize();
    }
}

bool SniCamSimulation::value(int aCameraId, const QString& aName, int& aValue, bool aApplied)
{
    SniLibrary& lib = library();
    std::lock_guard lock(lib.lock);
    auto it = lib.cameras.find(aCameraId);
    if (it == lib.cameras.end())
        return false;
    const QHash<QString, int>& values = aApplied ? it->second->applied : it->second->set;
    // False for a name not in the table, AcquireState included.
    if (!values.contains(aName))
        return false;
    aValue = values.value(aName);
    return true;
}

int SniCamSimulation::flushCount(int aCameraId)
{
    SniLibrary& lib = library();
    std::lock_guard lock(lib.lock);
    auto it = lib.cameras.find(aCameraId);
    // 0 for a camera id never opened, or cleared by SniCamTerminate.
    return it == lib.cameras.end() ? 0 : it->second->flushes;
}

int SniCamSimulation::openCameras()
{
    SniLibrary& lib = library();
    std::lock_guard lock(lib.lock);
    return int(lib.opens.size());
}

int SniCamSimulation::imagesHeld()
{
    SniLibrary& lib = library();
    std::lock_guard lock(lib.lock);
    int held = 0;
    // Counts only the images of open cameras; closing a camera gives up its images.
    for (const auto& [handle, open] : lib.opens)
        held += int(open->images.size());
    return held;
}
