#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Reads a fuzz input front to back as values of fixed size; past its end every value is zero, so
// a short input is still a whole case.
class FuzzBytes
{
public:
    FuzzBytes(const uint8_t* aData, size_t aSize) : theData(aData), theSize(aSize) {}
    template <typename T> T take()
    {
        T value{};
        const size_t n = std::min(sizeof(T), theSize - thePos);
        std::memcpy(&value, theData + thePos, n);
        thePos += n;
        return value;
    }
    const uint8_t* rest() const { return theData + thePos; }
    size_t restSize() const { return theSize - thePos; }

private:
    const uint8_t* theData;
    size_t theSize;
    size_t thePos = 0;
};
