/*
 * Decodes a buffer of lite-variant metadata into a tree of LiteItem records and offers lookups on
 * that tree. decodeLiteVariant runs a one-shot Decoder that walks the buffer with a single cursor.
 * decodeTop reads top-level items until the data ends or only zeros remain. decodeItem reads each
 * item's type and name, then dispatches on the type, and level recurses into nested items. One
 * item counter shared by the whole tree and a depth argument bound the work, and each read is
 * preceded by a has() check against the remaining bytes.
 */
#include "Nd2LiteVariant.h"

#include "Nd2Container.h"

#include <algorithm>
#include <bit>
#include <new>

namespace nd2 {

namespace {

// Holds a borrowed pointer to the buffer, so the buffer must outlive the decoder; each instance is
// meant for one decodeTop call, since thePos and theItems are never reset.
class Decoder
{
public:
    Decoder(const uint8_t* aData, size_t aSize) : theData(aData), theSize(aSize) {}

    LimResult decodeTop(std::vector<LiteItem>& anItems)
    {
        while (thePos < theSize) {
            // Once only zero bytes remain, for example trailing padding, decoding stops
            // successfully instead of reading a zero type, which decodeItem would reject.
            if (std::all_of(theData + thePos, theData + theSize, [](uint8_t b) { return b == 0; }))
                return LIM_OK;
            LiteItem item;
            // Top-level items start at depth 1, so with kMaxLiteDepth at 32 a level can open at
            // depths 1 through 31, and the deepest children sit at depth 32.
            if (const LimResult result = decodeItem(item, 1))
                return result;
            anItems.push_back(std::move(item));
        }
        return LIM_OK;
    }

private:
    // Written as a subtraction so that a huge aCount cannot overflow; this relies on thePos never
    // passing theSize, which every advance of thePos keeps by checking has() first.
    bool has(size_t aCount) const { return aCount <= theSize - thePos; }

    LimResult decodeItem(LiteItem& anItem, int aDepth)
    {
        // The counter grows before the check and covers every item in the tree, nested ones
        // included, so 2^20 + 1 items fail wherever they sit.
        if (++theItems > kMaxLiteItems || !has(2))
            return LIM_ERR_METADATA;
        // Remembered so that level can bound its stored length against the bytes from this item's
        // first byte onward.
        const size_t start = thePos;
        anItem.theType = theData[thePos];
        // A one-byte count of UTF-16 units, so a name spans at most 255 units, or 510 bytes.
        const size_t nameUnits = theData[thePos + 1];
        thePos += 2;
        if (!has(nameUnits * 2))
            return LIM_ERR_METADATA;
        anItem.theName = units(nameUnits);
        // The name's length counts its terminating zero.
        while (!anItem.theName.empty() && anItem.theName.back() == u'\0')
            anItem.theName.pop_back();
        switch (anItem.theType) {
        case LiteItem::Bool:
            return number(anItem, 1, false);
        case LiteItem::Int32:
            return number(anItem, 4, true);
        case LiteItem::UInt32:
            return number(anItem, 4, false);
        case LiteItem::Int64:
        case LiteItem::UInt64:
        case LiteItem::Double:
        case LiteItem::Pointer:
            return number(anItem, 8, false);
        case LiteItem::String:
            return string(anItem);
        case LiteItem::ByteArray:
            if (!has(8))
                return LIM_ERR_METADATA;
            // Only the size is kept; the bytes themselves are skipped after the bounds check.
            anItem.theBytesSize = size_t(readU64(theData + thePos));
            thePos += 8;
            if (!has(anItem.theBytesSize))
                return LIM_ERR_METADATA;
            thePos += anItem.theBytesSize;
            return LIM_OK;
        case LiteItem::Level:
            return level(anItem, start, aDepth);
        case LiteItem::Compressed:
            // Compressed content is not decoded, and its size is unknown here, so decoding of the
            // whole buffer stops.
            return LIM_ERR_COMPRESSED;
        default:
            return LIM_ERR_METADATA;
        }
    }

    std::u16string units(size_t aCount)
    {
        std::u16string text(aCount, u'\0');
        for (size_t i = 0; i < aCount; ++i, thePos += 2)
            text[i] = char16_t(theData[thePos] | theData[thePos + 1] << 8);
        return text;
    }

    LimResult number(LiteItem& anItem, size_t aBytes, bool aSigned)
    {
        if (!has(aBytes))
            return LIM_ERR_METADATA;
        const uint8_t* bytes = theData + thePos;
        uint64_t bits = aBytes == 1 ? bytes[0] : aBytes == 4 ? readU32(bytes) : readU64(bytes);
        // A 4-byte signed value is sign-extended to 64 bits: the stored bytes of -1 (0xFFFFFFFF)
        // become 0xFFFFFFFFFFFFFFFF, so int64_t(theBits) reads back -1. 8-byte values are kept as
        // stored.
        if (aSigned && aBytes == 4)
            bits = uint64_t(int64_t(int32_t(uint32_t(bits))));
        anItem.theBits = bits;
        thePos += aBytes;
        return LIM_OK;
    }

    // UTF-16 up to its terminating zero.
    LimResult string(LiteItem& anItem)
    {
        size_t length = 0;
        while (true) {
            // Each step demands room for one more unit, so a string with no terminator fails once
            // the data ends.
            if (!has((length + 1) * 2))
                return LIM_ERR_METADATA;
            if (theData[thePos + length * 2] == 0 && theData[thePos + length * 2 + 1] == 0)
                break;
            ++length;
        }
        anItem.theText = units(length);
        // Steps over the terminating zero unit, which units() does not consume.
        thePos += 2;
        return LIM_OK;
    }

    // Item count (u32) and length (u64), the items, then a table of one offset (u64) per item.
    // The items are read in order, so neither the length nor the offsets are needed beyond their
    // bounds.
    LimResult level(LiteItem& anItem, size_t aStart, int aDepth)
    {
        if (aDepth >= kMaxLiteDepth)
            return LIM_ERR_METADATA;
        if (!has(12))
            return LIM_ERR_METADATA;
        const uint32_t count = readU32(theData + thePos);
        const uint64_t length = readU64(theData + thePos + 4);
        thePos += 12;
        // Each item takes at least 3 bytes and an offset of 8.
        if (length > theSize - aStart || uint64_t(count) * 11 > theSize - thePos || count > kMaxLiteItems - theItems)
            return LIM_ERR_METADATA;
        // With the checks above, a level can declare at most one child per 11 remaining bytes (110
        // bytes allow 10), so this allocation stays in proportion to the data. Children are
        // decoded in place, and the vector never grows afterwards.
        try {
            anItem.theChildren.resize(count);
        } catch (const std::bad_alloc&) {
            return LIM_ERR_MEMORY;
        }
        for (LiteItem& child : anItem.theChildren) {
            if (const LimResult result = decodeItem(child, aDepth + 1))
                return result;
        }
        // The offset table follows the children and is skipped after the bounds check.
        if (!has(size_t(count) * 8))
            return LIM_ERR_METADATA;
        thePos += size_t(count) * 8;
        return LIM_OK;
    }

    const uint8_t* theData;
    size_t theSize;
    size_t thePos = 0;
    // Items decoded so far in the whole tree, compared with kMaxLiteItems by decodeItem and level.
    size_t theItems = 0;
};

} // namespace

// A linear search that returns the first match, so a later child with the same name is never
// found.
const LiteItem* LiteItem::child(std::u16string_view aName) const
{
    const auto found =
        std::find_if(theChildren.begin(), theChildren.end(), [&](const LiteItem& c) { return c.theName == aName; });
    return found == theChildren.end() ? nullptr : &*found;
}

std::optional<uint64_t> LiteItem::asUnsigned() const
{
    switch (theType) {
    case Int32:
    case Int64:
        // Int32 values were sign-extended when decoded, so a stored -5 is negative here and gives
        // nothing, while UInt32 values were zero-extended and always give a value.
        if (int64_t(theBits) < 0)
            return std::nullopt;
        return theBits;
    case UInt32:
    case UInt64:
        return theBits;
    default:
        return std::nullopt;
    }
}

std::optional<double> LiteItem::asDouble() const
{
    switch (theType) {
    case Double:
        return std::bit_cast<double>(theBits);
    case Int32:
    case Int64:
        // The value is read as signed, so an Int32 of -1 becomes -1.0 and not
        // 18446744073709551615.0.
        return double(int64_t(theBits));
    case UInt32:
    case UInt64:
        return double(theBits);
    default:
        return std::nullopt;
    }
}

LimResult decodeLiteVariant(const uint8_t* aData, size_t aSize, std::vector<LiteItem>& anItems)
{
    try {
        // Allocation failures from pushing items or building strings are reported as
        // LIM_ERR_MEMORY. Items decoded before an error stay in anItems.
        return Decoder(aData, aSize).decodeTop(anItems);
    } catch (const std::bad_alloc&) {
        return LIM_ERR_MEMORY;
    }
}

// Only level items can match, so a number or string with the same name is passed over.
const LiteItem* findLevel(const std::vector<LiteItem>& anItems, std::u16string_view aName)
{
    const auto found = std::find_if(anItems.begin(), anItems.end(),
                                    [&](const LiteItem& i) { return i.isLevel() && i.theName == aName; });
    return found == anItems.end() ? nullptr : &*found;
}

} // namespace nd2
