#pragma once

#include <QByteArray>
#include <QString>

// What the report plug-in does with the text of templates and reports before it reaches the rich-
// text area: reading it from disk, filling a template's placeholders, and the names and image
// references that go into it. Templates and reports are files from disk, so every size is checked
// before it is trusted.
namespace SfReportText {

// Largest template or report read (the pictures are files of their own, the text is small).
constexpr qint64 MaxFileBytes = 8 * 1024 * 1024;
// Largest text a filled template may grow to: a media path repeated for every "#NAME" of a large
// template would otherwise ask for gigabytes.
constexpr qint64 MaxFilledChars = 32 * 1024 * 1024;
// Longest name of a new report or template, in bytes of UTF-8: the folder, the file and the picture
// must each fit into a file name (255 bytes).
constexpr int MaxNameBytes = 200;

// The placeholders and markers of templates.
extern const QString TemplateMarker;  // "TEMPLATE_IMG src="
extern const QString DatePlaceholder; // "#DATE"
extern const QString NamePlaceholder; // "#NAME"
extern const QString TemplateImageId; // "TEMPLATE_IMG"
extern const QString InsertedImageId; // "INSERTED_IMG"

// Reads a template or report: the text as UTF-8, or as Latin-1 when the bytes are no valid UTF-8.
// False with aWhy set ("" when the file cannot be opened, else what is wrong with it).
bool readFile(const QString& aPath, QString& aText, QString& aWhy);
// The bytes of a template or report as text: UTF-8, else Latin-1.
QString decode(const QByteArray& aBytes);

// The name of a report's picture, without ".jpg": the report file's name without its folder and
// its last extension, blanks made "_".
QString pictureName(const QString& aReportFile);
// aPath as an image source: "%", "#" and "?" percent-encoded, so that the reference names exactly
// that file and not a query or a fragment of it. HTML escaping is left to whoever writes it.
QString sourceReference(const QString& aPath);

// Makes a report's text of a template's: the report's picture after every image slot marker
// (aPictureReference as made by sourceReference, escaped here; empty when there is no picture: the slots stay),
// the date for every "#DATE" and the media path for every "#NAME" (both as text, escaped). False
// with aWhy set when the result would exceed MaxFilledChars; aText is then unchanged.
bool fillTemplate(QString& aText, const QString& aPictureReference, const QString& aDate, const QString& aMediaPath,
                  QString& aWhy);

// Whether a typed name can name a new report or template: one plain file name, no "." at all
// (the listing takes everything after a dot for an extension), no folder separators, no control
// characters, at most MaxNameBytes bytes. Empty names are the caller's to answer.
bool isUsableName(const QString& aName);

} // namespace SfReportText
