#pragma once

#include <QString>

#include <csignal>

#include <sys/resource.h>

// Helpers every test program may use.
namespace TestSupport {
// The temporary folder that holds this test program's configuration, data and working folders.
QString home();
void setHome(const QString& aPath);

// A disk that takes no more than aBytes per file while this lives: a write past them fails (with
// EFBIG) as on a full disk, and needs no rights, unlike mounting a small file system. The limit
// holds for the whole process, so keep its scope to the save under test; both the limit and the
// SIGXFSZ handling are restored at the end of the scope.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t aBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit theOld{};
    void (*theSignal)(int) = SIG_DFL;
};

// A file or folder that cannot be changed while this lives (no file can be made in the folder):
// its modes say read-only and, for root, whom modes do not stop, it is also marked immutable.
// isReadOnly() is false when neither holds on this file system; a test has nothing to show then.
class ReadOnlyPath
{
public:
    explicit ReadOnlyPath(const QString& aPath);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;
    bool isReadOnly() const { return theReadOnly; }

private:
    QString thePath;
    int theMode = -1; // the modes to restore; none when the path was not there
    bool theImmutable = false;
    bool theReadOnly = false;
};
} // namespace TestSupport
