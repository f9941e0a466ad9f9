#pragma once

#include "VnAppError.h"
#include "VnNTiCommandThread.h"
#include "VnNikonTi.h"

#include <QString>

// What the four devices of the stand driver share.
namespace VnNTiDevice {

inline QString driverName()
{
    return QStringLiteral("NikonTi");
}

// Every failure of the stand driver's devices: general category, codes 114 and 1, the driver's
// name as source.
void setError(VnAppError& anError, const VnAppError* aCause, const QString& aWhere, const QString& aDriverName,
              const QString& aMessage);

// The counts per device unit for a drive's resolution r (nanometres per count): 1000 / r, so
// that the unit is the micrometre. A resolution that cannot be read, or that gives no whole
// count per unit (0, negative, above 1000), leaves 1 with an error in anError.
int countsPerUnit(int aStatus, int aResolution, VnAppError& anError, const QString& aWhere, const QString& aDriverName);

} // namespace VnNTiDevice

// One device of the stand driver over its Devanta base: it takes the shared holder when it is made
// and gives it back when it goes, names the driver ("NikonTi Demo" for microscope 0), and hands
// its moves to the holder's command thread once activated.
template <class Base> class VnNTiAccessory : public Base
{
public:
    ~VnNTiAccessory() override
    {
        // Cleared under the thread's posting lock: nothing reaches this device any more.
        if (theCommandThread)
            theCommandThread->clearReceiver(this);
        if (theNikonTi)
            VnNikonTi::releaseInstance();
    }
    void refreshDevice() override {}
    int getDeviceFlags() override { return 0; }

protected:
    // Without a stand object the device fails at once with "No NikonTi object" and the holder's
    // error as cause (aWhere is the device's construction label); the derived constructor then
    // checks nothing more.
    VnNTiAccessory(const QString& aDeviceName, const QString& aWhere)
    {
        this->theError.reset();
        this->theDriverName = VnNTiDevice::driverName();
        this->theDeviceName = aDeviceName;
        theNikonTi = VnNikonTi::getInstance();
        if (!theNikonTi->theStand) {
            VnNTiDevice::setError(this->theError, &theNikonTi->theError, aWhere, this->theDriverName,
                                  QStringLiteral("No NikonTi object"));
            return;
        }
        if (theNikonTi->theDeviceId == 0)
            this->theDriverName = QStringLiteral("NikonTi Demo");
    }

    // Activation binds the holder's command thread, which then reports to this device through
    // aReceiver. A device let go stays bound (its moves still queue) but hears nothing more.
    void bind(bool anOn, void (VnNTiCommandThread::*aReceiver)(QObject*))
    {
        if (!anOn) {
            if (theCommandThread)
                theCommandThread->clearReceiver(this);
            return;
        }
        theCommandThread = theNikonTi->theCommandThread.get();
        if (theCommandThread)
            (theCommandThread->*aReceiver)(this);
    }

    // False with "No command thread" before the first activation; false without an error when the
    // thread refuses the command (a full queue, a thread that does not run).
    bool queue(const VnNTiCommand& aCommand, const QString& aWhere)
    {
        if (!theCommandThread) {
            fail(aWhere, QStringLiteral("No command thread"));
            return false;
        }
        return theCommandThread->addCommand(aCommand);
    }

    void fail(const QString& aWhere, const QString& aMessage)
    {
        VnNTiDevice::setError(this->theError, nullptr, aWhere, this->theDriverName, aMessage);
    }

    VnNikonTi* theNikonTi = nullptr;
    VnNTiCommandThread* theCommandThread = nullptr; // the holder's, bound on activation
};
