#pragma once

#include "VnAppError.h"

#include <QObject>
#include <QString>

// A motorised accessory of a microscope stand, implemented by an accessory driver plug-in.
// Device objects live on the GUI thread; moves run on the driver's own thread, which posts the
// stand events (XYPositionEvent ... ShutterMoveFinishedEvent) to the device, and the derived
// device's customEvent emits the matching signal.
class VnAutoDevice : public QObject
{
    Q_OBJECT

public:
    virtual void refreshDevice() = 0;
    // The automation panel activates a device when it selects it and deactivates it after.
    virtual bool activateDevice(bool on) = 0;
    virtual int getDeviceFlags() = 0;
    virtual const QString& getDeviceName();
    virtual QString& getDriverName();
    // True while the error record holds an error.
    virtual bool isError();

public slots:
    virtual void slotTimerElapsed() = 0;

protected:
    VnAutoDevice();

    QString theDriverName;
    QString theDeviceName;
    VnAppError theError;
};
