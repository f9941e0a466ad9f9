#pragma once

// A running instance of an identity in another process (PeerInstance), for the tests of the
// single-instance check.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace PeerTest {

// Points the temporary folder, where the instances of an identity meet, into this test program's
// own folder, so that no other test program or real instance is met. Once per process.
void isolateTemp();

class RunningInstance
{
public:
    // Starts the instance and waits until it listens; isListening() tells whether it does.
    explicit RunningInstance(const QString& anIdentity);
    // Closes its input, so it ends.
    ~RunningInstance();
    bool isListening() const { return theListening; }
    // The messages it received, once there are at least aCount of them (or after a while).
    QStringList received(int aCount);

private:
    QProcess theProcess;
    QByteArray theOutput;
    bool theListening = false;
};

} // namespace PeerTest
