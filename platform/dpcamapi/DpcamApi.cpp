/*
 * Puts the dpcamapi calls on top of simulated cameras from the device world. One process-wide
 * library guards all its state with a single mutex: open handles, and per world camera the
 * remembered format and properties. A call finds its open handle, reads or changes that state
 * under the lock, and then, outside the lock, pushes a new render request to the world camera
 * through dpcamApply. Frames arrive in two ways: from the world camera's stream in DpcamGetBitmap,
 * or from separate renders for snapshots and white balance. Both are turned from red-green-blue
 * into blue-green-red with gamma and saturation, and every failure leaves its code in a
 * thread-local last error.
 */
#include "DpcamApi.h"
#include "DpcamSimulation.h"

#include "VnDeviceWorld.h"

#include <QVariantList>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {
// The reason of the last failure, per calling thread (the GUI and the live-view thread call at
// the same time and each asks about its own call).
thread_local int dpcamLastError = DpcamOk;

// Model id whose binning 3 halves each dimension in dpcamBinned; sensorOfModel gives it the same
// 2592 x 1920 sensor as model 1304.
constexpr quint32 Invenio5D = 1424;

// One property's value with its flag word and range. When rangeKnown is false, DpcamSetProperty
// skips the range check and DpcamPropertyRange fails. When readOnly is set, DpcamSetProperty
// refuses every value.
struct DpcamProp
{
    float value = 0.0f;
    quint32 flags = DpcamFlagManual;
    bool rangeKnown = true;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    bool readOnly = false;
};

// A camera as the library knows it from its first opening until it is unplugged: its format and
// properties survive closing and opening again, as a real camera keeps them while powered.
struct DpcamCamera
{
    // Weak, so a remembered camera does not keep its world camera alive. DpcamCameraOpen uses it
    // to tell a camera it has met from a new one that lies at the same address.
    std::weak_ptr<VnWorldCamera> world;
    quint32 model = 0;
    // In the library's sensor pixels, which can differ from the world camera's sensor;
    // dpcamRequest scales between the two.
    QSize sensor;
    DpcamFrameFormat format{};
    std::map<quint32, DpcamProp> props;
};

// One open handle. It holds the world camera strongly while open and records the 1-based position
// the camera was opened at.
struct DpcamOpen
{
    std::shared_ptr<DpcamCamera> camera;
    std::shared_ptr<VnWorldCamera> world;
    int position = 0;
    std::mutex readout; // one frame at a time leaves the camera
};

// All members are read and written only under lock. The cameras map is keyed by world camera
// address and outlives closing. Handles start at 1 so that 0 stays "no camera", and snapshots
// counts stills so each gets its own index.
struct DpcamLibrary
{
    std::mutex lock;
    std::map<DpcamHandle, std::shared_ptr<DpcamOpen>> opens;
    std::map<const VnWorldCamera*, std::shared_ptr<DpcamCamera>> cameras;
    DpcamHandle nextHandle = 1;
    qint64 snapshots = 0;
};

DpcamLibrary& dpcamLibrary()
{
    static DpcamLibrary* theLibrary = new DpcamLibrary(); // lives to the end of the process, like the world
    return *theLibrary;
}

VnDeviceWorld& dpcamWorld()
{
    return VnDeviceWorld::instance();
}

// Answers 0 so that calls whose failure result is 0 can return it directly; DpcamGetBitmap, which
// answers the code itself, uses its own lambda instead.
int dpcamFail(int aCode)
{
    dpcamLastError = aCode;
    return 0;
}

quint32 dpcamModelOf(const VnWorldCameraConfig& aConfig)
{
    bool ok = false;
    const uint model = aConfig.properties.value(QStringLiteral("model")).toUInt(&ok);
    // A missing or non-numeric "model" falls back to 1304, the model of the default camera.
    return ok ? model : 1304;
}

// Builds the built-in properties first; the configuration's "ranges" can then only adjust those,
// never add new ones.
std::map<quint32, DpcamProp> dpcamDefaultProps(const VnWorldCameraConfig& aConfig)
{
    std::map<quint32, DpcamProp> props;
    props[DpcamSaturation] = {0.5f, DpcamFlagManual, true, 0.0f, 1.0f, 0.01f, false};
    props[DpcamGamma] = {1.0f, DpcamFlagManual, true, 0.01f, 2.0f, 0.01f, false};
    // Well exposed at the world camera's reference exposure.
    props[DpcamExposure] = {
        float(std::clamp(aConfig.referenceExposureMs, 0.1, 5000.0)), DpcamFlagManual, true, 0.1f, 5000.0f, 0.1f, false};
    props[DpcamGain] = {1.0f, DpcamFlagManual, true, 1.0f, 16.0f, 0.1f, false};
    // Red, blue and green gains share one range, and each starts neutral at 1.
    for (quint32 colour : {quint32(DpcamRedGain), quint32(DpcamBlueGain), quint32(DpcamGreenGain)})
        props[colour] = {1.0f, DpcamFlagManual, true, 0.25f, 8.0f, 0.01f, false};
    // The read-out mode is fixed at 0 and cannot be set.
    props[DpcamReadoutMode] = {0.0f, DpcamFlagManual, true, 0.0f, 1.0f, 1.0f, true};
    // Ranges the configuration gives: [minimum, maximum(, step)], or null for a range the camera
    // does not know.
    const QVariantMap ranges = aConfig.properties.value(QStringLiteral("ranges")).toMap();
    // Keys are property numbers written as text. A key that is not a number or names no built-in
    // property is skipped.
    for (auto it = ranges.begin(); it != ranges.end(); ++it) {
        bool ok = false;
        const uint number = it.key().toUInt(&ok);
        auto prop = props.find(number);
        if (!ok || prop == props.end())
            continue;
        const QVariantList range = it.value().toList();
        // For example, "20": [1, 100] narrows exposure to 1 .. 100 ms; the step stays 0.1 because
        // no third entry is given, and a value of 10 stays unchanged.
        if (range.size() >= 2) {
            prop->second.minimum = range.at(0).toFloat();
            prop->second.maximum = range.at(1).toFloat();
            if (range.size() >= 3)
                prop->second.step = range.at(2).toFloat();
            // The upper bound max(minimum, maximum) keeps std::clamp's low bound at or below its
            // high bound even when a configuration gives them reversed.
            prop->second.value = std::clamp(prop->second.value, prop->second.minimum,
                                            std::max(prop->second.minimum, prop->second.maximum));
        } else {
            // A null, a non-list or a one-entry list makes toList give fewer than two entries, so
            // the range becomes unknown while the value and bounds stay.
            prop->second.rangeKnown = false;
        }
    }
    return props;
}

// The frame of one dimension: the area divided by the binning; the Invenio 5D's binning 3 is its
// two-by-two mode.
int dpcamBinned(quint32 aModel, int anArea, int aBinning)
{
    // For example, a width of 2592 at binning 3 gives 1296 on the Invenio 5D and 864 on any other
    // model.
    if (aModel == Invenio5D && aBinning == 3)
        return anArea / 2;
    // Integer division drops the remainder: 1920 at binning 4 gives 480, and 1922 would also give
    // 480.
    return anArea / aBinning;
}

QSize dpcamFrame(quint32 aModel, const QSize& aSensor, const DpcamFrameFormat& aFormat)
{
    // Rejects binning outside 1 .. 4 and areas that are non-positive or larger than the sensor.
    // Offsets are not checked here; DpcamSetFormat clamps them.
    if (aFormat.binningX < 1 || aFormat.binningX > 4 || aFormat.binningY < 1 || aFormat.binningY > 4 ||
        aFormat.width < 1 || aFormat.height < 1 || aFormat.width > aSensor.width() || aFormat.height > aSensor.height())
        return QSize();
    const QSize frame(dpcamBinned(aModel, aFormat.width, aFormat.binningX),
                      dpcamBinned(aModel, aFormat.height, aFormat.binningY));
    // An area smaller than its binning, such as width 3 at binning 4, truncates to 0 and is
    // rejected as empty.
    return frame.isEmpty() ? QSize() : frame;
}

// The picture a format and a set of values ask of the world camera.
VnRenderRequest dpcamRequest(const DpcamCamera& aCamera, const VnWorldCameraConfig& aWorld,
                             const DpcamFrameFormat& aFormat, float anExposure, float aGain, const float aColour[3])
{
    VnRenderRequest request;
    const QSize frame = dpcamFrame(aCamera.model, aCamera.sensor, aFormat);
    // Scale factors from library sensor pixels to world sensor pixels. A world sensor of 1296
    // against a library sensor of 2592 gives 0.5, so a 1000-pixel-wide area covers 500 world
    // pixels.
    const double sx = double(aWorld.sensorWidth) / aCamera.sensor.width();
    const double sy = double(aWorld.sensorHeight) / aCamera.sensor.height();
    const int width = std::clamp(int(std::lround(aFormat.width * sx)), 1, aWorld.sensorWidth);
    const int height = std::clamp(int(std::lround(aFormat.height * sy)), 1, aWorld.sensorHeight);
    // Offsets are clamped so that the region of interest always lies inside the world sensor after
    // scaling.
    const int left = std::clamp(int(aFormat.xOffset * sx), 0, aWorld.sensorWidth - width);
    const int top = std::clamp(int(aFormat.yOffset * sy), 0, aWorld.sensorHeight - height);
    request.roi = QRect(left, top, width, height);
    // An invalid format still yields a renderable 1 x 1 output rather than an empty one.
    request.outputSize = frame.isEmpty() ? QSize(1, 1) : frame;
    // Three 8-bit channels with unpadded rows, which is exactly the layout DpcamGetBitmap checks
    // for before copying.
    request.channels = 3;
    request.bits = 8;
    request.rowAlignment = 1;
    request.exposureMs = anExposure;
    request.gain = aGain;
    for (int c = 0; c < 3; ++c)
        request.whiteBalance[c] = aColour[c];
    return request;
}

// An unknown property reads as 0.
float dpcamValue(const DpcamCamera& aCamera, quint32 aProperty)
{
    auto it = aCamera.props.find(aProperty);
    return it == aCamera.props.end() ? 0.0f : it->second.value;
}

// The live request of the camera's current format and values (under the library's lock).
VnRenderRequest dpcamLiveRequest(const DpcamCamera& aCamera, const VnWorldCameraConfig& aWorld)
{
    // The colour array is ordered red, green, blue, unlike the property numbers, in which blue
    // (42) comes before green (43).
    const float colour[3] = {dpcamValue(aCamera, DpcamRedGain), dpcamValue(aCamera, DpcamGreenGain),
                             dpcamValue(aCamera, DpcamBlueGain)};
    return dpcamRequest(aCamera, aWorld, aCamera.format, dpcamValue(aCamera, DpcamExposure),
                        dpcamValue(aCamera, DpcamGain), colour);
}

// Hands back a shared copy, so the open record stays valid for the calling thread even if another
// thread closes the handle at the same time.
std::shared_ptr<DpcamOpen> dpcamFind(DpcamHandle aHandle)
{
    DpcamLibrary& lib = dpcamLibrary();
    std::lock_guard lock(lib.lock);
    auto it = lib.opens.find(aHandle);
    return it == lib.opens.end() ? nullptr : it->second;
}

void dpcamApply(const std::shared_ptr<DpcamOpen>& anOpen)
{
    VnRenderRequest request;
    {
        std::lock_guard lock(dpcamLibrary().lock);
        // The request is built from the camera's state under the lock, and setRequest is called
        // only after the lock is released.
        request = dpcamLiveRequest(*anOpen->camera, anOpen->world->getConfig());
    }
    anOpen->world->setRequest(request);
}

// Red, green, blue rows of the world camera to the library's blue, green, red, with the camera's
// gamma and saturation (0.5 leaves the colours alone).
void dpcamCopyFrame(const uchar* aSource, uchar* aTarget, qint64 aPixels, float aGamma, float aSaturation)
{
    // Gamma 1 with saturation 0.5 changes nothing, so only the channel order is swapped.
    const bool plain = aGamma == 1.0f && aSaturation == 0.5f;
    if (plain) {
        for (qint64 i = 0; i < aPixels; ++i, aSource += 3, aTarget += 3) {
            aTarget[0] = aSource[2];
            aTarget[1] = aSource[1];
            aTarget[2] = aSource[0];
        }
        return;
    }
    uchar curve[256];
    // The gamma is floored at 0.01 to keep the exponent finite. Gamma 2 gives exponent 0.5, so
    // input 64 maps to 255 * sqrt(64/255), about 128.
    const double exponent = 1.0 / std::max(0.01, double(aGamma));
    for (int v = 0; v < 256; ++v)
        curve[v] = uchar(std::clamp(std::lround(255.0 * std::pow(v / 255.0, exponent)), 0L, 255L));
    // The mix is 2 * saturation: 0.5 gives 1 and keeps colours, 0 gives pure grey, and 1 doubles
    // each channel's distance from grey.
    const float mix = aSaturation * 2.0f;
    for (qint64 i = 0; i < aPixels; ++i, aSource += 3, aTarget += 3) {
        const float r = curve[aSource[0]], g = curve[aSource[1]], b = curve[aSource[2]];
        // Grey is computed from the curved red, green and blue with the Rec. 601 luma weights.
        const float grey = 0.299f * r + 0.587f * g + 0.114f * b;
        auto towards = [&](float aValue) {
            // The added 0.5 makes the truncating conversion to uchar round to nearest.
            return uchar(std::clamp(grey + (aValue - grey) * mix + 0.5f, 0.0f, 255.0f));
        };
        aTarget[0] = towards(b);
        aTarget[1] = towards(g);
        aTarget[2] = towards(r);
    }
}

// Automatic exposure: after each frame the exposure moves towards a mid-grey mean.
void dpcamAutoExpose(const std::shared_ptr<DpcamOpen>& anOpen, const uchar* aFrame, qint64 aBytes)
{
    {
        std::lock_guard lock(dpcamLibrary().lock);
        const DpcamProp& exposure = anOpen->camera->props[DpcamExposure];
        // Only an exposure whose flag word has DpcamFlagAuto is adjusted; a manual exposure leaves
        // the frame untouched.
        if (!(exposure.flags & DpcamFlagAuto))
            return;
    }
    double sum = 0.0;
    qint64 count = 0;
    // Samples every 97th byte across all three channels; a 1000-byte frame gives indices 0, 97,
    // ..., 970, which is 11 samples.
    for (qint64 i = 0; i < aBytes; i += 97, ++count)
        sum += aFrame[i];
    // The mean brightness is scaled to 0 .. 1 and floored at 0.001, so a black frame still gives a
    // finite ratio.
    const double mean = count > 0 ? std::max(sum / count / 255.0, 1e-3) : 1.0;
    // The exposure target is a mean of 0.45, with at most halving or doubling per frame. For
    // example, a mean of 0.3 gives a ratio of 1.5.
    const double ratio = std::clamp(0.45 / mean, 0.5, 2.0);
    // Ratios within 3% of 1 leave the exposure alone, so a settled picture does not resend its
    // request on every frame.
    if (std::abs(ratio - 1.0) < 0.03)
        return;
    {
        std::lock_guard lock(dpcamLibrary().lock);
        DpcamProp& exposure = anOpen->camera->props[DpcamExposure];
        // The new value is clamped into the property's range, with the same reversed-bounds guard
        // used for the defaults.
        exposure.value = float(std::clamp(exposure.value * ratio, double(exposure.minimum),
                                          double(std::max(exposure.minimum, exposure.maximum))));
    }
    dpcamApply(anOpen);
}
} // namespace

// --- The library's calls ---------------------------------------------------------------------------

int DpcamNumCameras()
{
    // Counts the world's cameras of this library, passing the default camera's configuration
    // along.
    return int(dpcamWorld().cameras(DpcamSimulation::Library, DpcamSimulation::defaultCamera()).size());
}

DpcamHandle DpcamCameraOpen(int aPosition)
{
    // Cleared first, so that a successful open leaves DpcamOk for this thread.
    dpcamLastError = DpcamOk;
    // A fault named after the call and taken from the world makes it fail as a camera would. The
    // other calls use the same pattern with their own names.
    if (dpcamWorld().takeFault(QStringLiteral("dpcam.open")))
        return dpcamFail(DpcamErrorFailed);
    const auto plugged = dpcamWorld().cameras(DpcamSimulation::Library, DpcamSimulation::defaultCamera());
    // Positions are 1-based.
    if (aPosition < 1 || aPosition > plugged.size())
        return dpcamFail(DpcamErrorNoCamera);
    const std::shared_ptr<VnWorldCamera> world = plugged.at(aPosition - 1);

    auto open = std::make_shared<DpcamOpen>();
    DpcamHandle handle = 0;
    {
        DpcamLibrary& lib = dpcamLibrary();
        std::lock_guard lock(lib.lock);
        // A second open of a camera that already has a handle is refused as busy.
        for (const auto& [other, existing] : lib.opens)
            if (existing->world == world)
                return dpcamFail(DpcamErrorBusy); // one opening per camera
        // operator[] creates an empty entry for a world camera not met before; the check below
        // then fills it.
        std::shared_ptr<DpcamCamera>& camera = lib.cameras[world.get()];
        // The remembered state is kept only while the weak pointer still resolves to this very
        // world camera. A destroyed camera, or a new one at a reused address, starts again from
        // defaults.
        if (!camera || camera->world.lock() != world) {
            // A camera met for the first time starts from its defaults: the whole sensor.
            const VnWorldCameraConfig& config = world->getConfig();
            camera = std::make_shared<DpcamCamera>();
            camera->world = world;
            camera->model = dpcamModelOf(config);
            camera->sensor = DpcamSimulation::sensorOfModel(camera->model);
            if (camera->sensor.isEmpty())
                camera->sensor = QSize(config.sensorWidth, config.sensorHeight);
            // Fields in order: offsets 0 and 0, the full sensor, mode 0, binning X 1, flags X 0,
            // binning Y 1, flags Y 0.
            camera->format = DpcamFrameFormat{0, 0, camera->sensor.width(), camera->sensor.height(), 0, 1, 0, 1, 0};
            camera->props = dpcamDefaultProps(config);
        }
        open->camera = camera;
        open->world = world;
        open->position = aPosition;
        // Handles only grow and are never reused in this process.
        handle = lib.nextHandle++;
        lib.opens.emplace(handle, open);
    }
    // The request is applied before the stream starts, so the first frames already have this
    // camera's format and values.
    dpcamApply(open);
    // The sensor exposes frame after frame while the camera is open; DpcamGetBitmap takes the next.
    VnAppError error;
    if (!world->startStream(nullptr, error)) {
        // Closing removes the new handle again. The failure code is set afterwards, so it is the
        // one left behind.
        DpcamCameraClose(handle);
        return dpcamFail(DpcamErrorNoCamera);
    }
    return handle;
}

int DpcamCameraClose(DpcamHandle aHandle)
{
    std::shared_ptr<DpcamOpen> open;
    {
        DpcamLibrary& lib = dpcamLibrary();
        std::lock_guard lock(lib.lock);
        auto it = lib.opens.find(aHandle);
        if (it == lib.opens.end())
            return dpcamFail(DpcamErrorInvalidHandle);
        open = it->second;
        // Only the open is removed; the camera's format and properties stay in cameras for the
        // next open.
        lib.opens.erase(it);
    }
    open->world->stopStream();
    return 1;
}

int DpcamGetCameraId(DpcamHandle aHandle, quint32* anId)
{
    if (!anId)
        return dpcamFail(DpcamErrorBadArgument);
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return dpcamFail(DpcamErrorInvalidHandle);
    if (dpcamWorld().takeFault(QStringLiteral("dpcam.id")))
        return dpcamFail(DpcamErrorFailed);
    std::lock_guard lock(dpcamLibrary().lock);
    *anId = open->camera->model;
    return 1;
}

int DpcamGetFormat(DpcamHandle aHandle, DpcamFrameFormat* aFormat, float* aRate)
{
    if (!aFormat || !aRate)
        return dpcamFail(DpcamErrorBadArgument);
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return dpcamFail(DpcamErrorInvalidHandle);
    if (dpcamWorld().takeFault(QStringLiteral("dpcam.getformat")))
        return dpcamFail(DpcamErrorFailed);
    {
        std::lock_guard lock(dpcamLibrary().lock);
        *aFormat = open->camera->format;
    }
    *aRate = float(1000.0 / open->world->getFrameIntervalMs());
    return 1;
}

int DpcamSetFormat(DpcamHandle aHandle, const DpcamFrameFormat* aFormat, float aRate)
{
    if (!aFormat)
        return dpcamFail(DpcamErrorBadArgument);
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return dpcamFail(DpcamErrorInvalidHandle);
    // The rate must be positive (NaN fails the comparison) but is not stored anywhere.
    if (dpcamWorld().takeFault(QStringLiteral("dpcam.setformat")) || !(aRate > 0.0f))
        return dpcamFail(DpcamErrorRefused);
    {
        std::lock_guard lock(dpcamLibrary().lock);
        DpcamCamera& camera = *open->camera;
        // A format whose frame would be empty is refused, and the old format stays.
        if (dpcamFrame(camera.model, camera.sensor, *aFormat).isEmpty())
            return dpcamFail(DpcamErrorRefused);
        DpcamFrameFormat format = *aFormat;
        // Validation above guarantees width ≤ sensor, so the clamp bounds are valid. For example,
        // sensor 2592, width 1000 and offset 2000 becomes offset 1592, and a negative offset
        // becomes 0.
        format.xOffset = std::clamp(format.xOffset, 0, camera.sensor.width() - format.width);
        format.yOffset = std::clamp(format.yOffset, 0, camera.sensor.height() - format.height);
        camera.format = format;
    }
    dpcamApply(open);
    return 1;
}

int DpcamGetProperty(DpcamHandle aHandle, quint32 aProperty, float* aValue, quint32* aFlags)
{
    if (!aValue || !aFlags)
        return dpcamFail(DpcamErrorBadArgument);
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return dpcamFail(DpcamErrorInvalidHandle);
    std::lock_guard lock(dpcamLibrary().lock);
    auto it = open->camera->props.find(aProperty);
    if (it == open->camera->props.end())
        return dpcamFail(DpcamErrorUnknownProperty);
    *aValue = it->second.value;
    *aFlags = it->second.flags;
    return 1;
}

int DpcamSetProperty(DpcamHandle aHandle, quint32 aProperty, float aValue, quint32 aFlags)
{
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return dpcamFail(DpcamErrorInvalidHandle);
    {
        std::lock_guard lock(dpcamLibrary().lock);
        auto it = open->camera->props.find(aProperty);
        if (it == open->camera->props.end())
            return dpcamFail(DpcamErrorUnknownProperty);
        // The range is inclusive; NaN and infinities are refused even when the range is unknown.
        DpcamProp& prop = it->second;
        if (prop.readOnly || !std::isfinite(aValue) ||
            (prop.rangeKnown && (aValue < prop.minimum || aValue > prop.maximum)))
            return dpcamFail(DpcamErrorRefused);
        prop.value = aValue;
        // The flags are stored as given; DpcamFlagAuto on the exposure turns on dpcamAutoExpose in
        // DpcamGetBitmap.
        prop.flags = aFlags;
    }
    dpcamApply(open);
    return 1;
}

int DpcamPropertyRange(DpcamHandle aHandle, quint32 aProperty, float* aMinimum, float* aMaximum, float* aStep,
                       quint32* aFlags)
{
    if (!aMinimum || !aMaximum || !aStep || !aFlags)
        return dpcamFail(DpcamErrorBadArgument);
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return dpcamFail(DpcamErrorInvalidHandle);
    std::lock_guard lock(dpcamLibrary().lock);
    auto it = open->camera->props.find(aProperty);
    if (it == open->camera->props.end())
        return dpcamFail(DpcamErrorUnknownProperty);
    if (!it->second.rangeKnown)
        return dpcamFail(DpcamErrorFailed);
    *aMinimum = it->second.minimum;
    *aMaximum = it->second.maximum;
    *aStep = it->second.step;
    *aFlags = DpcamFlagAuto | DpcamFlagManual;
    return 1;
}

int DpcamGetLastError()
{
    return dpcamLastError;
}

int DpcamGetBitmap(DpcamHandle aHandle, DpcamBitmapInfo* anInfo, uchar* aBuffer, qint64 aBufferSize)
{
    dpcamLastError = DpcamOk;
    // Unlike dpcamFail, this answers the code, because DpcamGetBitmap reports failure by a
    // non-zero result.
    auto failed = [](int aCode) {
        dpcamLastError = aCode;
        return aCode;
    };
    if (!aBuffer || aBufferSize < 0)
        return failed(DpcamErrorBadArgument);
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return failed(DpcamErrorInvalidHandle);
    if (dpcamWorld().takeFault(QStringLiteral("dpcam.bitmap")))
        return failed(DpcamErrorFailed);
    // The camera exposes the frame whatever the buffer: one that does not fit is lost, as on the
    // real camera, and the next call waits for the next exposure.
    std::lock_guard readout(open->readout);
    VnWorldFrame frame;
    if (!open->world->isPlugged() || !open->world->grab(frame))
        return failed(DpcamErrorNoCamera);
    // The grabbed frame must be three packed channels that fit the buffer; otherwise it is dropped
    // and nothing is written.
    if (frame.channels != 3 || frame.step != frame.width * 3 || frame.size > aBufferSize)
        return failed(DpcamErrorBufferTooSmall);
    float gamma = 1.0f;
    float saturation = 0.5f;
    {
        std::lock_guard lock(dpcamLibrary().lock);
        gamma = dpcamValue(*open->camera, DpcamGamma);
        saturation = dpcamValue(*open->camera, DpcamSaturation);
    }
    dpcamCopyFrame(frame.data, aBuffer, qint64(frame.width) * frame.height, gamma, saturation);
    if (anInfo)
        *anInfo = DpcamBitmapInfo{frame.width, frame.height, 24, qint32(frame.index)};
    // Auto exposure measures the converted output, after gamma and saturation, not the raw frame.
    dpcamAutoExpose(open, aBuffer, frame.size);
    return DpcamOk;
}

int DpcamTakeSnapshot(DpcamHandle aHandle, const DpcamSnapshotParams* aParams, uchar* aBuffer, qint64 aBufferSize)
{
    if (!aParams || !aBuffer || aBufferSize < 0)
        return dpcamFail(DpcamErrorBadArgument);
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return dpcamFail(DpcamErrorInvalidHandle);
    if (dpcamWorld().takeFault(QStringLiteral("dpcam.snapshot")) || !open->world->isPlugged())
        return dpcamFail(DpcamErrorFailed);
    VnRenderRequest request;
    float gamma = 1.0f;
    float saturation = 0.5f;
    qint64 index = 0;
    {
        DpcamLibrary& lib = dpcamLibrary();
        std::lock_guard lock(lib.lock);
        const DpcamCamera& camera = *open->camera;
        const QSize frame = dpcamFrame(camera.model, camera.sensor, aParams->format);
        if (frame.isEmpty() || !(aParams->exposure > 0.0f) || !(aParams->gain > 0.0f) ||
            !std::isfinite(aParams->exposure) || !std::isfinite(aParams->gain))
            return dpcamFail(DpcamErrorRefused);
        // The buffer must hold the binned frame at three bytes per pixel.
        if (qint64(frame.width()) * frame.height() * 3 > aBufferSize)
            return dpcamFail(DpcamErrorBufferTooSmall);
        // The two green gains are averaged into the single green factor the world camera takes.
        const float colour[3] = {aParams->redGain, (aParams->greenGain + aParams->secondGreenGain) / 2.0f,
                                 aParams->blueGain};
        request =
            dpcamRequest(camera, open->world->getConfig(), aParams->format, aParams->exposure, aParams->gain, colour);
        gamma = dpcamValue(camera, DpcamGamma);
        saturation = dpcamValue(camera, DpcamSaturation);
        // Each snapshot gets a new index from the library-wide counter; it is passed negated to
        // render below.
        index = ++lib.snapshots;
    }
    // A still is exposed on its own, at once, beside the stream.
    VnFrameLayout layout;
    // The world camera's layout for the request decides the rendered size, and the render is
    // refused if there is none.
    if (!VnWorldCamera::layout(open->world->getConfig(), request, layout))
        return dpcamFail(DpcamErrorRefused);
    std::vector<uchar> frame(size_t(layout.size));
    VnAppError error;
    if (!open->world->render(request, -index, frame.data(), layout.size, error))
        return dpcamFail(DpcamErrorFailed);
    // Copies layout.width * layout.height pixels, converting them like the stream's frames.
    dpcamCopyFrame(frame.data(), aBuffer, qint64(layout.width) * layout.height, gamma, saturation);
    return 1;
}

int DpcamOneShotAutoWhiteBalance(DpcamHandle aHandle, int anX, int aY, int aWidth, int aHeight)
{
    const std::shared_ptr<DpcamOpen> open = dpcamFind(aHandle);
    if (!open)
        return dpcamFail(DpcamErrorInvalidHandle);
    VnRenderRequest request;
    float gains[3];
    {
        std::lock_guard lock(dpcamLibrary().lock);
        const DpcamCamera& camera = *open->camera;
        const QSize frame = dpcamFrame(camera.model, camera.sensor, camera.format);
        // The area is given in pixels of the current binned frame and clipped to it; an area
        // entirely outside is refused.
        const QRect area = QRect(anX, aY, aWidth, aHeight).intersected(QRect(QPoint(0, 0), frame));
        if (area.isEmpty())
            return dpcamFail(DpcamErrorRefused);
        // The area in sensor pixels of the current format.
        DpcamFrameFormat part = camera.format;
        // Converts frame pixels back to sensor pixels. For example, width 2592 at binning 2 gives
        // a 1296-pixel frame, so frame x 100 becomes +200 sensor pixels.
        part.xOffset += int(qint64(area.x()) * camera.format.width / frame.width());
        part.yOffset += int(qint64(area.y()) * camera.format.height / frame.height());
        part.width = std::max(1, int(qint64(area.width()) * camera.format.width / frame.width()));
        part.height = std::max(1, int(qint64(area.height()) * camera.format.height / frame.height()));
        // The part is read at binning 1, since its output size is set directly below.
        part.binningX = part.binningY = 1;
        gains[0] = dpcamValue(camera, DpcamRedGain);
        gains[1] = dpcamValue(camera, DpcamGreenGain);
        gains[2] = dpcamValue(camera, DpcamBlueGain);
        request = dpcamRequest(camera, open->world->getConfig(), part, dpcamValue(camera, DpcamExposure),
                               dpcamValue(camera, DpcamGain), gains);
    }
    // The measurement always renders at 160 x 120 without noise, whatever the area's size.
    request.outputSize = QSize(160, 120);
    request.noise = 0.0;
    std::vector<uchar> frame(160 * 120 * 3);
    VnAppError error;
    if (!open->world->render(request, 0, frame.data(), qint64(frame.size()), error))
        return dpcamFail(DpcamErrorFailed);
    // The brightest parts (clear glass) become neutral; green keeps its gain.
    double level[3];
    for (int c = 0; c < 3; ++c) {
        std::vector<uchar> samples;
        samples.reserve(160 * 120);
        for (size_t i = size_t(c); i < frame.size(); i += 3)
            samples.push_back(frame[i]);
        // Takes each channel's 99th percentile as its brightest level: with 19200 samples this is
        // the element at index 19008. The level is floored at 1 to avoid division by zero.
        std::nth_element(samples.begin(), samples.begin() + long(samples.size() * 99 / 100), samples.end());
        level[c] = std::max(1.0, double(samples[samples.size() * 99 / 100]));
    }
    {
        std::lock_guard lock(dpcamLibrary().lock);
        DpcamCamera& camera = *open->camera;
        const quint32 numbers[3] = {DpcamRedGain, DpcamGreenGain, DpcamBlueGain};
        // Steps over indices 0 and 2 only, so red and blue change while green keeps its gain.
        for (int c = 0; c < 3; c += 2) {
            DpcamProp& prop = camera.props[numbers[c]];
            // For example, a red gain of 1 with green level 200 and red level 160 gives 1.25,
            // which is then clamped into the property's range.
            const double wanted = gains[c] * level[1] / level[c];
            prop.value = float(std::clamp(wanted, double(prop.minimum), double(std::max(prop.minimum, prop.maximum))));
        }
    }
    dpcamApply(open);
    return 1;
}

// --- The simulated side ----------------------------------------------------------------------------

VnWorldCameraConfig DpcamSimulation::defaultCamera()
{
    VnWorldCameraConfig config;
    config.sdk = Library;
    config.name = QStringLiteral("Invenio 5S");
    config.sensorWidth = 2592;
    config.sensorHeight = 1920;
    config.colour = true;
    config.bits = 12;
    config.referenceExposureMs = 10.0; // the camera's own 10 ms at gain 1 is well exposed
    // Frames at most every 40 ms, so the default camera reports 25 frames per second.
    config.minIntervalMs = 40.0;
    config.properties.insert(QStringLiteral("model"), 1304);
    return config;
}

// Sensor sizes per model id; an unknown model gives an empty size, and callers fall back to
// another size.
QSize DpcamSimulation::sensorOfModel(quint32 aModel)
{
    switch (aModel) {
    case 792:
    case 12688:
        return QSize(2048, 1536);
    case 1304:
    case 1424:
        return QSize(2592, 1920);
    case 20880:
    case 20881:
        return QSize(2592, 1936);
    default:
        return QSize();
    }
}

QSize DpcamSimulation::frameSize(quint32 aModel, const DpcamFrameFormat& aFormat)
{
    QSize sensor = sensorOfModel(aModel);
    // For an unknown model the sensor is taken just large enough for the format, so only binning
    // and positive sizes decide.
    if (sensor.isEmpty())
        sensor = QSize(aFormat.xOffset + aFormat.width, aFormat.yOffset + aFormat.height);
    return dpcamFrame(aModel, sensor, aFormat);
}

int DpcamSimulation::openCameras()
{
    DpcamLibrary& lib = dpcamLibrary();
    std::lock_guard lock(lib.lock);
    return int(lib.opens.size());
}

bool DpcamSimulation::currentFormat(int aPosition, DpcamFrameFormat& aFormat)
{
    // Positions here count the world's known cameras of this library. The format returned is the
    // remembered one, even while the camera is closed; false for a camera never opened.
    const auto plugged = dpcamWorld().knownCameras(Library);
    if (aPosition < 1 || aPosition > plugged.size())
        return false;
    DpcamLibrary& lib = dpcamLibrary();
    std::lock_guard lock(lib.lock);
    auto it = lib.cameras.find(plugged.at(aPosition - 1).get());
    if (it == lib.cameras.end())
        return false;
    aFormat = it->second->format;
    return true;
}
