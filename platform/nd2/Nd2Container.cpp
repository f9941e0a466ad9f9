/*
 * Opens an ND2 file read-only and checks its whole chunk container before any chunk is read. open
 * first checks that the file is a regular file, then checkSignature, then readMap, which hands the
 * map's bytes to parseMap. parseMap fills theEntries, mapping each chunk name to its header
 * offset, data size and limit. findChunk later checks a chunk's header against its entry, and
 * readData and readChunk read only inside that chunk's data. Every file access goes through
 * readAt's positioned reads, which never move a shared file offset.
 */
#include "Nd2Container.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nd2 {

namespace {

// The first box of a JPEG 2000 file, with which the oldest ND2 files begin.
constexpr uint8_t kJpeg2000Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// strnlen stops at aSize, so a name field without a terminating zero is never overrun; the view
// ends at the first zero byte or after aSize bytes.
std::string_view textUpToNul(const uint8_t* aBytes, size_t aSize)
{
    const auto* text = reinterpret_cast<const char*>(aBytes);
    return std::string_view(text, strnlen(text, aSize));
}

} // namespace

// open's failing returns after a successful ::open leave theFd set, so the descriptor is closed
// here in those cases too.
Container::~Container()
{
    if (theFd >= 0)
        ::close(theFd);
}

// pread may return fewer bytes than asked. A 40-byte read answered with 16 and then 24 bytes still
// succeeds, EINTR is retried, and a zero return (end of file) or another error gives false.
bool Container::readAt(uint64_t anOffset, void* aBuffer, size_t aSize) const
{
    auto* target = static_cast<uint8_t*>(aBuffer);
    while (aSize > 0) {
        const ssize_t got = ::pread(theFd, target, aSize, off_t(anOffset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        target += got;
        anOffset += uint64_t(got);
        aSize -= size_t(got);
    }
    return true;
}

LimResult Container::open(const std::string& aLocalPath)
{
    theFd = ::open(aLocalPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (theFd < 0)
        return LIM_ERR_OPEN;
    struct stat status;
    // Only a regular file has a size to check against; a pipe or a device could block for ever.
    if (::fstat(theFd, &status) != 0 || !S_ISREG(status.st_mode))
        return LIM_ERR_OPEN;
    // theFileSize is the bound that every later fits check on file offsets uses.
    theFileSize = uint64_t(status.st_size);
    uint64_t firstChunk = 0;
    if (const LimResult result = checkSignature(firstChunk))
        return result;
    return readMap(firstChunk);
}

// On success anEnd is the offset just past the signature chunk's data, where named chunks may
// begin.
LimResult Container::checkSignature(uint64_t& anEnd)
{
    uint8_t header[kChunkHeaderSize];
    // A file shorter than the 12 signature bytes skips this test and is judged by the chunk header
    // below instead.
    if (theFileSize >= sizeof(kJpeg2000Signature)) {
        if (!readAt(0, header, sizeof(kJpeg2000Signature)))
            return LIM_ERR_READ;
        if (std::memcmp(header, kJpeg2000Signature, sizeof(kJpeg2000Signature)) == 0)
            return LIM_ERR_JPEG2000;
    }
    if (theFileSize < kChunkHeaderSize)
        return LIM_ERR_NOT_ND2;
    if (!readAt(0, header, sizeof(header)))
        return LIM_ERR_READ;
    const uint32_t nameLength = readU32(header + 4);
    const uint64_t dataLength = readU64(header + 8);
    if (readU32(header) != kChunkMagic || nameLength < kSignatureChunkName.size() || nameLength > kMaxChunkNameLength ||
        !fits(kChunkHeaderSize, nameLength, theFileSize))
        return LIM_ERR_NOT_ND2;
    uint8_t name[kSignatureChunkName.size() + 1] = {};
    // At most one byte beyond the expected name is read. A zero there (padding) ends the view at
    // the name, and any other byte makes the comparison fail. For example, a 40-byte field with
    // zero padding reads 33 bytes and matches.
    const size_t compared = std::min<size_t>(nameLength, sizeof(name));
    if (!readAt(kChunkHeaderSize, name, compared))
        return LIM_ERR_READ;
    if (textUpToNul(name, compared) != kSignatureChunkName)
        return LIM_ERR_NOT_ND2;
    const uint64_t dataOffset = kChunkHeaderSize + nameLength;
    if (!fits(dataOffset, dataLength, theFileSize))
        return LIM_ERR_TRUNCATED;
    uint8_t version[kMaxVersionLength] = {};
    // At most 256 bytes of the version are read; shorter data gives a shorter read.
    const size_t versionLength = size_t(std::min(dataLength, kMaxVersionLength));
    if (!readAt(dataOffset, version, versionLength))
        return LIM_ERR_READ;
    // Version 3 brought the metadata encoding this reader decodes; earlier containers differ.
    if (!textUpToNul(version, versionLength).starts_with("Ver3."))
        return LIM_ERR_VERSION;
    anEnd = dataOffset + dataLength;
    return LIM_OK;
}

LimResult Container::readMap(uint64_t aFirstChunk)
{
    // The 40-byte tail must lie wholly after the signature chunk, so a file with nothing beyond it
    // is truncated.
    if (!fits(aFirstChunk, kTailSize, theFileSize))
        return LIM_ERR_TRUNCATED;
    uint8_t tail[kTailSize];
    if (!readAt(theFileSize - kTailSize, tail, sizeof(tail)))
        return LIM_ERR_READ;
    if (std::memcmp(tail, kMapSignature.data(), kMapSignature.size()) != 0)
        return LIM_ERR_TRUNCATED;
    const uint64_t mapOffset = readU64(tail + kMapSignature.size());
    uint8_t header[kChunkHeaderSize];
    // The map chunk must start after the signature chunk and have a whole header inside the file.
    if (mapOffset < aFirstChunk || !fits(mapOffset, kChunkHeaderSize, theFileSize))
        return LIM_ERR_CHUNK_MAP;
    if (!readAt(mapOffset, header, sizeof(header)))
        return LIM_ERR_READ;
    const uint32_t nameLength = readU32(header + 4);
    const uint64_t dataLength = readU64(header + 8);
    const uint64_t dataOffset = mapOffset + kChunkHeaderSize + nameLength;
    if (readU32(header) != kChunkMagic || nameLength < kMapChunkName.size() || nameLength > kMaxChunkNameLength ||
        !fits(mapOffset + kChunkHeaderSize, nameLength, theFileSize) || !fits(dataOffset, dataLength, theFileSize) ||
        dataLength > kMaxMapSize)
        return LIM_ERR_CHUNK_MAP;
    uint8_t name[kMapChunkName.size() + 1] = {};
    const size_t compared = std::min<size_t>(nameLength, sizeof(name));
    if (!readAt(mapOffset + kChunkHeaderSize, name, compared))
        return LIM_ERR_READ;
    if (textUpToNul(name, compared) != kMapChunkName)
        return LIM_ERR_CHUNK_MAP;
    // dataLength was checked against kMaxMapSize (256 MiB) above, so this allocation is bounded.
    std::vector<uint8_t> map;
    try {
        map.resize(size_t(dataLength));
    } catch (const std::bad_alloc&) {
        return LIM_ERR_MEMORY;
    }
    if (!readAt(dataOffset, map.data(), map.size()))
        return LIM_ERR_READ;
    return parseMap(map, aFirstChunk, mapOffset);
}

// Each map entry is a name ending in '!' followed by a u64 offset and a u64 size. The map
// signature ends the list, and reaching the end of the data without it is an error.
LimResult Container::parseMap(const std::vector<uint8_t>& aMap, uint64_t aFirstChunk, uint64_t aMapOffset)
{
    const uint8_t* data = aMap.data();
    const size_t size = aMap.size();
    size_t pos = 0;
    bool closed = false;
    while (pos < size) {
        if (size - pos >= kMapSignature.size() &&
            std::memcmp(data + pos, kMapSignature.data(), kMapSignature.size()) == 0) {
            closed = true;
            break;
        }
        // A name longer than 1024 bytes has no '!' within the searched range and is rejected.
        const size_t searched = std::min(size - pos, kMaxEntryNameLength);
        const auto* bang = static_cast<const uint8_t*>(std::memchr(data + pos, '!', searched));
        if (!bang)
            return LIM_ERR_CHUNK_MAP;
        const size_t nameEnd = size_t(bang - data) + 1;
        // The 16 bytes of offset and size must follow the '!'.
        if (size - nameEnd < 16)
            return LIM_ERR_CHUNK_MAP;
        std::string name(reinterpret_cast<const char*>(data + pos), nameEnd - pos);
        Entry entry;
        entry.theOffset = readU64(data + nameEnd);
        entry.theSize = readU64(data + nameEnd + 8);
        pos = nameEnd + 16;
        // Every chunk lies between the signature chunk and the map, its header and name included.
        const uint64_t least = kChunkHeaderSize + name.size();
        // The entry's header, name and data must lie between the end of the signature chunk and
        // the start of the map. The checks are split so that no sum can overflow.
        if (entry.theOffset < aFirstChunk || !fits(entry.theOffset, least, aMapOffset) ||
            !fits(entry.theOffset + least, entry.theSize, aMapOffset))
            return LIM_ERR_CHUNK_MAP;
        try {
            // A name that appears twice in the map is rejected.
            if (!theEntries.emplace(std::move(name), entry).second)
                return LIM_ERR_CHUNK_MAP;
        } catch (const std::bad_alloc&) {
            return LIM_ERR_MEMORY;
        }
    }
    if (!closed)
        return LIM_ERR_CHUNK_MAP;

    // No two chunks may share bytes: each ends (at least by what the map says) before the next
    // begins, and that start is the limit its header is checked against when it is read.
    std::vector<std::pair<const std::string*, Entry*>> byOffset;
    try {
        byOffset.reserve(theEntries.size());
    } catch (const std::bad_alloc&) {
        return LIM_ERR_MEMORY;
    }
    for (auto& [name, entry] : theEntries)
        byOffset.emplace_back(&name, &entry);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const auto& a, const auto& b) { return a.second->theOffset < b.second->theOffset; });
    for (size_t i = 0; i < byOffset.size(); ++i) {
        Entry& entry = *byOffset[i].second;
        // The last chunk in offset order is limited by the map. Example: chunks at 100 and 300
        // with the map at 500 give the first chunk a limit of 300. If it has a 20-byte name and
        // 200 bytes of data, 100+16+20+200 = 336 > 300, so the map is refused.
        entry.theLimit = i + 1 < byOffset.size() ? byOffset[i + 1].second->theOffset : aMapOffset;
        if (entry.theOffset + kChunkHeaderSize + byOffset[i].first->size() + entry.theSize > entry.theLimit)
            return LIM_ERR_CHUNK_MAP;
    }
    return LIM_OK;
}

LimResult Container::findChunk(std::string_view aName, Chunk& aChunk) const
{
    const auto found = theEntries.find(std::string(aName));
    if (found == theEntries.end())
        return LIM_ERR_MISSING;
    const Entry& entry = found->second;
    uint8_t header[kChunkHeaderSize];
    if (!readAt(entry.theOffset, header, sizeof(header)))
        return LIM_ERR_READ;
    const uint32_t nameLength = readU32(header + 4);
    const uint64_t dataOffset = entry.theOffset + kChunkHeaderSize + nameLength;
    // The header's data length must equal the map's size, and its data must end before the entry's
    // limit. A longer, padded header name is allowed.
    if (readU32(header) != kChunkMagic || nameLength < aName.size() || nameLength > kMaxChunkNameLength ||
        readU64(header + 8) != entry.theSize || !fits(dataOffset, entry.theSize, entry.theLimit))
        return LIM_ERR_CHUNK;
    // The header's name is the map's, perhaps padded with zeros.
    std::string name(std::min<size_t>(nameLength, aName.size() + 1), '\0');
    if (!readAt(entry.theOffset + kChunkHeaderSize, name.data(), name.size()))
        return LIM_ERR_READ;
    if (std::string_view(name.c_str()) != aName)
        return LIM_ERR_CHUNK;
    aChunk.theDataOffset = dataOffset;
    aChunk.theDataSize = entry.theSize;
    return LIM_OK;
}

LimResult Container::readData(const Chunk& aChunk, uint64_t anOffset, void* aBuffer, size_t aSize) const
{
    // anOffset and aSize are relative to the chunk's data and must stay inside it.
    if (!fits(anOffset, aSize, aChunk.theDataSize))
        return LIM_ERR_CHUNK;
    return readAt(aChunk.theDataOffset + anOffset, aBuffer, aSize) ? LIM_OK : LIM_ERR_READ;
}

LimResult Container::readChunk(std::string_view aName, uint64_t aLimit, std::vector<uint8_t>& aData) const
{
    Chunk chunk;
    if (const LimResult result = findChunk(aName, chunk))
        return result;
    // The size is checked against aLimit before any allocation, so an oversized chunk costs no
    // memory.
    if (chunk.theDataSize > aLimit)
        return LIM_ERR_METADATA;
    try {
        aData.resize(size_t(chunk.theDataSize));
    } catch (const std::bad_alloc&) {
        return LIM_ERR_MEMORY;
    }
    return readData(chunk, 0, aData.data(), aData.size());
}

} // namespace nd2
