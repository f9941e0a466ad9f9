/*
 * Drives one open camera at a time through the MexJCam library. A search maps each camera's low 32
 * id bits to its name and full id; activation opens the camera, checks its type record and applies
 * stored settings, and deactivation stores them and closes it. Live frames arrive on the library's
 * thread in handleImage and are converted and queued to the live-view thread; snapshots and
 * previews are converted there too and reach the driver's own thread as posted events that
 * customEvent consumes. thePendingSnapshot makes sure a requested picture is answered at most
 * once, whether by the callback or by an abort. The library finds the driver through the static
 * theInstance, which the destructor clears.
 */
#include "VnProgresDevice.h"

#include "ProgresImages.h"
#include "TransferCompleteEvent.h"
#include "VnAppError.h"
#include "VnCameraSettingsFile.h"
#include "VnImage.h"
#include "VnLiveViewThread.h"
#include "VnRastrel.h"
#include "VnRecordingGraph.h"
#include "VnSfGuiProgresLevels.h"
#include "VnSfGuiProgresOutput.h"
#include "VnThreadHandOff.h"
#include "VnViewClock.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScopedValueRollback>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
const QString PROGRES_MODULE = QStringLiteral("ProGres camera driver");
const QString PROGRES_VENDOR = QStringLiteral("ProgRes");

QString progresText(const char* aText)
{
    // Driver texts are translated in the context of the driver base class.
    return QCoreApplication::translate("VnPhotoDeviceDriver", aText);
}

// The output dialog's preview; freed with the event unless the driver took it.
class ProgresPreviewEvent : public QEvent
{
public:
    // Takes ownership of anImage, which is null for an empty answer.
    explicit ProgresPreviewEvent(VnImage* anImage)
        : QEvent(VnProgresDevice::SnapshotPreviewEventType), theImage(anImage)
    {
    }
    ~ProgresPreviewEvent() override { delete theImage; }
    // Hands ownership over and leaves the event holding null, so its destructor then deletes
    // nothing.
    VnImage* take()
    {
        VnImage* image = theImage;
        theImage = nullptr;
        return image;
    }

private:
    VnImage* theImage;
};

// A camera notice: the value the library gave with it.
class ProgresNoticeEvent : public QEvent
{
public:
    ProgresNoticeEvent(QEvent::Type aType, qint32 aValue) : QEvent(aType), value(aValue) {}
    // The value passed to the notice callback; customEvent reads a negative one on a disconnection
    // as the open camera.
    const qint32 value;
};

// The stored attributes in reading order, with the value a missing one reads as.
VnSettingsAttributes progresAttributes()
{
    // Each default equals the ProgresSettings field's initial value, so a missing attribute sends
    // the record's own starting value to the camera.
    return {{QStringLiteral("Mode"), QStringLiteral("1")},       {QStringLiteral("Post"), QStringLiteral("0")},
            {QStringLiteral("Exp"), QStringLiteral("20000")},    {QStringLiteral("AutoExp"), QStringLiteral("0")},
            {QStringLiteral("TargetBr"), QStringLiteral("0.5")}, {QStringLiteral("Gain"), QStringLiteral("1.0")},
            {QStringLiteral("RGain"), QStringLiteral("1.0")},    {QStringLiteral("GGain"), QStringLiteral("1.0")},
            {QStringLiteral("BGain"), QStringLiteral("1.0")},    {QStringLiteral("Gamma"), QStringLiteral("1.0")},
            {QStringLiteral("Sat"), QStringLiteral("0.0")}};
}

VnCameraSettingsTexts progresTexts()
{
    VnCameraSettingsTexts texts;
    // Only the DOM error text is set here; every other text keeps VnCameraSettingsTexts' own.
    texts.domError = progresText("Cannot read 'ScCameras.ini' file. DOM error in line ");
    return texts;
}

QString progresAttribute(const VnSettingsAttributes& aValues, const char* aName)
{
    // Exact name match, first hit wins; an absent name yields an empty QString, which every parser
    // below refuses, so the setting is left untouched.
    for (const auto& [name, text] : aValues)
        if (name == QLatin1String(aName))
            return text;
    return QString();
}

bool progresUnsigned(const QString& aText, quint32 aLimit, quint32& aValue)
{
    bool ok = false;
    // Base 10 only; a value above aLimit is refused rather than truncated, e.g. "3000000000" fails
    // with INT_MAX but yields 3000000000 with UINT_MAX.
    const qulonglong value = aText.toULongLong(&ok, 10);
    if (!ok || value > aLimit)
        return false;
    aValue = quint32(value);
    return true;
}

bool progresDouble(const QString& aText, double& aValue)
{
    bool ok = false;
    const double value = aText.toDouble(&ok);
    // "nan" and "inf" parse, but no camera setting is one.
    if (!ok || !std::isfinite(value))
        return false;
    aValue = value;
    return true;
}

// A name from a library record: it ends at its terminator or at the end of its field.
QString progresName(const char* aName, int aLength)
{
    int length = 0;
    // Stops at aLength even when there is no terminator, so a field filled to its end is never
    // read past.
    while (length < aLength && aName[length] != 0)
        ++length;
    return QString::fromUtf8(aName, length);
}

int progresLowHalf(MexCameraId anId)
{
    // The low 32 bits of the id become the index used in every map and signal, e.g. id
    // 0x0000000500000007 gives 7.
    return int(quint32(anId & 0xffffffffu));
}
} // namespace

std::atomic<VnProgresDevice*> VnProgresDevice::theInstance{nullptr};

VnProgresDevice* VnProgresDevice::getInstance()
{
    // Callbacks that come while the constructor runs find theInstance still null and are ignored,
    // because the pointer is stored only once construction has finished.
    if (!theInstance)
        theInstance = new VnProgresDevice();
    return theInstance;
}

VnProgresDevice::VnProgresDevice() : theClock(VnViewClock::createSystem())
{
    QElapsedTimer started;
    started.start();
    // Frame timestamps count milliseconds since construction; setFrameClock can replace the
    // source.
    theFrameClock = [started] { return started.elapsed(); };
    driverName = QStringLiteral("ProgRes");

    quint32 unused = 0;
    // The library is started before the recording graph and the live thread exist; the notice
    // callback then carries connect and disconnect notices, and the value written into unused is
    // not read.
    theLastStatus = mexInit2(&VnProgresDevice::progresNoticeCallback, 0, 2, &unused);
    if (theLastStatus != MexOk)
        makeError(QStringLiteral("VnProgresDevice ctor()"), QStringLiteral("mexInit2() failed."), theLastStatus);

    VnRecordingRules rules;
    rules.graphFileName = QStringLiteral("ProgresCapture.grf");
    rules.armingSurvivesLiveView = false;
    rules.format = [this] {
        // The size of the frames seen while the recording was prepared, at the interval's rate or
        // the slower live rate.
        VnRecordingFormat format;
        // This lambda dereferences theLiveThread, which is created only two statements below, so
        // the graph must not call format while it is being constructed.
        format.width = theLiveThread->getFrameWidth();
        format.height = theLiveThread->getFrameHeight();
        format.framesPerSecond = theLiveThread->getRecordingFrameRate(theSettings.recordingInterval);
        format.queueLength = VnRecordingGraph::queueLengthForWidth(format.width);
        return format;
    };
    // The interval reaches the graph as a lambda over the atomic field rather than as a fixed
    // number.
    theRecordingGraph = std::make_unique<VnRecordingGraph>(
        rules, previewIsProcessing, recording, [this] { return theSettings.recordingInterval.load(); }, debugMessages);
    theLiveThread = std::make_unique<ProgresLiveViewThread>(
        theRecordingGraph.get(), QStringLiteral("Progres average FPS after 100 frames is: "));
    // The recording helper stands where the graph objects were made: it cannot fail here, so a
    // failed library start is reported above and does not keep the driver from being made.
    theLastStatus = 0;
    // Every image record starts value-initialised, so freeBuffers and the first preparation find
    // nothing left from before.
    for (MexImage& image : theImages)
        image = MexImage();
}

VnProgresDevice::~VnProgresDevice()
{
    // Acquisitions end and the camera closes before the library is exited, and the buffers given
    // to the library are freed only after mexExit; theInstance is cleared last.
    releasePhotoDevices();
    theRecordingGraph.reset();
    stopLiveThread();
    delete theLevels;
    theLevels = nullptr;
    mexExit();
    freeBuffers();
    delete thePreviewImage;
    thePreviewImage = nullptr;
    theInstance = nullptr;
}

void VnProgresDevice::setClock(std::shared_ptr<VnViewClock> aClock)
{
    theClock = std::move(aClock);
}

void VnProgresDevice::setFrameClock(std::function<qint64()> aMsClock)
{
    theFrameClock = std::move(aMsClock);
}

QString VnProgresDevice::openCameraName() const
{
    // The name is looked up by the id's low half; an index missing from the map reads "unknown".
    return theNameByIndex.value(progresLowHalf(theOpenId), QStringLiteral("unknown"));
}

VnAppError VnProgresDevice::makeError(const QString& aWhere, const QString& aText, int aSubCode) const
{
    // Every driver error shares ErrorCode and the general category; aSubCode carries the library
    // status or -1, and the text names the open camera.
    return VnAppError(VnAppError::CatGeneral, ErrorCode, aSubCode, nullptr, aWhere, PROGRES_MODULE,
                      QStringLiteral("Device: ") + openCameraName() + QStringLiteral(" ") + aText);
}

// --- Enumeration, activation ---------------------------------------------------------------------

QMap<QString, int> VnProgresDevice::enumeratePhotoDevices()
{
    // Cleared first so that isError reflects only this search.
    theLastStatus = 0;
    // A search closes any open camera and empties all three maps, so indices from an earlier
    // search mean nothing afterwards.
    releasePhotoDevices();
    // count goes in as the capacity of ids and comes back as the number of cameras connected.
    int count = MaxCameras;
    MexCameraId ids[MaxCameras] = {};
    theLastStatus = mexFindCameras(&count, ids);
    if (theLastStatus != MexOk) {
        makeError(QStringLiteral("enumeratePhotoDevices()"), QStringLiteral("mexFindCameras() failed."), theLastStatus);
        return {};
    }
    // The library counts every camera connected, also those its answer had no room for.
    count = std::clamp(count, 0, int(MaxCameras));
    if (debugMessages)
        VnAppError::logError(QString::number(count) + QStringLiteral(" ProGres cameras found."));
    for (int i = 0; i < count; ++i) {
        MexCameraTypeInfo info;
        theLastStatus = mexGetCameraTypeInfo(mexGetCameraType(ids[i]), 0, &info);
        // A camera whose type cannot be read is skipped; theLastStatus ends as the result for the
        // last camera tried.
        if (theLastStatus != MexOk)
            continue;
        const int index = progresLowHalf(ids[i]);
        if (debugMessages)
            VnAppError::logError(QStringLiteral("Found camera %1, id - %2").arg(i).arg(index));
        const QString name = progresName(info.name, MexNameLength);
        // Two cameras with the same type name share one theIndexByName entry, the later replacing
        // the earlier, while theNameByIndex and theIds keep both.
        theIndexByName.insert(name, index);
        theNameByIndex.insert(index, name);
        theIds.insert(index, ids[i]);
    }
    return theIndexByName;
}

void VnProgresDevice::releasePhotoDevices()
{
    closeOpenCamera();
    theIds.clear();
    theIndexByName.clear();
    theNameByIndex.clear();
}

void VnProgresDevice::closeOpenCamera()
{
    // Id 0 means nothing is open; every failed activation stores 0 as well.
    if (theOpenId == 0)
        return;
    // A new search may come while live view runs (a camera was plugged in): it ends first, so that
    // the next activation starts it afresh.
    endAcquisitions(progresLowHalf(theOpenId));
    mexCloseCamera(theOpenId);
    theOpenId = 0;
}

void VnProgresDevice::endAcquisitions(int anIndex)
{
    // A held view is resumed first because holding clears theLive, and setLiveVideo stops a stream
    // only when theLive is set; then any pending snapshot is aborted and answered before the
    // buffers it would be written into are freed.
    if (theHeld)
        holdLiveVideo(anIndex, false);
    if (theLive)
        setLiveVideo(anIndex, false, nullptr, nullptr);
    abortAcquisition();
    freeBuffers();
    delete theLevels;
    theLevels = nullptr;
}

void VnProgresDevice::startLiveThread()
{
    // An already running thread is left as it is, so repeated activations and live starts share
    // one thread.
    if (theLiveThread->isRunning())
        return;
    theLiveThread->start();
    // Frames offered before its loop runs would be refused: live view starts once it takes them.
    while (theLiveThread->isRunning() && !theLiveThread->isTakingFrames())
        QThread::yieldCurrentThread();
}

void VnProgresDevice::stopLiveThread()
{
    theLiveThread->stopAndWait();
}

bool VnProgresDevice::activateDevice(int anIndex, bool on)
{
    return on ? activate(anIndex) : deactivate(anIndex);
}

bool VnProgresDevice::activate(int anIndex)
{
    // One camera at a time: one still open would stay open with nobody to close it.
    if (theOpenId != 0)
        deactivate(progresLowHalf(theOpenId));
    // The live thread starts before the camera opens; each failure below stops it again.
    startLiveThread();

    // An index unknown to the last search gives id 0, which is then passed to mexOpenCamera.
    const MexCameraId id = theIds.value(anIndex);
    // Set before opening, so the error message built on failure can name the camera.
    theOpenId = id;
    theLastStatus = mexOpenCamera(id);
    if (theLastStatus != MexOk) {
        makeError(QStringLiteral("activateDevice()"), QStringLiteral("mexOpenCamera() failed."), theLastStatus);
        theOpenId = 0;
        stopLiveThread();
        return false;
    }
    MexCameraTypeInfo info;
    theLastStatus = mexGetCameraTypeInfo(mexGetCameraType(id), 0, &info);
    // A record no camera gives (no sensor, more modes than it holds) is refused like a failed call.
    if (theLastStatus == MexOk && (info.sensorWidth <= 0 || info.sensorHeight <= 0 || info.sensorWidth > (1 << 15) ||
                                   info.sensorHeight > (1 << 15) || info.modeCount < 0 || info.modeCount > MexMaxModes))
        theLastStatus = MexErrorBadRecord;
    if (theLastStatus != MexOk) {
        makeError(QStringLiteral("activateDevice()"), QStringLiteral("mexGetCameraTypeInfo() failed."), theLastStatus);
        mexCloseCamera(id);
        theOpenId = 0;
        stopLiveThread();
        return false;
    }
    // Stored only after the checks: a failed activation leaves the previous camera's record in
    // theTypeInfo.
    theTypeInfo = info;
    if (debugMessages) {
        VnAppError::logError(info.colour ? QStringLiteral("Color camera") : QStringLiteral("Monochrome camera"));
        VnAppError::logError(QStringLiteral("SensorX: ") + QString::number(info.sensorWidth));
        VnAppError::logError(QStringLiteral("SensorY: ") + QString::number(info.sensorHeight));
        VnAppError::logError(QStringLiteral("BitDepth: ") + QString::number(info.bitDepth));
    }
    theSettings.cameraId = id;
    // The mode-1 region starts as the whole sensor, e.g. a 2080 x 1542 sensor gives right 2080 and
    // bottom 1542.
    theSettings.regionLeft = 0;
    theSettings.regionTop = 0;
    theSettings.regionRight = info.sensorWidth;
    theSettings.regionBottom = info.sensorHeight;
    // The stored settings go to the camera through the record's setters, which is why cameraId is
    // set just above.
    getInitialData(theNameByIndex.value(anIndex));
    mexDispose(id, 3, 1);
    return true;
}

bool VnProgresDevice::deactivate(int anIndex)
{
    // storeData runs while the camera is still open, because its getters read exposure, gain and
    // white balance from the camera.
    endAcquisitions(anIndex);
    if (theOpenId != 0)
        storeData(openCameraName());
    closeOpenCamera();
    // Joined, so that the next activation finds it stopped and starts it again.
    stopLiveThread();
    return true;
}

void VnProgresDevice::abortAcquisition()
{
    if (theOpenId != 0)
        mexAbortAcquisition(theOpenId);
    // Whoever waits for the snapshot the library no longer delivers still gets an answer.
    const int pending = thePendingSnapshot.exchange(-1);
    // Only whichever of this and handleImage swaps the pending value out first answers it; the
    // other then reads -1.
    if (pending >= 0)
        postSnapshot(quint32(pending), nullptr);
}

void VnProgresDevice::freeBuffers()
{
    // All three slots are cleared though a snapshot uses only the first; the data and plane
    // pointers are nulled so that no record keeps pointing into a freed buffer.
    for (int i = 0; i < 3; ++i) {
        theBuffers[i].reset();
        theImages[i].data = nullptr;
        for (void*& plane : theImages[i].planes)
            plane = nullptr;
    }
}

// --- Settings file --------------------------------------------------------------------------------

void VnProgresDevice::getInitialData(const QString& aCameraName)
{
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), PROGRES_VENDOR, progresTexts());
    // Each attribute is applied only when it is present and parses, so a damaged value keeps the
    // current setting.
    file.read(aCameraName, progresAttributes(), [this](const VnSettingsAttributes& aValues) {
        quint32 number = 0;
        double real = 0.0;
        if (progresUnsigned(progresAttribute(aValues, "Mode"), INT_MAX, number))
            theSettings.mode = int(number);
        if (progresUnsigned(progresAttribute(aValues, "Post"), INT_MAX, number))
            theSettings.postProcessing = int(number);
        // setExposure reads the camera's own time back into the record.
        if (progresUnsigned(progresAttribute(aValues, "Exp"), UINT_MAX, number))
            theSettings.setExposure(number);
        bool ok = false;
        const int autoExposure = progresAttribute(aValues, "AutoExp").toInt(&ok);
        // Any integer is accepted, non-zero meaning on; TargetBr is read afterwards, so its value
        // replaces the 0.5 that setAutoExposure aims at.
        if (ok)
            theSettings.setAutoExposure(autoExposure != 0);
        if (progresDouble(progresAttribute(aValues, "TargetBr"), real))
            theSettings.setTarget(real);
        if (progresDouble(progresAttribute(aValues, "Gain"), real))
            theSettings.setGain(real);
        double red = 0.0;
        double green = 0.0;
        double blue = 0.0;
        // White balance is applied only when all three gains parse; they are narrowed to float on
        // the way.
        if (progresDouble(progresAttribute(aValues, "RGain"), red) &&
            progresDouble(progresAttribute(aValues, "GGain"), green) &&
            progresDouble(progresAttribute(aValues, "BGain"), blue))
            theSettings.setWhiteBalance(float(red), float(green), float(blue));
        if (progresDouble(progresAttribute(aValues, "Gamma"), real))
            theSettings.setGamma(real);
        if (progresDouble(progresAttribute(aValues, "Sat"), real))
            theSettings.setSaturation(real);
    });
}

void VnProgresDevice::storeData(const QString& aCameraName)
{
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), PROGRES_VENDOR, progresTexts());
    // What the camera can report (exposure, gain, white balance) is read back from it before
    // storing; gamma, saturation, mode and target come from the record alone.
    file.store(aCameraName, [this] {
        const quint32 exposure = theSettings.getExposure();
        const double gain = theSettings.getGain();
        double red = 1.0;
        double green = 1.0;
        double blue = 1.0;
        theSettings.getWhiteBalance(red, green, blue);
        return VnSettingsAttributes{{QStringLiteral("Post"), QString::number(uint(theSettings.postProcessing.load()))},
                                    {QStringLiteral("Exp"), QString::number(exposure)},
                                    {QStringLiteral("AutoExp"), QString::number(theSettings.autoExposure ? 1 : 0)},
                                    {QStringLiteral("Gain"), QString::number(gain)},
                                    {QStringLiteral("RGain"), QString::number(red)},
                                    {QStringLiteral("GGain"), QString::number(green)},
                                    {QStringLiteral("BGain"), QString::number(blue)},
                                    {QStringLiteral("Gamma"), QString::number(theSettings.gamma)},
                                    {QStringLiteral("Sat"), QString::number(theSettings.saturation)},
                                    {QStringLiteral("Mode"), QString::number(theSettings.mode)},
                                    {QStringLiteral("TargetBr"), QString::number(theSettings.targetBrightness)}};
    });
}

// --- Simple operations ------------------------------------------------------------------------------

bool VnProgresDevice::isError(QString& aText)
{
    // Any non-zero status gives the same generic text; the library's own code is not put into
    // words.
    if (theLastStatus == 0)
        return false;
    aText = progresText("Undefined error.");
    return true;
}

bool VnProgresDevice::setExpTime(int, double aTime)
{
    // The time is in milliseconds, 1 to 2000; the negated test also refuses NaN.
    if (!(aTime >= 1.0 && aTime <= 2000.0))
        return false;
    // Setting a time switches automatic exposure off first; e.g. 12.5 ms is sent as 12500
    // microseconds, and a fraction of a microsecond is truncated.
    theSettings.setAutoExposure(false);
    theSettings.setExposure(quint32(aTime * 1000.0));
    return true;
}

double VnProgresDevice::getExpTime(int)
{
    // The camera's microseconds answered as milliseconds, e.g. 20000 gives 20.0.
    return double(theSettings.getExposure()) / 1000.0;
}

bool VnProgresDevice::setResolution(int, int aCode)
{
    // The code is not checked against the camera's modes; it takes effect at the next preparation
    // of an acquisition.
    theSettings.mode = aCode;
    return true;
}

int VnProgresDevice::getResolution(int)
{
    return theSettings.mode;
}

QMap<QString, int> VnProgresDevice::getResolutionTypes(int)
{
    QMap<QString, int> types;
    // The clamp keeps the loop inside the modes table; entries with code 0 are left out, and of
    // two modes with one name only the later code stays.
    const int count = std::clamp(theTypeInfo.modeCount, 0, MexMaxModes);
    for (int i = 0; i < count; ++i)
        if (theTypeInfo.modes[i].code != 0)
            types.insert(progresName(theTypeInfo.modes[i].name, MexNameLength), theTypeInfo.modes[i].code);
    return types;
}

QList<int> VnProgresDevice::modeCodes() const
{
    QList<int> codes;
    const int count = std::clamp(theTypeInfo.modeCount, 0, MexMaxModes);
    for (int i = 0; i < count; ++i)
        if (theTypeInfo.modes[i].code != 0)
            codes.append(theTypeInfo.modes[i].code);
    // Codes 1, 2, 3 … in any order sit at position code - 1; other tables keep their order.
    QList<int> sorted = codes;
    std::sort(sorted.begin(), sorted.end());
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i + 1)
            return codes;
    return sorted;
}

QSize VnProgresDevice::getImageSize(int)
{
    MexAcqParams params;
    // Zeroing leaves every field not set below at 0, such as left and top outside mode 1.
    std::memset(static_cast<void*>(&params), 0, sizeof(params));
    params.kind = MexAcqParamsKind;
    params.size = MexAcqParamsSize;
    params.mode = theSettings.mode;
    // Only mode 1 uses the stored region; every other mode asks for the whole sensor.
    if (params.mode == 1) {
        params.left = theSettings.regionLeft;
        params.top = theSettings.regionTop;
        params.right = theSettings.regionRight;
        params.bottom = theSettings.regionBottom;
    } else {
        params.right = theTypeInfo.sensorWidth;
        params.bottom = theTypeInfo.sensorHeight;
    }
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    // The read refreshes the record before isWhiteBalanceNeutral compares it; the three outputs
    // are not used.
    theSettings.getWhiteBalance(red, green, blue);
    // White balance is asked for only on a colour camera whose gains are not neutral.
    params.whiteBalance = theTypeInfo.colour != 0 && !theSettings.isWhiteBalanceNeutral() ? 1 : 0;
    // The size is asked for in 8 bits, whatever snapshotFormat holds.
    params.format = MexFormat8Bit;
    MexAcqInfo info;
    theLastStatus = mexGetAcquisitionInfo(theOpenId, &params, &info);
    if (theLastStatus != MexOk) {
        makeError(QStringLiteral("getImageSize()"), QStringLiteral("mexGetAcquisitionInfo()"), -1);
        return QSize(0, 0);
    }
    return QSize(info.width, info.height);
}

// --- Acquisition ---------------------------------------------------------------------------------------

bool VnProgresDevice::prepareAcqParameters(bool aLive, quint32 aUserValue, int aFormatCode)
{
    MexAcqParams params;
    std::memset(static_cast<void*>(&params), 0, sizeof(params));
    params.kind = MexAcqParamsKind;
    params.size = MexAcqParamsSize;
    const bool preview = aUserValue & PreviewValue;
    // The preview always uses mode 1 over the whole sensor, leaving out the stored mode and
    // region; a picture uses the stored mode, with the region only in mode 1.
    params.mode = preview ? 1 : theSettings.mode;
    if (params.mode == 1 && !preview) {
        params.left = theSettings.regionLeft;
        params.top = theSettings.regionTop;
        params.right = theSettings.regionRight;
        params.bottom = theSettings.regionBottom;
    } else {
        params.right = theTypeInfo.sensorWidth;
        params.bottom = theTypeInfo.sensorHeight;
    }
    params.callback = &VnProgresDevice::progresImageCallback;
    params.userValue = aUserValue;
    params.live = aLive ? 1 : 0;
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    theSettings.getWhiteBalance(red, green, blue);
    params.whiteBalance = theTypeInfo.colour != 0 && !theSettings.isWhiteBalanceNeutral() ? 1 : 0;
    // Set only for a picture, neither for live view nor for the preview.
    params.fullSnapshot = !aLive && !preview ? 1 : 0;
    params.format = aFormatCode;
    // Kept because mexAcquire is later handed this same record.
    theParams = params;

    MexAcqInfo info;
    theLastStatus = mexGetAcquisitionInfo(theOpenId, &theParams, &info);
    // What the library describes decides the buffers: a description no camera gives is refused
    // like a failed call.
    const bool plausible = info.width > 0 && info.height > 0 && info.width <= (1 << 15) && info.height <= (1 << 15) &&
                           (info.bytesPerSample == 1 || info.bytesPerSample == 2) &&
                           (info.channels == 1 || info.channels == 3) && (!aLive || info.channels == 3);
    // Live view also requires three channels, since progresLiveImage converts only interleaved
    // colour.
    if (theLastStatus == MexOk && !plausible)
        theLastStatus = MexErrorBadRecord;
    if (theLastStatus != MexOk) {
        makeError(QStringLiteral("prepareAcqParameters()"), QStringLiteral("mexGetAcquisitionInfo()"), -1);
        return false;
    }

    // The library may still write into the old buffers until it is told to stop.
    abortAcquisition();
    freeBuffers();
    // Live view gets three buffers, all handed to mexAcquire; a snapshot gets one.
    const int images = aLive ? 3 : 1;
    for (int i = 0; i < images; ++i) {
        MexImage& image = theImages[i];
        image = MexImage();
        image.width = info.width;
        image.height = info.height;
        image.channels = info.channels;
        image.bytesPerSample = info.bytesPerSample;
        qint64 size = 0;
        if (aLive)
            size = qint64(info.height) * ((qint64(info.width) * 3 + 3) & ~qint64(3));
        else
            size = qint64(info.width) * info.height * info.channels * info.bytesPerSample;
        theBuffers[i] = std::make_unique<uchar[]>(size_t(size));
        image.bufferSize = quint32(size);
        // Three-channel snapshots are planar: plane p starts p plane sizes into the one buffer,
        // the layout progresConvert8Bit and progresConvert16Bit check and read.
        if (!aLive && info.channels == 3) {
            const qint64 plane = qint64(info.width) * info.height * info.bytesPerSample;
            for (int p = 0; p < 3; ++p)
                image.planes[p] = theBuffers[i].get() + p * plane;
        } else {
            image.data = theBuffers[i].get();
        }
    }
    if (!aLive && theSettings.autoExposure) {
        // A snapshot is taken at the exposure live view found; the picture's event switches it on again.
        theSettings.setAutoExposure(false);
        // This flag tells customEvent and the failure paths to switch automatic exposure back on.
        theAutoExposureSuspended = true;
    }
    return true;
}

bool VnProgresDevice::setLiveVideo(int, bool on, QWidget* aReceiver, QWidget* aCanvas)
{
    // While live, a further start does nothing; a stop empties the live thread's queue before the
    // camera is told to abort, then lets the recording graph end along with the view.
    if (theLive) {
        if (on)
            return true;
        // No frame of this live view reaches the receiver once the queue has been emptied.
        theLiveThread->stopLiveView();
        mexAbortAcquisition(theOpenId);
        VnAppError error;
        if (!theRecordingGraph->stopWithLiveView(error))
            makeError(QStringLiteral("setLiveVideo()"), error.getMessage(), -1);
        theLive = false;
        return true;
    }
    // Receiver and canvas are remembered even for a stop while not live; a null canvas keeps the
    // previous one.
    theReceiver = aReceiver;
    if (aCanvas)
        theCanvas = aCanvas;
    if (!on)
        return true;
    theLiveThread->setReceiver(aReceiver);
    startLiveThread();
    // Without buffers that fit what the camera delivers, the camera is not asked to deliver.
    if (!prepareAcqParameters(true, LiveValue, MexFormatLive))
        return false;
    // The counter restarts, so the first frame reports zero elapsed milliseconds.
    theFrameCounter = 0;
    theLiveThread->setPaused(false);
    MexImage* images[3] = {&theImages[0], &theImages[1], &theImages[2]};
    // All three prepared records go to the library for the stream.
    const int status = mexAcquire(theOpenId, &theParams, images, 3);
    if (status != MexOk) {
        // The camera does not stream: live view stays off, and the caller hears so.
        theLastStatus = status;
        makeError(QStringLiteral("setLiveVideo()"), QStringLiteral("mexAcquire() failed."), status);
        theLiveThread->setPaused(true);
        return false;
    }
    theLive = true;
    theHeld = false;
    return true;
}

bool VnProgresDevice::holdLiveVideo(int, bool aHold)
{
    // Holding only pauses the live thread, and the camera is not told to stop; theLive is cleared,
    // so a stop request while held does not take setLiveVideo's stopping path.
    if (aHold) {
        if (!theLive || theHeld)
            return true;
        theLiveThread->setPaused(true);
        theLive = false;
        theHeld = true;
        return true;
    }
    // Only a held live view resumes: marking one live that never started would keep it from ever
    // starting.
    if (!theHeld)
        return true;
    theFrameCounter = 0;
    theLiveThread->setPaused(false);
    theLive = true;
    theHeld = false;
    return true;
}

bool VnProgresDevice::takePicture(int anIndex, bool)
{
    // A held view is resumed first, so the following stop finds it live and aborts the stream.
    if (theHeld)
        holdLiveVideo(anIndex, false);
    setLiveVideo(anIndex, false, nullptr, nullptr);
    // Preparing aborts any pending acquisition and may switch automatic exposure off for the
    // picture.
    if (!prepareAcqParameters(false, PictureValue, theSettings.snapshotFormat))
        return false;
    theFrameCounter = 0;
    // Marked pending before mexAcquire, so a callback that comes during the call still finds it.
    thePendingSnapshot = int(PictureValue);
    MexImage* images[1] = {&theImages[0]};
    theLastStatus = mexAcquire(theOpenId, &theParams, images, 1);
    if (theLastStatus != MexOk) {
        // No picture comes, so none is answered; automatic exposure is back at once.
        thePendingSnapshot = -1;
        if (theAutoExposureSuspended) {
            theSettings.setAutoExposure(true);
            theAutoExposureSuspended = false;
        }
        return false;
    }
    return true;
}

bool VnProgresDevice::setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor)
{
    VnAppError error;
    // A false answer with no error set is a plain refusal; only a real error sets theLastStatus.
    if (theRecordingGraph->setRenderFile(aFile, aCompressor, error))
        return true;
    if (error.isError()) {
        theLastStatus = -1;
        makeError(QStringLiteral("buildGraph()"), error.getMessage(), -1);
    }
    return false;
}

bool VnProgresDevice::startVideoRecording(int)
{
    // Recording needs an armed graph and a running live view; a held view counts as not live.
    if (!theRecordingGraph->isRecordingArmed() || !theLive)
        return false;
    VnAppError error;
    if (theRecordingGraph->start(error))
        return true;
    theLastStatus = -1;
    makeError(QStringLiteral("startVideoRecording()"), error.getMessage(), -1);
    return false;
}

QString VnProgresDevice::getRecordingError(int)
{
    return theRecordingGraph->getFailure();
}

// --- The library's callbacks ----------------------------------------------------------------------------

int VnProgresDevice::progresImageCallback(int aStatus, MexImage* anImage, quint32 aUserValue)
{
    // Runs on the library's thread; with no driver the status is passed back unchanged.
    VnProgresDevice* driver = theInstance.load();
    if (!driver)
        return aStatus;
    return driver->handleImage(aStatus, anImage, aUserValue);
}

int VnProgresDevice::handleImage(int aStatus, MexImage* anImage, quint32 aUserValue)
{
    const bool live = aUserValue & LiveValue;
    if (aStatus != MexOk || !anImage) {
        // A failed snapshot is still answered: whoever waits for it gets an empty one, and
        // automatic exposure comes back.
        if (!live && thePendingSnapshot.exchange(-1) >= 0)
            postSnapshot(aUserValue, nullptr);
        return aStatus;
    }
    // Read once per frame from the atomic, so a flag changed in a dialog applies from the next
    // frame on.
    const int post = theSettings.postProcessing;
    if (live) {
        // The frame number: milliseconds since the previous frame above, the count below.
        const int counter = theFrameCounter;
        const qint64 now = theFrameClock();
        // The first frame after a start reports 0, and a clock that goes back also reports 0
        // rather than a negative gap.
        const qint64 elapsed = counter <= 0 ? 0 : std::max<qint64>(0, now - theLastFrameMs);
        theLastFrameMs = now;
        VnImage* image = progresLiveImage(*anImage, post);
        // Elapsed milliseconds go into the high 32 bits and the count into the low, e.g. 40 ms
        // after frame 7 gives (40 << 32) + 7; a frame the queue refuses is deleted here.
        if (image && !theLiveThread->putFrame(image, (elapsed << 32) + std::max(counter, 0)))
            delete image;
        theFrameCounter = counter + 1;
        // Live frames answer 0 to the library, also when conversion gave no image.
        return 0;
    }
    VnImage* image = nullptr;
    // Any other sample size gives no image, but a pending snapshot is still answered, with null.
    if (anImage->bytesPerSample == 1)
        image = progresConvert8Bit(*anImage, post);
    else if (anImage->bytesPerSample == 2)
        image = progresConvert16Bit(*anImage, post);
    if (thePendingSnapshot.exchange(-1) >= 0)
        postSnapshot(aUserValue, image);
    else
        delete image; // answered already (the acquisition was given up)
    return 0;
}

void VnProgresDevice::postSnapshot(quint32 aUserValue, VnImage* anImage)
{
    // Preview answers go to the output dialog's wait, every other answer as a picture event; both
    // are posted to the driver through VnThreadHandOff.
    if (aUserValue & PreviewValue)
        VnThreadHandOff::post(this, new ProgresPreviewEvent(anImage));
    else
        VnThreadHandOff::post(this, new PictureEvent(anImage));
}

void VnProgresDevice::progresNoticeCallback(int aNotice, qint32 aValue)
{
    VnProgresDevice* driver = theInstance.load();
    if (!driver)
        return;
    // Every other notice is dropped.
    if (aNotice == MexNoticeCameraConnected)
        VnThreadHandOff::post(driver, new ProgresNoticeEvent(CameraConnectedEventType, aValue));
    else if (aNotice == MexNoticeCameraDisconnected)
        VnThreadHandOff::post(driver, new ProgresNoticeEvent(CameraDisconnectedEventType, aValue));
}

void VnProgresDevice::customEvent(QEvent* anEvent)
{
    // The hand-off is told of every event first, whatever its type.
    VnThreadHandOff::received(anEvent);
    const QEvent::Type type = anEvent->type();
    if (type == CameraConnectedEventType) {
        // Both notices stop the live thread before the signal goes out.
        stopLiveThread();
        emit signalPhotoDeviceConnected();
        return;
    }
    if (type == CameraDisconnectedEventType) {
        const qint32 value = static_cast<ProgresNoticeEvent*>(anEvent)->value;
        // A negative value is taken as the open camera; any other value is passed on as the index.
        const int index = value < 0 ? progresLowHalf(theOpenId) : value;
        stopLiveThread();
        emit signalPhotoDeviceDisconnected(index);
        return;
    }
    if (type == TransferCompleteEvent::EventType) {
        deliverPicture(anEvent);
    } else if (type == SnapshotPreviewEventType) {
        auto* preview = static_cast<ProgresPreviewEvent*>(anEvent);
        // Only the output dialog's wait takes the preview; one that comes later goes with its event.
        if (theWaitLoop) {
            // A second preview during one wait stays with its event and is freed with it.
            if (!thePreviewImage)
                thePreviewImage = preview->take();
            theWaitLoop->quit(); // an empty answer ends the wait too
        }
    } else {
        // Unknown events return before the automatic exposure check, so only a picture or preview
        // answer brings it back.
        return;
    }
    if (theAutoExposureSuspended) {
        theSettings.setAutoExposure(true);
        theAutoExposureSuspended = false;
    }
}

// --- Dialogs -------------------------------------------------------------------------------------------

bool VnProgresDevice::execFilterPropertyDialog(int, QWidget*)
{
    // An open camera is needed; the levels dialog is made once and reused until endAcquisitions
    // deletes it.
    if (theOpenId == 0)
        return false;
    if (!theLevels) {
        theLevels = new VnSfGuiProgresLevels(theOpenId, theCanvas);
        theLevels->setFixedSize(theLevels->sizeHint());
    }
    // Refreshed from the camera each time it is shown.
    theLevels->updateFromDevice();
    theLevels->show();
    return true;
}

QImage VnProgresDevice::waitForPreview()
{
    QEventLoop loop;
    theWaitLoop = &loop;
    // The timer ends the wait after PreviewWaitMs even when no answer comes; setClock can replace
    // the clock that makes it.
    std::unique_ptr<VnViewClock::Timer> timer = theClock->createTimer([&loop] { loop.quit(); });
    timer->start(PreviewWaitMs);
    loop.exec();
    timer.reset();
    theWaitLoop = nullptr;
    if (!thePreviewImage) {
        // Given up: the camera is told to stop, and its empty answer brings automatic exposure back.
        abortAcquisition();
        // The empty answer abortAcquisition just posted is handled at once, with theWaitLoop
        // already null, so customEvent switches automatic exposure back on.
        QCoreApplication::sendPostedEvents(this, SnapshotPreviewEventType);
        return QImage();
    }
    // The preview is scaled smoothly to 160 x 120 and copied out as a QImage before the full image
    // is deleted.
    VnImage small(160, 120, 3);
    VnRastrel::getInstance()->resize(thePreviewImage, &small, VnRastrel::ScaleSmooth);
    const QImage preview = small.getQImage();
    delete thePreviewImage;
    thePreviewImage = nullptr;
    return preview;
}

bool VnProgresDevice::execCapturePropertyDialog(int anIndex, QWidget* aParent)
{
    // The wait for the preview processes events: a second call from there is refused.
    if (theInOutputDialog || theOpenId == 0)
        return false;
    // The rollback resets the flag on every return path.
    const QScopedValueRollback<bool> inDialog(theInOutputDialog, true);
    theLastStatus = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // Held state is read before resuming and live state after it, so a held view is restored as
    // held: started again, then held.
    const bool wasHeld = theHeld;
    if (wasHeld)
        holdLiveVideo(anIndex, false);
    const bool wasLive = theLive;
    if (wasLive)
        setLiveVideo(anIndex, false, theReceiver, theCanvas);

    // Any leftover preview is dropped, so the wait can only take this acquisition's answer.
    delete thePreviewImage;
    thePreviewImage = nullptr;
    QImage preview;
    // If preparing fails the dialog still opens, without a preview.
    if (prepareAcqParameters(false, PreviewValue, MexFormat8Bit)) {
        theFrameCounter = 0;
        thePendingSnapshot = int(PreviewValue);
        MexImage* images[1] = {&theImages[0]};
        theLastStatus = mexAcquire(theOpenId, &theParams, images, 1);
        if (theLastStatus == MexOk) {
            preview = waitForPreview();
        } else {
            thePendingSnapshot = -1;
            if (theAutoExposureSuspended) {
                theSettings.setAutoExposure(true);
                theAutoExposureSuspended = false;
            }
        }
    }

    {
        VnSfGuiProgresOutput dialog(theOpenId, aParent);
        dialog.setPreviewImage(preview);
        dialog.setFixedSize(dialog.sizeHint());
        // The wait cursor goes before the modal loop starts, on every path.
        QApplication::restoreOverrideCursor();
        // apply runs only on acceptance; the dialog is destroyed at the end of this block, before
        // live view starts again.
        if (dialog.exec() == QDialog::Accepted)
            dialog.apply();
    }
    if (wasLive)
        setLiveVideo(anIndex, true, theReceiver, theCanvas);
    if (wasHeld)
        holdLiveVideo(anIndex, true);
    // Answers true whether or not the preview or the dialog succeeded.
    return true;
}
