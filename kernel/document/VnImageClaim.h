#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

// Whether an encoded image can hold the picture its header declares.
//
// A header may declare any size: a damaged or hostile file of a hundred bytes can claim 20000 x
// 20000 pixels, and FreeImage allocates and clears the declared size before it finds the pixels
// missing, then hands out a blank image. These checks read the header and the length alone and
// answer before anything of the declared size exists: pixel data that lie past the end, an
// uncompressed picture with fewer bytes than its pixels, a run-length stream that ends before its
// last pixel, and a compressed one that would beat the best ratio its coding can reach.
//
// Where a format can reach any ratio (JPEG 2000, WebP, arithmetic-coded JPEG, EXR, camera raw
// files, a bitmap's end-of-bitmap code) or its header is not read here, the answer is that the
// file can hold its picture; the memory check of the loaders still bounds such a file.
namespace VnImageClaim {

// The bytes of an encoded image: a file or a buffer in memory.
class Source
{
public:
    virtual ~Source() = default;
    virtual qint64 size() const = 0;
    // Up to aLength bytes from anOffset into aBuffer; the count read, short at the end.
    virtual qint64 read(qint64 anOffset, char* aBuffer, qint64 aLength) const = 0;
};

class MemorySource : public Source
{
public:
    MemorySource(const void* aData, qint64 aSize) : theData(static_cast<const char*>(aData)), theSize(aSize) {}
    qint64 size() const override { return theSize; }
    qint64 read(qint64 anOffset, char* aBuffer, qint64 aLength) const override;

private:
    const char* theData;
    qint64 theSize;
};

class FileSource : public Source
{
public:
    explicit FileSource(const QString& aPath);
    qint64 size() const override { return theSize; }
    qint64 read(qint64 anOffset, char* aBuffer, qint64 aLength) const override;

private:
    mutable QFile theFile;
    qint64 theSize = 0;
    // The checks read a header a few bytes at a time, and a seek empties the file's own buffer:
    // each read would be a seek and a read of the system's. They are served from one block.
    mutable QByteArray theBlock;
    mutable qint64 theBlockStart = 0;
};

// False when aSource cannot hold the picture its header declares. aFormat is FreeImage's format
// (FREE_IMAGE_FORMAT) of the bytes; aWidth, aHeight and aBitsPerPixel are the size FreeImage read
// from the header, used for the formats whose header is not read here.
bool canHold(int aFormat, const Source& aSource, quint64 aWidth, quint64 aHeight, unsigned aBitsPerPixel);

// False when the loader has no way to lay out the pixels of aSource and would stop the program
// over them (a TIFF of samples under a byte in more than four channels).
bool hasKnownLayout(int aFormat, const Source& aSource);

} // namespace VnImageClaim
