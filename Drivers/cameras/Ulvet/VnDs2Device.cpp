/*
 * Drives DS-U2 camera heads through the U2 controller. enumeratePhotoDevices fills the device maps
 * that activateDevice needs; activating opens one head, reads the settings file, attaches the
 * event sink whose frame events arrive in frameReady, and sets the frame size. getResolutionTypes
 * maps list positions to resolution values for setResolution, which takePicture then applies for a
 * snapshot before setting the camera's settings back. Live view, holds, resize pauses and
 * recording share the theLive, theHeld, theHeldForResize, theRenderFileSet and theLocked flags,
 * and running live view keeps the controller lock. Errors go through makeError, and theLastResult
 * feeds isError.
 */
#include "VnDs2Device.h"

#include "Ds2Parameters.h"
#include "DsDeviceEventHandler.h"
#include "PreviewReadyEvent.h"
#include "TransferCompleteEvent.h"
#include "VnAppSettings.h"
#include "VnCameraSettingsFile.h"
#include "VnImage.h"
#include "VnSfGuiDs2Levels.h"
#include "VnSfGuiDs2Output.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {
// The module name carried by every error that makeError builds.
const QString DS2_MODULE = QStringLiteral("Nikon DS-U2 camera driver");
// Device lists longer than this are not believed.
constexpr qint32 Ds2MaxDevices = 256;

// Row length in bytes, rounded up to a multiple of 4: 641 pixels of 3 channels make 1923 bytes,
// padded to 1924.
int ds2Stride(int aWidth, int aChannels)
{
    return (aWidth * aChannels + 3) & ~3;
}

} // namespace

// A controller that cannot be created leaves theController null, which every method checks;
// theLastResult keeps the failing status for isError.
VnDs2Device::VnDs2Device(std::shared_ptr<VnViewClock> aClock)
    : theClock(aClock ? std::move(aClock) : VnViewClock::createSystem())
{
    driverName = QStringLiteral("U2");
    theLastResult = u2CreateController(theController);
    if (u2Failed(theLastResult) || !theController) {
        // A reported success with no controller still counts as a failure.
        if (!u2Failed(theLastResult))
            theLastResult = U2::Pointer;
        theController.reset();
        makeError(-1, QStringLiteral("CreateInstance for U2 CameraController failed"), QStringLiteral("VnDs2Device()"),
                  theLastResult);
    }
    theResizeTimer = theClock->createTimer([this] { slotResizeTimerTimeout(); });
}

// The timer goes first so no timeout runs during teardown; a running live capture is stopped, and
// the sink is dropped before the device maps and the controller are released.
VnDs2Device::~VnDs2Device()
{
    theResizeTimer.reset();
    if (theLive && theController) {
        std::shared_ptr<U2Capture> capture;
        if (!u2Failed(theController->capture(capture)) && capture)
            capture->stop();
    }
    theDeviceSink.reset();
    // Deleting a null pointer does nothing, so a window never created or already gone is fine
    // here.
    delete theVideoWindow.data();
    theDevices.clear();
    theDeviceNames.clear();
    unlockController();
    theController.reset();
    theLocked = false;
}

// The device name comes from theDevices at anIndex; -1 or any index not in the map, or a name that
// cannot be read, gives "unknown". The message reads "Device:<name> <message>".
VnAppError VnDs2Device::makeError(int anIndex, const QString& aMessage, const QString& aWhere, U2Status aStatus)
{
    QString name = QStringLiteral("unknown");
    if (const U2DevicePtr device = theDevices.value(anIndex)) {
        QString read;
        if (!u2Failed(device->name(read)))
            name = read;
    }
    return VnAppError(VnAppError::CatGeneral, ErrorCode, aStatus, nullptr, aWhere, DS2_MODULE,
                      QStringLiteral("Device:") + name + QStringLiteral(" ") + aMessage);
}

QString VnDs2Device::exceptionText(const QString& aPrefix, U2Status aStatus)
{
    return aPrefix + u2StatusText(aStatus);
}

// A missing controller or a null capture counts as U2::Pointer; the status goes to aStatus on
// success and failure alike, and a failure is logged against the open device.
bool VnDs2Device::fetchCapture(std::shared_ptr<U2Capture>& aCapture, const QString& aWhere, U2Status* aStatus)
{
    U2Status status = theController ? theController->capture(aCapture) : U2::Pointer;
    if (!u2Failed(status) && !aCapture)
        status = U2::Pointer;
    if (aStatus)
        *aStatus = status;
    if (!u2Failed(status))
        return true;
    makeError(theOpenIndex, exceptionText(QStringLiteral("Exception "), status), aWhere, status);
    return false;
}

// Same as fetchCapture, for the exposure object and without a status out.
bool VnDs2Device::fetchExposure(std::shared_ptr<U2Exposure>& anExposure, const QString& aWhere)
{
    U2Status status = theController ? theController->exposure(anExposure) : U2::Pointer;
    if (!u2Failed(status) && !anExposure)
        status = U2::Pointer;
    if (!u2Failed(status))
        return true;
    makeError(theOpenIndex, exceptionText(QStringLiteral("Exception "), status), aWhere, status);
    return false;
}

// The lock is asked for only while the driver does not hold it, so repeated calls while locked do
// nothing.
void VnDs2Device::lockController(double aTimeoutMs)
{
    if (!theController || theLocked)
        return;
    // A lock that is not granted leaves the driver unlocked; the calls that need it then fail
    // with the controller's own answer.
    if (!u2Failed(theController->lock(aTimeoutMs)))
        theLocked = true;
}

// theLocked is cleared only when the controller accepts the unlock.
void VnDs2Device::unlockController()
{
    if (!theController || !theLocked)
        return;
    if (!u2Failed(theController->unlock()))
        theLocked = false;
}

// --- Discovery, activation ------------------------------------------------------------------------

QMap<QString, int> VnDs2Device::enumeratePhotoDevices()
{
    // The earlier maps are cleared first, so a failing list read returns an empty map and leaves
    // no stale devices.
    theLastResult = 0;
    releasePhotoDevices();
    if (!theController)
        return {};
    std::shared_ptr<U2DeviceList> list;
    qint32 count = 0;
    theLastResult = theController->deviceList(list);
    if (!u2Failed(theLastResult) && !list)
        theLastResult = U2::Pointer;
    if (!u2Failed(theLastResult))
        theLastResult = list->count(count);
    if (u2Failed(theLastResult)) {
        makeError(-1, QStringLiteral("Cannot read the device list: ") + u2StatusText(theLastResult),
                  QStringLiteral("enumeratePhotoDevices()"), theLastResult);
        return {};
    }
    // A negative or huge count cannot drive the loop past Ds2MaxDevices.
    count = std::clamp(count, 0, Ds2MaxDevices);
    // The controller's test device at position 0 is only for those who debug.
    for (qint32 p = VnAppSettings::theDebugMessages ? 0 : 1; p < count; ++p) {
        U2DevicePtr device;
        QString name;
        U2Status status = list->item(p, device);
        if (!u2Failed(status) && !device)
            status = U2::Pointer;
        if (!u2Failed(status))
            status = device->name(name);
        // A device that cannot be read is logged and skipped; the others are still listed.
        if (u2Failed(status)) {
            makeError(-1, QStringLiteral("Cannot read device %1: ").arg(p) + u2StatusText(status),
                      QStringLiteral("enumeratePhotoDevices()"), status);
            continue;
        }
        // Two devices with one name keep both entries in theDevices, but the name maps to the
        // later position.
        theDeviceNames.insert(name, p);
        theDevices.insert(p, device);
        if (debugMessages)
            VnAppError::logError(QStringLiteral("Found U2 device %1, name - %2").arg(p).arg(name));
    }
    return theDeviceNames;
}

void VnDs2Device::releasePhotoDevices()
{
    theDevices.clear();
    theDeviceNames.clear();
}

// Maps the controller's camera type to a head class and colour flag: types 6 to 9 are class 1 and
// monochrome, 0 to 3 class 0, 4 and 5 class 1, 10 and 11 class 2, all colour; any other type gives
// class -1 and colour.
void VnDs2Device::classifyHead(int aCameraType, int& aHeadClass, bool& aColour)
{
    aColour = true;
    switch (aCameraType) {
    case 0:
    case 1:
    case 2:
    case 3:
        aHeadClass = 0;
        break;
    case 4:
    case 5:
        aHeadClass = 1;
        break;
    case 10:
    case 11:
        aHeadClass = 2;
        break;
    case 6:
    case 7:
    case 8:
    case 9:
        aHeadClass = 1;
        aColour = false;
        break;
    default:
        aHeadClass = -1;
        break;
    }
}

// Used when a freshly opened head cannot be set up: the sink goes before the close, a failing
// close is only logged, and the open index is cleared only when it names this device.
void VnDs2Device::closeDevice(const U2DevicePtr& aDevice, int anIndex)
{
    theDeviceSink.reset();
    const U2Status status = aDevice->close();
    if (u2Failed(status))
        makeError(anIndex, QStringLiteral("Cannot close the device: ") + u2StatusText(status),
                  QStringLiteral("activateDevice()"), status);
    if (theOpenIndex == anIndex)
        theOpenIndex = -1;
}

// Closing stops live view first and clears the resize pause; opening reads the name, applies the
// settings file, selects and opens the head, then subscribes the sink, classifies the head, sets
// the image format and reads the resolution for the frame size. Any failure after the open closes
// the head again and returns false.
bool VnDs2Device::activateDevice(int anIndex, bool on)
{
    const U2DevicePtr device = theDevices.value(anIndex);
    if (!device || !theController)
        return false;
    const QString where = QStringLiteral("activateDevice()");
    if (!on) {
        if (theLive)
            setLiveVideo(anIndex, false, nullptr, nullptr);
        // getInitialData can only clear this flag, so it is set back here for the next head.
        theResolutionChangesAllowed = true;
        theResizeTimer->stop();
        theHeldForResize = false;
        theDeviceSink.reset();
        const U2Status status = device->close();
        // The open index is cleared even when the close fails.
        if (theOpenIndex == anIndex)
            theOpenIndex = -1;
        if (u2Failed(status)) {
            makeError(anIndex, QStringLiteral("Cannot close the device: ") + u2StatusText(status), where, status);
            return false;
        }
        return true;
    }

    // One head at a time: a head still open loses its sink before the next gets one.
    theDeviceSink.reset();
    QString name;
    U2Status status = device->name(name);
    if (u2Failed(status)) {
        makeError(anIndex, QStringLiteral("Cannot read the device name: ") + u2StatusText(status), where, status);
        return false;
    }
    // The settings file is read before the head opens, so its flags hold from the first frame.
    getInitialData(name);
    status = theController->selectDevice(device);
    if (!u2Failed(status))
        status = device->open();
    if (u2Failed(status)) {
        makeError(anIndex, QStringLiteral("Cannot open the device: ") + u2StatusText(status), where, status);
        return false;
    }
    theOpenIndex = anIndex;
    theDeviceSink = std::make_unique<DsDeviceEventHandler>(this, device);
    // A subscription the controller refused counts as a setup failure.
    status = theDeviceSink->subscribeStatus();
    qint32 type = -1;
    if (!u2Failed(status))
        status = Ds2Parameters::readValue([this](U2ParameterPtr& p) { return theController->cameraType(p); }, type);
    std::shared_ptr<U2Capture> capture;
    if (!u2Failed(status))
        status = theController->capture(capture);
    if (!u2Failed(status) && !capture)
        status = U2::Pointer;
    if (!u2Failed(status)) {
        classifyHead(type, theHeadClass, theColourHead);
        status = capture->setImageFormat(theColourHead ? U2::FormatColour : U2::FormatMono);
        // frameReady hands this count to frameImage, so it follows the format just set.
        theFrameChannels = theColourHead ? 3 : 1;
    }
    qint32 resolution = 0;
    if (!u2Failed(status))
        status = Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->resolution(p); }, resolution);
    if (u2Failed(status)) {
        makeError(anIndex, QStringLiteral("Cannot set the device up: ") + u2StatusText(status), where, status);
        closeDevice(device, anIndex);
        return false;
    }
    int width = 0;
    int height = 0;
    // A resolution missing from the table gives 0 x 0, which the sink reads as 640 x 480.
    resolutionSize(resolution, width, height);
    theDeviceSink->setFrameSize(width, height);
    if (debugMessages)
        VnAppError::logError(QStringLiteral("U2 camera type %1, head class %2").arg(type).arg(theHeadClass));
    return true;
}

// Reads the shared DS-U2 element with defaults CanRes 1 and MJPEG 0; the head's name does not pick
// the element.
void VnDs2Device::getInitialData(const QString&)
{
    VnCameraSettingsTexts texts;
    texts.domError = VnPhotoDeviceDriver::tr("Cannot read 'ScCameras.ini' file. DOM error in line ");
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), QStringLiteral("Nikon_Instruments"), texts);
    // Every DS-U2 head shares one element, whatever its name.
    file.read(VnCameraSettingsFile::exactModel(QStringLiteral("DSU2")),
              {{QStringLiteral("CanRes"), QStringLiteral("1")}, {QStringLiteral("MJPEG"), QStringLiteral("0")}},
              [this](const VnSettingsAttributes& aValues) {
                  for (const auto& [name, text] : aValues) {
                      // Only the exact text "0" forbids resolution changes; MJPEG turns compressed
                      // frames on for "1" and off for any other text.
                      if (name == QLatin1String("CanRes") && text == QLatin1String("0"))
                          theResolutionChangesAllowed = false;
                      else if (name == QLatin1String("MJPEG"))
                          theCompressedFrames = text == QLatin1String("1");
                  }
              });
}

// --- Resolutions and exposure --------------------------------------------------------------------

void VnDs2Device::resolutionSize(int aValue, int& aWidth, int& aHeight)
{
    // Table lookup from a resolution value to its frame size, for example 515 gives 400 x 300; a
    // value not in the table gives 0 x 0.
    struct Size
    {
        int value, width, height;
    };
    static constexpr Size sizes[] = {{52, 640, 480},   {54, 320, 240},    {65, 1280, 960},
                                     {70, 2560, 1920}, {512, 1600, 1200}, {513, 800, 600},
                                     {514, 800, 560},  {515, 400, 300},   {517, 400, 280}};
    aWidth = 0;
    aHeight = 0;
    for (const Size& size : sizes)
        if (size.value == aValue) {
            aWidth = size.width;
            aHeight = size.height;
        }
}

// The list positions run from 1 to count. Entries with negative values are skipped, the first kept
// value becomes the picture resolution, and three maps are filled: name to position, position to
// value and value to position. A name that appears twice maps to its later position. With
// resolution changes forbidden, all maps stay empty.
QMap<QString, int> VnDs2Device::getResolutionTypes(int anIndex)
{
    theResolutionNames.clear();
    // Positions of an earlier head's list would be taken for this one's.
    theResolutionValues.clear();
    theResolutionPositions.clear();
    thePictureResolution = -1;
    if (!theResolutionChangesAllowed)
        return {};
    std::shared_ptr<U2Capture> capture;
    if (!fetchCapture(capture, QStringLiteral("getResolutionTypes()")))
        return {};
    U2ParameterPtr parameter;
    std::shared_ptr<U2ValueList> list;
    qint32 count = 0;
    U2Status status = Ds2Parameters::openList([&capture](U2ParameterPtr& p) { return capture->resolution(p); },
                                              parameter, list, count);
    if (u2Failed(status)) {
        makeError(anIndex, QStringLiteral("Cannot read the resolutions: ") + u2StatusText(status),
                  QStringLiteral("getResolutionTypes()"), status);
        return {};
    }
    for (qint32 p = 1; p <= count; ++p) {
        U2Entry entry;
        status = list->entry(p, entry);
        if (u2Failed(status)) {
            makeError(anIndex, QStringLiteral("Cannot read a resolution: ") + u2StatusText(status),
                      QStringLiteral("getResolutionTypes()"), status);
            continue;
        }
        if (entry.value < 0)
            continue;
        if (thePictureResolution == -1)
            thePictureResolution = entry.value;
        theResolutionNames.insert(entry.text, p);
        theResolutionValues.insert(p, entry.value);
        theResolutionPositions.insert(entry.value, p);
    }
    return theResolutionNames;
}

// Only a position from the last getResolutionTypes is taken; the value is just recorded here and
// applied in takePicture.
bool VnDs2Device::setResolution(int, int aPosition)
{
    if (!theResolutionChangesAllowed || !theResolutionValues.contains(aPosition))
        return false;
    thePictureResolution = theResolutionValues.value(aPosition);
    return true;
}

// -1 when changes are forbidden or the picture resolution is not in the last list.
int VnDs2Device::getResolution(int)
{
    if (!theResolutionChangesAllowed)
        return -1;
    return theResolutionPositions.value(thePictureResolution, -1);
}

// 0 x 0 when changes are forbidden or the picture resolution has no size in the table.
QSize VnDs2Device::getImageSize(int)
{
    if (!theResolutionChangesAllowed)
        return QSize(0, 0);
    int width = 0;
    int height = 0;
    resolutionSize(thePictureResolution, width, height);
    return QSize(width, height);
}

// A text ending in s or S is seconds, so "2s" gives 2000 ms; any other text is a denominator, so
// "250" gives 1000 / 250 = 4 ms. Texts that do not parse, and "0" (an infinite time), are
// rejected.
bool VnDs2Device::exposureTextMs(const QString& aText, double& aMs)
{
    bool ok = false;
    if (aText.endsWith(QLatin1Char('s')) || aText.endsWith(QLatin1Char('S'))) {
        const double seconds = aText.chopped(1).toDouble(&ok);
        if (!ok || !std::isfinite(seconds))
            return false;
        aMs = seconds * 1000.0;
        return true;
    }
    const double denominator = aText.toDouble(&ok);
    if (!ok || !std::isfinite(1000.0 / denominator))
        return false;
    aMs = 1000.0 / denominator;
    return true;
}

// The chosen entry's value, not its position, is sent to the camera. With no usable entry, the
// method returns false without logging.
bool VnDs2Device::setExpTime(int anIndex, double aTime)
{
    std::shared_ptr<U2Exposure> exposure;
    if (!fetchExposure(exposure, QStringLiteral("setExpTime()")))
        return false;
    U2ParameterPtr parameter;
    std::shared_ptr<U2ValueList> list;
    qint32 count = 0;
    U2Status status =
        Ds2Parameters::openList([&exposure](U2ParameterPtr& p) { return exposure->time(p); }, parameter, list, count);
    if (u2Failed(status)) {
        makeError(anIndex, QStringLiteral("Cannot read the exposure times: ") + u2StatusText(status),
                  QStringLiteral("setExpTime()"), status);
        return false;
    }
    // The nearest entry wins, and only one nearer than no exposure at all; the first of equally
    // near entries stays.
    double best = 0.0;
    int winner = -1;
    for (qint32 p = 1; p <= count; ++p) {
        U2Entry entry;
        double ms = 0.0;
        if (u2Failed(list->entry(p, entry)) || entry.value < 0 || !exposureTextMs(entry.text, ms))
            continue;
        // best starts at 0, so an entry must be nearer to aTime than 0 is. Example: for 10 ms with
        // entries of 8.33 and 16.67 ms, 8.33 is 1.67 off against 10 and wins, and 16.67 is 6.67
        // off and does not; for 0 ms nothing wins.
        if (std::abs(ms - aTime) < std::abs(best - aTime)) {
            best = ms;
            winner = entry.value;
        }
    }
    if (winner < 0)
        return false;
    status = exposure->setTime(winner);
    if (u2Failed(status)) {
        makeError(anIndex, QStringLiteral("Cannot set the exposure time: ") + u2StatusText(status),
                  QStringLiteral("setExpTime()"), status);
        return false;
    }
    return true;
}

// Returns the time of the entry whose value equals the camera's current one; the last such entry
// decides, and -1 comes back when none matches, its text does not parse or a read fails.
double VnDs2Device::getExpTime(int anIndex)
{
    std::shared_ptr<U2Exposure> exposure;
    if (!fetchExposure(exposure, QStringLiteral("getExpTime()")))
        return -1.0;
    U2ParameterPtr parameter;
    std::shared_ptr<U2ValueList> list;
    qint32 count = 0;
    qint32 current = 0;
    U2Status status =
        Ds2Parameters::openList([&exposure](U2ParameterPtr& p) { return exposure->time(p); }, parameter, list, count);
    if (!u2Failed(status))
        status = parameter->currentValue(current);
    if (u2Failed(status)) {
        makeError(anIndex, QStringLiteral("Cannot read the exposure time: ") + u2StatusText(status),
                  QStringLiteral("getExpTime()"), status);
        return -1.0;
    }
    double result = -1.0;
    for (qint32 p = 1; p <= count; ++p) {
        U2Entry entry;
        if (u2Failed(list->entry(p, entry)) || entry.value < 0 || entry.value != current)
            continue;
        double ms = 0.0;
        result = exposureTextMs(entry.text, ms) ? ms : -1.0;
    }
    return result;
}

// --- Simple operations ----------------------------------------------------------------------------

int VnDs2Device::getDevicePossibilities(int)
{
    // The two answers differ only in the 0x40 bit, which is set while resolution changes are
    // allowed.
    return theResolutionChangesAllowed ? 0x841 : 0x801;
}

// A last result of 0 means no error; any other status gives its text from theErrorTexts, or
// "Undefined error." when it has none.
bool VnDs2Device::isError(QString& aText)
{
    if (theLastResult == 0)
        return false;
    aText = theErrorTexts.value(theLastResult, VnPhotoDeviceDriver::tr("Undefined error."));
    return true;
}

// Every custom event, including the PictureEvent that postPicture posts, goes to deliverPicture.
void VnDs2Device::customEvent(QEvent* anEvent)
{
    deliverPicture(anEvent);
}

// --- Frames ---------------------------------------------------------------------------------------

VnImage* VnDs2Device::frameImage(const uchar* aBytes, qint64 aAvailable, qint64 aLength, int aWidth, int aHeight,
                                 int aChannels, bool anUpright)
{
    // Bad pointers, sizes beyond VnImage::MaxSide, channel counts other than 1 or 3, and lengths
    // past the bytes available give no image.
    if (!aBytes || aWidth <= 0 || aHeight <= 0 || aWidth > VnImage::MaxSide || aHeight > VnImage::MaxSide ||
        (aChannels != 1 && aChannels != 3) || aLength < 0 || aLength > aAvailable)
        return nullptr;
    // The rows of the head's channels, padded to 4 bytes, and not enough for rows of one channel
    // more: a frame of another layout would be read as garbage.
    const qint64 stride = ds2Stride(aWidth, aChannels);
    const qint64 needed = stride * aHeight;
    // Example: 640 pixels in one channel need 640 bytes per row, and rows of two channels would
    // take 1280, so lengths from 640 * h up to 1280 * h - 1 are accepted. The max keeps at least
    // the needed length accepted where both strides round to the same size, e.g. 1 pixel in 1 or 2
    // channels is 4 bytes either way.
    const qint64 tooMany = std::max(qint64(ds2Stride(aWidth, aChannels + 1)) * aHeight, needed + 1);
    if (aLength < needed || aLength >= tooMany)
        return nullptr;
    // The image always has 3 channels; a mono frame is copied into all three.
    auto* image = new VnImage(aWidth, aHeight, 3);
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    uchar* target = image->getData();
    const int step = image->getStep();
    // The frame is read from its first byte to its last (the memory reads ahead of such a walk),
    // each row landing in its place, upright or not.
    for (int y = 0; y < aHeight; ++y) {
        const uchar* in = aBytes + y * stride;
        // Upright flips the rows: frame row 0 lands in the image's last row.
        uchar* out = target + qsizetype(anUpright ? aHeight - 1 - y : y) * step;
        if (aChannels == 3) {
            std::memcpy(out, in, size_t(aWidth) * 3);
        } else {
            for (int x = 0; x < aWidth; ++x, out += 3)
                out[0] = out[1] = out[2] = in[x];
        }
    }
    return image;
}

// The int bound is for QImage::fromData's length; bytes that do not decode give null, and the
// caller owns a returned image.
QImage* VnDs2Device::compressedFrame(const uchar* aBytes, qint64 aAvailable, qint64 aLength)
{
    if (!aBytes || aLength < 0 || aLength > aAvailable || aLength > std::numeric_limits<int>::max())
        return nullptr;
    auto image = std::make_unique<QImage>(QImage::fromData(aBytes, int(aLength)));
    return image->isNull() ? nullptr : image.release();
}

void VnDs2Device::frameReady(const U2DevicePtr& aDevice, int aWidth, int aHeight)
{
    // The receiver still draws the last frame: this one is not even fetched.
    if (previewIsProcessing || !aDevice)
        return;
    qint32 length = 0;
    std::shared_ptr<U2Bytes> bytes;
    const U2Status status = aDevice->frame(length, bytes);
    if (u2Failed(status) || !bytes) {
        makeError(theOpenIndex, exceptionText(QStringLiteral("Exception "), status), QStringLiteral("onFrameReady()"),
                  status);
        return;
    }
    // Without a receiver the frame is fetched but dropped.
    if (!theReceiver)
        return;
    TransferData* transfer = nullptr;
    // Compressed frames are decoded only while a recording file is set; the tag handed with the
    // pointer is 1 for a QImage and 0 for a VnImage.
    if (theCompressedFrames && theRenderFileSet) {
        QImage* image = compressedFrame(bytes->data(), bytes->size(), length);
        if (!image)
            return;
        transfer = new TransferData(reinterpret_cast<unsigned char*>(image), 1);
    } else {
        VnImage* image = frameImage(bytes->data(), bytes->size(), length, aWidth, aHeight, theFrameChannels, true);
        if (!image)
            return;
        transfer = new TransferData(reinterpret_cast<unsigned char*>(image), 0);
    }
    QCoreApplication::postEvent(theReceiver, new PreviewReadyEvent(transfer, true));
}

// --- Live view ------------------------------------------------------------------------------------

bool VnDs2Device::setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget* aCanvas)
{
    // The receiver is replaced on every call, the canvas only when a new one is given.
    theReceiver = aReceiver;
    if (aCanvas)
        theCanvas = aCanvas;
    const QString where = QStringLiteral("setLiveVideo()");
    if (theLive && on)
        return true;
    // Reached only when live view runs and off is asked: the capture stops, the clip ends and the
    // lock is given up; the window is removed only when a canvas came with the call.
    if (theLive) {
        std::shared_ptr<U2Capture> capture;
        U2Status status = U2::Pointer;
        if (fetchCapture(capture, where, &status))
            status = capture->stop();
        if (u2Failed(status)) {
            makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
            unlockController();
            return false;
        }
        if (aCanvas)
            delete theVideoWindow.data();
        recording = false;
        theLive = false;
        unlockController();
        return true;
    }
    // Not live and off: at most the window is removed.
    if (!on) {
        if (aCanvas)
            delete theVideoWindow.data();
        return true;
    }
    // Live view shows on a canvas, given now or before.
    if (!theCanvas)
        return false;
    // Any earlier window goes before the new one is made.
    delete theVideoWindow.data();
    // The window follows the canvas and keeps its place, but it draws nothing and lets the mouse
    // through: the live image is the canvas's own.
    auto* window = new QWidget(theCanvas);
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setAttribute(Qt::WA_NoSystemBackground);
    window->setGeometry(0, 0, theCanvas->width(), theCanvas->height());
    window->show();
    theVideoWindow = window;

    lockController(LockTimeoutMs);
    unlockController();
    lockController(LockTimeoutMs);
    std::shared_ptr<U2Capture> capture;
    U2Status status = U2::Pointer;
    if (fetchCapture(capture, where, &status))
        status = capture->start(U2::StartLive);
    if (u2Failed(status)) {
        makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
        unlockController();
        return false;
    }
    // The lock stays held while live view runs; stopping it gives the lock up.
    theLive = true;
    theHeld = false;
    return true;
}

// Holding stops the capture and gives the lock up; resuming starts live view again and keeps the
// lock.
bool VnDs2Device::holdLiveVideo(int anIndex, bool aHold)
{
    // A recording is prepared: pausing would cut it.
    if (theRenderFileSet)
        return false;
    // Already as asked: holding while not live, or resuming while live, returns true at once.
    if (theLive != aHold)
        return true;
    const QString where = QStringLiteral("holdLiveVideo()");
    lockController(LockTimeoutMs);
    std::shared_ptr<U2Capture> capture;
    U2Status status = U2::Pointer;
    if (!fetchCapture(capture, where, &status)) {
        unlockController();
        return false;
    }
    if (aHold) {
        if (theHeld) {
            unlockController();
            return true;
        }
        status = capture->stop();
        if (u2Failed(status)) {
            makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
            unlockController();
            return false;
        }
        theLive = false;
        theHeld = true;
        unlockController();
        // The follow-up pause runs after the lock is freed, and its failure does not undo the
        // hold.
        status = capture->pauseFollowUp();
        if (u2Failed(status))
            makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
        return true;
    }
    status = capture->start(U2::StartLive);
    if (u2Failed(status)) {
        makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
        unlockController();
        return false;
    }
    theLive = true;
    theHeld = false;
    return true;
}

// The timer restarts on each resize, so live view resumes ResizeDelayMs after the last one.
void VnDs2Device::canvasWindowResized(int, int)
{
    if (!theVideoWindow || !theCanvas || thePictureInTransit)
        return;
    theVideoWindow->setGeometry(0, 0, theCanvas->width(), theCanvas->height());
    // Only a running live view pauses for a resize: one that was stopped must not start when the
    // pause ends.
    if (!theHeldForResize && theLive) {
        const bool held = theHeld;
        if (holdLiveVideo(0, true)) {
            theHeldForResize = true;
            // holdLiveVideo marked the view held; the earlier value comes back so that the timeout
            // can tell a resize pause from a hold made elsewhere.
            theHeld = held;
        }
    }
    if (!theLive) {
        std::shared_ptr<U2Capture> capture;
        if (theController && !u2Failed(theController->capture(capture)) && capture)
            capture->pauseFollowUp();
    }
    theResizeTimer->start(ResizeDelayMs);
}

// Resumes only a view paused for a resize and not held since.
void VnDs2Device::slotResizeTimerTimeout()
{
    if (theHeldForResize && !theHeld)
        holdLiveVideo(0, false);
    theHeldForResize = false;
}

// --- Pictures ---------------------------------------------------------------------------------------

void VnDs2Device::postPicture(VnImage* anImage)
{
    thePictureInTransit = true;
    QCoreApplication::postEvent(this, new PictureEvent(anImage));
    thePictureInTransit = false;
}

// A running live view is stopped, the camera's resolution, scan mode, field and format are read,
// and unless the view is held a snapshot is taken at the picture resolution. The current device's
// frame becomes the image, it is posted, and the read settings are set back. A held view takes no
// snapshot, so the device's current frame is read. theLastResult keeps the last status.
bool VnDs2Device::takePicture(int anIndex, bool)
{
    const QString where = QStringLiteral("shotPicture()");
    theLastResult = 0;
    std::shared_ptr<U2Capture> capture;
    if (!fetchCapture(capture, where, &theLastResult))
        return false;
    if (theLive) {
        lockController(LockTimeoutMs);
        const U2Status status = capture->stop();
        if (u2Failed(status)) {
            makeError(anIndex, exceptionText(QStringLiteral("Exception from Stop() "), status), where, status);
            unlockController();
            return false;
        }
        theLive = false;
        // Stopping the controller also ended its clip.
        recording = false;
        unlockController();
    }
    qint32 resolution = 0;
    qint32 scanMode = 0;
    qint32 field = 0;
    qint32 format = 0;
    U2Status status =
        Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->resolution(p); }, resolution);
    if (!u2Failed(status))
        status = Ds2Parameters::readValue([this](U2ParameterPtr& p) { return theController->scanMode(p); }, scanMode);
    if (!u2Failed(status))
        status = Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->field(p); }, field);
    if (!u2Failed(status))
        status = Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->imageFormat(p); }, format);
    if (u2Failed(status)) {
        // Nothing was changed yet, and nothing could be set back.
        theLastResult = status;
        makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
        return false;
    }
    // All three settings are tried, each failure logged on its own.
    const auto setBack = [&] {
        const U2Status back[] = {capture->setResolution(resolution), capture->setField(field),
                                 theController->setScanMode(scanMode)};
        for (U2Status s : back)
            if (u2Failed(s))
                makeError(anIndex, exceptionText(QStringLiteral("Exception "), s), where, s);
    };

    lockController(LockTimeoutMs);
    // Example: a picture resolution of -1 leaves the camera's own resolution for both the snapshot
    // and the frame size.
    int frameResolution = resolution;
    if (!theHeld) {
        // Without a resolution of its own (changes forbidden, or none chosen) the picture keeps the
        // camera's.
        if (thePictureResolution >= 0)
            frameResolution = thePictureResolution;
        status = capture->setResolution(frameResolution);
        if (!u2Failed(status))
            status = capture->setField(1);
        if (!u2Failed(status))
            status = theController->setScanMode(0);
        if (!u2Failed(status))
            status = capture->snapshot(2);
        theLastResult = status;
        if (u2Failed(status)) {
            makeError(anIndex, exceptionText(QStringLiteral("Exception from Snapshot()"), status), where, status);
            setBack();
            unlockController();
            return false;
        }
    }
    U2DevicePtr device;
    qint32 length = 0;
    std::shared_ptr<U2Bytes> bytes;
    status = theController->currentDevice(device);
    if (!u2Failed(status) && !device)
        status = U2::Pointer;
    if (!u2Failed(status))
        status = device->frame(length, bytes);
    if (!u2Failed(status) && !bytes)
        status = U2::Pointer;
    theLastResult = status;
    // The lock is freed before the frame is converted.
    unlockController();

    VnImage* image = nullptr;
    if (u2Failed(status)) {
        makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
    } else {
        int width = 0;
        int height = 0;
        resolutionSize(frameResolution, width, height);
        // A format other than colour or mono, or a resolution missing from the table, leaves the
        // image null.
        if (width > 0 && height > 0 && (format == U2::FormatColour || format == U2::FormatMono))
            image = frameImage(bytes->data(), bytes->size(), length, width, height, format == U2::FormatColour ? 3 : 1,
                               true);
    }
    // The request is answered even without a picture: whoever waits for it is told.
    postPicture(image);
    // Settings are set back even for a held view, where they were only read.
    setBack();
    return true;
}

// --- Recording -----------------------------------------------------------------------------------

bool VnDs2Device::setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor)
{
    // The controller compresses and writes the clip itself.
    if (!aCompressor.isNull())
        return false;
    const QString where = QStringLiteral("setRenderFile()");
    const bool wasLocked = theLocked;
    lockController(LockTimeoutMs);
    std::shared_ptr<U2Capture> capture;
    U2Status status = U2::Pointer;
    if (fetchCapture(capture, where, &status)) {
        // Colour whenever a file is named or the head is colour; mono only when clearing the file
        // on a mono head.
        const int format = !aFile.isEmpty() || theColourHead ? U2::FormatColour : U2::FormatMono;
        status = capture->setImageFormat(format);
        if (!u2Failed(status)) {
            theFrameChannels = format == U2::FormatColour ? 3 : 1;
            // The name goes as it is: a path outside ASCII names the file the user chose.
            status = capture->setRecordingFile(aFile);
        }
        if (!u2Failed(status))
            theRenderFileSet = !aFile.isEmpty();
        else
            makeError(theOpenIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
    }
    // Live view keeps the lock it held.
    if (!wasLocked)
        unlockController();
    return !u2Failed(status);
}

// Needs a recording file and running live view; the capture is stopped and started again in
// recording mode, and the lock is given up and taken again in between. When the restart fails,
// theLive stays false and the lock is freed.
bool VnDs2Device::startVideoRecording(int anIndex)
{
    if (!theRenderFileSet || !theLive)
        return false;
    const QString where = QStringLiteral("startVideoRecording()");
    std::shared_ptr<U2Capture> capture;
    U2Status status = U2::Pointer;
    if (fetchCapture(capture, where, &status)) {
        status = capture->stop();
        if (!u2Failed(status)) {
            // The controller stands still now, whatever the start below answers.
            theLive = false;
            unlockController();
            lockController(LockTimeoutMs);
            status = capture->start(U2::StartLiveRecording);
        }
    }
    if (u2Failed(status)) {
        makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
        unlockController();
        return false;
    }
    theLive = true;
    recording = true;
    return true;
}

// --- Dialogs ---------------------------------------------------------------------------------------

bool VnDs2Device::execFilterPropertyDialog(int, QWidget* aParent)
{
    // Cancelling the dialog sets the camera back; the answer is true whatever the user chose,
    // false only without a controller.
    if (!theController)
        return false;
    theLastResult = 0;
    VnSfGuiDs2Levels dialog(theController.get(), aParent, theClock);
    dialog.setFixedSize(dialog.sizeHint());
    if (dialog.exec() != QDialog::Accepted)
        dialog.restoreCamera();
    return true;
}

// Holds live view, takes a small preview snapshot after saving the camera's settings and sets them
// back, then shows the output dialog. Accepting applies its choices, takes the lock back and sets
// the sink's frame size from the new resolution. The default sensor size of 1600 x 1200 stays when
// the capture cannot be fetched. The answer is true whatever the user chose.
bool VnDs2Device::execCapturePropertyDialog(int anIndex, QWidget* aParent)
{
    theLastResult = 0;
    if (!theController)
        return false;
    const QString where = QStringLiteral("execCapturePropertyDialog()");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Holding fails while a recording file is set, so live view may keep running through the
    // dialog.
    holdLiveVideo(0, true);

    std::shared_ptr<U2Capture> capture;
    QImage preview;
    int sensorWidth = 1600;
    int sensorHeight = 1200;
    if (fetchCapture(capture, where)) {
        qint32 resolution = 0;
        qint32 scanMode = 0;
        qint32 field = 0;
        qint32 format = 0;
        U2Status status =
            Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->resolution(p); }, resolution);
        if (!u2Failed(status))
            status =
                Ds2Parameters::readValue([this](U2ParameterPtr& p) { return theController->scanMode(p); }, scanMode);
        if (!u2Failed(status))
            status = Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->field(p); }, field);
        if (!u2Failed(status))
            status =
                Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->imageFormat(p); }, format);
        // Head classes 0 and 2 preview at 54 (320 x 240) on a 2560 x 1920 sensor; every other
        // class, -1 included, previews at 515 (400 x 300) on 1600 x 1200.
        const bool wide = theHeadClass == 0 || theHeadClass == 2;
        const int previewValue = wide ? 54 : 515;
        sensorWidth = wide ? 2560 : 1600;
        sensorHeight = wide ? 1920 : 1200;
        if (u2Failed(status)) {
            // Settings that cannot be read cannot be set back: no preview is taken.
            makeError(anIndex, exceptionText(QStringLiteral("Exception "), status), where, status);
        } else {
            status = theController->setScanMode(1);
            if (!u2Failed(status))
                status = capture->setResolution(previewValue);
            if (!u2Failed(status))
                status = capture->setField(1);
            if (!u2Failed(status))
                status = capture->snapshot(2);
            U2DevicePtr device;
            qint32 length = 0;
            std::shared_ptr<U2Bytes> bytes;
            if (!u2Failed(status)) {
                status = theController->currentDevice(device);
                if (!u2Failed(status) && !device)
                    status = U2::Pointer;
                if (!u2Failed(status))
                    status = device->frame(length, bytes);
                if (!u2Failed(status) && !bytes)
                    status = U2::Pointer;
                theLastResult = status;
            }
            // Any failed step or unknown format leaves the preview null, and the dialog gets an
            // empty picture.
            if (!u2Failed(status) && (format == U2::FormatColour || format == U2::FormatMono)) {
                int width = 0;
                int height = 0;
                resolutionSize(previewValue, width, height);
                // Left bottom-up: the dialog turns its preview over.
                std::unique_ptr<VnImage> image(frameImage(bytes->data(), bytes->size(), length, width, height,
                                                          format == U2::FormatColour ? 3 : 1, false));
                if (image)
                    preview = image->getQImage();
            }
            // All three settings are tried, each failure logged on its own.
            const U2Status back[] = {theController->setScanMode(scanMode), capture->setResolution(resolution),
                                     capture->setField(field)};
            for (U2Status s : back)
                if (u2Failed(s))
                    makeError(anIndex, exceptionText(QStringLiteral("Exception "), s), where, s);
        }
    }

    bool accepted = false;
    {
        VnSfGuiDs2Output dialog(theController.get(), aParent);
        dialog.setPreviewImage(preview, sensorWidth, sensorHeight);
        dialog.setFixedSize(dialog.sizeHint());
        // The normal cursor shows while the dialog waits; the wait cursor set again on accept is
        // restored at the end, so each set has its restore.
        QApplication::restoreOverrideCursor();
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The dialog takes and frees the lock as this client: a live view that could not pause
            // (a recording is prepared) takes it back.
            const bool wasLocked = theLocked;
            dialog.apply();
            if (wasLocked) {
                // Clearing the flag makes lockController really ask the controller, since it does
                // nothing while the flag is set.
                theLocked = false;
                lockController(LockTimeoutMs);
            }
            qint32 resolution = 0;
            // The frame size is refreshed only when a sink exists and the new resolution can be
            // read.
            if (capture && theDeviceSink &&
                !u2Failed(Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->resolution(p); },
                                                   resolution))) {
                int width = 0;
                int height = 0;
                resolutionSize(resolution, width, height);
                theDeviceSink->setFrameSize(width, height);
            }
        }
    }
    // A held live view is resumed once the dialog has closed.
    if (theHeld)
        holdLiveVideo(0, false);
    if (accepted)
        QApplication::restoreOverrideCursor();
    return true;
}
