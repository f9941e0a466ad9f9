/*
 * Builds the application object and re-emits every message its local peer receives as
 * messageReceived.
 */
#include "QtwSingleApplication.h"

QtwSingleApplication::QtwSingleApplication(const QString& anIdentity, int& argc, char** argv)
    : QApplication(argc, argv), thePeer(anIdentity)
{
    connect(&thePeer, &QtwLocalPeer::messageReceived, this, &QtwSingleApplication::messageReceived);
}
