#pragma once

#include <QByteArray>
#include <QString>

// The one way the program writes a file of its own: images, presets, settings, exports. The new
// content goes into a temporary file beside the target, every byte of it is written and synced
// with each result checked, and only then is it renamed over the target. Whatever fails, the
// target is left exactly as it was and the caller learns why.
//
// Qt's QSaveFile is not used: its commit() flushes the last buffered bytes without looking at the
// result, so a disk that fills up at the end of a save reports success and puts a cut file in
// place of the old one.
//
// A save killed before its rename leaves its temporary file behind, named after the target plus
// temporarySuffix() and six letters. The next save of the same target removes such files, and
// only those: nothing else in the folder is touched.
//
// Reentrant; two threads must not save the same target at once.
class VnSafeFile
{
public:
    // Writes aBytes as the whole content of aPath, replacing an existing file. A symbolic link is
    // followed and stays a link; an existing file keeps its permissions, a new one gets the
    // process's default. False, with aWhy saying what failed and on which file, when the file
    // cannot be written completely; an existing file that is write-protected or not a plain file
    // is never replaced.
    static bool write(const QString& aPath, const QByteArray& aBytes, QString& aWhy);

    // Makes a new, empty temporary file beside aTarget (as named, links not followed) for a writer
    // that fills it itself and renames it over aTarget when done; removes the leftovers of earlier
    // writes to aTarget first. Its path, or empty with aWhy, the system's reason alone, saying why
    // the folder refused it.
    static QString createTemporary(const QString& aTarget, QString& aWhy);

    // What separates a target's name from the letters of its temporary files.
    static QString temporarySuffix() { return QStringLiteral(".tavrel-"); }
    // Whether aName (a file name without folder) is one of our temporary files of aTargetName.
    static bool isTemporaryOf(const QString& aName, const QString& aTargetName);
};
