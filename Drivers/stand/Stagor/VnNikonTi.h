#pragma once

#include "VnAppError.h"
#include "VnNTiCommandThread.h"
#include "VnStandObject.h"

#include <QString>

#include <memory>

// The stand that the four devices of the stand driver share: one reference-counted holder of
// the stand object, made with the first device and destroyed with the last. It selects the
// microscope configured in ScCameras.ini, keeps the error of a stand object that could not be
// made, and owns the command thread, which drives the stand through a stand object of its own.
//
// GUI thread only (the device director creates and deletes the devices there), so the shared
// pointer and use count need no lock; the holder's stand object is used on the GUI thread only.
class VnNikonTi
{
public:
    // The holder, made when there is none; counts one more user. It is returned also when its
    // stand object could not be made: callers test theStand.
    static VnNikonTi* getInstance();
    // One user fewer; the last one destroys the holder.
    static void releaseInstance();
    // The holder now, null when there is none (for tests).
    static VnNikonTi* peekInstance() { return theInstance; }

    // Reads theDeviceId from the settings file's "Nikon_Instruments" element for aModel.
    void readDeviceId(const QString& aModel);

    // What the devices read of the stand (through the holder's stand object); each answers the
    // stand's status.
    int driveMounted(VnStandAxis anAxis, bool& aMounted) const;
    // The travel of a drive in counts (the bounds of its position parameter).
    int driveRange(VnStandAxis anAxis, int& aMin, int& aMax) const;
    // The first and the last speed of a drive's speed list.
    int driveSpeeds(VnStandAxis anAxis, int& aFirst, int& aLast) const;
    // Nanometres per count.
    int driveResolution(VnStandAxis anAxis, int& aResolution) const;
    int filterWheel(std::shared_ptr<VnStandAccessory>& aWheel) const;
    int shutterMounted(int anId, bool& aMounted) const;

    std::unique_ptr<VnStandObject> theStand;              // null when it could not be made
    quint32 theDeviceId = 0;                              // the microscope used, an index of the device list
    VnAppError theError;                                  // why the stand object could not be made
    std::unique_ptr<VnNTiCommandThread> theCommandThread; // null without a stand object

private:
    VnNikonTi();
    ~VnNikonTi();
    VnNikonTi(const VnNikonTi&) = delete;
    VnNikonTi& operator=(const VnNikonTi&) = delete;

    static VnNikonTi* theInstance;
    static int theUseCount;
};
