#pragma once
// The binary metadata encoding of ND2 files ("lite variant"): named, typed items, where a level
// item holds further items. Internal to the ND2 layer.

#include "Nd2Read.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nd2 {

// Levels nest at most this deep; real records stay below ten.
constexpr int kMaxLiteDepth = 32;
// Items decoded from one chunk at most (each takes at least three bytes of the file, and far more
// memory once decoded).
constexpr size_t kMaxLiteItems = size_t(1) << 20;

struct LiteItem
{
    enum Type : uint8_t
    {
        Bool = 1,
        Int32 = 2,
        UInt32 = 3,
        Int64 = 4,
        UInt64 = 5,
        Double = 6,
        Pointer = 7,
        String = 8,
        ByteArray = 9,
        Level = 11,
        Compressed = 76
    };

    uint8_t theType = 0;
    std::u16string theName;
    uint64_t theBits = 0;              // the value of a number, bool or pointer as stored (signed ones extended)
    std::u16string theText;            // a string
    size_t theBytesSize = 0;           // the length of a byte array (its bytes are not kept)
    std::vector<LiteItem> theChildren; // a level's items

    bool isLevel() const { return theType == Level; }
    // The first item of this level with the name, or null.
    const LiteItem* child(std::u16string_view aName) const;
    // The value of an integer item that is not negative.
    std::optional<uint64_t> asUnsigned() const;
    // The value of a double or integer item.
    std::optional<double> asDouble() const;
};

// Decodes the items of a chunk's data. LIM_ERR_METADATA for items that reach past the data,
// unknown types, deeper nesting or more items than the limits; LIM_ERR_COMPRESSED for a
// compressed item. Zeros after the last item are padding.
LimResult decodeLiteVariant(const uint8_t* aData, size_t aSize, std::vector<LiteItem>& anItems);

// The level aName among anItems, or null.
const LiteItem* findLevel(const std::vector<LiteItem>& anItems, std::u16string_view aName);

} // namespace nd2
