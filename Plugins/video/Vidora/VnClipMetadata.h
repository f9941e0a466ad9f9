#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>

class QProgressDialog;
class QUndoStack;

// Clip metadata files (".tdmx"): XML that names a clip and carries, for it, the view zoom, the
// calibration and the view objects with their key frames, in the "Common" and "Objects" elements
// of the image metadata packet plus the attribute "Media" (the clip's path):
//
//   <Tavrel_data>
//    <Common Media="/clips/cells.avi" Zoom="1.5" Calibration="10x" Unit="um" CalibFrW="645"/>
//    <Objects> <Family Type="1104"> <Object .../> ... </Family> ... </Objects>
//   </Tavrel_data>
//
// The system only reads them. A file is outside input: its size and nesting are checked before it
// is parsed, and values that would break the view or the measurements are replaced.
class VnClipMetadata
{
public:
    // Key frames of a few objects tracked through an hour of clip take a few megabytes; a larger
    // file would keep the GUI thread building its document for minutes.
    static constexpr qint64 kMaxFileSize = qint64(8) << 20;
    static constexpr int kMaxDepth = 64;

    enum ReadResult
    {
        Read,
        CannotOpen,
        TooLarge,
        // The calibration's name or unit is longer than a calibration's may be.
        NameTooLong
    };

    // Reads a metadata file: its text (UTF-8, else Latin-1) in aText and the document parsed from it
    // in aDocument (empty when the text is not well-formed XML or nests deeper than kMaxDepth). A
    // refused file leaves both empty.
    static ReadResult readFile(const QString& aPath, QString& aText, QDomDocument& aDocument);
    // The parsing step of readFile; false (with an empty document) for a text it refuses.
    static bool parse(const QString& aText, QDomDocument& aDocument);

    // The clip a document names: its "Media" path when a file or folder is there, else the file of
    // that name in aFolder (the metadata file's folder).
    static QString findClipPath(const QDomDocument& aDocument, const QString& aFolder);

    // Reads "Common" (zoom, then the calibration through commands on aStack) and creates the
    // objects of "Objects" in the kernel, labelling aProgress (may be null) object by object.
    static void load(const QDomDocument& aDocument, QUndoStack* aStack, QProgressDialog* aProgress);

    VnClipMetadata() = delete;
};
