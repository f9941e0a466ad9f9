/*
 * Tests for the error log: the format of one line, appending to errlog.txt in the settings folder,
 * and writes from many threads at once. The fixture points the settings path to a fresh folder for
 * each test and restores it afterwards, so every test starts without a log. lines reads the file
 * back, one entry per element.
 */
#include "SfErrorLog.h"
#include "TestSupport.h"
#include "VnAppSettings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTime>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

class ErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theSavedPath = VnAppSettings::theAppSettingsPath;
        // The static counter gives each test its own folder, log-1, log-2 and so on, so no test
        // sees another's lines.
        VnAppSettings::theAppSettingsPath = QDir(TestSupport::home()).filePath(QStringLiteral("log-%1").arg(++theRun));
        QDir().mkpath(VnAppSettings::theAppSettingsPath);
    }
    void TearDown() override { VnAppSettings::theAppSettingsPath = theSavedPath; }

    QList<QByteArray> lines() const
    {
        QFile file(VnAppSettings::theAppSettingsPath + QStringLiteral("/errlog.txt"));
        // A missing log reads as no lines.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> all = file.readAll().split('\n');
        // The final newline leaves an empty element after the split, and it is dropped here.
        if (!all.isEmpty() && all.last().isEmpty())
            all.removeLast();
        return all;
    }

    QString theSavedPath;
    static inline int theRun = 0;
};

TEST_F(ErrorLog, aLineIsTheTimeABlankAndTheText)
{
    const struct
    {
        QString theText;
        QTime theTime;
        QByteArray theLine;
    } cases[] = {
        {QStringLiteral("Sesion started"), QTime(1, 2, 3, 4), "01.02.03.004 Sesion started"},
        {QString(), QTime(23, 59, 59, 999), "23.59.59.999 "},
        {QStringLiteral("µm"), QTime(12, 0, 0, 0), QByteArray("12.00.00.000 ") + QStringLiteral("µm").toLocal8Bit()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theLine.constData());
        EXPECT_EQ(errorLogLine(c.theText, c.theTime), c.theLine);
    }
}

TEST_F(ErrorLog, entriesAreAppendedOnePerLineAndNothingIsWrittenWithoutASettingsFolder)
{
    writeErrorLog(QStringLiteral("first"));
    writeErrorLog(QString());
    const QList<QByteArray> written = lines();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\d first$"))
                    .match(QString::fromLatin1(written[0]))
                    .hasMatch());
    // An empty text still gives 13 bytes: 12 for the time and 1 for the blank.
    EXPECT_EQ(written[1].size(), 13); // the time and the blank

    const QString folder = VnAppSettings::theAppSettingsPath;
    // With no settings folder, the write is dropped and the log keeps its 2 lines.
    VnAppSettings::theAppSettingsPath.clear();
    writeErrorLog(QStringLiteral("lost"));
    VnAppSettings::theAppSettingsPath = folder;
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(ErrorLog, entriesOfManyThreadsNeverMix)
{
    constexpr int kThreads = 8;
    constexpr int kEntries = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Long texts: a write split by the system would show as a broken line.
            const QString text = QStringLiteral("thread %1 ").arg(t) + QString(400, QLatin1Char('A' + t));
            // 8 threads each write 150 entries, so 1200 lines are expected.
            for (int i = 0; i < kEntries; ++i)
                writeErrorLog(text + QString::number(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const QList<QByteArray> written = lines();
    ASSERT_EQ(written.size(), kThreads * kEntries);
    const QRegularExpression shape(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\.\\d\\d\\d thread (\\d) ([A-H])+(\\d+)$"));
    QList<int> next(kThreads, 0);
    for (const QByteArray& line : written) {
        const QRegularExpressionMatch match = shape.match(QString::fromLatin1(line));
        ASSERT_TRUE(match.hasMatch()) << line.left(60).constData();
        const int thread = match.captured(1).toInt();
        // Each line must hold exactly its own thread's 400 letters, so any interleaving from
        // another thread would change the count.
        EXPECT_EQ(line.count(char('A' + thread)), 400);
        // Each thread's entries arrive in its own order.
        EXPECT_EQ(match.captured(3).toInt(), next[thread]++);
    }
}

} // namespace
