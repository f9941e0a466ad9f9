#include "QtwLocalPeer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>

#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_release(void* anAddress);
#endif

namespace {
const QByteArray ACK = QByteArrayLiteral("ack");
// Tells the peer that the listening thread has received messages.
const QEvent::Type RECEIVED = QEvent::Type(QEvent::User + 1);

// Posts anEvent across threads. The hand-over happens inside Qt's own event queue, where
// ThreadSanitizer cannot see it; the release marks it (the receiving side marks its delivery).
void postAcross(QObject* aReceiver, QEvent* anEvent)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(anEvent);
#endif
    QCoreApplication::postEvent(aReceiver, anEvent);
}

QString userTag()
{
    // The numeric user id names the user even where no login name is set (containers, services).
    return QString::number(::getuid());
}
} // namespace

QtwLocalPeer::QtwLocalPeer(const QString& anIdentity, QObject* aParent) : QObject(aParent)
{
    QString safe = anIdentity;
    for (QChar& c : safe) {
        if (!c.isLetterOrNumber())
            c = QLatin1Char('-');
    }
    // A hash keeps identities that differ only in their unsafe characters apart, and keeps the
    // name short (a socket path has a little over 100 bytes).
    const QByteArray hash = QCryptographicHash::hash(anIdentity.toUtf8(), QCryptographicHash::Sha1).toHex().left(8);
    theServerName = safe.left(40) + QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral("-u") + userTag();
}

QtwLocalPeer::~QtwLocalPeer()
{
    if (!theListener.joinable())
        return;
    {
        std::unique_lock lock(theMutex);
        theStarted.wait(lock, [this] { return theLoop != nullptr; });
        postAcross(theLoop.load(), new QEvent(QEvent::Quit));
    }
    theListener.join();
}

bool QtwLocalPeer::isClient()
{
    if (theRole >= 0)
        return theRole == 1;
    // The lock file decides who runs: it survives only as long as its process, so a crashed
    // instance leaves a stale lock that the next start takes over.
    theLock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(theServerName + QStringLiteral(".lock")));
    theLock->setStaleLockTime(0);
    if (!theLock->tryLock(0)) {
        theLock.reset();
        theRole = 1;
        return true;
    }
    theRole = 0;
    theListener = std::thread([this] { listen(); });
    // Listening before the answer: a later instance must find the socket once the lock is taken.
    std::unique_lock lock(theMutex);
    theStarted.wait(lock, [this] { return theLoop != nullptr; });
    return false;
}

bool QtwLocalPeer::sendMessage(const QString& aMessage, int aTimeout)
{
    if (!isClient())
        return false;
    const QByteArray frame = encodeMessage(aMessage);
    if (frame.isEmpty())
        return false;
    QDeadlineTimer deadline(aTimeout);
    QLocalSocket socket;
    // The running instance may be between taking the lock and listening: try again until the
    // time is up.
    for (;;) {
        socket.connectToServer(theServerName);
        if (socket.waitForConnected(int(qMin<qint64>(deadline.remainingTime(), 250))))
            break;
        if (deadline.hasExpired())
            return false;
        socket.abort();
    }
    socket.write(frame);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray answer;
    while (answer.size() < ACK.size()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        answer += socket.readAll();
    }
    return answer.startsWith(ACK);
}

void QtwLocalPeer::listen()
{
    QEventLoop loop;
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file of that name is left over from a dead instance.
    QLocalServer::removeServer(theServerName);
    server.listen(theServerName);
    // Bytes received so far from each open connection.
    QHash<QLocalSocket*, QByteArray> pending;
    QObject::connect(&server, &QLocalServer::newConnection, &server, [this, &server, &pending] {
        while (QLocalSocket* socket = server.nextPendingConnection()) {
            pending.insert(socket, QByteArray());
            QObject::connect(socket, &QLocalSocket::readyRead, &server, [this, socket, &pending] {
                const auto buffer = pending.find(socket);
                if (buffer != pending.end())
                    readFrom(socket, *buffer);
            });
            QObject::connect(socket, &QLocalSocket::disconnected, &server, [socket, &pending] {
                pending.remove(socket);
                socket->deleteLater();
            });
            readFrom(socket, pending[socket]);
        }
    });
    {
        std::lock_guard lock(theMutex);
        theLoop = &loop;
    }
    theStarted.notify_all();
    loop.exec();
    // Connections still open go with the server.
    pending.clear();
}

void QtwLocalPeer::readFrom(QLocalSocket* aSocket, QByteArray& aBuffer)
{
    if (aSocket->state() != QLocalSocket::ConnectedState)
        return;
    aBuffer.append(aSocket->readAll());
    QString message;
    switch (decodeMessage(aBuffer, &message)) {
    case Decoded::Incomplete:
        return;
    case Decoded::Damaged:
        // Not one of ours: drop the connection and what it sent.
        aBuffer.clear();
        aSocket->abort();
        return;
    case Decoded::Complete:
        aSocket->write(ACK);
        aSocket->flush();
        {
            std::lock_guard lock(theMutex);
            theReceived.push_back(message);
        }
        postAcross(this, new QEvent(RECEIVED));
        return;
    }
}

void QtwLocalPeer::customEvent(QEvent* anEvent)
{
    if (anEvent->type() == RECEIVED)
        deliverReceived();
}

void QtwLocalPeer::deliverReceived()
{
    std::deque<QString> received;
    {
        std::lock_guard lock(theMutex);
        received.swap(theReceived);
    }
    for (const QString& message : received)
        emit messageReceived(message);
}

QtwLocalPeer::Decoded QtwLocalPeer::decodeMessage(QByteArray& aBuffer, QString* aMessage)
{
    if (aBuffer.size() < 4)
        return Decoded::Incomplete;
    quint32 count = 0;
    {
        QDataStream in(aBuffer.left(4));
        in >> count;
    }
    if (count > kMaxMessageBytes)
        return Decoded::Damaged;
    if (quint64(aBuffer.size()) < 4 + quint64(count))
        return Decoded::Incomplete;
    const QByteArray bytes = aBuffer.mid(4, count);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return Decoded::Damaged;
    aBuffer.remove(0, 4 + count);
    if (aMessage)
        *aMessage = text;
    return Decoded::Complete;
}

QByteArray QtwLocalPeer::encodeMessage(const QString& aMessage)
{
    const QByteArray text = aMessage.toUtf8();
    if (quint64(text.size()) > kMaxMessageBytes)
        return QByteArray();
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(text.size());
    frame.append(text);
    return frame;
}
