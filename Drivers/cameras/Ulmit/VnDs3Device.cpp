/*
 * Runs one DS-U3 camera at a time through SniCam as a singleton driver. Discovery fills the id and
 * name maps. Activation opens the chosen camera, publishes its handle to Ds3Settings, sets the
 * type's live format, restores stored settings and registers the library callbacks; deactivation
 * stores the settings and closes the camera. The image callback converts each frame and routes it
 * by theAcquisitionMode: live frames go to the live-view thread, which feeds the recording graph,
 * while single pictures and preview grabs are posted as events for customEvent. theLive and
 * theHeld decide which path setLiveVideo and holdLiveVideo take.
 */
#include "VnDs3Device.h"

#include "TransferCompleteEvent.h"
#include "VnAppError.h"
#include "VnCameraSettingsFile.h"
#include "VnDeviceWorld.h"
#include "VnFrameConversion.h"
#include "VnImage.h"
#include "VnLiveViewThread.h"
#include "VnRastrel.h"
#include "VnRecordingGraph.h"
#include "VnSfGuiDs3Levels.h"
#include "VnSfGuiDs3Output.h"
#include "VnThreadHandOff.h"
#include "VnViewClock.h"

#include <QApplication>
#include <QEventLoop>
#include <QScopedValueRollback>

#include <algorithm>
#include <climits>

namespace {
// Module name put in every error this driver makes.
const QString MODULE = QStringLiteral("Nikon DS-U3 camera driver");
// Discovery lists longer than this are not believed.
constexpr int MaxCameras = 256;

// The output dialog's picture; freed with the event unless the driver took it.
class Ds3SnapshotEvent : public QEvent
{
public:
    // The event owns the image, which may be null.
    explicit Ds3SnapshotEvent(VnImage* anImage) : QEvent(VnDs3Device::SnapshotPreviewEventType), theImage(anImage) {}
    ~Ds3SnapshotEvent() override { delete theImage; }
    // Hands the image over and leaves null behind, so the destructor no longer frees it.
    VnImage* take()
    {
        VnImage* image = theImage;
        theImage = nullptr;
        return image;
    }

private:
    VnImage* theImage;
};

// The attribute's text from the values read, and its number when it converts.
QString attribute(const VnSettingsAttributes& aValues, const char* aName)
{
    for (const auto& [name, text] : aValues)
        if (name == QLatin1String(aName))
            return text;
    return QString();
}

// Decimal only; aValue is untouched when the text does not convert.
bool toInt(const QString& aText, int& aValue)
{
    bool ok = false;
    const int value = aText.toInt(&ok, 10);
    if (ok)
        aValue = value;
    return ok;
}

// Example: "4294967295" converts as unsigned but exceeds INT_MAX, so it is refused and aValue
// stays as it was.
bool toUnsigned(const QString& aText, int& aValue)
{
    bool ok = false;
    const uint value = aText.toUInt(&ok, 10);
    // Values beyond an int are no setting a camera has.
    if (!ok || value > uint(INT_MAX))
        return false;
    aValue = int(value);
    return true;
}
} // namespace

// Atomic because the library callbacks load it; null when no driver exists.
std::atomic<VnDs3Device*> VnDs3Device::theInstance{nullptr};

// Created on the first call. The destructor resets it to null, so a later call builds a new
// driver.
VnDs3Device* VnDs3Device::getInstance()
{
    if (!theInstance)
        theInstance = new VnDs3Device();
    return theInstance;
}

VnDs3Device::VnDs3Device() : theClock(VnViewClock::createSystem())
{
    driverName = QStringLiteral("U3");
    // Live frames are timed by the clock of the camera's world: real time when it runs freely,
    // the world's own steps when a test steps it, so that recordings keep the frames it gives.
    theFrameClock = [] { return VnDeviceWorld::instance().clock().nowUs() / 1000; };

    VnRecordingRules rules;
    rules.graphFileName = QStringLiteral("Ds3Capture.grf");
    rules.armingSurvivesLiveView = false;
    rules.format = [this] {
        // The size of the frames seen while the recording was prepared, at the interval's rate
        // or the slower live rate. Before live view has shown its first frame it is the size
        // of the camera's format, which every live frame has: a recording started at once
        // would otherwise not know its size and not start.
        VnRecordingFormat format;
        format.width = theLiveThread->getFrameWidth();
        format.height = theLiveThread->getFrameHeight();
        if (format.width <= 0 || format.height <= 0) {
            const QSize size = getImageSize(theActiveCamera);
            format.width = std::max(0, size.width());
            format.height = std::max(0, size.height());
        }
        format.framesPerSecond = theLiveThread->getRecordingFrameRate(theSettings.recordingInterval);
        format.queueLength = VnRecordingGraph::queueLengthForWidth(format.width);
        return format;
    };
    // The graph gets a function rather than a value, so it reads the current interval each time it
    // asks.
    theRecordingGraph = std::make_unique<VnRecordingGraph>(
        rules, previewIsProcessing, recording, [this] { return theSettings.recordingInterval.load(); }, debugMessages);
    // The live thread keeps a raw pointer to the graph, which is why the destructor stops the
    // thread before releasing the graph.
    theLiveThread = std::make_unique<VnLiveViewThread>(theRecordingGraph.get(),
                                                       QStringLiteral("Ds3 average FPS after 100 frames is: "));
}

VnDs3Device::~VnDs3Device()
{
    // Deactivation comes first because it stores the settings while the camera is still open.
    if (theActiveCamera != -1)
        deactivate();
    closeCamera();
    stopLiveThread();
    // The graph is released only after the live thread that feeds it has stopped.
    theRecordingGraph.reset();
    delete theLevels;
    theLevels = nullptr;
    delete thePreviewGrab;
    thePreviewGrab = nullptr;
    // The library is terminated after the camera is closed.
    SniCamTerminate();
    // From here on, the callbacks find no driver and only release their images.
    theInstance = nullptr;
}

// The levels dialog takes the clock when it is created, so a clock set later reaches only a dialog
// created afterwards.
void VnDs3Device::setClock(std::shared_ptr<VnViewClock> aClock)
{
    theClock = std::move(aClock);
}

void VnDs3Device::setFrameClock(std::function<qint64()> aMsClock)
{
    theFrameClock = std::move(aMsClock);
}

// Ids that discovery did not find, and -1, give "unknown".
QString VnDs3Device::cameraName(int anIndex) const
{
    return theNamesById.value(anIndex, QStringLiteral("unknown"));
}

VnAppError VnDs3Device::makeError(const QString& aMessage, const QString& anOperation, int aStatus) const
{
    // Example: with no active camera the text reads "Device: unknown SniCamDiscoverCameras()
    // failed."
    return VnAppError(VnAppError::CatGeneral, ErrorCode, aStatus, nullptr, anOperation, MODULE,
                      QStringLiteral("Device: ") + cameraName(theActiveCamera) + QStringLiteral(" ") + aMessage);
}

// --- Discovery, opening and closing ---------------------------------------------------------------

QMap<QString, int> VnDs3Device::enumeratePhotoDevices()
{
    // Cleared first, so cameras that have gone disappear from all three maps.
    theRecords.clear();
    theIdsByName.clear();
    theNamesById.clear();
    const SniCamCameraRecord* list = nullptr;
    int count = 0;
    theLastResult = SniCamDiscoverCameras(&list, &count);
    if (theLastResult != SniCamOk) {
        makeError(QStringLiteral("SniCamDiscoverCameras() failed."), QStringLiteral("enumeratePhotoDevices()"),
                  theLastResult);
        count = 0; // what the library left in the outputs is no list
    }
    // A null list or a count outside 0 .. MaxCameras means no cameras; a count of 300 gives 0.
    if (!list || count < 0 || count > MaxCameras)
        count = 0;
    if (debugMessages)
        VnAppError::logError(QString::number(count) + QStringLiteral(" U3 cameras found."));
    for (int i = 0; i < count; ++i) {
        const SniCamCameraRecord& record = list[i];
        // The name ends at its terminator or at the end of its field, whichever comes first.
        int length = 0;
        while (length < int(std::size(record.name)) && record.name[length] != 0)
            ++length;
        const QString name = QString::fromUtf16(record.name, length);
        // QMap::insert replaces, so two cameras with the same name leave the later id under that
        // name, while theNamesById and theRecords keep both.
        theIdsByName.insert(name, record.id);
        theNamesById.insert(record.id, name);
        theRecords.insert(record.id, record);
        if (debugMessages)
            VnAppError::logError(QStringLiteral("Found camera %1, id - %2, name - %3").arg(i).arg(record.id).arg(name));
    }
    return theIdsByName;
}

void VnDs3Device::releasePhotoDevices()
{
    if (theActiveCamera != -1)
        deactivate();
    closeCamera();
}

void VnDs3Device::closeCamera()
{
    // Later calls find handle 0 and only clear it again.
    if (theHandle != 0)
        SniCamCloseCamera(theHandle);
    theHandle = 0;
    // From here, Ds3Settings calls carry handle 0.
    Ds3Settings::setCameraHandle(0);
}

void VnDs3Device::stopLiveThread()
{
    theLiveThread->stopAndWait();
}

bool VnDs3Device::activateDevice(int anIndex, bool on)
{
    return on ? activate(anIndex) : deactivate();
}

bool VnDs3Device::activate(int anIndex)
{
    // One camera at a time: one still open would be left without a handle.
    if (theActiveCamera != -1)
        deactivate();
    // Activation starts the live thread and deactivation stops it.
    if (!theLiveThread->isRunning())
        theLiveThread->start();

    // An id that discovery did not list is opened with only its id set and the rest zeroed.
    SniCamCameraRecord record{};
    record.id = anIndex;
    if (theRecords.contains(anIndex))
        record = theRecords.value(anIndex);
    SniCamHandle handle = 0;
    theLastResult = SniCamOpenCamera(&record, &handle);
    if (theLastResult != SniCamOk) {
        makeError(QStringLiteral("SniCamOpenCamera() failed."), QStringLiteral("activateDevice()"), theLastResult);
        closeCamera();
        return false;
    }
    theHandle = handle;
    // Every Ds3Camera and Ds3Settings call below needs this handle.
    Ds3Settings::setCameraHandle(handle);

    int type = 0;
    theLastResult = Ds3Camera::get(u"CameraType", type);
    if (theLastResult != SniCamOk) {
        makeError(QStringLiteral("SniCamGetValueByName() 'CameraType' failed."), QStringLiteral("activateDevice()"),
                  theLastResult);
        closeCamera();
        return false;
    }
    int format = 0;
    // Read only for the debug log; a failed read leaves 0.
    Ds3Camera::get(u"Format", format);
    QString text = QStringLiteral("Unknown camera");
    // For a type the table lacks, the colour flag, capture mode and theCurrentFormat keep whatever
    // values they had, and the format lists stay empty.
    if (const Ds3CameraType* known = Ds3FormatLists::cameraType(type)) {
        theSettings.colourCamera = known->colour;
        theCurrentFormat = known->liveFormat;
        theSettings.setCaptureColorMode(known->liveMode);
        text = known->colour ? QStringLiteral("Color camera") : QStringLiteral("Monochrome camera");
    }
    theFormats.clear();
    fillFormatLists();
    // The current format is written after the lists are filled and is flushed at once.
    Ds3Camera::set(u"Format", theCurrentFormat);
    Ds3Camera::flush();
    if (debugMessages) {
        VnAppError::logError(text);
        VnAppError::logError(QStringLiteral("Format:") + QString::number(format));
    }

    // The ROI goes back to 0, 0 before the stored settings are applied, since they carry no ROI.
    theSettings.setRoi(0, 0);
    // An id that discovery did not find gives an empty name here.
    getInitialData(theNamesById.value(anIndex));
    SniCamSetImageCallback(handle, &VnDs3Device::ds3ImageCallback, 0);
    // The callbacks are registered once the camera is set up. theActiveCamera changes only after
    // them, so errors made earlier in activation use its previous value for the camera name.
    SniCamSetNoticeCallback(handle, &VnDs3Device::ds3NoticeCallback, qintptr(anIndex));
    theActiveCamera = anIndex;
    return true;
}

bool VnDs3Device::deactivate()
{
    // A held view is resumed first. Holding clears theLive, and only with theLive set does
    // setLiveVideo take the path that aborts acquisition and stops the recording.
    if (theHeld)
        holdLiveVideo(theActiveCamera, false);
    if (theLive)
        setLiveVideo(theActiveCamera, false, nullptr, nullptr);
    theFormatsSelectable = true;
    // The levels dialog was built with this camera's handle, so it goes with the camera.
    delete theLevels;
    theLevels = nullptr;
    // Only a camera that is open has settings to keep: a model without a camera name would be
    // written otherwise.
    if (theActiveCamera != -1 && theHandle != 0)
        storeData(cameraName(theActiveCamera));
    closeCamera();
    stopLiveThread();
    theActiveCamera = -1;
    theFormats.clear();
    return true;
}

// --- Settings file --------------------------------------------------------------------------------

void VnDs3Device::getInitialData(const QString& aCameraName)
{
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), VnCameraSettingsFile::ds3Vendor(),
                                    VnCameraSettingsFile::ds3Texts());
    // The lambda receives the attributes stored for this model. Each one that converts is set on
    // the camera through the record, which keeps only what the camera takes.
    file.read(VnCameraSettingsFile::ds3Model(aCameraName), VnCameraSettingsFile::ds3Attributes(),
              [this](const VnSettingsAttributes& aValues) {
                  int value = 0;
                  if (toUnsigned(attribute(aValues, "Post"), value))
                      theSettings.postProcessing = value;
                  if (toUnsigned(attribute(aValues, "Exp"), value))
                      theSettings.setShutter(value);
                  // Automatic exposure before its bias: the stored bias reaches the camera even
                  // when automatic exposure is off.
                  if (toInt(attribute(aValues, "AutoExp"), value))
                      theSettings.setAutoExposure(value != 0);
                  if (toInt(attribute(aValues, "ExpBias"), value))
                      theSettings.setExposureBias(value);
                  if (toInt(attribute(aValues, "Gain"), value))
                      theSettings.setGain(value);
                  int red = 0;
                  int blue = 0;
                  // White balance is applied only when both halves convert.
                  if (toInt(attribute(aValues, "WbRed"), red) && toInt(attribute(aValues, "WbBlue"), blue))
                      theSettings.setWhiteBalance(red, blue);
                  if (toInt(attribute(aValues, "Br"), value))
                      theSettings.setBrightness(value);
                  if (toInt(attribute(aValues, "Sat"), value))
                      theSettings.setSaturation(value);
                  if (toInt(attribute(aValues, "Hue"), value))
                      theSettings.setHue(value);
              });
}

void VnDs3Device::storeData(const QString& aCameraName)
{
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), VnCameraSettingsFile::ds3Vendor(),
                                    VnCameraSettingsFile::ds3Texts());
    // Shutter, gain and white balance are read from the camera at storing time; the other values
    // come from the record.
    file.store(VnCameraSettingsFile::ds3Model(aCameraName), [this] {
        const int shutter = theSettings.getShutter();
        const int gain = theSettings.getGain();
        int red = 2000;
        // A failed white-balance read stores these values, not the record's.
        int blue = 1000;
        theSettings.getWhiteBalance(&red, &blue);
        // The flags are written unsigned and read back by toUnsigned, which refuses anything
        // beyond INT_MAX.
        return VnSettingsAttributes{{QStringLiteral("Post"), QString::number(uint(theSettings.postProcessing.load()))},
                                    {QStringLiteral("Exp"), QString::number(shutter)},
                                    {QStringLiteral("AutoExp"), QString::number(theSettings.autoExposure ? 1 : 0)},
                                    {QStringLiteral("Gain"), QString::number(gain)},
                                    {QStringLiteral("WbRed"), QString::number(red)},
                                    {QStringLiteral("WbBlue"), QString::number(blue)},
                                    {QStringLiteral("Br"), QString::number(theSettings.brightness)},
                                    {QStringLiteral("Sat"), QString::number(theSettings.saturation)},
                                    {QStringLiteral("Hue"), QString::number(theSettings.hue)},
                                    {QStringLiteral("ExpBias"), QString::number(theSettings.exposureBias)}};
    });
}

// --- Formats --------------------------------------------------------------------------------------

bool VnDs3Device::decodeFormat(int aCode, Ds3FormatLists::Decoded& aDecoded)
{
    return Ds3FormatLists::decodeFormat(aCode, aDecoded);
}

void VnDs3Device::addFormat(int aResolution, int aSizing, int aScaling)
{
    theFormats.addFormat(aResolution, aSizing, aScaling);
}

void VnDs3Device::fillFormatLists()
{
    int type = 0;
    // A failed read leaves type 0, which no table entry has, so the lists stay empty.
    theLastResult = Ds3Camera::get(u"CameraType", type);
    theFormats.addFormatsOfType(type);
}

bool VnDs3Device::setResolution(int, int aPosition)
{
    // An invalid position gives -1, which no code's remainder matches, so the result is false.
    const int resolution = theFormats.getResolutionAt(aPosition);
    // The first supported code with that resolution wins. For type 21, position 2 is resolution
    // 32, and its first code is 32 + 300 (Binning 2x2) rather than 32 + 200 (ROI 1/2).
    for (int code : theFormats.getSupported()) {
        if (code % 100 != resolution)
            continue;
        // theCurrentFormat takes the code even when the camera then refuses it.
        theCurrentFormat = code;
        const bool taken = Ds3Camera::set(u"Format", code) == SniCamOk;
        Ds3Camera::flush();
        return taken;
    }
    return false;
}

int VnDs3Device::getResolution(int)
{
    Ds3FormatLists::Decoded decoded;
    // Answers from theCurrentFormat, not from the camera.
    if (!decodeFormat(theCurrentFormat, decoded))
        return -1;
    return theFormats.getResolutionPosition(decoded.resolution);
}

QSize VnDs3Device::getImageSize(int)
{
    int format = 0;
    Ds3FormatLists::Decoded decoded;
    // Unlike getResolution, this reads the camera's current Format.
    if (Ds3Camera::get(u"Format", format) != SniCamOk || !decodeFormat(format, decoded))
        return QSize(-1, -1);
    return decoded.size;
}

QMap<QString, int> VnDs3Device::getResolutionTypes(int)
{
    QMap<QString, int> types;
    const QMap<int, QString> names = theFormats.getResolutionNames();
    // Keys and values swap, giving name to position. Names do not collide, since every size in the
    // resolution table differs.
    for (auto it = names.begin(); it != names.end(); ++it)
        types.insert(it.value(), it.key());
    return types;
}

// --- Simple operations ------------------------------------------------------------------------------

bool VnDs3Device::isError(QString& aText)
{
    // Any non-zero last result gives the same text.
    if (theLastResult == 0)
        return false;
    aText = ds3DriverText("Undefined error.");
    return true;
}

bool VnDs3Device::setExpTime(int, double aTime)
{
    // The range is 1 to 2000 milliseconds. The shutter counts 10 µs units, so 12.5 ms becomes
    // 1250.
    if (aTime > 2000.0 || aTime < 1.0)
        return false;
    // Automatic exposure is turned off first. True does not mean the camera took the shutter
    // value.
    theSettings.setAutoExposure(false);
    theSettings.setShutter(int(aTime * 100.0));
    return true;
}

double VnDs3Device::getExpTime(int)
{
    // Example: a shutter of 1250 reads back as 12.5 ms.
    return theSettings.getShutter() / 100.0;
}

// --- Live view, pictures, recording -------------------------------------------------------------------

bool VnDs3Device::setLiveVideo(int, bool on, QWidget* aReceiver, QWidget* aCanvas)
{
    // Not live, held included: the receiver is replaced, and the canvas only when one is given,
    // even when nothing is started.
    if (!theLive) {
        theReceiver = aReceiver;
        if (aCanvas)
            theCanvas = aCanvas;
        if (!on)
            return true;
        theLiveThread->setReceiver(aReceiver);
        if (!theLiveThread->isRunning())
            theLiveThread->start();
        // The mode and counter are set before acquisition starts, so the first frame takes the
        // live path with no elapsed time.
        theAcquisitionMode = AcquireLive;
        theFrameCounter = 0;
        theLiveThread->setPaused(false);
        const int status = Ds3Camera::set(u"AcquireState", SniCamAcquireLive);
        if (status != SniCamOk) {
            // The camera does not stream: live view stays off, and the caller hears so.
            theLastResult = status;
            makeError(QStringLiteral("AcquireState to sniLive"), QStringLiteral("setLiveVideo()"), status);
            theLiveThread->setPaused(true);
            return false;
        }
        // Starting from a held view also clears the hold.
        theLive = true;
        theHeld = false;
        return true;
    }
    if (on)
        return true;
    // No frame of this live view reaches the receiver once the queue has been emptied.
    theLiveThread->stopLiveView();
    const int status = Ds3Camera::set(u"AcquireState", SniCamAcquireAbort);
    Ds3Camera::flush();
    if (status != SniCamOk)
        makeError(QStringLiteral("AcquireState to sniAbort"), QStringLiteral("setLiveVideo()"), status);
    VnAppError error;
    // Recording stops with live view. A failure is reported, but live view still ends and the call
    // returns true.
    if (!theRecordingGraph->stopWithLiveView(error))
        makeError(error.getMessage(), QStringLiteral("setLiveVideo()"), -1);
    theLive = false;
    return true;
}

bool VnDs3Device::holdLiveVideo(int, bool aHold)
{
    // Holding only pauses the live thread; the camera's acquisition state is left as it was.
    // Clearing theLive makes later setLiveVideo calls treat the view as not live.
    if (aHold) {
        if (!theLive || theHeld)
            return true;
        theLiveThread->setPaused(true);
        theLive = false;
        theHeld = true;
        return true;
    }
    // Only a held live view resumes: marking one live that never started would keep it from
    // ever starting.
    if (!theHeld)
        return true;
    // Resetting the counter gives the first resumed frame an elapsed time of 0.
    theFrameCounter = 0;
    theLiveThread->setPaused(false);
    theLive = true;
    theHeld = false;
    return true;
}

bool VnDs3Device::takePicture(int anIndex, bool)
{
    theLastResult = 0;
    // Same order as in deactivate: the hold is released so that the live view is really stopped.
    if (theHeld)
        holdLiveVideo(anIndex, false);
    setLiveVideo(anIndex, false, nullptr, nullptr);
    // Writes back the colour mode read from the camera, or the record's when the read fails, so
    // record and camera agree before the single acquisition.
    theSettings.setCaptureColorMode(theSettings.getCaptureColorMode());
    // Set before the request so the arriving image is posted as a picture. The result says whether
    // the camera took the request, not whether a picture came.
    theAcquisitionMode = AcquirePicture;
    theFrameCounter = 0;
    theLastResult = Ds3Camera::set(u"AcquireState", SniCamAcquireSingle);
    return theLastResult == SniCamOk;
}

bool VnDs3Device::setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor)
{
    VnAppError error;
    if (theRecordingGraph->setRenderFile(aFile, aCompressor, error))
        return true;
    // A failure without an error set returns false and leaves theLastResult untouched.
    if (error.isError()) {
        theLastResult = -1;
        makeError(error.getMessage(), QStringLiteral("buildGraph()"), -1);
    }
    return false;
}

bool VnDs3Device::startVideoRecording(int)
{
    // A held view has theLive cleared, so recording is refused while it is held.
    if (!theRecordingGraph->isRecordingArmed() || !theLive)
        return false;
    VnAppError error;
    if (theRecordingGraph->start(error))
        return true;
    theLastResult = -1;
    makeError(error.getMessage(), QStringLiteral("startVideoRecording()"), -1);
    return false;
}

QString VnDs3Device::getRecordingError(int)
{
    return theRecordingGraph->getFailure();
}

// --- The library's callbacks ----------------------------------------------------------------------------

int VnDs3Device::ds3ImageCallback(qintptr, const SniCamImageDescription* aDescription, SniCamImageId anImage)
{
    VnDs3Device* driver = theInstance.load();
    // Without a driver or a description, the image is still released and the callback answers 0.
    if (!driver || !aDescription) {
        SniCamReleaseImage(Ds3Settings::cameraHandle(), &anImage);
        return 0;
    }
    return driver->handleImage(*aDescription, anImage);
}

int VnDs3Device::handleImage(const SniCamImageDescription& aDescription, SniCamImageId anImage)
{
    const SniCamHandle handle = Ds3Settings::cameraHandle();
    // The mode is read once, so each frame is routed by one mode even if the mode changes
    // meanwhile.
    const int mode = theAcquisitionMode;
    const void* data = nullptr;
    const int status = SniCamGetImageData(handle, anImage, aDescription.dataSize, &data);
    if (status != SniCamOk) {
        VnAppError::logError(QStringLiteral("SniCamGetImageData() failed. SniError=") + QString::number(status));
        SniCamReleaseImage(handle, &anImage);
        // A picture request is answered even so: whoever waits for it gets a transfer without image.
        if (mode == AcquirePicture)
            postPicture(nullptr);
        // A preview grab that fails here posts nothing, so grabPreview waits out its timer.
        return status;
    }
    const int post = theSettings.postProcessing;
    const int colourMode = aDescription.captureColorMode;
    // Gray8 and Color8 take the 8-bit conversion; every other mode is treated as 16-bit.
    VnImage* image = colourMode == SniCamGray8 || colourMode == SniCamColor8
                         ? convert8BitImage(data, aDescription, post)
                         : convert16BitImage(data, aDescription, post);
    switch (mode) {
    case AcquirePreviewGrab:
        // The event owns the image, null included; customEvent takes it only while a grab is
        // waiting.
        VnThreadHandOff::post(this, new Ds3SnapshotEvent(image));
        break;
    case AcquirePicture:
        postPicture(image);
        break;
    default: {
        // A frame that did not convert is dropped without advancing the counter.
        if (!image)
            break;
        // The frame number: milliseconds since the previous frame above, the count below.
        const int counter = theFrameCounter;
        const qint64 now = theFrameClock();
        // Example: counter 5, now 1040 and last frame 1000 give elapsed 40 and number (40 << 32) +
        // 5. The first frame (counter 0) has elapsed 0, and so does a clock that went back.
        const qint64 elapsed = counter <= 0 ? 0 : std::max<qint64>(0, now - theLastFrameMs);
        theLastFrameMs = now;
        const qint64 number = (elapsed << 32) + std::max(counter, 0);
        // When the thread does not take the frame, the driver still owns it and frees it.
        if (!theLiveThread->putFrame(image, number))
            delete image;
        theFrameCounter = counter + 1;
        break;
    }
    }
    // The library image is released after the conversions have read its data.
    SniCamReleaseImage(handle, &anImage);
    return 0;
}

void VnDs3Device::postPicture(VnImage* anImage)
{
    VnThreadHandOff::post(this, new PictureEvent(anImage));
}

int VnDs3Device::ds3NoticeCallback(qintptr aValue, int aNotice, qintptr)
{
    VnDs3Device* driver = theInstance.load();
    // Only the cameras-changed notice is passed on; any other is answered with 0 and dropped.
    if (driver && aNotice == SniCamNoticeCamerasChanged) {
        auto* event = new QEvent(CameraConnectedEventType);
        Q_UNUSED(aValue); // which camera changed does not matter: all are discovered again
        VnThreadHandOff::post(driver, event);
    }
    return 0;
}

namespace {
// SniCam's rows: packed at 8 bits, padded to 4 bytes at 16 (the conversions' default steps).
VnFrameConversion::Samples samplesOf(const void* aData, const SniCamImageDescription& aDescription)
{
    VnFrameConversion::Samples samples;
    samples.data = aData;
    samples.size = aDescription.dataSize;
    samples.width = aDescription.width;
    samples.height = aDescription.height;
    samples.channels = aDescription.channels;
    return samples;
}
} // namespace

VnImage* VnDs3Device::convert8BitImage(const void* aData, const SniCamImageDescription& aDescription, int aPost)
{
    // Only the auto-contrast bit of the flags counts for 8-bit frames.
    return VnFrameConversion::from8Bit(samplesOf(aData, aDescription),
                                       unsigned(aPost) & VnFrameConversion::AutoContrast);
}

VnImage* VnDs3Device::convert16BitImage(const void* aData, const SniCamImageDescription& aDescription, int aPost)
{
    // The description's significant bits go along; only the tone-mapping bit of the flags counts.
    return VnFrameConversion::from16Bit(samplesOf(aData, aDescription), aDescription.significantBits,
                                        unsigned(aPost) & VnFrameConversion::ToneMapping);
}

void VnDs3Device::customEvent(QEvent* anEvent)
{
    VnThreadHandOff::received(anEvent);
    if (anEvent->type() == TransferCompleteEvent::EventType) {
        deliverPicture(anEvent);
        return;
    }
    if (anEvent->type() == CameraConnectedEventType) {
        // The live thread is stopped before listeners hear of the change.
        stopLiveThread();
        emit signalPhotoDeviceConnected();
        return;
    }
    if (anEvent->type() == SnapshotPreviewEventType) {
        auto* snapshot = static_cast<Ds3SnapshotEvent*>(anEvent);
        // Only a wait for it takes the picture: one that comes after the wait is freed with its event.
        if (theGrabLoop && !thePreviewGrab) {
            // Taking the picture here ends grabPreview's wait before its timer does.
            thePreviewGrab = snapshot->take();
            theGrabLoop->quit();
        }
    }
}

// --- Dialogs -------------------------------------------------------------------------------------------

bool VnDs3Device::execFilterPropertyDialog(int, QWidget*)
{
    // Needs an open camera.
    if (theHandle == 0)
        return false;
    // Created once per open camera with its handle, canvas and clock; deactivate deletes it.
    if (!theLevels) {
        theLevels = new VnSfGuiDs3Levels(this, theHandle, theCanvas, theClock);
        theLevels->setFixedSize(theLevels->sizeHint());
    }
    theLevels->updateFromDevice();
    // Non-modal: the call returns while the dialog stays open.
    theLevels->show();
    return true;
}

QImage VnDs3Device::grabPreview()
{
    QEventLoop loop;
    theGrabLoop = &loop;
    std::unique_ptr<VnViewClock::Timer> timer = theClock->createTimer([&loop] { loop.quit(); });
    // The snapshot event or the timer, whichever comes first, ends the loop.
    timer->start(GrabWaitMs);
    loop.exec();
    timer.reset();
    // Cleared before the local loop goes out of scope, so a late snapshot finds no wait and is
    // freed with its event.
    theGrabLoop = nullptr;
    if (!thePreviewGrab) {
        // The picture did not come in time: the camera is told to give up, so that it does not
        // arrive later as something else.
        Ds3Camera::set(u"AcquireState", SniCamAcquireAbort);
        return QImage();
    }
    // The preview is scaled to 160x120 with three channels, and the grab is freed afterwards.
    VnImage small(160, 120, 3);
    VnRastrel::getInstance()->resize(thePreviewGrab, &small, VnRastrel::ScaleSmooth);
    const QImage preview = small.getQImage();
    delete thePreviewGrab;
    thePreviewGrab = nullptr;
    return preview;
}

bool VnDs3Device::execCapturePropertyDialog(int anIndex, QWidget* aParent)
{
    // The wait for the picture processes events: a second call from there is refused.
    if (theInOutputDialog)
        return false;
    // Resets the flag on every return below.
    const QScopedValueRollback<bool> inDialog(theInOutputDialog, true);
    theLastResult = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);

    // A held view is resumed first, which sets theLive, so wasLive is then true and the view is
    // stopped. Both are restored in reverse order at the end.
    const bool wasHeld = theHeld;
    if (wasHeld)
        holdLiveVideo(anIndex, false);
    const bool wasLive = theLive;
    if (wasLive)
        setLiveVideo(anIndex, false, theReceiver, theCanvas);

    // Mode, colour mode and ROI are saved so they can be restored after the grab.
    const int savedMode = theAcquisitionMode;
    const int savedColourMode = theSettings.getCaptureColorMode();
    const QPoint savedRoi = theSettings.getRoi();

    int type = 0;
    Ds3Camera::get(u"CameraType", type);
    theAcquisitionMode = AcquirePreviewGrab;
    // For an unknown type the camera's format and colour mode stay as they are, and a single
    // picture is still requested.
    if (const Ds3CameraType* known = Ds3FormatLists::cameraType(type)) {
        Ds3Camera::set(u"CaptureColorMode", known->grabMode);
        Ds3Camera::set(u"Format", known->grabFormat);
    }
    Ds3Camera::flush();
    theFrameCounter = 0;
    // A picture left from an earlier grab is dropped, so only this request's picture counts.
    delete thePreviewGrab;
    thePreviewGrab = nullptr;
    theLastResult = Ds3Camera::set(u"AcquireState", SniCamAcquireSingle);
    // A refused request skips the wait and gives the dialog an empty preview.
    const QImage preview = theLastResult == SniCamOk ? grabPreview() : QImage();

    // Restored before the dialog opens. The format written is theCurrentFormat, the one the driver
    // last chose, not the one read before the grab.
    theAcquisitionMode = savedMode;
    theSettings.setCaptureColorMode(savedColourMode);
    Ds3Camera::set(u"Format", theCurrentFormat);
    Ds3Camera::flush();
    theSettings.setRoi(savedRoi.x(), savedRoi.y());

    {
        VnSfGuiDs3Output dialog(this, aParent);
        dialog.setPreviewImage(preview);
        dialog.setFixedSize(dialog.sizeHint());
        // The wait cursor ends before the modal dialog runs.
        QApplication::restoreOverrideCursor();
        if (dialog.exec() == QDialog::Accepted)
            dialog.apply();
    }
    // Live view restarts only after the dialog's scope has closed.
    if (wasLive)
        setLiveVideo(anIndex, true, theReceiver, theCanvas);
    if (wasHeld)
        holdLiveVideo(anIndex, true);
    // True whenever the dialog was shown, whether accepted or not.
    return true;
}
