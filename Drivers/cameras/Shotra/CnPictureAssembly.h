#pragma once

#include <QtGlobal>

#include <memory>

// A picture put together from the chunks the camera library hands over while it downloads: the
// buffer starts at the size the library announces (or 20480 bytes without an announcement) and
// doubles whenever a chunk does not fit. Chunks are outside input: a chunk without bytes, or one
// that would make the picture larger than any compact camera's, fails the picture instead of
// growing the buffer without end.
class CnPictureAssembly
{
public:
    static constexpr quint32 FirstCapacity = 20480;
    static constexpr quint32 MaxSize = 256u * 1024u * 1024u;

    // A new picture; anAnnounced 0: the library announced no size.
    void start(quint32 anAnnounced);
    // One chunk of aLength bytes for byte anOffset of the picture; false when it fails the picture.
    bool add(quint32 anOffset, const uchar* aData, quint32 aLength);
    // The finished picture (allocated with new[], for TransferData) and its size, the end of its
    // furthest chunk; null and 0 when no chunk came or the picture failed. The assembly is empty
    // afterwards.
    uchar* take(quint32& aSize);

    quint32 capacity() const { return theCapacity; }
    bool hasFailed() const { return theFailed; }

private:
    bool grow(quint64 aNeeded);

    std::unique_ptr<uchar[]> theBuffer;
    quint32 theCapacity = 0;
    quint32 theEnd = 0;
    bool theFailed = false;
};
