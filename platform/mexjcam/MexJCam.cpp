/*
 * Simulates the camera library's C calls over cameras of the shared device world, so the program's
 * camera code can run without hardware. All library state sits in one process-wide MexLibrary
 * guarded by a single mutex: the cameras by id with their settings, the notice callback, the plug
 * listener and a capped log of acquisition records. A caller initialises, finds cameras, opens
 * one, then starts an acquisition; the world camera then renders frames on its own thread, and
 * mexDeliver applies gamma, saturation and automatic exposure, fills the caller's images and calls
 * back. Setters change a camera's values and re-send its render request, and faults the world has
 * armed for a call name make that call return MexErrorFailed.
 */
#include "MexJCam.h"
#include "MexJCamSimulation.h"

#include "VnDeviceWorld.h"

#include <QVariantList>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Exposure runs from 10 microseconds to 10 seconds; set or automatic values outside this are
// refused or clamped.
constexpr quint32 MexMinExposureUs = 10;
constexpr quint32 MexMaxExposureUs = 10000000;
constexpr double MexMinGain = 1.0;
constexpr double MexMaxGain = 8.0;
constexpr double MexMinBalance = 0.1;
constexpr double MexMaxBalance = 10.0;
// How many acquisition records mexRecord keeps; older ones are dropped first.
constexpr int MexMaxReceived = 64;

struct MexModeSize
{
    int code = 0;
    QString name;
    // Mode 2 or 3 gets a fixed output size; mode 1 takes its rectangle from each acquisition's
    // record instead.
    QSize size; // empty for mode 1: the parameter record's rectangle
};

// One acquisition: the record it was started with, the images it fills in turn.
struct MexAcquisition
{
    // A copy of the caller's record: its callback, user value, format and mode stay fixed for the
    // whole acquisition.
    MexAcqParams params;
    MexAcqInfo info;
    // The caller's image records, one to three; they stay owned by the caller and are filled in
    // turn.
    std::vector<MexImage*> images;
    // Index of the image the next frame goes into; it wraps, so three images are filled 0, 1, 2,
    // 0.
    size_t next = 0;
    // True for a non-live acquisition: one image, after which the stream stops and the acquisition
    // is cleared.
    bool single = false;
};

// A camera as the library knows it from its first opening: its values survive closing.
struct MexCamera
{
    MexCameraId id = 0;
    std::shared_ptr<VnWorldCamera> world;
    QList<MexModeSize> modes;
    // Exposure, gain, white balance, gamma and saturation; they stay across close and reopen but
    // are lost by mexExit, which drops every camera.
    MexJCamSimulation::Values values;
    bool open = false;
    // Set by mexAcquire and cleared by mexStop or after a single image; a frame whose acquisition
    // is no longer this one is dropped.
    std::shared_ptr<MexAcquisition> acquisition; // while one runs
};

struct MexLibrary
{
    // Every field here and in each MexCamera is read and written only under this one lock; it is
    // not recursive, so no helper may call another that takes it while holding it.
    std::mutex lock;
    bool initialised = false;
    MexNoticeCallback notice = nullptr;
    // The world's listener handle; 0 means none is registered.
    int plugListener = 0;
    std::map<MexCameraId, std::shared_ptr<MexCamera>> cameras;
    std::deque<MexJCamSimulation::Received> received;
};

MexLibrary& mexLibrary()
{
    static MexLibrary* theLibrary = new MexLibrary(); // lives to the end of the process, like the world
    return *theLibrary;
}

VnDeviceWorld& mexWorld()
{
    return VnDeviceWorld::instance();
}

// Asks the world whether a fault was armed for this call, named as the library name, a dot and the
// call; an armed fault is used up by this.
bool mexTakeFault(const char* aCall)
{
    return mexWorld().takeFault(MexJCamSimulation::Library + QLatin1Char('.') + QLatin1String(aCall));
}

// A configured nonzero "id" property wins; otherwise the id is 2^32 + 1 + the position among known
// cameras, so the second known camera gets 0x100000002. mexPlugged reports only the low 32 bits,
// here 2.
MexCameraId mexIdOf(const std::shared_ptr<VnWorldCamera>& aCamera, const QList<std::shared_ptr<VnWorldCamera>>& aKnown)
{
    bool ok = false;
    const qulonglong configured = aCamera->getConfig().properties.value(QStringLiteral("id")).toULongLong(&ok);
    return ok && configured != 0 ? configured : (MexCameraId(1) << 32) + 1 + MexCameraId(aKnown.indexOf(aCamera));
}

// Reads the camera's "modes" table: each entry is code, name and optionally width and height.
QList<MexModeSize> mexModesOf(const VnWorldCameraConfig& aConfig)
{
    QList<MexModeSize> modes;
    const QVariantList table = aConfig.properties.value(QStringLiteral("modes")).toList();
    for (const QVariant& entry : table) {
        const QVariantList fields = entry.toList();
        // Entries with fewer than two fields are skipped, as is everything once MexMaxModes modes
        // were read.
        if (fields.size() < 2 || modes.size() == MexMaxModes)
            continue;
        MexModeSize mode;
        mode.code = fields[0].toInt();
        mode.name = fields[1].toString();
        if (fields.size() >= 4)
            mode.size = QSize(fields[2].toInt(), fields[3].toInt());
        // A fixed mode without its own size records the whole sensor.
        if (mode.code != 1 && mode.size.isEmpty())
            mode.size = QSize(aConfig.sensorWidth, aConfig.sensorHeight);
        modes.append(mode);
    }
    // A non-empty table is used as given, even if every entry was skipped; only a missing table
    // gives the three default modes.
    if (!table.isEmpty())
        return modes;
    // Default modes: 1 takes a rectangle, 2 and 3 halve and quarter the sensor; a 2580 x 1944
    // sensor gives 1290 x 972 and 645 x 486, never below 1 x 1.
    const int w = aConfig.sensorWidth;
    const int h = aConfig.sensorHeight;
    return {{1, QStringLiteral("%1x%2").arg(w).arg(h), QSize()},
            {2, QStringLiteral("%1x%2").arg(w / 2).arg(h / 2), QSize(std::max(1, w / 2), std::max(1, h / 2))},
            {3, QStringLiteral("%1x%2").arg(w / 4).arg(h / 4), QSize(std::max(1, w / 4), std::max(1, h / 4))}};
}

// The plugged camera of an id, made known to the library on first sight.
std::shared_ptr<MexCamera> mexCameraOf(MexCameraId anId, bool aPluggedOnly = true)
{
    MexLibrary& lib = mexLibrary();
    const auto plugged = mexWorld().cameras(MexJCamSimulation::Library, MexJCamSimulation::defaultCamera());
    const auto known = mexWorld().knownCameras(MexJCamSimulation::Library);
    std::shared_ptr<VnWorldCamera> found;
    // mexOpenCamera passes only plugged cameras; if two share an id, the last one listed wins.
    for (const auto& camera : aPluggedOnly ? plugged : known)
        if (mexIdOf(camera, known) == anId)
            found = camera;
    if (!found)
        return nullptr;
    std::lock_guard lock(lib.lock);
    std::shared_ptr<MexCamera>& camera = lib.cameras[anId];
    // A new world camera object under the same id, as after replugging, gets a fresh record with
    // default values.
    if (!camera || camera->world != found) {
        camera = std::make_shared<MexCamera>();
        camera->id = anId;
        camera->world = found;
        camera->modes = mexModesOf(found->getConfig());
        // The starting exposure is the camera's reference exposure in microseconds: 20 ms gives
        // 20000, clamped into the library's range.
        camera->values.exposureUs = std::clamp(quint32(std::lround(found->getConfig().referenceExposureMs * 1000.0)),
                                               MexMinExposureUs, MexMaxExposureUs);
    }
    return camera;
}

// Every call on an opened camera starts here: MexErrorNotInitialised before mexInit2 or after
// mexExit, MexErrorNotOpen for an unknown or closed id.
std::shared_ptr<MexCamera> mexOpenCameraOf(MexCameraId anId, int& aStatus)
{
    MexLibrary& lib = mexLibrary();
    {
        std::lock_guard lock(lib.lock);
        if (!lib.initialised) {
            aStatus = MexErrorNotInitialised;
            return nullptr;
        }
        auto it = lib.cameras.find(anId);
        if (it != lib.cameras.end() && it->second->open) {
            aStatus = MexOk;
            return it->second;
        }
    }
    aStatus = MexErrorNotOpen;
    return nullptr;
}

// Logged before any check, so the log shows every record a caller sent, valid or not.
void mexRecord(MexJCamSimulation::Received::Call aCall, const MexAcqParams& aParams)
{
    MexLibrary& lib = mexLibrary();
    std::lock_guard lock(lib.lock);
    lib.received.push_back({aCall, aParams});
    while (lib.received.size() > size_t(MexMaxReceived))
        lib.received.pop_front();
}

// What an acquisition of aParams delivers; MexOk or why it cannot be made.
int mexInfoFor(const MexCamera& aCamera, const MexAcqParams& aParams, MexAcqInfo& anInfo, QRect& aRoi, QSize& anOutput)
{
    // Checks the record's kind and size fields first, then format and mode, then the rectangle.
    if (aParams.kind != MexAcqParamsKind || aParams.size != MexAcqParamsSize)
        return MexErrorBadRecord;
    if (aParams.format != MexFormat16Bit && aParams.format != MexFormat8Bit && aParams.format != MexFormatLive)
        return MexErrorBadMode;
    const VnWorldCameraConfig& config = aCamera.world->getConfig();
    const MexModeSize* mode = nullptr;
    // Code 0 never matches; if codes repeat, the last one wins.
    for (const MexModeSize& candidate : aCamera.modes)
        if (candidate.code == aParams.mode && candidate.code != 0)
            mode = &candidate;
    if (!mode)
        return MexErrorBadMode;
    if (mode->code == 1) {
        const QRect sensor(0, 0, config.sensorWidth, config.sensorHeight);
        // Right and bottom are exclusive: left 100, right 740, top 0, bottom 480 ask for 640 x 480
        // at (100, 0).
        const QRect asked(QPoint(aParams.left, aParams.top), QPoint(aParams.right - 1, aParams.bottom - 1));
        if (aParams.right <= aParams.left || aParams.bottom <= aParams.top || !sensor.contains(asked))
            return MexErrorOutOfRange;
        // A rectangle covering the whole sensor is sent as no region at all.
        aRoi = asked == sensor ? QRect() : asked;
        anOutput = asked.size();
    } else {
        aRoi = QRect();
        anOutput = mode->size;
    }
    anInfo.width = anOutput.width();
    anInfo.height = anOutput.height();
    anInfo.bytesPerSample = aParams.format == MexFormat16Bit ? 2 : 1;
    // Live images are always three channels; the 8- and 16-bit formats are grey unless the camera
    // is colour.
    anInfo.channels = aParams.format == MexFormatLive || config.colour ? 3 : 1;
    return MexOk;
}

// The picture the acquisition's record and the camera's values ask of the world camera.
VnRenderRequest mexRequestFor(const MexCamera& aCamera, const MexAcquisition& anAcquisition)
{
    const VnWorldCameraConfig& config = aCamera.world->getConfig();
    MexAcqInfo info;
    QRect roi;
    QSize output;
    // Its status is ignored: this is only called for an acquisition mexAcquire already checked.
    mexInfoFor(aCamera, anAcquisition.params, info, roi, output);
    VnRenderRequest request;
    request.roi = roi;
    request.outputSize = output;
    request.channels = config.colour ? 3 : 1;
    // The 16-bit format asks for the camera's own depth kept within 9 to 16 bits, so a 12-bit
    // camera gives 12-bit samples; other formats ask for 8 bits.
    request.bits = anAcquisition.params.format == MexFormat16Bit ? std::clamp(config.bits, 9, 16) : 8;
    request.rowAlignment = 1;
    request.exposureMs = aCamera.values.exposureUs / 1000.0;
    request.gain = aCamera.values.gain;
    // Gains are applied only when the record asks for white balance and the camera is colour;
    // otherwise the request keeps its default balance.
    if (anAcquisition.params.whiteBalance != 0 && config.colour)
        for (int c = 0; c < 3; ++c)
            request.whiteBalance[c] = aCamera.values.whiteBalance[c];
    return request;
}

// The rendered values' request for a running acquisition of the camera, after its values changed.
void mexRefresh(const std::shared_ptr<MexCamera>& aCamera)
{
    // The request is built under the lock but sent after it is released, so the world camera is
    // never called with the library lock held.
    VnRenderRequest request;
    {
        std::lock_guard lock(mexLibrary().lock);
        if (!aCamera->acquisition)
            return;
        request = mexRequestFor(*aCamera, *aCamera->acquisition);
    }
    aCamera->world->setRequest(request);
}

// Gamma and saturation, done by the camera on its samples (in place, red-green-blue or grey).
template <typename Sample>
void mexProcess(uchar* aData, int aWidth, int aHeight, int aStep, int aChannels, double aTop,
                const MexJCamSimulation::Values& aValues)
{
    // Gamma needs its switch and a positive value; saturation needs mode 2 and a colour frame.
    const bool gamma = aValues.gammaOn && aValues.gamma > 0.0;
    const bool saturation = aValues.saturationMode == 2 && aChannels == 3;
    if (!gamma && !saturation)
        return;
    // Saturation -1 gives factor 0 (pure grey), 0 leaves colours as they are, 1 doubles each
    // channel's distance from grey.
    const double factor = 1.0 + std::clamp(aValues.saturation, -1.0, 1.0);
    for (int y = 0; y < aHeight; ++y) {
        auto* p = reinterpret_cast<Sample*>(aData + qsizetype(y) * aStep);
        for (int x = 0; x < aWidth; ++x, p += aChannels) {
            // Grey samples are copied into all three slots so the same code runs; only slot 0 is
            // written back.
            double v[3] = {double(p[0]), double(p[aChannels == 3 ? 1 : 0]), double(p[aChannels == 3 ? 2 : 0])};
            if (saturation) {
                // The frame is red, green, blue, so these weights give the usual luma of channels
                // 0, 1 and 2.
                const double grey = 0.299 * v[0] + 0.587 * v[1] + 0.114 * v[2];
                for (double& value : v)
                    value = grey + (value - grey) * factor;
            }
            for (int c = 0; c < aChannels; ++c) {
                // Values pushed past the range by saturation are clamped before gamma.
                double value = std::clamp(v[c], 0.0, aTop);
                if (gamma)
                    value = aTop * std::pow(value / aTop, 1.0 / aValues.gamma);
                p[c] = Sample(value + 0.5);
            }
        }
    }
}

// Automatic exposure: after each live image the exposure moves towards the target mean.
void mexAutoExpose(const std::shared_ptr<MexCamera>& aCamera, const VnWorldFrame& aFrame)
{
    {
        // The values are read and changed under the lock; mexRefresh is called only after it is
        // released, since it takes the same non-recursive lock.
        std::lock_guard lock(mexLibrary().lock);
        if (!aCamera->values.autoExposure)
            return;
        const int values = aFrame.width * aFrame.channels;
        double sum = 0.0;
        qint64 count = 0;
        // Samples every fourth row and every seventh value in it, enough for a mean without
        // reading the whole frame.
        for (int y = 0; y < aFrame.height; y += 4) {
            const uchar* row = aFrame.data + qsizetype(y) * aFrame.step;
            for (int i = 0; i < values; i += 7, ++count)
                sum += row[i];
        }
        // The mean is scaled to 0..1 with a floor of 0.001, so a black frame gives a finite ratio.
        const double mean = std::max(count > 0 ? sum / count / 255.0 : 0.0, 1e-3);
        // Example: target 0.5 and mean 0.25 give ratio 2, doubling 20000 to 40000 microseconds;
        // each step is limited to between half and twice the exposure.
        const double ratio = std::clamp(std::clamp(aCamera->values.target, 0.05, 1.0) / mean, 0.5, 2.0);
        // Within 3% of the target nothing changes, so the exposure does not wander around it: mean
        // 0.49 against 0.5 is ratio 1.02 and is left alone.
        if (std::abs(ratio - 1.0) < 0.03)
            return;
        aCamera->values.exposureUs =
            std::clamp(quint32(std::lround(aCamera->values.exposureUs * ratio)), MexMinExposureUs, MexMaxExposureUs);
    }
    mexRefresh(aCamera);
}

template <typename Sample> quint32 mexLargest(const VnWorldFrame& aFrame)
{
    // The largest sample of the frame, stored with the image as its maxSample.
    Sample largest = 0;
    const int values = aFrame.width * aFrame.channels;
    for (int y = 0; y < aFrame.height; ++y) {
        const auto* row = reinterpret_cast<const Sample*>(aFrame.data + qsizetype(y) * aFrame.step);
        largest = std::max(largest, *std::max_element(row, row + values));
    }
    return largest;
}

// The world's frame (red, green, blue or grey) into the driver's image as the format asks.
void mexFill(const VnWorldFrame& aFrame, const MexAcquisition& anAcquisition, MexImage& anImage)
{
    const int w = aFrame.width;
    const int h = aFrame.height;
    // Wraps the world's frame without copying; samples wider than 8 bits are 16-bit.
    const cv::Mat source(h, w, aFrame.bits > 8 ? CV_16UC(aFrame.channels) : CV_8UC(aFrame.channels), aFrame.data,
                         size_t(aFrame.step));
    if (anAcquisition.params.format == MexFormatLive) {
        // Live images are 8-bit blue, green, red with each row padded to a multiple of 4 bytes,
        // the same layout mexFits checks for.
        cv::Mat target(h, w, CV_8UC3, anImage.data, size_t((w * 3 + 3) & ~3));
        cv::cvtColor(source, target, aFrame.channels == 3 ? cv::COLOR_RGB2BGR : cv::COLOR_GRAY2BGR);
        return;
    }
    // Non-live images are planar and tightly packed: one plane for grey, three for colour.
    const int type = aFrame.bits > 8 ? CV_16UC1 : CV_8UC1;
    if (aFrame.channels == 1) {
        cv::Mat target(h, w, type, anImage.data);
        source.copyTo(target);
    } else {
        // Planes blue, green, red: the frame's channels 2, 1, 0.
        cv::Mat planes[3];
        for (int c = 0; c < 3; ++c)
            planes[c] = cv::Mat(h, w, type, anImage.planes[c]);
        // Source channel 2 goes to plane 0, 1 to 1 and 0 to 2.
        const int pairs[] = {2, 0, 1, 1, 0, 2};
        cv::mixChannels(&source, 1, planes, 3, pairs, 3);
    }
    // Only the non-live path records the largest sample; live images return before this.
    anImage.maxSample = aFrame.bits > 8 ? mexLargest<quint16>(aFrame) : mexLargest<uchar>(aFrame);
}

// A frame of the world camera on its way to the acquisition callback (on the camera's thread).
void mexDeliver(const std::weak_ptr<MexCamera>& aWeak, const std::shared_ptr<MexAcquisition>& anAcquisition,
                const VnWorldFrame& aFrame)
{
    const std::shared_ptr<MexCamera> camera = aWeak.lock();
    if (!camera)
        return;
    // Stopped before the lock is taken; per the world's contract the stream ends once this
    // callback returns.
    if (anAcquisition->single)
        camera->world->stopStream(); // one image: the stream ends when this callback returns
    MexImage* image = nullptr;
    MexJCamSimulation::Values values;
    {
        std::lock_guard lock(mexLibrary().lock);
        // Drops frames of an acquisition that was stopped or replaced since this stream started.
        if (camera->acquisition != anAcquisition || anAcquisition->images.empty())
            return;
        image = anAcquisition->images[anAcquisition->next];
        // The image index advances before the size check below, so a dropped frame still moves the
        // turn on.
        anAcquisition->next = (anAcquisition->next + 1) % anAcquisition->images.size();
        // A copy of the values, so processing runs without the lock while setters may change the
        // originals.
        values = camera->values;
    }
    // A frame rendered at another size than the acquisition expects is dropped rather than written
    // past the caller's buffers.
    if (aFrame.width != anAcquisition->info.width || aFrame.height != anAcquisition->info.height)
        return;
    const double top = aFrame.bits > 8 ? double((1 << aFrame.bits) - 1) : 255.0;
    // Processing works in place on the world's frame before it is copied out.
    if (aFrame.bits > 8)
        mexProcess<quint16>(aFrame.data, aFrame.width, aFrame.height, aFrame.step, aFrame.channels, top, values);
    else
        mexProcess<uchar>(aFrame.data, aFrame.width, aFrame.height, aFrame.step, aFrame.channels, top, values);
    // Only live acquisitions adjust exposure; a single image leaves it as set.
    if (!anAcquisition->single)
        mexAutoExpose(camera, aFrame);
    mexFill(aFrame, *anAcquisition, *image);
    // An armed "callback" fault still fills the image and calls back, only with MexErrorFailed as
    // the status.
    const int status = mexTakeFault("callback") ? MexErrorFailed : MexOk;
    if (anAcquisition->params.callback)
        anAcquisition->params.callback(status, image, anAcquisition->params.userValue);
    // A single acquisition ends itself, unless a newer one replaced it during the callback.
    if (anAcquisition->single) {
        std::lock_guard lock(mexLibrary().lock);
        if (camera->acquisition == anAcquisition)
            camera->acquisition.reset();
    }
}

// Stops a camera's acquisition; returns when no callback of it runs any more.
void mexStop(const std::shared_ptr<MexCamera>& aCamera)
{
    // Called without the library lock, since mexDeliver takes that lock on the camera's thread.
    aCamera->world->stopStream();
    std::lock_guard lock(mexLibrary().lock);
    aCamera->acquisition.reset();
}

// Whether an image record can take what the acquisition delivers.
bool mexFits(const MexImage* anImage, const MexAcqInfo& anInfo, bool aLive)
{
    // Checks the record's kind and size, then that its sizes match the acquisition exactly, then
    // that its buffers are large enough.
    if (!anImage || anImage->kind != MexImageKind || anImage->size != MexImageSize)
        return false;
    if (anImage->width != anInfo.width || anImage->height != anInfo.height || anImage->channels != anInfo.channels ||
        anImage->bytesPerSample != anInfo.bytesPerSample)
        return false;
    const qint64 plane = qint64(anInfo.width) * anInfo.height * anInfo.bytesPerSample;
    // Live rows are padded: width 641 needs 1924 bytes per row.
    if (aLive)
        return anImage->data && anImage->bufferSize >= qint64(anInfo.height) * ((anInfo.width * 3 + 3) & ~3);
    if (anInfo.channels == 1)
        return anImage->data && anImage->bufferSize >= plane;
    // Colour needs three plane pointers, with bufferSize counting all three planes together.
    return anImage->planes[0] && anImage->planes[1] && anImage->planes[2] && anImage->bufferSize >= 3 * plane;
}

// A notice on a thread of the library, as the hardware's would come.
void mexNotify(int aNotice, qint32 aValue)
{
    // The callback is read under the lock but called without it, so it may call back into the
    // library.
    MexNoticeCallback callback = nullptr;
    {
        std::lock_guard lock(mexLibrary().lock);
        callback = mexLibrary().notice;
    }
    if (!callback)
        return;
    // Runs the notice on a thread of its own, as a hardware notice would come, yet waits for it to
    // finish before returning.
    std::thread notifier([callback, aNotice, aValue] { callback(aNotice, aValue); });
    notifier.join();
}

// The world's plug listener: only the first known camera of that name is reported.
void mexPlugged(const QString& aName, bool aPlugged)
{
    const auto known = mexWorld().knownCameras(MexJCamSimulation::Library);
    for (const auto& camera : known) {
        if (camera->getConfig().name != aName)
            continue;
        const MexCameraId id = mexIdOf(camera, known);
        bool wasOpen = false;
        {
            std::lock_guard lock(mexLibrary().lock);
            auto it = mexLibrary().cameras.find(id);
            wasOpen = it != mexLibrary().cameras.end() && it->second->open;
        }
        // A camera pulled while open leaves the library without its id: it reports it as lost.
        const qint32 value = !aPlugged && wasOpen ? -1 : qint32(quint32(id & 0xffffffffu));
        mexNotify(aPlugged ? MexNoticeCameraConnected : MexNoticeCameraDisconnected, value);
        return;
    }
}

// Runs a setter's change under the lock; only on MexOk is the running acquisition's render request
// refreshed.
template <typename Change> int mexChange(MexCameraId anId, Change aChange)
{
    int status = MexOk;
    const std::shared_ptr<MexCamera> camera = mexOpenCameraOf(anId, status);
    if (!camera)
        return status;
    {
        std::lock_guard lock(mexLibrary().lock);
        status = aChange(camera->values);
    }
    if (status == MexOk)
        mexRefresh(camera);
    return status;
}

// Reads values under the lock; a closed or unknown camera gives its error and the outputs stay
// untouched.
template <typename Read> int mexRead(MexCameraId anId, Read aRead)
{
    int status = MexOk;
    const std::shared_ptr<MexCamera> camera = mexOpenCameraOf(anId, status);
    if (!camera)
        return status;
    std::lock_guard lock(mexLibrary().lock);
    aRead(camera->values);
    return MexOk;
}
} // namespace

// --- The library's calls ---------------------------------------------------------------------------

int mexInit2(MexNoticeCallback aNotice, int, int, quint32* anOutput)
{
    // A fault here leaves the library uninitialised and nothing registered.
    if (mexTakeFault("init"))
        return MexErrorFailed;
    MexLibrary& lib = mexLibrary();
    std::lock_guard lock(lib.lock);
    lib.initialised = true;
    lib.notice = aNotice;
    // A second init keeps the listener already registered and only replaces the notice callback.
    if (lib.plugListener == 0)
        lib.plugListener = mexWorld().addPlugListener(MexJCamSimulation::Library, &mexPlugged);
    if (anOutput)
        *anOutput = 1;
    return MexOk;
}

int mexExit()
{
    // Cameras are taken out under the lock and stopped after it is released, since mexStop takes
    // the lock itself.
    std::vector<std::shared_ptr<MexCamera>> cameras;
    int listener = 0;
    {
        MexLibrary& lib = mexLibrary();
        std::lock_guard lock(lib.lock);
        for (auto& [id, camera] : lib.cameras)
            cameras.push_back(camera);
        // Clearing the map forgets every camera's values; the next open starts from defaults.
        lib.cameras.clear();
        lib.initialised = false;
        lib.notice = nullptr;
        listener = lib.plugListener;
        lib.plugListener = 0;
    }
    if (listener != 0)
        mexWorld().removePlugListener(listener);
    for (const auto& camera : cameras)
        mexStop(camera);
    return MexOk;
}

int mexFindCameras(int* aCount, MexCameraId* anIds)
{
    // On entry *aCount is how many ids anIds can take; on return it is how many cameras are
    // connected.
    if (!aCount || !anIds || *aCount < 0)
        return MexErrorBadRecord;
    if (!MexJCamSimulation::isInitialised())
        return MexErrorNotInitialised;
    if (mexTakeFault("find"))
        return MexErrorFailed;
    const auto plugged = mexWorld().cameras(MexJCamSimulation::Library, MexJCamSimulation::defaultCamera());
    const auto known = mexWorld().knownCameras(MexJCamSimulation::Library);
    const int capacity = *aCount;
    // Example: room for 2 with 3 cameras plugged writes the first two ids and sets *aCount to 3.
    for (int i = 0; i < plugged.size() && i < capacity; ++i)
        anIds[i] = mexIdOf(plugged[i], known);
    *aCount = int(plugged.size()); // all that are connected, whether they fit or not
    return MexOk;
}

// The type is the camera's 1-based position among known cameras; 0 when no known camera has this
// id. It does not check initialisation.
quint32 mexGetCameraType(MexCameraId anId)
{
    const auto known = mexWorld().knownCameras(MexJCamSimulation::Library);
    for (qsizetype i = 0; i < known.size(); ++i)
        if (mexIdOf(known[i], known) == anId)
            return quint32(i + 1);
    return 0;
}

int mexGetCameraTypeInfo(quint32 aType, int, MexCameraTypeInfo* anInfo)
{
    if (!anInfo)
        return MexErrorBadRecord;
    if (!MexJCamSimulation::isInitialised())
        return MexErrorNotInitialised;
    if (mexTakeFault("typeinfo"))
        return MexErrorFailed;
    const auto known = mexWorld().knownCameras(MexJCamSimulation::Library);
    if (aType == 0 || aType > quint32(known.size()))
        return MexErrorNoCamera;
    const VnWorldCameraConfig& config = known[qsizetype(aType) - 1]->getConfig();
    *anInfo = MexCameraTypeInfo();
    const QByteArray name = config.name.toUtf8().left(MexNameLength - 1);
    std::memcpy(anInfo->name, name.constData(), size_t(name.size()));
    anInfo->colour = config.colour ? 1 : 0;
    anInfo->sensorWidth = config.sensorWidth;
    anInfo->sensorHeight = config.sensorHeight;
    anInfo->bitDepth = config.bits;
    // At most MexMaxModes modes, as mexModesOf stops there.
    const QList<MexModeSize> modes = mexModesOf(config);
    anInfo->modeCount = int(modes.size());
    for (qsizetype i = 0; i < modes.size(); ++i) {
        anInfo->modes[i].code = modes[i].code;
        const QByteArray modeName = modes[i].name.toUtf8().left(MexNameLength - 1);
        std::memcpy(anInfo->modes[i].name, modeName.constData(), size_t(modeName.size()));
    }
    return MexOk;
}

int mexOpenCamera(MexCameraId anId)
{
    if (!MexJCamSimulation::isInitialised())
        return MexErrorNotInitialised;
    if (mexTakeFault("open"))
        return MexErrorFailed;
    // Only plugged cameras can be opened.
    const std::shared_ptr<MexCamera> camera = mexCameraOf(anId);
    if (!camera)
        return MexErrorNoCamera;
    std::lock_guard lock(mexLibrary().lock);
    // A second open of the same camera is refused with MexErrorBusy until it is closed.
    if (camera->open)
        return MexErrorBusy;
    camera->open = true;
    return MexOk;
}

int mexCloseCamera(MexCameraId anId)
{
    int status = MexOk;
    const std::shared_ptr<MexCamera> camera = mexOpenCameraOf(anId, status);
    if (!camera)
        return status;
    // The acquisition is stopped before the camera is marked closed; its values stay for the next
    // open.
    mexStop(camera);
    std::lock_guard lock(mexLibrary().lock);
    camera->open = false;
    return MexOk;
}

int mexDispose(MexCameraId anId, int, int)
{
    // Only counts the calls; a running acquisition's request is refreshed like after any change.
    return mexChange(anId, [](MexJCamSimulation::Values& aValues) {
        ++aValues.disposeCalls;
        return int(MexOk);
    });
}

int mexGetAcquisitionInfo(MexCameraId anId, const MexAcqParams* aParams, MexAcqInfo* anInfo)
{
    if (!aParams || !anInfo)
        return MexErrorBadRecord;
    // Logged before the camera is checked, so even records sent to a closed camera appear in the
    // log.
    mexRecord(MexJCamSimulation::Received::AcquisitionInfo, *aParams);
    int status = MexOk;
    const std::shared_ptr<MexCamera> camera = mexOpenCameraOf(anId, status);
    if (!camera)
        return status;
    // The fault is checked after the open check, so an armed fault is not used up by a call on a
    // closed camera.
    if (mexTakeFault("acqinfo"))
        return MexErrorFailed;
    MexAcqInfo info;
    QRect roi;
    QSize output;
    status = mexInfoFor(*camera, *aParams, info, roi, output);
    // The caller's record is written only on success.
    if (status == MexOk)
        *anInfo = info;
    return status;
}

int mexAcquire(MexCameraId anId, const MexAcqParams* aParams, MexImage* const* anImages, int aCount)
{
    if (!aParams || !anImages)
        return MexErrorBadRecord;
    mexRecord(MexJCamSimulation::Received::Acquire, *aParams);
    int status = MexOk;
    const std::shared_ptr<MexCamera> camera = mexOpenCameraOf(anId, status);
    if (!camera)
        return status;
    if (mexTakeFault("acquire"))
        return MexErrorFailed;
    auto acquisition = std::make_shared<MexAcquisition>();
    acquisition->params = *aParams;
    QRect roi;
    QSize output;
    status = mexInfoFor(*camera, *aParams, acquisition->info, roi, output);
    if (status != MexOk)
        return status;
    const bool live = aParams->live != 0;
    // One to three images; a live acquisition must use the live format and a non-live one must
    // not.
    if (aCount < 1 || aCount > 3 || (live && aParams->format != MexFormatLive) ||
        (!live && aParams->format == MexFormatLive))
        return MexErrorBadRecord;
    for (int i = 0; i < aCount; ++i) {
        if (!mexFits(anImages[i], acquisition->info, live))
            return MexErrorBuffer;
        acquisition->images.push_back(anImages[i]);
    }
    acquisition->single = !live;
    // Every check comes before this, so a refused call leaves a running acquisition alone.
    if (!camera->world->isPlugged())
        return MexErrorNoCamera;
    // Stopped before the new acquisition is installed, as mexStop clears the camera's acquisition.
    mexStop(camera);
    VnRenderRequest request;
    {
        std::lock_guard lock(mexLibrary().lock);
        camera->acquisition = acquisition;
        request = mexRequestFor(*camera, *acquisition);
    }
    camera->world->setRequest(request);
    VnAppError error;
    // The stream holds the camera only weakly, so a dropped camera ends delivery; the acquisition
    // is held strongly so each frame can tell whether it is still current.
    const std::weak_ptr<MexCamera> weak = camera;
    if (!camera->world->startStream(
            [weak, acquisition](const VnWorldFrame& aFrame) { mexDeliver(weak, acquisition, aFrame); }, error)) {
        // A stream that fails to start leaves no acquisition behind.
        std::lock_guard lock(mexLibrary().lock);
        camera->acquisition.reset();
        return MexErrorFailed;
    }
    return MexOk;
}

int mexAbortAcquisition(MexCameraId anId)
{
    int status = MexOk;
    const std::shared_ptr<MexCamera> camera = mexOpenCameraOf(anId, status);
    if (!camera)
        return status;
    // Also succeeds when nothing is acquiring.
    mexStop(camera);
    return MexOk;
}

int mexSetExposureTime(MexCameraId anId, quint32 aMicroseconds)
{
    return mexChange(anId, [aMicroseconds](MexJCamSimulation::Values& aValues) {
        // Out-of-range values change nothing; automatic exposure may still move the exposure
        // later.
        if (aMicroseconds < MexMinExposureUs || aMicroseconds > MexMaxExposureUs)
            return int(MexErrorOutOfRange);
        aValues.exposureUs = aMicroseconds;
        return int(MexOk);
    });
}

int mexGetExposureTime(MexCameraId anId, quint32* aMicroseconds)
{
    if (!aMicroseconds)
        return MexErrorBadRecord;
    return mexRead(anId,
                   [aMicroseconds](const MexJCamSimulation::Values& aValues) { *aMicroseconds = aValues.exposureUs; });
}

int mexActivateExposureControl(MexCameraId anId, const MexExposureControl* aControl, int)
{
    if (!aControl)
        return MexErrorBadRecord;
    const MexExposureControl control = *aControl;
    return mexChange(anId, [control](MexJCamSimulation::Values& aValues) {
        // Written as a negated range test so that NaN, which fails every comparison, is refused
        // too; the setters below do the same.
        if (!(control.target >= 0.0 && control.target <= 1.0))
            return int(MexErrorOutOfRange);
        aValues.autoExposure = control.on != 0;
        aValues.target = control.target;
        return int(MexOk);
    });
}

int mexActivateGammaProcessing(MexCameraId anId, const MexGamma* aGamma)
{
    if (!aGamma)
        return MexErrorBadRecord;
    const MexGamma gamma = *aGamma;
    return mexChange(anId, [gamma](MexJCamSimulation::Values& aValues) {
        if (!(gamma.gamma >= 0.1 && gamma.gamma <= 10.0))
            return int(MexErrorOutOfRange);
        aValues.gammaOn = gamma.on != 0;
        aValues.gamma = gamma.gamma;
        return int(MexOk);
    });
}

int mexActivateSaturationControl(MexCameraId anId, const MexSaturation* aSaturation)
{
    if (!aSaturation)
        return MexErrorBadRecord;
    const MexSaturation saturation = *aSaturation;
    return mexChange(anId, [saturation](MexJCamSimulation::Values& aValues) {
        if (!(saturation.saturation >= -1.0 && saturation.saturation <= 1.0))
            return int(MexErrorOutOfRange);
        aValues.saturationMode = saturation.mode;
        aValues.saturation = saturation.saturation;
        return int(MexOk);
    });
}

int mexSetGain(MexCameraId anId, double aGain)
{
    return mexChange(anId, [aGain](MexJCamSimulation::Values& aValues) {
        if (!(aGain >= MexMinGain && aGain <= MexMaxGain))
            return int(MexErrorOutOfRange);
        aValues.gain = aGain;
        return int(MexOk);
    });
}

int mexGetGain(MexCameraId anId, double* aGain)
{
    if (!aGain)
        return MexErrorBadRecord;
    return mexRead(anId, [aGain](const MexJCamSimulation::Values& aValues) { *aGain = aValues.gain; });
}

int mexSetWhiteBalance(MexCameraId anId, double aRed, double aGreen, double aBlue)
{
    return mexChange(anId, [aRed, aGreen, aBlue](MexJCamSimulation::Values& aValues) {
        for (double value : {aRed, aGreen, aBlue})
            if (!(value >= MexMinBalance && value <= MexMaxBalance))
                return int(MexErrorOutOfRange);
        aValues.whiteBalance[0] = aRed;
        aValues.whiteBalance[1] = aGreen;
        aValues.whiteBalance[2] = aBlue;
        return int(MexOk);
    });
}

int mexGetCurrentWhiteBalance(MexCameraId anId, double* aRed, double* aGreen, double* aBlue)
{
    if (!aRed || !aGreen || !aBlue)
        return MexErrorBadRecord;
    return mexRead(anId, [=](const MexJCamSimulation::Values& aValues) {
        *aRed = aValues.whiteBalance[0];
        *aGreen = aValues.whiteBalance[1];
        *aBlue = aValues.whiteBalance[2];
    });
}

int mexSetImageWhiteBalance(MexCameraId anId, double aRed, double aGreen, double aBlue)
{
    return mexChange(anId, [=](MexJCamSimulation::Values& aValues) {
        // The picked colour is given in 0..1 per channel.
        for (double value : {aRed, aGreen, aBlue})
            if (!(value >= 0.0 && value <= 1.0))
                return int(MexErrorOutOfRange);
        // The picked colour is what the current gains made of the light: each gain is scaled so
        // that the colour comes out as grey at its green level. A black pick tells nothing.
        const double seen[3] = {aRed, aGreen, aBlue};
        if (seen[0] <= 0.0 || seen[1] <= 0.0 || seen[2] <= 0.0)
            return int(MexErrorOutOfRange);
        // Example: gains 1, 1, 1 and a pick of 0.5, 0.4, 0.2 give red 0.8, green 1 and blue 2;
        // each result is clamped to 0.1..10.
        for (int c = 0; c < 3; ++c)
            aValues.whiteBalance[c] =
                std::clamp(aValues.whiteBalance[c] * seen[1] / seen[c], MexMinBalance, MexMaxBalance);
        return int(MexOk);
    });
}

// --- The simulated side ----------------------------------------------------------------------------

VnWorldCameraConfig MexJCamSimulation::defaultCamera()
{
    // The camera a world without configured cameras of this library provides; its 20 ms reference
    // exposure becomes a 20000 microsecond start.
    VnWorldCameraConfig config;
    config.sdk = Library;
    config.name = QStringLiteral("ProgRes C5");
    config.sensorWidth = 2580;
    config.sensorHeight = 1944;
    config.colour = true;
    config.bits = 12;
    config.pixelSize = 0.5;
    config.referenceExposureMs = 20.0; // the driver's default 20 ms is well exposed
    config.minIntervalMs = 40.0;
    return config;
}

QList<MexJCamSimulation::Received> MexJCamSimulation::received()
{
    MexLibrary& lib = mexLibrary();
    std::lock_guard lock(lib.lock);
    // A copy of the log, oldest record first, at most 64 entries.
    return QList<Received>(lib.received.begin(), lib.received.end());
}

void MexJCamSimulation::clearReceived()
{
    MexLibrary& lib = mexLibrary();
    std::lock_guard lock(lib.lock);
    lib.received.clear();
}

bool MexJCamSimulation::values(MexCameraId anId, Values& aValues)
{
    MexLibrary& lib = mexLibrary();
    std::lock_guard lock(lib.lock);
    auto it = lib.cameras.find(anId);
    // Only open cameras report values; a closed one answers false even though its values are kept.
    if (it == lib.cameras.end() || !it->second->open)
        return false;
    aValues = it->second->values;
    return true;
}

int MexJCamSimulation::openCameras()
{
    MexLibrary& lib = mexLibrary();
    std::lock_guard lock(lib.lock);
    return int(std::count_if(lib.cameras.begin(), lib.cameras.end(),
                             [](const auto& anEntry) { return anEntry.second->open; }));
}

// True while an acquisition is installed; a single image's acquisition clears itself after its
// callback.
bool MexJCamSimulation::isAcquiring(MexCameraId anId)
{
    MexLibrary& lib = mexLibrary();
    std::lock_guard lock(lib.lock);
    auto it = lib.cameras.find(anId);
    return it != lib.cameras.end() && it->second->acquisition != nullptr;
}

bool MexJCamSimulation::isInitialised()
{
    MexLibrary& lib = mexLibrary();
    std::lock_guard lock(lib.lock);
    return lib.initialised;
}
