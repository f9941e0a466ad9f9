#include "SfPaletteFile.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

namespace SfPaletteFile {

std::optional<QPalette> decode(const QByteArray& aBytes)
{
    if (aBytes.size() > kMaxBytes)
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

bool write(const QString& aPath, const QPalette& aPalette)
{
    // Written aside and put in place whole, so a failed write leaves the old file as it was.
    QSaveFile file(aPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out << aPalette;
    return out.status() == QDataStream::Ok && file.commit();
}

} // namespace SfPaletteFile
