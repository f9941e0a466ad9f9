/*
 * Serves one test camera driver per configured name: keys() names them TestCam0, TestCam1 and so
 * on by position, and create() hands out the names in turn, wrapping around, and refuses with the
 * error "refused" on an empty name. Each driver it makes is held by a QPointer, so drivers() lists
 * only those still alive.
 */
#include "VnTestCameraPlugin.h"

#include "VnTestCameraDriver.h"

QStringList VnTestCameraPlugin::keys()
{
    QStringList keys;
    for (int i = 0; i < theDriverNames.size(); ++i)
        keys.append(QStringLiteral("TestCam%1").arg(i));
    return keys;
}

bool VnTestCameraPlugin::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    if (theDriverNames.isEmpty())
        return false;
    // With names {"A", "", "B"}, successive calls make A, refuse, make B, then make A again.
    const QString name = theDriverNames.at(theNextName++ % theDriverNames.size());
    if (name.isEmpty()) {
        anError = QStringLiteral("refused");
        return false;
    }
    auto* driver = new VnTestCameraDriver(name, theCameraNames);
    theDrivers.append(driver);
    aDriver = driver;
    return true;
}

void VnTestCameraPlugin::setDriverNames(const QStringList& aNames)
{
    theDriverNames = aNames;
    theNextName = 0;
}

QList<QObject*> VnTestCameraPlugin::drivers() const
{
    QList<QObject*> alive;
    for (const QPointer<QObject>& driver : theDrivers) {
        if (driver)
            alive.append(driver.data());
    }
    return alive;
}
