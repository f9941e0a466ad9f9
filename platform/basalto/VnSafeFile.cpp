#include "VnSafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kLetters = 6;
constexpr int kAttempts = 16;
constexpr int kMaxLinks = 32;

QString tr(const char* aText)
{
    return QCoreApplication::translate("VnSafeFile", aText);
}

QString shown(const QString& aPath)
{
    return QDir::toNativeSeparators(aPath);
}

// The file that a save of aPath must replace: links are followed, so that the link stays and
// the file it points to gets the new content.
QString finalTarget(const QString& aPath)
{
    QFileInfo info(QFileInfo(aPath).absoluteFilePath());
    for (int depth = 0; depth < kMaxLinks && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.absoluteFilePath();
}

void removeStaleTemporaries(const QString& aTarget)
{
    const QFileInfo target(aTarget);
    const QDir folder = target.absoluteDir();
    const QString pattern = QLatin1Char('*') + VnSafeFile::temporarySuffix() + QString(kLetters, QLatin1Char('?'));
    const QStringList names = folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QFileInfo stale(folder.filePath(name));
        if (VnSafeFile::isTemporaryOf(name, target.fileName()) && !stale.isSymLink())
            QFile::remove(stale.filePath());
    }
}

// False with aFile's error string saying why the folder refused it.
bool openTemporary(const QString& aTarget, QFile& aFile)
{
    const QString stem = aTarget + VnSafeFile::temporarySuffix();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QString name = stem;
        for (int i = 0; i < kLetters; ++i) {
            const int letter = int(QRandomGenerator::global()->bounded(52));
            name += QLatin1Char(char(letter < 26 ? 'A' + letter : 'a' + letter - 26));
        }
        aFile.setFileName(name);
        // Unbuffered: every write reaches the file system at once and says whether it got there.
        if (aFile.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        const QFileInfo taken(name);
        if (!taken.exists() && !taken.isSymLink())
            break; // not a clash of names: the folder refuses the file
    }
    return false;
}

bool writeAll(QFile& aFile, const QByteArray& aBytes)
{
    qint64 done = 0;
    // A short write does not say why; the next one fails with the cause (a full disk, a quota).
    while (done < aBytes.size()) {
        const qint64 written = aFile.write(aBytes.constData() + done, aBytes.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}
} // namespace

bool VnSafeFile::isTemporaryOf(const QString& aName, const QString& aTargetName)
{
    const QString stem = aTargetName + temporarySuffix();
    if (aTargetName.isEmpty() || aName.size() != stem.size() + kLetters || !aName.startsWith(stem))
        return false;
    for (qsizetype i = stem.size(); i < aName.size(); ++i) {
        const char16_t c = aName.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

QString VnSafeFile::createTemporary(const QString& aTarget, QString& aWhy)
{
    const QString target = QFileInfo(aTarget).absoluteFilePath();
    removeStaleTemporaries(target);
    QFile file;
    if (!openTemporary(target, file)) {
        aWhy = file.errorString();
        return QString();
    }
    file.close();
    return file.fileName();
}

bool VnSafeFile::write(const QString& aPath, const QByteArray& aBytes, QString& aWhy)
{
    if (aPath.isEmpty()) {
        aWhy = tr("No file name");
        return false;
    }
    const QString target = finalTarget(aPath);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing = {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        aWhy = tr("\"%1\" is not a file").arg(shown(target));
        return false;
    }
    // A write-protected file is one its owner wants kept, even where the folder would let us
    // replace it.
    if (exists && ::access(targetName.constData(), W_OK) != 0) {
        aWhy = tr("\"%1\" is write-protected").arg(shown(target));
        return false;
    }
    removeStaleTemporaries(target);

    QFile file;
    if (!openTemporary(target, file)) {
        aWhy =
            tr("Cannot create a file in \"%1\": %2").arg(shown(QFileInfo(target).absolutePath()), file.errorString());
        return false;
    }
    const QString temporary = file.fileName();
    const auto fail = [&](const QString& aReason) {
        aWhy = tr("Cannot write \"%1\": %2").arg(shown(target), aReason);
        file.close();
        QFile::remove(temporary);
        return false;
    };
    if (exists && ::fchmod(file.handle(), existing.st_mode & 0777) != 0)
        return fail(qt_error_string(errno));
    if (!writeAll(file, aBytes))
        return fail(file.errorString());
    // Some file systems report a lack of space only when the data goes to the disk.
    if (::fsync(file.handle()) != 0 && errno != EINVAL)
        return fail(qt_error_string(errno));
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (::rename(QFile::encodeName(temporary).constData(), targetName.constData()) != 0) {
        aWhy = tr("Cannot replace \"%1\": %2").arg(shown(target), qt_error_string(errno));
        QFile::remove(temporary);
        return false;
    }
    return true;
}
