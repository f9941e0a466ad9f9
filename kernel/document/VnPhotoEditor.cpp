#include "VnPhotoEditor.h"

#include "MyQCanvas.h"
#include "VnAppSettings.h"
#include "VnCanvasImage.h"
#include "VnFilterManipulator.h"
#include "VnImage.h"
#include "VnImageClaim.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnImageMetadata.h"
#include "VnMainWidget.h"
#include "VnPixelOrder.h"
#include "VnPrompt.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnSafeFile.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"
#include "VnScObject.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleOptionGraphicsItem>
#include <QUndoStack>
#include <QWidget>

#include <FreeImage.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <utility>

namespace {
const QString PLACE = QStringLiteral("VnPhotoEditor");
// Exports and prints beyond this many bytes of pixels are refused.
constexpr qint64 EXPORT_LIMIT = 50000000;
constexpr double IMAGE_ITEM_Z = -110.0;

struct BitmapDeleter
{
    void operator()(FIBITMAP* aBitmap) const { FreeImage_Unload(aBitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter
{
    void operator()(FIMEMORY* aStream) const { FreeImage_CloseMemory(aStream); }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

// --- FreeImage's and libtiff's messages ----------------------------------------------------------

void freeImageMessage(FREE_IMAGE_FORMAT aFormat, const char* aMessage)
{
    if (VnAppSettings::theDebugMessages)
        VnAppError::logError(QStringLiteral("FreeImage (format %1): %2")
                                 .arg(QString::number(int(aFormat)), QString::fromLocal8Bit(aMessage)));
}

void tiffMessage(const char* aModule, const char* aFormat, va_list anArgs)
{
    if (!VnAppSettings::theDebugMessages)
        return;
    char text[512];
    std::vsnprintf(text, sizeof(text), aFormat, anArgs);
    VnAppError::logError(QStringLiteral("libtiff %1: %2")
                             .arg(QString::fromLocal8Bit(aModule ? aModule : ""), QString::fromLocal8Bit(text)));
}

// FreeImage reads the EXIF directory of every TIFF through libtiff, whose default handler prints a
// "TIFFFieldWithTag: Internal error, unknown tag" line on standard error for each EXIF tag it does
// not know. Both go to the error log instead, and only while debug messages are on. libtiff comes
// in with FreeImage and has no development files here, so its handler setters are looked up at
// run time; without them only the libtiff lines stay where they were.
void quietImageLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        FreeImage_SetOutputMessage(&freeImageMessage);
        using TiffHandler = void (*)(const char*, const char*, va_list);
        using SetTiffHandler = TiffHandler (*)(TiffHandler);
        for (const char* setter : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"}) {
            if (auto set = reinterpret_cast<SetTiffHandler>(dlsym(RTLD_DEFAULT, setter)))
                set(&tiffMessage);
        }
    });
}

// A 16-bit grey bitmap (what most scientific cameras write) as three equal 8-bit channels, each its
// sample's high byte: the same scaling FreeImage gives 16-bit colour, which it converts itself but
// not grey.
VnImage* greyToImage(FIBITMAP* aBitmap)
{
    const int width = int(FreeImage_GetWidth(aBitmap));
    const int height = int(FreeImage_GetHeight(aBitmap));
    auto image = std::make_unique<VnImage>(width, height, 3, nullptr, 4);
    if (image->isNull())
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // FreeImage keeps its rows bottom-up.
        const auto* source = reinterpret_cast<const quint16*>(FreeImage_GetScanLine(aBitmap, height - 1 - y));
        uchar* target = image->getData() + qsizetype(y) * image->getStep();
        for (int x = 0; x < width; ++x, target += 3)
            target[0] = target[1] = target[2] = uchar(source[x] >> 8);
    }
    return image.release();
}

// Three 8-bit channels in FreeImage's 24-bit byte order (blue, green, red on this platform), rows
// top-down. Null when FreeImage cannot convert the bitmap or memory runs out.
VnImage* toImage(Bitmap aBitmap)
{
    if (FreeImage_GetImageType(aBitmap.get()) == FIT_UINT16)
        return greyToImage(aBitmap.get());
    // A 24-bit bitmap is already what the document keeps; converting it would only copy it.
    if (FreeImage_GetImageType(aBitmap.get()) != FIT_BITMAP || FreeImage_GetBPP(aBitmap.get()) != 24) {
        aBitmap.reset(FreeImage_ConvertTo24Bits(aBitmap.get()));
        if (!aBitmap)
            return nullptr;
    }
    const int width = int(FreeImage_GetWidth(aBitmap.get()));
    const int height = int(FreeImage_GetHeight(aBitmap.get()));
    const int pitch = int(FreeImage_GetPitch(aBitmap.get()));
    if (pitch != VnImage::stepFor(width, 3, 4))
        return nullptr;
    // The image takes over the bitmap's pixels, turned top-down where they lie. Their pages were
    // touched as FreeImage decoded into them; a buffer of our own would have to be touched anew,
    // page by page, which for a camera's 20 megapixels costs more than decoding them.
    if (!FreeImage_FlipVertical(aBitmap.get()))
        return nullptr;
    // Only the pixels stay with the image: what the file holds besides them has been read.
    for (int model = FIMD_COMMENTS; model <= FIMD_EXIF_RAW; ++model)
        FreeImage_SetMetadata(FREE_IMAGE_MDMODEL(model), aBitmap.get(), nullptr, nullptr);
    FreeImage_SetThumbnail(aBitmap.get(), nullptr);
    FreeImage_DestroyICCProfile(aBitmap.get());
    auto image = std::make_unique<VnImage>();
    if (!image->adoptPixels(
            width, height, 3, pitch, FreeImage_GetBits(aBitmap.get()),
            [](void* aBitmap) { FreeImage_Unload(static_cast<FIBITMAP*>(aBitmap)); }, aBitmap.get()))
        return nullptr;
    aBitmap.release();
    return image.release();
}

// --- sizes a load can take -----------------------------------------------------------------------

std::atomic<qint64> theMemoryForLoading{0};

// The memory the system has available now: what the kernel says it could give without swapping,
// else the free pages; no limit when neither can be read.
qint64 availableMemory()
{
    if (const qint64 set = theMemoryForLoading.load(); set > 0)
        return set;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        while (!meminfo.atEnd()) {
            const QByteArray line = meminfo.readLine();
            if (line.startsWith("MemAvailable:")) {
                bool ok = false;
                const qint64 kilobytes = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
                if (ok)
                    return kilobytes * 1024;
            }
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        return qint64(pages) * pageSize;
    return std::numeric_limits<qint64>::max();
}

// Why a bitmap of this size cannot be loaded, or nothing when it can. aPixelsLoaded: FreeImage's
// own bitmap is in memory already (counted otherwise: a header-only bitmap tells the size of the
// one its load would allocate). A load holds FreeImage's bitmap, its 24-bit conversion and the
// document's image at once.
std::optional<QString> sizeRefusal(FIBITMAP* aBitmap, bool aPixelsLoaded)
{
    const quint64 width = FreeImage_GetWidth(aBitmap);
    const quint64 height = FreeImage_GetHeight(aBitmap);
    const QString tooBig =
        QCoreApplication::translate("VnPhotoEditor", "Image too big (%1 x %2 pixels)").arg(width).arg(height);
    if (width > quint64(VnImage::MaxSide) || height > quint64(VnImage::MaxSide))
        return tooBig;
    const bool converted = FreeImage_GetImageType(aBitmap) != FIT_BITMAP || FreeImage_GetBPP(aBitmap) != 24;
    quint64 need = quint64(VnImage::stepFor(int(width), 3, 4)) * height;
    if (converted)
        need += (width * 3 + 3) / 4 * 4 * height;
    if (!aPixelsLoaded)
        need += quint64(FreeImage_GetPitch(aBitmap)) * height;
    if (need > quint64(availableMemory()))
        return tooBig;
    return std::nullopt;
}

// FreeImage's format of a file: by its content, else by its name; FIF_UNKNOWN when FreeImage
// cannot read it.
FREE_IMAGE_FORMAT fileFormat(const QByteArray& aPath)
{
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(aPath.constData(), 0);
    if (format == FIF_UNKNOWN)
        format = FreeImage_GetFIFFromFilename(aPath.constData());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format))
        return FIF_UNKNOWN;
    return format;
}

// Whether FreeImage's reader of aFormat can be given aSource at all, before even its header is read.
// Its Targa reader sizes its run-length buffer as the bytes that follow the header and the picture's
// name: a name that runs past the end makes that size negative, and the reader asks for nearly 2^64
// bytes. Its icon reader reads the directory whole even for the header: a directory cut short would
// be read from memory never filled, and its sizes taken as they stand.
constexpr int TARGA_HEADER_SIZE = 18;

bool readerMayStart(FREE_IMAGE_FORMAT aFormat, const VnImageClaim::Source& aSource)
{
    if (aFormat == FIF_TARGA) {
        char start[TARGA_HEADER_SIZE];
        if (aSource.read(0, start, TARGA_HEADER_SIZE) < TARGA_HEADER_SIZE)
            return false;
        return TARGA_HEADER_SIZE + quint8(start[0]) <= aSource.size();
    }
    if (aFormat == FIF_ICO && !VnImageClaim::canHold(aFormat, aSource, 0, 0, 0)) {
        VnAppError::logError(
            QStringLiteral("Image data cut short: an icon's directory or picture past the end of %1 bytes.")
                .arg(aSource.size()));
        return false;
    }
    return true;
}

// The file loaded in a format already found; null when FreeImage cannot read it.
FIBITMAP* loadFile(FREE_IMAGE_FORMAT aFormat, const QString& aPath, int aFlags)
{
    if (aFormat == FIF_UNKNOWN)
        return nullptr;
    if (!readerMayStart(aFormat, VnImageClaim::FileSource(aPath)))
        return nullptr;
    // A format that cannot leave its pixels out would load them all: then nothing is loaded.
    if ((aFlags & FIF_LOAD_NOPIXELS) && !FreeImage_FIFSupportsNoPixels(aFormat))
        return nullptr;
    return FreeImage_Load(aFormat, QFile::encodeName(aPath).constData(), aFlags);
}

// Whether the encoded image can hold the picture its header (a bitmap without pixels) declares, in
// a pixel layout the loader knows; when it cannot, the log says why.
bool claimHolds(FREE_IMAGE_FORMAT aFormat, const VnImageClaim::Source& aSource, FIBITMAP* aHeader)
{
    if (!VnImageClaim::hasKnownLayout(aFormat, aSource)) {
        VnAppError::logError(QStringLiteral("Image pixel layout not supported: %1 bits a pixel in %2 bytes.")
                                 .arg(FreeImage_GetBPP(aHeader))
                                 .arg(aSource.size()));
        return false;
    }
    const unsigned width = FreeImage_GetWidth(aHeader);
    const unsigned height = FreeImage_GetHeight(aHeader);
    if (VnImageClaim::canHold(aFormat, aSource, width, height, FreeImage_GetBPP(aHeader)))
        return true;
    VnAppError::logError(QStringLiteral("Image data cut short: %1 x %2 pixels declared in %3 bytes.")
                             .arg(width)
                             .arg(height)
                             .arg(aSource.size()));
    return false;
}

// Holds back the painting of the view's image area for the lifetime of the scope and asks for one
// paint at its end. Installing an image would otherwise paint it at the previous image's zoom and
// again at each pass of the fit, resampling a large image every time, before the one paint at the
// zoom that fits it.
class PaintHold
{
public:
    explicit PaintHold(VnScEditor* aView) : theArea(aView ? aView->viewport() : nullptr)
    {
        if (theArea) {
            theWasEnabled = theArea->updatesEnabled();
            theArea->setUpdatesEnabled(false);
        }
    }
    ~PaintHold()
    {
        if (theArea) {
            theArea->setUpdatesEnabled(theWasEnabled);
            theArea->update();
        }
    }

private:
    QPointer<QWidget> theArea;
    bool theWasEnabled = true;
};
} // namespace

VnPhotoEditor* VnPhotoEditor::theInstance = nullptr;

VnPhotoEditor* VnPhotoEditor::getInstance()
{
    if (!theInstance)
        theInstance = new VnPhotoEditor();
    return theInstance;
}

VnPhotoEditor::VnPhotoEditor()
    : QObject(nullptr), theCanvas(new MyQCanvas(640, 480)), theKernelData(VnSFKernelData::getInstance())
{
    theCanvas->setDoubleBuffering(true);
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    connect(center, &VnSFSignalCenter::signalGetLoadExtensions, this, &VnPhotoEditor::slotGetLoadExtensions);
    connect(center, &VnSFSignalCenter::signalGetExportExtensions, this, &VnPhotoEditor::slotGetExportExtensions);
    connect(center, &VnSFSignalCenter::signalGetSaveExtensions, this, &VnPhotoEditor::slotGetSaveExtensions);
    connect(center, &VnSFSignalCenter::signalMediaLoadRequest, this, &VnPhotoEditor::slotMediaLoadRequest);
    connect(center, &VnSFSignalCenter::signalNewMediaReady, this, &VnPhotoEditor::slotNewMediaReadyInKernel);
    connect(center, &VnSFSignalCenter::signalMediaSaveRequest, this, &VnPhotoEditor::slotMediaSaveRequest);
    connect(center, &VnSFSignalCenter::signalMediaExportRequest, this, &VnPhotoEditor::slotMediaExportRequest);
    connect(theKernelData->getImageFilterPipe(), &VnImageFilterPipe::signalImageProcessed, this,
            &VnPhotoEditor::slotImageProcessed);
    connect(center, &VnSFSignalCenter::signalFrameReadyPlayout, this, &VnPhotoEditor::slotFrameReadyPlayoutInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnPhotoEditor::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalPreviewSettingsChanged, this,
            &VnPhotoEditor::slotPreviewSettingsChangedInKernel);
    connectFilterPipeSignals(true);

    theLoadExtensions =
        QStringList{"jpg", "jp2", "tif", "tga", "png", "bmp", "exr", "hdr", "jpf", "mng",  "pbm",  "pcd",  "pcx",
                    "pct", "pic", "ppm", "psd", "ras", "raw", "cr2", "sgi", "rgb", "jpeg", "pict", "tiff", "targa"};
}

VnPhotoEditor::~VnPhotoEditor()
{
    delete theImageItem;
    delete theCanvas;
}

void VnPhotoEditor::setScEditor(VnScEditor* anEditor)
{
    theScEditor = anEditor;
    if (theImageItem)
        theImageItem->setCanvasView(anEditor);
}

VnScEditor* VnPhotoEditor::getScEditor() const
{
    return theScEditor;
}

void VnPhotoEditor::setUndoStack(QUndoStack* aStack)
{
    theUndoStack = aStack;
}

QUndoStack* VnPhotoEditor::getUndoStack() const
{
    return theUndoStack;
}

bool VnPhotoEditor::isImageNull() const
{
    return theKernelData->getImage() == nullptr;
}

// --- loading -------------------------------------------------------------------------------------

VnImage* VnPhotoEditor::loadPhoto(const QString& aPath, VnAppError& anErr)
{
    QString metadata;
    return loadImageFile(aPath, metadata, anErr);
}

VnImage* VnPhotoEditor::loadPhoto(const void* aData, qint64 aSize, VnAppError& anErr)
{
    return loadImageBuffer(aData, aSize, anErr);
}

void VnPhotoEditor::setAvailableMemoryForLoading(qint64 aBytes)
{
    theMemoryForLoading = std::max<qint64>(aBytes, 0);
}

FIBITMAP* VnPhotoEditor::genericLoader(const QString& aPath, int aFlags)
{
    quietImageLibraries();
    const QByteArray path = QFile::encodeName(aPath);
    return loadFile(fileFormat(path), aPath, aFlags);
}

VnImage* VnPhotoEditor::loadImageFile(const QString& aPath, QString& aMetadata, VnAppError& anErr)
{
    const QString operation = QStringLiteral("loadImageFile()");
    auto failure = [&](const QString& aMessage, bool aLog) -> VnImage* {
        anErr.setError(VnAppError::CatGeneral, 0, 0, nullptr, operation, PLACE, aMessage);
        if (aLog)
            VnAppError::logError(QStringLiteral("FreeImage_Load() failed."));
        return nullptr;
    };

    quietImageLibraries();
    // The format is found once: for a file that no cheaper reader takes, asking FreeImage means
    // starting its camera-raw reader.
    const FREE_IMAGE_FORMAT format = fileFormat(QFile::encodeName(aPath));
    // The size first, where the format can tell it without its pixels, then whether the file can
    // hold that many.
    if (Bitmap header{loadFile(format, aPath, FIF_LOAD_NOPIXELS)}) {
        if (const std::optional<QString> refusal = sizeRefusal(header.get(), false))
            return failure(*refusal, false);
        if (!claimHolds(format, VnImageClaim::FileSource(aPath), header.get()))
            return failure(tr("File read error"), false);
    }
    Bitmap bitmap(loadFile(format, aPath, 0));
    if (!bitmap)
        return failure(tr("File read error"), true);
    if (FreeImage_GetWidth(bitmap.get()) < 4)
        return failure(tr("Image too narrow (less than 4 pixels)"), false);
    if (const std::optional<QString> refusal = sizeRefusal(bitmap.get(), true))
        return failure(*refusal, false);
    // Read from the bitmap as loaded: the conversion below keeps no metadata.
    aMetadata = findMetadata(bitmap.get());
    VnImage* image = toImage(std::move(bitmap));
    if (!image)
        return failure(tr("Error during conversion"), false);
    return image;
}

VnImage* VnPhotoEditor::loadImageBuffer(const void* aData, qint64 aSize, VnAppError& anErr)
{
    const QString operation = QStringLiteral("loadImageBuffer()");
    auto failure = [&](const QString& aMessage, bool aLog) -> VnImage* {
        anErr.setError(VnAppError::CatGeneral, 0, 0, nullptr, operation, PLACE, aMessage);
        if (aLog)
            VnAppError::logError(QStringLiteral("FreeImage_Load() failed."));
        return nullptr;
    };

    quietImageLibraries();
    // FreeImage reads exactly the bytes it is given; without a length it would read past the
    // end of a short or damaged transfer.
    if (!aData || aSize <= 0 || quint64(aSize) > std::numeric_limits<DWORD>::max())
        return failure(tr("Unknow image format"), true);
    Memory stream(FreeImage_OpenMemory(static_cast<BYTE*>(const_cast<void*>(aData)), DWORD(aSize)));
    if (!stream)
        return failure(tr("Unknow image format"), true);

    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromMemory(stream.get(), 0);
    if (format == FIF_UNKNOWN)
        return failure(tr("Unknow image format"), true);
    if (!readerMayStart(format, VnImageClaim::MemorySource(aData, aSize)))
        return failure(tr("File read error"), true);
    // The size is checked from the header before any pixel is allocated. Formats that FreeImage
    // reads only whole cannot be checked and are left to the camera facade's own decoder, which
    // has a limit of its own.
    if (!FreeImage_FIFSupportsNoPixels(format))
        return failure(tr("Image size cannot be read from its header"), false);
    {
        const Bitmap header(FreeImage_LoadFromMemory(format, stream.get(), FIF_LOAD_NOPIXELS));
        if (!header)
            return failure(tr("File read error"), true);
        if (const std::optional<QString> refusal = sizeRefusal(header.get(), false))
            return failure(*refusal, false);
        if (!claimHolds(format, VnImageClaim::MemorySource(aData, aSize), header.get()))
            return failure(tr("File read error"), false);
    }
    FreeImage_SeekMemory(stream.get(), 0, SEEK_SET);
    Bitmap bitmap(FreeImage_LoadFromMemory(format, stream.get(), 0));
    if (!bitmap)
        return failure(tr("File read error"), true);
    if (FreeImage_GetWidth(bitmap.get()) < 4)
        return failure(tr("Image too narrow (less than 4 pixels)"), false);
    if (const std::optional<QString> refusal = sizeRefusal(bitmap.get(), true))
        return failure(*refusal, false);
    VnImage* image = toImage(std::move(bitmap));
    if (!image)
        return failure(tr("Error during conversion"), false);
    return image;
}

void VnPhotoEditor::slotMediaLoadRequest(QString aFile, bool, bool& isHandled, VnAppError& anErr)
{
    if (theLoading || isHandled)
        return;
    if (!theLoadExtensions.contains(QFileInfo(aFile).suffix().toLower()))
        return;
    QString metadata;
    VnImage* image = loadImageFile(aFile, metadata, anErr);
    if (!image)
        return;
    isHandled = true;

    // Parsed once for both questions asked of it.
    const QDomDocument packet = VnImageMetadata::parse(metadata);
    if (VnImageMetadata::hasFilters(packet))
        clearFilters();
    makeCleanState();
    const VnMediaInfo info(QSize(image->getWidth(), image->getHeight()), 1, 25.0, 8 * image->getChannelNum(), aFile,
                           VnMediaInfo::PF_RGB2);
    announceNewMedia(info);
    theKernelData->setImage(image);

    // The packet rebuilds the chain filter by filter; the image is processed once afterwards.
    connectFilterPipeSignals(false);
    VnImageMetadata::decode(packet, theUndoStack);
    connectFilterPipeSignals(true);
    {
        PaintHold hold(theScEditor);
        processMainImage(0, false);
        if (theScEditor)
            theScEditor->fitToMainWindow();
        theKernelData->setMediaInfo(info);
        announceMediaLoaded();
    }
    theKernelData->setSavedState(true);
}

void VnPhotoEditor::setCapturedPhoto(VnImage* anImage, double aZoom, const QString& aName)
{
    if (!anImage)
        return;
    VnMediaInfo info(QSize(anImage->getWidth(), anImage->getHeight()), 1, 25.0, 8 * anImage->getChannelNum(), QString(),
                     VnMediaInfo::PF_RGB2);
    info.setMediaName(aName);

    // Up from before the clean state: what the clean-up sets off is ignored like what the
    // announcement does.
    theLoading = true;
    if (anImage != theKernelData->getImage())
        makeCleanState();
    announceNewMedia(info);
    theKernelData->setImage(anImage);
    {
        PaintHold hold(theScEditor);
        processMainImage(0, false);
        theKernelData->setSavedState(false);
        theKernelData->setMediaInfo(info);
        theKernelData->setCurrentZoom(aZoom);
        announceMediaLoaded();
    }
    if (QWidget* main = VnMainWidget::get())
        main->setWindowTitle(QStringLiteral("Tavrel"));
}

void VnPhotoEditor::announceNewMedia(const VnMediaInfo& anInfo)
{
    theLoading = true;
    bool cleanedUp = false;
    VnSFSignalCenter::getInstance()->emitSignalNewMediaReady(anInfo, cleanedUp);
    theLoading = false;
}

void VnPhotoEditor::announceMediaLoaded()
{
    theLoading = true;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
    if (theScEditor)
        theScEditor->fitToMainWindow();
    theLoading = false;
}

void VnPhotoEditor::slotNewMediaReadyInKernel(VnMediaInfo, bool& aCleanedUp)
{
    // Another component (a clip, an ND2 file) brings new media: the document has not cleaned up.
    if (!theLoading)
        aCleanedUp = false;
}

void VnPhotoEditor::slotGetLoadExtensions(QMap<QString, QStringList>& aMap)
{
    aMap[tr("Images")] += theLoadExtensions;
}

// --- clean state ---------------------------------------------------------------------------------

void VnPhotoEditor::makeCleanState()
{
    VnImageFilterPipe* pipe = theKernelData->getImageFilterPipe();
    clearCanvasObjects();
    connectFilterPipeSignals(false);
    pipe->blockInput(true);
    // Frames of the old image still in the pipeline would come back as the next image's results
    // (a still image is always frame 0): they go with the image.
    pipe->clearImageQueues();
    if (theUndoStack)
        theUndoStack->clear();
    // Deletes the view-tool objects and puts an empty cached mask in place of the old one (which a
    // worker may still be composing from, so it is swapped out rather than freed here).
    theKernelData->clearObjects(false);
    if (VnImage* image = theKernelData->getImage())
        image->reset();
    theKernelData->invalidateCachedMask(QColor());
    if (VnImage* segmented = theKernelData->getImageSegmented())
        segmented->reset();
    theHeldFrame.reset();
    pipe->blockInput(false);
    connectFilterPipeSignals(true);
}

void VnPhotoEditor::clearCanvasObjects()
{
    VnImageFilterPipe* pipe = theKernelData->getImageFilterPipe();
    // Removing one object may take others with it (a path goes with the object it follows, and
    // the object with its path): an item of the list is touched, even asked its type, only while
    // the canvas still holds it.
    auto removeAll = [this](bool aPathsOnly) {
        const QList<QGraphicsItem*> items = theCanvas->items();
        for (QGraphicsItem* item : items) {
            if (!theCanvas->items().contains(item))
                continue;
            if (aPathsOnly ? item->type() != VnKernelTypeIds::AnimationPath : item->type() <= 1025)
                continue;
            auto* object = dynamic_cast<VnScObject*>(item);
            if (VnScManipulator* owner = object ? object->getParentManipulator() : nullptr)
                owner->removeScObject(object);
        }
    };
    // Animation paths refer to other objects: they go first.
    pipe->blockInput(true);
    removeAll(true);
    removeAll(false);
    delete theImageItem;
    theImageItem = nullptr;
    pipe->blockInput(false);
}

void VnPhotoEditor::clearFilters()
{
    connectFilterPipeSignals(false);
    VnImageFilterPipe* pipe = theKernelData->getImageFilterPipe();
    const int count = pipe->getFilterCount();
    pipe->blockInput(true);
    pipe->clearImageQueues();
    for (int i = 0; i < count; ++i) {
        VnImageFilter* filter = pipe->getFilter(0);
        if (!filter)
            break;
        if (VnFilterManipulator* manipulator = theKernelData->getFilterManipulator(filter->getFilterType()))
            manipulator->removeFilter(manipulator->getFilterGui(filter->getFilterIndex()));
    }
    pipe->blockInput(false);
    connectFilterPipeSignals(true);
}

void VnPhotoEditor::connectFilterPipeSignals(bool anOn)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    if (anOn) {
        connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnPhotoEditor::slotObjectChangedInKernel,
                Qt::UniqueConnection);
        connect(center, &VnSFSignalCenter::signalFilterInserted, this, &VnPhotoEditor::slotFilterChangedInKernel,
                Qt::UniqueConnection);
        connect(center, &VnSFSignalCenter::signalFilterRemoved, this, &VnPhotoEditor::slotFilterChangedInKernel,
                Qt::UniqueConnection);
        connect(center, &VnSFSignalCenter::signalFilterMoved, this, &VnPhotoEditor::slotFilterChangedInKernel,
                Qt::UniqueConnection);
    } else {
        disconnect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnPhotoEditor::slotObjectChangedInKernel);
        disconnect(center, &VnSFSignalCenter::signalFilterInserted, this, &VnPhotoEditor::slotFilterChangedInKernel);
        disconnect(center, &VnSFSignalCenter::signalFilterRemoved, this, &VnPhotoEditor::slotFilterChangedInKernel);
        disconnect(center, &VnSFSignalCenter::signalFilterMoved, this, &VnPhotoEditor::slotFilterChangedInKernel);
    }
}

// --- metadata packet -----------------------------------------------------------------------------

QString VnPhotoEditor::codeMetadata()
{
    return VnImageMetadata::code();
}

bool VnPhotoEditor::saveMetadata(FIBITMAP* aBitmap, const QString& aText)
{
    return VnImageMetadata::attach(aBitmap, aText);
}

QString VnPhotoEditor::findMetadata(FIBITMAP* aBitmap)
{
    return VnImageMetadata::find(aBitmap);
}

void VnPhotoEditor::decodeMetadata(const QString& aText)
{
    VnImageMetadata::decode(aText, theUndoStack);
}

bool VnPhotoEditor::areFiltersInMetadata(const QString& aText)
{
    return VnImageMetadata::hasFilters(aText);
}

// --- frames --------------------------------------------------------------------------------------

bool VnPhotoEditor::processMainImage(qint64 aFrame, bool aNoThrottle)
{
    VnImage* image = theKernelData->getImage();
    if (!image || image->isNull())
        return false;
    const PreviewStyle style = theKernelData->getPreviewStyle();
    const bool raw = style != PreviewSegmented && style != PreviewOverlay;
    if (thePlayout && raw) {
        putImageOnCanvas(image, true);
        return true;
    }
    VnImageFilterPipe* pipe = theKernelData->getImageFilterPipe();
    if (!pipe->canProcess())
        return false;

    // The region of interest only, in the pipeline's order (it swaps its results back).
    std::unique_ptr<VnImage> copy = VnPixelOrder::pipelineCopy(image);
    if (!copy)
        return false;
    if (raw)
        putImageOnCanvas(image, true);
    if (!pipe->pushImageToInput(copy.get(), aFrame, aNoThrottle))
        return false;
    copy.release();
    return true;
}

void VnPhotoEditor::putImageOnCanvas(VnImage* anImage, bool anUpdate)
{
    if (!anImage)
        return;
    VnCanvasImage::ImageType kind = VnCanvasImage::OwnImage;
    if (anImage == theKernelData->getImage())
        kind = VnCanvasImage::DocumentImage;
    else if (anImage == theKernelData->getImageSegmented())
        kind = VnCanvasImage::SegmentedImage;
    const VnImage* own = kind == VnCanvasImage::OwnImage ? anImage : nullptr;
    if (theImageItem)
        theImageItem->setImage(kind, own);
    else
        imageItem(kind, own);
    showOnCanvas(anImage->getRoiSize(), anUpdate);
}

VnCanvasImage* VnPhotoEditor::imageItem(int aKind, const VnImage* anImage)
{
    if (!theImageItem) {
        theImageItem = new VnCanvasImage(VnCanvasImage::ImageType(aKind), theCanvas, theScEditor, anImage);
        theImageItem->setZ(IMAGE_ITEM_Z);
        theImageItem->show();
    }
    return theImageItem;
}

void VnPhotoEditor::showOnCanvas(const QSize& aSize, bool anUpdate)
{
    theCanvas->resize(aSize.width(), aSize.height());
    if (anUpdate) {
        theCanvas->update();
        // Paint the new image now, so that a stream of frames is shown frame by frame.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
}

void VnPhotoEditor::slotImageProcessed(VnImage* anImage, Int64 aFrame)
{
    if (!anImage)
        return;
    if (theInFrameHandler) {
        // Delivered while the previous frame is being painted: only the newest waits its turn.
        theHeldFrame.reset(anImage);
        theHeldFrameNumber = aFrame;
        return;
    }
    showProcessedFrame(anImage, aFrame);
    runDeferredFrames();
}

void VnPhotoEditor::showProcessedFrame(VnImage* anImage, qint64 aFrame)
{
    QScopedValueRollback busy(theInFrameHandler, true);
    theKernelData->setImageSegmented(anImage);
    VnSFSignalCenter::getInstance()->emitSignalProcessedFrameReady(aFrame);
    if (VnAppSettings::theDebugMessages)
        VnAppError::logError(QStringLiteral("Frame processed: ") + QString::number(qint32(aFrame)));
    // A listener may have replaced the segmented image: show what the store holds now.
    VnImage* segmented = theKernelData->getImageSegmented();
    switch (theKernelData->getPreviewStyle()) {
    case PreviewSegmented:
        putImageOnCanvas(segmented, true);
        break;
    case PreviewOverlay:
        if (thePlayout)
            putImageOnCanvas(theKernelData->getImage(), true);
        else
            showOverlay(segmented);
        break;
    default:
        break;
    }
}

void VnPhotoEditor::showOverlay(const VnImage* aMask)
{
    VnImage* document = theKernelData->getImage();
    if (!document || document->isNull() || !aMask || aMask->isNull())
        return;
    VnRastrel* rastrel = VnRastrel::getInstance();
    const QColor colour = theKernelData->getOverlayColor();
    if (theOverlayLayer.getWidth() != aMask->getWidth() || theOverlayLayer.getHeight() != aMask->getHeight() ||
        theOverlayLayer.isNull()) {
        if (!theOverlayLayer.setImage(aMask->getWidth(), aMask->getHeight(), 4, nullptr, 4))
            return;
        theOverlayLayerColor = QColor();
    }
    if (colour != theOverlayLayerColor) {
        // The layer is laid over the document image, whose pixels are blue, green, red.
        VnPixelOrder::fillColor(&theOverlayLayer, colour, VnPixelOrder::BlueGreenRed, false);
        theOverlayLayerColor = colour;
    }
    rastrel->copyChannel(aMask, 0, &theOverlayLayer, 3);
    // The combination reads the document image's region of interest in place, the region the frame
    // was made of, and writes into the image item's own picture. A frame of another size than
    // that region (the image changed while it was processed) cannot be laid over it; the raw image
    // is shown rather than unset pixels.
    VnCanvasImage* item = imageItem(VnCanvasImage::OwnImage, nullptr);
    VnImage* picture = item->ownImageToWrite(aMask->getWidth(), aMask->getHeight(), document->getChannelNum());
    if (picture &&
        rastrel->alphaCombine(document, &theOverlayLayer, VnRastrel::AlphaOver, picture) == VnRastrel::StsOk) {
        item->ownImageChanged();
        showOnCanvas(picture->getRoiSize(), true);
    } else {
        putImageOnCanvas(document, true);
    }
}

void VnPhotoEditor::slotFrameReadyPlayoutInKernel(Int64 aFrame)
{
    // A streamed frame that arrives while the previous one is painted is dropped; the next follows.
    if (theInFrameHandler)
        return;
    {
        QScopedValueRollback busy(theInFrameHandler, true);
        thePlayout = true;
        if (VnAppSettings::theDebugMessages)
            VnAppError::logError(QStringLiteral("Frame to playout: ") + QString::number(qint32(aFrame)));
        processMainImage(aFrame, false);
    }
    runDeferredFrames();
}

void VnPhotoEditor::slotFrameReadyStopInKernel(Int64 aFrame)
{
    thePlayout = false;
    if (theInFrameHandler) {
        // The stream has ended; the frame at rest is processed once the running handler is done.
        theStopFrame = aFrame;
        return;
    }
    {
        QScopedValueRollback busy(theInFrameHandler, true);
        processMainImage(aFrame, false);
    }
    runDeferredFrames();
}

void VnPhotoEditor::runDeferredFrames()
{
    // A loop, not a recursion: frames held back while one is shown may keep coming for as long as a
    // stream runs.
    while (!theInFrameHandler && (theHeldFrame || theStopFrame)) {
        if (theHeldFrame) {
            showProcessedFrame(theHeldFrame.release(), theHeldFrameNumber);
            continue;
        }
        const qint64 frame = *std::exchange(theStopFrame, std::nullopt);
        QScopedValueRollback busy(theInFrameHandler, true);
        processMainImage(frame, false);
    }
}

void VnPhotoEditor::slotFilterChangedInKernel()
{
    if (theLoading || thePlayout)
        return;
    processMainImage(qint64(theKernelData->getCurrentFrame()), false);
}

void VnPhotoEditor::slotObjectChangedInKernel(int aType, int, const VnKernelObjectData*)
{
    if (theLoading || thePlayout || !theKernelData->getFilterManipulator(aType))
        return;
    // A filter parameter changed: the result shows at once, without the delivery interval.
    processMainImage(qint64(theKernelData->getCurrentFrame()), true);
}

void VnPhotoEditor::slotPreviewSettingsChangedInKernel(PreviewStyle aStyle, QColor)
{
    if (thePlayout)
        return;
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    VnImage* segmented = theKernelData->getImageSegmented();
    switch (aStyle) {
    case PreviewSegmented:
        if (segmented) {
            if (segmented->isNull())
                processMainImage(frame, false);
            else
                putImageOnCanvas(segmented, true);
        }
        break;
    case PreviewOverlay:
        if (segmented) {
            if (segmented->isNull())
                processMainImage(frame, false);
            else
                showOverlay(segmented);
        }
        break;
    default:
        if (VnImage* image = theKernelData->getImage())
            putImageOnCanvas(image, true);
        break;
    }
}

// --- saving and export ---------------------------------------------------------------------------

bool VnPhotoEditor::savePhoto(const QString& aPath, VnAppError* aCause)
{
    const bool ok = saveImageFile(aPath, false, aCause);
    theKernelData->setSavedState(ok);
    // A picture that came from no file (captured, composed, scanned) is the saved file from now on,
    // as a loaded still image is; a clip stays the clip.
    if (ok && !theKernelData->getMediaInfo().isMovie()) {
        VnMediaInfo info = theKernelData->getMediaInfo();
        info.setMediaFilePath(aPath);
        theKernelData->setMediaInfo(info);
    }
    return theKernelData->isSavedState();
}

bool VnPhotoEditor::exportPhoto(const QString& aPath, VnAppError* aCause)
{
    return saveImageFile(aPath, true, aCause);
}

bool VnPhotoEditor::saveImageFile(const QString& aPath, bool anExport, VnAppError* aCause)
{
    VnImage* image = theKernelData->getImage();
    if (anExport && theKernelData->getPreviewStyle() == PreviewSegmented)
        image = theKernelData->getImageSegmented();
    if (!image)
        return false;
    if (anExport && qint64(image->getHeight()) * image->getStep() > EXPORT_LIMIT) {
        VnPrompt::get()->message(QMessageBox::Warning, nullptr, tr("Warning"),
                                 tr("The image is too big for export or print."), QMessageBox::Ok);
        return false;
    }

    quietImageLibraries();
    Bitmap bitmap;
    QImage picture;
    if (anExport) {
        picture = image->getQImage(QRect());
        drawCalibObjectsOnPhoto(picture);
    }
    if (!picture.isNull()) {
        // FreeImage's 24-bit rows hold blue, green, red on this platform.
        picture = picture.convertToFormat(QImage::Format_BGR888);
        bitmap.reset(FreeImage_ConvertFromRawBits(picture.bits(), picture.width(), picture.height(),
                                                  int(picture.bytesPerLine()), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                                  FI_RGBA_BLUE_MASK, TRUE));
    } else {
        if (image->isNull() || image->getChannelNum() < 1)
            return false;
        // The rows' real step: rows are padded to 4 bytes whenever width x channels is not.
        bitmap.reset(FreeImage_ConvertFromRawBits(image->getData(), image->getWidth(), image->getHeight(),
                                                  image->getStep(), unsigned(8 * image->getChannelNum()),
                                                  FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE));
    }
    if (!bitmap)
        return false;
    if (!anExport)
        saveMetadata(bitmap.get(), codeMetadata());
    return genericSaver(aPath, bitmap.get(), aCause);
}

bool VnPhotoEditor::genericSaver(const QString& aPath, FIBITMAP* aBitmap, VnAppError* aCause)
{
    const int format = VnImage::findImageFormat(aPath);
    if (format < 0 || !aBitmap)
        return false;
    const auto failed = [&](const QString& aWhy) {
        if (aCause)
            aCause->setError(VnAppError::CatGeneral, 0, -1, nullptr, QStringLiteral("genericSaver()"), PLACE, aWhy);
        return false;
    };
    quietImageLibraries();
    // Encoded in memory first, so that the file is written whole or not at all.
    Memory stream(FreeImage_OpenMemory(nullptr, 0));
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!stream || !FreeImage_SaveToMemory(FREE_IMAGE_FORMAT(format), aBitmap, stream.get(), 0) ||
        !FreeImage_AcquireMemory(stream.get(), &data, &size) || !data)
        return failed(tr("This image cannot be written as %1")
                          .arg(QString::fromLatin1(FreeImage_GetFormatFromFIF(FREE_IMAGE_FORMAT(format)))));
    QString why;
    if (!VnSafeFile::write(aPath, QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)), why))
        return failed(why);
    return true;
}

void VnPhotoEditor::drawCalibObjectsOnPhoto(QImage& aPicture)
{
    if (aPicture.isNull())
        return;
    // Painted opaque: the exported file has no alpha channel.
    QImage canvas = aPicture.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&canvas);
    QStyleOptionGraphicsItem option;
    // Stacking order, lowest first, so that the picture looks as the view does.
    const QList<QGraphicsItem*> items = theCanvas->items(Qt::AscendingOrder);
    for (QGraphicsItem* item : items) {
        if (item->type() <= 1025 || !item->isVisible())
            continue;
        // Canvas coordinates are image pixels; the item paints in its own coordinates.
        painter.save();
        painter.setTransform(item->sceneTransform());
        option.exposedRect = item->boundingRect();
        option.rect = option.exposedRect.toAlignedRect();
        item->paint(&painter, &option, nullptr);
        painter.restore();
    }
    painter.end();
    aPicture = canvas;
}

void VnPhotoEditor::slotMediaSaveRequest(QString aFile, bool& isHandled, VnAppError& anErr)
{
    if (theLoading || isHandled || VnImage::findImageFormat(aFile) < 0)
        return;
    VnAppError cause;
    if (!savePhoto(aFile, &cause))
        anErr.setError(VnAppError::CatGeneral, 0, 0, cause.isError() ? &cause : nullptr,
                       QStringLiteral("slotMediaSaveRequest()"), PLACE,
                       tr("Image format not supported or file save error"));
    isHandled = true;
}

void VnPhotoEditor::slotMediaExportRequest(QString aFile, bool& isHandled, VnAppError& anErr)
{
    if (theLoading || isHandled || VnImage::findImageFormat(aFile) < 0)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    VnAppError cause;
    if (!saveImageFile(aFile, true, &cause))
        anErr.setError(VnAppError::CatGeneral, 0, 0, cause.isError() ? &cause : nullptr,
                       QStringLiteral("slotMediaExportRequest()"), PLACE,
                       tr("Image format not supported or file save error"));
    QApplication::restoreOverrideCursor();
    isHandled = true;
}

void VnPhotoEditor::slotGetExportExtensions(QMap<QString, QStringList>& aMap)
{
    // Offering a format that cannot be written only leads to a failed export.
    QStringList writable;
    for (const QString& extension : std::as_const(theLoadExtensions)) {
        const int format = VnImage::findImageFormat(QStringLiteral("a.") + extension);
        if (format >= 0 && FreeImage_FIFSupportsWriting(FREE_IMAGE_FORMAT(format)) &&
            FreeImage_FIFSupportsExportBPP(FREE_IMAGE_FORMAT(format), 24))
            writable << extension;
    }
    aMap[tr("Images")] += writable;
}

void VnPhotoEditor::slotGetSaveExtensions(QMap<QString, QStringList>& aMap)
{
    // Every image but a clip's frame, including pictures that came from no file.
    if (theKernelData->getMediaInfo().isMovie())
        return;
    aMap[tr("Images")] += QStringList{QStringLiteral("jpg"), QStringLiteral("tif"), QStringLiteral("png")};
}
