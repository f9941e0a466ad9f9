#pragma once

#include <QByteArray>
#include <QPalette>
#include <QString>

#include <optional>

// Palette files of the options "-pal" and "-savepal": the toolkit's data-stream form of a
// QPalette (default stream version), nothing before or after it. GUI thread (a palette may hold
// pictures).
namespace SfPaletteFile {
// Larger files are not palettes of ours.
constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

enum class Read
{
    Done,
    NotOpened, // missing or unreadable: the caller goes on silently
    Damaged    // too large, cut short, or with bytes after the palette
};
// Reads aPath into aPalette; aPalette is left alone unless the result is Done.
Read read(const QString& aPath, QPalette& aPalette);
// The palette in aBytes, nothing when they are not exactly one palette.
std::optional<QPalette> decode(const QByteArray& aBytes);
// Replaces aPath whole; false, with aWhy, when it cannot be written completely (the old file then
// stays as it was).
bool write(const QString& aPath, const QPalette& aPalette, QString* aWhy = nullptr);
} // namespace SfPaletteFile
