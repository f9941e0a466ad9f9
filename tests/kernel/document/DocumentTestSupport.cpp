/*
 * Test support for the document tests: a rectangle tool that builds its objects from the kernel's
 * descriptor and pushes creation commands, a ModeFilter that rewrites image bytes in one of
 * several modes and can be held at a gate, a one-time registry of these types, and helpers to
 * build, read and write images. registry() registers the tool, its descriptor and filter type B
 * with the kernel once per process; setUp, rectTool and filterManipulator all go through it, so
 * registration always happens before use. Images store bytes in blue, green, red order with rows a
 * step apart; files go through FreeImage, whose rows run bottom up.
 */
#include "DocumentTestSupport.h"

#include "MyQCanvas.h"
#include "SfGuiImageFilter.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QFile>
#include <QToolBox>
#include <QUndoStack>

#include <FreeImage.h>

#include <cstring>

namespace DocTest {

// --- the rectangle tool ---------------------------------------------------------------------------

RectItem::RectItem(VnScManipulator* aTool, const QRect& aRect, const QColor& aColor, const QString& aName)
    : VnScObject(aTool, VnPhotoEditor::getInstance()->getCanvas(), aName, VnPhotoEditor::getInstance()->getScEditor()),
      theRect(aRect), theFill(aColor)
{
}

// The hit test looks at the rectangle only: no node is ever reported and the third argument is
// ignored.
bool RectItem::isPointOnObject(const QPoint& aPoint, int* aNode, int)
{
    if (aNode)
        *aNode = -1;
    return theRect.contains(aPoint);
}

RectTool::RectTool()
{
    // The type under which the tool and its descriptor are registered, used for every descriptor
    // lookup below.
    theObjectType = kRectType;
}

RectItem* RectTool::addObject(int anIndex, const QRect& aRect, const QColor& aColor, bool aVisible,
                              const QString& aName)
{
    // The names must match makeRectDescriptor; setting all six keeps the vector complete, and a
    // value of the wrong type would be refused without notice.
    const VnKernelObjectDataDescr* d = theKernelData->getDataDescriptor(theObjectType);
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", aVisible);
    d->setValue(v, "col", aColor);
    d->setValue(v, "dispv", QString());
    d->setValue(v, "pos", aRect.topLeft());
    // The size is stored as a QPoint of width and height, because that parameter is declared as a
    // QPoint.
    d->setValue(v, "size", QPoint(aRect.width(), aRect.height()));
    d->setValue(v, "name", aName);
    auto* data = new VnKernelObjectData(v, d->getKeyframeTypes(), 0);
    // The command is created before the item, and makeItem builds the item from data rather than
    // from the arguments.
    pushBlocked(new CmdCreateObject(theObjectType, anIndex, data));
    return makeItem(anIndex, data);
}

void RectTool::constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress)
{
    const VnKernelObjectDataDescr* d = theKernelData->getDataDescriptor(theObjectType);
    int index = 0;
    // The index is an out parameter, filled in from the XML element.
    VnKernelObjectData* data = d->createObjectDataFromXML(anElement, index, aProgress);
    pushBlocked(new CmdCreateObject(theObjectType, index, data));
    makeItem(index, data);
}

RectItem* RectTool::makeItem(int anIndex, const VnKernelObjectData* aData)
{
    const VnKernelObjectDataDescr* d = theKernelData->getDataDescriptor(theObjectType);
    // Frame -1 is the frame setValue writes, so the values set in addObject are found there.
    const VnParamKeyframeVector v = aData->getKeyframesAt(-1);
    const QPoint pos = d->getValue(v, "pos").toPoint();
    const QPoint size = d->getValue(v, "size").toPoint();
    // The stored point's x and y become the width and height, reversing what addObject did.
    auto* item = new RectItem(this, QRect(pos, QSize(size.x(), size.y())), d->getValue(v, "col").value<QColor>(),
                              d->getValue(v, "name").toString());
    item->setVisible(d->getValue(v, "vis").toBool());
    // The item is stored under the kernel's index for the object.
    theScObjects.insert(anIndex, item);
    return item;
}

// --- filters --------------------------------------------------------------------------------------

VnImage* ModeFilter::processImage(VnImage* anImage, qint64)
{
    {
        // Blocks the calling thread while the gate is closed; the predicate makes a spurious
        // wake-up wait again.
        std::unique_lock lock(theGateLock);
        theGateChanged.wait(lock, [] { return !theGateClosed; });
    }
    // A null or empty image is passed back unchanged, but only after the gate has opened.
    if (!anImage || anImage->isNull())
        return anImage;
    // The mode is read once, so one image is never processed in two modes.
    const FilterMode mode = theMode;
    for (int y = 0; y < anImage->getHeight(); ++y) {
        uchar* row = anImage->getData() + qsizetype(y) * anImage->getStep();
        // Only width times channels bytes per row are touched; padding between that and the step
        // is left alone.
        const int bytes = anImage->getWidth() * anImage->getChannelNum();
        if (mode == FilterMode::Invert) {
            for (int x = 0; x < bytes; ++x)
                row[x] = uchar(255 - row[x]);
        } else if (mode == FilterMode::White || mode == FilterMode::Black) {
            std::memset(row, mode == FilterMode::White ? 255 : 0, size_t(bytes));
        } else if (mode == FilterMode::Threshold) {
            const int channels = anImage->getChannelNum();
            // With three channels a sum of 400 is above 384 and the pixel becomes 255 in every
            // channel, while 300 gives 0; Pass mode matches no branch and leaves the image as it
            // is.
            for (int x = 0; x < bytes; x += channels) {
                int sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += row[x + c];
                std::memset(row + x, sum > 128 * channels ? 255 : 0, size_t(channels));
            }
        }
    }
    return anImage;
}

void ModeFilter::closeGate()
{
    std::lock_guard lock(theGateLock);
    // No notification is needed, since waiting threads only wait for the gate to open.
    theGateClosed = true;
}

void ModeFilter::openGate()
{
    {
        std::lock_guard lock(theGateLock);
        theGateClosed = false;
    }
    // notify_all wakes every filter thread that is waiting, after the lock is released.
    theGateChanged.notify_all();
}

namespace {
VnKernelObjectDataDescr* makeRectDescriptor()
{
    // Six parameters at indices 0 to 5, so every index of the count is declared.
    auto* d = new VnKernelObjectDataDescr(kRectType, 6);
    d->addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    d->addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
    d->addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
    d->addParamDescr(3, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    d->addParamDescr(4, "size", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    d->addParamDescr(5, "name", QMetaType::QString, ParamDescr::KeyframeConstant);
    return d;
}

VnKernelObjectDataDescr* makeFilterBDescriptor()
{
    auto* d = new VnKernelObjectDataDescr(kFilterTypeB, 1);
    d->addParamDescr(0, "on", QMetaType::Bool, ParamDescr::KeyframeHold);
    return d;
}

struct Registry
{
    RectTool* theTool = nullptr;
    ModeFilterManipulator* theFilterB = nullptr;
};

// Lives to the end of the process, like the registrations it made.
Registry& registry()
{
    // The lambda runs only on the first call; the static is never deleted, so the registrations
    // stay valid to the end of the process.
    static Registry* theRegistry = [] {
        KernelFixtures::registerTypes();
        auto* r = new Registry;
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        r->theTool = new RectTool();
        kd->registerObjectType(r->theTool, kRectType);
        kd->registerDataDescriptor(makeRectDescriptor(), kRectType);
        // Type A is the fixtures' filter type (pass-through filters); type B makes ModeFilters.
        r->theFilterB = new ModeFilterManipulator(kFilterTypeB);
        kd->registerFilterType(r->theFilterB, kFilterTypeB);
        kd->registerDataDescriptor(makeFilterBDescriptor(), kFilterTypeB);
        auto* toolBox = new QToolBox();
        // Both filter types are initialised against one tool box created for them.
        for (VnFilterManipulator* m : {kd->getFilterManipulator(kFilterTypeA), kd->getFilterManipulator(kFilterTypeB)})
            m->initManipulator(toolBox);
        return r;
    }();
    return *theRegistry;
}
} // namespace

void setUp(QUndoStack* aStack)
{
    Registry& r = registry();
    // Each test passes its own stack, so commands never land on an earlier test's stack.
    r.theTool->setUndoStack(aStack);
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    kd->getFilterManipulator(kFilterTypeA)->setUndoStack(aStack);
    kd->getFilterManipulator(kFilterTypeB)->setUndoStack(aStack);
}

RectTool* rectTool()
{
    return registry().theTool;
}

VnFilterManipulator* filterManipulator(int aType)
{
    // Called for its side effect, so that type B is registered before it is looked up.
    registry();
    return VnSFKernelData::getInstance()->getFilterManipulator(aType);
}

QStringList chain()
{
    QStringList entries;
    const VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    // One "type:index" entry per filter in pipe order; a filter of type 3 at index 0 would give
    // "3:0".
    for (int p = 0; p < pipe->getFilterCount(); ++p)
        entries << QStringLiteral("%1:%2")
                       .arg(pipe->getFilter(p)->getFilterType())
                       .arg(pipe->getFilter(p)->getFilterIndex());
    return entries;
}

// --- prompt ---------------------------------------------------------------------------------------

// --- images and files -----------------------------------------------------------------------------

VnImage* makeImage(int aWidth, int aHeight, const std::function<QColor(int, int)>& aPixel, int aChannels)
{
    auto* image = new VnImage(aWidth, aHeight, aChannels, nullptr, 4);
    for (int y = 0; y < aHeight; ++y) {
        uchar* row = image->getData() + qsizetype(y) * image->getStep();
        // The whole row, padding included, is zeroed, so bytes past the pixels are defined.
        std::memset(row, 0, size_t(image->getStep()));
        for (int x = 0; x < aWidth; ++x) {
            const QColor c = aPixel(x, y);
            uchar* p = row + x * aChannels;
            if (aChannels == 1) {
                // A single-channel image gets the colour's grey level.
                p[0] = uchar(qGray(c.rgb()));
                continue;
            }
            // Bytes go in blue, green, red order, and a fourth channel is set to opaque 255.
            p[0] = uchar(c.blue());
            p[1] = uchar(c.green());
            p[2] = uchar(c.red());
            if (aChannels == 4)
                p[3] = 255;
        }
    }
    return image;
}

VnImage* makeImage(int aWidth, int aHeight, const QColor& aColor, int aChannels)
{
    return makeImage(
        aWidth, aHeight, [aColor](int, int) { return aColor; }, aChannels);
}

QColor pixelOf(const VnImage& anImage, int aX, int aY)
{
    // Reads the same layout makeImage writes, turning a single channel into an equal grey.
    const uchar* p = anImage.getData() + qsizetype(aY) * anImage.getStep() + aX * anImage.getChannelNum();
    if (anImage.getChannelNum() == 1)
        return QColor(p[0], p[0], p[0]);
    return QColor(p[2], p[1], p[0]);
}

bool writeFile(const QString& aPath, int aWidth, int aHeight, const std::function<QColor(int, int)>& aPixel,
               const QByteArray* aPacket)
{
    // 24 bits per pixel; the FI_RGBA offsets place each colour byte where this platform's
    // FreeImage expects it.
    FIBITMAP* bitmap = FreeImage_Allocate(aWidth, aHeight, 24);
    if (!bitmap)
        return false;
    for (int y = 0; y < aHeight; ++y) {
        // FreeImage's rows run bottom-up.
        BYTE* row = FreeImage_GetScanLine(bitmap, aHeight - 1 - y);
        for (int x = 0; x < aWidth; ++x) {
            const QColor c = aPixel(x, y);
            row[3 * x + FI_RGBA_RED] = BYTE(c.red());
            row[3 * x + FI_RGBA_GREEN] = BYTE(c.green());
            row[3 * x + FI_RGBA_BLUE] = BYTE(c.blue());
        }
    }
    if (aPacket) {
        FITAG* tag = FreeImage_CreateTag();
        QByteArray value = *aPacket;
        // A terminating NUL is appended and counted in the tag's length, since the tag is typed as
        // ASCII.
        value.append('\0');
        FreeImage_SetTagKey(tag, "XMLPacket");
        FreeImage_SetTagLength(tag, DWORD(value.size()));
        FreeImage_SetTagCount(tag, DWORD(value.size()));
        FreeImage_SetTagType(tag, FIDT_ASCII);
        FreeImage_SetTagValue(tag, value.constData());
        FreeImage_SetMetadata(FIMD_XMP, bitmap, "XMLPacket", tag);
        FreeImage_DeleteTag(tag);
    }
    const QByteArray path = QFile::encodeName(aPath);
    // The file format is chosen from the file name's extension.
    const bool ok = FreeImage_Save(FreeImage_GetFIFFromFilename(path.constData()), bitmap, path.constData(), 0);
    // The bitmap is freed whether or not the save succeeded.
    FreeImage_Unload(bitmap);
    return ok;
}

namespace {
// A file as FreeImage loads it in the format its content tells; null when it cannot.
FIBITMAP* loadBitmap(const QString& aPath)
{
    const QByteArray path = QFile::encodeName(aPath);
    // The format is taken from the file's content, not from its name.
    return FreeImage_Load(FreeImage_GetFileType(path.constData(), 0), path.constData(), 0);
}
} // namespace

QImage readFile(const QString& aPath)
{
    FIBITMAP* bitmap = loadBitmap(aPath);
    if (!bitmap)
        return QImage();
    // Converted to 32 bits, so every format is read with one four-byte layout; alpha is dropped
    // and qRgb makes each pixel opaque.
    FIBITMAP* converted = FreeImage_ConvertTo32Bits(bitmap);
    FreeImage_Unload(bitmap);
    if (!converted)
        return QImage();
    const int width = int(FreeImage_GetWidth(converted));
    const int height = int(FreeImage_GetHeight(converted));
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // FreeImage's rows run bottom-up, so row y of the picture is read from height - 1 - y.
        const BYTE* row = FreeImage_GetScanLine(converted, height - 1 - y);
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgb(row[4 * x + FI_RGBA_RED], row[4 * x + FI_RGBA_GREEN], row[4 * x + FI_RGBA_BLUE]));
    }
    FreeImage_Unload(converted);
    return picture;
}

QByteArray packetBytesOf(const QString& aPath)
{
    FIBITMAP* bitmap = loadBitmap(aPath);
    if (!bitmap)
        return QByteArray();
    QByteArray bytes;
    FITAG* tag = nullptr;
    // qstrnlen is bounded by the tag's length, so the bytes stop at the NUL writeFile appended and
    // never read past the tag.
    if (FreeImage_GetMetadata(FIMD_XMP, bitmap, "XMLPacket", &tag) && tag)
        bytes = QByteArray(
            static_cast<const char*>(FreeImage_GetTagValue(tag)),
            qsizetype(qstrnlen(static_cast<const char*>(FreeImage_GetTagValue(tag)), FreeImage_GetTagLength(tag))));
    FreeImage_Unload(bitmap);
    return bytes;
}

QByteArray fileBytes(const QString& aPath)
{
    QFile file(aPath);
    // A file that cannot be opened gives an empty array, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace DocTest
