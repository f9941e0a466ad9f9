#pragma once
// Reading ND2 microscopy files: one call per operation the ND2 plug-in makes, over plain records.
//
// Every call returns LIM_OK (0) or a negative LimResult that says what was wrong; a failed call
// leaves its output record as it was. A file is hostile input: every size, count and offset it
// holds is checked before it is used, so a damaged or forged file gives an error, never a crash
// or an allocation larger than the file. A LimFile is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum LimResult : int
{
    LIM_OK = 0,
    LIM_ERR_ARGUMENT = -1,    // a null record or handle, or a picture prepared for other pictures
    LIM_ERR_OPEN = -2,        // the file cannot be opened
    LIM_ERR_READ = -3,        // the system could not read the file
    LIM_ERR_NOT_ND2 = -4,     // no ND2 file signature at the start
    LIM_ERR_JPEG2000 = -5,    // an older ND2 file made of JPEG 2000 boxes
    LIM_ERR_VERSION = -6,     // an ND2 container of a version this reader does not know
    LIM_ERR_TRUNCATED = -7,   // the end of the file (chunk map signature) is missing
    LIM_ERR_CHUNK_MAP = -8,   // the chunk map is damaged: entries out of the file or overlapping
    LIM_ERR_CHUNK = -9,       // a chunk does not match its map entry or is too short for its content
    LIM_ERR_MISSING = -10,    // a chunk the operation needs is not in the file
    LIM_ERR_METADATA = -11,   // a metadata record is damaged, nested too deep or inconsistent
    LIM_ERR_ATTRIBUTES = -12, // picture attributes out of range (size, bytes per line, bits, count)
    LIM_ERR_COMPRESSED = -13, // compressed pictures or metadata, which this reader does not decode
    LIM_ERR_INDEX = -14,      // no picture of that index
    LIM_ERR_MEMORY = -15      // not enough memory
};

// A sentence for a result, for logs and error records.
const char* Lim_GetErrorText(int aResult);

// Attributes of the pictures of a file.
struct LimAttributes
{
    uint32_t theWidth = 0;           // pixels
    uint32_t theWidthBytes = 0;      // bytes per line as stored: at least the packed row
    uint32_t theHeight = 0;          // pixels
    uint32_t theComponents = 0;      // components per pixel
    uint32_t theBitsInMemory = 0;    // bits per component as stored: 8, 16 or 32
    uint32_t theBitsSignificant = 0; // bits per component that carry the value (1 .. stored bits)
    uint32_t theSequenceCount = 0;   // pictures in the file, at least 1
};

// One plane (channel of the experiment) of the pictures.
struct LimPlaneDesc
{
    uint32_t theComponents = 0; // components of the picture that belong to the plane
    uint32_t theColor = 0;      // 0x00RRGGBB
    std::u16string theName;
};

// Metadata of the pictures.
struct LimMetadataDesc
{
    double theCalibration = 0.0;     // micrometres per pixel; 0.0 when the file is not calibrated
    std::u16string theObjectiveName; // up to kMaxObjectiveName characters
    uint32_t thePlaneCount = 0;      // the size of thePlanes: at most kMaxPlanes and the component count
    std::vector<LimPlaneDesc> thePlanes;

    static constexpr size_t kMaxObjectiveName = 256;
    static constexpr uint32_t kMaxPlanes = 256;
};

// The text information of a file: its named texts in file order.
struct LimTextInfo
{
    std::vector<std::pair<std::u16string, std::u16string>> theItems;
};

// The experiment: how many loops (time, Z, positions ...) are nested; 0 for a file without.
struct LimExperiment
{
    uint32_t theLevelCount = 0;
};

// A picture buffer. Rows start every theWidthBytes bytes, the components of a pixel are adjacent,
// components of more than 8 bits are little-endian words. A picture of three components in a
// file of at most one plane is a colour picture and holds red first.
struct LimPicture
{
    uint32_t theWidth = 0;
    uint32_t theHeight = 0;
    uint32_t theBitsPerComp = 0; // as prepared; components take (bits + 7) / 8 bytes
    uint32_t theComponents = 0;
    uint32_t theWidthBytes = 0;
    std::vector<uint8_t> theImageData; // theWidthBytes x theHeight bytes
};

// Data that comes with each picture.
struct LimLocalMetadata
{
    double theTimeMSec = 0.0; // time of the picture in milliseconds, as the file holds it
};

struct LimFile;

// Opens a file for reading (the path in UTF-16); null on failure, with the reason in aResult
// when it is given. The file's container is checked on opening: signature, version, chunk map.
LimFile* Lim_FileOpenForRead(const char16_t* aPath, LimResult* aResult = nullptr);
LimResult Lim_FileClose(LimFile* aFile);
// Files opened by Lim_FileOpenForRead and not yet closed, in the whole process.
int Lim_OpenFileCount();

LimResult Lim_FileGetAttributes(LimFile* aFile, LimAttributes* anAttributes);
LimResult Lim_FileGetMetadata(LimFile* aFile, LimMetadataDesc* aMetadata);
LimResult Lim_FileGetTextinfo(LimFile* aFile, LimTextInfo* aTextInfo);
LimResult Lim_FileGetExperiment(LimFile* aFile, LimExperiment* anExperiment);

// Prepares aPicture for pictures of aWidth x aHeight pixels of aComponents components of aBits
// bits each (rows padded to 4 bytes until a read gives them the file's own length).
LimResult Lim_InitPicture(LimPicture* aPicture, uint32_t aWidth, uint32_t aHeight, uint32_t aBits,
                          uint32_t aComponents);
// Reads picture anIndex (0 .. sequence count - 1) into aPicture, which must have been prepared
// for the file's size, components and bytes per component; the picture takes the file's bytes
// per line. aLocalMetadata may be null.
LimResult Lim_FileGetImageData(LimFile* aFile, uint32_t anIndex, LimPicture* aPicture,
                               LimLocalMetadata* aLocalMetadata);
void Lim_DestroyPicture(LimPicture* aPicture);

// Closes a file when the handle goes out of scope.
struct LimFileCloser
{
    void operator()(LimFile* aFile) const { Lim_FileClose(aFile); }
};
using LimFileHandle = std::unique_ptr<LimFile, LimFileCloser>;
