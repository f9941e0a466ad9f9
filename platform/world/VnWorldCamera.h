#pragma once

#include "VnAppError.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class VnDeviceWorld;
class VnWorldBuffer;

// One virtual camera head as the world's configuration describes it.
struct VnWorldCameraConfig
{
    QString sdk;  // the simulated library that offers it ("snicam", "mexjcam", ...)
    QString name; // the name the library reports
    int sensorWidth = 1280;
    int sensorHeight = 960;
    bool colour = true;
    int bits = 12;                     // the most significant bits a sample can carry
    double pixelSize = 0.5;            // micrometres of specimen per sensor pixel
    double referenceExposureMs = 20.0; // at gain 1 this exposure shows a well-exposed image
    double minIntervalMs = 40.0;       // the fastest the sensor reads out
    QVariantMap properties;            // the library's own values (camera type, serial number ...)
};

// How a library asks for a picture.
struct VnRenderRequest
{
    QRect roi;            // sensor pixels; the null rectangle is the whole sensor
    int binning = 1;      // 1 .. 8: each output pixel averages binning x binning sensor pixels
    QSize outputSize;     // empty: the region divided by the binning; otherwise scaled to this
    int channels = 3;     // 3: red, green, blue interleaved; 1: grey
    int bits = 8;         // 8: one byte per sample; 9 .. 16: two bytes, values up to 2^bits - 1
    int rowAlignment = 1; // rows padded to a multiple of this many bytes
    double exposureMs = 20.0;
    double gain = 1.0;
    double whiteBalance[3] = {1.0, 1.0, 1.0}; // red, green, blue
    double blackLevel = 0.0;                  // fraction of full scale added to every sample
    double noise = -1.0;                      // standard deviation, fraction of full scale; < 0: the world's
};

// A finished frame; the buffer counts as out (VnDeviceWorld::buffersOut) until the last copy of
// the frame is gone.
struct VnWorldFrame
{
    std::shared_ptr<VnWorldBuffer> buffer;
    uchar* data = nullptr;
    qint64 size = 0;
    int width = 0, height = 0, channels = 0, bits = 0;
    int step = 0;     // bytes per row
    qint64 index = 0; // frames of this camera since the world began
    qint64 timeUs = 0;
};

// The layout a request gives: false for a request no sensor can serve.
struct VnFrameLayout
{
    int width = 0, height = 0, step = 0;
    qint64 size = 0;
    QRect roi;
};

// A virtual camera head. It renders the world's specimen through the stand's position, focus,
// filter and shutter: the region of interest, binning and scaling, exposure and gain, white
// balance, clipping, seeded noise (the same frame index gives the same noise), dark frames with
// the light shutter closed, 8 to 16 bits.
//
// Streaming runs on a thread of the camera (the simulated library's thread): free-running it
// delivers a frame every getFrameIntervalMs() of world time; on a stepped world clock it waits
// for VnDeviceWorld::pump. A stream without a callback is pulled: grab() waits the same way on
// the caller's thread. Thread-safe.
class VnWorldCamera
{
public:
    using FrameCallback = std::function<void(const VnWorldFrame&)>;

    VnWorldCamera(VnDeviceWorld& aWorld, const VnWorldCameraConfig& aConfig);
    ~VnWorldCamera();
    VnWorldCamera(const VnWorldCamera&) = delete;
    VnWorldCamera& operator=(const VnWorldCamera&) = delete;

    const VnWorldCameraConfig& getConfig() const { return theConfig; }
    bool isPlugged() const { return thePlugged.load(); }

    static bool layout(const VnWorldCameraConfig& aConfig, const VnRenderRequest& aRequest, VnFrameLayout& aLayout);
    // Renders one frame into aBuffer (aSize bytes at least the layout's size).
    bool render(const VnRenderRequest& aRequest, qint64 aFrameIndex, uchar* aBuffer, qint64 aSize, VnAppError& anError);
    // The saturation and hue controls of a head, as its processing applies them after the sensor:
    // in place on a colour frame (red, green, blue; 8 or more bits), a turn of every colour by
    // aHueDegrees around the grey axis, then a mix towards grey (aSaturation 0) or away from it
    // (above 1). Saturation 1 and hue 0 leave the frame as it is; grey frames are not touched.
    static void adjustColour(const VnWorldFrame& aFrame, double aSaturation, double aHueDegrees);
    // Ground truth: the world position (micrometres) of the centre of output pixel (anX, aY).
    QPointF worldPosition(const VnRenderRequest& aRequest, double anX, double aY) const;

    void setRequest(const VnRenderRequest& aRequest);
    VnRenderRequest getRequest() const;
    // max(exposure, readout) of the current request, in milliseconds.
    double getFrameIntervalMs() const;

    // Starts delivering frames of the current request (aCallback null: pulled through grab). False
    // with an unplugged camera or one that streams already.
    bool startStream(FrameCallback aCallback, VnAppError& anError);
    // Returns when no callback runs any more and none will (from inside a callback: the stream
    // ends when it returns).
    void stopStream();
    bool isStreaming() const { return theStreaming.load(); }
    // The next frame of a pulled stream, when it is due. False when the stream stops meanwhile,
    // or, with aTimeoutMs >= 0, when a stepped clock gives no frame within that much real time
    // (a library whose calls must end whatever the test does).
    bool grab(VnWorldFrame& aFrame, int aTimeoutMs = -1);
    qint64 getFramesDelivered() const;

private:
    friend class VnDeviceWorld;
    void setPlugged(bool aPlugged) { thePlugged = aPlugged; }
    // One credit of a stepped clock: the stream may deliver one more frame.
    void addCredit();
    // Waits until the frames delivered reach aCount, the stream stops, or aTimeoutMs passes.
    bool waitDelivered(qint64 aCount, int aTimeoutMs);
    // aTimeoutMs < 0: no limit; otherwise how long a stepped clock's credit is waited for.
    bool waitForNextFrame(int aTimeoutMs = -1);
    bool produce(VnWorldFrame& aFrame);
    void streamLoop();

    VnDeviceWorld& theWorld;
    const VnWorldCameraConfig theConfig;
    std::atomic<bool> thePlugged{true};

    mutable std::mutex theLock;
    VnRenderRequest theRequest;
    std::condition_variable theStreamChanged;
    FrameCallback theCallback;
    std::thread theThread;
    std::thread::id theThreadId;
    std::atomic<bool> theStreaming{false};
    std::atomic<bool> theStopRequested{false};
    int theCredits = 0;
    qint64 theDelivered = 0;
    qint64 theNextDueUs = 0;
    std::atomic<qint64> theFrameIndex{0};

    struct Optical; // the last rendered field, reused while nothing that shapes it changes
    std::mutex theOpticalLock;
    std::unique_ptr<Optical> theOptical;
};
