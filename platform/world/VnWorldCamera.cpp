/*
 * Simulates a camera sensor over the device world: it renders the specimen's transmission for a
 * frame geometry, then applies light, exposure, gain, filter, white balance, black level and
 * seeded Gaussian noise into 8- or 16-bit frames. Requests pass through layout for checking and
 * sizing, and through render, which caches the rendered field per world generation and geometry
 * under theOpticalLock. A stream either runs a thread that delivers each frame to a callback or,
 * with no callback, waits for grab to pull frames. theLock guards the request, the stream flags,
 * the credits and the delivered count. In stepped clock mode each frame waits for a credit from
 * addCredit.
 */
#include "VnWorldCamera.h"

#include "VnDeviceWorld.h"
#include "VnWorldDetail.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// The brightest point of the specimen (clear glass) reaches this fraction of full scale at the
// reference exposure: bright, but with room before clipping.
constexpr double WellExposed = 0.85;
// Largest width or height of a frame; it also bounds a row to 3 * MaxSide values so that a noise
// window never runs past the table.
constexpr int MaxSide = 16384;

using VnWorldDetail::mix;

// Standard normal values, the same in every run: the noise of a frame is a seeded walk through it.
constexpr int NoiseSpan = 65536;
// Built once on first use from pairs of uniform values (the Box–Muller form); the table holds
// NoiseSpan values plus room for one full row past the last start offset, e.g. offset 65535 plus
// 49152 values of a 16384-wide colour row.
const std::vector<float>& noiseTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> values(size_t(NoiseSpan) + size_t(MaxSide) * 3);
        for (size_t i = 0; i < values.size(); i += 2) {
            // The added one keeps u1 above zero, so the logarithm below stays finite.
            const double u1 = (double(mix(i) >> 11) + 1.0) / 9007199254740993.0;
            const double u2 = double(mix(i + 1) >> 11) / 9007199254740992.0;
            const double radius = std::sqrt(-2.0 * std::log(u1));
            values[i] = float(radius * std::cos(2.0 * 3.14159265358979323846 * u2));
            // Guards the last pair in case the table size is odd.
            if (i + 1 < values.size())
                values[i + 1] = float(radius * std::sin(2.0 * 3.14159265358979323846 * u2));
        }
        return values;
    }();
    return table;
}
// One row of the sensor: light times the channel's factor, black level, noise, clipped and
// rounded. Kept free of aliasing so that the compiler runs it on vectors.
void sensorRow8(const qint16* __restrict aClean, const qint16* __restrict aNoise, uchar* __restrict anOut, int aValues)
{
    // Light and noise are bounded (-2048 .. 8191 and +-16384) so the sum stays within 16 bits and
    // the loop runs on 16-bit lanes.
    for (int i = 0; i < aValues; ++i) {
        // Adding 8 before the shift rounds sixteenths to the nearest level: clean 1608 (100.5
        // levels) with no noise gives (1608 + 8) >> 4 = 101.
        const qint16 v = qint16(qint16(aClean[i] + aNoise[i] + 8) >> 4);
        anOut[i] = uchar(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// Works in floating point for deeper frames: sample times the channel factor, plus black level and
// scaled noise, clamped to 0..aTop and rounded by adding 0.5.
void sensorRow16(const quint16* __restrict anIn, const float* __restrict aFactor, const float* __restrict aNoise,
                 quint16* __restrict anOut, int aValues, float aBlack, float aSigma, float aTop)
{
    for (int i = 0; i < aValues; ++i) {
        const float v = std::min(std::max(float(anIn[i]) * aFactor[i] + aBlack + aNoise[i] * aSigma, 0.0f), aTop);
        anOut[i] = quint16(int(v + 0.5f));
    }
}
} // namespace

// The field last rendered for this camera, as transmission samples, with what it was made from.
struct VnWorldCamera::Optical
{
    quint64 generation = 0;
    VnWorldField field;
    std::vector<quint16> samples;
    // 8-bit frames: the light of each sample in sixteenths of a level, ready for noise and
    // rounding (made again when the light or the field changes), and the noise in the same unit.
    std::vector<qint16> clean;
    // The light settings the clean values were made with (three factors, black level, channel
    // count); all -1 stands for none made yet.
    float cleanKey[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    std::vector<qint16> noise;
    // Sigma the integer noise was scaled with; -1 stands for none made yet.
    float noiseSigma = -1.0f;

    // The cache is reused only for the same world generation and the same field geometry, so a
    // move of stage, focus or region renders anew.
    bool matches(quint64 aGeneration, const VnWorldField& aField) const
    {
        return generation == aGeneration && field.originX == aField.originX && field.originY == aField.originY &&
               field.stepX == aField.stepX && field.stepY == aField.stepY && field.width == aField.width &&
               field.height == aField.height && field.z == aField.z && field.channels == aField.channels &&
               field.sensorOriginX == aField.sensorOriginX && field.sensorStepX == aField.sensorStepX;
    }
};

VnWorldCamera::VnWorldCamera(VnDeviceWorld& aWorld, const VnWorldCameraConfig& aConfig)
    : theWorld(aWorld), theConfig(aConfig)
{
    // Defaults to full colour for a colour sensor and to the reference exposure, so the exposure
    // ratio in render starts at 1.
    theRequest.channels = aConfig.colour ? 3 : 1;
    theRequest.exposureMs = aConfig.referenceExposureMs;
}

VnWorldCamera::~VnWorldCamera()
{
    // stopStream does not join when called on the stream thread itself; the join here covers a
    // thread it left running.
    stopStream();
    if (theThread.joinable())
        theThread.join();
}

namespace {
// Replaces each interleaved RGB pixel in place by the matrix times it, rounded and clamped to
// 0..aTop; it expects three channels per pixel.
template <typename Sample> void adjustSamples(const VnWorldFrame& aFrame, const float* aMatrix, float aTop)
{
    for (int y = 0; y < aFrame.height; ++y) {
        auto* p = reinterpret_cast<Sample*>(aFrame.data + qsizetype(y) * aFrame.step);
        for (int x = 0; x < aFrame.width; ++x, p += 3) {
            const float r = p[0], g = p[1], b = p[2];
            for (int k = 0; k < 3; ++k)
                p[k] = Sample(std::clamp(aMatrix[k * 3] * r + aMatrix[k * 3 + 1] * g + aMatrix[k * 3 + 2] * b + 0.5f,
                                         0.0f, aTop));
        }
    }
}
} // namespace

void VnWorldCamera::adjustColour(const VnWorldFrame& aFrame, double aSaturation, double aHueDegrees)
{
    // Mono frames and frames without data are left as they are.
    if (aFrame.channels != 3 || !aFrame.data)
        return;
    const double s = aSaturation;
    const double angle = aHueDegrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(angle);
    const double n = std::sin(angle);
    // Hue rotation about the luminance axis, then saturation (the usual colour-matrix forms).
    const double hue[9] = {0.213 + c * 0.787 - n * 0.213, 0.715 - c * 0.715 - n * 0.715, 0.072 - c * 0.072 + n * 0.928,
                           0.213 - c * 0.213 + n * 0.143, 0.715 + c * 0.285 + n * 0.140, 0.072 - c * 0.072 - n * 0.283,
                           0.213 - c * 0.213 - n * 0.787, 0.715 - c * 0.715 + n * 0.715, 0.072 + c * 0.928 + n * 0.072};
    const double sat[9] = {0.213 + 0.787 * s, 0.715 - 0.715 * s, 0.072 - 0.072 * s,
                           0.213 - 0.213 * s, 0.715 + 0.285 * s, 0.072 - 0.072 * s,
                           0.213 - 0.213 * s, 0.715 - 0.715 * s, 0.072 + 0.928 * s};
    float m[9];
    // The product sat × hue applies the hue rotation first, then saturation. With saturation 1 and
    // hue 0 both matrices are the identity, so frames come back unchanged; saturation 0 makes
    // every row the luminance weights 0.213, 0.715, 0.072, giving grey.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m[r * 3 + k] = float(sat[r * 3] * hue[k] + sat[r * 3 + 1] * hue[3 + k] + sat[r * 3 + 2] * hue[6 + k]);
    // Deeper frames hold 16-bit samples clamped to their own full scale, e.g. 4095 for 12 bits.
    if (aFrame.bits > 8)
        adjustSamples<quint16>(aFrame, m, float((1 << aFrame.bits) - 1));
    else
        adjustSamples<uchar>(aFrame, m, 255.0f);
}

bool VnWorldCamera::layout(const VnWorldCameraConfig& aConfig, const VnRenderRequest& aRequest, VnFrameLayout& aLayout)
{
    const QRect sensor(0, 0, aConfig.sensorWidth, aConfig.sensorHeight);
    const QRect roi = aRequest.roi.isNull() ? sensor : aRequest.roi;
    // Rejected: an empty sensor or region, a region outside the sensor, binning outside 1..8,
    // channel counts other than 1 or 3, depths outside 8..16 bits, and row alignments other than
    // 1, 2, 4 or 8. A null region means the whole sensor.
    if (sensor.isEmpty() || roi.isEmpty() || !sensor.contains(roi) || aRequest.binning < 1 || aRequest.binning > 8 ||
        (aRequest.channels != 1 && aRequest.channels != 3) || aRequest.bits < 8 || aRequest.bits > 16 ||
        (aRequest.rowAlignment != 1 && aRequest.rowAlignment != 2 && aRequest.rowAlignment != 4 &&
         aRequest.rowAlignment != 8))
        return false;
    QSize size = aRequest.outputSize;
    // With no output size asked for, the region is divided by the binning, at least one pixel a
    // side: a 2048×1536 region binned by 3 gives 682×512.
    if (size.isEmpty())
        size = QSize(std::max(1, roi.width() / aRequest.binning), std::max(1, roi.height() / aRequest.binning));
    if (size.width() > MaxSide || size.height() > MaxSide)
        return false;
    const int bytes = aRequest.bits > 8 ? 2 : 1;
    const int row = size.width() * aRequest.channels * bytes;
    aLayout.width = size.width();
    aLayout.height = size.height();
    // Rows are padded up to the alignment: 682 colour pixels at 16 bits make 4092 bytes, which
    // alignment 8 rounds to a step of 4096.
    aLayout.step = (row + aRequest.rowAlignment - 1) / aRequest.rowAlignment * aRequest.rowAlignment;
    aLayout.size = qint64(aLayout.step) * aLayout.height;
    aLayout.roi = roi;
    return true;
}

QPointF VnWorldCamera::worldPosition(const VnRenderRequest& aRequest, double anX, double aY) const
{
    VnFrameLayout frame;
    // A request layout cannot take maps to the origin.
    if (!layout(theConfig, aRequest, frame))
        return QPointF();
    const QPointF stage = theWorld.stand().getXY();
    const double size = theConfig.pixelSize;
    // The image moves in whole sensor pixels: the stage position is taken to the nearest one.
    const double originX = std::round(stage.x() / size);
    const double originY = std::round(stage.y() / size);
    // Maps the centre of output pixel anX to a sensor coordinate; with no binning and the region
    // at 0, pixel 0 is at 0.5.
    const double sensorX = frame.roi.x() + (anX + 0.5) * frame.roi.width() / frame.width;
    const double sensorY = frame.roi.y() + (aY + 0.5) * frame.roi.height() / frame.height;
    // The sensor centre sits at the stage position. With a 2000-pixel sensor, pixel size 0.5 and
    // stage x 100.2, the origin rounds to 200 pixels and output pixel 0 lies at (200 + 0.5 - 1000)
    // * 0.5 = -399.75.
    return QPointF((originX + sensorX - theConfig.sensorWidth / 2.0) * size,
                   (originY + sensorY - theConfig.sensorHeight / 2.0) * size);
}

bool VnWorldCamera::render(const VnRenderRequest& aRequest, qint64 aFrameIndex, uchar* aBuffer, qint64 aSize,
                           VnAppError& anError)
{
    VnFrameLayout frame;
    if (!layout(theConfig, aRequest, frame)) {
        anError.setError(VnAppError::CatGeneral, 1, 0, nullptr, QStringLiteral("render()"),
                         QStringLiteral("device world"), QStringLiteral("The camera cannot take this request."));
        return false;
    }
    if (!aBuffer || aSize < frame.size) {
        // Also rejects a null buffer; the frame needs step × height bytes, padding included.
        anError.setError(VnAppError::CatGeneral, 2, 0, nullptr, QStringLiteral("render()"),
                         QStringLiteral("device world"), QStringLiteral("The buffer is smaller than the frame."));
        return false;
    }

    VnWorldField field;
    // The field is anchored at the world position of the first output pixel's centre and advances
    // by one output pixel's share of the region per step.
    const QPointF first = worldPosition(aRequest, 0.0, 0.0);
    field.originX = first.x();
    field.originY = first.y();
    field.stepX = theConfig.pixelSize * frame.roi.width() / frame.width;
    field.stepY = theConfig.pixelSize * frame.roi.height() / frame.height;
    field.sensorOriginX = frame.roi.x() + 0.5 * frame.roi.width() / frame.width;
    field.sensorStepX = double(frame.roi.width()) / frame.width;
    field.sensorWidth = theConfig.sensorWidth;
    field.width = frame.width;
    field.height = frame.height;
    field.z = theWorld.stand().getZ();
    field.channels = aRequest.channels;
    const int values = frame.width * aRequest.channels;

    // Holds the cache for the whole frame, so concurrent renders of this camera take turns and
    // never read half-built samples.
    std::lock_guard lock(theOpticalLock);
    const quint64 generation = theWorld.getGeneration();
    if (!theOptical || !theOptical->matches(generation, field)) {
        if (!theOptical)
            theOptical = std::make_unique<Optical>();
        theOptical->samples.resize(size_t(values) * frame.height);
        theWorld.specimen().render(field, theOptical->samples.data(), values);
        theOptical->generation = generation;
        theOptical->field = field;
        // New samples make the clean values stale even when the light key is unchanged, so the key
        // is spoiled to force a rebuild.
        theOptical->cleanKey[0] = -1.0f;
    }

    // Light and sensor: one factor per channel, then black level, noise, clipping.
    const double fullScale = aRequest.bits == 8 ? 255.0 : double((1 << aRequest.bits) - 1);
    const VnWorldStand& stand = theWorld.stand();
    const bool light = stand.isLightOn();
    const QVector3D filter = stand.getFilterTransmission();
    // The exposure ratio is 0, so the frame is black, when the reference exposure is not positive.
    const double exposure =
        theConfig.referenceExposureMs > 0.0 ? aRequest.exposureMs / theConfig.referenceExposureMs : 0.0;
    // Samples run to 65535. At the reference exposure and gain 1, a full sample reaches
    // WellExposed of full scale: 0.85 * 255 = 216.75 for 8 bits. With the light off every factor
    // is zero, leaving black level and noise.
    const double common = light ? WellExposed * exposure * aRequest.gain * fullScale / 65535.0 : 0.0;
    float factor[3];
    const double filterRgb[3] = {filter.x(), filter.y(), filter.z()};
    for (int c = 0; c < 3; ++c)
        factor[c] = float(common * filterRgb[c] * aRequest.whiteBalance[c]);
    if (aRequest.channels == 1)
        factor[0] = float(common * (0.2126 * filterRgb[0] + 0.7152 * filterRgb[1] + 0.0722 * filterRgb[2]));
    std::vector<float> rowFactor(static_cast<size_t>(values));
    // Samples are interleaved by channel, so value i takes the factor of channel i % channels.
    for (int i = 0; i < values; ++i)
        rowFactor[size_t(i)] = factor[i % aRequest.channels];
    const float black = float(aRequest.blackLevel * fullScale);
    // A negative noise in the request means the world's noise.
    const float sigma = float((aRequest.noise >= 0.0 ? aRequest.noise : theWorld.getNoise()) * fullScale);
    const float top = float(fullScale);
    const std::vector<float>& table = noiseTable();
    // Each frame index gives a different seed, so noise changes from frame to frame and from
    // camera to camera.
    const uint64_t frameSeed = mix(theWorld.specimen().getConfig().seed ^ mix(qHash(theConfig.name)) ^
                                   mix(uint64_t(aFrameIndex) * 0x100000001B3ull));

    const quint16* samples = theOptical->samples.data();
    const int bytes = aRequest.bits > 8 ? 2 : 1;
    Optical& optical = *theOptical;
    if (bytes == 1) {
        // Frames of 8 bits are the live view's: the light is worked out once per change of
        // light or field, so each frame costs only noise, rounding and clipping.
        const float key[5] = {factor[0], factor[1], factor[2], black, float(aRequest.channels)};
        if (!std::equal(key, key + 5, optical.cleanKey)) {
            optical.clean.resize(optical.samples.size());
            for (size_t i = 0; i < optical.samples.size(); ++i) {
                const float v = (float(optical.samples[i]) * rowFactor[i % size_t(values)] + black) * 16.0f;
                // Clean light is kept in sixteenths of a level and clamped to -2048..8191, which
                // keeps the integer sum in sensorRow8 within 16 bits.
                optical.clean[i] = qint16(std::clamp(std::lround(v), -2048L, 8191L));
            }
            std::copy(key, key + 5, optical.cleanKey);
        }
        // Only a change of sigma rescales the whole table into integer noise.
        if (optical.noiseSigma != sigma) {
            optical.noise.resize(table.size());
            for (size_t i = 0; i < table.size(); ++i)
                optical.noise[i] = qint16(std::clamp(std::lround(table[i] * sigma * 16.0f), -16384L, 16384L));
            optical.noiseSigma = sigma;
        }
    }
    auto sensorRows = [&](int aFirst, int aCount) {
        for (int j = aFirst; j < aFirst + aCount; ++j) {
            // Each row starts its noise at its own offset below NoiseSpan in the shared table, so
            // rows of one frame do not repeat each other's noise.
            const size_t offset = mix(frameSeed + uint64_t(j)) % NoiseSpan;
            uchar* out = aBuffer + qsizetype(j) * frame.step;
            if (bytes == 1)
                sensorRow8(optical.clean.data() + qsizetype(j) * values, optical.noise.data() + offset, out, values);
            else
                sensorRow16(samples + qsizetype(j) * values, rowFactor.data(), table.data() + offset,
                            reinterpret_cast<quint16*>(out), values, black, sigma, top);
            // Padding bytes after the row's values are zeroed up to the step.
            std::memset(out + qsizetype(values) * bytes, 0, size_t(frame.step - values * bytes));
        }
    };
    // 8-bit frames are a pass at memory speed, which more threads would not make faster; the
    // floating-point pass of deeper frames is shared among a few.
    VnWorldDetail::parallelRows(frame.height, bytes == 1 ? 0 : qint64(values) * frame.height, 600000, sensorRows);
    return true;
}

void VnWorldCamera::setRequest(const VnRenderRequest& aRequest)
{
    std::lock_guard lock(theLock);
    theRequest = aRequest;
}

VnRenderRequest VnWorldCamera::getRequest() const
{
    std::lock_guard lock(theLock);
    return theRequest;
}

double VnWorldCamera::getFrameIntervalMs() const
{
    std::lock_guard lock(theLock);
    // The interval is the longest of exposure, the camera's minimum interval and 0.1 ms: an
    // exposure of 20 ms with a minimum of 33.3 ms gives 33.3 ms.
    return std::max({theRequest.exposureMs, theConfig.minIntervalMs, 0.1});
}

bool VnWorldCamera::startStream(FrameCallback aCallback, VnAppError& anError)
{
    std::unique_lock lock(theLock);
    // Fails with code 3 when unplugged or already streaming.
    if (!thePlugged || theStreaming) {
        anError.setError(
            VnAppError::CatGeneral, 3, 0, nullptr, QStringLiteral("startStream()"), QStringLiteral("device world"),
            thePlugged ? QStringLiteral("The camera streams already.") : QStringLiteral("The camera is unplugged."));
        return false;
    }
    // A loop that has ended but was not joined is joined now, with the lock let go, since the loop
    // takes theLock on its way out.
    if (theThread.joinable()) {
        // Joining its own thread from inside the callback could not finish, so this returns false
        // without setting an error.
        if (std::this_thread::get_id() == theThreadId)
            return false; // a stream cannot be started again from inside its own callback
        lock.unlock();
        theThread.join();
        lock.lock();
    }
    theCallback = std::move(aCallback);
    theStopRequested = false;
    theStreaming = true;
    theCredits = 0;
    theNextDueUs = theWorld.clock().nowUs();
    // With no callback no thread starts; frames are then pulled with grab.
    if (theCallback) {
        theThread = std::thread([this] { streamLoop(); });
        theThreadId = theThread.get_id();
    }
    return true;
}

void VnWorldCamera::stopStream()
{
    {
        std::lock_guard lock(theLock);
        // Once the flag is set, waitForNextFrame returns false on its next check and the loop
        // ends.
        theStopRequested = true;
        // A stream stopped from inside its own callback stops streaming when the callback has
        // returned and the frame counts as delivered (the loop's end says so): a pump waiting
        // for that frame must not give up on it first.
        if (!theThread.joinable())
            theStreaming = false;
    }
    // Wakes waits on credits and on the clock, so the loop sees the stop without waiting for its
    // next frame time.
    theStreamChanged.notify_all();
    theWorld.clock().wake();
    std::unique_lock lock(theLock);
    // From the stream thread itself there is no join; the loop's end clears theStreaming.
    if (theThread.joinable() && std::this_thread::get_id() != theThreadId) {
        lock.unlock();
        theThread.join();
        lock.lock();
        theThreadId = std::thread::id();
        theStreaming = false;
    }
    theStreamChanged.notify_all();
}

bool VnWorldCamera::waitForNextFrame(int aTimeoutMs)
{
    // A negative timeout counts as zero here; in stepped mode it means waiting with no limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(aTimeoutMs, 0));
    for (;;) {
        if (theStopRequested)
            return false;
        if (theWorld.clock().getMode() == VnWorldClock::Stepped) {
            std::unique_lock lock(theLock);
            const auto due = [this] {
                // Besides a credit or a stop, a switch out of stepped mode also ends the wait; the
                // loop then goes on with free-running timing.
                return theCredits > 0 || theStopRequested || theWorld.clock().getMode() != VnWorldClock::Stepped;
            };
            if (aTimeoutMs < 0)
                theStreamChanged.wait(lock, due);
            else if (!theStreamChanged.wait_until(lock, deadline, due))
                return false;
            if (theStopRequested)
                return false;
            if (theCredits > 0) {
                --theCredits;
                return true;
            }
            continue;
        }
        const qint64 interval = qint64(getFrameIntervalMs() * 1000.0);
        qint64 due = 0;
        {
            std::lock_guard lock(theLock);
            const qint64 now = theWorld.clock().nowUs();
            // A consumer that fell far behind does not get a burst of frames to catch up.
            theNextDueUs = std::max(theNextDueUs + interval, now - interval);
            due = theNextDueUs;
        }
        // A false return means a stop was asked for or the wait ended early; the loop checks
        // theStopRequested again.
        if (theWorld.clock().waitUntil(due, &theStopRequested))
            return true;
    }
}

bool VnWorldCamera::produce(VnWorldFrame& aFrame)
{
    // Takes one copy of the request, so a setRequest meanwhile cannot mix two requests within a
    // frame.
    const VnRenderRequest request = getRequest();
    VnFrameLayout frame;
    if (!layout(theConfig, request, frame))
        return false;
    // The buffer comes from the world, which counts it as out until every holder has let it go.
    aFrame.buffer = theWorld.acquireBuffer(frame.size);
    aFrame.data = aFrame.buffer->data();
    aFrame.size = frame.size;
    aFrame.width = frame.width;
    aFrame.height = frame.height;
    aFrame.channels = request.channels;
    aFrame.bits = request.bits;
    aFrame.step = frame.step;
    aFrame.index = theFrameIndex++;
    aFrame.timeUs = theWorld.clock().nowUs();
    VnAppError error;
    // A render error is dropped; the frame is reported as not made.
    return render(request, aFrame.index, aFrame.data, aFrame.size, error);
}

void VnWorldCamera::streamLoop()
{
    while (waitForNextFrame()) {
        // Unplugging ends the loop even without a stop request.
        if (!thePlugged)
            break;
        VnWorldFrame frame;
        const bool made = produce(frame);
        // Frames that fail to render are not passed on but still count as delivered below, so a
        // pump waiting on a count is not left short.
        if (made)
            theCallback(frame);
        // Drops the loop's hold on the buffer before the frame counts as delivered.
        frame = VnWorldFrame();
        std::lock_guard lock(theLock);
        ++theDelivered;
        theStreamChanged.notify_all();
    }
    std::lock_guard lock(theLock);
    theStreaming = false;
    theStreamChanged.notify_all();
}

bool VnWorldCamera::grab(VnWorldFrame& aFrame, int aTimeoutMs)
{
    {
        std::lock_guard lock(theLock);
        // Works only on a stream started without a callback.
        if (!theStreaming || theCallback)
            return false;
    }
    if (!waitForNextFrame(aTimeoutMs) || !thePlugged)
        return false;
    const bool made = produce(aFrame);
    std::lock_guard lock(theLock);
    ++theDelivered;
    theStreamChanged.notify_all();
    // Counts the frame whether or not it was made, as the loop does.
    return made;
}

qint64 VnWorldCamera::getFramesDelivered() const
{
    std::lock_guard lock(theLock);
    return theDelivered;
}

void VnWorldCamera::addCredit()
{
    {
        std::lock_guard lock(theLock);
        // Each credit lets one more frame through in stepped mode.
        ++theCredits;
    }
    theStreamChanged.notify_all();
}

bool VnWorldCamera::waitDelivered(qint64 aCount, int aTimeoutMs)
{
    std::unique_lock lock(theLock);
    return theStreamChanged.wait_for(lock, std::chrono::milliseconds(aTimeoutMs), [&] {
        // A stream that stops ends the wait early; the result is true only when aCount frames were
        // delivered.
        return theDelivered >= aCount || !theStreaming;
    }) && theDelivered >= aCount;
}
