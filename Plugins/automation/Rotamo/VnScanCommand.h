#pragma once

#include <QPointer>
#include <QString>

#include "VnPhotoDevice.h"
#include "VnShutterDevice.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

// One step of a scan. The devices are watched: one that goes away meanwhile (a camera unplugged)
// refuses the command instead of being called.
//
// One step of a scan: started on its device by execute(), finished by the device's own signal,
// which the scan part checks against the fields here.
class VnScanCommand
{
public:
    enum Type
    {
        MoveXY = 1,
        MoveZ = 2,
        Snapshot = 3,
        Shutter = 4,
        SetExp = 5
    };

    VnScanCommand(int aType, const QString& aName) : theType(aType), theName(aName) {}
    virtual ~VnScanCommand();
    // Starts the command; whether the device accepted it.
    virtual bool execute() = 0;
    // "MoveXY 10 20" and the like: the type's name and the fields, for logs and tests.
    virtual QString describe() const = 0;

    int theType;
    QString theName;
};

class VnScanCommandMoveXY : public VnScanCommand
{
public:
    VnScanCommandMoveXY(double aX, double aY, VnXYDevice* aStage);
    bool execute() override;
    QString describe() const override;
    double theX;
    double theY;
    QPointer<VnXYDevice> theStage;
};

class VnScanCommandMoveZ : public VnScanCommand
{
public:
    VnScanCommandMoveZ(double aZ, VnZDevice* aDrive);
    bool execute() override;
    QString describe() const override;
    double theZ;
    QPointer<VnZDevice> theDrive;
};

// Row, column, slice and power describe the picture for the mosaic: slice -1 when one focus slice
// is taken, power -100 without exposure steps.
class VnScanCommandSnapshot : public VnScanCommand
{
public:
    VnScanCommandSnapshot(VnPhotoDevice* aCamera, int aRow, int aColumn, int aSlice, int aPower);
    bool execute() override;
    QString describe() const override;
    QPointer<VnPhotoDevice> theCamera;
    int theRow;
    int theColumn;
    int theSlice;
    int thePower;
};

class VnScanCommandShutter : public VnScanCommand
{
public:
    VnScanCommandShutter(VnShutterDevice* aDevice, int aShutter, bool aClose);
    bool execute() override;
    QString describe() const override;
    QPointer<VnShutterDevice> theDevice;
    int theShutter;
    bool theClose;
};

class VnScanCommandSetExp : public VnScanCommand
{
public:
    VnScanCommandSetExp(double anExposure, VnPhotoDevice* aCamera);
    bool execute() override;
    QString describe() const override;
    double theExposure;
    QPointer<VnPhotoDevice> theCamera;
};
