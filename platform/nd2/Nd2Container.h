#pragma once
// The chunk container of an ND2 file: the signature chunk at the start, the chunk map at the end,
// and the named chunks between them. Internal to the ND2 layer.

#include "Nd2Read.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nd2 {

constexpr uint32_t kChunkMagic = 0x0ABECEDA;
// magic (u32), name length (u32), data length (u64)
constexpr uint64_t kChunkHeaderSize = 16;
constexpr std::string_view kSignatureChunkName = "ND2 FILE SIGNATURE CHUNK NAME01!";
constexpr std::string_view kMapSignature = "ND2 CHUNK MAP SIGNATURE 0000001!";
constexpr std::string_view kMapChunkName = "ND2 FILEMAP SIGNATURE NAME 0001!";
// The file ends with the map signature and the offset of the map chunk.
constexpr uint64_t kTailSize = 32 + 8;

// Sane limits: real files stay far below them, a forged one cannot make us allocate beyond them.
constexpr uint32_t kMaxChunkNameLength = 64 * 1024; // header names may be padded
constexpr size_t kMaxEntryNameLength = 1024;
constexpr uint64_t kMaxMapSize = uint64_t(256) << 20;
constexpr uint64_t kMaxVersionLength = 256;

// Little-endian reads from a buffer the caller has checked to be long enough.
inline uint32_t readU32(const uint8_t* aBytes)
{
    return uint32_t(aBytes[0]) | uint32_t(aBytes[1]) << 8 | uint32_t(aBytes[2]) << 16 | uint32_t(aBytes[3]) << 24;
}

inline uint64_t readU64(const uint8_t* aBytes)
{
    return uint64_t(readU32(aBytes)) | uint64_t(readU32(aBytes + 4)) << 32;
}

// aSize bytes from anOffset lie within a range of aLimit bytes, without overflow.
inline bool fits(uint64_t anOffset, uint64_t aSize, uint64_t aLimit)
{
    return anOffset <= aLimit && aSize <= aLimit - anOffset;
}

class Container
{
public:
    // Where the data of a chunk lies.
    struct Chunk
    {
        uint64_t theDataOffset = 0;
        uint64_t theDataSize = 0;
    };

    Container() = default;
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container();

    // Opens the file and checks its signature, version and chunk map.
    LimResult open(const std::string& aLocalPath);

    uint64_t fileSize() const { return theFileSize; }
    size_t chunkCount() const { return theEntries.size(); }

    // Finds the chunk named aName (with its closing "!") and checks its header against the map:
    // LIM_ERR_MISSING when the map has no such chunk, LIM_ERR_CHUNK when the header disagrees.
    LimResult findChunk(std::string_view aName, Chunk& aChunk) const;
    // Reads aSize bytes at anOffset of a chunk's data.
    LimResult readData(const Chunk& aChunk, uint64_t anOffset, void* aBuffer, size_t aSize) const;
    // The whole data of the chunk aName, when it is at most aLimit bytes (LIM_ERR_METADATA above).
    LimResult readChunk(std::string_view aName, uint64_t aLimit, std::vector<uint8_t>& aData) const;

private:
    struct Entry
    {
        uint64_t theOffset = 0; // of the chunk header
        uint64_t theSize = 0;   // of the chunk data
        uint64_t theLimit = 0;  // where the next chunk (or the map) starts
    };

    bool readAt(uint64_t anOffset, void* aBuffer, size_t aSize) const;
    LimResult checkSignature(uint64_t& anEnd);
    LimResult readMap(uint64_t aFirstChunk);
    LimResult parseMap(const std::vector<uint8_t>& aMap, uint64_t aFirstChunk, uint64_t aMapOffset);

    int theFd = -1;
    uint64_t theFileSize = 0;
    std::unordered_map<std::string, Entry> theEntries;
};

} // namespace nd2
