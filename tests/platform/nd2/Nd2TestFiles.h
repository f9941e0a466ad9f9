#pragma once
// ND2 files on disk for the tests, and the plug-in's order of calls over them.

#include "Nd2Read.h"
#include "Nd2Writer.h"

#include <QDir>
#include <QTemporaryDir>

#include <string>

namespace Nd2Test {

using Nd2Writer::Bytes;

// Writes files into a temporary folder that lives as long as the object.
class Folder
{
public:
    std::u16string save(const Bytes& aBytes, const QString& aName = "file.nd2")
    {
        const QString path = QDir(theDir.path()).filePath(aName);
        Nd2Writer::save(QFile::encodeName(path).toStdString(), aBytes);
        return path.toStdU16String();
    }

private:
    QTemporaryDir theDir;
};

// The calls in the order the ND2 plug-in makes them; pictures are read from first to last.
enum class Stage
{
    Open,
    Attributes,
    Metadata,
    TextInfo,
    Experiment,
    Pictures,
    Done
};

struct Outcome
{
    Stage theStage = Stage::Done; // the call that failed, Done when none did
    LimResult theResult = LIM_OK;
};

inline Outcome readAll(const std::u16string& aPath)
{
    LimResult result = LIM_OK;
    LimFileHandle file(Lim_FileOpenForRead(aPath.c_str(), &result));
    if (!file)
        return {Stage::Open, result};
    LimAttributes attributes;
    if ((result = Lim_FileGetAttributes(file.get(), &attributes)))
        return {Stage::Attributes, result};
    LimMetadataDesc metadata;
    if ((result = Lim_FileGetMetadata(file.get(), &metadata)))
        return {Stage::Metadata, result};
    LimTextInfo text;
    if ((result = Lim_FileGetTextinfo(file.get(), &text)))
        return {Stage::TextInfo, result};
    LimExperiment experiment;
    if ((result = Lim_FileGetExperiment(file.get(), &experiment)))
        return {Stage::Experiment, result};
    LimPicture picture;
    if ((result = Lim_InitPicture(&picture, attributes.theWidth, attributes.theHeight, attributes.theBitsInMemory,
                                  attributes.theComponents)))
        return {Stage::Pictures, result};
    for (uint32_t k = 0; k < attributes.theSequenceCount; ++k) {
        LimLocalMetadata local;
        if ((result = Lim_FileGetImageData(file.get(), k, &picture, &local)))
            return {Stage::Pictures, result};
    }
    Lim_DestroyPicture(&picture);
    return {};
}

} // namespace Nd2Test
