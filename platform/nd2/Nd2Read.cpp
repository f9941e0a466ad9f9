/*
 * Implements the Lim_ reading calls over an nd2::Container. Each call decodes the metadata chunks
 * it needs through decodeLiteVariant into a temporary item tree, checks the values against fixed
 * limits and copies them into the caller's plain records. A LimFile caches the checked attributes
 * and the plane count, so readAttributes parses its chunk only once. Lim_FileGetImageData needs
 * the plane count for three-component pictures and loads the metadata on demand to get it. Every
 * public call runs its work inside guarded, which turns allocation failure into LIM_ERR_MEMORY,
 * and opening and closing keep a process-wide count of open files.
 */
#include "Nd2Read.h"

#include "Nd2Container.h"
#include "Nd2LiteVariant.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <bit>
#include <cmath>
#include <new>
#include <optional>
#include <utility>

using nd2::LiteItem;

// The state behind a handle: the open container plus values filled in by the first successful
// readAttributes and readMetadata calls.
struct LimFile
{
    nd2::Container theContainer;
    // Set only after every range check has passed, so a cached value is always a valid one.
    std::optional<LimAttributes> theAttributes;
    // Empty until readMetadata has run; 0 when the file describes no planes.
    std::optional<uint32_t> thePlaneCount;
};

namespace {

// Metadata chunks are read whole; real ones stay below a few megabytes.
constexpr uint64_t kMaxMetadataSize = uint64_t(64) << 20;
// Picture limits: a side of a picture (the image library's own limit), components per pixel, and
// the bytes of one picture buffer.
constexpr uint32_t kMaxSide = 1u << 16;
constexpr uint32_t kMaxComponents = 256;
constexpr uint64_t kMaxPictureBytes = uint64_t(1) << 31;

constexpr std::string_view kAttributesChunk = "ImageAttributesLV!";
constexpr std::string_view kTextInfoChunk = "ImageTextInfoLV!";
constexpr std::string_view kExperimentChunk = "ImageMetadataLV!";
constexpr std::string_view kMetadataChunk = "ImageMetadataSeqLV|0!";

uint32_t bytesPerComponent(uint32_t aBits)
{
    // Rounds up to whole bytes: 8 bits take 1 byte, 12 take 2, 32 take 4.
    return (aBits + 7) / 8;
}

// The record (level) aRoot of the metadata chunk aChunk, decoded into anItems; null, with LIM_OK,
// when the file has no such chunk.
LimResult readRecord(const LimFile& aFile, std::string_view aChunk, std::u16string_view aRoot,
                     std::vector<LiteItem>& anItems, const LiteItem*& aRecord)
{
    // Cleared first so that callers see null on every path, including a missing chunk.
    aRecord = nullptr;
    std::vector<uint8_t> data;
    const LimResult read = aFile.theContainer.readChunk(aChunk, kMaxMetadataSize, data);
    // A missing chunk is not an error here; each caller decides whether to treat the null record
    // as absent data or as LIM_ERR_MISSING.
    if (read == LIM_ERR_MISSING)
        return LIM_OK;
    if (read != LIM_OK)
        return read;
    if (const LimResult result = nd2::decodeLiteVariant(data.data(), data.size(), anItems))
        return result;
    aRecord = nd2::findLevel(anItems, aRoot);
    // A chunk that is present and decodes but lacks the expected root level counts as damaged.
    return aRecord ? LIM_OK : LIM_ERR_METADATA;
}

// A 32-bit unsigned field of aLevel; nothing when it is absent or out of range.
std::optional<uint32_t> uint32Field(const LiteItem& aLevel, std::u16string_view aName)
{
    const LiteItem* item = aLevel.child(aName);
    if (!item)
        return std::nullopt;
    const std::optional<uint64_t> value = item->asUnsigned();
    // Negative integers, doubles, strings and values above 32 bits all give nothing; a UInt64 of
    // 5000000000 does too.
    if (!value || *value > UINT32_MAX)
        return std::nullopt;
    return uint32_t(*value);
}

const std::u16string* textField(const LiteItem& aLevel, std::u16string_view aName)
{
    const LiteItem* item = aLevel.child(aName);
    // A child of that name whose type is not String is treated as absent.
    return item && item->theType == LiteItem::String ? &item->theText : nullptr;
}

// The file stores colours as 0x00BBGGRR.
uint32_t redFirst(uint32_t aStored)
{
    // For example, the stored value 0x00336699 (blue 0x33, green 0x66, red 0x99) becomes
    // 0x00996633.
    return (aStored & 0xFF) << 16 | (aStored & 0xFF00) | (aStored >> 16 & 0xFF);
}

LimResult readAttributes(LimFile& aFile, LimAttributes& anAttributes)
{
    // Served from the cache with no further file reads, so repeated picture reads do not decode
    // the chunk again.
    if (aFile.theAttributes) {
        anAttributes = *aFile.theAttributes;
        return LIM_OK;
    }
    std::vector<LiteItem> items;
    const LiteItem* root = nullptr;
    if (const LimResult result = readRecord(aFile, kAttributesChunk, u"SLxImageAttributes", items, root))
        return result;
    // Unlike the optional records, a file without an attributes chunk cannot be read.
    if (!root)
        return LIM_ERR_MISSING;
    const auto width = uint32Field(*root, u"uiWidth");
    const auto widthBytes = uint32Field(*root, u"uiWidthBytes");
    const auto height = uint32Field(*root, u"uiHeight");
    const auto components = uint32Field(*root, u"uiComp");
    const auto inMemory = uint32Field(*root, u"uiBpcInMemory");
    const auto count = uint32Field(*root, u"uiSequenceCount");
    if (!width || !widthBytes || !height || !components || !inMemory || !count)
        return LIM_ERR_METADATA;
    // When the file omits the significant bits, all stored bits are taken as significant.
    const uint32_t significant = uint32Field(*root, u"uiBpcSignificant").value_or(*inMemory);
    // 0 is lossless, 1 lossy compression; other values (or none) mean the rows are stored as they are.
    if (const LiteItem* compression = root->child(u"eCompression")) {
        const std::optional<uint64_t> kind = compression->asUnsigned();
        // Checked before the range checks, so a compressed file reports LIM_ERR_COMPRESSED even if
        // its other attributes are also out of range.
        if (kind && *kind <= 1)
            return LIM_ERR_COMPRESSED;
    }
    // Each picture comes from a chunk of its own, so a sequence count above the number of chunks
    // cannot be real.
    if (*width == 0 || *width > kMaxSide || *height == 0 || *height > kMaxSide || *components == 0 ||
        *components > kMaxComponents || (*inMemory != 8 && *inMemory != 16 && *inMemory != 32) || significant == 0 ||
        significant > *inMemory || *count == 0 || *count > aFile.theContainer.chunkCount())
        return LIM_ERR_ATTRIBUTES;
    // Every picture is stored whole in the file, so one picture cannot be larger than the file.
    const uint64_t packedRow = uint64_t(*width) * *components * bytesPerComponent(*inMemory);
    // For 1000 pixels of 3 components at 16 bits, the packed row is 6000 bytes, so the stored line
    // length must be at least 6000. The products stay within 64 bits, since each factor has been
    // bounded above.
    if (*widthBytes < packedRow || uint64_t(*widthBytes) * *height > aFile.theContainer.fileSize())
        return LIM_ERR_ATTRIBUTES;
    anAttributes = LimAttributes{*width, *widthBytes, *height, *components, *inMemory, significant, *count};
    // Cached only here, after all checks have passed; a failed call leaves the cache empty and the
    // next call tries again.
    aFile.theAttributes = anAttributes;
    return LIM_OK;
}

// Plane i is the item "a<i>" of the plane list.
std::u16string planeKey(uint32_t anIndex)
{
    // For example, index 12 gives u"a12", with decimal digits and no padding.
    std::u16string key(1, u'a');
    for (const char digit : std::to_string(anIndex))
        key.push_back(char16_t(digit));
    return key;
}

LimResult readPlanes(const LiteItem& aPlanes, uint32_t aComponents, std::vector<LimPlaneDesc>& aList)
{
    const auto count = uint32Field(aPlanes, u"uiCount");
    // A plane count must not exceed the component count, so a picture of 3 components can describe
    // at most 3 planes.
    if (!aPlanes.isLevel() || !count || *count > LimMetadataDesc::kMaxPlanes || *count > aComponents)
        return LIM_ERR_METADATA;
    // Zero planes are valid and need no plane list.
    if (*count == 0)
        return LIM_OK;
    const LiteItem* list = aPlanes.child(u"sPlaneNew");
    // Falls back to "sPlane" when "sPlaneNew" is absent.
    if (!list)
        list = aPlanes.child(u"sPlane");
    if (!list || !list->isLevel())
        return LIM_ERR_METADATA;
    for (uint32_t i = 0; i < *count; ++i) {
        const LiteItem* plane = list->child(planeKey(i));
        if (!plane || !plane->isLevel())
            return LIM_ERR_METADATA;
        const auto colour = uint32Field(*plane, u"uiColor");
        if (!colour)
            return LIM_ERR_METADATA;
        LimPlaneDesc description;
        // A plane that does not state its component count is taken to cover one component.
        description.theComponents = uint32Field(*plane, u"uiCompCount").value_or(1);
        description.theColor = redFirst(*colour);
        // The name is optional; a missing or non-string description leaves it empty.
        if (const std::u16string* name = textField(*plane, u"sDescription"))
            description.theName = *name;
        aList.push_back(std::move(description));
    }
    return LIM_OK;
}

LimResult readMetadata(LimFile& aFile, LimMetadataDesc& aMetadata)
{
    LimAttributes attributes;
    // The attributes come first, because the component count bounds the number of planes.
    if (const LimResult result = readAttributes(aFile, attributes))
        return result;
    std::vector<LiteItem> items;
    const LiteItem* root = nullptr;
    if (const LimResult result = readRecord(aFile, kMetadataChunk, u"SLxPictureMetadata", items, root))
        return result;
    // Filled locally and moved out only at the end, so a failure leaves aMetadata unchanged.
    LimMetadataDesc metadata;
    // A file may say nothing of its pictures: uncalibrated, no planes.
    if (root) {
        if (const LiteItem* calibration = root->child(u"dCalibration")) {
            const std::optional<double> value = calibration->asDouble();
            if (!value)
                return LIM_ERR_METADATA;
            // A numeric calibration that is NaN, infinite, zero or negative is recorded as 0.0,
            // meaning uncalibrated; a non-numeric item is reported as damaged.
            metadata.theCalibration = std::isfinite(*value) && *value > 0.0 ? *value : 0.0;
        }
        // An objective entry that is not a level is ignored, not reported.
        if (const LiteItem* objective = root->child(u"pObjectiveSetting"); objective && objective->isLevel()) {
            if (const std::u16string* name = textField(*objective, u"wsObjectiveName"))
                metadata.theObjectiveName = name->substr(0, LimMetadataDesc::kMaxObjectiveName);
        }
        if (const LiteItem* planes = root->child(u"sPicturePlanes")) {
            if (const LimResult result = readPlanes(*planes, attributes.theComponents, metadata.thePlanes))
                return result;
        }
    }
    metadata.thePlaneCount = uint32_t(metadata.thePlanes.size());
    // Cached even when it is 0, so Lim_FileGetImageData reads the metadata at most once to learn
    // it.
    aFile.thePlaneCount = metadata.thePlaneCount;
    aMetadata = std::move(metadata);
    return LIM_OK;
}

// Exchanges the first and the third component of every pixel.
void swapFirstAndThird(LimPicture& aPicture)
{
    // For 16-bit RGB, bytes is 2 and pixel is 6, so bytes 0–1 swap with bytes 4–5 in each pixel.
    // Rows advance by theWidthBytes, which leaves any padding at the end of a line untouched.
    const uint32_t bytes = bytesPerComponent(aPicture.theBitsPerComp);
    const size_t pixel = size_t(bytes) * aPicture.theComponents;
    for (uint32_t y = 0; y < aPicture.theHeight; ++y) {
        uint8_t* p = aPicture.theImageData.data() + size_t(y) * aPicture.theWidthBytes;
        for (uint32_t x = 0; x < aPicture.theWidth; ++x, p += pixel) {
            for (uint32_t b = 0; b < bytes; ++b)
                std::swap(p[b], p[2 * bytes + b]);
        }
    }
}

// Files opened and not yet closed, process-wide: a caller's tests check that every path closes.
std::atomic<int> theNd2OpenFiles{0};

// Runs aWork and returns its result, or LIM_ERR_MEMORY if an allocation inside it fails.
template <typename Work> LimResult guarded(Work aWork)
{
    try {
        return aWork();
    } catch (const std::bad_alloc&) {
        return LIM_ERR_MEMORY;
    }
}

} // namespace

const char* Lim_GetErrorText(int aResult)
{
    // Accepts any int, so values that are not LimResult codes give "Unknown error.".
    switch (aResult) {
    case LIM_OK:
        return "No error.";
    case LIM_ERR_ARGUMENT:
        return "Invalid argument.";
    case LIM_ERR_OPEN:
        return "The file cannot be opened.";
    case LIM_ERR_READ:
        return "The file cannot be read.";
    case LIM_ERR_NOT_ND2:
        return "The file is not an ND2 file.";
    case LIM_ERR_JPEG2000:
        return "ND2 files based on JPEG 2000 are not supported.";
    case LIM_ERR_VERSION:
        return "The ND2 file version is not supported.";
    case LIM_ERR_TRUNCATED:
        return "The ND2 file is truncated.";
    case LIM_ERR_CHUNK_MAP:
        return "The chunk map of the ND2 file is damaged.";
    case LIM_ERR_CHUNK:
        return "A chunk of the ND2 file is damaged.";
    case LIM_ERR_MISSING:
        return "The ND2 file lacks a required chunk.";
    case LIM_ERR_METADATA:
        return "The metadata of the ND2 file are damaged.";
    case LIM_ERR_ATTRIBUTES:
        return "The picture attributes of the ND2 file are out of range.";
    case LIM_ERR_COMPRESSED:
        return "Compressed ND2 data are not supported.";
    case LIM_ERR_INDEX:
        return "The ND2 file has no picture of that index.";
    case LIM_ERR_MEMORY:
        return "Not enough memory.";
    default:
        return "Unknown error.";
    }
}

LimFile* Lim_FileOpenForRead(const char16_t* aPath, LimResult* aResult)
{
    // A null path skips all work and reports LIM_ERR_ARGUMENT.
    LimResult result = LIM_ERR_ARGUMENT;
    LimFile* file = nullptr;
    if (aPath) {
        result = guarded([&] {
            // Converts the UTF-16 path into the local 8-bit file name encoding that Qt uses for
            // the file system.
            const QByteArray local = QFile::encodeName(QString::fromUtf16(aPath));
            // The unique_ptr frees the LimFile if opening fails or throws; ownership passes to the
            // caller and the open-file count grows only on success.
            auto opened = std::make_unique<LimFile>();
            const LimResult status = opened->theContainer.open(local.toStdString());
            if (status == LIM_OK) {
                file = opened.release();
                ++theNd2OpenFiles;
            }
            return status;
        });
    }
    if (aResult)
        *aResult = result;
    return file;
}

LimResult Lim_FileClose(LimFile* aFile)
{
    if (!aFile)
        return LIM_ERR_ARGUMENT;
    delete aFile;
    // Every non-null handle decrements the count, matching the increment made when it was opened.
    --theNd2OpenFiles;
    return LIM_OK;
}

int Lim_OpenFileCount()
{
    return theNd2OpenFiles.load();
}

LimResult Lim_FileGetAttributes(LimFile* aFile, LimAttributes* anAttributes)
{
    if (!aFile || !anAttributes)
        return LIM_ERR_ARGUMENT;
    return guarded([&] { return readAttributes(*aFile, *anAttributes); });
}

LimResult Lim_FileGetMetadata(LimFile* aFile, LimMetadataDesc* aMetadata)
{
    if (!aFile || !aMetadata)
        return LIM_ERR_ARGUMENT;
    return guarded([&] { return readMetadata(*aFile, *aMetadata); });
}

LimResult Lim_FileGetTextinfo(LimFile* aFile, LimTextInfo* aTextInfo)
{
    if (!aFile || !aTextInfo)
        return LIM_ERR_ARGUMENT;
    return guarded([&] {
        std::vector<LiteItem> items;
        const LiteItem* root = nullptr;
        if (const LimResult result = readRecord(*aFile, kTextInfoChunk, u"SLxImageTextInfo", items, root))
            return result;
        LimTextInfo info;
        // Only string children are kept, in file order; nested levels and numbers are skipped. A
        // file without this chunk gives an empty list and LIM_OK.
        for (size_t i = 0; root && i < root->theChildren.size(); ++i) {
            const LiteItem& item = root->theChildren[i];
            if (item.theType == LiteItem::String)
                info.theItems.emplace_back(item.theName, item.theText);
        }
        *aTextInfo = std::move(info);
        return LIM_OK;
    });
}

LimResult Lim_FileGetExperiment(LimFile* aFile, LimExperiment* anExperiment)
{
    if (!aFile || !anExperiment)
        return LIM_ERR_ARGUMENT;
    return guarded([&] {
        std::vector<LiteItem> items;
        const LiteItem* level = nullptr;
        if (const LimResult result = readRecord(*aFile, kExperimentChunk, u"SLxExperiment", items, level))
            return result;
        // Each loop holds the next inner one as the first level of its "ppNextLevelEx"; a file
        // without an experiment has no loop.
        uint32_t count = 0;
        // A chain of three nested loops gives 3; a missing experiment chunk leaves the level null,
        // so the count is 0.
        while (level) {
            ++count;
            const LiteItem* next = level->child(u"ppNextLevelEx");
            level = nullptr;
            // Takes the first level among the children of "ppNextLevelEx", skipping any non-level
            // items before it; the loop ends when there is none.
            for (size_t i = 0; next && i < next->theChildren.size() && !level; ++i) {
                if (next->theChildren[i].isLevel())
                    level = &next->theChildren[i];
            }
        }
        anExperiment->theLevelCount = count;
        return LIM_OK;
    });
}

LimResult Lim_InitPicture(LimPicture* aPicture, uint32_t aWidth, uint32_t aHeight, uint32_t aBits, uint32_t aComponents)
{
    // Any bit depth from 1 to 32 is accepted here; only the bytes per component derived from it
    // must match the file when reading.
    if (!aPicture || aWidth == 0 || aWidth > kMaxSide || aHeight == 0 || aHeight > kMaxSide || aBits == 0 ||
        aBits > 32 || aComponents == 0 || aComponents > kMaxComponents)
        return LIM_ERR_ARGUMENT;
    const uint64_t packedRow = uint64_t(aWidth) * aComponents * bytesPerComponent(aBits);
    // Rounds each row up to a multiple of 4 bytes: 3 pixels of one 8-bit component pack into 3
    // bytes and give 4. The largest possible value, 65536 × 256 × 4 = 2^26, fits the uint32_t
    // stored below.
    const uint64_t widthBytes = (packedRow + 3) / 4 * 4;
    // Limits one buffer to 2^31 bytes before anything is allocated.
    if (widthBytes * aHeight > kMaxPictureBytes)
        return LIM_ERR_ARGUMENT;
    return guarded([&] {
        std::vector<uint8_t> data(size_t(widthBytes * aHeight));
        *aPicture = LimPicture{aWidth, aHeight, aBits, aComponents, uint32_t(widthBytes), std::move(data)};
        return LIM_OK;
    });
}

LimResult Lim_FileGetImageData(LimFile* aFile, uint32_t anIndex, LimPicture* aPicture, LimLocalMetadata* aLocalMetadata)
{
    if (!aFile || !aPicture)
        return LIM_ERR_ARGUMENT;
    return guarded([&] {
        LimAttributes attributes;
        if (const LimResult result = readAttributes(*aFile, attributes))
            return result;
        if (anIndex >= attributes.theSequenceCount)
            return LIM_ERR_INDEX;
        // Bytes per component are compared rather than bits, so a picture prepared with 12 bits
        // fits a file that stores 16. The size check on the data requires the buffer to still
        // match its stated stride and height.
        if (aPicture->theWidth != attributes.theWidth || aPicture->theHeight != attributes.theHeight ||
            aPicture->theComponents != attributes.theComponents ||
            bytesPerComponent(aPicture->theBitsPerComp) != bytesPerComponent(attributes.theBitsInMemory) ||
            aPicture->theImageData.size() != size_t(aPicture->theWidthBytes) * aPicture->theHeight)
            return LIM_ERR_ARGUMENT;
        nd2::Container::Chunk chunk;
        // Picture 5, for example, is the chunk "ImageDataSeq|5!".
        const std::string name = "ImageDataSeq|" + std::to_string(anIndex) + "!";
        if (const LimResult result = aFile->theContainer.findChunk(name, chunk))
            return result;
        // The time of the picture (a double), then its rows.
        const uint64_t rows = uint64_t(attributes.theWidthBytes) * attributes.theHeight;
        // Eight bytes of time must come before the rows; rows is bounded by the file size through
        // readAttributes.
        if (chunk.theDataSize < 8 + rows)
            return LIM_ERR_CHUNK;
        // Whether three components are a colour picture depends on the planes.
        if (attributes.theComponents == 3 && !aFile->thePlaneCount) {
            LimMetadataDesc metadata;
            if (const LimResult result = readMetadata(*aFile, metadata))
                return result;
        }
        // The buffer takes the file's own line length, replacing the 4-byte padding from
        // Lim_InitPicture, so the rows can be read in a single call.
        if (aPicture->theWidthBytes != attributes.theWidthBytes) {
            aPicture->theImageData.resize(size_t(rows));
            aPicture->theWidthBytes = attributes.theWidthBytes;
        }
        uint8_t time[8];
        if (const LimResult result = aFile->theContainer.readData(chunk, 0, time, sizeof(time)))
            return result;
        if (const LimResult result = aFile->theContainer.readData(chunk, 8, aPicture->theImageData.data(), rows))
            return result;
        // In a file with at most one plane, three components are taken as a colour picture, and
        // their order is reversed to put red first. The plane count is known here, because it was
        // loaded above when missing.
        if (attributes.theComponents == 3 && *aFile->thePlaneCount <= 1)
            swapFirstAndThird(*aPicture);
        if (aLocalMetadata)
            aLocalMetadata->theTimeMSec = std::bit_cast<double>(nd2::readU64(time));
        return LIM_OK;
    });
}

void Lim_DestroyPicture(LimPicture* aPicture)
{
    // Resetting to a default picture releases the pixel buffer; a null pointer is ignored.
    if (aPicture)
        *aPicture = LimPicture();
}
