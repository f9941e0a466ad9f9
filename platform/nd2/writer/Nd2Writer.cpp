/*
 * Builds ND2 file images in memory. LiteWriter encodes typed, named metadata items and nested
 * levels, and chunk() frames a named payload behind a fixed header. ChunkWriter places chunks
 * after a signature chunk and closes the file with a map of each chunk's name, offset and data
 * length. metadataChunks turns a FileSpec into the attribute, text, experiment and
 * picture-metadata chunks. write adds one chunk per picture, applies a test's replacements and
 * feeds everything through a ChunkWriter in order. All integers are appended low byte first, and
 * save copies the finished bytes to disk.
 */
#include "Nd2Writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>

namespace Nd2Writer {

namespace {

// Written first in every chunk header by chunk(); the value is used as it stands.
constexpr uint32_t kChunkMagic = 0x0ABECEDA;
// Names the chunk that opens every file; its data is the version text.
constexpr std::string_view kSignatureChunkName = "ND2 FILE SIGNATURE CHUNK NAME01!";
// Follows the map entries in the map chunk, and is itself followed by the map chunk's own offset.
constexpr std::string_view kMapSignature = "ND2 CHUNK MAP SIGNATURE 0000001!";
// Names the closing chunk that holds the map.
constexpr std::string_view kMapChunkName = "ND2 FILEMAP SIGNATURE NAME 0001!";

// Copies the characters as single bytes with no length and no terminator, which is what chunk
// names and map entries are made of.
void appendText(Bytes& aBytes, std::string_view aText)
{
    aBytes.insert(aBytes.end(), aText.begin(), aText.end());
}

// Each UTF-16 unit goes low byte first, then one zero unit ends the text, so "ab" becomes the six
// bytes 'a' 0 'b' 0 0 0.
void appendUnits(Bytes& aBytes, std::u16string_view aText)
{
    for (char16_t unit : aText) {
        aBytes.push_back(uint8_t(unit & 0xFF));
        aBytes.push_back(uint8_t(unit >> 8));
    }
    aBytes.push_back(0);
    aBytes.push_back(0);
}

// A colour picture is stored blue first, like its colours.
bool isColour(const FileSpec& aSpec)
{
    // Only three components with at most one plane count; a multi-plane or single-component
    // picture keeps its component order in write().
    return aSpec.theComponents == 3 && aSpec.thePlanes.size() <= 1;
}

uint32_t stored(uint32_t aRedFirst)
{
    // Swaps the lowest and the third byte and drops the top one: both 0x00112233 and 0xAA112233
    // become 0x00332211.
    return (aRedFirst & 0xFF) << 16 | (aRedFirst & 0xFF00) | (aRedFirst >> 16 & 0xFF);
}

// The experiment record of the loops from anIndex inwards.
LiteWriter experiment(const std::vector<uint32_t>& aLoops, size_t anIndex)
{
    // Builds one record per loop by recursion. For loops {2, 5} the outer record has uiCount 2 and
    // uiNextLevelCount 1, and its ppNextLevelEx holds the inner record under i0000000000. The
    // inner record has uiCount 5, uiNextLevelCount 0 and no ppNextLevelEx. anIndex must be a valid
    // index; metadataChunks calls this only for a non-empty list.
    LiteWriter record;
    record.uint32(u"uiLoopType", 1);
    record.level(u"uLoopPars", LiteWriter().uint32(u"uiCount", aLoops[anIndex]));
    const bool inner = anIndex + 1 < aLoops.size();
    record.uint32(u"uiNextLevelCount", inner ? 1 : 0);
    if (inner)
        record.level(u"ppNextLevelEx", LiteWriter().level(u"i0000000000", experiment(aLoops, anIndex + 1)));
    return record;
}

} // namespace

// Writes the value low byte first whatever the host's order, so 0x01020304 becomes 04 03 02 01.
void appendU32(Bytes& aBytes, uint32_t aValue)
{
    for (int i = 0; i < 4; ++i)
        aBytes.push_back(uint8_t(aValue >> (8 * i)));
}

// Low half first, which makes the eight bytes little-endian as a whole.
void appendU64(Bytes& aBytes, uint64_t aValue)
{
    appendU32(aBytes, uint32_t(aValue));
    appendU32(aBytes, uint32_t(aValue >> 32));
}

// The header is 16 bytes: the magic, the name length in bytes, and the data length as 64 bits. The
// unterminated name follows, then the data, so a chunk named "AB!" with 10 data bytes is 29 bytes
// long.
Bytes chunk(std::string_view aName, const Bytes& aData)
{
    Bytes out;
    appendU32(out, kChunkMagic);
    appendU32(out, uint32_t(aName.size()));
    appendU64(out, aData.size());
    appendText(out, aName);
    out.insert(out.end(), aData.begin(), aData.end());
    return out;
}

// --- LiteWriter ----------------------------------------------------------------------------------

void LiteWriter::name(uint8_t aType, std::u16string_view aName)
{
    // Records where the item starts in this writer's own buffer. count() is the number of these
    // offsets, and level() appends them after the items when this writer is nested.
    theOffsets.push_back(theData.size());
    theData.push_back(aType);
    // The length byte counts UTF-16 units including the terminator, so "uiWidth" gives 8.
    theData.push_back(uint8_t(aName.size() + 1));
    appendUnits(theData, aName);
}

// Writes type, name and raw value with no checks, so any type byte can be paired with a value of
// any length.
LiteWriter& LiteWriter::item(uint8_t aType, std::u16string_view aName, const Bytes& aValue)
{
    name(aType, aName);
    theData.insert(theData.end(), aValue.begin(), aValue.end());
    return *this;
}

LiteWriter& LiteWriter::boolean(std::u16string_view aName, bool aValue)
{
    // Type bytes used by the typed calls: 1 boolean (one byte), 2 int32, 3 uint32, 5 uint64, 6
    // float64, 8 string, 9 byte block, 11 level.
    return item(1, aName, {uint8_t(aValue ? 1 : 0)});
}

LiteWriter& LiteWriter::int32(std::u16string_view aName, int32_t aValue)
{
    Bytes value;
    appendU32(value, uint32_t(aValue));
    return item(2, aName, value);
}

LiteWriter& LiteWriter::uint32(std::u16string_view aName, uint32_t aValue)
{
    Bytes value;
    appendU32(value, aValue);
    return item(3, aName, value);
}

LiteWriter& LiteWriter::uint64(std::u16string_view aName, uint64_t aValue)
{
    Bytes value;
    appendU64(value, aValue);
    return item(5, aName, value);
}

LiteWriter& LiteWriter::float64(std::u16string_view aName, double aValue)
{
    Bytes value;
    // The double's bit pattern is stored as a 64-bit integer, so 1.0 is written as
    // 0x3FF0000000000000, low byte first.
    appendU64(value, std::bit_cast<uint64_t>(aValue));
    return item(6, aName, value);
}

LiteWriter& LiteWriter::string(std::u16string_view aName, std::u16string_view aValue)
{
    Bytes value;
    // A string value carries no length; it ends at its zero unit.
    appendUnits(value, aValue);
    return item(8, aName, value);
}

LiteWriter& LiteWriter::bytes(std::u16string_view aName, const Bytes& aValue)
{
    Bytes value;
    // Unlike a string, a byte block is preceded by its 64-bit length.
    appendU64(value, aValue.size());
    value.insert(value.end(), aValue.begin(), aValue.end());
    return item(9, aName, value);
}

LiteWriter& LiteWriter::level(std::u16string_view aName, const LiteWriter& anInner)
{
    // For a level named "ab", the name takes 8 bytes (type, length byte, three 2-byte units) and
    // the count 4 more. The length field therefore starts 12 bytes after start, and the stored
    // length is 12 + 8 + the inner size, e.g. 40 for a 20-byte inner buffer. The offset table
    // appended afterwards is not counted.
    const size_t start = theData.size();
    name(11, aName);
    appendU32(theData, uint32_t(anInner.count()));
    // The length runs from the level's type byte to the end of its items.
    appendU64(theData, theData.size() + 8 + anInner.theData.size() - start);
    theData.insert(theData.end(), anInner.theData.begin(), anInner.theData.end());
    // The inner writer's item offsets follow its items at 8 bytes each, still relative to the
    // start of the inner buffer.
    for (uint64_t offset : anInner.theOffsets)
        appendU64(theData, offset);
    return *this;
}

// --- ChunkWriter ---------------------------------------------------------------------------------

ChunkWriter::ChunkWriter(std::string_view aVersion)
{
    // The file always opens with the signature chunk, so every offset later recorded by addChunk
    // is an absolute file position.
    Bytes version;
    appendText(version, aVersion);
    theFile = chunk(kSignatureChunkName, version);
}

void ChunkWriter::addChunk(std::string_view aName, const Bytes& aData)
{
    // Records where the header starts before appending it; adding the same name twice gives two
    // map entries.
    theChunks.emplace_back(std::string(aName), theFile.size());
    const Bytes bytes = chunk(aName, aData);
    theFile.insert(theFile.end(), bytes.begin(), bytes.end());
}

Bytes ChunkWriter::finish(std::map<std::string, uint64_t>* anOffsets) const
{
    // Works on a copy, so finish leaves the writer unchanged and may be called again, also after
    // further addChunk calls.
    Bytes file = theFile;
    const uint64_t mapOffset = file.size();
    Bytes map;
    for (const auto& [name, offset] : theChunks) {
        // Each map entry is the unterminated name, the header offset and the data length.
        appendText(map, name);
        appendU64(map, offset);
        // The data length: what follows the header and the name.
        appendU64(map, readSize(file, offset));
    }
    appendText(map, kMapSignature);
    // mapOffset is where the map chunk's header starts; the map chunk itself has no entry in the
    // map.
    appendU64(map, mapOffset);
    const Bytes mapChunk = chunk(kMapChunkName, map);
    file.insert(file.end(), mapChunk.begin(), mapChunk.end());
    // Previous contents are dropped. For a repeated chunk name the later offset wins, and the map
    // chunk is reported under kMapChunkName.
    if (anOffsets) {
        anOffsets->clear();
        for (const auto& [name, offset] : theChunks)
            (*anOffsets)[name] = offset;
        (*anOffsets)[std::string(kMapChunkName)] = mapOffset;
    }
    return file;
}

uint64_t ChunkWriter::readSize(const Bytes& aFile, uint64_t anOffset)
{
    uint64_t size = 0;
    // Reads back the 64-bit data length that chunk() wrote at bytes 8 to 15 of the header at
    // anOffset; anOffset must be one recorded by addChunk.
    std::memcpy(&size, aFile.data() + anOffset + 8, sizeof(size));
    return size;
}

// --- FileSpec ------------------------------------------------------------------------------------

uint32_t FileSpec::widthBytes() const
{
    // A non-zero theWidthBytes is used as it stands.
    if (theWidthBytes != 0)
        return theWidthBytes;
    // The packed row rounded up to a multiple of 4: width 3 with one 8-bit component gives 3, then
    // 4; width 5 with three 16-bit components gives 30, then 32.
    return (theWidth * theComponents * bytesPerComponent() + 3) / 4 * 4;
}

uint32_t FileSpec::value(uint32_t k, uint32_t x, uint32_t y, uint32_t c) const
{
    // A set theValue replaces the pattern entirely, masking included.
    if (theValue)
        return theValue(k, x, y, c);
    const uint32_t bits = theBitsSignificant != 0 ? theBitsSignificant : theBitsInMemory;
    // Keeps only the significant bits: 12 bits give 0xFFF. At 32 or more every bit is kept, since
    // shifting a 32-bit value by 32 is undefined.
    const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    // k 1, x 2, y 0, c 0 gives 37 + 10 + 1 = 48; with 8 bits, k 7 and all else 0 gives 260 & 0xFF
    // = 4.
    return (k * 37 + y * 11 + x * 5 + c * 3 + 1) & mask;
}

double FileSpec::time(uint32_t k) const
{
    // Indices past theTimes fall back to 100 per index: times {0, 50} give 0, 50, 200, 300 for k 0
    // to 3.
    return k < theTimes.size() ? theTimes[k] : 100.0 * k;
}

Bytes FileSpec::picture(uint32_t k) const
{
    const uint32_t bytes = bytesPerComponent();
    // Zero-filled so the padding past each packed row stays zero.
    Bytes rows(size_t(widthBytes()) * theHeight, 0);
    for (uint32_t y = 0; y < theHeight; ++y) {
        // Each row starts at a multiple of widthBytes. Components are interleaved per pixel, each
        // written low byte first in bytesPerComponent bytes, so 300 in 16 bits becomes 2C 01.
        uint8_t* p = rows.data() + size_t(y) * widthBytes();
        for (uint32_t x = 0; x < theWidth; ++x) {
            for (uint32_t c = 0; c < theComponents; ++c) {
                const uint32_t v = value(k, x, y, c);
                for (uint32_t b = 0; b < bytes; ++b)
                    *p++ = uint8_t(v >> (8 * b));
            }
        }
    }
    return rows;
}

// --- Whole files ---------------------------------------------------------------------------------

std::map<std::string, Bytes> metadataChunks(const FileSpec& aSpec)
{
    std::map<std::string, Bytes> chunks;
    LiteWriter attributes;
    // uiBpcSignificant falls back to the bits in memory, the same rule value() masks with.
    attributes.uint32(u"uiWidth", aSpec.theWidth)
        .uint32(u"uiWidthBytes", aSpec.widthBytes())
        .uint32(u"uiHeight", aSpec.theHeight)
        .uint32(u"uiComp", aSpec.theComponents)
        .uint32(u"uiBpcInMemory", aSpec.theBitsInMemory)
        .uint32(u"uiBpcSignificant", aSpec.theBitsSignificant != 0 ? aSpec.theBitsSignificant : aSpec.theBitsInMemory)
        .uint32(u"uiSequenceCount", aSpec.thePictures);
    // eCompression is written only when set.
    if (aSpec.theCompression)
        attributes.int32(u"eCompression", int32_t(*aSpec.theCompression));
    chunks["ImageAttributesLV!"] = LiteWriter().level(u"SLxImageAttributes", attributes).data();

    LiteWriter texts;
    // The text chunk is produced even with no texts, then holding an empty level.
    for (const auto& [name, text] : aSpec.theTexts)
        texts.string(name, text);
    chunks["ImageTextInfoLV!"] = LiteWriter().level(u"SLxImageTextInfo", texts).data();

    // The experiment chunk exists only when loops are given.
    if (!aSpec.theLoops.empty())
        chunks["ImageMetadataLV!"] = LiteWriter().level(u"SLxExperiment", experiment(aSpec.theLoops, 0)).data();

    LiteWriter planes;
    for (size_t i = 0; i < aSpec.thePlanes.size(); ++i) {
        // Keys are "a" plus the decimal index (a0, a1, ..., a10), the ASCII digits widened one by
        // one to UTF-16.
        const std::string digits = std::to_string(i);
        const std::u16string key = u"a" + std::u16string(digits.begin(), digits.end());
        planes.level(key, LiteWriter()
                              .uint32(u"uiCompCount", 1)
                              .uint32(u"uiColor", stored(aSpec.thePlanes[i].theColor))
                              .string(u"sDescription", aSpec.thePlanes[i].theName));
    }
    LiteWriter picture;
    picture.float64(u"dCalibration", aSpec.theCalibration)
        .level(u"pObjectiveSetting", LiteWriter().string(u"wsObjectiveName", aSpec.theObjective))
        .level(u"sPicturePlanes", LiteWriter()
                                      .uint32(u"uiCount", uint32_t(aSpec.thePlanes.size()))
                                      .uint32(u"uiCompCount", aSpec.theComponents)
                                      .level(u"sPlaneNew", planes));
    // All picture metadata goes into one chunk.
    chunks["ImageMetadataSeqLV|0!"] = LiteWriter().level(u"SLxPictureMetadata", picture).data();
    return chunks;
}

Bytes write(const FileSpec& aSpec, const std::map<std::string, Bytes>& aReplaced,
            std::map<std::string, uint64_t>* anOffsets)
{
    // Metadata chunks come in the std::map's name order, then the pictures in k order.
    std::vector<std::pair<std::string, Bytes>> chunks;
    for (auto& [name, data] : metadataChunks(aSpec))
        chunks.emplace_back(name, std::move(data));
    const bool colour = isColour(aSpec);
    for (uint32_t k = 0; k < aSpec.thePictures; ++k) {
        Bytes data;
        // Each picture chunk starts with the 8-byte bit pattern of its time, followed by the rows.
        appendU64(data, std::bit_cast<uint64_t>(aSpec.time(k)));
        Bytes rows = aSpec.picture(k);
        // Swaps the first and third component of every pixel: 8-bit R G B becomes B G R, and with
        // 16 bits the two-byte groups swap. The pointer moves 3 × bytes per pixel and never
        // reaches the row padding.
        if (colour) {
            const uint32_t bytes = aSpec.bytesPerComponent();
            for (uint32_t y = 0; y < aSpec.theHeight; ++y) {
                uint8_t* p = rows.data() + size_t(y) * aSpec.widthBytes();
                for (uint32_t x = 0; x < aSpec.theWidth; ++x, p += 3 * bytes)
                    std::swap_ranges(p, p + bytes, p + 2 * bytes);
            }
        }
        data.insert(data.end(), rows.begin(), rows.end());
        chunks.emplace_back("ImageDataSeq|" + std::to_string(k) + "!", std::move(data));
    }
    // A replacement with an existing name takes over that chunk's place; a new name is appended
    // after the pictures, in aReplaced's name order.
    for (const auto& replacement : aReplaced) {
        const auto found =
            std::find_if(chunks.begin(), chunks.end(), [&](const auto& c) { return c.first == replacement.first; });
        if (found == chunks.end())
            chunks.push_back(replacement);
        else
            found->second = replacement.second;
    }
    ChunkWriter writer(aSpec.theVersion);
    for (const auto& [name, data] : chunks) {
        // Only a chunk named in aReplaced with empty data is left out; the writer's own chunks are
        // written even if empty.
        if (!data.empty() || !aReplaced.contains(name))
            writer.addChunk(name, data);
    }
    return writer.finish(anOffsets);
}

bool save(const std::string& aPath, const Bytes& aBytes)
{
    // The stream state after writing reflects both a failure to open and a failure to write.
    std::ofstream out(aPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(aBytes.data()), std::streamsize(aBytes.size()));
    return bool(out);
}

} // namespace Nd2Writer
