#include "SfPaletteFile.h"

#include "VnSafeFile.h"

#include <QDataStream>
#include <QFile>
#include <QImage>

namespace SfPaletteFile {

namespace {

// Reads the palette stream's own sizes off the bytes, big-endian as the data stream writes them.
class Walker
{
public:
    explicit Walker(const QByteArray& aBytes) : theBytes(aBytes) {}
    bool skip(qint64 aCount)
    {
        if (aCount < 0 || aCount > left())
            return false;
        thePos += aCount;
        return true;
    }
    bool read(quint32* aValue, int aSize)
    {
        if (aSize > left())
            return false;
        quint32 value = 0;
        for (int i = 0; i < aSize; ++i)
            value = (value << 8) | quint8(theBytes.at(thePos + i));
        thePos += aSize;
        *aValue = value;
        return true;
    }
    qint64 left() const { return theBytes.size() - thePos; }
    qint64 pos() const { return thePos; }
    const QByteArray& bytes() const { return theBytes; }

private:
    const QByteArray& theBytes;
    qint64 thePos = 0;
};

// A picture in a brush: a marker, then (unless the picture is null) a PNG file, walked chunk by chunk
// to its end. The picture must decode: the toolkit goes on reading the palette from wherever a
// picture it could not decode left it.
bool skipPicture(Walker& aWalker)
{
    quint32 marker = 0;
    if (!aWalker.read(&marker, 4))
        return false;
    if (marker == 0)
        return true;
    const qint64 start = aWalker.pos();
    if (!aWalker.skip(8))
        return false;
    for (;;) {
        quint32 length = 0;
        quint32 type = 0;
        if (!aWalker.read(&length, 4) || !aWalker.read(&type, 4) || !aWalker.skip(qint64(length) + 4))
            return false;
        if (type == 0x49454E44) // "IEND"
            break;
    }
    return !QImage::fromData(aWalker.bytes().mid(start, aWalker.pos() - start), "PNG").isNull();
}

// A gradient: type, spread, coordinate and interpolation modes, the stops (a count, then a double
// and a colour each) and the points of its type.
bool skipGradient(Walker& aWalker)
{
    constexpr qint64 kStopBytes = 8 + 11;
    quint32 type = 0;
    quint32 count = 0;
    if (!aWalker.read(&type, 4) || !aWalker.skip(12) || !aWalker.read(&count, 4))
        return false;
    if (count > aWalker.left() / kStopBytes)
        return false;
    aWalker.skip(count * kStopBytes);
    // Linear: two points; radial: centre, focal point, radius and focal radius; conical: centre, angle.
    return aWalker.skip(type == 0 ? 32 : type == 1 ? 48 : 24);
}

// The toolkit sizes a gradient's stop list from the count in the stream before it reads a single
// stop, so a damaged count would ask for gigabytes: every count is checked against the bytes first.
bool isWellFormed(const QByteArray& aBytes)
{
    // The roles the stream holds per colour group up to Qt 6.5 (6.6 adds one).
    static_assert(QT_VERSION < QT_VERSION_CHECK(6, 6, 0));
    constexpr int kBrushes = QPalette::NColorGroups * (QPalette::PlaceholderText + 1);
    constexpr qint64 kColourBytes = 11;
    constexpr qint64 kTransformBytes = 9 * 8;
    Walker walker(aBytes);
    for (int i = 0; i < kBrushes; ++i) {
        quint32 style = 0;
        if (!walker.read(&style, 1) || !walker.skip(kColourBytes))
            return false;
        if (style == Qt::TexturePattern && !skipPicture(walker))
            return false;
        if ((style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern ||
             style == Qt::ConicalGradientPattern) &&
            !skipGradient(walker))
            return false;
        if (!walker.skip(kTransformBytes))
            return false;
    }
    return walker.left() == 0;
}

} // namespace

std::optional<QPalette> decode(const QByteArray& aBytes)
{
    if (aBytes.size() > kMaxBytes || !isWellFormed(aBytes))
        return std::nullopt;
    QDataStream in(aBytes);
    QPalette palette;
    in >> palette;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return palette;
}

Read read(const QString& aPath, QPalette& aPalette)
{
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly))
        return Read::NotOpened;
    if (file.size() > kMaxBytes)
        return Read::Damaged;
    const std::optional<QPalette> palette = decode(file.read(kMaxBytes + 1));
    if (!palette)
        return Read::Damaged;
    aPalette = *palette;
    return Read::Done;
}

bool write(const QString& aPath, const QPalette& aPalette, QString* aWhy)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << aPalette;
    QString why = QStringLiteral("the palette cannot be encoded");
    const bool written = out.status() == QDataStream::Ok && VnSafeFile::write(aPath, bytes, why);
    if (!written && aWhy)
        *aWhy = why;
    return written;
}

} // namespace SfPaletteFile
