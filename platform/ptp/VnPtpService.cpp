/*
 * Simulates a PTP camera service on top of the device world, answering raw escape requests from
 * simulated cameras and delivering plug and picture events to subscribers. A process-wide
 * PtpService keeps one VnPtpCamera per world camera, the cookie table, the session count and the
 * subscriber list. A separate thread started on the first subscription hands those events out. A
 * caller goes manager, then device, then channel, then escape; each VnPtpCamera decodes the
 * request, answers it from its properties, pictures and event queue, and logs it. The functions in
 * VnPtpSimulation let tests inspect and steer that state, including a hold that stalls
 * partial-object replies.
 */
#include "VnPtpService.h"

#include "VnDeviceWorld.h"
#include "VnPtpData.h"
#include "VnPtpSimulation.h"

#include <QBuffer>
#include <QImage>
#include <QMap>
#include <QVariantList>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

VnDeviceWorld& ptpWorld()
{
    return VnDeviceWorld::instance();
}

// Each thread gets a tag of its own the first time it asks; objects remember the tag of the
// thread whose session they belong to.
quint64 ptpThreadTag()
{
    static std::atomic<quint64> next{1};
    // Tags start at 1, so a stored tag of 0 matches no thread.
    thread_local const quint64 tag = next++;
    return tag;
}

// Each fault name is looked up with the "ptp." prefix, so "busy" is taken as "ptp.busy".
bool ptpFault(const QString& aName)
{
    return ptpWorld().takeFault(QStringLiteral("ptp.") + aName);
}

// Gives four zero-padded lowercase hex digits, e.g. 0x101B gives "101b", so per-operation fault
// names read like "escape.101b".
QString ptpOpName(quint16 anOperation)
{
    return QStringLiteral("%1").arg(anOperation, 4, 16, QLatin1Char('0'));
}

void ptpPut16(QByteArray& aBytes, quint16 aValue)
{
    aBytes.append(VnPtpData::Writer().put16(aValue).bytes());
}

void ptpPut32(QByteArray& aBytes, quint32 aValue)
{
    aBytes.append(VnPtpData::Writer().put32(aValue).bytes());
}

QByteArray ptpNumber(quint32 aValue, int aWidth)
{
    return VnPtpData::Writer().putNumber(aValue, aWidth).bytes();
}

QByteArray ptpString(const QString& aText)
{
    return VnPtpData::Writer().putString(aText).bytes();
}

QString ptpStringText(const QByteArray& aBytes)
{
    if (aBytes.isEmpty())
        return QString();
    // The first byte is the character count and UTF-16 little-endian units follow; the count is
    // capped by the units the bytes really hold. Example: {3, 'a', 0, 'b', 0} gives count min(3,
    // 2) = 2 and text "ab"; a zero unit ends the text early.
    const int count = std::min<int>(uchar(aBytes[0]), int((aBytes.size() - 1) / 2));
    QString text;
    for (int i = 0; i < count; ++i) {
        const quint16 c = quint16(uchar(aBytes[1 + 2 * i]) | (uchar(aBytes[2 + 2 * i]) << 8));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

int ptpWidthOf(quint16 aType)
{
    return VnPtpData::widthOf(aType);
}

struct PtpProperty
{
    quint16 type = 0;
    QByteArray factory;
    QByteArray current;
    // The form decides what ptpDescribe appends after the current value.
    int form = 0;             // 0 none, 1 range (minimum, maximum, step), 2 enumeration
    QList<QByteArray> values; // encoded like current
    QByteArray override;      // answered in place of the description when not empty
};

// Lays out code, type, a byte 1, factory and current values, then the form byte. Only enumerations
// get a 16-bit count before their values; a range's three values follow with no count, and form 0
// adds nothing. A non-empty override is answered as it stands instead.
QByteArray ptpDescribe(quint16 aCode, const PtpProperty& aProperty)
{
    if (!aProperty.override.isEmpty())
        return aProperty.override;
    QByteArray bytes;
    ptpPut16(bytes, aCode);
    ptpPut16(bytes, aProperty.type);
    bytes.append(char(1));
    bytes.append(aProperty.factory).append(aProperty.current);
    bytes.append(char(aProperty.form));
    if (aProperty.form == 2)
        ptpPut16(bytes, quint16(aProperty.values.size()));
    if (aProperty.form != 0)
        for (const QByteArray& value : aProperty.values)
            bytes.append(value);
    return bytes;
}

// Factory, current and every listed value are encoded at the width of aType, so all of them share
// one length.
PtpProperty ptpNumeric(quint16 aType, quint32 aValue, int aForm, const QList<quint32>& aValues)
{
    PtpProperty property;
    property.type = aType;
    property.factory = property.current = ptpNumber(aValue, ptpWidthOf(aType));
    property.form = aForm;
    for (quint32 value : aValues)
        property.values.append(ptpNumber(value, ptpWidthOf(aType)));
    return property;
}

// Reads the frame as packed 8-bit RGB rows of aFrame.step bytes and encodes it at quality 90; if
// saving fails the bytes stay empty.
QByteArray ptpJpeg(const VnWorldFrame& aFrame)
{
    const QImage image(aFrame.data, aFrame.width, aFrame.height, aFrame.step, QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The hold on partial-object replies (VnPtpSimulation::holdTransfers).
struct PtpHold
{
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
};
// Heap-allocated and never deleted, so waiters in respond can still reach it during process exit.
PtpHold& ptpHold()
{
    static PtpHold* hold = new PtpHold();
    return *hold;
}

// Starts as Ok with no data; the handlers only change what differs.
struct PtpReply
{
    quint16 code = VnPtpSimulation::Response::Ok;
    QByteArray data;
};

// An empty id takes the events of every device.
struct PtpSubscriber
{
    QString id;
    VnPtpEventHandler handler;
};

} // namespace

// One simulated camera: its world camera, its properties, its pictures and its pending events.
struct VnPtpCamera
{
    std::shared_ptr<VnWorldCamera> world;
    QString id;
    QString name;

    std::mutex lock;
    QMap<quint16, PtpProperty> properties;
    QMap<quint32, QByteArray> objects;
    QMap<quint32, int> partialReplies; // replies sent per object, for the chunk pattern
    // Each capture takes the next handle; objects are kept by handle in ascending order.
    quint32 nextHandle = 0x10001;
    // Pairs of event code and object handle, drained by the pending-events operation.
    std::deque<std::pair<quint16, quint32>> events;
    // Every escape is logged here, including those refused because the camera is unplugged.
    QList<VnPtpSimulation::Request> requests;
    // Set by the start-live operation once the world stream starts; liveImage refuses to grab
    // while it is false.
    bool live = false;

    VnPtpCamera(std::shared_ptr<VnWorldCamera> aCamera, const QString& anId);
    qint32 escape(const uchar* aRequest, int aRequestSize, uchar* aResponse, int aResponseSize, int* aReturned);
    PtpReply respond(quint16 anOperation, const quint32* aParameters, const QByteArray& aData, int aMaxData);
    PtpReply liveImage();
    PtpReply capture(quint16 anEvent);
    // Reads a named property of the world camera's configuration; an absent name gives an invalid
    // QVariant, whose toString, toList and toInt are empty or zero.
    QVariant setting(const char* aName) const { return world->getConfig().properties.value(QLatin1String(aName)); }
};

namespace {

// The process-wide service: the cameras' simulation state, the cookie table, the sessions and the
// subscriptions with the thread that delivers their events. Made once and kept to process end.
class PtpService
{
public:
    static PtpService& instance()
    {
        static PtpService* service = new PtpService();
        return *service;
    }

    // The simulation state of every camera known to the world, with its identifier.
    QList<std::shared_ptr<VnPtpCamera>> cameras(bool aPluggedOnly)
    {
        // The world is asked with the default configuration before the known list is read.
        ptpWorld().cameras(VnPtpSimulation::Library, VnPtpSimulation::defaultCamera());
        const auto known = ptpWorld().knownCameras(VnPtpSimulation::Library);
        QList<std::shared_ptr<VnPtpCamera>> result;
        std::lock_guard guard(theLock);
        std::map<VnWorldCamera*, std::shared_ptr<VnPtpCamera>> kept;
        for (qsizetype place = 0; place < known.size(); ++place) {
            const std::shared_ptr<VnWorldCamera>& camera = known[place];
            // A state is reused only while its world camera is the same object; a new camera at a
            // reused address gets a fresh state.
            std::shared_ptr<VnPtpCamera>& state = theCameras[camera.get()];
            if (!state || state->world != camera) {
                QString id = camera->getConfig().properties.value(QStringLiteral("id")).toString();
                // Without a configured id, the camera's place in the known list gives a four-digit
                // suffix, e.g. place 3 gives "\0003".
                if (id.isEmpty())
                    id = QStringLiteral("{6BDD1FC6-810F-11D0-BEC7-08002BE2092F}\\%1")
                             .arg(place, 4, 10, QLatin1Char('0'));
                state = std::make_shared<VnPtpCamera>(camera, id);
            }
            kept[camera.get()] = state;
            if (!aPluggedOnly || camera->isPlugged())
                result.append(state);
        }
        theCameras = std::move(kept); // states of cameras the world no longer has are dropped
        return result;
    }
    // With an empty id the match is by name, which is how the simulation calls find a camera.
    std::shared_ptr<VnPtpCamera> camera(const QString& anId, const QString& aName = QString())
    {
        for (const auto& camera : cameras(false))
            if ((!anId.isEmpty() && camera->id == anId) || (anId.isEmpty() && camera->name == aName))
                return camera;
        return nullptr;
    }

    // Sessions and cookies.
    void sessionOpened(int aDelta)
    {
        std::lock_guard guard(theLock);
        theSessions += aDelta;
    }
    quint32 registerCookie(const std::shared_ptr<VnPtpCamera>& aCamera)
    {
        std::lock_guard guard(theLock);
        // Cookies count up from 0x100 and live in one table for the whole process, so any session
        // can revoke or look up any cookie.
        const quint32 cookie = theNextCookie++;
        theCookies.insert(cookie, aCamera);
        return cookie;
    }
    bool revokeCookie(quint32 aCookie)
    {
        std::lock_guard guard(theLock);
        return theCookies.remove(aCookie) > 0;
    }
    std::shared_ptr<VnPtpCamera> cookie(quint32 aCookie)
    {
        std::lock_guard guard(theLock);
        return theCookies.value(aCookie);
    }
    int sessions()
    {
        std::lock_guard guard(theLock);
        return theSessions;
    }
    int cookies()
    {
        std::lock_guard guard(theLock);
        return int(theCookies.size());
    }

    // Subscriptions. Start and stop of the delivering thread are serialised by theThreadLock;
    // handlers must not subscribe or revoke (they only hand the event on).
    int subscribe(const QString& anId, VnPtpEventHandler aHandler)
    {
        // Lock order is theThreadLock, then theLock, in both subscribe and revoke, which keeps the
        // two from deadlocking.
        std::lock_guard threadGuard(theThreadLock);
        addPlugListener();
        std::lock_guard guard(theLock);
        const int id = theNextSubscription++;
        theSubscribers[id] = PtpSubscriber{anId, std::move(aHandler)};
        if (!theThread.joinable()) {
            theStop = false;
            theThread = std::thread([this] { deliver(); });
            // deliver sets the real tag under theLock, which this call still holds, so its write
            // always lands after this reset.
            theThreadTag = 0;
        }
        return id;
    }
    void revoke(int anId)
    {
        std::unique_lock threadGuard(theThreadLock);
        std::unique_lock guard(theLock);
        theSubscribers.erase(anId);
        // Waiting here would wait on the very handler making this call, and joining would join the
        // calling thread.
        if (theThreadTag == ptpThreadTag())
            return; // revoked from inside its own handler, which has not returned yet
        // Blocks until the handler for this id is not running, so nothing of this subscription
        // runs once revoke returns.
        theChanged.wait(guard, [&] { return theRunning != anId; });
        if (!theSubscribers.empty())
            return;
        theStop = true;
        theEvents.clear();
        // theLock must be free before the join, or deliver could not wake to see theStop and
        // return.
        guard.unlock();
        theChanged.notify_all();
        theThread.join();
    }
    int subscriptionCount()
    {
        std::lock_guard guard(theLock);
        return int(theSubscribers.size());
    }
    void post(VnPtpEvent anEvent, const QString& aDeviceId)
    {
        {
            std::lock_guard guard(theLock);
            // Events posted while nobody subscribes are dropped, not queued.
            if (theSubscribers.empty())
                return;
            theEvents.emplace_back(anEvent, aDeviceId);
        }
        theChanged.notify_all();
    }

private:
    // Called only under theThreadLock, which guards theListening; the listener is added once and
    // never removed.
    void addPlugListener()
    {
        if (theListening)
            return;
        theListening = true;
        // Only the first camera with that name whose plugged state matches the notice posts an
        // event, so one notice gives at most one event.
        ptpWorld().addPlugListener(VnPtpSimulation::Library, [this](const QString& aName, bool aPlugged) {
            for (const auto& camera : cameras(false))
                if (camera->name == aName && camera->world->isPlugged() == aPlugged) {
                    post(aPlugged ? VnPtpEvent::DeviceConnected : VnPtpEvent::DeviceDisconnected, camera->id);
                    return;
                }
        });
    }
    void deliver()
    {
        std::unique_lock guard(theLock);
        theThreadTag = ptpThreadTag();
        for (;;) {
            theChanged.wait(guard, [this] { return theStop || !theEvents.empty(); });
            if (theStop)
                return;
            // One event is taken at a time; matching ids are collected before any handler runs.
            const auto [event, device] = theEvents.front();
            theEvents.pop_front();
            QList<int> ids;
            for (const auto& [id, subscriber] : theSubscribers)
                if (subscriber.id.isEmpty() || subscriber.id == device)
                    ids.append(id);
            for (int id : ids) {
                const auto found = theSubscribers.find(id);
                if (found == theSubscribers.end())
                    continue; // revoked meanwhile
                // The handler is copied, so erasing the subscriber while it runs does not destroy
                // the function in use.
                const VnPtpEventHandler handler = found->second.handler;
                theRunning = id;
                // Handlers run without theLock, so post and the service's lookups can go on while
                // a handler runs.
                guard.unlock();
                handler(event, device);
                guard.lock();
                theRunning = 0;
                theChanged.notify_all();
            }
        }
    }

    std::mutex theLock;
    std::condition_variable theChanged;
    // Rebuilt on every call to cameras, so it holds only cameras the world still knows.
    std::map<VnWorldCamera*, std::shared_ptr<VnPtpCamera>> theCameras;
    QMap<quint32, std::shared_ptr<VnPtpCamera>> theCookies;
    quint32 theNextCookie = 0x100;
    int theSessions = 0;

    std::mutex theThreadLock;
    bool theListening = false;
    std::map<int, PtpSubscriber> theSubscribers;
    int theNextSubscription = 1;
    std::deque<std::pair<VnPtpEvent, QString>> theEvents;
    std::thread theThread;
    quint64 theThreadTag = 0;
    bool theStop = false;
    // The subscription id whose handler is running, or 0; revoke waits on it through theChanged.
    int theRunning = 0;
};

PtpService& ptpService()
{
    return PtpService::instance();
}

} // namespace

// --- The simulated camera -------------------------------------------------------------------------

VnPtpCamera::VnPtpCamera(std::shared_ptr<VnWorldCamera> aCamera, const QString& anId)
    : world(std::move(aCamera)), id(anId), name(world->getConfig().name)
{
    // The name and id are set in the initialiser list; the properties below are the camera's
    // factory settings.
    properties[0x5001] = ptpNumeric(2, 80, 1, {0, 100, 1});
    PtpProperty sizes;
    sizes.type = 0xFFFF;
    // The first text is both factory and current value, so a new camera reports 1280x960.
    const QStringList texts = {QStringLiteral("1280x960"), QStringLiteral("1024x768"), QStringLiteral("640x480")};
    sizes.factory = sizes.current = ptpString(texts.first());
    sizes.form = 2;
    for (const QString& text : texts)
        sizes.values.append(ptpString(text));
    properties[0x5003] = sizes;
    properties[0x5004] = ptpNumeric(2, 1, 2, {0, 1, 2});
    QList<quint32> focal;
    for (const QVariant& value : setting("zoom").toList())
        focal.append(value.toUInt());
    if (focal.isEmpty())
        focal = {63, 126, 189};
    // For a range, the first value is minimum and step and the last is maximum: the default {63,
    // 126, 189} gives minimum 63, maximum 189, step 63.
    if (setting("zoomForm").toString() == QLatin1String("range"))
        properties[0x5008] = ptpNumeric(6, focal.first(), 1, {focal.first(), focal.last(), focal.first()});
    else
        properties[0x5008] = ptpNumeric(6, focal.first(), 2, focal);
    properties[0x500A] = ptpNumeric(4, 2, 2, {2, 3, 0x8010});
    properties[0x500C] = ptpNumeric(4, 1, 2, {1, 2, 3, 4, 0x8010, 0x8011, 0x8012, 0x8013});
    properties[0x500F] = ptpNumeric(4, 200, 2, {100, 200, 400, 800, 1600});
    properties[0xD001] = ptpNumeric(6, 1, 0, {});
    properties[0xD10B] = ptpNumeric(2, 0, 0, {});
    properties[0xD1A4] = ptpNumeric(6, 0, 0, {});
}

// The request is read as a 16-bit little-endian operation, five 32-bit parameters from byte 10,
// the parameter count at 30, the phase at 34 and data from byte 38. VnPtpChannel::escape checks
// that it holds at least 38 bytes.
qint32 VnPtpCamera::escape(const uchar* aRequest, int aRequestSize, uchar* aResponse, int aResponseSize, int* aReturned)
{
    VnPtpSimulation::Request request;
    auto read32 = [aRequest](int anOffset) {
        quint32 value = 0;
        std::memcpy(&value, aRequest + anOffset, 4);
        return value;
    };
    request.operation = quint16(aRequest[0] | (aRequest[1] << 8));
    for (int i = 0; i < 5; ++i)
        request.parameters[i] = read32(10 + 4 * i);
    request.parameterCount = read32(30);
    request.phase = read32(34);
    request.requestSize = aRequestSize;
    request.responseSize = aResponseSize;
    request.data = QByteArray(reinterpret_cast<const char*>(aRequest) + 38, aRequestSize - 38);
    {
        std::lock_guard guard(lock);
        // A camera asked without end (live view) keeps only its latest requests.
        if (requests.size() >= 4096)
            requests.remove(0, 2048);
        requests.append(request);
    }
    if (!world->isPlugged())
        return VnPtpResult::DeviceOffline;
    const QString op = ptpOpName(request.operation);
    if (ptpFault(QStringLiteral("escape.") + op))
        return VnPtpResult::CommunicationError;
    // The reply data may fill the response after its 30-byte header, e.g. 70 bytes for a 100-byte
    // response.
    PtpReply reply = respond(request.operation, request.parameters, request.data, aResponseSize - 30);
    if (ptpFault(QStringLiteral("short.") + op))
        reply.data.clear();
    // The response header is the code in bytes 0 and 1 and zeros up to byte 30.
    std::memset(aResponse, 0, 30);
    aResponse[0] = uchar(reply.code & 0xFF);
    aResponse[1] = uchar(reply.code >> 8);
    // Data longer than the room is cut off without error; aReturned tells the caller how much was
    // written.
    const int copied = int(std::min<qsizetype>(reply.data.size(), aResponseSize - 30));
    if (copied > 0)
        std::memcpy(aResponse + 30, reply.data.constData(), size_t(copied));
    *aReturned = 30 + copied;
    return VnPtpResult::Ok;
}

// Runs in two passes: the first switch handles operations that take no camera lock or their own,
// and the second runs the rest under the camera lock. An operation missing from both answers
// OperationNotSupported.
PtpReply VnPtpCamera::respond(quint16 anOperation, const quint32* aParameters, const QByteArray& aData, int aMaxData)
{
    using namespace VnPtpSimulation::Response;
    const QString op = ptpOpName(anOperation);
    PtpReply reply;
    switch (anOperation) {
    case 0x1001: { // GetDeviceInfo: the texts the driver probes sit at bytes 9, 49 and 236
        QByteArray info(300, '\0');
        const QString probe = setting("probe").toString();
        auto put = [&info](int anOffset, const QString& aText) {
            const QByteArray text = ptpString(aText);
            // Offsets are 1-based, so a text put at 9 starts at index 8 of the 300 zero bytes.
            info.replace(anOffset - 1, text.size(), text);
        };
        // The probe setting picks which texts appear: empty gives the extension text at 9 and the
        // maker text at 236. Each named probe gives just one text.
        if (probe.isEmpty() || probe == QLatin1String("extensions"))
            put(9, QStringLiteral("Nikon PTP Extensions"));
        if (probe == QLatin1String("extensions2"))
            put(49, QStringLiteral("Nikon PTP Extensions"));
        if (probe.isEmpty() || probe == QLatin1String("maker"))
            put(236, QStringLiteral("Nikon Corporation"));
        if (probe == QLatin1String("other"))
            put(236, QStringLiteral("Other Corporation"));
        reply.data = info;
        return reply;
    }
    case 0x100E:
        return capture(0x4002);
    case 0x90C0:
        return capture(0xC101);
    case 0x9203:
        return liveImage();
    // Starts the world stream at 640x480 only when not yet live, so repeated starts reply Ok
    // without restarting.
    case 0x9201: {
        std::lock_guard guard(lock);
        if (!live) {
            VnRenderRequest render;
            render.outputSize = QSize(640, 480);
            render.exposureMs = world->getConfig().referenceExposureMs;
            world->setRequest(render);
            VnAppError error;
            live = world->startStream(nullptr, error);
        }
        reply.code = live ? Ok : GeneralError;
        return reply;
    }
    // Clears live before stopping the stream so a concurrent liveImage refuses instead of
    // grabbing.
    case 0x9202: {
        {
            std::lock_guard guard(lock);
            live = false;
        }
        world->stopStream();
        return reply;
    }
    case 0x90C3:
        return reply;
    case 0x90C8:
        reply.code = ptpFault(QStringLiteral("busy")) ? DeviceBusy : Ok;
        return reply;
    // The hold is waited on before the camera lock is taken, so a held transfer does not block
    // other operations on this camera. After at most 2 s it goes on to the second switch.
    case 0x101B: {
        PtpHold& hold = ptpHold();
        std::unique_lock held(hold.lock);
        hold.changed.wait_for(held, std::chrono::seconds(2), [&hold] { return !hold.held; });
        break;
    }
    default:
        break;
    }

    // Everything below reads or changes camera state under its lock.
    std::lock_guard guard(lock);
    switch (anOperation) {
    case 0x1008: { // GetObjectInfo: the compressed size at byte 8
        if (!objects.contains(aParameters[0])) {
            reply.code = InvalidObjectHandle;
            return reply;
        }
        QByteArray info;
        ptpPut32(info, 0x00010001);
        ptpPut16(info, 0x3801);
        ptpPut16(info, 0);
        // The size field is the stored JPEG length; the oversized fault reports a size the object
        // does not have.
        ptpPut32(info,
                 ptpFault(QStringLiteral("oversized.") + op) ? 0xFFFFFFF0u : quint32(objects[aParameters[0]].size()));
        info.append(QByteArray(40, '\0'));
        // The name uses the handle's low 16 bits, so handle 0x10001 is named DSCN0001.JPG.
        info.append(ptpString(QStringLiteral("DSCN%1.JPG").arg(aParameters[0] & 0xFFFF, 4, 10, QLatin1Char('0'))));
        reply.data = info;
        return reply;
    }
    case 0x101B: { // GetPartialObject: the chunk pattern of the camera, or the whole rest
        const auto found = objects.constFind(aParameters[0]);
        if (found == objects.constEnd()) {
            reply.code = InvalidObjectHandle;
            return reply;
        }
        const QByteArray& object = *found;
        const qint64 offset = aParameters[1];
        // Parameter 1 is the offset and parameter 2 the largest length; an offset past the end
        // gives an empty reply, not an error.
        const qint64 rest = std::max<qint64>(0, object.size() - offset);
        qint64 length = std::min<qint64>(rest, aParameters[2]);
        const QVariantList chunks = setting("chunks").toList();
        if (!chunks.isEmpty()) {
            // Each reply for an object moves one step through the chunk percentages, cycling. For
            // a 1000-byte object with chunks {25, 50}, the replies give at most 250, 500, 250 and
            // so on bytes.
            const int place = partialReplies[aParameters[0]]++;
            const double percent = chunks[place % chunks.size()].toDouble();
            length = std::min<qint64>(length, qint64(std::ceil(object.size() * percent / 100.0)));
        }
        reply.data = object.mid(offset, length);
        // The filler can exceed the room the caller gave; escape copies only what fits.
        if (ptpFault(QStringLiteral("oversized.") + op))
            reply.data.append(QByteArray(int(std::min<qint64>(aMaxData, 1 << 20)), '\x5A'));
        return reply;
    }
    case 0x1014:
    case 0x1015: {
        const auto found = properties.constFind(quint16(aParameters[0]));
        if (found == properties.constEnd()) {
            reply.code = PropertyNotSupported;
            return reply;
        }
        // 0x1014 answers the full description and 0x1015 only the current value; both need
        // parameter 0 to be a known property code.
        reply.data = anOperation == 0x1014 ? ptpDescribe(quint16(aParameters[0]), *found) : found->current;
        return reply;
    }
    case 0x1016: {
        const auto found = properties.find(quint16(aParameters[0]));
        if (found == properties.end()) {
            reply.code = PropertyNotSupported;
            return reply;
        }
        // A string value is decoded and encoded again, so a count larger than the data or text
        // after a zero unit is not stored.
        if (found->type == 0xFFFF) {
            found->current = ptpString(ptpStringText(aData));
        } else {
            const int width = ptpWidthOf(found->type);
            // Numeric values need at least the type's width; extra bytes are dropped.
            if (aData.size() < width) {
                reply.code = GeneralError;
                return reply;
            }
            found->current = aData.left(width);
        }
        return reply;
    }
    case 0x9002:
        // Only 1 and 2 are accepted, stored as a 4-byte number in property 0xD001.
        if (aParameters[0] != 1 && aParameters[0] != 2) {
            reply.code = GeneralError;
            return reply;
        }
        properties[0xD001].current = ptpNumber(aParameters[0], 4);
        return reply;
    case 0x90C7: { // the pending events, at most 30 a reply
        const int count = int(std::min<size_t>(events.size(), 30));
        // The oversized fault reports 0xFFFF in the count while still writing only count entries;
        // events past 30 stay queued for the next call.
        ptpPut16(reply.data, ptpFault(QStringLiteral("oversized.") + op) ? 0xFFFF : quint16(count));
        for (int i = 0; i < count; ++i) {
            ptpPut16(reply.data, events.front().first);
            ptpPut32(reply.data, events.front().second);
            events.pop_front();
        }
        return reply;
    }
    default:
        reply.code = OperationNotSupported;
        return reply;
    }
}

// The picture size comes from the current text of property 0x5003, each side clamped to 16..4096;
// text that is not "WxH" leaves 1280x960. Example: "99999x5" gives 4096x16. The camera lock is
// held only to read the size and to store the result, not while rendering.
PtpReply VnPtpCamera::capture(quint16 anEvent)
{
    PtpReply reply;
    QSize size(1280, 960);
    {
        std::lock_guard guard(lock);
        const QStringList parts = ptpStringText(properties[0x5003].current).split(QLatin1Char('x'));
        if (parts.size() == 2)
            size = QSize(std::clamp(parts[0].toInt(), 16, 4096), std::clamp(parts[1].toInt(), 16, 4096));
    }
    VnRenderRequest render;
    render.outputSize = size;
    render.exposureMs = world->getConfig().referenceExposureMs;
    VnFrameLayout layout;
    if (!VnWorldCamera::layout(world->getConfig(), render, layout)) {
        reply.code = VnPtpSimulation::Response::GeneralError;
        return reply;
    }
    VnWorldFrame frame;
    frame.buffer = ptpWorld().acquireBuffer(layout.size);
    frame.data = frame.buffer->data();
    frame.width = layout.width;
    frame.height = layout.height;
    frame.step = layout.step;
    VnAppError error;
    if (!world->render(render, 0, frame.data, layout.size, error)) {
        reply.code = VnPtpSimulation::Response::GeneralError;
        return reply;
    }
    const QByteArray jpeg = ptpJpeg(frame);
    {
        std::lock_guard guard(lock);
        // Stored objects beyond 16 are dropped from the lowest handle, which is the oldest
        // picture.
        const quint32 handle = nextHandle++;
        objects.insert(handle, jpeg);
        while (objects.size() > 16)
            objects.erase(objects.begin());
        // The noevent fault skips only the camera's own event queue; subscribers still get
        // ItemCreated.
        if (!ptpFault(QStringLiteral("noevent")))
            events.emplace_back(anEvent, handle);
    }
    ptpService().post(VnPtpEvent::ItemCreated, id);
    return reply;
}

PtpReply VnPtpCamera::liveImage()
{
    PtpReply reply;
    {
        std::lock_guard guard(lock);
        if (!live) {
            reply.code = VnPtpSimulation::Response::GeneralError;
            return reply;
        }
    }
    // A stepped world gives a frame only when a test pumps one; the call still ends in bounded
    // time and answers busy without an image.
    VnWorldFrame frame;
    // Waits at most 200 ms for a frame.
    if (!world->grab(frame, 200)) {
        reply.code = VnPtpSimulation::Response::DeviceBusy;
        return reply;
    }
    // The header before the JPEG is the liveHeader setting clamped to 0..4096 zero bytes, with 0
    // meaning the default of 64.
    const int header = std::clamp(setting("liveHeader").toInt(), 0, 4096);
    reply.data = QByteArray(header > 0 ? header : 64, '\0');
    reply.data.append(ptpJpeg(frame));
    return reply;
}

// --- The service's roles --------------------------------------------------------------------------

qint32 VnPtpDeviceStorage::readProperties(VnPtpDeviceProperties& aProperties) const
{
    if (ptpFault(QStringLiteral("read")))
        return VnPtpResult::Failed;
    aProperties = theProperties;
    return VnPtpResult::Ok;
}

// The storage is reset first, so on any failure or at the end it is empty; each successful call
// moves one place.
qint32 VnPtpDeviceEnumerator::next(std::unique_ptr<VnPtpDeviceStorage>& aStorage)
{
    aStorage.reset();
    if (ptpFault(QStringLiteral("next")))
        return VnPtpResult::Failed;
    if (thePlace >= theDevices.size())
        return VnPtpResult::NoMore;
    aStorage = std::make_unique<VnPtpDeviceStorage>(theDevices[thePlace++]);
    return VnPtpResult::Ok;
}

// The channel is bound to the thread that creates it.
VnPtpChannel::VnPtpChannel(std::shared_ptr<VnPtpCamera> aCamera)
    : theCamera(std::move(aCamera)), theThread(ptpThreadTag())
{
}

qint32 VnPtpChannel::escape(quint32 anEscapeCode, const uchar* aRequest, int aRequestSize, uchar* aResponse,
                            int aResponseSize, int* aReturned)
{
    if (aReturned)
        *aReturned = 0;
    // A channel passed to another thread answers WrongThread; that thread must get its own
    // channel, e.g. through a session cookie.
    if (ptpThreadTag() != theThread)
        return VnPtpResult::WrongThread;
    // 38 and 30 are the request and response header sizes that VnPtpCamera::escape reads and
    // writes.
    if (anEscapeCode != VnPtpEscapeCode || !aRequest || aRequestSize < 38 || !aResponse || aResponseSize < 30 ||
        !aReturned)
        return VnPtpResult::InvalidArgument;
    return theCamera->escape(aRequest, aRequestSize, aResponse, aResponseSize, aReturned);
}

QString VnPtpChannel::getDeviceId() const
{
    return theCamera->id;
}

qint32 VnPtpDevice::getChannel(std::shared_ptr<VnPtpChannel>& aChannel) const
{
    aChannel.reset();
    // This failure code differs from the VnPtpResult codes the other calls return.
    if (ptpFault(QStringLiteral("channel")))
        return qint32(0x80004002); // no such interface
    aChannel = std::make_shared<VnPtpChannel>(theCamera);
    return VnPtpResult::Ok;
}

qint32 VnPtpDevice::getCapabilities(int aKind, QList<VnPtpCapability>& aList) const
{
    aList.clear();
    // Kind 1 is commands and kind 2 is events; any other kind is refused with an empty list.
    if (aKind == 1) {
        // More commands than a fixed table of 30 would hold.
        for (int i = 0; i < 34; ++i)
            aList.append({QStringLiteral("Command %1").arg(i + 1), QStringLiteral("Vendor command %1").arg(i + 1)});
        aList.first() = {QStringLiteral("Take Picture"), QStringLiteral("Take a picture")};
    } else if (aKind == 2) {
        aList.append({QStringLiteral("Device connected"), QStringLiteral("A camera was connected")});
        aList.append({QStringLiteral("Device disconnected"), QStringLiteral("A camera was disconnected")});
        aList.append({QStringLiteral("Item created"), QStringLiteral("A picture was taken")});
    } else {
        return VnPtpResult::InvalidArgument;
    }
    return VnPtpResult::Ok;
}

// When destroyed inside its own handler, revoke returns early and leaves the delivering thread
// running.
VnPtpSubscription::~VnPtpSubscription()
{
    ptpService().revoke(theId);
}

qint32 VnPtpDeviceManager::create(std::unique_ptr<VnPtpDeviceManager>& aManager)
{
    aManager.reset();
    if (ptpFault(QStringLiteral("manager")))
        return VnPtpResult::Failed;
    aManager.reset(new VnPtpDeviceManager());
    return VnPtpResult::Ok;
}

qint32 VnPtpDeviceManager::enumerateDevices(std::unique_ptr<VnPtpDeviceEnumerator>& anEnumerator) const
{
    anEnumerator.reset();
    if (ptpFault(QStringLiteral("enumerate")))
        return VnPtpResult::Failed;
    QList<VnPtpDeviceProperties> devices;
    // Only plugged cameras are listed; the kind comes from the "type" setting, else Camera,
    // shifted into the upper 16 bits, so type 2 gives 0x20000.
    for (const auto& camera : ptpService().cameras(true)) {
        bool ok = false;
        const quint32 kind = camera->setting("type").toUInt(&ok);
        devices.append({camera->id, (ok ? kind : VnPtpDeviceKind::Camera) << 16, camera->name});
    }
    if (devices.isEmpty())
        return VnPtpResult::NoMore;
    anEnumerator = std::make_unique<VnPtpDeviceEnumerator>(devices);
    return VnPtpResult::Ok;
}

qint32 VnPtpDeviceManager::createDevice(const QString& anId, std::shared_ptr<VnPtpDevice>& aDevice) const
{
    aDevice.reset();
    if (ptpFault(QStringLiteral("createDevice")))
        return VnPtpResult::Failed;
    const std::shared_ptr<VnPtpCamera> camera = ptpService().camera(anId);
    // An unknown id or an unplugged camera both answer NotAvailable.
    if (!camera || !camera->world->isPlugged())
        return VnPtpResult::NotAvailable;
    aDevice = std::make_shared<VnPtpDevice>(camera);
    return VnPtpResult::Ok;
}

qint32 VnPtpDeviceManager::subscribe(const QString& anId, VnPtpEventHandler aHandler,
                                     std::unique_ptr<VnPtpSubscription>& aSubscription)
{
    aSubscription.reset();
    if (!aHandler)
        return VnPtpResult::InvalidArgument;
    if (ptpFault(QStringLiteral("subscribe")))
        return VnPtpResult::Failed;
    aSubscription = std::make_unique<VnPtpSubscription>(ptpService().subscribe(anId, std::move(aHandler)));
    return VnPtpResult::Ok;
}

qint32 VnPtpSession::open(std::unique_ptr<VnPtpSession>& aSession)
{
    aSession.reset();
    if (ptpFault(QStringLiteral("session")))
        return VnPtpResult::Failed;
    aSession.reset(new VnPtpSession());
    // Calls to the session from any other thread answer WrongThread.
    aSession->theThread = ptpThreadTag();
    ptpService().sessionOpened(1);
    return VnPtpResult::Ok;
}

VnPtpSession::~VnPtpSession()
{
    ptpService().sessionOpened(-1);
}

qint32 VnPtpSession::registerChannel(const std::shared_ptr<VnPtpChannel>& aChannel, quint32& aCookie)
{
    aCookie = 0;
    if (ptpThreadTag() != theThread)
        return VnPtpResult::WrongThread;
    if (!aChannel)
        return VnPtpResult::InvalidArgument;
    // The cookie names the camera, not the channel, so getChannel later builds a fresh channel
    // bound to its caller's thread.
    aCookie = ptpService().registerCookie(aChannel->theCamera);
    return VnPtpResult::Ok;
}

qint32 VnPtpSession::revokeChannel(quint32 aCookie)
{
    if (ptpThreadTag() != theThread)
        return VnPtpResult::WrongThread;
    return ptpService().revokeCookie(aCookie) ? VnPtpResult::Ok : VnPtpResult::InvalidArgument;
}

qint32 VnPtpSession::getChannel(quint32 aCookie, std::shared_ptr<VnPtpChannel>& aChannel) const
{
    aChannel.reset();
    if (ptpThreadTag() != theThread)
        return VnPtpResult::WrongThread;
    if (ptpFault(QStringLiteral("getChannel")))
        return VnPtpResult::Failed;
    const std::shared_ptr<VnPtpCamera> camera = ptpService().cookie(aCookie);
    if (!camera)
        return VnPtpResult::InvalidArgument;
    aChannel = std::make_shared<VnPtpChannel>(camera);
    return VnPtpResult::Ok;
}

// --- The simulation's own calls -------------------------------------------------------------------

namespace VnPtpSimulation {

// Sets the 1280 by 960 colour sensor that capture's default picture size fits.
VnWorldCameraConfig defaultCamera()
{
    VnWorldCameraConfig config;
    config.sdk = Library;
    config.name = QStringLiteral("COOLPIX P6000");
    config.sensorWidth = 1280;
    config.sensorHeight = 960;
    config.colour = true;
    config.bits = 8;
    config.pixelSize = 1.0;
    config.minIntervalMs = 66.0;
    return config;
}

QList<Request> requests(const QString& aCamera)
{
    const auto camera = ptpService().camera(QString(), aCamera);
    if (!camera)
        return {};
    // Deep copies: a list or bytes shared with the camera's thread would be copied on write there
    // while read here.
    std::lock_guard guard(camera->lock);
    QList<Request> copies;
    copies.reserve(camera->requests.size());
    for (const Request& request : std::as_const(camera->requests)) {
        copies.append(request);
        copies.last().data = QByteArray(request.data.constData(), request.data.size());
    }
    return copies;
}

void clearRequests(const QString& aCamera)
{
    if (const auto camera = ptpService().camera(QString(), aCamera)) {
        std::lock_guard guard(camera->lock);
        camera->requests.clear();
    }
}

// An unknown camera or property gives empty bytes.
QByteArray value(const QString& aCamera, quint16 aCode)
{
    const auto camera = ptpService().camera(QString(), aCamera);
    if (!camera)
        return {};
    std::lock_guard guard(camera->lock);
    const auto found = camera->properties.constFind(aCode);
    return found == camera->properties.constEnd() ? QByteArray()
                                                  : QByteArray(found->current.constData(), found->current.size());
}

// A code the camera lacks is created here, with type 0 and form 0, and this value as current.
void setValue(const QString& aCamera, quint16 aCode, const QByteArray& aValue)
{
    if (const auto camera = ptpService().camera(QString(), aCamera)) {
        std::lock_guard guard(camera->lock);
        camera->properties[aCode].current = QByteArray(aValue.constData(), aValue.size());
    }
}

// Once set, the property's description is answered as these bytes exactly; empty bytes bring the
// built description back.
void setDescription(const QString& aCamera, quint16 aCode, const QByteArray& aBytes)
{
    if (const auto camera = ptpService().camera(QString(), aCamera)) {
        std::lock_guard guard(camera->lock);
        camera->properties[aCode].override = QByteArray(aBytes.constData(), aBytes.size());
    }
}

int objectsHeld(const QString& aCamera)
{
    const auto camera = ptpService().camera(QString(), aCamera);
    if (!camera)
        return 0;
    std::lock_guard guard(camera->lock);
    return int(camera->objects.size());
}

int pendingEvents(const QString& aCamera)
{
    const auto camera = ptpService().camera(QString(), aCamera);
    if (!camera)
        return 0;
    std::lock_guard guard(camera->lock);
    return int(camera->events.size());
}

bool isLive(const QString& aCamera)
{
    const auto camera = ptpService().camera(QString(), aCamera);
    if (!camera)
        return false;
    std::lock_guard guard(camera->lock);
    return camera->live;
}

// While held, each partial-object request waits up to 2 s; releasing wakes every waiter at once.
void holdTransfers(bool aHold)
{
    PtpHold& hold = ptpHold();
    {
        std::lock_guard guard(hold.lock);
        hold.held = aHold;
    }
    hold.changed.notify_all();
}

int sessionsOpen()
{
    return ptpService().sessions();
}

int subscriptions()
{
    return ptpService().subscriptionCount();
}

int channelsRegistered()
{
    return ptpService().cookies();
}

} // namespace VnPtpSimulation
