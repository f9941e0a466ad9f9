/*
 * Implements the scan steps. Each command holds its target value and a watched device pointer.
 * execute() hands the value to the device and reports whether it was accepted, and describe()
 * prints the type name and fields. Names are translated in the "VnScanHandler" context.
 */
#include "VnScanCommand.h"

#include "VnPhotoDevice.h"
#include "VnShutterDevice.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QCoreApplication>

namespace {

// Without a loaded translation, Qt returns the English key itself.
QString scanCommandName(const char* aName)
{
    return QCoreApplication::translate("VnScanHandler", aName);
}

} // namespace

VnScanCommand::~VnScanCommand() = default;

VnScanCommandMoveXY::VnScanCommandMoveXY(double aX, double aY, VnXYDevice* aStage)
    : VnScanCommand(MoveXY, scanCommandName("MoveXY")), theX(aX), theY(aY), theStage(aStage)
{
}

bool VnScanCommandMoveXY::execute()
{
    // A stage that is gone, a null QPointer, refuses the move without any call.
    return theStage && theStage->moveToXY(theX, theY);
}

QString VnScanCommandMoveXY::describe() const
{
    return QStringLiteral("MoveXY %1 %2").arg(theX).arg(theY);
}

VnScanCommandMoveZ::VnScanCommandMoveZ(double aZ, VnZDevice* aDrive)
    : VnScanCommand(MoveZ, scanCommandName("MoveZ")), theZ(aZ), theDrive(aDrive)
{
}

bool VnScanCommandMoveZ::execute()
{
    return theDrive && theDrive->moveToZ(theZ);
}

QString VnScanCommandMoveZ::describe() const
{
    return QStringLiteral("MoveZ %1").arg(theZ);
}

VnScanCommandSnapshot::VnScanCommandSnapshot(VnPhotoDevice* aCamera, int aRow, int aColumn, int aSlice, int aPower)
    : VnScanCommand(Snapshot, scanCommandName("Snapshot")), theCamera(aCamera), theRow(aRow), theColumn(aColumn),
      theSlice(aSlice), thePower(aPower)
{
}

bool VnScanCommandSnapshot::execute()
{
    // The picture comes to the program only; the camera's card keeps nothing.
    return theCamera && theCamera->takePicture(false);
}

QString VnScanCommandSnapshot::describe() const
{
    // The order matches the constructor's: row, column, slice, power. For example, "Snapshot 2 3
    // -1 -100" is a single slice without exposure steps.
    return QStringLiteral("Snapshot %1 %2 %3 %4").arg(theRow).arg(theColumn).arg(theSlice).arg(thePower);
}

VnScanCommandShutter::VnScanCommandShutter(VnShutterDevice* aDevice, int aShutter, bool aClose)
    : VnScanCommand(Shutter, scanCommandName("Shutter open/close")), theDevice(aDevice), theShutter(aShutter),
      theClose(aClose)
{
}

bool VnScanCommandShutter::execute()
{
    if (!theDevice)
        return false;
    // theClose chooses which operation the numbered shutter gets.
    return theClose ? theDevice->closeShutter(theShutter) : theDevice->openShutter(theShutter);
}

QString VnScanCommandShutter::describe() const
{
    // For example, "Shutter 1 open".
    return QStringLiteral("Shutter %1 %2").arg(theShutter).arg(theClose ? "close" : "open");
}

VnScanCommandSetExp::VnScanCommandSetExp(double anExposure, VnPhotoDevice* aCamera)
    : VnScanCommand(SetExp, scanCommandName("Set exposure time")), theExposure(anExposure), theCamera(aCamera)
{
}

bool VnScanCommandSetExp::execute()
{
    // The exposure value goes to the camera unchanged.
    return theCamera && theCamera->setExpTime(theExposure);
}

QString VnScanCommandSetExp::describe() const
{
    return QStringLiteral("SetExp %1").arg(theExposure);
}
