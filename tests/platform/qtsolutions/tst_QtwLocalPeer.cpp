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
    for (const QString& text : {QString(), QStringLiteral("Tavrel 2,0,3"), QStringLiteral("Größe µm")}) {
        QByteArray bytes = QtwLocalPeer::encodeMessage(text);
        QString back;
        ASSERT_EQ(QtwLocalPeer::decodeMessage(bytes, &back), QtwLocalPeer::Decoded::Complete);
        EXPECT_EQ(back, text);
    }
    EXPECT_TRUE(QtwLocalPeer::encodeMessage(QString(QtwLocalPeer::kMaxMessageBytes + 1, QLatin1Char('x'))).isEmpty());
}

TEST(QtwLocalPeer, theFirstPeerRunsAndTheNextIsAClient)
{
    PeerTest::isolateTemp();
    const QString identity = freshIdentity();
    QtwLocalPeer first(identity);
    QtwLocalPeer second(identity);
    EXPECT_FALSE(first.isClient());
    EXPECT_TRUE(second.isClient());
    // A running instance has nobody to tell.
    EXPECT_FALSE(first.sendMessage(identity, 100));
    // Another identity, or the same one under another user, meets nobody.
    QtwLocalPeer other(identity + QStringLiteral("!"));
    EXPECT_FALSE(other.isClient());
    EXPECT_NE(other.serverName(), first.serverName());
    EXPECT_TRUE(first.serverName().contains(QStringLiteral("-u")));
}

TEST(QtwLocalPeer, aRunningInstanceInAnotherProcessReceivesTheMessage)
{
    const QString identity = freshIdentity();
    PeerTest::RunningInstance running(identity);
    ASSERT_TRUE(running.isListening());
    QtwLocalPeer peer(identity);
    EXPECT_TRUE(peer.sendMessage(QStringLiteral("Größe 2,0,3"), 5000));
    EXPECT_EQ(running.received(1), QStringList{QStringLiteral("Größe 2,0,3")});
}

TEST(QtwLocalPeer, leftoversOfADeadInstanceAreTakenOver)
{
    PeerTest::isolateTemp();
    const QString identity = freshIdentity();
    const QString name = QtwLocalPeer(identity).serverName();
    // A lock file whose process is long gone, and a socket file nobody listens on.
    {
        QFile lock(QDir(QDir::tempPath()).filePath(name + QStringLiteral(".lock")));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("2147483000\nTavrel\n\n");
        QFile socket(QDir(QDir::tempPath()).filePath(name));
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }
    PeerTest::RunningInstance running(identity);
    ASSERT_TRUE(running.isListening());
    QtwLocalPeer peer(identity);
    EXPECT_TRUE(peer.sendMessage(identity, 5000));
}

TEST(QtwLocalPeer, aSenderThatIsNotOursIsDroppedAndOthersAreStillHeard)
{
    PeerTest::isolateTemp();
    const QString identity = freshIdentity();
    QtwLocalPeer running(identity);
    ASSERT_FALSE(running.isClient());
    QSignalSpy received(&running, &QtwLocalPeer::messageReceived);

    QLocalSocket stranger;
    stranger.connectToServer(running.serverName());
    ASSERT_TRUE(stranger.waitForConnected(5000));
    stranger.write(frame(0x7FFFFFFF, "no"));
    stranger.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_EQ(received.count(), 0);

    // A well-formed message sent in two pieces still arrives whole.
    QLocalSocket friendly;
    friendly.connectToServer(running.serverName());
    ASSERT_TRUE(friendly.waitForConnected(5000));
    const QByteArray bytes = QtwLocalPeer::encodeMessage(QStringLiteral("hello"));
    friendly.write(bytes.left(3));
    friendly.flush();
    QTest::qWait(0);
    friendly.write(bytes.mid(3));
    friendly.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("hello"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return friendly.bytesAvailable() >= 3; }, 5000));
    EXPECT_EQ(friendly.readAll(), QByteArray("ack"));
}

} // namespace
