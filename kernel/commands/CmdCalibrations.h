/*
 * Declares the five calibration commands. Each stores the names and data it needs for redo and
 * undo, and fills them in its constructor. Change and select run one apply in both directions with
 * the new or the old value. Rename runs one rename with its arguments swapped.
 */
#pragma once

#include "VnCalibData.h"
#include "VnSFKernelCommand.h"

#include <QString>

class CmdCreateCalibration : public VnSFKernelCommand
{
public:
    CmdCreateCalibration(const QString& aName, const VnCalibData& aData);
    void redo() override;
    void undo() override;

private:
    QString theName;
    VnCalibData theData;
};

class CmdRemoveCalibration : public VnSFKernelCommand
{
public:
    explicit CmdRemoveCalibration(const QString& aName);
    void redo() override;
    void undo() override;

private:
    QString theName;
    // The removed calibration, taken in the constructor so undo can put it back.
    VnCalibData theData;
};

class CmdChangeCalibration : public VnSFKernelCommand
{
public:
    CmdChangeCalibration(const QString& aName, const VnCalibData& aData);
    void redo() override;
    void undo() override;

private:
    void apply(const VnCalibData& aData);
    QString theName;
    VnCalibData theData, theOldData;
};

// Selects the current calibration; an empty name selects none.
class CmdCurrentCalibration : public VnSFKernelCommand
{
public:
    explicit CmdCurrentCalibration(const QString& aName);
    void redo() override;
    void undo() override;

private:
    void apply(const QString& aName);
    // theOldName is read only when the command is ok and stays empty otherwise.
    QString theName, theOldName;
};

class CmdRenameCalibration : public VnSFKernelCommand
{
public:
    CmdRenameCalibration(const QString& anOldName, const QString& aNewName);
    void redo() override;
    void undo() override;

private:
    void rename(const QString& aFrom, const QString& aTo);
    QString theOldName, theNewName;
};
