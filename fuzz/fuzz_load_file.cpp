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

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {
int theStorage = -1;
QString theFile;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzImageLoading::prepare();
    // Each input goes into one file held in memory: a file on disk, cut and written again for every
    // input, would have the file system write it out each time, and most of a run would go into
    // waiting for that. The loader reaches it by a name of its own, a link to the descriptor.
    theStorage = memfd_create("tavrel-fuzz-input", MFD_CLOEXEC);
    if (theStorage < 0)
        __builtin_trap();
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tavrel-fuzz-file-XXXXXX"));
    // Targa has no signature: its files are known by their name when nothing else takes them.
    theFile = folder.filePath(QStringLiteral("input.tga"));
    if (!QFile::link(QStringLiteral("/proc/self/fd/%1").arg(theStorage), theFile))
        __builtin_trap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (ftruncate(theStorage, 0) != 0 || pwrite(theStorage, aData, aSize, 0) != ssize_t(aSize))
        __builtin_trap();
    VnAppError error;
    const std::unique_ptr<VnImage> image(VnPhotoEditor::getInstance()->loadPhoto(theFile, error));
    // Every picture the loader hands out is an 8-bit three-channel one, and a refusal says why.
    if (image && (image->getChannelNum() != 3 || image->isNull()))
        __builtin_trap();
    if (!image && !error.isError())
        __builtin_trap();
    return 0;
}
