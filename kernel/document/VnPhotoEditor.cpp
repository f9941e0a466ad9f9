#include "VnPhotoEditor.h"

#include "VnImage.h"

#include <FreeImage.h>

#include <limits>
#include <memory>

namespace {
const QString PLACE = QStringLiteral("VnPhotoEditor");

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
} // namespace

VnPhotoEditor* VnPhotoEditor::theInstance = nullptr;

VnPhotoEditor::VnPhotoEditor() : QObject(nullptr)
{
}

VnPhotoEditor* VnPhotoEditor::getInstance()
{
    if (!theInstance)
        theInstance = new VnPhotoEditor();
    return theInstance;
}

VnImage* VnPhotoEditor::loadPhoto(const void* aData, qint64 aSize, VnAppError& anErr)
{
    return loadImageBuffer(aData, aSize, anErr);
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

    Bitmap bitmap(FreeImage_LoadFromMemory(format, stream.get(), 0));
    if (!bitmap)
        return failure(tr("File read error"), true);

    const int width = int(FreeImage_GetWidth(bitmap.get()));
    const int height = int(FreeImage_GetHeight(bitmap.get()));
    if (width < 4)
        return failure(tr("Image too narrow (less than 4 pixels)"), false);

    Bitmap converted(FreeImage_ConvertTo24Bits(bitmap.get()));
    bitmap.reset();
    if (!converted)
        return failure(tr("Error during conversion"), false);

    const unsigned pitch = FreeImage_GetPitch(converted.get());
    std::unique_ptr<BYTE[]> buffer(new BYTE[size_t(pitch) * size_t(height)]);
    FreeImage_ConvertToRawBits(buffer.get(), converted.get(), int(pitch), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                               FI_RGBA_BLUE_MASK, TRUE);
    converted.reset();

    // FreeImage's 24-bit rows are aligned to 4 bytes, like those of the image.
    auto image = std::make_unique<VnImage>(width, height, 3, buffer.get(), 4);
    if (image->isNull())
        return failure(tr("Error during conversion"), false);
    return image.release();
}
