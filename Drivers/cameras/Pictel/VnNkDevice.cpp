/*
 * Drives Nikon PTP cameras from the GUI thread. It finds cameras through the device manager and
 * keeps per-index maps of each accepted camera's root item, channel, id, name and subscription.
 * Capability flags are read per model from the camera settings file, and every camera command is
 * sent as an escape through callWiaExtendedCommand. Connect and disconnect notices arrive on the
 * service's thread and are posted to customEvent, which turns them into signals. Indices from
 * enumeratePhotoDevices key every map and hold only until the next enumeration or
 * releasePhotoDevices.
 */
#include "VnNkDevice.h"

#include "NkThreads.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnCameraSettingsFile.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <thread>

namespace {

const QString NK_MODULE = QStringLiteral("Nikon PTP camera driver");

QString nkTr(const char* aText)
{
    return QCoreApplication::translate("VnPhotoDeviceDriver", aText);
}

// A connect or disconnect on its way from the service's thread to the driver object.
class NkCameraEvent : public QEvent
{
public:
    // Carries the device id so that a disconnect can be mapped back to its camera index.
    NkCameraEvent(QEvent::Type aType, const QString& aDeviceId) : QEvent(aType), theDeviceId(aDeviceId) {}
    const QString& deviceId() const { return theDeviceId; }

private:
    QString theDeviceId;
};

class NkSystemClock : public VnNkClock
{
public:
    // theStart is fixed at construction, so nowMs counts from there and, on a steady clock, never
    // goes back.
    NkSystemClock() : theStart(std::chrono::steady_clock::now()) {}
    qint64 nowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - theStart)
            .count();
    }
    void pause(int aMs, const std::atomic<bool>* aCancel) override
    {
        // In short steps, so that a stop is heard soon.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aMs);
        // A null aCancel waits the whole aMs. A set flag ends the wait within one step of at most
        // 5 ms, and an aMs of zero or less returns at once.
        while (std::chrono::steady_clock::now() < end && !(aCancel && aCancel->load()))
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(5), end - std::chrono::steady_clock::now()));
    }

private:
    std::chrono::steady_clock::time_point theStart;
};

// The settings the driver reads per model, with their defaults, in reading order.
VnSettingsAttributes nkAttributes()
{
    // The order matters: readCameraSettings reads the values back by position, entries 0 to 12 as
    // flags and 13 as the module type.
    VnSettingsAttributes table;
    for (const char* name : {"CanRes", "CanFlash", "CanFocus", "CanQuality", "CanIso", "CanBattery", "CanLive",
                             "CanVideo", "CanLcd", "CanSdramCap", "CanZoom"})
        table.append({QLatin1String(name), QStringLiteral("1")});
    table.append({QStringLiteral("InitShot"), QStringLiteral("0")});
    table.append({QStringLiteral("BandTransfer"), QStringLiteral("1")});
    table.append({QStringLiteral("ModuleType"), QStringLiteral("1")});
    return table;
}

} // namespace

std::shared_ptr<VnNkClock> VnNkClock::createSystem()
{
    return std::make_shared<NkSystemClock>();
}

// Runs on the service's thread, so it only posts to the driver; event kinds other than connect and
// disconnect are dropped.
void VnNkEventCallback::imageEventCallback(VnPtpEvent anEvent, const QString& aDeviceId)
{
    if (anEvent == VnPtpEvent::DeviceConnected)
        VnThreadHandOff::post(theDriver, new NkCameraEvent(VnNkDevice::CameraConnectedEventType, aDeviceId));
    else if (anEvent == VnPtpEvent::DeviceDisconnected)
        VnThreadHandOff::post(theDriver, new NkCameraEvent(VnNkDevice::CameraDisconnectedEventType, aDeviceId));
}

VnNkDevice::VnNkDevice(std::shared_ptr<VnNkClock> aClock) : theClock(std::move(aClock))
{
    driverName = QStringLiteral("Nikon PTP");
    // Keys are the status values isError looks up; any status not listed here reads as "Undefined
    // error.".
    const std::pair<quint32, const char*> texts[] = {{0, "OK"},
                                                     {0x80210001, "There was a general device failure."},
                                                     {0x80210002, "The paper path is jammed."},
                                                     {0x80210003, "There are no documents in the input tray to scan."},
                                                     {0x80210004, "There is a general problem with an input document."},
                                                     {0x80210005, "The device is offline."},
                                                     {0x80210006, "The device is busy."},
                                                     {0x80210007, "The device is warming up."},
                                                     {0x80210008, "The user has paused or stopped the device."},
                                                     {0x80210009, "The item is deleted."},
                                                     {0x8021000A, "Communication error."},
                                                     {0x8021000B, "Invalid command"},
                                                     {0x8021000C, "Incorrect hardware setting."},
                                                     {0x8021000D, "The device is locked."},
                                                     {0x8021000E, "Driver exception."},
                                                     {0x8021000F, "Invalid driver response"},
                                                     {0x80210015, "The device is not available."},
                                                     {0x00210001, "End of media."}};
    for (const auto& [code, text] : texts)
        theErrorTexts.insert(int(code), nkTr(text));
    initWia();
}

void VnNkDevice::initWia()
{
    theStatus = VnPtpDeviceManager::create(theDeviceManager);
    // The callback exists before any subscription because every subscription lambda keeps its raw
    // pointer.
    theEventCallback = std::make_unique<VnNkEventCallback>(this);
    // The status reports the GUI thread's session only: without a device manager the driver is
    // still accepted and finds no camera.
    theStatus = VnPtpSession::open(theInterfaceTable);
    if (theDeviceManager) {
        // Cameras that arrive later are heard through this one subscription; the cameras already
        // listed have their own.
        VnNkEventCallback* callback = theEventCallback.get();
        // This lambda passes on connects only; disconnects come through the per-camera
        // subscriptions made in enumeratePhotoDevices.
        theDeviceManager->subscribe(
            QString(),
            [callback](VnPtpEvent anEvent, const QString& anId) {
                if (anEvent == VnPtpEvent::DeviceConnected)
                    callback->imageEventCallback(anEvent, anId);
            },
            theArrivals);
    }
}

VnNkDevice::~VnNkDevice()
{
    // Threads first (stopped and joined: every service call they make ends), then every
    // subscription, so that no event reaches the callback or this object once they are gone.
    stopPreviewThread();
    thePreviewThread.reset();
    stopTransferThread();
    theTransferThread.reset();
    // Subscriptions are cleared before theEventCallback is reset because their lambdas hold its
    // raw pointer.
    theSubscriptions.clear();
    theArrivals.reset();
    theEventCallback.reset();
    theRootItems.clear();
    theExtras.clear();
    theDeviceManager.reset();
    theInterfaceTable.reset();
}

QMap<QString, int> VnNkDevice::enumeratePhotoDevices()
{
    // Every earlier index is dropped first, so numbering starts again at 0.
    releasePhotoDevices();
    theStatus = 0;
    QMap<QString, int> result;
    int counter = 0;
    if (!theDeviceManager)
        return result;
    std::unique_ptr<VnPtpDeviceEnumerator> enumerator;
    qint32 status = theDeviceManager->enumerateDevices(enumerator);
    if (VnPtpResult::failed(status)) {
        theStatus = status;
        return result;
    }
    // An empty device list is not an error: theStatus stays 0.
    if (status == VnPtpResult::NoMore || !enumerator)
        return result;

    // In this do-while, continue jumps to the status test. A skip with status Ok moves on to the
    // next device. A skip right after a call that did not return Ok ends the listing and leaves
    // that status in theStatus.
    do {
        std::unique_ptr<VnPtpDeviceStorage> storage;
        status = enumerator->next(storage);
        if (status != VnPtpResult::Ok || !storage)
            break;
        VnPtpDeviceProperties properties;
        status = storage->readProperties(properties);
        if (status != VnPtpResult::Ok || (properties.type >> 16) != VnPtpDeviceKind::Camera)
            continue; // scanners and other devices are skipped without a word
        std::shared_ptr<VnPtpDevice> root;
        status = theDeviceManager->createDevice(properties.id, root);
        if (VnPtpResult::failed(status) || !root)
            continue;
        std::shared_ptr<VnPtpChannel> extras;
        status = root->getChannel(extras);
        if (VnPtpResult::failed(status) || !extras)
            continue;
        // Cameras without the Nikon extensions are only logged; they get no index and no
        // subscription.
        if (!hasNikonExtensions(extras.get())) {
            VnAppError(VnAppError::CatClip, 100, 0, nullptr, QStringLiteral("enumeratePhotoDevices()"), NK_MODULE,
                       QStringLiteral("WIA camera: ") + properties.name + QStringLiteral(" found."));
            continue;
        }
        VnNkEventCallback* callback = theEventCallback.get();
        std::unique_ptr<VnPtpSubscription> subscription;
        // The per-camera subscription passes on both connects and disconnects for this id.
        theDeviceManager->subscribe(
            properties.id,
            [callback](VnPtpEvent anEvent, const QString& anId) { callback->imageEventCallback(anEvent, anId); },
            subscription);
        theSubscriptions[counter] = std::move(subscription);
        theRootItems.insert(counter, root);
        theExtras.insert(counter, extras);
        theDeviceIds.insert(counter, properties.id);
        theDeviceNames.insert(counter, properties.name);
        result.insert(properties.name, counter); // a later camera of the same name wins
        VnAppError(VnAppError::CatClip, 100, 0, nullptr, QStringLiteral("enumeratePhotoDevices()"), NK_MODULE,
                   QStringLiteral("Nikon camera: ") + properties.name + QStringLiteral(" found."));
        if (VnAppSettings::theDebugMessages)
            listCapabilities(*root);
        // counter advances only for accepted cameras, so indices run 0, 1, 2 and so on without
        // gaps.
        ++counter;
    } while (status == VnPtpResult::Ok);

    // Running out of devices counts as success; any other ending status is kept for isError.
    theStatus = status == VnPtpResult::NoMore ? 0 : status;
    return result;
}

void VnNkDevice::listCapabilities(VnPtpDevice& aRoot)
{
    VnAppError::logError(QStringLiteral("Available WIA commands and events"));
    // The listing is as long as the camera's lists, whatever their length.
    QList<VnPtpCapability> list;
    // A failed query skips its section of the log without a message.
    if (!VnPtpResult::failed(aRoot.getCapabilities(1, list)))
        for (const VnPtpCapability& entry : std::as_const(list))
            VnAppError::logError(QStringLiteral("Command name: ") + entry.name + QStringLiteral(", Command descr: ") +
                                 entry.description);
    if (!VnPtpResult::failed(aRoot.getCapabilities(2, list)))
        for (const VnPtpCapability& entry : std::as_const(list))
            VnAppError::logError(QStringLiteral("Event name: ") + entry.name + QStringLiteral(", Event descr: ") +
                                 entry.description);
}

void VnNkDevice::releasePhotoDevices()
{
    // A running live view or download uses a camera about to go: it ends first.
    stopPreviewThread();
    // The maps are cleared together, so no index keeps a channel without its id and name.
    theSubscriptions.clear();
    theExtras.clear();
    theRootItems.clear();
    theDeviceIds.clear();
    theDeviceNames.clear();
}

bool VnNkDevice::hasNikonExtensions(VnPtpChannel* anExtras)
{
    // There are 4096 bytes of data room. size comes back as the data bytes actually delivered, so
    // namesNikon reads only those.
    QByteArray reply(4096, '\0');
    int size = reply.size();
    if (!callWiaExtendedCommand(anExtras, 0x1001, reply.data(), &size, nullptr, 0, nullptr, 0, nullptr))
        return false;
    return NkReplies::namesNikon(reinterpret_cast<const uchar*>(reply.constData()), size);
}

bool VnNkDevice::activateDevice(int anIndex, bool on)
{
    if (on) {
        // Needs an index from the last enumeration; the flags then come from the settings for that
        // camera's model.
        if (!theDeviceNames.contains(anIndex))
            return false;
        readCameraSettings(theDeviceNames.value(anIndex));
        return true;
    }
    switchLCD(anIndex, false);
    setLiveVideo(anIndex, false, nullptr, nullptr);
    // The flags and InitShot go back to the same defaults nkAttributes gives.
    CanFlash = CanFocus = CanQuality = CanRes = CanIso = CanZoom = CanBattery = CanLive = CanSdramCap = CanVideo =
        CanLcd = true;
    InitShot = false;
    return true;
}

void VnNkDevice::readCameraSettings(const QString& aCameraName)
{
    VnCameraSettingsTexts texts;
    texts.domError = nkTr("Cannot read 'ScCameras.ini' file. DOM error in line ");
    VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), QStringLiteral("Nikon"), texts);
    // The lambda reads the values by position in nkAttributes order; a flag sits at the same index
    // in both lists.
    file.read(VnCameraSettingsFile::modelPrefixOf(aCameraName), nkAttributes(),
              [this](const VnSettingsAttributes& aValues) {
                  bool* flags[] = {&CanRes,   &CanFlash, &CanFocus,    &CanQuality, &CanIso,   &CanBattery,  &CanLive,
                                   &CanVideo, &CanLcd,   &CanSdramCap, &CanZoom,    &InitShot, &BandTransfer};
                  for (int i = 0; i < int(std::size(flags)); ++i)
                      *flags[i] = aValues[i].second != QLatin1String("0");
                  bool ok = false;
                  // A module type that is not a decimal number falls back to 1, for which
                  // liveHeaderSize gives 64 bytes. A value of "3" gives a 128-byte header instead.
                  const int moduleType = aValues[13].second.toInt(&ok, 10);
                  theModuleType = ok ? moduleType : 1;
              });
}

int VnNkDevice::getDevicePossibilities(int)
{
    // Example: with CanLive and CanLcd set and all else clear, the result is 0x01 | 0x04 = 5. The
    // index is ignored because the flags are those of the last activated camera.
    return (CanLive ? 0x01 : 0) | (CanVideo ? 0x02 : 0) | (CanLcd ? 0x04 : 0) | (CanBattery ? 0x08 : 0) |
           (CanSdramCap ? 0x10 : 0) | (CanZoom ? 0x20 : 0);
}

void VnNkDevice::customEvent(QEvent* anEvent)
{
    // Every posted event is acknowledged to VnThreadHandOff before it is handled, whatever its
    // type.
    VnThreadHandOff::received(anEvent);
    switch (int(anEvent->type())) {
    case TransferProgressEventType:
        emit signalPhotoDeviceTransferProgress(static_cast<NkProgressEvent*>(anEvent)->percent());
        return;
    case CameraConnectedEventType:
        // The connect signal carries no index: a new camera has none until the next enumeration.
        emit signalPhotoDeviceConnected();
        return;
    case CameraDisconnectedEventType: {
        const QString id = static_cast<NkCameraEvent*>(anEvent)->deviceId();
        // The id is mapped back to its index by a linear scan. An id from a camera that is not in
        // the last enumeration emits nothing.
        for (auto it = theDeviceIds.constBegin(); it != theDeviceIds.constEnd(); ++it)
            if (it.value() == id) {
                emit signalPhotoDeviceDisconnected(it.key());
                return;
            }
        return;
    }
    default:
        VnPhotoDeviceDriver::customEvent(anEvent); // the finished picture
    }
}

bool VnNkDevice::isError(QString& aText)
{
    // A status of 0 means no error, and aText is left untouched.
    if (theStatus == 0)
        return false;
    aText = theErrorTexts.contains(theStatus) ? theErrorTexts.value(theStatus) : nkTr("Undefined error.");
    return true;
}

template <class Object>
std::shared_ptr<Object> VnNkDevice::lookUp(const QMap<int, std::shared_ptr<Object>>& aMap, int anIndex,
                                           const char* aWhere)
{
    // A key that is present but holds a null pointer counts as missing. On a miss, an error naming
    // the index and the camera is recorded with code -1, and null is returned.
    if (const auto found = aMap.constFind(anIndex); found != aMap.constEnd() && *found)
        return *found;
    VnAppError error;
    QString message = QStringLiteral("Device id:") + QString::number(anIndex) + QStringLiteral(" not found.");
    makeDeviceError(error, anIndex, message, QLatin1String(aWhere), -1);
    return nullptr;
}

std::shared_ptr<VnPtpDevice> VnNkDevice::getWiaDeviceItem(int anIndex)
{
    return lookUp(theRootItems, anIndex, "getWiaDeviceItem()");
}

std::shared_ptr<VnPtpChannel> VnNkDevice::getWiaDeviceItemExtras(int anIndex)
{
    return lookUp(theExtras, anIndex, "getWiaDeviceItemExtras()");
}

void VnNkDevice::makeDeviceError(VnAppError& anError, int anIndex, QString& aMessage, const QString& aWhere, int aCode)
{
    // An index with no name reads as "unknown". aMessage is changed in place, so afterwards the
    // caller's string holds the full text.
    const QString name = theDeviceNames.value(anIndex, QStringLiteral("unknown"));
    aMessage = QStringLiteral("Device:") + name + QStringLiteral(" ") + aMessage;
    anError.setError(VnAppError::CatGeneral, 100, aCode, nullptr, aWhere, NK_MODULE, aMessage);
}

// --- The PTP command channel --------------------------------------------------------------------

bool VnNkDevice::callWiaExtendedCommand(VnPtpChannel* anExtras, quint16 anOpCode, void* aDataIn, int* aDataInSize,
                                        const void* aDataOut, int aDataOutSize, const quint32* aParams, int aParamCount,
                                        quint32* aResponseCode)
{
    // Reset first, so every early return leaves a response code of 0.
    if (aResponseCode)
        *aResponseCode = 0;
    // Data come back only when both the pointer and the size are given; negative sizes count as
    // zero.
    const int dataIn = aDataInSize && aDataIn ? std::max(*aDataInSize, 0) : 0;
    const int dataOut = aDataOut ? std::max(aDataOutSize, 0) : 0;
    // At most five parameters fit the request record. A call outside these rules returns false
    // without sending anything.
    if (!anExtras || aParamCount < 0 || aParamCount > 5 || (aParamCount > 0 && !aParams)) {
        if (aDataInSize)
            *aDataInSize = 0;
        return false;
    }
    // Data to write takes precedence over data to read. A call with both sends the write phase but
    // still reserves room to read.
    const quint32 phase = dataOut > 0  ? NkReplies::PhaseWrite
                          : dataIn > 0 ? NkReplies::PhaseRead
                                       : NkReplies::PhaseNone;
    const QByteArray request = NkReplies::request(anOpCode, aParams, aParamCount, phase, aDataOut, dataOut);
    // The response buffer holds the 30-byte response header plus the data asked for; with 4 data
    // bytes it is 34 bytes.
    QByteArray response(NkReplies::ResponseHeaderSize + dataIn, '\0');
    int returned = 0;
    const qint32 status =
        anExtras->escape(VnPtpEscapeCode, reinterpret_cast<const uchar*>(request.constData()), int(request.size()),
                         reinterpret_cast<uchar*>(response.data()), int(response.size()), &returned);
    bool result = true;
    if (VnPtpResult::failed(status)) {
        VnAppError(VnAppError::CatGeneral, 100, status, nullptr, QStringLiteral("callWiaExtendedCommand()"), NK_MODULE,
                   QStringLiteral("Escape command failed with command: ") + QString::number(anOpCode, 16));
        result = false;
        // After a failed escape, returned is zero, so the caller sees no data and a response code
        // of 0.
        returned = 0;
    }
    // What the service says it wrote is believed only within the buffer it was given.
    returned = std::clamp(returned, 0, int(response.size()));
    if (dataIn > 0) {
        // Example: asking for 4 data bytes, a 34-byte reply gives *aDataInSize 4. A reply of only
        // the 30-byte header gives 0 and false, even though the escape succeeded.
        if (returned <= NkReplies::ResponseHeaderSize) {
            *aDataInSize = 0;
            result = false;
        } else {
            *aDataInSize = returned - NkReplies::ResponseHeaderSize;
            std::memcpy(aDataIn, response.constData() + NkReplies::ResponseHeaderSize, size_t(*aDataInSize));
        }
    } else if (aDataInSize) {
        *aDataInSize = 0;
    }
    // The response code is the reply's first two bytes, low byte first.
    if (aResponseCode && returned >= 2)
        *aResponseCode = quint32(uchar(response[0]) | (uchar(response[1]) << 8));
    return result;
}

bool VnNkDevice::getDevicePropValue(VnPtpChannel* anExtras, quint16 aPropCode, void* aBuffer, int aSize)
{
    const quint32 parameter = aPropCode;
    // aSize is the room in aBuffer; how many bytes actually arrived is not passed back to the
    // caller.
    int size = aSize;
    return callWiaExtendedCommand(anExtras, 0x1015, aBuffer, &size, nullptr, 0, &parameter, 1, nullptr);
}

bool VnNkDevice::setDevicePropValue(VnPtpChannel* anExtras, quint16 aPropCode, const void* aValue, int aSize)
{
    const quint32 parameter = aPropCode;
    return callWiaExtendedCommand(anExtras, 0x1016, nullptr, nullptr, aValue, aSize, &parameter, 1, nullptr);
}

bool VnNkDevice::getDevicePropDesc(int anIndex, quint16 aPropCode, uchar* aBuffer, int* aSize)
{
    if (aSize)
        *aSize = 0;
    // Both lookups must succeed, and each records its own error when the index is unknown.
    if (!getWiaDeviceItem(anIndex))
        return false;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return false;
    const quint32 parameter = aPropCode;
    // aBuffer must hold 2048 bytes, since that room is asked for whatever the caller has. *aSize
    // gets the data bytes delivered, which is 0 on failure.
    int size = 2048;
    const bool ok = callWiaExtendedCommand(extras.get(), 0x1014, aBuffer, &size, nullptr, 0, &parameter, 1, nullptr);
    if (aSize)
        *aSize = size;
    return ok;
}

bool VnNkDevice::getCameraEvents(int anIndex, NkReplies::CameraEvent* aList, int& aCount)
{
    aCount = 0;
    if (!getWiaDeviceItem(anIndex))
        return false;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return false;
    // Room for exactly one full event list; readEvents keeps only the whole entries within the
    // delivered size.
    uchar reply[NkReplies::EventReplySize] = {};
    int size = int(sizeof(reply));
    if (!callWiaExtendedCommand(extras.get(), 0x90C7, reply, &size, nullptr, 0, nullptr, 0, nullptr))
        return false;
    // aList must have room for MaxEvents entries, the most readEvents writes.
    aCount = NkReplies::readEvents(reply, size, aList);
    return true;
}
