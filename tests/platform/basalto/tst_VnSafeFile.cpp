// The one checked way files are written: complete content or the old file untouched, on a full
// disk above all, where the toolkit's own save file reports success for a cut file.
#include "TestSupport.h"
#include "VnSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SafeFile : public ::testing::Test
{
protected:
    QString path(const QString& aName) const { return theDir.filePath(aName); }
    // An ASSERT in a void helper ends only the helper, not the calling test.
    static void put(const QString& aPath, const QByteArray& aBytes)
    {
        QFile file(aPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(aBytes), aBytes.size());
    }
    static QByteArray content(const QString& aPath)
    {
        QFile file(aPath);
        // A missing file reads as (missing), so it never equals an empty expected content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    QStringList files() const
    {
        // Hidden and system entries are listed too, so a leftover is counted whatever its name.
        return QDir(theDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static mode_t modeOf(const QString& aPath)
    {
        // Zeroed so that a failed stat gives mode 0; only the permission bits are kept.
        struct stat info = {};
        ::stat(QFile::encodeName(aPath).constData(), &info);
        return info.st_mode & 0777;
    }

    QTemporaryDir theDir{TestSupport::home() + QStringLiteral("/safe-XXXXXX")};
};

// Bytes that tell one save from another.
QByteArray bytes(int aSize, char aFill)
{
    // Every 97th byte from 0 becomes the digit of i % 10: byte 0 gets '0', byte 97 gets '7' and
    // byte 194 gets '4'.
    QByteArray result(aSize, aFill);
    for (int i = 0; i < aSize; i += 97)
        result[i] = char('0' + i % 10);
    return result;
}

TEST_F(SafeFile, WritesNewFilesAndReplacesOldOnesWhole)
{
    QString why;
    const struct
    {
        const char* what;
        QByteArray before; // empty: no file there
        QByteArray after;
    } cases[] = {
        {"new", {}, bytes(5000, 'n')},
        {"longer than the old", bytes(10, 'o'), bytes(70000, 'l')},
        {"shorter than the old", bytes(70000, 'o'), bytes(3, 's')},
        {"empty", bytes(100, 'o'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QString::fromLatin1(c.what) + QStringLiteral(".bin"));
        if (!c.before.isEmpty())
            put(file, c.before);
        // The shorter and empty cases would fail if any tail of the old 70000 bytes stayed.
        ASSERT_TRUE(VnSafeFile::write(file, c.after, why)) << why.toStdString();
        EXPECT_EQ(content(file), c.after);
    }
    // Four cases give four targets; a fifth entry would be a leftover.
    EXPECT_EQ(files().size(), 4) << "no temporary file stays behind";
}

TEST_F(SafeFile, KeepsTheModesOfTheFileItReplacesAndGivesANewOneTheUsual)
{
    const QString kept = path(QStringLiteral("kept.png"));
    put(kept, "old");
    ::chmod(QFile::encodeName(kept).constData(), 0640);
    QString why;
    ASSERT_TRUE(VnSafeFile::write(kept, "new", why));
    EXPECT_EQ(modeOf(kept), mode_t(0640));

    // The umask can only be read by setting it, so it is set to 0 and restored at once; a new file
    // gets 0666 without those bits, which is 0644 under the common 022.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const QString fresh = path(QStringLiteral("fresh.png"));
    ASSERT_TRUE(VnSafeFile::write(fresh, "new", why));
    EXPECT_EQ(modeOf(fresh), mode_t(0666 & ~mask));
}

TEST_F(SafeFile, WritesThroughALinkAndKeepsTheLink)
{
    const QString real = path(QStringLiteral("real.tif"));
    const QString link = path(QStringLiteral("link.tif"));
    put(real, "old");
    // The link is written through: its target gets the new bytes and the link stays a link.
    ASSERT_TRUE(QFile::link(real, link));
    QString why;
    ASSERT_TRUE(VnSafeFile::write(link, "new", why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(content(real), QByteArray("new"));
}

// Sizes around the limit and around the toolkit's 16 KiB write buffer: the old file of 10,000
// bytes stays, nothing is left beside it, and the reason names the file and the cause.
TEST_F(SafeFile, AFullDiskLeavesTheOldFileAsItWas)
{
    constexpr int kLimit = 4096;
    // The old file of 10,000 bytes is put before any limit applies.
    const QByteArray old = bytes(10000, 'o');
    const struct
    {
        const char* what;
        int size;
        bool fits;
    } cases[] = {
        {"a 9.5 KB picture", 9500, false},           {"a 12.8 KB picture", 12800, false},
        {"one byte too many", kLimit + 1, false},    {"beyond the write buffer", 40000, false},
        {"exactly the room there is", kLimit, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("picture.png"));
        put(file, old);
        const QByteArray content = bytes(c.size, 'n');
        QString why;
        bool written = false;
        {
            // The limit holds only in this block, so the reads and the next put are not limited.
            const TestSupport::FileSizeLimit limit(kLimit);
            written = VnSafeFile::write(file, content, why);
        }
        EXPECT_EQ(written, c.fits) << why.toStdString();
        EXPECT_EQ(SafeFile::content(file), c.fits ? content : old);
        // Only the original may remain; a cut temporary beside it would fail here.
        EXPECT_EQ(files(), QStringList{QStringLiteral("picture.png")});
        if (!c.fits) {
            EXPECT_TRUE(why.contains(QStringLiteral("File too large"))) << why.toStdString();
            EXPECT_TRUE(why.contains(file)) << why.toStdString();
        }
    }

    // A new file that does not fit is not made at all.
    QString why;
    {
        const TestSupport::FileSizeLimit limit(kLimit);
        EXPECT_FALSE(VnSafeFile::write(path(QStringLiteral("new.png")), bytes(9500, 'n'), why));
    }
    EXPECT_EQ(files(), QStringList{QStringLiteral("picture.png")});
}

TEST_F(SafeFile, WhatCannotBeWrittenIsRefusedWithItsReason)
{
    QDir(theDir.path()).mkdir(QStringLiteral("locked"));
    QDir(theDir.path()).mkdir(QStringLiteral("folder.png"));
    const QString inLocked = path(QStringLiteral("locked/photo.tif"));
    put(inLocked, "old");
    const QString protectedFile = path(QStringLiteral("protected.tif"));
    put(protectedFile, "old");
    const TestSupport::ReadOnlyPath lockedFolder(path(QStringLiteral("locked")));
    const TestSupport::ReadOnlyPath lockedFile(protectedFile);
    // If the paths cannot be made read-only, no case below would test a refusal, so the ASSERT
    // stops the test.
    ASSERT_TRUE(lockedFolder.isReadOnly() && lockedFile.isReadOnly()) << "nothing here can be made read-only";
    const struct
    {
        const char* what;
        QString target;
        const char* reason;
    } cases[] = {
        {"a read-only folder", inLocked, "Cannot create a file in"},
        {"a write-protected file", protectedFile, "is write-protected"},
        {"a missing folder", path(QStringLiteral("missing/photo.tif")), "No such file or directory"},
        {"a folder in the file's place", path(QStringLiteral("folder.png")), "is not a file"},
        {"no name", QString(), "No file name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        EXPECT_FALSE(VnSafeFile::write(c.target, "new", why));
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << why.toStdString();
    }
    // A refused write leaves the old contents.
    EXPECT_EQ(content(inLocked), QByteArray("old"));
    EXPECT_EQ(content(protectedFile), QByteArray("old"));
}

// A save that dies before its rename (here at its first write past a limit, as a kill would stop
// it) leaves its temporary file; the next save of that file removes it, and no other file.
TEST_F(SafeFile, TheNextSaveRemovesWhatAKilledSaveLeftAndNothingElse)
{
    const QString target = path(QStringLiteral("a.png"));
    put(target, "old");
    // Files the cleanup must leave alone: a backup and names close to a temporary of a.png but
    // with another suffix or base name.
    const QStringList others = {
        QStringLiteral("a.png.Backup"),        QStringLiteral("a.png.tavrel-AbCdE"),
        QStringLiteral("a.png.tavrel-AbCdE1"), QStringLiteral("a.png.tavrel-AbCdEfG"),
        QStringLiteral("b.png.tavrel-AbCdEf"), QStringLiteral("xa.png.tavrel-AbCdEf"),
    };
    for (const QString& other : others)
        put(path(other), "theirs");

    // The save runs in a forked child so it can be stopped mid-write without stopping the test
    // process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A write past the size limit raises SIGXFSZ; the handler exits with 3 at once, so the
        // save never reaches its rename.
        std::signal(SIGXFSZ, [](int) { ::_exit(3); });
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered, to 1000 bytes, which the 5000-byte save passes.
        limit.rlim_cur = 1000;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // No result is checked here; the child then leaves by _exit, which skips destructors, so
        // it never removes the temporary directory the parent still uses.
        QString why;
        VnSafeFile::write(target, bytes(5000, 'k'), why);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 3 shows the handler ran; 0 would mean the write fit and nothing was tested.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << "the save was not stopped in its write";

    // Removing the target and the planted names leaves only what the child made.
    QStringList left = files();
    left.removeOne(QStringLiteral("a.png"));
    for (const QString& other : others)
        left.removeOne(other);
    ASSERT_EQ(left.size(), 1) << "the killed save left no file of its own";
    EXPECT_TRUE(VnSafeFile::isTemporaryOf(left.first(), QStringLiteral("a.png"))) << left.first().toStdString();
    EXPECT_EQ(content(target), QByteArray("old"));

    QString why;
    // The next save of a.png must remove the child's leftover and keep every planted file
    // unchanged.
    ASSERT_TRUE(VnSafeFile::write(target, "new", why));
    QStringList expected = others;
    expected << QStringLiteral("a.png");
    expected.sort();
    EXPECT_EQ(files(), expected);
    for (const QString& other : others)
        EXPECT_EQ(content(path(other)), QByteArray("theirs")) << other.toStdString();
}

} // namespace
