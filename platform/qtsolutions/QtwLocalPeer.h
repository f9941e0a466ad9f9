#pragma once

#include <QByteArray>
#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QEventLoop;
class QLocalSocket;

// One end of the channel between instances of a program that runs once per user. The first peer
// of an identity to ask becomes the running instance: it holds a lock file and listens on a local
// socket that only its user may open; every later peer of that identity is a client that hands
// its message to the running instance.
//
// Names: the lock file and the socket are named after the identity and the logged-on user, in the
// temporary folder, so two users (or two programs) never meet. A socket or lock left behind by an
// instance that died is removed before this one listens.
//
// Messages travel as a 32-bit big-endian byte count and that many UTF-8 bytes; the running
// instance answers each complete message with "ack". It listens and answers on a thread of its
// own, so a later instance is answered at once even while the running one is still building its
// window; messageReceived is emitted on the peer's own thread. Use a peer from the thread that
// made it.
class QtwLocalPeer : public QObject
{
    Q_OBJECT

public:
    // The longest message a running instance accepts; anything longer is a damaged message.
    static constexpr quint32 kMaxMessageBytes = 64 * 1024;

    explicit QtwLocalPeer(const QString& anIdentity, QObject* aParent = nullptr);
    ~QtwLocalPeer() override;

    // True when another instance of the identity runs; otherwise this peer becomes the running
    // instance (once; later calls give the same answer).
    bool isClient();
    // Hands aMessage to the running instance. True when it confirmed receipt within aTimeout ms;
    // false at once when this peer is the running instance.
    bool sendMessage(const QString& aMessage, int aTimeout);

    // The socket name: the identity made safe for a file name, and the user.
    QString serverName() const { return theServerName; }

    // What one call of decodeMessage found in a buffer.
    enum class Decoded
    {
        Incomplete, // more bytes are needed
        Complete,   // aMessage holds the message; its bytes are taken off the buffer
        Damaged     // the count is too large or the text is not UTF-8: the sender is not ours
    };
    // Reads one message off the front of aBuffer.
    static Decoded decodeMessage(QByteArray& aBuffer, QString* aMessage);
    static QByteArray encodeMessage(const QString& aMessage);

signals:
    void messageReceived(const QString& aMessage);

protected:
    void customEvent(QEvent* anEvent) override;

private:
    // The listening thread: serves connections until its loop is told to quit.
    void listen();
    // Listening thread: reads what aSocket sent into aBuffer and answers a whole message.
    void readFrom(QLocalSocket* aSocket, QByteArray& aBuffer);
    // Peer's thread: emits what the listening thread received.
    void deliverReceived();

    QString theServerName;
    std::unique_ptr<QLockFile> theLock;
    int theRole = -1; // -1 undecided, 0 running instance, 1 client
    std::thread theListener;
    std::mutex theMutex; // guards the two below and the waiting for theLoop
    std::condition_variable theStarted;
    std::deque<QString> theReceived;
    std::atomic<QEventLoop*> theLoop{nullptr}; // the listening thread's, once it listens
};
