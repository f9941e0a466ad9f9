#pragma once

#include "VnParamKeyframeVector.h"
#include "VnSFKernelCommand.h"

#include <QColor>
#include <QList>
#include <QString>

class VnKernelObjectData;

// Object (t, i) shown or hidden: parameter 0.
class CmdShowObject : public CmdObjectSetting<bool>
{
public:
    CmdShowObject(int aType, int anIdx, bool aShow);

private:
    void apply(bool aShow) override;
};

// The name of the value an object displays: parameter 2.
class CmdShowObjectValue : public CmdObjectSetting<QString>
{
public:
    CmdShowObjectValue(int aType, int anIdx, const QString& aName);

private:
    void apply(QString aName) override;
};

// Puts a new object into the store. The command owns the object while the store does not hold it
// because of this command: before the first redo, after an undo, or when it could not apply.
class CmdCreateObject : public VnSFKernelCommand
{
public:
    CmdCreateObject(int aType, int anIdx, VnKernelObjectData* aData);
    ~CmdCreateObject() override;
    void redo() override;
    void undo() override;

private:
    int theType, theIdx;
    VnKernelObjectData* theData;
    bool theInStore = false; // the store holds theData because of this command's redo
};

// Takes an object out of the store; it is deleted with the command when the command is destroyed
// while the removal is in effect.
class CmdRemoveObject : public VnSFKernelCommand
{
public:
    CmdRemoveObject(int aType, int anIdx);
    ~CmdRemoveObject() override;
    void redo() override;
    void undo() override;

private:
    int theType, theIdx;
    VnKernelObjectData* theData = nullptr;
    bool theDone = false;
};

// New values for an object; redo and undo exchange them with the object's.
class CmdChangeObject : public VnSFKernelCommand
{
public:
    CmdChangeObject(int aType, int anIdx, const VnParamKeyframeVector& aValues, bool aCanMerge);
    void redo() override;
    void undo() override;
    virtual bool mergeMeWith(QUndoCommand* anOther);

private:
    void apply();
    int theType, theIdx;
    VnParamKeyframeVector theValues;
};

class CmdChangeObjectColor : public CmdObjectSetting<QColor>
{
public:
    CmdChangeObjectColor(int aType, int anIdx, const QColor& aColor);

private:
    void apply(QColor aColor) override;
};

class CmdSwitchAnimation : public CmdObjectSetting<bool>
{
public:
    CmdSwitchAnimation(int aType, int anIdx, bool anOn);

private:
    void apply(bool anOn) override;
};

class CmdShowAnimation : public CmdObjectSetting<bool>
{
public:
    CmdShowAnimation(int aType, int anIdx, bool aShow);

private:
    void apply(bool aShow) override;
};

// Base of the commands that apply a key-frame list to one parameter; applying the same list a
// second time restores the previous state, so redo and undo are the same step.
class CmdAnimationList : public VnSFKernelCommand
{
public:
    void redo() override { apply(); }
    void undo() override { apply(); }

protected:
    CmdAnimationList(const QString& aText, int aType, int anIdx, int aParam, const QList<VnParamKeyframe>& aKeyframes);
    virtual void applyList(VnKernelObjectData* anObject) = 0;
    int theType, theIdx, theParam;
    QList<VnParamKeyframe> theKeyframes;

private:
    void apply();
};

// Replaces a parameter's whole key-frame list; undo exchanges it back.
class CmdSetAnimation : public CmdAnimationList
{
public:
    CmdSetAnimation(int aType, int anIdx, int aParam, const QList<VnParamKeyframe>& aKeyframes);

private:
    void applyList(VnKernelObjectData* anObject) override;
};

// Merges key frames into a parameter's list; applying the same list again undoes the merge.
class CmdUpdateAnimation : public CmdAnimationList
{
public:
    CmdUpdateAnimation(int aType, int anIdx, int aParam, const QList<VnParamKeyframe>& aKeyframes);

private:
    void applyList(VnKernelObjectData* anObject) override;
};
