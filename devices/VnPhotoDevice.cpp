/*
 * Binds one camera index of a photo-device driver and forwards each camera call to that driver,
 * adding the index where the driver's call takes one and answering a fixed value when built
 * without a driver. Construction enters the facade in the driver's facade list and relays the
 * driver's progress, status and shutter-ready signals; destruction takes it out of the list. A
 * finished picture from the driver reaches slotTransferComplete, which either shares out a ready
 * VnImage among all facades of the driver or decodes a byte buffer, first through the photo editor
 * and then through QImage. A successful exposure change is announced later from the event loop.
 */
#include "VnPhotoDevice.h"

#include "VnImage.h"
#include "VnPhotoEditor.h"

#include <QImage>
#include <QMetaMethod>

#include <limits>

VnPhotoDevice::VnPhotoDevice(VnPhotoDeviceDriver* aDriver, int anIndex, const QString& aName)
    : QObject(nullptr), theDriver(aDriver), theIndex(anIndex), theName(aName)
{
    // Without a driver the facade joins no list and relays nothing; every forwarder below then
    // returns its fallback.
    if (!aDriver)
        return;
    // Joining the driver's list, in build order, is what lets passOnImage find every sibling
    // facade when one image is shared out.
    aDriver->theFacades.append(this);
    connect(aDriver, &VnPhotoDeviceDriver::signalPhotoDeviceTransferProgress, this,
            &VnPhotoDevice::signalPhotoDeviceTransferProgress);
    connect(aDriver, &VnPhotoDeviceDriver::signalPhotoDeviceTransferStatus, this,
            &VnPhotoDevice::signalPhotoDeviceTransferStatus);
    connect(aDriver, &VnPhotoDeviceDriver::signalShutterReleaseReady, this, &VnPhotoDevice::signalShutterReleaseReady);
    // Transfers go through our slot, not straight to our signal, because each facade decides
    // whether to decode, copy or pass on what the driver sends.
    connect(aDriver, &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete, this,
            &VnPhotoDevice::slotTransferComplete);
}

// The director deletes a driver's facades before the driver, so theDriver can still be reached
// here; leaving the list keeps passOnImage away from a deleted facade.
VnPhotoDevice::~VnPhotoDevice()
{
    if (theDriver)
        theDriver->theFacades.removeAll(this);
}

// Forwarders: the driver's operation with our index, or the value without a driver.
bool VnPhotoDevice::setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor)
{
    // The render file goes to the driver as a whole; no index is passed.
    return theDriver ? theDriver->setRenderFile(aFile, aCompressor) : false;
}

bool VnPhotoDevice::activateDevice(bool on)
{
    return theDriver ? theDriver->activateDevice(theIndex, on) : false;
}

int VnPhotoDevice::getDevicePossibilities()
{
    return theDriver ? theDriver->getDevicePossibilities(theIndex) : 0;
}

bool VnPhotoDevice::setFlashMode(int aMode)
{
    return theDriver ? theDriver->setFlashMode(theIndex, aMode) : false;
}

int VnPhotoDevice::getFlashMode()
{
    return theDriver ? theDriver->getFlashMode(theIndex) : -1;
}

bool VnPhotoDevice::setFocusMode(int aMode)
{
    return theDriver ? theDriver->setFocusMode(theIndex, aMode) : false;
}

int VnPhotoDevice::getFocusMode()
{
    return theDriver ? theDriver->getFocusMode(theIndex) : -1;
}

bool VnPhotoDevice::setISO(int anIso)
{
    return theDriver ? theDriver->setISO(theIndex, anIso) : false;
}

int VnPhotoDevice::getISO()
{
    return theDriver ? theDriver->getISO(theIndex) : -1;
}

bool VnPhotoDevice::setExpTime(double aTime)
{
    // A time the driver rejects announces nothing and returns false.
    if (!theDriver || !theDriver->setExpTime(theIndex, aTime))
        return false;
    // Announced from the event loop, as the other devices announce their moves: a listener that
    // starts the next step from the signal must not run inside the call that set the time.
    const double now = theDriver->getExpTime(theIndex);
    // The announced value is the driver's read-back, not aTime, so listeners see what getExpTime
    // reports after the change. With this as the context object, the queued call is dropped if the
    // facade is deleted first.
    QMetaObject::invokeMethod(
        this, [this, now] { emit signalExposureSetReady(now); }, Qt::QueuedConnection);
    return true;
}

double VnPhotoDevice::getExpTime()
{
    return theDriver ? theDriver->getExpTime(theIndex) : 0.0;
}

bool VnPhotoDevice::setQualityMode(int aMode)
{
    return theDriver ? theDriver->setQualityMode(theIndex, aMode) : false;
}

int VnPhotoDevice::getQualityMode()
{
    return theDriver ? theDriver->getQualityMode(theIndex) : -1;
}

int VnPhotoDevice::getBatteryStatus()
{
    return theDriver ? theDriver->getBatteryStatus(theIndex) : -1;
}

bool VnPhotoDevice::setZoom(int aZoom)
{
    return theDriver ? theDriver->setZoom(theIndex, aZoom) : false;
}

int VnPhotoDevice::getZoom()
{
    return theDriver ? theDriver->getZoom(theIndex) : -1;
}

int VnPhotoDevice::getZoomRange()
{
    return theDriver ? theDriver->getZoomRange(theIndex) : -1;
}

bool VnPhotoDevice::setResolution(int aCode)
{
    return theDriver ? theDriver->setResolution(theIndex, aCode) : false;
}

int VnPhotoDevice::getResolution()
{
    return theDriver ? theDriver->getResolution(theIndex) : -1;
}

QSize VnPhotoDevice::getImageSize()
{
    return theDriver ? theDriver->getImageSize(theIndex) : QSize(0, 0);
}

QMap<QString, int> VnPhotoDevice::getResolutionTypes()
{
    return theDriver ? theDriver->getResolutionTypes(theIndex) : QMap<QString, int>();
}

QMap<QString, int> VnPhotoDevice::getFlashModes()
{
    return theDriver ? theDriver->getFlashModes(theIndex) : QMap<QString, int>();
}

QMap<QString, int> VnPhotoDevice::getFocusModes()
{
    return theDriver ? theDriver->getFocusModes(theIndex) : QMap<QString, int>();
}

QMap<QString, int> VnPhotoDevice::getISOValues()
{
    return theDriver ? theDriver->getISOValues(theIndex) : QMap<QString, int>();
}

QMap<QString, int> VnPhotoDevice::getQualityModes()
{
    return theDriver ? theDriver->getQualityModes(theIndex) : QMap<QString, int>();
}

bool VnPhotoDevice::takePicture(bool aStoreOnCard)
{
    return theDriver ? theDriver->takePicture(theIndex, aStoreOnCard) : false;
}

void VnPhotoDevice::dummyShot()
{
    if (theDriver)
        theDriver->dummyShot(theIndex);
}

bool VnPhotoDevice::setLiveVideo(bool on, QWidget* aReceiver, QWidget* aCanvas)
{
    return theDriver ? theDriver->setLiveVideo(theIndex, on, aReceiver, aCanvas) : false;
}

bool VnPhotoDevice::holdLiveVideo(bool aHold)
{
    return theDriver ? theDriver->holdLiveVideo(theIndex, aHold) : false;
}

bool VnPhotoDevice::startVideoRecording()
{
    return theDriver ? theDriver->startVideoRecording(theIndex) : false;
}

bool VnPhotoDevice::switchLCD(bool on)
{
    return theDriver ? theDriver->switchLCD(theIndex, on) : false;
}

bool VnPhotoDevice::switchVideo(bool on)
{
    return theDriver ? theDriver->switchVideo(theIndex, on) : false;
}

bool VnPhotoDevice::isLCDOn()
{
    return theDriver ? theDriver->isLCDOn(theIndex) : false;
}

bool VnPhotoDevice::execCrossbarPropertyDialog(QWidget* aParent)
{
    return theDriver ? theDriver->execCrossbarPropertyDialog(theIndex, aParent) : false;
}

bool VnPhotoDevice::execFilterPropertyDialog(QWidget* aParent)
{
    return theDriver ? theDriver->execFilterPropertyDialog(theIndex, aParent) : false;
}

bool VnPhotoDevice::execCapturePropertyDialog(QWidget* aParent)
{
    return theDriver ? theDriver->execCapturePropertyDialog(theIndex, aParent) : false;
}

bool VnPhotoDevice::isRecording()
{
    return theDriver ? theDriver->isRecording(theIndex) : false;
}

QString VnPhotoDevice::getRecordingError()
{
    return theDriver ? theDriver->getRecordingError(theIndex) : QString();
}

bool VnPhotoDevice::isVideoDevice()
{
    return theDriver ? theDriver->isVideoDevice(theIndex) : false;
}

void VnPhotoDevice::canvasWindowResized(int aWidth, int aHeight)
{
    if (theDriver)
        theDriver->canvasWindowResized(aWidth, aHeight);
}

bool VnPhotoDevice::isError(QString& aText)
{
    if (theDriver)
        return theDriver->isError(aText);
    // Without a driver aText still explains the state, though the result stays false.
    aText = tr("No driver");
    return false;
}

// The flag lives on the driver, so setting it through one facade sets it for every facade of that
// driver.
void VnPhotoDevice::setPreviewIsProcessing(bool on)
{
    if (theDriver)
        theDriver->previewIsProcessing = on;
}

// Pictures

void VnPhotoDevice::slotTransferComplete(const unsigned char* aBuffer, unsigned int aSize)
{
    // A null buffer answers a failed request: listeners get a null image with true as the second
    // argument, where a failed decode below sends false.
    if (!aBuffer) {
        emit signalPhotoDeviceTransferComplete(nullptr, true);
        return;
    }
    // Size 0 means the pointer is really a VnImage; the driver's signal reaches every facade with
    // the same pointer, so passOnImage settles who owns it.
    if (aSize == 0) {
        passOnImage(reinterpret_cast<VnImage*>(const_cast<unsigned char*>(aBuffer)));
        return;
    }
    // Nobody would own a picture decoded for a facade that nobody listens to.
    if (!hasTransferListener())
        return;
    // Each listening facade decodes the buffer for itself, so two listening facades of one driver
    // end up with two independent images.
    VnImage* image = decodePicture(aBuffer, aSize);
    // A buffer neither decoder accepts reaches listeners as a null image with false.
    emit signalPhotoDeviceTransferComplete(image, image != nullptr);
}

bool VnPhotoDevice::hasTransferListener() const
{
    // The QMetaMethod is looked up once per process; isSignalConnected then checks only this
    // object's own connections.
    static const QMetaMethod signal = QMetaMethod::fromSignal(&VnPhotoDevice::signalPhotoDeviceTransferComplete);
    return isSignalConnected(signal);
}

void VnPhotoDevice::passOnImage(VnImage* anImage)
{
    // The driver hands over one image for all its facades, which receive the transfer in the
    // order they were built. Every listener must own what it gets, so the facades before the
    // last one with a listener hand out copies (made while the original is surely alive) and
    // that last one hands out the original. With no listener at all, the last facade frees it.
    const QList<VnPhotoDevice*> facades = theDriver ? theDriver->theFacades : QList<VnPhotoDevice*>{this};
    // Worked case: facades A, B, C in build order with listeners on A and B; lastListening ends as
    // B, so A sends a copy, B the original, C nothing.
    const VnPhotoDevice* lastListening = nullptr;
    for (const VnPhotoDevice* facade : facades) {
        if (facade->hasTransferListener())
            lastListening = facade;
    }
    if (!hasTransferListener()) {
        // Deletion happens only on the last facade and only when no facade listens, so the image
        // is freed exactly once, after every sibling has seen it.
        if (!lastListening && !facades.isEmpty() && facades.last() == this)
            delete anImage;
        return;
    }
    // Copies rely on VnImage's copy constructor and are made before the last listener receives,
    // and may free, the original.
    if (lastListening == this)
        emit signalPhotoDeviceTransferComplete(anImage, true);
    else
        emit signalPhotoDeviceTransferComplete(new VnImage(*anImage), true);
}

VnImage* VnPhotoDevice::decodePicture(const unsigned char* aBuffer, unsigned int aSize)
{
    // The error record is filled by loadPhoto and then dropped; a failure there only leads on to
    // the QImage attempt.
    VnAppError error;
    if (VnImage* image = VnPhotoEditor::getInstance()->loadPhoto(aBuffer, qint64(aSize), error))
        return image;
    QImage decoded;
    // loadFromData takes an int length, so sizes above INT_MAX are clamped and only that many
    // bytes are read.
    if (!decoded.loadFromData(aBuffer, int(qMin<unsigned int>(aSize, unsigned(std::numeric_limits<int>::max())))))
        return nullptr;
    if (decoded.width() <= 0 || decoded.height() <= 0)
        return nullptr;
    return imageFromQImage(decoded);
}

VnImage* VnPhotoDevice::imageFromQImage(const QImage& anImage)
{
    // Qt's own layouts map onto the document's byte order only for grey and the 32-bit formats
    // (blue, green, red, alpha in memory); anything else (palettes, 24-bit red-first, bit
    // planes) is brought to 32 bits first. Qt rows are aligned to 4 bytes, as ours are.
    QImage source;
    // Four channels fits both 32-bit formats and every converted image; only grey switches to one.
    int channels = 4;
    switch (anImage.format()) {
    case QImage::Format_Grayscale8:
        source = anImage;
        channels = 1;
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        source = anImage;
        break;
    default:
        // For example, Format_RGB888 without alpha becomes Format_RGB32, and a palette image with
        // transparent entries becomes Format_ARGB32.
        source = anImage.convertToFormat(anImage.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        break;
    }
    auto* image = new VnImage(source.width(), source.height(), channels, source.constBits(), 4);
    // A VnImage that comes out null is deleted and reported as null, the same as a failed decode.
    if (image->isNull()) {
        delete image;
        return nullptr;
    }
    return image;
}
