#include "VnImageClaim.h"

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace VnImageClaim {

qint64 MemorySource::read(qint64 anOffset, char* aBuffer, qint64 aLength) const
{
    if (anOffset < 0 || aLength <= 0 || anOffset >= theSize)
        return 0;
    const qint64 count = std::min(aLength, theSize - anOffset);
    std::memcpy(aBuffer, theData + anOffset, size_t(count));
    return count;
}

FileSource::FileSource(const QString& aPath) : theFile(aPath)
{
    if (theFile.open(QIODevice::ReadOnly))
        theSize = theFile.size();
}

qint64 FileSource::read(qint64 anOffset, char* aBuffer, qint64 aLength) const
{
    constexpr qint64 BLOCK = 16384;
    if (anOffset < 0 || aLength <= 0 || anOffset >= theSize)
        return 0;
    const qint64 count = std::min(aLength, theSize - anOffset);
    if (anOffset < theBlockStart || anOffset + count > theBlockStart + theBlock.size()) {
        if (count > BLOCK)
            return theFile.seek(anOffset) ? std::max<qint64>(theFile.read(aBuffer, count), 0) : 0;
        theBlock.resize(qsizetype(std::min(BLOCK, theSize - anOffset)));
        const qint64 read = theFile.seek(anOffset) ? theFile.read(theBlock.data(), theBlock.size()) : -1;
        theBlock.resize(qsizetype(std::max<qint64>(read, 0)));
        theBlockStart = anOffset;
    }
    const qint64 served = std::clamp<qint64>(theBlockStart + theBlock.size() - anOffset, 0, count);
    std::memcpy(aBuffer, theBlock.constData() + (anOffset - theBlockStart), size_t(served));
    return served;
}

namespace {

using Wide = unsigned __int128;

// Decoded bytes beyond a ratio's bound that are let through all the same: small pictures and the
// rounding of rows never matter, only claims of many times what the file holds.
constexpr Wide SLACK = 4096;

// The best ratios of the codings, decoded bytes to coded bytes. Deflate: a 258-byte match in two
// bits. LZW (12-bit codes at most): a string of at most 4096 bytes in at least nine bits. PackBits:
// 128 bytes in two. PCX: 63 bytes in two. Sun raster: 256 bytes in three. Dr. Halo: 127 in two.
constexpr quint64 DEFLATE = 1032;
constexpr quint64 LZW = 3641;
constexpr quint64 PACKBITS = 64;
constexpr quint64 PCX_RUNS = 32;
constexpr quint64 RAS_RUNS = 86;
constexpr quint64 CUT_RUNS = 64;
// Huffman-coded JPEG: every scan spends at least a bit on each block of a component, and the
// coarsest component's blocks cover at most 32 x 32 pixels: 8192 pixels a byte.
constexpr quint64 JPEG_PIXELS = 8192;

bool withinRatio(Wide aDecoded, quint64 aCoded, quint64 aRatio)
{
    return aDecoded <= Wide(aCoded) * aRatio + SLACK;
}

Wide rowBytes(quint64 aWidth, quint64 aBits)
{
    return (Wide(aWidth) * aBits + 7) / 8;
}

// Reads numbers of either byte order from a source; a read past the end gives nothing.
class Bytes
{
public:
    Bytes(const Source& aSource, bool aLittle) : theSource(aSource), theLittle(aLittle) {}
    void setLittle(bool aLittle) { theLittle = aLittle; }
    std::optional<quint64> number(qint64 anOffset, int aWidth) const
    {
        std::array<uchar, 8> b{};
        if (theSource.read(anOffset, reinterpret_cast<char*>(b.data()), aWidth) != aWidth)
            return std::nullopt;
        quint64 value = 0;
        for (int i = 0; i < aWidth; ++i)
            value |= quint64(b[size_t(theLittle ? i : aWidth - 1 - i)]) << (8 * i);
        return value;
    }
    std::optional<quint64> u8(qint64 anOffset) const { return number(anOffset, 1); }
    std::optional<quint64> u16(qint64 anOffset) const { return number(anOffset, 2); }
    std::optional<quint64> u32(qint64 anOffset) const { return number(anOffset, 4); }
    std::optional<quint64> u64(qint64 anOffset) const { return number(anOffset, 8); }

private:
    const Source& theSource;
    bool theLittle;
};

// Walks a run-length stream from an offset, a block of the source at a time.
class Stream
{
public:
    Stream(const Source& aSource, qint64 anOffset) : theSource(aSource), thePosition(anOffset) {}
    bool byte(quint8& aByte)
    {
        if (theNext == theEnd && !fill())
            return false;
        aByte = quint8(theBuffer[size_t(theNext++)]);
        return true;
    }
    bool skip(quint64 aCount)
    {
        const quint64 buffered = quint64(theEnd - theNext);
        if (aCount <= buffered) {
            theNext += qint64(aCount);
            return true;
        }
        thePosition += qint64(aCount - buffered);
        theNext = theEnd = 0;
        return thePosition <= theSource.size();
    }

private:
    bool fill()
    {
        theEnd = theSource.read(thePosition, theBuffer.data(), qint64(theBuffer.size()));
        theNext = 0;
        thePosition += theEnd;
        return theEnd > 0;
    }

    const Source& theSource;
    qint64 thePosition;
    // Left unset: only what a read filled is looked at.
    std::array<char, 4096> theBuffer;
    qint64 theNext = 0;
    qint64 theEnd = 0;
};

// --- BMP -----------------------------------------------------------------------------------------

// Run-length bitmaps (8 or 4 bits a pixel) are walked code by code: the stream holds its picture
// when it reaches its end-of-bitmap code or its last row. An end-of-bitmap code may come early (the
// rest is background), so such a bitmap has no ratio to check.
bool bmpRunsHold(const Source& aSource, qint64 aStart, qint64 aWidth, qint64 aHeight, bool aFourBits)
{
    Stream stream(aSource, aStart);
    qint64 x = 0;
    qint64 y = 0;
    while (y < aHeight) {
        quint8 count = 0;
        quint8 code = 0;
        if (!stream.byte(count) || !stream.byte(code))
            return y == aHeight - 1 && x >= aWidth; // the last row is whole without its end code
        if (count > 0) {
            x += count;
            continue;
        }
        switch (code) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap
            return true;
        case 2: { // delta
            quint8 dx = 0;
            quint8 dy = 0;
            if (!stream.byte(dx) || !stream.byte(dy))
                return false;
            x += dx;
            y += dy;
            break;
        }
        default: { // a literal run, padded to two bytes
            const quint64 bytes = aFourBits ? (code + 1) / 2 : code;
            if (!stream.skip(bytes + (bytes & 1)))
                return false;
            x += code;
            break;
        }
        }
    }
    return true;
}

bool bmpHolds(const Source& aSource)
{
    const Bytes b(aSource, true);
    const auto offset = b.u32(10);
    const auto headerSize = b.u32(14);
    if (!offset || !headerSize)
        return true;
    qint64 width = 0;
    qint64 height = 0;
    quint64 bits = 0;
    quint64 compression = 0;
    if (*headerSize == 12) {
        const auto w = b.u16(18), h = b.u16(20), c = b.u16(24);
        if (!w || !h || !c)
            return true;
        width = qint64(*w);
        height = qint64(*h);
        bits = *c;
    } else if (*headerSize >= 40) {
        const auto w = b.u32(18), h = b.u32(22), c = b.u16(28), z = b.u32(30);
        if (!w || !h || !c || !z)
            return true;
        width = qint32(quint32(*w));
        height = std::abs(qint64(qint32(quint32(*h)))); // negative: rows top-down
        bits = *c;
        compression = *z;
    } else {
        return true;
    }
    if (width <= 0 || height <= 0 || bits == 0)
        return true;
    // The pixels begin at the offset the file header gives, never inside the headers.
    const qint64 start = std::max<qint64>(qint64(*offset), 14 + qint64(*headerSize));
    switch (compression) {
    case 0: // BI_RGB
    case 3: // BI_BITFIELDS
    case 6: // BI_ALPHABITFIELDS
        if (compression == 3 && bits != 16 && bits != 32)
            return true; // an OS/2 bitmap's Huffman coding
        return Wide(start) + (Wide(width) * bits + 31) / 32 * 4 * Wide(height) <= Wide(aSource.size());
    case 1: // BI_RLE8
        return bits != 8 || bmpRunsHold(aSource, start, width, height, false);
    case 2: // BI_RLE4
        return bits != 4 || bmpRunsHold(aSource, start, width, height, true);
    default:
        return true;
    }
}

// --- Targa ---------------------------------------------------------------------------------------

bool targaHolds(const Source& aSource)
{
    const Bytes b(aSource, true);
    const auto idLength = b.u8(0), mapType = b.u8(1), type = b.u8(2), mapLength = b.u16(5), mapBits = b.u8(7),
               width = b.u16(12), height = b.u16(14), bits = b.u8(16);
    if (!idLength || !mapType || !type || !mapLength || !mapBits || !width || !height || !bits)
        return true;
    const quint64 pixelBytes = (*bits + 7) / 8;
    const quint64 pixels = *width * *height;
    if (pixelBytes == 0 || pixels == 0)
        return true;
    const qint64 start = qint64(18 + *idLength + (*mapType == 1 ? *mapLength * ((*mapBits + 7) / 8) : 0));
    switch (*type) {
    case 1: // colour-mapped, true-colour and grey, uncompressed
    case 2:
    case 3:
        return Wide(start) + Wide(pixels) * pixelBytes <= Wide(aSource.size());
    case 9: // the same run-length coded: a packet of up to 128 pixels, repeated or literal
    case 10:
    case 11: {
        // The loader reads the stream through a cache of the bytes a row has on average. One smaller
        // than a pixel makes it read a pixel past the cache's end and lose its place in the stream;
        // it then writes pixels wherever the bytes it takes for packets say, past the picture's end.
        if ((aSource.size() - start) / qint64(*height) < qint64(pixelBytes))
            return false;
        Stream stream(aSource, start);
        quint64 done = 0;
        while (done < pixels) {
            quint8 packet = 0;
            if (!stream.byte(packet))
                return false;
            const quint64 count = (packet & 0x7F) + 1;
            if (!stream.skip(packet & 0x80 ? pixelBytes : count * pixelBytes))
                return false;
            done += count;
        }
        // The loader writes a last packet that runs past the picture's last pixel beyond the end of
        // the picture's memory.
        return done == pixels;
    }
    default:
        return true;
    }
}

// --- TIFF ----------------------------------------------------------------------------------------

// The first directory (the picture FreeImage loads) of a classic or big TIFF: each strip or tile
// must lie in the file, an uncompressed one must hold its rows, a compressed one must not beat its
// coding's ratio.
class TiffDirectory
{
public:
    explicit TiffDirectory(const Source& aSource) : theSource(aSource), theBytes(aSource, true) {}

    // False when the directory cannot be read; then FreeImage's reader decides.
    bool read()
    {
        char order[2];
        if (theSource.read(0, order, 2) != 2 || order[0] != order[1] || (order[0] != 'I' && order[0] != 'M'))
            return false;
        theLittle = order[0] == 'I';
        theBytes.setLittle(theLittle);
        const auto magic = theBytes.u16(2);
        if (magic == 42u) {
            const auto first = theBytes.u32(4);
            return first && readEntries(*first, false);
        }
        if (magic == 43u) {
            const auto first = theBytes.u64(8);
            return theBytes.u16(4) == 8u && first && readEntries(*first, true);
        }
        return false;
    }

    std::vector<quint64> values(quint16 aTag) const
    {
        for (const Entry& e : theEntries)
            if (e.tag == aTag)
                return e.values;
        return {};
    }
    quint64 value(quint16 aTag, quint64 aDefault) const
    {
        const std::vector<quint64> v = values(aTag);
        return v.empty() ? aDefault : v.front();
    }

private:
    struct Entry
    {
        quint16 tag;
        std::vector<quint64> values;
    };

    bool readEntries(quint64 anOffset, bool aBig)
    {
        const int countWidth = aBig ? 8 : 2;
        const int entrySize = aBig ? 20 : 12;
        const int inlineSize = aBig ? 8 : 4;
        const auto count = theBytes.number(qint64(anOffset), countWidth);
        if (!count || Wide(anOffset) + countWidth + Wide(*count) * entrySize > Wide(theSource.size()))
            return false;
        for (quint64 i = 0; i < *count; ++i) {
            const qint64 at = qint64(anOffset) + countWidth + qint64(i) * entrySize;
            const quint16 tag = quint16(*theBytes.u16(at));
            if (!wanted(tag))
                continue;
            const quint64 type = *theBytes.u16(at + 2);
            const quint64 number = *theBytes.number(at + 4, aBig ? 8 : 4);
            const int width = type == 3 ? 2 : type == 4 || type == 13 ? 4 : type == 16 || type == 18 ? 8 : 0;
            if (width == 0 || number == 0)
                return false;
            qint64 first = at + 4 + (aBig ? 8 : 4);
            if (Wide(number) * width > Wide(inlineSize)) {
                const auto where = theBytes.number(first, aBig ? 8 : 4);
                if (!where || Wide(*where) + Wide(number) * width > Wide(theSource.size()))
                    return false;
                first = qint64(*where);
            }
            // One read for the whole array: a picture may have thousands of strips.
            std::vector<char> raw(size_t(number) * size_t(width));
            if (theSource.read(first, raw.data(), qint64(raw.size())) != qint64(raw.size()))
                return false;
            const MemorySource array(raw.data(), qint64(raw.size()));
            Bytes arrayBytes(array, theLittle);
            Entry entry{tag, {}};
            entry.values.reserve(size_t(number));
            for (quint64 k = 0; k < number; ++k)
                entry.values.push_back(*arrayBytes.number(qint64(k) * width, width));
            theEntries.push_back(std::move(entry));
        }
        return true;
    }

    static bool wanted(quint16 aTag)
    {
        static constexpr quint16 tags[] = {256, 257, 258, 259, 262, 273, 277, 278, 279, 284, 322, 323, 324, 325};
        return std::find(std::begin(tags), std::end(tags), aTag) != std::end(tags);
    }

    const Source& theSource;
    Bytes theBytes;
    bool theLittle = true;
    std::vector<Entry> theEntries;
};

bool tiffHolds(const Source& aSource)
{
    TiffDirectory directory(aSource);
    if (!directory.read())
        return true;
    const quint64 width = directory.value(256, 0);
    const quint64 height = directory.value(257, 0);
    const std::vector<quint64> sampleBits = directory.values(258);
    const quint64 bits = sampleBits.empty() ? 1 : *std::max_element(sampleBits.begin(), sampleBits.end());
    const quint64 compression = directory.value(259, 1);
    const quint64 samples = directory.value(277, 1);
    const bool planes = directory.value(284, 1) == 2;
    const bool tiled = !directory.values(324).empty();
    const std::vector<quint64> offsets = directory.values(tiled ? 324 : 273);
    const std::vector<quint64> counts = directory.values(tiled ? 325 : 279);
    if (width == 0 || height == 0 || offsets.empty() || samples == 0)
        return true;
    const quint64 chunkSamples = planes ? 1 : samples;
    // YCbCr pixels may share their colour samples: fewer bytes than the rows' samples.
    const bool subsampled = directory.value(262, 0) == 6;

    // Each chunk's decoded bytes and rows.
    quint64 chunkWidth = width;
    quint64 chunkRows = std::min(directory.value(278, height), height);
    quint64 stripsPerPlane = 1;
    if (tiled) {
        chunkWidth = directory.value(322, 0);
        chunkRows = directory.value(323, 0);
    } else if (chunkRows > 0) {
        stripsPerPlane = (height + chunkRows - 1) / chunkRows;
    }
    if (chunkWidth == 0 || chunkRows == 0)
        return true;
    const Wide chunkRowBytes = rowBytes(chunkWidth, bits * chunkSamples);

    const quint64 size = quint64(aSource.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        quint64 rows = chunkRows;
        if (!tiled) {
            const quint64 first = (i % stripsPerPlane) * chunkRows;
            rows = first < height ? std::min(chunkRows, height - first) : 0;
        }
        const Wide decoded = chunkRowBytes * rows;
        if (compression == 1 && !subsampled) {
            // libtiff reads an uncompressed strip's rows wherever its byte count stands.
            if (Wide(offsets[i]) + decoded > size)
                return false;
            continue;
        }
        if (i >= counts.size())
            continue;
        if (compression == 1) {
            if (Wide(offsets[i]) + counts[i] > size)
                return false;
            continue;
        }
        if (Wide(offsets[i]) + counts[i] > size)
            return false;
        if (subsampled)
            continue;
        switch (compression) {
        case 2: // CCITT: at least a bit a row
        case 3:
        case 4:
            if (Wide(rows) > Wide(counts[i]) * 8 + 8)
                return false;
            break;
        case 5:
            if (!withinRatio(decoded, counts[i], LZW))
                return false;
            break;
        case 8:
        case 32946:
            if (!withinRatio(decoded, counts[i], DEFLATE))
                return false;
            break;
        case 32773:
            if (!withinRatio(decoded, counts[i], PACKBITS))
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// The first value of a directory entry of an integer type, as the TIFF library reads a number field:
// of any width, signed ones only when not negative. None for other types, or when it is not there.
std::optional<quint64> tiffFirstNumber(const Bytes& aBytes, qint64 anEntry, bool aBig)
{
    const auto type = aBytes.u16(anEntry + 2);
    const auto count = aBytes.number(anEntry + 4, aBig ? 8 : 4);
    if (!type || !count || *count == 0)
        return std::nullopt;
    // The widths of the integer types by number: bytes 1, shorts 3, longs 4, their signed kinds 6, 8
    // and 9, and the big TIFF's 16 and 17.
    static constexpr int widths[] = {0, 1, 0, 2, 4, 0, 1, 0, 2, 4, 0, 0, 0, 0, 0, 0, 8, 8};
    const int width = *type < std::size(widths) ? widths[*type] : 0;
    if (width == 0)
        return std::nullopt;
    const bool isSigned = *type == 6 || *type == 8 || *type == 9 || *type == 17;
    const int valueField = aBig ? 8 : 4;
    qint64 at = anEntry + 4 + valueField;
    if (Wide(*count) * width > Wide(valueField)) {
        const auto where = aBytes.number(at, valueField);
        if (!where || *where > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        at = qint64(*where);
    }
    const auto value = aBytes.number(at, width);
    if (!value || (isSigned && (*value >> (8 * width - 1)) != 0))
        return std::nullopt;
    return value;
}

// The loader copies a picture of several samples a pixel through a fixed set of pixel sizes and
// stops the program on any other: samples under a byte in more than four channels make one. The
// two fields are looked up in the first directory alone, entry by entry, as the TIFF library finds
// them even in a directory whose other entries are damaged (the first of a repeated field counts),
// whatever integer type they are stored as.
bool tiffHasKnownLayout(const Source& aSource)
{
    const auto order = Bytes(aSource, true).u16(0);
    if (!order || (*order != 0x4949 && *order != 0x4D4D))
        return true;
    const Bytes b(aSource, *order == 0x4949);
    const auto magic = b.u16(2);
    if (magic != 42u && magic != 43u)
        return true;
    const bool big = magic == 43u;
    const int countWidth = big ? 8 : 2;
    const int entrySize = big ? 20 : 12;
    const auto offset = big ? b.u64(8) : b.u32(4);
    const auto count =
        offset && *offset <= quint64(aSource.size()) ? b.number(qint64(*offset), countWidth) : std::nullopt;
    if (!count)
        return true;
    std::optional<quint64> bits;
    std::optional<quint64> samples;
    bool bitsSeen = false;
    bool samplesSeen = false;
    for (quint64 i = 0; i < *count && !(bitsSeen && samplesSeen); ++i) {
        const Wide at = Wide(*offset) + countWidth + Wide(i) * entrySize;
        if (at + entrySize > Wide(aSource.size()))
            break;
        const auto tag = b.u16(qint64(at));
        if (*tag == 277 && !samplesSeen) {
            samplesSeen = true;
            samples = tiffFirstNumber(b, qint64(at), big);
        } else if (*tag == 258 && !bitsSeen) {
            bitsSeen = true;
            bits = tiffFirstNumber(b, qint64(at), big);
        }
    }
    return bits.value_or(1) >= 8 || samples.value_or(1) <= 4;
}

// --- PNG -----------------------------------------------------------------------------------------

bool pngHolds(const Source& aSource)
{
    const Bytes b(aSource, false);
    const auto width = b.u32(16), height = b.u32(20), depth = b.u8(24), colour = b.u8(25);
    if (!width || !height || !depth || !colour)
        return true;
    static constexpr int channels[] = {1, 0, 3, 1, 2, 0, 4};
    if (*colour >= std::size(channels) || channels[*colour] == 0)
        return true;
    // Every row is its filter byte and its samples, deflated.
    const Wide filtered = Wide(*height) * (1 + rowBytes(*width, *depth * quint64(channels[*colour])));
    return withinRatio(filtered, quint64(aSource.size()), DEFLATE);
}

// --- JPEG ----------------------------------------------------------------------------------------

bool jpegHolds(const Source& aSource)
{
    const Bytes b(aSource, false);
    qint64 at = 2;
    // The markers up to the frame header; any other marker has a length.
    for (int markers = 0; markers < 1024; ++markers) {
        auto prefix = b.u8(at);
        while (prefix == 0xFFu && b.u8(at + 1) == 0xFFu)
            ++at;
        const auto marker = b.u8(at + 1);
        if (prefix != 0xFFu || !marker)
            return true;
        const quint64 m = *marker;
        const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (frame) {
            const auto height = b.u16(at + 5), width = b.u16(at + 7), components = b.u8(at + 9);
            if (!height || !width || !components)
                return true;
            const Wide pixels = Wide(*width) * *height;
            if (m >= 0xC9)
                return true;            // arithmetic coding can reach any ratio
            if (m == 0xC3 || m == 0xC7) // lossless: at least a bit a sample
                return pixels * *components <= Wide(aSource.size()) * 8 + SLACK;
            return withinRatio(pixels, quint64(aSource.size()), JPEG_PIXELS);
        }
        if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
            at += 2;
            continue;
        }
        const auto length = b.u16(at + 2);
        if (!length || m == 0xDA || m == 0xD9)
            return true; // no frame header before the data
        at += 2 + qint64(*length);
    }
    return true;
}

// --- Icons ---------------------------------------------------------------------------------------

// The bytes of a source from an offset on, as a source of their own.
class TailSource : public Source
{
public:
    TailSource(const Source& aSource, qint64 anOffset) : theSource(aSource), theOffset(anOffset) {}
    qint64 size() const override { return std::max<qint64>(theSource.size() - theOffset, 0); }
    qint64 read(qint64 anOffset, char* aBuffer, qint64 aLength) const override
    {
        return theSource.read(theOffset + anOffset, aBuffer, aLength);
    }

private:
    const Source& theSource;
    qint64 theOffset;
};

// The loader reads an icon's directory whole, then the first icon's picture at the offset its
// entry gives: a directory cut short leaves entries of whatever memory held (offsets and sizes of
// any value), and a picture that lies past the end is made up. A picture coded as PNG is checked as
// a PNG of its own.
bool iconHolds(const Source& aSource)
{
    const Bytes b(aSource, true);
    const auto count = b.u16(4);
    if (!count || *count == 0)
        return false;
    const qint64 directory = 6 + 16 * qint64(*count);
    const auto offset = b.u32(6 + 12);
    if (directory > aSource.size() || !offset || qint64(*offset) < directory)
        return false;
    const qint64 start = qint64(*offset);
    // The whole signature, as the loader asks it: a picture that starts with part of it is read as
    // a bitmap.
    if (b.u64(start) == 0x0a1a0a0d474e5089) // "\x89PNG\r\n\x1a\n", read little-endian
        return pngHolds(TailSource(aSource, start));
    // A bitmap's information header, its height counting the colour rows and the mask's.
    const auto headerSize = b.u32(start), w = b.u32(start + 4), h = b.u32(start + 8), c = b.u16(start + 14);
    if (!headerSize || !w || !h || !c || *headerSize < 40)
        return false;
    const qint64 width = qint32(quint32(*w));
    const qint64 rows = qint32(quint32(*h));
    // The loader takes a negative width or height as it stands and writes the picture beyond the
    // end of the memory it made for it.
    if (width < 0 || rows < 0)
        return false;
    // The same for a bit count that no icon has, which the loader lays out with pixels of the wrong
    // size.
    if (*c != 1 && *c != 4 && *c != 8 && *c != 16 && *c != 24 && *c != 32)
        return false;
    const qint64 height = rows / 2;
    if (width == 0 || height == 0)
        return true; // the loader refuses such a header itself
    const Wide colourRows = (Wide(width) * *c + 31) / 32 * 4 * Wide(height);
    return Wide(start) + *headerSize + colourRows <= Wide(aSource.size());
}

} // namespace

bool canHold(int aFormat, const Source& aSource, quint64 aWidth, quint64 aHeight, unsigned aBitsPerPixel)
{
    const quint64 size = quint64(std::max<qint64>(aSource.size(), 0));
    const Wide pixels = Wide(aWidth) * aHeight;
    const Wide stored = rowBytes(aWidth, aBitsPerPixel) * aHeight;
    switch (FREE_IMAGE_FORMAT(aFormat)) {
    case FIF_BMP:
        return bmpHolds(aSource);
    case FIF_TARGA:
        return targaHolds(aSource);
    case FIF_TIFF:
        return tiffHolds(aSource);
    case FIF_PNG:
        return pngHolds(aSource);
    case FIF_JPEG:
        return jpegHolds(aSource);
    case FIF_ICO:
        return iconHolds(aSource);
    // Uncompressed: the pixels' bytes themselves.
    case FIF_PBMRAW:
    case FIF_PGMRAW:
    case FIF_PPMRAW:
    case FIF_PFM:
        return stored <= size;
    // Text: at least a character a sample (a pixel for bitmaps and pixmaps).
    case FIF_PBM:
    case FIF_PGM:
    case FIF_XPM:
        return pixels <= size;
    case FIF_PPM:
        return pixels * 3 <= size;
    case FIF_PCX:
        return withinRatio(stored, size, PCX_RUNS);
    case FIF_RAS:
        return withinRatio(stored, size, RAS_RUNS);
    case FIF_CUT:
        return withinRatio(stored, size, CUT_RUNS);
    case FIF_PSD: // run-length or deflate
        return withinRatio(stored, size, DEFLATE);
    default:
        return true;
    }
}

bool hasKnownLayout(int aFormat, const Source& aSource)
{
    return FREE_IMAGE_FORMAT(aFormat) != FIF_TIFF || tiffHasKnownLayout(aSource);
}

} // namespace VnImageClaim
