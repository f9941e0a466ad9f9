// A running instance for the tests, in a process of its own: it becomes the running instance of
// the identity given as its argument, says "listening" (or "client" when another one runs), then
// prints every message it receives as "received:<message>" until its standard input closes.
#include "QtwLocalPeer.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QtwLocalPeer peer(QString::fromLocal8Bit(argv[1]));
    QObject::connect(&peer, &QtwLocalPeer::messageReceived, [](const QString& aMessage) {
        std::printf("received:%s\n", aMessage.toUtf8().constData());
        std::fflush(stdout);
    });
    const bool client = peer.isClient();
    std::printf(client ? "client\n" : "listening\n");
    std::fflush(stdout);
    if (client)
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&app] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
