/*
 * Simulates a camera remote-control library's C-style calls on top of the device world. Every PR_
 * call works on the one PrLibrary under its mutex, can be turned into a GeneralError by an
 * injected fault named "prsdk.<call>" or "prsdk.<call>.<camera>", and answers in byte layouts
 * written with VnPtpData. One PrCamera per world camera keeps the properties, pictures and written
 * values, and every camera object (PrObject, reached by handle) made for that camera shares it.
 * The calls go in this order: PR_StartSDK, PR_GetDeviceList, PR_CreateCameraObject with a record
 * from that list, PR_ConnectCamera, and PR_InitiateReleaseControl before the viewfinder or a
 * release. Events from a release or an unplug are queued for one delivery thread, which starts
 * with the first queued event and ends when the last callback is cleared; the PrsdkSimulation
 * functions let tests read and steer this state.
 */
#include "Prsdk.h"

#include "PrsdkSimulation.h"
#include "VnDeviceWorld.h"
#include "VnPtpData.h"

#include <QBuffer>
#include <QImage>
#include <QMap>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace PrsdkResult;

// Set on the thread that delivers events: a callback may clear callbacks without waiting for itself.
thread_local bool prDelivering = false;

VnDeviceWorld& prWorld()
{
    return VnDeviceWorld::instance();
}

// A fault for every camera ("prsdk.<call>") or for the one named ("prsdk.<call>.<name>").
bool prFault(const char* aCall, const QString& aCamera = QString())
{
    const QString name = QStringLiteral("prsdk.") + QLatin1String(aCall);
    // The camera's own fault is asked first. When it is true, || does not ask the general one.
    // With an empty camera name only the general fault is asked.
    return (!aCamera.isEmpty() && prWorld().takeFault(name + QLatin1Char('.') + aCamera)) || prWorld().takeFault(name);
}

// Wraps the caller's RGB888 rows (aStep bytes apart) in a QImage without copying them, so aData
// only needs to live through this call. It then writes a JPEG at quality 90 into a byte array.
QByteArray prJpeg(const uchar* aData, int aWidth, int aHeight, int aStep)
{
    const QImage image(aData, aWidth, aHeight, aStep, QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// One device property: its type code, which VnPtpData::widthOf turns into a byte width, and its
// current value. For form 1, values holds minimum, maximum and step; for form 2 it holds the
// allowed values.
struct PrProperty
{
    quint16 type = 0x0002; // unsigned 8 bits
    quint32 current = 0;
    int form = 0; // 1 range (minimum, maximum, step), 2 enumeration
    QList<quint32> values;
    QByteArray override; // answered in place of the description when not empty
};

PrProperty prProperty(quint16 aType, quint32 aValue, int aForm, const QList<quint32>& aValues)
{
    PrProperty property;
    property.type = aType;
    property.current = aValue;
    property.form = aForm;
    property.values = aValues;
    return property;
}

// The state a camera keeps while it is plugged in, whichever camera object reaches it.
struct PrCamera
{
    std::shared_ptr<VnWorldCamera> world;
    QString name;
    QMap<quint16, PrProperty> properties;
    QMap<PrObjectHandle, QByteArray> pictures;
    QByteArray lastPicture;
    // Picture handles start here and grow by one with each release. They are never reused while
    // this state lives.
    PrObjectHandle nextPicture = 0x20001;
    // Each accepted PR_SetDevicePropValue, in order, read back through PrsdkSimulation::written.
    QList<QPair<quint16, quint32>> written;

    // The name is taken from the config once. The codes inserted here are the only ones the
    // property calls answer; any other code gets NotSupported. Zoom position is the one range
    // property (0 to 8, step 1).
    explicit PrCamera(std::shared_ptr<VnWorldCamera> aWorld) : world(std::move(aWorld)), name(world->getConfig().name)
    {
        properties.insert(0xD008, prProperty(0x0002, 0, 2, {0, 1, 2}));             // image size
        properties.insert(0xD006, prProperty(0x0002, 3, 2, {1, 2, 3, 5}));          // quality
        properties.insert(0xD00A, prProperty(0x0002, 0, 2, {0, 1, 2}));             // flash
        properties.insert(0xD011, prProperty(0x0002, 1, 2, {1, 3, 5}));             // focus range
        properties.insert(0xD01C, prProperty(0x0004, 0, 2, {0, 0x48, 0x50, 0x58})); // ISO
        properties.insert(0xD003, prProperty(0x0006, 1, 2, {1, 2, 3, 4}));          // battery
        properties.insert(0xD02A, prProperty(0x0004, 0, 1, {0, 8, 1}));             // zoom position
        properties.insert(0xD036, prProperty(0x0002, 3, 2, {1, 2, 3}));             // camera output
        properties.insert(0xD029, prProperty(0x0004, 2, 2, {2, 10}));               // capture transfer mode
    }

    // Layout: code (16 bits), type (16 bits), the byte 1, the current value twice at the type's
    // width, the form byte, then a 16-bit count for an enumeration only, then the values. Example:
    // quality has one-byte values, current 3 and four choices, so it takes 2+2+1+1+1+1+2+4 = 14
    // bytes.
    QByteArray describe(quint16 aCode, const PrProperty& aProperty) const
    {
        if (!aProperty.override.isEmpty())
            return aProperty.override;
        const int width = VnPtpData::widthOf(aProperty.type);
        VnPtpData::Writer writer;
        writer.put16(aCode).put16(aProperty.type).put8(1);
        writer.putNumber(aProperty.current, width).putNumber(aProperty.current, width);
        writer.put8(quint8(aProperty.form));
        QList<quint32> values = aProperty.values;
        // The "zoommax0" fault sets the range maximum (index 1) to zero in this answer only,
        // because values is a copy.
        if (aProperty.form == 1 && aCode == 0xD02A && prFault("zoommax0", name))
            values[1] = 0;
        if (aProperty.form == 2)
            writer.put16(quint16(values.size()));
        for (quint32 value : values)
            writer.putNumber(value, width);
        return writer.bytes();
    }
};

// A camera object the library made for a device record.
struct PrObject
{
    PrCameraHandle handle = 0;
    std::shared_ptr<PrCamera> camera;
    // Set by PR_ConnectCamera and cleared by a disconnect or an unplug. find() with aConnected
    // turns it away as NotConnected.
    bool connected = false;
    // Needed by the viewfinder start and by a release. A disconnect or an unplug clears it.
    bool releaseControl = false;
    PrEventCallback eventCallback = nullptr;
    void* eventContext = nullptr;
    bool viewFinder = false;
    PrViewFinderCallback viewFinderCallback = nullptr;
    void* viewFinderContext = nullptr;
};

// The library: its camera objects, the cameras' states and the thread that delivers the cameras'
// events. Made once and kept to process end.
class PrLibrary
{
public:
    // Never deleted, so the plug listener and the delivery thread, which both capture this, keep a
    // live object. Like any function-local static, it is made only once.
    static PrLibrary& instance()
    {
        static PrLibrary* library = new PrLibrary();
        return *library;
    }

    // Guards every field here, including the private event queue, the thread and the running set.
    std::mutex lock;
    // One condition variable serves the event queue, the end of running callbacks, the transfer
    // hold and the transfer count. Each change is followed by notify_all.
    std::condition_variable changed;
    bool started = false;
    std::map<PrCameraHandle, std::shared_ptr<PrObject>> objects;
    // Object handles start at 0x1000 and are never reused in the process.
    PrCameraHandle nextHandle = 0x1000;
    // Keyed by the world camera's address and rebuilt on each knownCameras() call.
    std::map<VnWorldCamera*, std::shared_ptr<PrCamera>> cameras;
    // Set through holdTransfers. Download chunks wait while it is true.
    bool holding = false;
    // The number of PR_RC_GetReleasedData calls running now.
    int transfers = 0;

    // The state of every camera the world knows now, in the world's order. Needs the lock.
    QList<std::shared_ptr<PrCamera>> knownCameras()
    {
        // Keeps state only for cameras the world still lists. A camera that leaves the list and
        // comes back starts again with default properties and no pictures. An object still holds
        // its own shared_ptr, so the state it points to stays alive, detached from this map.
        const auto known = prWorld().knownCameras(PrsdkSimulation::Library);
        std::map<VnWorldCamera*, std::shared_ptr<PrCamera>> kept;
        QList<std::shared_ptr<PrCamera>> result;
        for (const auto& world : known) {
            // operator[] inserts an empty pointer for a camera not seen before.
            std::shared_ptr<PrCamera>& state = cameras[world.get()];
            // If a new world camera reuses the address of a gone one, the shared_ptr differs, so
            // it gets fresh state and not the old camera's.
            if (!state || state->world != world)
                state = std::make_shared<PrCamera>(world);
            kept[world.get()] = state;
            result.append(state);
        }
        cameras = std::move(kept);
        return result;
    }
    // Takes the lock itself, and std::mutex is not recursive, so callers must not hold it. With
    // several cameras of one name, the first in world order wins.
    std::shared_ptr<PrCamera> camera(const QString& aName)
    {
        std::lock_guard guard(lock);
        for (const auto& camera : knownCameras())
            if (camera->name == aName)
                return camera;
        return nullptr;
    }

    // The object of a handle, checked the way each call needs it, and the call's injected fault
    // (aCall, for every camera or for this one). Needs the lock.
    PrResult find(PrCameraHandle aHandle, bool aConnected, std::shared_ptr<PrObject>& anObject,
                  const char* aCall = nullptr)
    {
        // The checks run in a fixed order, so the first failure decides the answer: NotStarted,
        // InvalidHandle, DeviceOffline, NotConnected. The fault is asked only when aCall is given
        // and every check has passed, and anObject is filled only on Ok.
        anObject.reset();
        if (!started)
            return NotStarted;
        const auto found = objects.find(aHandle);
        if (found == objects.end())
            return InvalidHandle;
        if (!found->second->camera->world->isPlugged())
            return DeviceOffline;
        if (aConnected && !found->second->connected)
            return NotConnected;
        if (aCall && prFault(aCall, found->second->camera->name))
            return GeneralError;
        anObject = found->second;
        return Ok;
    }

    // --- Events ----------------------------------------------------------------------------------
    void post(PrCameraHandle aHandle, quint16 aCode, quint32 aParameter)
    {
        // The event container is 16 bytes: a 32-bit length of 16, a 16-bit 4, the event code, a
        // 32-bit zero and the 32-bit parameter (4+2+2+4+4).
        VnPtpData::Writer container;
        container.put32(16).put16(4).put16(aCode).put32(0).put32(aParameter);
        {
            std::lock_guard guard(lock);
            const auto found = objects.find(aHandle);
            if (found == objects.end() || !found->second->eventCallback)
                return; // nobody listens
            theEvents.emplace_back(aHandle, container.bytes());
            if (!theThread.joinable()) {
                // The generation ties the new thread to this run. clearCallback raises it to make
                // that thread return.
                const quint64 generation = ++theGeneration;
                theThread = std::thread([this, generation] { deliver(generation); });
            }
        }
        changed.notify_all();
    }
    // Takes the callback of an object away; when this is not the delivering thread, returns only
    // once no call of it runs. Needs the lock (in aGuard).
    void clearCallback(std::unique_lock<std::mutex>& aGuard, PrObject& anObject)
    {
        anObject.eventCallback = nullptr;
        anObject.eventContext = nullptr;
        // On the delivering thread the running set holds this very handle, so waiting would never
        // end. That thread also cannot join itself, so this path skips the wait and the thread's
        // end.
        if (prDelivering)
            return;
        // Waiting releases the lock, so deliver() can take it back, finish the call and erase its
        // handle.
        changed.wait(aGuard, [&] { return theRunning.count(anObject.handle) == 0; });
        // The thread ends with the last callback, so that nothing of the library runs on idle.
        for (const auto& [handle, object] : objects)
            if (object->eventCallback)
                return;
        if (!theThread.joinable())
            return;
        // Events still queued are dropped. The thread is moved out so that a later post() sees no
        // joinable thread and starts one with a new generation.
        ++theGeneration; // the thread ends; one that a later event starts has a generation of its own
        theEvents.clear();
        std::thread ending = std::move(theThread);
        // deliver() needs the lock to see the new generation and return, so the lock is released
        // before the join and taken back after it.
        aGuard.unlock();
        changed.notify_all();
        ending.join();
        aGuard.lock();
    }
    // Counts the objects that hold a callback now, under the lock.
    int callbacks()
    {
        std::lock_guard guard(lock);
        return int(
            std::count_if(objects.begin(), objects.end(), [](const auto& e) { return e.second->eventCallback; }));
    }

    // --- Downloads ---------------------------------------------------------------------------------
    // Before each chunk of a held download: waits (two seconds at most) for the hold to end.
    void waitWhileHeld()
    {
        // Returns after two seconds even if the hold is still on, and the chunk is then sent
        // anyway.
        std::unique_lock guard(lock);
        changed.wait_for(guard, std::chrono::seconds(2), [this] { return !holding; });
    }

private:
    // Handles are gathered under the lock and posted after it is released, because post() takes
    // the lock itself.
    PrLibrary()
    {
        // Unplugging tells every object of the camera that has a callback; its calls fail from
        // then on (the world ends its viewfinder stream).
        prWorld().addPlugListener(PrsdkSimulation::Library, [this](const QString& aName, bool aPlugged) {
            // Plugging a camera in changes nothing here.
            if (aPlugged)
                return;
            QList<PrCameraHandle> handles;
            {
                std::lock_guard guard(lock);
                for (const auto& [handle, object] : objects)
                    if (object->camera->name == aName) {
                        object->viewFinder = false;
                        object->connected = false;
                        object->releaseControl = false;
                        if (object->eventCallback)
                            handles.append(handle);
                    }
            }
            for (PrCameraHandle handle : handles)
                post(handle, PrsdkLayout::EventDisconnected, 0);
        });
    }

    // Runs until its generation is replaced. An event whose object is gone, or no longer has a
    // callback, is dropped when it comes up.
    void deliver(quint64 aGeneration)
    {
        prDelivering = true;
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return theGeneration != aGeneration || !theEvents.empty(); });
            if (theGeneration != aGeneration)
                return;
            // Copied before pop_front, because the front element is destroyed by the pop.
            const auto [handle, container] = theEvents.front();
            theEvents.pop_front();
            const auto found = objects.find(handle);
            if (found == objects.end() || !found->second->eventCallback)
                continue;
            // The callback and its context are copied under the lock, so clearing them while the
            // call runs does not change this call.
            const PrEventCallback callback = found->second->eventCallback;
            void* context = found->second->eventContext;
            // The handle stays in the running set while the call runs. clearCallback waits for it
            // to leave.
            const auto running = theRunning.insert(handle);
            // The callback runs without the lock, so it can call library functions that take the
            // lock.
            guard.unlock();
            callback(handle, context, container.constData());
            guard.lock();
            theRunning.erase(running);
            changed.notify_all();
        }
    }

    std::deque<std::pair<PrCameraHandle, QByteArray>> theEvents;
    std::thread theThread;
    quint64 theGeneration = 0;
    std::multiset<PrCameraHandle> theRunning; // callbacks being called now
};

PrLibrary& prLibrary()
{
    return PrLibrary::instance();
}

// Writes a fixed header, the operation, event and property code arrays, two format arrays, then
// the manufacturer, model, version and serial strings. Property codes come in ascending order,
// because QMap iterates its keys sorted. The serial is the config's "serial" property, with a
// default when it is missing.
QByteArray prDeviceInfo(const PrCamera& aCamera)
{
    QList<quint16> properties;
    for (auto it = aCamera.properties.constBegin(); it != aCamera.properties.constEnd(); ++it)
        properties.append(it.key());
    VnPtpData::Writer writer;
    writer.put16(100).put32(11).put16(100).putString(QStringLiteral("Canon PTP Extensions"));
    writer.put16(0);
    writer.putArray16({0x1001, 0x1014, 0x1015, 0x1016, 0x9008, 0x9009});
    writer.putArray16({PrsdkLayout::EventReleaseError, PrsdkLayout::EventReleasedData, PrsdkLayout::EventDisconnected});
    writer.putArray16(properties);
    writer.putArray16({0x3801});
    writer.putArray16({0x3801});
    writer.putString(QStringLiteral("Canon Inc."));
    // The "emptyname" fault writes an empty model string.
    writer.putString(prFault("emptyname", aCamera.name) ? QString() : aCamera.name);
    writer.putString(QStringLiteral("1-1.0.0.0"));
    writer.putString(
        aCamera.world->getConfig().properties.value(QStringLiteral("serial"), QStringLiteral("0000000001")).toString());
    return writer.bytes();
}

// The picture a release takes: the specimen at the image size set, as a JPEG.
QByteArray prPicture(PrCamera& aCamera, quint32 anImageSize)
{
    // Image size 0, 1 or 2 picks the size from this table, and any larger value falls back to 640
    // by 480. For example, 1 gives 1024 by 768. A failed layout or render returns an empty array.
    static const QSize sizes[] = {{1280, 960}, {1024, 768}, {640, 480}};
    VnRenderRequest render;
    render.outputSize = anImageSize < 3 ? sizes[anImageSize] : sizes[2];
    render.exposureMs = aCamera.world->getConfig().referenceExposureMs;
    VnFrameLayout layout;
    if (!VnWorldCamera::layout(aCamera.world->getConfig(), render, layout))
        return QByteArray();
    const std::shared_ptr<VnWorldBuffer> buffer = prWorld().acquireBuffer(layout.size);
    VnAppError error;
    if (!aCamera.world->render(render, 0, buffer->data(), layout.size, error))
        return QByteArray();
    return prJpeg(buffer->data(), layout.width, layout.height, layout.step);
}

// Copies only when the whole answer fits, and then sets *aSize to its length. Otherwise it sets
// *aSize to 0 and copies nothing. Example: a 14-byte description into a 10-byte buffer gives false
// and a size of 0.
bool prCopyOut(const QByteArray& aBytes, quint32* aSize, uchar* aBuffer)
{
    if (quint32(aBytes.size()) > *aSize) {
        *aSize = 0;
        return false;
    }
    std::memcpy(aBuffer, aBytes.constData(), size_t(aBytes.size()));
    *aSize = quint32(aBytes.size());
    return true;
}

} // namespace

// --- The library's calls ---------------------------------------------------------------------------

PrResult PR_StartSDK()
{
    // The fault is asked before the lock is taken. Starting again while already started answers
    // Ok.
    if (prFault("StartSDK"))
        return GeneralError;
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    library.started = true;
    return Ok;
}

// Only clears the flag. Objects, callbacks and streams stay, and every later call that goes
// through find() answers NotStarted until the next start.
PrResult PR_FinishSDK()
{
    if (prFault("FinishSDK"))
        return GeneralError;
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    if (!library.started)
        return NotStarted;
    library.started = false;
    return Ok;
}

PrResult PR_GetDeviceList(quint32* aSize, uchar* aBuffer)
{
    if (!aSize || !aBuffer)
        return InvalidParameter;
    if (prFault("GetDeviceList"))
        return GeneralError;
    // Asks the world for this library's cameras, handing it the default camera config, before the
    // list is read.
    prWorld().cameras(PrsdkSimulation::Library, PrsdkSimulation::defaultCamera());
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    if (!library.started)
        return NotStarted;
    const QList<std::shared_ptr<PrCamera>> known = library.knownCameras();
    VnPtpData::Writer list;
    QByteArray records;
    quint32 count = 0;
    // place is the index in the world's full list, unplugged cameras included, so places can skip
    // numbers. Example: of three known cameras with the middle one unplugged, the count is 2 and
    // the places are 0 and 2.
    for (qsizetype place = 0; place < known.size(); ++place) {
        if (!known[place]->world->isPlugged())
            continue;
        // A record: the camera's place in the world's list, then its name in UTF-16, closed by zero.
        QByteArray record(PrsdkLayout::DeviceRecordSize, '\0');
        VnPtpData::Writer head;
        head.put32(quint32(place));
        // Names longer than 256 UTF-16 units are cut. The zero-filled record supplies the closing
        // zero.
        for (QChar c : known[place]->name.left(256))
            head.put16(c.unicode());
        std::memcpy(record.data(), head.bytes().constData(), size_t(head.bytes().size()));
        records.append(record);
        ++count;
    }
    // The "listcount" fault writes 0xFFFF as the count while the records stay as they are. The
    // answer is a 32-bit count followed by the fixed-size records.
    list.put32(prFault("listcount") ? 0xFFFF : count).putBytes(records);
    return prCopyOut(list.bytes(), aSize, aBuffer) ? Ok : BufferTooSmall;
}

// Reads the place and the name back from a record that PR_GetDeviceList gave. Each call makes a
// new object, even for the same camera, and all objects of one camera share its PrCamera.
PrResult PR_CreateCameraObject(const uchar* aRecord, PrCameraHandle* aCamera)
{
    if (!aRecord || !aCamera)
        return InvalidParameter;
    *aCamera = 0;
    VnPtpData::Reader reader(aRecord, PrsdkLayout::DeviceRecordSize);
    const quint32 place = reader.get32();
    QString name;
    // The name ends at a zero unit or when the reader runs past the record.
    for (quint16 c = reader.get16(); c != 0 && reader.ok(); c = reader.get16())
        name.append(QChar(c));
    if (prFault("CreateCameraObject", name))
        return GeneralError;
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    if (!library.started)
        return NotStarted;
    const QList<std::shared_ptr<PrCamera>> known = library.knownCameras();
    // The camera at that place must still have the record's name, so a record from a list taken
    // before the world's list changed is turned away.
    if (place >= quint32(known.size()) || known[place]->name != name)
        return InvalidParameter;
    if (!known[place]->world->isPlugged())
        return DeviceOffline;
    auto object = std::make_shared<PrObject>();
    object->handle = library.nextHandle++;
    object->camera = known[place];
    library.objects[object->handle] = object;
    *aCamera = object->handle;
    return Ok;
}

namespace {

// The viewfinder of an object ends; returns once no frame callback runs.
void prStopViewFinder(const std::shared_ptr<PrObject>& anObject)
{
    // The world's stream is stopped without the library lock. The flag is cleared after it has
    // stopped.
    anObject->camera->world->stopStream();
    std::lock_guard guard(prLibrary().lock);
    anObject->viewFinder = false;
}

} // namespace

// Does not check that the library is started, so objects can still be destroyed after
// PR_FinishSDK.
PrResult PR_DestroyCameraObject(PrCameraHandle aCamera)
{
    PrLibrary& library = prLibrary();
    std::shared_ptr<PrObject> object;
    bool viewFinder = false;
    {
        std::lock_guard guard(library.lock);
        const auto found = library.objects.find(aCamera);
        if (found == library.objects.end())
            return InvalidHandle;
        object = found->second;
        viewFinder = object->viewFinder;
    }
    if (viewFinder)
        prStopViewFinder(object);
    // clearCallback may wait for a running callback and join the delivery thread before the object
    // leaves the map.
    std::unique_lock guard(library.lock);
    library.clearCallback(guard, *object);
    library.objects.erase(aCamera);
    return Ok;
}

// Connecting an object that is already connected answers Ok again.
PrResult PR_ConnectCamera(PrCameraHandle aCamera)
{
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    std::shared_ptr<PrObject> object;
    if (const PrResult result = library.find(aCamera, false, object, "ConnectCamera"); result != Ok)
        return result;
    object->connected = true;
    return Ok;
}

// Does not need a connection, so disconnecting an object that is not connected answers Ok. The
// event callback stays in place.
PrResult PR_DisconnectCamera(PrCameraHandle aCamera)
{
    PrLibrary& library = prLibrary();
    std::shared_ptr<PrObject> object;
    bool viewFinder = false;
    {
        std::lock_guard guard(library.lock);
        if (const PrResult result = library.find(aCamera, false, object, "DisconnectCamera"); result != Ok)
            return result;
        object->connected = false;
        object->releaseControl = false;
        viewFinder = object->viewFinder;
    }
    // A camera that is not connected sends no frames.
    if (viewFinder)
        prStopViewFinder(object);
    return Ok;
}

PrResult PR_GetDeviceInfo(PrCameraHandle aCamera, quint32* aSize, uchar* aBuffer)
{
    if (!aSize || !aBuffer)
        return InvalidParameter;
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    std::shared_ptr<PrObject> object;
    if (const PrResult result = library.find(aCamera, true, object, "GetDeviceInfo"); result != Ok)
        return result;
    return prCopyOut(prDeviceInfo(*object->camera), aSize, aBuffer) ? Ok : BufferTooSmall;
}

// Does not need a connection. A new callback replaces the earlier one. Events posted while no
// callback was set were dropped and are not replayed.
PrResult PR_SetEventCallBack(PrCameraHandle aCamera, void* aContext, PrEventCallback aCallback)
{
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    std::shared_ptr<PrObject> object;
    if (const PrResult result = library.find(aCamera, false, object, "SetEventCallBack"); result != Ok)
        return result;
    // The handle checks and the fault come before this check, so a null callback on a bad handle
    // reports the handle error.
    if (!aCallback)
        return InvalidParameter;
    object->eventCallback = aCallback;
    object->eventContext = aContext;
    return Ok;
}

// Only the handle's existence is checked: no start, plug or fault check. Clearing an object
// without a callback can still end the delivery thread when no other callback is left.
PrResult PR_ClearEventCallBack(PrCameraHandle aCamera)
{
    PrLibrary& library = prLibrary();
    std::unique_lock guard(library.lock);
    const auto found = library.objects.find(aCamera);
    if (found == library.objects.end())
        return InvalidHandle;
    const std::shared_ptr<PrObject> object = found->second;
    library.clearCallback(guard, *object);
    return Ok;
}

namespace {

// The fault's name depends on the direction. Only the flag changes, and a running viewfinder is
// left as it is.
PrResult prReleaseControl(PrCameraHandle aCamera, bool on)
{
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    std::shared_ptr<PrObject> object;
    if (const PrResult result =
            library.find(aCamera, true, object, on ? "InitiateReleaseControl" : "TerminateReleaseControl");
        result != Ok)
        return result;
    object->releaseControl = on;
    return Ok;
}

} // namespace

PrResult PR_InitiateReleaseControl(PrCameraHandle aCamera)
{
    return prReleaseControl(aCamera, true);
}

PrResult PR_TerminateReleaseControl(PrCameraHandle aCamera)
{
    return prReleaseControl(aCamera, false);
}

PrResult PR_RC_StartViewFinder(PrCameraHandle aCamera, void* aContext, PrViewFinderCallback aCallback)
{
    PrLibrary& library = prLibrary();
    std::shared_ptr<PrObject> object;
    {
        std::lock_guard guard(library.lock);
        if (const PrResult result = library.find(aCamera, true, object, "RC_StartViewFinder"); result != Ok)
            return result;
        // A start needs release control, and a null callback is refused.
        if (!aCallback || !object->releaseControl)
            return InvalidParameter;
        if (object->viewFinder)
            return GeneralError; // one viewfinder per camera: terminate it first
        object->viewFinderCallback = aCallback;
        object->viewFinderContext = aContext;
    }
    VnWorldCamera& world = *object->camera->world;
    VnRenderRequest render;
    // Viewfinder frames are 320 by 240, taken at the camera's reference exposure.
    render.outputSize = QSize(320, 240);
    render.exposureMs = world.getConfig().referenceExposureMs;
    world.setRequest(render);
    // The callback and its context stay as they are while the stream runs: a new pair needs a new
    // start, which needs the stream ended first.
    const PrViewFinderCallback callback = aCallback;
    VnAppError error;
    // The frame lambda captures the callback, the context and the handle by value, not the object.
    // Each frame is encoded to JPEG and passed on on whatever thread the world delivers it from.
    const bool streaming = world.startStream(
        [callback, aContext, aCamera](const VnWorldFrame& aFrame) {
            const QByteArray jpeg = prJpeg(aFrame.data, aFrame.width, aFrame.height, aFrame.step);
            callback(aCamera, aContext, quint32(jpeg.size()), jpeg.constData());
        },
        error);
    // If the stream cannot start, viewFinder stays false and GeneralError is returned.
    if (!streaming)
        return GeneralError;
    std::lock_guard guard(library.lock);
    object->viewFinder = true;
    return Ok;
}

// Needs a connection. With no viewfinder running it still answers Ok.
PrResult PR_RC_TermViewFinder(PrCameraHandle aCamera)
{
    PrLibrary& library = prLibrary();
    std::shared_ptr<PrObject> object;
    bool viewFinder = false;
    {
        std::lock_guard guard(library.lock);
        if (const PrResult result = library.find(aCamera, true, object, "RC_TermViewFinder"); result != Ok)
            return result;
        viewFinder = object->viewFinder;
    }
    if (viewFinder)
        prStopViewFinder(object);
    return Ok;
}

PrResult PR_GetDevicePropValue(PrCameraHandle aCamera, quint16 aCode, quint32* aSize, void* aValue)
{
    if (!aSize || !aValue)
        return InvalidParameter;
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    std::shared_ptr<PrObject> object;
    if (const PrResult result = library.find(aCamera, true, object, "GetDevicePropValue"); result != Ok)
        return result;
    const auto found = object->camera->properties.constFind(aCode);
    if (found == object->camera->properties.constEnd())
        return NotSupported;
    // The value is written at the width of the property's type. A buffer smaller than that gives
    // BufferTooSmall.
    const QByteArray bytes = VnPtpData::Writer().putNumber(found->current, VnPtpData::widthOf(found->type)).bytes();
    return prCopyOut(bytes, aSize, static_cast<uchar*>(aValue)) ? Ok : BufferTooSmall;
}

PrResult PR_SetDevicePropValue(PrCameraHandle aCamera, quint16 aCode, quint32 aSize, const void* aValue)
{
    if (!aValue)
        return InvalidParameter;
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    std::shared_ptr<PrObject> object;
    if (const PrResult result = library.find(aCamera, true, object, "SetDevicePropValue"); result != Ok)
        return result;
    const auto found = object->camera->properties.find(aCode);
    if (found == object->camera->properties.end())
        return NotSupported;
    // The size must equal the type's width exactly. Example: two bytes for a one-byte property
    // gives InvalidParameter.
    if (aSize != quint32(VnPtpData::widthOf(found->type)))
        return InvalidParameter;
    VnPtpData::Reader reader(static_cast<const uchar*>(aValue), aSize);
    // Any value of the right width is stored, whether or not it is among the property's values or
    // inside its range.
    found->current = reader.getNumber(int(aSize));
    object->camera->written.append({aCode, found->current});
    return Ok;
}

// A description set through setDescription is returned as it is, in place of the built one.
PrResult PR_GetDevicePropDesc(PrCameraHandle aCamera, quint16 aCode, quint32* aSize, uchar* aBuffer)
{
    if (!aSize || !aBuffer)
        return InvalidParameter;
    PrLibrary& library = prLibrary();
    std::lock_guard guard(library.lock);
    std::shared_ptr<PrObject> object;
    if (const PrResult result = library.find(aCamera, true, object, "GetDevicePropDesc"); result != Ok)
        return result;
    const auto found = object->camera->properties.constFind(aCode);
    if (found == object->camera->properties.constEnd())
        return NotSupported;
    return prCopyOut(object->camera->describe(aCode, *found), aSize, aBuffer) ? Ok : BufferTooSmall;
}

PrResult PR_RC_Release(PrCameraHandle aCamera)
{
    PrLibrary& library = prLibrary();
    std::shared_ptr<PrObject> object;
    quint32 imageSize = 0;
    {
        std::lock_guard guard(library.lock);
        if (const PrResult result = library.find(aCamera, true, object, "RC_Release"); result != Ok)
            return result;
        if (!object->releaseControl)
            return NotConnected;
        // The image size is read under the lock, and the picture is rendered after the lock is
        // released.
        imageSize = object->camera->properties.value(0xD008).current;
    }
    // The "noreleased" fault answers Ok with no picture and no event. The "releaseerror" fault
    // posts a release-error event instead of a picture.
    if (prFault("noreleased", object->camera->name))
        return Ok;
    if (prFault("releaseerror", object->camera->name)) {
        library.post(aCamera, PrsdkLayout::EventReleaseError, 0);
        return Ok;
    }
    // An empty render result is still stored and announced like any other picture.
    const QByteArray picture = prPicture(*object->camera, imageSize);
    PrObjectHandle handle = 0;
    {
        std::lock_guard guard(library.lock);
        handle = object->camera->nextPicture++;
        object->camera->pictures.insert(handle, picture);
        object->camera->lastPicture = picture;
    }
    // The event's parameter is the picture's handle, which PR_RC_GetReleasedData expects. If no
    // callback is set the event is dropped, but the picture stays stored.
    library.post(aCamera, PrsdkLayout::EventReleasedData, handle);
    return Ok;
}

PrResult PR_RC_GetReleasedData(PrCameraHandle aCamera, PrObjectHandle anObject, quint16 anEventCode, quint32 aChunkSize,
                               void* aContext, PrReleasedDataCallback aCallback)
{
    if (!aCallback || aChunkSize == 0 || anEventCode != PrsdkLayout::EventReleasedData)
        return InvalidParameter;
    PrLibrary& library = prLibrary();
    std::shared_ptr<PrObject> object;
    QByteArray picture;
    {
        std::lock_guard guard(library.lock);
        if (const PrResult result = library.find(aCamera, true, object, "RC_GetReleasedData"); result != Ok)
            return result;
        const auto found = object->camera->pictures.constFind(anObject);
        if (found == object->camera->pictures.constEnd())
            return NoSuchObject;
        picture = *found;
        ++library.transfers;
    }
    // The callback gets Start, then one Data message per chunk, then End. A picture of zero bytes
    // skips the loop, so no division by zero happens, and goes straight to End.
    const quint32 size = quint32(picture.size());
    // The Start message carries a 64-byte header with the picture's size in bytes 20 to 23. The
    // "noheader" fault passes null in its place.
    QByteArray header(64, '\0');
    const QByteArray announced = VnPtpData::Writer().put32(size).bytes();
    std::memcpy(header.data() + 20, announced.constData(), 4);
    PrProgress progress;
    progress.message = PrProgress::Start;
    progress.data = prFault("noheader", object->camera->name) ? nullptr : header.constData();
    aCallback(aCamera, anObject, aContext, &progress);
    PrResult result = Ok;
    // Example: 1000 bytes in chunks of 300 give lengths of 300, 300, 300 and 100, and percentages
    // of 30, 60, 90 and 100.
    for (quint32 offset = 0; offset < size;) {
        // Each chunk first waits out a hold, then checks the object again: started, handle,
        // plugged and connected. No fault is asked here.
        library.waitWhileHeld();
        {
            std::lock_guard guard(library.lock);
            std::shared_ptr<PrObject> still;
            result = library.find(aCamera, true, still);
        }
        if (result != Ok)
            break;
        progress = PrProgress();
        progress.message = PrProgress::Data;
        progress.offset = offset;
        progress.length = std::min(aChunkSize, size - offset);
        progress.data = picture.constData() + offset;
        offset += progress.length;
        progress.percentComplete = quint32(quint64(offset) * 100 / size);
        aCallback(aCamera, anObject, aContext, &progress);
    }
    // After a failed check there is no End message, the picture stays stored, and that check's
    // result is returned.
    if (result == Ok) {
        progress = PrProgress();
        progress.message = PrProgress::End;
        progress.percentComplete = 100;
        aCallback(aCamera, anObject, aContext, &progress);
    }
    std::lock_guard guard(library.lock);
    // A picture is removed only after a full download, so a second download of the same handle
    // answers NoSuchObject.
    if (result == Ok)
        object->camera->pictures.remove(anObject);
    --library.transfers;
    library.changed.notify_all();
    return result;
}

// --- The simulated side ------------------------------------------------------------------------------

namespace PrsdkSimulation {

// The simulated camera this library offers by default. Its 1280 by 960 sensor matches the largest
// picture size.
VnWorldCameraConfig defaultCamera()
{
    VnWorldCameraConfig config;
    config.sdk = Library;
    config.name = QStringLiteral("Canon PowerShot G7");
    config.sensorWidth = 1280;
    config.sensorHeight = 960;
    config.colour = true;
    config.bits = 8;
    config.pixelSize = 1.0;
    config.minIntervalMs = 66.0;
    return config;
}

// Each of these finds the camera by name first, because camera() takes the lock itself, and then
// reads or writes under the lock. An unknown name gives an empty or zero answer, or changes
// nothing.
QList<QPair<quint16, quint32>> written(const QString& aCamera)
{
    const auto camera = prLibrary().camera(aCamera);
    std::lock_guard guard(prLibrary().lock);
    return camera ? camera->written : QList<QPair<quint16, quint32>>();
}

void clearWritten(const QString& aCamera)
{
    const auto camera = prLibrary().camera(aCamera);
    std::lock_guard guard(prLibrary().lock);
    if (camera)
        camera->written.clear();
}

quint32 value(const QString& aCamera, quint16 aCode)
{
    const auto camera = prLibrary().camera(aCamera);
    std::lock_guard guard(prLibrary().lock);
    return camera ? camera->properties.value(aCode).current : 0;
}

// Only codes the camera already has can be changed. Nothing new is added.
void setValue(const QString& aCamera, quint16 aCode, quint32 aValue)
{
    const auto camera = prLibrary().camera(aCamera);
    std::lock_guard guard(prLibrary().lock);
    if (camera && camera->properties.contains(aCode))
        camera->properties[aCode].current = aValue;
}

// Empty bytes bring back the built description.
void setDescription(const QString& aCamera, quint16 aCode, const QByteArray& aBytes)
{
    const auto camera = prLibrary().camera(aCamera);
    std::lock_guard guard(prLibrary().lock);
    if (camera && camera->properties.contains(aCode))
        camera->properties[aCode].override = aBytes;
}

// True when any object of that camera name has a running viewfinder.
bool viewFinderRunning(const QString& aCamera)
{
    std::lock_guard guard(prLibrary().lock);
    for (const auto& [handle, object] : prLibrary().objects)
        if (object->camera->name == aCamera && object->viewFinder)
            return true;
    return false;
}

// Pictures released but not yet fully downloaded.
int objectsHeld(const QString& aCamera)
{
    const auto camera = prLibrary().camera(aCamera);
    std::lock_guard guard(prLibrary().lock);
    return camera ? int(camera->pictures.size()) : 0;
}

QByteArray lastPicture(const QString& aCamera)
{
    const auto camera = prLibrary().camera(aCamera);
    std::lock_guard guard(prLibrary().lock);
    return camera ? camera->lastPicture : QByteArray();
}

// The notify lets download chunks that wait in waitWhileHeld go on at once when the hold ends.
void holdTransfers(bool aHold)
{
    {
        std::lock_guard guard(prLibrary().lock);
        prLibrary().holding = aHold;
    }
    prLibrary().changed.notify_all();
}

int transfersRunning()
{
    std::lock_guard guard(prLibrary().lock);
    return prLibrary().transfers;
}

bool started()
{
    std::lock_guard guard(prLibrary().lock);
    return prLibrary().started;
}

int cameraObjects()
{
    std::lock_guard guard(prLibrary().lock);
    return int(prLibrary().objects.size());
}

// Counts connected objects, not cameras: two connected objects of one camera count twice.
int connections()
{
    std::lock_guard guard(prLibrary().lock);
    return int(std::count_if(prLibrary().objects.begin(), prLibrary().objects.end(),
                             [](const auto& anEntry) { return anEntry.second->connected; }));
}

int eventCallbacks()
{
    return prLibrary().callbacks();
}

} // namespace PrsdkSimulation
