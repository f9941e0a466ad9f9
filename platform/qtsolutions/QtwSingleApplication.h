#pragma once

#include "QtwLocalPeer.h"

#include <QApplication>
#include <QString>

// The application object of a program that runs once per user: a QApplication that also knows,
// through a QtwLocalPeer named by its identity, whether another instance of that identity runs.
// The first instance to ask becomes the one that later instances reach; messages it receives are
// announced by messageReceived and otherwise not acted on.
class QtwSingleApplication : public QApplication
{
    Q_OBJECT

public:
    QtwSingleApplication(const QString& anIdentity, int& argc, char** argv);

    bool isRunning() { return thePeer.isClient(); }
    // True when another instance of the identity received aMessage within aTimeout ms.
    bool sendMessage(const QString& aMessage, int aTimeout) { return thePeer.sendMessage(aMessage, aTimeout); }
    QtwLocalPeer& peer() { return thePeer; }

signals:
    void messageReceived(const QString& aMessage);

private:
    QtwLocalPeer thePeer;
};
