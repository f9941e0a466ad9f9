/*
 * Keeps the test home path in a file-scope string and gives two scope guards that change process
 * or file-system state in their constructors and undo it in their destructors. FileSizeLimit
 * lowers the soft per-file size limit and ignores SIGXFSZ. ReadOnlyPath clears the write bits, and
 * for root also sets the immutable flag, then probes whether a write is really refused.
 */
#include "TestSupport.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString theHome;
}

QString TestSupport::home()
{
    return theHome;
}

void TestSupport::setHome(const QString& aPath)
{
    theHome = aPath;
}

TestSupport::FileSizeLimit::FileSizeLimit(rlim_t aBytes)
{
    // SIGXFSZ is ignored before the limit drops, so a write past the limit fails with an error
    // instead of ending the process; the old handler is kept for the destructor.
    theSignal = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &theOld);
    rlimit limit = theOld;
    // Only the soft limit changes and the hard limit stays, so the destructor can raise it back
    // without rights.
    limit.rlim_cur = aBytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

TestSupport::FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &theOld);
    std::signal(SIGXFSZ, theSignal);
}

namespace {
// Sets or clears the immutable attribute; false where the file system or our rights do not allow it.
bool setImmutable(const QString& aPath, bool anOn)
{
    const int fd = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    // Reads the current flags first so that only the immutable bit changes and every other
    // attribute is written back as it was.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = anOn ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
} // namespace

TestSupport::ReadOnlyPath::ReadOnlyPath(const QString& aPath) : thePath(aPath)
{
    const QByteArray path = QFile::encodeName(thePath);
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return;
    // Left at -1 when stat fails, so the destructor then changes nothing; a mode of 0755 becomes
    // 0555 below.
    theMode = int(info.st_mode & 07777);
    ::chmod(path.constData(), mode_t(theMode) & ~mode_t(0222));
    if (::geteuid() == 0)
        theImmutable = setImmutable(thePath, true);
    // What counts is whether a write gets through, not what the modes say.
    if (S_ISDIR(info.st_mode)) {
        const QString probe = thePath + QStringLiteral("/.probe");
        QFile file(probe);
        // The probe is removed only when it could be made, so a refused write leaves the folder
        // unchanged.
        theReadOnly = !file.open(QIODevice::WriteOnly);
        if (!theReadOnly)
            QFile::remove(probe);
    } else {
        theReadOnly = ::access(path.constData(), W_OK) != 0;
    }
}

TestSupport::ReadOnlyPath::~ReadOnlyPath()
{
    // The immutable flag goes first, since chmod on an immutable file is refused.
    if (theImmutable)
        setImmutable(thePath, false);
    if (theMode >= 0)
        ::chmod(QFile::encodeName(thePath).constData(), mode_t(theMode));
}
