// ND2 files as the ND2 plug-in reads them: open, attributes, metadata, text, experiment and
// pictures (the first few and the last).
#include "Nd2Read.h"

#include <string>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // One in-memory file, refilled for every input, opened by path as the program opens files.
    static const int fd = memfd_create("nd2", MFD_CLOEXEC);
    static const std::u16string path = [] {
        const std::string text = "/proc/self/fd/" + std::to_string(fd);
        return std::u16string(text.begin(), text.end());
    }();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, aData, aSize, 0) != ssize_t(aSize))
        return 0;

    LimFileHandle file(Lim_FileOpenForRead(path.c_str()));
    if (!file)
        return 0;
    LimAttributes attributes;
    const bool haveAttributes = Lim_FileGetAttributes(file.get(), &attributes) == LIM_OK;
    LimMetadataDesc metadata;
    Lim_FileGetMetadata(file.get(), &metadata);
    LimTextInfo text;
    Lim_FileGetTextinfo(file.get(), &text);
    LimExperiment experiment;
    Lim_FileGetExperiment(file.get(), &experiment);
    if (!haveAttributes)
        return 0;
    LimPicture picture;
    if (Lim_InitPicture(&picture, attributes.theWidth, attributes.theHeight, attributes.theBitsInMemory,
                        attributes.theComponents) != LIM_OK)
        return 0;
    LimLocalMetadata local;
    for (uint32_t k = 0; k < attributes.theSequenceCount && k < 4; ++k)
        Lim_FileGetImageData(file.get(), k, &picture, &local);
    Lim_FileGetImageData(file.get(), attributes.theSequenceCount - 1, &picture, &local);
    Lim_FileGetImageData(file.get(), attributes.theSequenceCount, &picture, &local);
    Lim_DestroyPicture(&picture);
    return 0;
}
