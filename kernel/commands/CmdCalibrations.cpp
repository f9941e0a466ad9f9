/*
 * Undoable commands that edit the kernel's named calibration map and its current calibration name.
 * Each constructor checks its preconditions against the data as they stand then and stores the
 * result in theCommandOk. redo and undo do nothing when that result is false. Each change updates
 * the map or the name first and then announces it through the signal center, so listeners see the
 * new state. Change, select and rename share a single helper for both directions, called with the
 * new or the old value.
 */
#include "CmdCalibrations.h"

#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

CmdCreateCalibration::CmdCreateCalibration(const QString& aName, const VnCalibData& aData)
    : VnSFKernelCommand(commandText("CmdCreateCalibration", "Create calibration"), false), theName(aName),
      theData(aData)
{
    // A name that already exists, or a name and unit that isStorable refuses, leaves the command
    // inert.
    theCommandOk = !theKernelData->getCalibrations().contains(aName) &&
                   VnCalibData::isStorable(aName, aData.theUnit, QStringLiteral("CmdCreateCalibration()"));
}

void CmdCreateCalibration::redo()
{
    if (!theCommandOk)
        return;
    calibrations().insert(theName, theData);
    theSignalCenter->emitSignalCalibrationCreated(theName, theData);
}

void CmdCreateCalibration::undo()
{
    // The name is checked again because the entry may have gone by other means since redo; in that
    // case nothing is announced.
    if (!theCommandOk || !calibrations().contains(theName))
        return;
    calibrations().remove(theName);
    theSignalCenter->emitSignalCalibrationRemoved(theName);
}

CmdRemoveCalibration::CmdRemoveCalibration(const QString& aName)
    : VnSFKernelCommand(commandText("CmdRemoveCalibration", "Remove calibration"), false), theName(aName)
{
    theCommandOk = theKernelData->getCalibrations().contains(aName);
    // The data is captured now for undo. A missing name yields a default value, which is never
    // used because the command is then not ok.
    theData = theKernelData->getCalibrations().value(aName);
}

void CmdRemoveCalibration::redo()
{
    if (!theCommandOk)
        return;
    calibrations().remove(theName);
    theSignalCenter->emitSignalCalibrationRemoved(theName);
}

void CmdRemoveCalibration::undo()
{
    if (!theCommandOk)
        return;
    // Undoing a removal is announced as a creation, so listeners treat it like a new calibration.
    calibrations().insert(theName, theData);
    theSignalCenter->emitSignalCalibrationCreated(theName, theData);
}

CmdChangeCalibration::CmdChangeCalibration(const QString& aName, const VnCalibData& aData)
    : VnSFKernelCommand(commandText("CmdChangeCalibration", "Change calibration"), false), theName(aName),
      theData(aData)
{
    theCommandOk = theKernelData->getCalibrations().contains(aName) &&
                   VnCalibData::isStorable(aName, aData.theUnit, QStringLiteral("CmdChangeCalibration()"));
    // Captured at construction, so undo restores the value held when the command was built, not
    // when redo ran.
    theOldData = theKernelData->getCalibrations().value(aName);
}

void CmdChangeCalibration::apply(const VnCalibData& aData)
{
    if (!theCommandOk)
        return;
    // insert overwrites the existing entry of this name.
    calibrations().insert(theName, aData);
    theSignalCenter->emitSignalCalibrationChanged(theName, aData);
    theSignalCenter->emitSignalAfterCalibrationChanged(theName, aData);
}

void CmdChangeCalibration::redo()
{
    apply(theData);
}

void CmdChangeCalibration::undo()
{
    apply(theOldData);
}

CmdCurrentCalibration::CmdCurrentCalibration(const QString& aName)
    : VnSFKernelCommand(commandText("CmdCurrentCalibration", "Select calibration"), false), theName(aName)
{
    // An empty name is accepted and means no calibration. The previous name is captured only when
    // the command is ok.
    theCommandOk = aName.isEmpty() || theKernelData->getCalibrations().contains(aName);
    if (theCommandOk)
        theOldName = theKernelData->getCurrentCalibName();
}

void CmdCurrentCalibration::apply(const QString& aName)
{
    if (!theCommandOk)
        return;
    // currentCalibName() is assigned through, so it must give access to the stored name itself.
    currentCalibName() = aName;
    // Looked up without inserting: a name that meanwhile vanished reads as uncalibrated.
    const VnCalibData data = aName.isEmpty()
                                 ? VnCalibData(0.0, QStringLiteral("pix"), 0.0)
                                 : calibrations().value(aName, VnCalibData(0.0, QStringLiteral("pix"), 0.0));
    theSignalCenter->emitSignalCalibrationCurrent(aName, data);
    theSignalCenter->emitSignalAfterCalibrationChanged(aName, data);
}

void CmdCurrentCalibration::redo()
{
    apply(theName);
}

void CmdCurrentCalibration::undo()
{
    apply(theOldName);
}

CmdRenameCalibration::CmdRenameCalibration(const QString& anOldName, const QString& aNewName)
    : VnSFKernelCommand(commandText("CmdRenameCalibration", "Rename calibration"), false), theOldName(anOldName),
      theNewName(aNewName)
{
    theCommandOk = theKernelData->getCalibrations().contains(anOldName) &&
                   !theKernelData->getCalibrations().contains(aNewName) &&
                   VnCalibData::isStorable(aNewName, QString(), QStringLiteral("CmdRenameCalibration()"));
}

void CmdRenameCalibration::rename(const QString& aFrom, const QString& aTo)
{
    if (!theCommandOk)
        return;
    // The copy has to come before the removal; removing first would make value(aFrom) return a
    // default calibration.
    calibrations().insert(aTo, calibrations().value(aFrom));
    calibrations().remove(aFrom);
    // The current selection follows the entry. Undo then maps it back, because it calls rename
    // with the names swapped.
    if (currentCalibName() == aFrom)
        currentCalibName() = aTo;
    theSignalCenter->emitSignalCalibrationRenamed(aFrom, aTo);
}

void CmdRenameCalibration::redo()
{
    rename(theOldName, theNewName);
}

void CmdRenameCalibration::undo()
{
    rename(theNewName, theOldName);
}
