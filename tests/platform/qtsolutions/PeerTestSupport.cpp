/*
 * Test helpers for running a peer instance in its own process. The constructor points TMPDIR at a
 * folder under the test home, starts the peer program with the given identity, and waits for its
 * first line to learn whether it became the listening instance. received() polls its output for
 * "received:" lines, and the destructor closes its standard input so it exits, killing it only if
 * it does not.
 */
#include "PeerTestSupport.h"

#include "TestSupport.h"

#include <QDir>
#include <QTest>

namespace PeerTest {

void isolateTemp()
{
    // TMPDIR is set before the process starts, so the child inherits the folder under the test
    // home.
    const QString folder = QDir(TestSupport::home()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(folder);
    qputenv("TMPDIR", QFile::encodeName(folder));
}

RunningInstance::RunningInstance(const QString& anIdentity)
{
    isolateTemp();
    theProcess.start(QStringLiteral(TAVREL_PEER_INSTANCE), {anIdentity});
    // Starting a sanitized program on a loaded machine takes its time.
    static_cast<void>(QTest::qWaitFor(
        [this] {
            theProcess.waitForReadyRead(50);
            theOutput += theProcess.readAllStandardOutput();
            // Waiting stops at the first complete line or when the process has exited, for up to
            // 60 seconds.
            return theOutput.contains('\n') || theProcess.state() == QProcess::NotRunning;
        },
        60000));
    // Only a first line of "listening" counts as listening. "client" or no output at all leaves it
    // false.
    theListening = theOutput.startsWith("listening\n");
}

RunningInstance::~RunningInstance()
{
    // Closing standard input makes the peer's read return zero, which quits it. The child gets 30
    // seconds before it is killed.
    theProcess.closeWriteChannel();
    if (!theProcess.waitForFinished(30000))
        theProcess.kill();
    theProcess.waitForFinished(5000);
}

QStringList RunningInstance::received(int aCount)
{
    QStringList messages;
    static_cast<void>(QTest::qWaitFor(
        [&] {
            theProcess.waitForReadyRead(50);
            theOutput += theProcess.readAllStandardOutput();
            // Messages are rebuilt from the whole output on each poll, so a line is never counted
            // twice. If fewer than aCount arrive within 10 seconds, whatever was found is
            // returned.
            messages.clear();
            for (const QByteArray& line : theOutput.split('\n')) {
                if (line.startsWith("received:"))
                    messages << QString::fromUtf8(line.mid(9));
            }
            return messages.size() >= aCount;
        },
        10000));
    return messages;
}

} // namespace PeerTest
