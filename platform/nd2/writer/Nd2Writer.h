#pragma once
// Writes small ND2 files in the layout the reader reads, for tests, benchmarks and the fuzz
// corpus; the program never links it. Besides whole files from a description it offers the
// pieces (metadata items, chunks) from which damaged files are made.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Nd2Writer {

using Bytes = std::vector<uint8_t>;

// Metadata items in the binary encoding of ND2 metadata. Every call appends one item.
class LiteWriter
{
public:
    LiteWriter& boolean(std::u16string_view aName, bool aValue);
    LiteWriter& int32(std::u16string_view aName, int32_t aValue);
    LiteWriter& uint32(std::u16string_view aName, uint32_t aValue);
    LiteWriter& uint64(std::u16string_view aName, uint64_t aValue);
    LiteWriter& float64(std::u16string_view aName, double aValue);
    LiteWriter& string(std::u16string_view aName, std::u16string_view aValue);
    LiteWriter& bytes(std::u16string_view aName, const Bytes& aValue);
    // A level holding anInner's items.
    LiteWriter& level(std::u16string_view aName, const LiteWriter& anInner);
    // An item of any type byte with a raw value (for damaged records).
    LiteWriter& item(uint8_t aType, std::u16string_view aName, const Bytes& aValue);

    const Bytes& data() const { return theData; }
    size_t count() const { return theOffsets.size(); }

private:
    void name(uint8_t aType, std::u16string_view aName);

    Bytes theData;
    std::vector<uint64_t> theOffsets;
};

// A container: the signature chunk, the chunks added, the chunk map and the closing signature.
class ChunkWriter
{
public:
    explicit ChunkWriter(std::string_view aVersion = "Ver3.0");
    void addChunk(std::string_view aName, const Bytes& aData);
    // The whole file; anOffsets (may be null) receives where each chunk's header starts.
    Bytes finish(std::map<std::string, uint64_t>* anOffsets = nullptr) const;

private:
    static uint64_t readSize(const Bytes& aFile, uint64_t anOffset);

    Bytes theFile;
    std::vector<std::pair<std::string, uint64_t>> theChunks; // name, offset
};

// One chunk as the container stores it: header, name, data.
Bytes chunk(std::string_view aName, const Bytes& aData);
void appendU32(Bytes& aBytes, uint32_t aValue);
void appendU64(Bytes& aBytes, uint64_t aValue);

// A whole file described by its values. Colours are given 0x00RRGGBB and colour pictures red
// first, as the reader hands them out; the writer stores them as ND2 files do.
struct FileSpec
{
    struct Plane
    {
        uint32_t theColor = 0xFFFFFF;
        std::u16string theName;
    };

    uint32_t theWidth = 3;
    uint32_t theHeight = 2;
    uint32_t theComponents = 1;
    uint32_t theBitsInMemory = 8;
    uint32_t theBitsSignificant = 0; // 0: the stored bits
    uint32_t theWidthBytes = 0;      // 0: the packed row padded to 4 bytes
    uint32_t thePictures = 1;
    std::vector<double> theTimes; // per picture; missing ones are 100 ms apart
    double theCalibration = 0.0;
    std::u16string theObjective;
    std::vector<Plane> thePlanes;
    std::vector<uint32_t> theLoops; // counts of the nested loops, outer first; none: no experiment
    std::vector<std::pair<std::u16string, std::u16string>> theTexts;
    std::optional<uint32_t> theCompression;
    std::string theVersion = "Ver3.0";
    // Component c of pixel (x, y) of picture k as the reader gives it; by default a pattern that
    // differs in every picture, pixel and component, within the significant bits.
    std::function<uint32_t(uint32_t k, uint32_t x, uint32_t y, uint32_t c)> theValue;

    uint32_t widthBytes() const;
    uint32_t bytesPerComponent() const { return (theBitsInMemory + 7) / 8; }
    uint32_t value(uint32_t k, uint32_t x, uint32_t y, uint32_t c) const;
    double time(uint32_t k) const;
    // Picture k's rows as the reader gives them (red first for colour pictures), padding zero.
    Bytes picture(uint32_t k) const;
};

// The metadata chunks of a file as the writer makes them, by chunk name; a test may replace any
// of them (or drop it) before writing.
std::map<std::string, Bytes> metadataChunks(const FileSpec& aSpec);
// The whole file; aReplaced chunks take the place of the writer's own, an empty one is left out.
Bytes write(const FileSpec& aSpec, const std::map<std::string, Bytes>& aReplaced = {},
            std::map<std::string, uint64_t>* anOffsets = nullptr);
bool save(const std::string& aPath, const Bytes& aBytes);

} // namespace Nd2Writer
