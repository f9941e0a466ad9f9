/*
 * Collects download chunks into one growing buffer. start sets the first capacity and resets the
 * state, add copies each chunk at its offset and grows the buffer on demand, and take hands over
 * the bytes and empties the assembly for the next picture. After a failure, every add is refused
 * until take or start resets it.
 */
#include "CnPictureAssembly.h"

#include <algorithm>
#include <cstring>

void CnPictureAssembly::start(quint32 anAnnounced)
{
    theBuffer.reset();
    theCapacity = 0;
    theEnd = 0;
    // An announcement above MaxSize fails the picture at once; an announcement of 0 leaves the
    // allocation to add, which uses FirstCapacity.
    theFailed = anAnnounced > MaxSize;
    if (!theFailed && anAnnounced > 0) {
        theBuffer = std::make_unique<uchar[]>(anAnnounced);
        theCapacity = anAnnounced;
    }
}

bool CnPictureAssembly::grow(quint64 aNeeded)
{
    if (aNeeded > MaxSize)
        return false;
    quint64 capacity = theCapacity;
    // Example: a capacity of 20480 and a chunk ending at 50000 doubles twice to 81920; the cap
    // keeps a doubling from going past MaxSize.
    while (capacity < aNeeded)
        capacity *= 2;
    capacity = std::min<quint64>(capacity, MaxSize);
    auto grown = std::make_unique<uchar[]>(size_t(capacity));
    std::memcpy(grown.get(), theBuffer.get(), theEnd);
    theBuffer = std::move(grown);
    theCapacity = quint32(capacity);
    return true;
}

bool CnPictureAssembly::add(quint32 anOffset, const uchar* aData, quint32 aLength)
{
    if (theFailed)
        return false;
    if (!theBuffer) {
        theBuffer = std::make_unique<uchar[]>(FirstCapacity);
        theCapacity = FirstCapacity;
    }
    const quint64 end = quint64(anOffset) + aLength;
    if ((aLength > 0 && !aData) || (end > theCapacity && !grow(end))) {
        theFailed = true;
        theBuffer.reset();
        theCapacity = 0;
        theEnd = 0;
        return false;
    }
    if (aLength > 0)
        std::memcpy(theBuffer.get() + anOffset, aData, aLength);
    theEnd = std::max(theEnd, quint32(end));
    return true;
}

uchar* CnPictureAssembly::take(quint32& aSize)
{
    aSize = 0;
    uchar* picture = nullptr;
    // A picture whose chunks all had zero length still counts as empty: theEnd stays 0, so null
    // and size 0 are returned.
    if (!theFailed && theBuffer && theEnd > 0) {
        picture = theBuffer.release();
        aSize = theEnd;
    }
    theBuffer.reset();
    theCapacity = 0;
    theEnd = 0;
    theFailed = false;
    return picture;
}
