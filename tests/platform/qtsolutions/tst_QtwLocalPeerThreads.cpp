// The running instance listens and answers on a thread of its own; these cases run every party in
// this process, so that ThreadSanitizer sees them all.
#include "PeerTestSupport.h"
#include "QtwLocalPeer.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <thread>

#include <gtest/gtest.h>

namespace {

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

TEST(QtwLocalPeer, aRunningInstanceBusyOnItsOwnThreadStillConfirmsAtOnce)
{
    PeerTest::isolateTemp();
    const QString identity = freshIdentity();
    QtwLocalPeer running(identity);
    ASSERT_FALSE(running.isClient());
    QSignalSpy received(&running, &QtwLocalPeer::messageReceived);
    // This thread waits for the other instance without running its event loop, as a program does
    // while it builds its window.
    bool confirmed = false;
    std::thread second([&identity, &confirmed] { confirmed = QtwLocalPeer(identity).sendMessage("hello", 5000); });
    second.join();
    EXPECT_TRUE(confirmed);
    // The message itself arrives once the event loop runs again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), QStringLiteral("hello"));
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
