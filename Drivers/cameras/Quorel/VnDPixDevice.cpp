/*
 * Drives one DeltaPix camera through dpcamapi calls. enumeratePhotoDevices lists cameras by index
 * and model name, and activateDevice opens one, gives it its activation format and merges the
 * camera's properties with the values stored for the model. setResolution, takePicture, the live
 * view and the recording format all take frame sizes from theCodeSizes, which only
 * getResolutionTypes fills. Live frames come from DPixLiveViewThread, which setLiveVideo and
 * holdLiveVideo pause and resume. Recording runs through a VnRecordingGraph whose format callback
 * reads the current code and the thread's measured rate, and pictures are posted to the driver as
 * events that customEvent hands on.
 */
#include "VnDPixDevice.h"

#include "DPixLiveViewThread.h"
#include "DPixModels.h"
#include "VnAppError.h"
#include "VnCameraSettingsFile.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnRastrel.h"
#include "VnRecordingGraph.h"
#include "VnSfGuiDPixLevels.h"
#include "VnSfGuiDPixOutput.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QCoreApplication>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
const QString DPIX_MODULE = QStringLiteral("DeltaPix camera driver");
// The name listed for index 0 when debug messages are on; activate treats index 0 as this
// camera-less device under the same condition.
const QString DPIX_TEST_DEVICE = QStringLiteral("Invenio test");
// Camera counts beyond this are not believed.
constexpr int DPixMaxCameras = 256;
// Every format but activation's goes to the camera with this frame rate.
constexpr float DPixFormatRate = 30.0f;

QString dpixDriverText(const char* aText)
{
    return QCoreApplication::translate("VnPhotoDeviceDriver", aText);
}

// Packed rows of three bytes a pixel into an image of the same size (whose rows may be padded).
void dpixCopyPacked(const uchar* aRows, VnImage& anImage)
{
    // Source rows are packed at width * 3 bytes with no padding. For an 800-wide image, row y
    // starts at aRows + y * 2400, while the destination advances by getStep(). aRows must hold
    // height * width * 3 bytes.
    const qsizetype packed = qsizetype(anImage.getWidth()) * 3;
    for (int y = 0; y < anImage.getHeight(); ++y)
        std::memcpy(anImage.getData() + qsizetype(y) * anImage.getStep(), aRows + y * packed, size_t(packed));
}

qint64 dpixFrameBytes(const QSize& aSize)
{
    // Bytes of a packed three-byte frame: 800x600 gives 1,440,000, and an invalid or empty size
    // gives 0, so callers allocate an empty buffer. The product is taken in 64 bits.
    return aSize.isValid() && !aSize.isEmpty() ? qint64(aSize.width()) * aSize.height() * 3 : 0;
}
} // namespace

// Uses the device world's clock until setClock replaces it. The format comes from a callback, so
// it reflects the resolution code and the live rate at the moment the graph asks for them.
VnDPixDevice::VnDPixDevice() : theClock(&VnDeviceWorld::instance().clock())
{
    driverName = QStringLiteral("DPix");
    VnRecordingRules rules;
    rules.graphFileName = QStringLiteral("DpixCapture.grf");
    rules.armingSurvivesLiveView = true;
    rules.format = [this] {
        VnRecordingFormat format;
        const QSize size = frameSizeOfCode();
        // A code with no cached size yields the invalid QSize (-1 x -1), which becomes 0 x 0 here.
        format.width = std::max(0, size.width());
        format.height = std::max(0, size.height());
        // The live rate as measured; just after a resume nothing is measured yet, and a file of
        // 0 frames a second cannot be played.
        const float fps = theLiveThread ? theLiveThread->getFps() : 0.0f;
        // A measured rate of 0 or NaN gives 30.0; a measured 12.5 is kept as 12.5.
        format.framesPerSecond = fps > 0.0f && std::isfinite(fps) ? double(fps) : 30.0;
        format.queueLength = DPixModels::queueLength(theResolutionCode);
        return format;
    };
    theRecording = std::make_unique<VnRecordingGraph>(
        rules, previewIsProcessing, recording, [] { return 0.0; }, debugMessages);
}

VnDPixDevice::~VnDPixDevice()
{
    // releasePhotoDevices deactivates the open camera, which stores its settings and closes the
    // handle, before the recording graph goes. The thread is stopped before its object is
    // destroyed.
    releasePhotoDevices();
    theRecording.reset();
    // The camera is closed: a frame still being fetched has ended, so the join cannot hang.
    if (theLiveThread)
        theLiveThread->stopThread();
    theLiveThread.reset();
}

void VnDPixDevice::setClock(VnWorldClock* aClock)
{
    // Only a thread that already exists gets the clock here; setLiveVideo gives theClock to a
    // thread it creates later.
    theClock = aClock;
    if (theLiveThread)
        theLiveThread->setClock(aClock);
}

const VnLiveViewDriver& VnDPixDevice::liveViewState() const
{
    return *theRecording;
}

bool VnDPixDevice::isRecordingArmed() const
{
    return theRecording->isRecordingArmed();
}

VnAppError VnDPixDevice::makeError(const QString& aMessage, const QString& anOperation, int aCode) const
{
    // The device part of the text names the active index, or says "unknown" when no camera is
    // active (index -1).
    return VnAppError(VnAppError::CatGeneral, ErrorCode, aCode, nullptr, anOperation, DPIX_MODULE,
                      QStringLiteral("Device: ") + theNameByIndex.value(theActiveIndex, QStringLiteral("unknown")) +
                          QStringLiteral(" ") + aMessage);
}

// --- Cameras ----------------------------------------------------------------------------------------

QMap<QString, int> VnDPixDevice::enumeratePhotoDevices()
{
    theLastResult = 0;
    // Releasing closes any open camera and clears both maps, so indexes are numbered afresh on
    // every call.
    releasePhotoDevices();
    // A negative count lists nothing, and a count above 256 lists only the first 256.
    const int count = std::clamp(DpcamNumCameras(), 0, DPixMaxCameras);
    if (debugMessages) {
        VnAppError::logError(QString::number(count) + QStringLiteral(" Deltapix cameras found."));
        theIndexByName.insert(DPIX_TEST_DEVICE, 0);
        theNameByIndex.insert(0, DPIX_TEST_DEVICE);
    }
    // dpcamapi indexes start at 1, which leaves 0 for the test device. Each camera is opened only
    // to read its id and is closed again; one that fails to open keeps id 0 and is listed under
    // the name modelName gives for 0.
    for (int i = 1; i <= count; ++i) {
        const DpcamHandle handle = DpcamCameraOpen(i);
        if (debugMessages)
            VnAppError::logError(QStringLiteral("Opened camera: %1 handle: %2").arg(i).arg(handle));
        quint32 id = 0;
        if (handle != 0)
            DpcamGetCameraId(handle, &id);
        if (debugMessages)
            VnAppError::logError(QStringLiteral("Found camera %1, id - %2").arg(i).arg(id));
        if (handle != 0)
            DpcamCameraClose(handle);
        const QString name = DPixModels::modelName(id);
        // Two cameras of the same model share a name, so theIndexByName keeps only the later index
        // while theNameByIndex keeps both.
        theIndexByName.insert(name, i);
        theNameByIndex.insert(i, name);
    }
    return theIndexByName;
}

void VnDPixDevice::releasePhotoDevices()
{
    if (theActiveIndex >= 0)
        deactivate(theActiveIndex);
    closeCamera();
    theIndexByName.clear();
    theNameByIndex.clear();
}

void VnDPixDevice::closeCamera()
{
    // Handle 0 means no camera and -1 the test device; neither goes to DpcamCameraClose.
    if (theHandle != 0 && theHandle != -1)
        DpcamCameraClose(theHandle);
    theHandle = 0;
}

bool VnDPixDevice::activateDevice(int anIndex, bool on)
{
    // Indexes above the library's current count are refused, while 0 and any index up to the count
    // pass on.
    if (anIndex > DpcamNumCameras())
        return false;
    return on ? activate(anIndex) : deactivate(anIndex);
}

bool VnDPixDevice::activate(int anIndex)
{
    // One camera at a time: a camera left open by an earlier activation would have no handle.
    if (theActiveIndex >= 0)
        deactivate(theActiveIndex);
    closeCamera();
    // The test device gets handle -1 and model 0 without any camera call, so no properties are
    // read from a camera.
    if (debugMessages && anIndex == 0) {
        theHandle = -1;
        theModel = DPixModels::TestDevice;
        theActiveIndex = 0;
        return true;
    }
    const DpcamHandle handle = DpcamCameraOpen(anIndex);
    if (handle == 0) {
        makeError(QStringLiteral("DpcamCameraOpen() failed."), QStringLiteral("activateDevice()"), DpcamGetLastError());
        return false;
    }
    theHandle = handle;
    quint32 id = 0;
    if (!DpcamGetCameraId(handle, &id)) {
        makeError(QStringLiteral("DpcamGetCameraId() failed."), QStringLiteral("activateDevice()"),
                  DpcamGetLastError());
        return false;
    }
    // A camera of a model that isAccepted refuses is closed again, and theActiveIndex stays -1.
    if (!DPixModels::isAccepted(id)) {
        closeCamera();
        return false;
    }
    theModel = int(id);
    float rate = 0.0f;
    if (!DpcamGetFormat(handle, &theFormat, &rate)) {
        makeError(QStringLiteral("DpcamGetFormat() failed."), QStringLiteral("activateDevice()"), DpcamGetLastError());
        return false;
    }
    if (debugMessages) {
        const std::pair<const char*, qint64> fields[] = {
            {"format.width: ", theFormat.width},       {"format.height: ", theFormat.height},
            {"format.xOffset: ", theFormat.xOffset},   {"format.yOffset: ", theFormat.yOffset},
            {"format.binningX: ", theFormat.binningX}, {"format.binningY: ", theFormat.binningY},
            {"format.flagsX: ", theFormat.flagsX},     {"format.flagsY: ", theFormat.flagsY}};
        for (const auto& [text, value] : fields)
            VnAppError::logError(QLatin1String(text) + QString::number(value));
    }
    // The reported format is replaced by the model's activation code at binning 1 with no offset,
    // no flags and mode 2. It is sent back with the rate the camera reported rather than
    // DPixFormatRate.
    theResolutionCode = DPixModels::activationCode(theModel);
    const QSize size = DPixModels::codeSize(theResolutionCode);
    theFormat.width = size.width();
    theFormat.height = size.height();
    theFormat.xOffset = theFormat.yOffset = 0;
    theFormat.binningX = theFormat.binningY = 1;
    theFormat.flagsX = theFormat.flagsY = 0;
    theFormat.mode = 2;
    if (!DpcamSetFormat(handle, &theFormat, rate)) {
        makeError(QStringLiteral("DpcamSetFormat() failed."), QStringLiteral("activateDevice()"), DpcamGetLastError());
        return false;
    }
    // The order matters: the camera's current properties fill the record, the values stored for
    // this model then overwrite the fields they name, and the merged record goes to the camera.
    // theActiveIndex is set last, so an early return above leaves it -1.
    theSettings = readCameraSettings();
    getInitialData(theNameByIndex.value(anIndex));
    applySettings();
    theActiveIndex = anIndex;
    return true;
}

bool VnDPixDevice::deactivate(int anIndex)
{
    // Live view and the thread are stopped while the handle is still open, and only then is the
    // camera closed.
    if (theLive)
        setLiveVideo(anIndex, false, nullptr, nullptr);
    if (theLiveThread)
        theLiveThread->stopThread();
    closeCamera();
    // Only the camera that was open has settings to keep: the record belongs to it, and written
    // under another model's name it would replace what that model had stored.
    if (anIndex == theActiveIndex)
        storeData(theNameByIndex.value(anIndex));
    // Every call leaves no camera active and reports success, whichever index was given.
    theActiveIndex = -1;
    return true;
}

// --- Settings ------------------------------------------------------------------------------------------

void VnDPixDevice::getInitialData(const QString& aModelName)
{
    // Values from the "DeltaPix" element of this model pass through readAttributes, so only
    // convertible, finite values replace fields of the record.
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), DPixSettings::fileVendor(),
                                    DPixSettings::fileTexts());
    file.read(aModelName, DPixSettings::fileAttributes(),
              [this](const VnSettingsAttributes& aValues) { theSettings.readAttributes(aValues); });
}

void VnDPixDevice::storeData(const QString& aModelName)
{
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), DPixSettings::fileVendor(),
                                    DPixSettings::fileTexts());
    file.store(aModelName, [this] { return theSettings.toAttributes(); });
}

DPixSettings VnDPixDevice::readCameraSettings() const
{
    DPixSettings settings;
    // A property the camera fails to report keeps the struct's default (exposure 10, for example).
    for (int i = 0; i < 7; ++i) {
        float value = 0.0f;
        quint32 flags = 0;
        if (DpcamGetProperty(theHandle, DPixSettings::Properties[i], &value, &flags))
            settings.field(i) = value;
    }
    // Automatic exposure is not read from the camera; it stays off unless the stored file turns it
    // on.
    settings.autoExposure = false;
    return settings;
}

bool VnDPixDevice::applySettings()
{
    // One flag goes with all seven properties. The loop stops at the first refusal, leaving the
    // later properties as the camera had them.
    const quint32 flags = theSettings.autoExposure ? DpcamFlagAuto : DpcamFlagManual;
    for (int i = 0; i < 7; ++i)
        if (!DpcamSetProperty(theHandle, DPixSettings::Properties[i], theSettings.field(i), flags))
            return false;
    return true;
}

// --- Resolutions ---------------------------------------------------------------------------------------

QSize VnDPixDevice::frameSizeOfCode() const
{
    // An unknown code, or a list that getResolutionTypes has not built yet, gives the invalid
    // QSize.
    return theCodeSizes.value(theResolutionCode);
}

bool VnDPixDevice::writeFormat(const DpcamFrameFormat& aFormat) const
{
    // Any nonzero return from DpcamSetFormat counts as success.
    return DpcamSetFormat(theHandle, &aFormat, DPixFormatRate) != 0;
}

QMap<QString, int> VnDPixDevice::getResolutionTypes(int)
{
    // The cache is rebuilt for the current model; a model with no codes leaves it empty, so later
    // frame sizes are invalid. The returned QMap is keyed by name, so it comes back sorted by
    // name, not in the driver's order.
    theCodeSizes.clear();
    QMap<QString, int> types;
    for (int code : DPixModels::codesOf(theModel)) {
        theCodeSizes.insert(code, DPixModels::codeSize(code));
        types.insert(DPixModels::codeName(code), code);
    }
    return types;
}

bool VnDPixDevice::setResolution(int, int aCode)
{
    const DpcamFrameFormat previous = theFormat;
    // The readout area can be larger than the frame: a binned code asks for a sensor area that
    // binning reduces to the frame size. Offsets and flags stay as the last format left them.
    const DPixModels::Readout readout = DPixModels::readoutFor(theModel, aCode, theCodeSizes.value(aCode));
    theFormat.binningX = theFormat.binningY = quint16(readout.binning);
    theFormat.width = readout.area.width();
    theFormat.height = readout.area.height();
    // Only the test device skips the write to the camera.
    if (!(debugMessages && theHandle == -1) && !writeFormat(theFormat)) {
        // The camera keeps its format, and so does the driver's copy of it.
        theFormat = previous;
        return false;
    }
    // The code changes only after the camera has accepted the format.
    theResolutionCode = aCode;
    return true;
}

int VnDPixDevice::getResolution(int)
{
    return theResolutionCode;
}

QSize VnDPixDevice::getImageSize(int)
{
    return frameSizeOfCode();
}

// --- Simple operations ---------------------------------------------------------------------------------

bool VnDPixDevice::isError(QString& aText)
{
    // Any nonzero last result gives the same generic text.
    if (theLastResult == 0)
        return false;
    aText = dpixDriverText("Undefined error.");
    return true;
}

bool VnDPixDevice::setExpTime(int, double aTime)
{
    // The test device has no exposure to set.
    if (theModel == DPixModels::TestDevice)
        return false;
    float minimum = 0.0f;
    float maximum = 0.0f;
    float step = 0.0f;
    quint32 flags = 0;
    // A range the camera does not know is left to the camera to enforce.
    if (DpcamPropertyRange(theHandle, DpcamExposure, &minimum, &maximum, &step, &flags) &&
        (aTime > double(maximum) || aTime < double(minimum)))
        return false;
    // Nonzero from the library counts as success.
    return DpcamSetProperty(theHandle, DpcamExposure, float(aTime), DpcamFlagManual) != 0;
}

double VnDPixDevice::getExpTime(int)
{
    if (theModel == DPixModels::TestDevice)
        return 100.0;
    // The value starts at 100, so a read that does not write it returns 100.
    float value = 100.0f;
    quint32 flags = 0;
    DpcamGetProperty(theHandle, DpcamExposure, &value, &flags);
    return double(value);
}

// --- Live view ----------------------------------------------------------------------------------------

float VnDPixDevice::liveExposure() const
{
    // Returns 10 when no real camera is open (handle 0 or the test device's -1) or when the camera
    // reports no finite value.
    float exposure = 10.0f;
    if (theHandle != 0 && theHandle != -1) {
        float value = 0.0f;
        quint32 flags = 0;
        if (DpcamGetProperty(theHandle, DpcamExposure, &value, &flags) && std::isfinite(value))
            exposure = value;
    }
    return exposure;
}

bool VnDPixDevice::setLiveVideo(int, bool on, QWidget* aReceiver, QWidget*)
{
    // Switching on when already live, or off when not live, changes nothing and returns true.
    if (!theLive) {
        if (!on)
            return true;
        // The thread is created once and reused; later calls only hand it the new receiver.
        if (!theLiveThread) {
            theLiveThread = std::make_unique<DPixLiveViewThread>(aReceiver, this);
            theLiveThread->setClock(theClock);
        }
        theLiveThread->setReceiver(aReceiver);
        theReceiver = aReceiver;
        // A thread that reports waiting or locked is not started again; it is only resumed below
        // with the current frame size and exposure.
        if (!theLiveThread->isWaiting() && !theLiveThread->isLocked()) {
            theLiveThread->setCamera(theHandle);
            theLiveThread->startThread();
        }
        const QSize size = frameSizeOfCode();
        theLiveThread->resumeThread(size.width(), size.height(), liveExposure());
        theLive = true;
        // Switching on clears any hold, so a later release of the hold does not resume a second
        // time.
        theHeld = false;
        return true;
    }
    if (on)
        return true;
    VnAppError error;
    if (recording) {
        // The end of the stream first: the file is complete before the thread stops feeding it.
        if (!theRecording->stopWithLiveView(error))
            makeError(error.getMessage(), QStringLiteral("setLiveVideo()"), -1);
    }
    if (theLiveThread)
        theLiveThread->pauseThread();
    // This runs whether or not a recording was stopped above, and its error is not reported here.
    theRecording->stopWithLiveView(error);
    theLive = false;
    return true;
}

bool VnDPixDevice::holdLiveVideo(int, bool aHold)
{
    // A hold only pauses a running live view and marks it held; the thread keeps existing.
    if (aHold) {
        if (!theLive || theHeld)
            return true;
        if (theLiveThread)
            theLiveThread->pauseThread();
        theLive = false;
        theHeld = true;
        return true;
    }
    // Only a held live view resumes: one marked live that never started would swallow the next
    // switch-on.
    if (theLive || !theHeld)
        return true;
    if (theLiveThread) {
        const QSize size = frameSizeOfCode();
        theLiveThread->resumeThread(size.width(), size.height(), liveExposure());
    }
    theLive = true;
    theHeld = false;
    return true;
}

// --- Pictures --------------------------------------------------------------------------------------------

int VnDPixDevice::takeSnapshot(float aFactor, uchar* aBuffer, qint64 aSize)
{
    // A property whose read does not write the value yields 0.
    auto property = [this](quint32 aNumber) {
        float value = 0.0f;
        quint32 flags = 0;
        DpcamGetProperty(theHandle, aNumber, &value, &flags);
        return value;
    };
    DpcamSnapshotParams params;
    std::memset(&params, 0, sizeof(params));
    const float exposure = property(DpcamExposure);
    const float gain = property(DpcamGain);
    // With aFactor as the gain, the exposure is scaled by gain / aFactor to keep the brightness:
    // live exposure 10 and gain 2 with aFactor 1 give exposure 20 at gain 1.
    params.exposure = aFactor > 0.0f ? exposure * gain / aFactor : exposure;
    params.gain = aFactor > 0.0f ? aFactor : gain;
    params.redGain = property(DpcamRedGain);
    params.blueGain = property(DpcamBlueGain);
    params.greenGain = property(DpcamGreenGain);
    // Only one green gain is read, and both green channels get it.
    params.secondGreenGain = params.greenGain;
    // A value no integer holds (the library's own, unchecked) counts as 0.
    const double mode = std::trunc(double(property(DpcamReadoutMode)));
    params.readoutMode = std::isfinite(mode) && mode >= INT_MIN && mode <= INT_MAX ? qint32(mode) : 0;
    // The timeout is twice the exposure plus 5000: an exposure of 20 gives 5040.
    params.timeout = params.exposure * 2.0f + 5000.0f;
    params.format = theFormat;
    // The library's own error code is not passed on; any failure becomes SnapshotFailed.
    return DpcamTakeSnapshot(theHandle, &params, aBuffer, aSize) ? 0 : SnapshotFailed;
}

bool VnDPixDevice::takePicture(int, bool)
{
    if (theModel == DPixModels::TestDevice) {
        // A fixed-colour 800x600 picture stands in for a capture on the test device.
        auto* picture = new VnImage(800, 600, 3);
        picture->fillColor(0, 0, 128, true);
        postPicture(picture);
        return true;
    }
    theLastResult = 0;
    QSize size = frameSizeOfCode();
    std::vector<uchar> buffer;
    std::unique_ptr<VnImage> full;
    // These four models grab the current frame as a bitmap. A bitmap whose reported size differs
    // from the code's frame size is treated as too small, so no picture of the wrong size is
    // posted.
    if (theModel == DPixModels::Invenio3S || theModel == DPixModels::Invenio5S || theModel == DPixModels::Invenio3SII ||
        theModel == DPixModels::Invenio5SII) {
        // Without a frame size (the list not asked for yet) there is nothing to grab.
        buffer.resize(size_t(dpixFrameBytes(size)));
        DpcamBitmapInfo info{};
        theLastResult = DpcamGetBitmap(theHandle, &info, buffer.data(), qint64(buffer.size()));
        if (theLastResult == 0 && (info.width != size.width() || info.height != size.height()))
            theLastResult = DpcamErrorBufferTooSmall;
    } else {
        // Every other model takes a snapshot. The format is saved and written back afterwards, so
        // the camera returns to it whether or not the snapshot succeeded.
        const DpcamFrameFormat saved = theFormat;
        if (theResolutionCode == 6) {
            // The two-by-two picture is taken at full size and made smaller here.
            theFormat.binningX = theFormat.binningY = 1;
            theFormat.width = 2592;
            theFormat.height = 1920;
            writeFormat(theFormat);
            full = std::make_unique<VnImage>(2592, 1920, 3);
            // The buffer holds 2592 * 1920 * 3 = 14,929,920 bytes, whatever the code's frame size.
            buffer.resize(size_t(2592) * 1920 * 3);
        } else {
            buffer.resize(size_t(dpixFrameBytes(size)));
        }
        // A factor of 1 asks for gain 1, with the exposure scaled up by the live gain.
        theLastResult = takeSnapshot(1.0f, buffer.data(), qint64(buffer.size()));
        theFormat = saved;
        writeFormat(theFormat);
    }
    if (theLastResult != 0)
        return false;
    VnImage* picture = nullptr;
    // With no known frame size, a null picture is posted and the call still returns true.
    if (size.width() > 0 && size.height() > 0) {
        picture = new VnImage(size.width(), size.height(), 3);
        if (full) {
            dpixCopyPacked(buffer.data(), *full);
            // The full-size picture is scaled down to the code's frame size.
            VnRastrel::getInstance()->resize(full.get(), picture, VnRastrel::ScaleSmooth);
        } else {
            dpixCopyPacked(buffer.data(), *picture);
        }
    }
    postPicture(picture);
    return true;
}

void VnDPixDevice::postPicture(VnImage* aPicture)
{
    VnThreadHandOff::post(this, new PictureEvent(aPicture));
}

void VnDPixDevice::customEvent(QEvent* anEvent)
{
    // Every event is reported to VnThreadHandOff first. Only transfer-complete events are
    // delivered as pictures; all others go to the base class.
    VnThreadHandOff::received(anEvent);
    if (anEvent->type() == TransferCompleteEvent::EventType)
        deliverPicture(anEvent);
    else
        VnPhotoDeviceDriver::customEvent(anEvent);
}

// --- Recording -------------------------------------------------------------------------------------------

bool VnDPixDevice::setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor)
{
    VnAppError error;
    if (theRecording->setRenderFile(aFile, aCompressor, error))
        return true;
    // A refusal without an error is just false; only a real error sets theLastResult to -1 and
    // builds an error record.
    if (error.isError()) {
        theLastResult = -1;
        makeError(error.getMessage(), QStringLiteral("buildGraph()"), -1);
    }
    return false;
}

bool VnDPixDevice::startVideoRecording(int)
{
    // A recording needs an armed graph and a running live view, because its frames come from the
    // live-view thread.
    if (!theRecording->isRecordingArmed() || !theLive)
        return false;
    VnAppError error;
    if (theRecording->start(error))
        return true;
    theLastResult = -1;
    makeError(error.getMessage(), QStringLiteral("buildGraph()"), -1);
    return false;
}

QString VnDPixDevice::getRecordingError(int)
{
    return theRecording->getFailure();
}

// --- Dialogs ---------------------------------------------------------------------------------------------

bool VnDPixDevice::execFilterPropertyDialog(int, QWidget* aParent)
{
    theLastResult = 0;
    // Handle 0 means no camera is open; the test device's -1 still opens the dialog.
    if (theHandle == 0)
        return false;
    VnSfGuiDPixLevels dialog(theHandle, theSettings.autoExposure, aParent);
    dialog.setFixedSize(dialog.sizeHint());
    // Cancel leaves the record as it was. Accepted values replace the record, which deactivation
    // writes to the file.
    if (dialog.exec() == QDialog::Accepted)
        theSettings = dialog.getSettings();
    return true;
}

QImage VnDPixDevice::grabFullFrame()
{
    const QSize full = DPixModels::fullFrameOf(theModel);
    // A failed grab shows an empty picture, never memory of before.
    std::vector<uchar> buffer(size_t(dpixFrameBytes(full)), 0);
    const DpcamFrameFormat saved = theFormat;
    DpcamFrameFormat whole = theFormat;
    // Asks for the whole sensor at binning 1 with no offset, then writes the saved format back, so
    // the camera keeps its format whatever the grab returned.
    whole.xOffset = whole.yOffset = 0;
    whole.binningX = whole.binningY = 1;
    whole.flagsX = whole.flagsY = 0;
    whole.width = full.width();
    whole.height = full.height();
    writeFormat(whole);
    DpcamBitmapInfo info{};
    DpcamGetBitmap(theHandle, &info, buffer.data(), qint64(buffer.size()));
    writeFormat(saved);
    VnImage image(full.width(), full.height(), 3);
    dpixCopyPacked(buffer.data(), image);
    // The preview is scaled to 160x120 for the dialog.
    VnImage small(160, 120, 3);
    VnRastrel::getInstance()->resize(&image, &small, VnRastrel::ScaleSmooth);
    return small.getQImage();
}

bool VnDPixDevice::execCapturePropertyDialog(int anIndex, QWidget* aParent)
{
    theLastResult = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Live view is held during the dialog and resumed afterwards only if it was live before.
    const bool wasLive = theLive;
    holdLiveVideo(anIndex, true);
    const QSize full = DPixModels::fullFrameOf(theModel);
    const QImage preview = grabFullFrame();
    {
        VnSfGuiDPixOutput dialog(theHandle, aParent);
        dialog.setPreviewImage(preview, full.width(), full.height(), theModel);
        dialog.setFixedSize(dialog.sizeHint());
        // The wait cursor ends before the modal dialog runs and is set again only while an
        // accepted dialog's changes are applied.
        QApplication::restoreOverrideCursor();
        if (dialog.exec() == QDialog::Accepted) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            dialog.apply();
            float rate = 0.0f;
            // The dialog sets the camera's format itself, so it is read back into theFormat and
            // mapped to a resolution code. The current code is kept when the width says nothing.
            DpcamGetFormat(theHandle, &theFormat, &rate);
            theResolutionCode = DPixModels::codeFromFormat(theModel, theFormat.width, theFormat.height,
                                                           theFormat.binningX, theResolutionCode);
            QApplication::restoreOverrideCursor();
        }
    }
    if (wasLive)
        holdLiveVideo(anIndex, false);
    return true;
}
