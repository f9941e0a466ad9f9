/*
 * Simulates the camera library's C calls over the device world's cameras. Every reference handed
 * out is an EdsObject kept in a global registry, so each call first checks a handle's membership
 * and kind, and EdsRetain and EdsRelease count it down to deletion. Per-camera state is kept
 * across calls while the same world camera stays plugged; it holds properties, session, handlers
 * and the records that the EdsSimulation functions read back. Handlers run on one event thread, in
 * order. When that thread is idle under a free-running clock, it also drives the auto power-off
 * warning and shutdown. Initialisation is counted, and the last EdsTerminateSDK stops the thread,
 * drops pending events and ends every session.
 */
#include "EdsSdk.h"

#include "EdsRaw.h"
#include "EdsSimulation.h"
#include "VnDeviceWorld.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

// The object every reference points to; counted, and known to the registry while it lives.
struct EdsObject
{
    // Tags each object so edsFind can refuse a reference of the wrong kind before it casts.
    enum class Kind
    {
        CameraList,
        Camera,
        Item,
        Stream,
        EvfImage,
        Image
    };
    explicit EdsObject(Kind aKind) : kind(aKind) {}
    // EdsRelease deletes through EdsObject*, so the virtual destructor is what frees the derived
    // members.
    virtual ~EdsObject() = default;
    const Kind kind;
    // Starts at one, the reference handed to the caller; EdsRelease deletes the object when the
    // count reaches zero.
    int count = 1; // under the registry's lock
};

namespace {

using Kind = EdsObject::Kind;

VnDeviceWorld& edsWorld()
{
    return VnDeviceWorld::instance();
}

// Each call has its own fault, named "edsdk." plus the call; a true result makes that call fail.
bool edsFault(const QString& aName)
{
    return edsWorld().takeFault(QStringLiteral("edsdk.") + aName);
}

// --- The cameras ------------------------------------------------------------------------------------

struct EdsSimCamera
{
    // Compared by pointer in edsPlugged to tell a replaced camera from the one this state was made
    // for.
    std::shared_ptr<VnWorldCamera> world;
    QString name;
    // Position 1 .. n in the plugged list, refreshed by every edsPlugged; reported as
    // "usb:<port>".
    int port = 0;

    // Guards the fields below it down to guardLock, including the handlers and the counters read
    // by the simulation side.
    std::mutex lock;
    std::map<quint32, quint32> properties;
    // For each property, the values it may take and the count to report; -1 reports as many values
    // as are stored.
    std::map<quint32, std::pair<QList<qint32>, int>> descriptions;
    bool session = false;
    bool locked = false;
    bool streaming = false;
    EdsObjectEventHandler objectHandler = nullptr;
    void* objectContext = nullptr;
    EdsStateEventHandler stateHandler = nullptr;
    void* stateContext = nullptr;
    // Raised and lowered under lock around each handler call; edsSetHandler waits on delivered
    // until it falls to zero.
    int delivering = 0; // handler calls running
    std::condition_variable delivered;
    // Every command sent, including those refused for a closed session.
    QList<EdsSimulation::Command> commands;
    // Every attempted property write as (property, value), recorded before any check.
    QList<QPair<quint32, quint32>> writes;
    // Names of the pictures kept on the card, appended by edsCapture and removed by
    // EdsDeleteDirectoryItem.
    QStringList card;
    int cancelled = 0;
    int completed = 0;
    // Numbers the next picture's name, so the first one is IMG_0001. It advances even when the
    // render fails.
    int nextFile = 1;
    // World clock time of the last activity, from which the auto power-off delay is counted.
    qint64 lastActivityUs = 0;
    qint64 warnedUs = -1; // when 0x303 went out, -1: not sent

    // A separate lock, so EdsCallGuard can note a thread without waiting for a call that holds
    // lock.
    std::mutex guardLock;
    std::map<std::thread::id, int> inside; // threads inside a call on this camera
};

// Starting properties: quality 0x100, battery 0x8, 0x402 (whose choices are the "iso" list),
// 0x404, live view output 0x500 and mode 0x501, and save target 0xB.
void edsInitialProperties(EdsSimCamera& aCamera)
{
    const VnWorldCameraConfig& config = aCamera.world->getConfig();
    bool ok = false;
    quint32 battery = config.properties.value(QStringLiteral("battery")).toUInt(&ok);
    // A missing or non-numeric "battery" fails toUInt, so 75 is used.
    if (!ok)
        battery = 75;
    aCamera.properties = {{0x100, 0x130F0F}, // large, fine
                          {0x8, battery},    {0x402, 0x48}, {0x404, 0}, {0x500, 1}, {0x501, 0}, {0xB, 1}};
    QList<qint32> iso = {0x00, 0x48, 0x50, 0x58, 0x60, 0x68};
    const QVariantList listed = config.properties.value(QStringLiteral("iso")).toList();
    // A missing or empty "iso" list keeps the default values.
    if (!listed.isEmpty()) {
        iso.clear();
        for (const QVariant& value : listed)
            iso.append(value.toInt());
    }
    aCamera.descriptions = {{0x402, {iso, -1}},
                            {0x404, {{0, 1, 2, 3}, -1}},
                            {0x100, {{0x130F0F, 0x120F0F, 0x1130F0F, 0x1120F0F, 0x2130F0F, 0x2120F0F, 0x640F0F}, -1}}};
}

// The state of each world camera seen, keyed by its address; edsPlugged rebuilds the map on every
// call.
struct EdsCameras
{
    std::mutex lock;
    std::map<VnWorldCamera*, std::shared_ptr<EdsSimCamera>> known;
};

// The library's state lives to the end of the process and is never destroyed: its event thread may
// still run while the program exits (a driver kept to the end), and must not meet destroyed state.
EdsCameras& edsCameras()
{
    static auto* cameras = new EdsCameras;
    return *cameras;
}

// The plugged cameras in the world's order, each with its state (made on first sight).
std::vector<std::shared_ptr<EdsSimCamera>> edsPlugged()
{
    const auto plugged = edsWorld().cameras(EdsSimulation::Library, EdsSimulation::defaultCamera());
    EdsCameras& cameras = edsCameras();
    std::lock_guard guard(cameras.lock);
    std::map<VnWorldCamera*, std::shared_ptr<EdsSimCamera>> kept;
    std::vector<std::shared_ptr<EdsSimCamera>> result;
    int port = 1;
    for (const std::shared_ptr<VnWorldCamera>& camera : plugged) {
        // operator[] makes an empty entry for a camera not seen before, which the test below then
        // fills.
        std::shared_ptr<EdsSimCamera>& state = cameras.known[camera.get()];
        // A different shared_ptr at the same address is a new camera that reuses a freed one's
        // memory; it gets fresh state, not the old camera's.
        if (!state || state->world != camera) {
            state = std::make_shared<EdsSimCamera>();
            state->world = camera;
            state->name = camera->getConfig().name;
            edsInitialProperties(*state);
        }
        // Ports follow the world's order at this moment, so a camera's port shifts when an earlier
        // one is unplugged.
        state->port = port++;
        kept[camera.get()] = state;
        result.push_back(state);
    }
    // Only cameras plugged now stay known. Objects that hold an unplugged camera's shared_ptr keep
    // its state alive, but idle checks and EdsTerminateSDK no longer reach it.
    cameras.known = std::move(kept);
    return result;
}

// The first plugged camera with that name wins; nullptr when none matches.
std::shared_ptr<EdsSimCamera> edsCameraNamed(const QString& aName)
{
    for (const std::shared_ptr<EdsSimCamera>& camera : edsPlugged())
        if (camera->name == aName)
            return camera;
    return nullptr;
}

// Counted by EdsCallGuard and read back by concurrentCalls.
std::atomic<int> edsViolations{0};

// Notes a call on a camera for as long as it runs; a second thread inside a call on the same
// camera meanwhile is a caller that does not serialise its threads.
class EdsCallGuard
{
public:
    // Depth is counted per thread, so a nested call on the same thread (say from a handler) is not
    // flagged; only another thread with depth above zero is.
    explicit EdsCallGuard(EdsSimCamera& aCamera) : theCamera(aCamera)
    {
        {
            std::lock_guard guard(theCamera.guardLock);
            for (const auto& [thread, depth] : theCamera.inside)
                if (thread != std::this_thread::get_id() && depth > 0) {
                    ++edsViolations;
                    std::fprintf(stderr, "edsdk: two threads call camera '%s' at once\n", qPrintable(theCamera.name));
                    // One count per call, however many other threads are inside.
                    break;
                }
            // The thread is recorded only after the check, so it never sees itself.
            ++theCamera.inside[std::this_thread::get_id()];
        }
        // A call takes a moment on a real camera; long enough here that a second thread calling
        // meanwhile is seen.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The entry is erased at zero, so the check in the constructor only sees threads still inside
    // a call.
    ~EdsCallGuard()
    {
        std::lock_guard guard(theCamera.guardLock);
        if (--theCamera.inside[std::this_thread::get_id()] == 0)
            theCamera.inside.erase(std::this_thread::get_id());
    }
    EdsCallGuard(const EdsCallGuard&) = delete;
    EdsCallGuard& operator=(const EdsCallGuard&) = delete;

private:
    EdsSimCamera& theCamera;
};

// --- The objects --------------------------------------------------------------------------------------

struct EdsCameraListObject : EdsObject
{
    EdsCameraListObject() : EdsObject(Kind::CameraList) {}
    // The cameras plugged when EdsGetCameraList ran; later plugging does not change the list's
    // count or order.
    std::vector<std::shared_ptr<EdsSimCamera>> cameras;
};

struct EdsCameraObject : EdsObject
{
    EdsCameraObject() : EdsObject(Kind::Camera) {}
    // A shared_ptr, so the camera's state outlives its removal from the known map.
    std::shared_ptr<EdsSimCamera> camera;
};

struct EdsItemObject : EdsObject
{
    EdsItemObject() : EdsObject(Kind::Item) {}
    std::shared_ptr<EdsSimCamera> camera;
    QString fileName;
    // The file's content: EdsDownload copies it, and EdsGetDirectoryItemInfo reports its size.
    QByteArray bytes;
};

struct EdsStreamObject : EdsObject
{
    EdsStreamObject() : EdsObject(Kind::Stream) {}
    std::mutex lock;
    QByteArray grown;          // a growing stream's bytes
    uchar* external = nullptr; // a stream over the caller's buffer
    // Meaningful only for an external stream; writes past it fail.
    quint64 capacity = 0;
    // The furthest byte written. After a seek, position may lie below it, and reads stop at it.
    quint64 length = 0;
    quint64 position = 0;
    EdsProgressCallback callback = nullptr;
    void* context = nullptr;

    // grown.data() can move when grown is resized, so it is fetched after any resize.
    uchar* bytes() { return external ? external : reinterpret_cast<uchar*>(grown.data()); }
    // Takes the stream's lock, so the caller must not hold it. A growing stream is resized to
    // cover position + aSize. An external one refuses and writes nothing when the end passes
    // capacity: at position 100, 50 bytes into 120 give StreamFull.
    EdsError write(const uchar* aData, quint64 aSize)
    {
        std::lock_guard guard(lock);
        const quint64 end = position + aSize;
        if (external) {
            if (end > capacity)
                return EdsResult::StreamFull;
        } else if (end > quint64(grown.size())) {
            grown.resize(qsizetype(end));
        }
        std::memcpy(bytes() + position, aData, size_t(aSize));
        position = end;
        length = std::max(length, end);
        return EdsResult::Ok;
    }
    // Resets only the counters; a growing stream keeps its buffer, and the next write overwrites
    // it from the start.
    void clear()
    {
        std::lock_guard guard(lock);
        position = length = 0;
    }
    // Progress, on the writing thread.
    void progress(quint32 aPercent)
    {
        EdsProgressCallback callback_ = nullptr;
        void* context_ = nullptr;
        {
            std::lock_guard guard(lock);
            callback_ = callback;
            context_ = context;
        }
        bool cancel = false;
        if (callback_)
            callback_(aPercent, context_, &cancel);
    }
};

struct EdsEvfObject : EdsObject
{
    EdsEvfObject() : EdsObject(Kind::EvfImage) {}
    EdsStreamObject* stream = nullptr; // one reference held
};

struct EdsImageObject : EdsObject
{
    EdsImageObject() : EdsObject(Kind::Image) {}
    // Decoded in full by EdsCreateImageRef, so later calls never touch the stream again.
    EdsRaw::Picture picture;
};

struct EdsRegistry
{
    std::mutex lock;
    // Every object made and not yet deleted; any pointer outside it is refused without being
    // dereferenced.
    std::unordered_set<EdsObject*> live;
};

EdsRegistry& edsRegistry()
{
    static auto* registry = new EdsRegistry;
    return *registry;
}

// The object is registered before it is returned, so its first reference is usable at once.
template <class T> T* edsMake()
{
    auto* object = new T();
    EdsRegistry& registry = edsRegistry();
    std::lock_guard guard(registry.lock);
    registry.live.insert(object);
    return object;
}

// The object behind a reference, when it lives and is of the kind asked for.
template <class T> T* edsFind(EdsBaseRef aRef, Kind aKind)
{
    EdsRegistry& registry = edsRegistry();
    std::lock_guard guard(registry.lock);
    // Membership is tested before the kind is read, so a deleted or foreign pointer is never
    // dereferenced here.
    if (!aRef || !registry.live.count(aRef) || aRef->kind != aKind)
        return nullptr;
    return static_cast<T*>(aRef);
}

// --- The event thread ---------------------------------------------------------------------------------

// Handlers are called here, one event after the other. A task is told whether it is delivered or
// dropped (the library ends first), so that what it carries is given back either way.
class EdsEventThread
{
public:
    using Task = std::function<void(bool aDeliver)>;

    // Does nothing while a thread runs; with counted initialisation, only the first
    // EdsInitializeSDK gets this far.
    void start()
    {
        std::lock_guard guard(theLock);
        if (theThread.joinable())
            return;
        theStop = false;
        theThread = std::thread([this] { run(); });
    }
    // The join happens outside the lock so the running task can still post. Queued tasks are then
    // dropped with false, outside the lock, so item events release their items. The last notify
    // wakes flush, which returns once the thread is gone.
    void stop()
    {
        {
            std::lock_guard guard(theLock);
            if (!theThread.joinable())
                return;
            theStop = true;
        }
        theChanged.notify_all();
        theThread.join();
        std::deque<Task> dropped;
        {
            std::lock_guard guard(theLock);
            dropped.swap(theTasks);
            theThread = std::thread();
        }
        for (Task& task : dropped)
            task(false);
        theChanged.notify_all();
    }
    // A task is queued only while the thread runs and is not stopping. Otherwise it runs at once
    // on the caller's thread with false. aTask is nulled after the move because a moved-from
    // std::function has no defined state.
    void post(Task aTask)
    {
        {
            std::lock_guard guard(theLock);
            if (theThread.joinable() && !theStop) {
                theTasks.push_back(std::move(aTask));
                aTask = nullptr;
            }
        }
        // Without a running library the event is dropped at once.
        if (aTask)
            aTask(false);
        theChanged.notify_all();
    }
    // Returns once the queue is empty and no task is running, or once no thread runs. Called from
    // a handler, it would wait on the very task that runs it, which keeps theBusy set.
    void flush()
    {
        std::unique_lock guard(theLock);
        theChanged.wait(guard, [this] { return (theTasks.empty() && !theBusy) || !theThread.joinable(); });
    }
    // Compares with the id run stores; that id is reset when the thread ends, so the test is false
    // once it has stopped.
    bool isEventThread() const { return std::this_thread::get_id() == theThreadId.load(); }

private:
    void run();

    std::mutex theLock;
    std::condition_variable theChanged;
    std::deque<Task> theTasks;
    std::thread theThread;
    std::atomic<std::thread::id> theThreadId{};
    bool theStop = false;
    // True while a task runs outside the lock, so flush also waits for the event being handled.
    bool theBusy = false;
};

// Never destroyed, for the same reason as the camera state above.
EdsEventThread& edsEvents()
{
    static auto* thread = new EdsEventThread;
    return *thread;
}

std::mutex& edsInitLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}
// The number of EdsInitializeSDK calls not yet matched by EdsTerminateSDK.
int edsInitialised = 0; // under edsInitLock

// The task holds a shared_ptr, so the camera's state lives until the event is handled or dropped.
// The handler is read at delivery time, so one removed meanwhile is not called. delivering rises
// under the same lock, so edsSetHandler's wait covers this call.
void edsDeliverState(const std::shared_ptr<EdsSimCamera>& aCamera, quint32 anEvent, quint32 aData)
{
    edsEvents().post([aCamera, anEvent, aData](bool aDeliver) {
        if (!aDeliver)
            return;
        EdsStateEventHandler handler = nullptr;
        void* context = nullptr;
        {
            std::lock_guard guard(aCamera->lock);
            handler = aCamera->stateHandler;
            context = aCamera->stateContext;
            if (handler)
                ++aCamera->delivering;
        }
        if (!handler)
            return;
        handler(anEvent, aData, context);
        std::lock_guard guard(aCamera->lock);
        --aCamera->delivering;
        aCamera->delivered.notify_all();
    });
}

// The item's reference goes with the event: to the handler, or back to the library.
void edsDeliverObject(const std::shared_ptr<EdsSimCamera>& aCamera, quint32 anEvent, EdsItemObject* anItem)
{
    edsEvents().post([aCamera, anEvent, anItem](bool aDeliver) {
        EdsObjectEventHandler handler = nullptr;
        void* context = nullptr;
        if (aDeliver) {
            std::lock_guard guard(aCamera->lock);
            handler = aCamera->objectHandler;
            context = aCamera->objectContext;
            if (handler)
                ++aCamera->delivering;
        }
        if (!handler) {
            EdsRelease(anItem);
            return;
        }
        handler(anEvent, anItem, context);
        std::lock_guard guard(aCamera->lock);
        --aCamera->delivering;
        aCamera->delivered.notify_all();
    });
}

// When idle, the thread waits at most 200 ms, so the power-off check runs about five times a
// second even without events.
void EdsEventThread::run()
{
    theThreadId = std::this_thread::get_id();
    std::unique_lock guard(theLock);
    while (!theStop) {
        if (theTasks.empty()) {
            theChanged.wait_for(guard, std::chrono::milliseconds(200));
            if (theStop)
                break;
            if (theTasks.empty()) {
                // A free-running camera left alone announces that it will shut down, and does
                // unless it is told to stay awake.
                guard.unlock();
                // Under any other clock mode, cameras never power off on their own.
                if (edsWorld().clock().getMode() == VnWorldClock::FreeRunning) {
                    EdsCameras& cameras = edsCameras();
                    std::vector<std::shared_ptr<EdsSimCamera>> all;
                    {
                        // Cameras are copied out, so no camera lock is taken while cameras.lock is
                        // held.
                        std::lock_guard camerasGuard(cameras.lock);
                        for (const auto& entry : cameras.known)
                            all.push_back(entry.second);
                    }
                    const qint64 now = edsWorld().clock().nowUs();
                    for (const std::shared_ptr<EdsSimCamera>& camera : all) {
                        bool warn = false, shut = false;
                        {
                            std::lock_guard cameraGuard(camera->lock);
                            // "autoPowerOff" is in seconds, 60 by default: 1.5 gives 1500000 µs,
                            // and 0 or less turns power-off off.
                            const qint64 off = qint64(camera->world->getConfig()
                                                          .properties.value(QStringLiteral("autoPowerOff"), 60)
                                                          .toDouble() *
                                                      1e6);
                            if (!camera->session || off <= 0)
                                continue;
                            // With a 60 s delay and last activity at 0, the warning goes out at 60
                            // s and shutdown at 70 s. An edsTouch in between resets warnedUs and
                            // starts the count again.
                            if (camera->warnedUs < 0 && now - camera->lastActivityUs >= off) {
                                camera->warnedUs = now;
                                warn = true;
                            } else if (camera->warnedUs >= 0 && now - camera->warnedUs >= 10000000) {
                                camera->session = false;
                                camera->warnedUs = -1;
                                shut = true;
                            }
                        }
                        // Events are posted only after the camera lock is released.
                        if (warn)
                            edsDeliverState(camera, EdsEvent::WillSoonShutDown, 0);
                        if (shut)
                            edsDeliverState(camera, EdsEvent::Shutdown, 0);
                    }
                }
                guard.lock();
            }
            continue;
        }
        // The task runs without the lock so it can post further events and call into the library.
        Task task = std::move(theTasks.front());
        theTasks.pop_front();
        theBusy = true;
        guard.unlock();
        task(true);
        guard.lock();
        theBusy = false;
        theChanged.notify_all();
    }
    theThreadId = std::thread::id();
}

// Called under the camera's lock. Any activity cancels a pending warning.
void edsTouch(EdsSimCamera& aCamera)
{
    aCamera.lastActivityUs = edsWorld().clock().nowUs();
    aCamera.warnedUs = -1;
}

// Live view delivers while its mode is on and its output includes the computer.
void edsUpdateStreaming(EdsSimCamera& aCamera)
{
    // Example: with the session open and 0x501 at 1, 0x500 = 3 has bit 2 set and streams; 0x500 =
    // 1 does not. Called under the camera's lock.
    const bool wanted = aCamera.session && aCamera.properties[0x501] == 1 && (aCamera.properties[0x500] & 2) != 0;
    if (wanted == aCamera.streaming)
        return;
    aCamera.streaming = wanted;
    if (wanted) {
        VnRenderRequest render;
        render.outputSize = QSize(640, 480);
        render.exposureMs = aCamera.world->getConfig().referenceExposureMs;
        aCamera.world->setRequest(render);
        VnAppError error;
        // A failed start leaves streaming false, so the next update tries again.
        aCamera.streaming = aCamera.world->startStream(nullptr, error);
    } else {
        aCamera.world->stopStream();
    }
}

// The buffer and row step come from the world's layout for the requested size. False when no
// layout can be made or the render fails.
bool edsRender(EdsSimCamera& aCamera, const QSize& aSize, std::vector<uchar>& aRgb, int& aStep)
{
    VnRenderRequest render;
    render.outputSize = aSize;
    render.exposureMs = aCamera.world->getConfig().referenceExposureMs;
    VnFrameLayout layout;
    if (!VnWorldCamera::layout(aCamera.world->getConfig(), render, layout))
        return false;
    aRgb.resize(size_t(layout.size));
    aStep = layout.step;
    VnAppError error;
    return aCamera.world->render(render, 0, aRgb.data(), layout.size, error);
}

QByteArray edsJpeg(const uchar* aRgb, const QSize& aSize, int aStep, int aQuality)
{
    // QImage wraps aRgb without copying, so the buffer must outlive save. A failed save returns an
    // empty array.
    const QImage image(aRgb, aSize.width(), aSize.height(), aStep, QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", aQuality);
    return bytes;
}

// The item carries its single reference, which goes with the event it is delivered by.
EdsItemObject* edsNewItem(const std::shared_ptr<EdsSimCamera>& aCamera, const QString& aFile, const QByteArray& aBytes)
{
    auto* item = edsMake<EdsItemObject>();
    item->camera = aCamera;
    item->fileName = aFile;
    item->bytes = aBytes;
    return item;
}

// While hold is set, captures queue their items here instead of delivering them; holdItems(false)
// then delivers them in order.
struct EdsHeld
{
    std::mutex lock;
    bool hold = false;
    std::vector<std::pair<std::shared_ptr<EdsSimCamera>, std::pair<quint32, EdsItemObject*>>> items;
};

EdsHeld& edsHeld()
{
    static auto* held = new EdsHeld;
    return *held;
}

// A shutter release: the picture in the size and quality set, kept where the save target says,
// announced as a new item (0x204 on the card only, 0x208 to be transferred).
EdsError edsCapture(const std::shared_ptr<EdsSimCamera>& aCamera)
{
    // A capture fault is reported as a CaptureError state event, while the command itself
    // succeeds.
    if (edsFault(QStringLiteral("capture"))) {
        edsDeliverState(aCamera, EdsEvent::CaptureError, EdsResult::CommandFailed);
        return EdsResult::Ok;
    }
    quint32 quality = 0, target = 0;
    int number = 0;
    {
        std::lock_guard guard(aCamera->lock);
        quality = aCamera->properties[0x100];
        target = aCamera->properties[0xB];
        number = aCamera->nextFile++;
    }
    // 0x640F0F is RAW; other values carry size in bits 24-27 and quality in bits 16-19.
    const bool raw = quality == 0x640F0F;
    const int size = raw ? 0 : int((quality >> 24) & 0xF);
    const VnWorldCameraConfig& config = aCamera->world->getConfig();
    // Size 0 is the full sensor, 1 half, 2 a quarter, never under 16 pixels: a 1280 x 960 sensor
    // at 0x1130F0F gives 640 x 480. RAW is always full size.
    const QSize picture(std::max(16, config.sensorWidth >> std::min(size, 2)),
                        std::max(16, config.sensorHeight >> std::min(size, 2)));
    std::vector<uchar> rgb;
    int step = 0;
    if (!edsRender(*aCamera, picture, rgb, step))
        return EdsResult::InternalError;
    // Number 7 gives IMG_0007.JPG; past 9999 the name grows longer.
    const QString file = QStringLiteral("IMG_%1.%2").arg(number, 4, 10, QLatin1Char('0')).arg(raw ? "CR2" : "JPG");
    const QByteArray bytes = raw ? EdsRaw::encode(rgb.data(), picture.width(), picture.height(), step)
                                 : edsJpeg(rgb.data(), picture, step, ((quality >> 16) & 0xF) == 3 ? 90 : 70);
    // Target bit 1 keeps the file on the card, and bit 2 asks for a transfer; 3 does both.
    if (target & 1) {
        std::lock_guard guard(aCamera->lock);
        aCamera->card.append(file);
    }
    EdsItemObject* item = edsNewItem(aCamera, file, bytes);
    // Bit 2 decides the event: DirItemRequestTransfer when set, DirItemCreated otherwise.
    const quint32 event = (target & 2) ? EdsEvent::DirItemRequestTransfer : EdsEvent::DirItemCreated;
    {
        EdsHeld& held = edsHeld();
        std::lock_guard guard(held.lock);
        if (held.hold) {
            // The item's reference now rests in the held list until holdItems(false).
            held.items.push_back({aCamera, {event, item}});
            return EdsResult::Ok;
        }
    }
    edsDeliverObject(aCamera, event, item);
    return EdsResult::Ok;
}

bool edsInitialisedNow()
{
    std::lock_guard guard(edsInitLock());
    return edsInitialised > 0;
}

EdsCameraObject* edsCamera(EdsBaseRef aRef)
{
    return edsFind<EdsCameraObject>(aRef, Kind::Camera);
}

// Sets a handler; removing one waits until no call of it runs (unless asked from inside one).
template <class Handler>
EdsError edsSetHandler(EdsCameraRef aCamera, Handler aHandler, void* aContext, Handler EdsSimCamera::*aSlot,
                       void* EdsSimCamera::*aContextSlot, const char* aFault)
{
    // The handle is checked before the fault, so a bad handle always gives InvalidHandle.
    EdsCameraObject* camera = edsCamera(aCamera);
    if (!camera)
        return EdsResult::InvalidHandle;
    if (edsFault(QLatin1String(aFault)))
        return EdsResult::InternalError;
    EdsSimCamera& state = *camera->camera;
    std::unique_lock guard(state.lock);
    state.*aSlot = aHandler;
    state.*aContextSlot = aContext;
    // Removal waits so the caller may free its context once this returns. The event thread cannot
    // wait on its own running call, so it is exempt.
    if (!aHandler && !edsEvents().isEventThread())
        state.delivered.wait(guard, [&state] { return state.delivering == 0; });
    return EdsResult::Ok;
}

EdsError edsStreamWriteInSteps(EdsStreamObject& aStream, const uchar* aData, quint64 aSize)
{
    // Written in tenths, each followed by the progress reached.
    for (int tenth = 1; tenth <= 10; ++tenth) {
        // Splits the data by integer tenths: 25 bytes give pieces 0-2, 2-5, 5-7 and so on, each
        // byte written once. Progress goes 10, 20 .. 100, and an error stops the loop with no
        // further progress.
        const quint64 from = aSize * quint64(tenth - 1) / 10;
        const quint64 to = aSize * quint64(tenth) / 10;
        if (const EdsError result = aStream.write(aData + from, to - from); result != EdsResult::Ok)
            return result;
        aStream.progress(quint32(tenth * 10));
    }
    return EdsResult::Ok;
}

} // namespace

// --- The library's calls ------------------------------------------------------------------------------

EdsError EdsInitializeSDK()
{
    // The fault is taken before counting, so a failed initialisation is not counted.
    if (edsFault(QStringLiteral("initialize")))
        return EdsResult::InternalError;
    std::lock_guard guard(edsInitLock());
    // Only the first call starts the thread; nested calls only count.
    if (edsInitialised++ == 0)
        edsEvents().start();
    return EdsResult::Ok;
}

EdsError EdsTerminateSDK()
{
    if (edsFault(QStringLiteral("terminate")))
        return EdsResult::InternalError;
    std::lock_guard guard(edsInitLock());
    if (edsInitialised == 0)
        return EdsResult::NotInitialized;
    // Only the call that matches the first initialisation ends the library.
    if (--edsInitialised > 0)
        return EdsResult::Ok;
    // The library ends: events not yet delivered are dropped, sessions end, handlers are forgotten.
    edsEvents().stop();
    EdsCameras& cameras = edsCameras();
    std::lock_guard camerasGuard(cameras.lock);
    for (const auto& entry : cameras.known) {
        EdsSimCamera& camera = *entry.second;
        std::lock_guard cameraGuard(camera.lock);
        camera.session = false;
        // Runs under the camera's lock, so live view stops with the session.
        edsUpdateStreaming(camera);
        camera.objectHandler = nullptr;
        camera.stateHandler = nullptr;
        camera.locked = false;
    }
    return EdsResult::Ok;
}

EdsError EdsRetain(EdsBaseRef aRef)
{
    EdsRegistry& registry = edsRegistry();
    std::lock_guard guard(registry.lock);
    // An unknown or already deleted reference is refused.
    if (!aRef || !registry.live.count(aRef))
        return EdsResult::InvalidHandle;
    ++aRef->count;
    return EdsResult::Ok;
}

EdsError EdsRelease(EdsBaseRef aRef)
{
    EdsRegistry& registry = edsRegistry();
    {
        std::lock_guard guard(registry.lock);
        if (!aRef || !registry.live.count(aRef))
            return EdsResult::InvalidHandle;
        // The object leaves the registry under the lock and is deleted outside it.
        if (--aRef->count > 0)
            return EdsResult::Ok;
        registry.live.erase(aRef);
    }
    if (aRef->kind == Kind::EvfImage)
        EdsRelease(static_cast<EdsEvfObject*>(aRef)->stream);
    delete aRef;
    return EdsResult::Ok;
}

EdsError EdsGetCameraList(EdsCameraListRef* aList)
{
    if (!aList)
        return EdsResult::InvalidPointer;
    *aList = nullptr;
    // The list needs an initialised library, and the out pointer is cleared even when the call
    // fails.
    if (!edsInitialisedNow())
        return EdsResult::NotInitialized;
    if (edsFault(QStringLiteral("list")))
        return EdsResult::InternalError;
    auto* list = edsMake<EdsCameraListObject>();
    list->cameras = edsPlugged();
    *aList = list;
    return EdsResult::Ok;
}

EdsError EdsGetChildCount(EdsBaseRef aList, quint32* aCount)
{
    if (!aCount)
        return EdsResult::InvalidPointer;
    *aCount = 0;
    auto* list = edsFind<EdsCameraListObject>(aList, Kind::CameraList);
    if (!list)
        return EdsResult::InvalidHandle;
    if (edsFault(QStringLiteral("count")))
        return EdsResult::InternalError;
    *aCount = quint32(list->cameras.size());
    return EdsResult::Ok;
}

EdsError EdsGetChildAtIndex(EdsBaseRef aList, qint32 anIndex, EdsBaseRef* aChild)
{
    if (!aChild)
        return EdsResult::InvalidPointer;
    *aChild = nullptr;
    auto* list = edsFind<EdsCameraListObject>(aList, Kind::CameraList);
    if (!list)
        return EdsResult::InvalidHandle;
    // The index is checked before the fault is taken.
    if (anIndex < 0 || size_t(anIndex) >= list->cameras.size())
        return EdsResult::InvalidParameter;
    if (edsFault(QStringLiteral("child")))
        return EdsResult::InternalError;
    // Each call makes a new camera object with its own count; two objects for one camera share its
    // state.
    auto* camera = edsMake<EdsCameraObject>();
    camera->camera = list->cameras[size_t(anIndex)];
    *aChild = camera;
    return EdsResult::Ok;
}

EdsError EdsGetDeviceInfo(EdsCameraRef aCamera, EdsDeviceInfo* anInfo)
{
    if (!anInfo)
        return EdsResult::InvalidPointer;
    EdsCameraObject* camera = edsCamera(aCamera);
    if (!camera)
        return EdsResult::InvalidHandle;
    if (edsFault(QStringLiteral("info")))
        return EdsResult::InternalError;
    std::memset(anInfo, 0, sizeof(*anInfo));
    // The port name looks like "usb:2". The memset and the size - 1 copy keep both strings
    // terminated, cut at their field's length.
    const QByteArray port = QStringLiteral("usb:%1").arg(camera->camera->port).toLatin1();
    std::strncpy(anInfo->portName, port.constData(), sizeof(anInfo->portName) - 1);
    // A camera may describe itself otherwise than the world names it (an empty description, say).
    const QVariantMap& properties = camera->camera->world->getConfig().properties;
    // A "description" key overrides the name even when it is empty.
    const QString description = properties.contains(QStringLiteral("description"))
                                    ? properties.value(QStringLiteral("description")).toString()
                                    : camera->camera->name;
    const QByteArray name = description.toUtf8();
    std::strncpy(anInfo->description, name.constData(), sizeof(anInfo->description) - 1);
    anInfo->subType = 1;
    return EdsResult::Ok;
}

EdsError EdsSetObjectEventHandler(EdsCameraRef aCamera, quint32 anEvent, EdsObjectEventHandler aHandler, void* aContext)
{
    // Only a subscription to all events is supported; any other gives NotSupported.
    if (anEvent != EdsEvent::AllObjectEvents)
        return EdsResult::NotSupported;
    return edsSetHandler(aCamera, aHandler, aContext, &EdsSimCamera::objectHandler, &EdsSimCamera::objectContext,
                         "objectHandler");
}

EdsError EdsSetCameraStateEventHandler(EdsCameraRef aCamera, quint32 anEvent, EdsStateEventHandler aHandler,
                                       void* aContext)
{
    if (anEvent != EdsEvent::AllStateEvents)
        return EdsResult::NotSupported;
    return edsSetHandler(aCamera, aHandler, aContext, &EdsSimCamera::stateHandler, &EdsSimCamera::stateContext,
                         "stateHandler");
}

EdsError EdsOpenSession(EdsCameraRef aCamera)
{
    EdsCameraObject* camera = edsCamera(aCamera);
    if (!camera)
        return EdsResult::InvalidHandle;
    // The guard comes before the fault and plug checks, so a concurrent call is counted even when
    // it fails.
    EdsCallGuard call(*camera->camera);
    // An unplugged camera gives DeviceNotFound, the same as an open fault.
    if (edsFault(QStringLiteral("openSession")) || !camera->camera->world->isPlugged())
        return EdsResult::DeviceNotFound;
    std::lock_guard guard(camera->camera->lock);
    camera->camera->session = true;
    edsTouch(*camera->camera);
    return EdsResult::Ok;
}

EdsError EdsCloseSession(EdsCameraRef aCamera)
{
    EdsCameraObject* camera = edsCamera(aCamera);
    if (!camera)
        return EdsResult::InvalidHandle;
    EdsCallGuard call(*camera->camera);
    if (edsFault(QStringLiteral("closeSession")))
        return EdsResult::InternalError;
    std::lock_guard guard(camera->camera->lock);
    camera->camera->session = false;
    // Closing also clears the lock from the status commands and stops live view.
    camera->camera->locked = false;
    edsUpdateStreaming(*camera->camera);
    return EdsResult::Ok;
}

EdsError EdsSendCommand(EdsCameraRef aCamera, quint32 aCommand, qint32 aParameter)
{
    EdsCameraObject* camera = edsCamera(aCamera);
    if (!camera)
        return EdsResult::InvalidHandle;
    EdsCallGuard call(*camera->camera);
    {
        std::lock_guard guard(camera->camera->lock);
        // Recorded before the session check, so refused commands show in commands() too.
        camera->camera->commands.append({false, aCommand, aParameter});
        if (!camera->camera->session)
            return EdsResult::SessionNotOpen;
        edsTouch(*camera->camera);
    }
    if (edsFault(QStringLiteral("command")))
        return EdsResult::CommandFailed;
    // Command 0 takes a picture, 1 is accepted with no effect, and any other gives NotSupported.
    if (aCommand == 0)
        return edsCapture(camera->camera);
    if (aCommand == 1)
        return EdsResult::Ok;
    return EdsResult::NotSupported;
}

EdsError EdsSendStatusCommand(EdsCameraRef aCamera, quint32 aCommand, qint32 aParameter)
{
    EdsCameraObject* camera = edsCamera(aCamera);
    if (!camera)
        return EdsResult::InvalidHandle;
    EdsCallGuard call(*camera->camera);
    std::lock_guard guard(camera->camera->lock);
    // Recorded before the session check. Status command 0 sets locked and 1 clears it; others are
    // refused.
    camera->camera->commands.append({true, aCommand, aParameter});
    if (!camera->camera->session)
        return EdsResult::SessionNotOpen;
    if (aCommand > 1)
        return EdsResult::NotSupported;
    camera->camera->locked = aCommand == 0;
    return EdsResult::Ok;
}

EdsError EdsGetPropertyData(EdsBaseRef aRef, quint32 aProperty, qint32, quint32 aSize, void* aData)
{
    if (!aData)
        return EdsResult::InvalidPointer;
    EdsCameraObject* camera = edsCamera(aRef);
    if (!camera)
        return EdsResult::InvalidHandle;
    EdsCallGuard call(*camera->camera);
    // Only 4-byte values exist here; reads need no open session.
    if (aSize != 4)
        return EdsResult::InvalidParameter;
    if (edsFault(QStringLiteral("getProperty")))
        return EdsResult::InternalError;
    std::lock_guard guard(camera->camera->lock);
    const auto found = camera->camera->properties.find(aProperty);
    if (found == camera->camera->properties.end())
        return EdsResult::PropertyUnavailable;
    // Copied in host byte order.
    std::memcpy(aData, &found->second, 4);
    return EdsResult::Ok;
}

EdsError EdsSetPropertyData(EdsBaseRef aRef, quint32 aProperty, qint32, quint32 aSize, const void* aData)
{
    if (!aData)
        return EdsResult::InvalidPointer;
    EdsCameraObject* camera = edsCamera(aRef);
    if (!camera)
        return EdsResult::InvalidHandle;
    EdsCallGuard call(*camera->camera);
    if (aSize != 4)
        return EdsResult::InvalidParameter;
    quint32 value = 0;
    std::memcpy(&value, aData, 4);
    EdsSimCamera& state = *camera->camera;
    std::lock_guard guard(state.lock);
    // Recorded before the fault, session and value checks, so refused writes show in
    // propertyWrites too.
    state.writes.append({aProperty, value});
    // Either a fault for every write or one for a single property, named in lowercase hex without
    // a prefix (e.g. "setProperty.402").
    if (edsFault(QStringLiteral("setProperty")) || edsFault(QStringLiteral("setProperty.%1").arg(aProperty, 0, 16)))
        return EdsResult::InternalError;
    if (!state.session)
        return EdsResult::SessionNotOpen;
    bool accepted = false;
    switch (aProperty) {
    case 0x100: {
        const quint32 size = (value >> 24) & 0xF, quality = (value >> 16) & 0xF;
        accepted =
            value == 0x640F0F || ((value & ~0x0F0F0000u) == 0x100F0F && size <= 2 && quality >= 2 && quality <= 3);
        break;
    }
    case 0x402: {
        // ISO choices are the description's list, which setDescription can change.
        const auto& allowed = state.descriptions[0x402].first;
        accepted = allowed.contains(qint32(value));
        break;
    }
    case 0x404:
        accepted = value <= 3;
        break;
    case 0x500:
        accepted = value <= 3;
        break;
    case 0x501:
        accepted = value <= 1;
        break;
    case 0xB:
        accepted = value >= 1 && value <= 3;
        break;
    default:
        // Any other property, battery 0x8 among them, cannot be written.
        return EdsResult::PropertyUnavailable;
    }
    if (!accepted)
        return EdsResult::ValueRefused;
    state.properties[aProperty] = value;
    // A write counts as activity and may change the live view conditions, so both are refreshed.
    edsTouch(state);
    edsUpdateStreaming(state);
    return EdsResult::Ok;
}

EdsError EdsGetPropertyDesc(EdsBaseRef aRef, quint32 aProperty, EdsPropertyDesc* aDesc)
{
    if (!aDesc)
        return EdsResult::InvalidPointer;
    EdsCameraObject* camera = edsCamera(aRef);
    if (!camera)
        return EdsResult::InvalidHandle;
    EdsCallGuard call(*camera->camera);
    if (edsFault(QStringLiteral("desc")))
        return EdsResult::InternalError;
    std::lock_guard guard(camera->camera->lock);
    const auto found = camera->camera->descriptions.find(aProperty);
    if (found == camera->camera->descriptions.end())
        return EdsResult::PropertyUnavailable;
    std::memset(aDesc, 0, sizeof(*aDesc));
    // Every description is reported with form 1 and access 1.
    aDesc->form = 1;
    aDesc->access = 1;
    const QList<qint32>& values = found->second.first;
    // At most 128 values are copied. The count is the description's own when not negative, so
    // setDescription can report more than are stored; 200 values with -1 report 128.
    const int stored = int(std::min<qsizetype>(values.size(), 128));
    for (int i = 0; i < stored; ++i)
        aDesc->values[i] = values[i];
    aDesc->count = found->second.second >= 0 ? found->second.second : stored;
    return EdsResult::Ok;
}

EdsError EdsCreateMemoryStream(quint64 aSize, EdsStreamRef* aStream)
{
    if (!aStream)
        return EdsResult::InvalidPointer;
    *aStream = nullptr;
    // More than 2 GiB is refused; the size only reserves, and the stream grows as it is written.
    if (aSize > (quint64(1) << 31))
        return EdsResult::OutOfMemory;
    auto* stream = edsMake<EdsStreamObject>();
    stream->grown.reserve(qsizetype(aSize));
    *aStream = stream;
    return EdsResult::Ok;
}

EdsError EdsCreateMemoryStreamFromPointer(void* aBuffer, quint64 aSize, EdsStreamRef* aStream)
{
    if (!aStream || !aBuffer)
        return EdsResult::InvalidPointer;
    *aStream = nullptr;
    auto* stream = edsMake<EdsStreamObject>();
    stream->external = static_cast<uchar*>(aBuffer);
    // The buffer stays the caller's; writes stop at aSize.
    stream->capacity = aSize;
    *aStream = stream;
    return EdsResult::Ok;
}

EdsError EdsSeek(EdsStreamRef aStream, qint64 anOffset, quint32 anOrigin)
{
    auto* stream = edsFind<EdsStreamObject>(aStream, Kind::Stream);
    if (!stream)
        return EdsResult::InvalidHandle;
    std::lock_guard guard(stream->lock);
    // Origin 0 is the current position, 1 the start and 2 the end, and the target must lie within
    // 0 .. length. With length 100, origin 2 and offset -10 give 90.
    const qint64 base = anOrigin == 0 ? qint64(stream->position) : anOrigin == 1 ? 0 : qint64(stream->length);
    if (anOrigin > 2 || base + anOffset < 0 || quint64(base + anOffset) > stream->length)
        return EdsResult::InvalidParameter;
    stream->position = quint64(base + anOffset);
    return EdsResult::Ok;
}

EdsError EdsGetLength(EdsStreamRef aStream, quint32* aLength)
{
    if (!aLength)
        return EdsResult::InvalidPointer;
    auto* stream = edsFind<EdsStreamObject>(aStream, Kind::Stream);
    if (!stream)
        return EdsResult::InvalidHandle;
    std::lock_guard guard(stream->lock);
    *aLength = quint32(std::min<quint64>(stream->length, 0xFFFFFFFFu));
    return EdsResult::Ok;
}

EdsError EdsRead(EdsStreamRef aStream, quint64 aSize, void* aBuffer, quint64* aRead)
{
    if (!aBuffer || !aRead)
        return EdsResult::InvalidPointer;
    *aRead = 0;
    auto* stream = edsFind<EdsStreamObject>(aStream, Kind::Stream);
    if (!stream)
        return EdsResult::InvalidHandle;
    if (edsFault(QStringLiteral("read")))
        return EdsResult::InternalError;
    // The shortRead fault halves the count, so the read ends early with StreamEnd.
    const bool cut = edsFault(QStringLiteral("shortRead"));
    std::lock_guard guard(stream->lock);
    // write, seek and clear keep position no greater than length, so this cannot underflow.
    quint64 count = std::min(aSize, stream->length - stream->position);
    if (cut)
        count /= 2;
    std::memcpy(aBuffer, stream->bytes() + stream->position, size_t(count));
    stream->position += count;
    *aRead = count;
    // StreamEnd whenever fewer bytes than asked are read, including a read of zero at the end.
    return count < aSize ? EdsResult::StreamEnd : EdsResult::Ok;
}

EdsError EdsSetProgressCallback(EdsBaseRef aRef, EdsProgressCallback aCallback, quint32, void* aContext)
{
    auto* stream = edsFind<EdsStreamObject>(aRef, Kind::Stream);
    if (!stream)
        return EdsResult::InvalidHandle;
    std::lock_guard guard(stream->lock);
    stream->callback = aCallback;
    // The context is cleared with the callback, so no stale context outlives it.
    stream->context = aCallback ? aContext : nullptr;
    return EdsResult::Ok;
}

EdsError EdsCreateEvfImageRef(EdsStreamRef aStream, EdsEvfImageRef* anImage)
{
    if (!anImage)
        return EdsResult::InvalidPointer;
    *anImage = nullptr;
    auto* stream = edsFind<EdsStreamObject>(aStream, Kind::Stream);
    if (!stream)
        return EdsResult::InvalidHandle;
    if (edsFault(QStringLiteral("createEvf")))
        return EdsResult::InternalError;
    // The image holds its own reference to the stream, which EdsRelease gives back when the image
    // is deleted.
    EdsRetain(stream);
    auto* image = edsMake<EdsEvfObject>();
    image->stream = stream;
    *anImage = image;
    return EdsResult::Ok;
}

EdsError EdsDownloadEvfImage(EdsCameraRef aCamera, EdsEvfImageRef anImage)
{
    EdsCameraObject* camera = edsCamera(aCamera);
    auto* image = edsFind<EdsEvfObject>(anImage, Kind::EvfImage);
    if (!camera || !image)
        return EdsResult::InvalidHandle;
    EdsCallGuard call(*camera->camera);
    std::shared_ptr<VnWorldCamera> world;
    {
        std::lock_guard guard(camera->camera->lock);
        if (!camera->camera->session)
            return EdsResult::SessionNotOpen;
        // Until live view streams, a download gives ObjectNotReady.
        if (!camera->camera->streaming)
            return EdsResult::ObjectNotReady;
        world = camera->camera->world;
    }
    if (edsFault(QStringLiteral("evf")))
        return EdsResult::InternalError;
    VnWorldFrame frame;
    if (!world->grab(frame, 0))
        return EdsResult::ObjectNotReady;
    const QByteArray jpeg = edsJpeg(frame.data, QSize(frame.width, frame.height), frame.step, 80);
    // Each frame replaces the stream's content from the start, as a JPEG of quality 80.
    image->stream->clear();
    return image->stream->write(reinterpret_cast<const uchar*>(jpeg.constData()), quint64(jpeg.size()));
}

EdsError EdsGetDirectoryItemInfo(EdsDirectoryItemRef anItem, EdsDirectoryItemInfo* anInfo)
{
    if (!anInfo)
        return EdsResult::InvalidPointer;
    auto* item = edsFind<EdsItemObject>(anItem, Kind::Item);
    if (!item)
        return EdsResult::InvalidHandle;
    if (edsFault(QStringLiteral("itemInfo")))
        return EdsResult::InternalError;
    std::memset(anInfo, 0, sizeof(*anInfo));
    // The size is truncated to 32 bits.
    anInfo->size = quint32(item->bytes.size());
    const QByteArray name = item->fileName.toLatin1();
    std::strncpy(anInfo->fileName, name.constData(), sizeof(anInfo->fileName) - 1);
    return EdsResult::Ok;
}

EdsError EdsDownload(EdsDirectoryItemRef anItem, quint64 aSize, EdsStreamRef aStream)
{
    auto* item = edsFind<EdsItemObject>(anItem, Kind::Item);
    auto* stream = edsFind<EdsStreamObject>(aStream, Kind::Stream);
    if (!item || !stream)
        return EdsResult::InvalidHandle;
    if (edsFault(QStringLiteral("download")))
        return EdsResult::InternalError;
    // Asking for more than the file writes the whole file, and no more.
    const quint64 size = std::min<quint64>(aSize, quint64(item->bytes.size()));
    return edsStreamWriteInSteps(*stream, reinterpret_cast<const uchar*>(item->bytes.constData()), size);
}

EdsError EdsDownloadComplete(EdsDirectoryItemRef anItem)
{
    auto* item = edsFind<EdsItemObject>(anItem, Kind::Item);
    if (!item)
        return EdsResult::InvalidHandle;
    // Completion and cancellation are only counted for completedItems and cancelledItems.
    std::lock_guard guard(item->camera->lock);
    ++item->camera->completed;
    return EdsResult::Ok;
}

EdsError EdsDownloadCancel(EdsDirectoryItemRef anItem)
{
    auto* item = edsFind<EdsItemObject>(anItem, Kind::Item);
    if (!item)
        return EdsResult::InvalidHandle;
    std::lock_guard guard(item->camera->lock);
    ++item->camera->cancelled;
    return EdsResult::Ok;
}

EdsError EdsDeleteDirectoryItem(EdsDirectoryItemRef anItem)
{
    auto* item = edsFind<EdsItemObject>(anItem, Kind::Item);
    if (!item)
        return EdsResult::InvalidHandle;
    if (edsFault(QStringLiteral("delete")))
        return EdsResult::InternalError;
    std::lock_guard guard(item->camera->lock);
    // Only a file on the card can be deleted: a transfer-only item, or one already deleted, gives
    // InvalidParameter.
    if (!item->camera->card.removeOne(item->fileName))
        return EdsResult::InvalidParameter;
    return EdsResult::Ok;
}

EdsError EdsCreateImageRef(EdsStreamRef aStream, EdsImageRef* anImage)
{
    if (!anImage)
        return EdsResult::InvalidPointer;
    *anImage = nullptr;
    auto* stream = edsFind<EdsStreamObject>(aStream, Kind::Stream);
    if (!stream)
        return EdsResult::InvalidHandle;
    if (edsFault(QStringLiteral("createImage")))
        return EdsResult::InternalError;
    EdsRaw::Picture picture;
    {
        std::lock_guard guard(stream->lock);
        // Decodes from the current position to the end, so after a download the caller must seek
        // back to the start. A stream that is not a whole RAW file gives NotSupported.
        if (!EdsRaw::decode(stream->bytes() + stream->position, qint64(stream->length - stream->position), picture))
            return EdsResult::NotSupported;
    }
    auto* image = edsMake<EdsImageObject>();
    image->picture = std::move(picture);
    *anImage = image;
    return EdsResult::Ok;
}

EdsError EdsGetImageInfo(EdsImageRef anImage, quint32 aSource, EdsImageInfo* anInfo)
{
    if (!anInfo)
        return EdsResult::InvalidPointer;
    auto* image = edsFind<EdsImageObject>(anImage, Kind::Image);
    if (!image)
        return EdsResult::InvalidHandle;
    if (aSource != EdsImage::SourceRawFullView)
        return EdsResult::NotSupported;
    *anInfo = {image->picture.width, image->picture.height, 3, 8};
    return EdsResult::Ok;
}

EdsError EdsGetImage(EdsImageRef anImage, quint32 aSource, quint32 aTarget, EdsRect aRect, EdsSize aSize,
                     EdsStreamRef aStream)
{
    auto* image = edsFind<EdsImageObject>(anImage, Kind::Image);
    auto* stream = edsFind<EdsStreamObject>(aStream, Kind::Stream);
    if (!image || !stream)
        return EdsResult::InvalidHandle;
    const EdsRaw::Picture& picture = image->picture;
    // The whole picture at its own size is all the simulated cameras convert.
    if (aSource != EdsImage::SourceRawFullView || aTarget != EdsImage::TargetRgb8 || aRect.x != 0 || aRect.y != 0 ||
        aRect.width != qint32(picture.width) || aRect.height != qint32(picture.height) || aSize.width != aRect.width ||
        aSize.height != aRect.height)
        return EdsResult::NotSupported;
    if (edsFault(QStringLiteral("getImage")))
        return EdsResult::InternalError;
    // Writes the packed rows in tenths, with progress, like a download.
    return edsStreamWriteInSteps(*stream, picture.rgb.data(), quint64(picture.rgb.size()));
}

// --- The simulation's side ----------------------------------------------------------------------------

namespace EdsSimulation {

// A 1280 x 960 camera tagged with this library's name.
VnWorldCameraConfig defaultCamera()
{
    VnWorldCameraConfig config;
    config.sdk = Library;
    config.name = QStringLiteral("Canon EOS 450D");
    config.sensorWidth = 1280;
    config.sensorHeight = 960;
    return config;
}

int liveReferences()
{
    EdsRegistry& registry = edsRegistry();
    std::lock_guard guard(registry.lock);
    // Counts objects made and not yet deleted, whatever their kind.
    return int(registry.live.size());
}

int initialisations()
{
    std::lock_guard guard(edsInitLock());
    return edsInitialised;
}

int concurrentCalls()
{
    return edsViolations.load();
}

// Runs aRead under the named camera's lock, and also serves the writers below. aDefault is
// returned when no plugged camera has that name.
template <class Result, class Read> Result edsRead(const QString& aCamera, Result aDefault, Read aRead)
{
    const std::shared_ptr<EdsSimCamera> camera = edsCameraNamed(aCamera);
    if (!camera)
        return aDefault;
    std::lock_guard guard(camera->lock);
    return aRead(*camera);
}

QList<Command> commands(const QString& aCamera)
{
    return edsRead(aCamera, QList<Command>(), [](EdsSimCamera& aState) { return aState.commands; });
}

void clearCommands(const QString& aCamera)
{
    edsRead(aCamera, 0, [](EdsSimCamera& aState) {
        aState.commands.clear();
        aState.writes.clear();
        return 0;
    });
}

QList<QPair<quint32, quint32>> propertyWrites(const QString& aCamera)
{
    return edsRead(aCamera, QList<QPair<quint32, quint32>>(), [](EdsSimCamera& aState) { return aState.writes; });
}

quint32 property(const QString& aCamera, quint32 aProperty)
{
    // operator[] stores 0 for an unknown property, which EdsGetPropertyData then finds.
    return edsRead(aCamera, quint32(0), [aProperty](EdsSimCamera& aState) { return aState.properties[aProperty]; });
}

void setProperty(const QString& aCamera, quint32 aProperty, quint32 aValue)
{
    edsRead(aCamera, 0, [aProperty, aValue](EdsSimCamera& aState) {
        aState.properties[aProperty] = aValue;
        // Skips the value checks, faults, write record and activity, but re-evaluates live view
        // like a library write.
        edsUpdateStreaming(aState);
        return 0;
    });
}

void setDescription(const QString& aCamera, quint32 aProperty, const QList<qint32>& aValues, int aCount)
{
    edsRead(aCamera, 0, [&](EdsSimCamera& aState) {
        // An aCount of -1 reports as many values as are stored.
        aState.descriptions[aProperty] = {aValues, aCount};
        return 0;
    });
}

bool isSessionOpen(const QString& aCamera)
{
    return edsRead(aCamera, false, [](EdsSimCamera& aState) { return aState.session; });
}

bool isLocked(const QString& aCamera)
{
    return edsRead(aCamera, false, [](EdsSimCamera& aState) { return aState.locked; });
}

bool isLive(const QString& aCamera)
{
    return edsRead(aCamera, false, [](EdsSimCamera& aState) { return aState.streaming; });
}

QStringList cardFiles(const QString& aCamera)
{
    return edsRead(aCamera, QStringList(), [](EdsSimCamera& aState) { return aState.card; });
}

int cancelledItems(const QString& aCamera)
{
    return edsRead(aCamera, 0, [](EdsSimCamera& aState) { return aState.cancelled; });
}

int completedItems(const QString& aCamera)
{
    return edsRead(aCamera, 0, [](EdsSimCamera& aState) { return aState.completed; });
}

void sendStateEvent(const QString& aCamera, quint32 anEvent, quint32 aData)
{
    if (const std::shared_ptr<EdsSimCamera> camera = edsCameraNamed(aCamera))
        edsDeliverState(camera, anEvent, aData);
}

void sendObjectEvent(const QString& aCamera, quint32 anEvent)
{
    if (const std::shared_ptr<EdsSimCamera> camera = edsCameraNamed(aCamera))
        edsDeliverObject(camera, anEvent, edsNewItem(camera, QStringLiteral("IMG_9999.JPG"), QByteArray(16, 'x')));
}

EdsBaseRef makeItem(const QString& aCamera, const QString& aFileName, const QByteArray& aBytes)
{
    const std::shared_ptr<EdsSimCamera> camera = edsCameraNamed(aCamera);
    // The caller owns the item's one reference.
    return camera ? edsNewItem(camera, aFileName, aBytes) : nullptr;
}

void flushEvents()
{
    // Returns once every queued event has been handled, or once the library has ended.
    edsEvents().flush();
}

void holdItems(bool aHold)
{
    // Releasing a hold delivers the queued items in order, outside the lock; setting it again
    // delivers nothing.
    decltype(EdsHeld::items) items;
    {
        EdsHeld& held = edsHeld();
        std::lock_guard guard(held.lock);
        held.hold = aHold;
        if (!aHold)
            items.swap(held.items);
    }
    for (const auto& [camera, event] : items)
        edsDeliverObject(camera, event.first, event.second);
}

} // namespace EdsSimulation
