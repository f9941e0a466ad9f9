/*
 * Tests QtwLocalPeer's message framing and its delivery to an instance running in another process.
 * A frame is a 32-bit byte count written by QDataStream, followed by that many UTF-8 bytes.
 * decodeMessage takes one frame from the front of a buffer and reports it as Incomplete, Complete
 * or Damaged. The process tests start a PeerTest::RunningInstance for a fresh identity, send to it
 * from this process and read back what it received.
 */
#include "PeerTestSupport.h"
#include "QtwLocalPeer.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A fresh identity per test, so that no two tests meet.
QString freshIdentity()
{
    return QStringLiteral("Peer test ") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// QDataStream writes the count big-endian by default, so frame(5, "Tav") is 00 00 00 05 followed
// by three bytes: seven bytes, two short of a complete frame.
QByteArray frame(quint32 aCount, const QByteArray& aBytes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << aCount;
    return bytes + aBytes;
}

TEST(QtwLocalPeer, decodesWholeMessagesAndRefusesDamagedOnes)
{
    struct Case
    {
        const char* theName;
        QByteArray theBuffer;
        QtwLocalPeer::Decoded theResult;
        QString theMessage;
        int theLeft; // bytes left in the buffer afterwards
    };
    // Incomplete and Damaged leave the buffer as it was, for example 5 bytes left of frame(limit +
    // 1, "x"). Complete removes only its own frame, leaving the single byte of the next frame.
    const Case cases[] = {
        {"empty", QByteArray(), QtwLocalPeer::Decoded::Incomplete, QString(), 0},
        {"count cut short", QByteArray("\0\0\0", 3), QtwLocalPeer::Decoded::Incomplete, QString(), 3},
        {"text cut short", frame(5, "Tav"), QtwLocalPeer::Decoded::Incomplete, QString(), 7},
        {"empty message", frame(0, ""), QtwLocalPeer::Decoded::Complete, QString(), 0},
        {"message and the next one's start", frame(6, "Tavrel") + QByteArray(1, '\0'), QtwLocalPeer::Decoded::Complete,
         QStringLiteral("Tavrel"), 1},
        {"non-ASCII", frame(3, "\xC2\xB5m"), QtwLocalPeer::Decoded::Complete, QStringLiteral("µm"), 0},
        {"count past the limit", frame(QtwLocalPeer::kMaxMessageBytes + 1, "x"), QtwLocalPeer::Decoded::Damaged,
         QString(), 5},
        {"count near 4 GB", frame(0xFFFFFFFFu, "x"), QtwLocalPeer::Decoded::Damaged, QString(), 5},
        {"not UTF-8", frame(2, "\xFF\xFE"), QtwLocalPeer::Decoded::Damaged, QString(), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        QByteArray buffer = c.theBuffer;
        QString message;
        EXPECT_EQ(QtwLocalPeer::decodeMessage(buffer, &message), c.theResult);
        EXPECT_EQ(message, c.theMessage);
        EXPECT_EQ(buffer.size(), c.theLeft);
    }
}

TEST(QtwLocalPeer, encodedMessagesDecodeToThemselvesAndTooLongOnesAreNotSent)
{
    // Each text is encoded and decoded back: empty, ASCII and non-ASCII.
    for (const QString& text : {QString(), QStringLiteral("Tavrel 2,0,3"), QStringLiteral("Größe µm")}) {
        QByteArray bytes = QtwLocalPeer::encodeMessage(text);
        QString back;
        ASSERT_EQ(QtwLocalPeer::decodeMessage(bytes, &back), QtwLocalPeer::Decoded::Complete);
        EXPECT_EQ(back, text);
    }
    // A text one byte past kMaxMessageBytes encodes to an empty array rather than a frame.
    EXPECT_TRUE(QtwLocalPeer::encodeMessage(QString(QtwLocalPeer::kMaxMessageBytes + 1, QLatin1Char('x'))).isEmpty());
}

TEST(QtwLocalPeer, aRunningInstanceInAnotherProcessReceivesTheMessage)
{
    const QString identity = freshIdentity();
    // The constructor returns once the other process listens, or has given up waiting.
    PeerTest::RunningInstance running(identity);
    ASSERT_TRUE(running.isListening());
    QtwLocalPeer peer(identity);
    EXPECT_TRUE(peer.sendMessage(QStringLiteral("Größe 2,0,3"), 5000));
    // received(1) waits for the first message, and the non-ASCII text arrives unchanged.
    EXPECT_EQ(running.received(1), QStringList{QStringLiteral("Größe 2,0,3")});
}

TEST(QtwLocalPeer, leftoversOfADeadInstanceAreTakenOver)
{
    // The leftover files are written under QDir::tempPath(), so the temporary folder is redirected
    // before that path is read.
    PeerTest::isolateTemp();
    const QString identity = freshIdentity();
    // The temporary peer is used only for the serverName() that the files must carry.
    const QString name = QtwLocalPeer(identity).serverName();
    // A lock file whose process is long gone, and a socket file nobody listens on.
    {
        QFile lock(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("2147483000\nTavrel\n\n");
        QFile socket(QDir(QDir::tempPath()).filePath(name));
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }
    // The instance must come up and listen despite the stale lock and socket files.
    PeerTest::RunningInstance running(identity);
    ASSERT_TRUE(running.isListening());
    QtwLocalPeer peer(identity);
    EXPECT_TRUE(peer.sendMessage(identity, 5000));
}

} // namespace
