// An image file as "Load Image" and the composition dialogs' previews read it, damaged or hostile:
// the document's file loader, which finds the format by content (else by the file's name), reads
// the size from the header, checks it against memory and the file's length, then decodes.
#include "FuzzImageLoading.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
QString theFile;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzImageLoading::prepare();
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavrel-fuzz-file-XXXXXX"));
    // Targa has no signature: its files are known by their name when nothing else takes them.
    theFile = folder.filePath(QStringLiteral("input.tga"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QFile file(theFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    if (file.write(reinterpret_cast<const char*>(aData), qint64(aSize)) != qint64(aSize))
        __builtin_trap();
    file.close();
    VnAppError error;
    const std::unique_ptr<VnImage> image(VnPhotoEditor::getInstance()->loadPhoto(theFile, error));
    // Every picture the loader hands out is an 8-bit three-channel one, and a refusal says why.
    if (image && (image->getChannelNum() != 3 || image->isNull()))
        __builtin_trap();
    if (!image && !error.isError())
        __builtin_trap();
    return 0;
}
