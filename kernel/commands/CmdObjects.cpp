/*
 * Undoable commands on kernel objects addressed by type and index. Show/hide, displayed value,
 * color, the animation switches and keyframe lists build on shared bases. Creation, removal and
 * value change are separate commands. Most constructors check that the object exists, and apply
 * fetches it again each time. Ownership of created and removed objects moves between the store and
 * the command, tracked by theInStore and theDone. A destructor deletes the object only when the
 * command is its sole holder.
 */
#include "CmdObjects.h"

#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

// ---------------------------------------------------------------------------------------------

CmdShowObject::CmdShowObject(int aType, int anIdx, bool aShow)
    : CmdObjectSetting(commandText("CmdShowObject", "Show/hide object"), aType, anIdx, aShow, !aShow)
{
}

void CmdShowObject::apply(bool aShow)
{
    // The show signal is emitted even when the object is gone, so views still get the flag.
    if (VnKernelObjectData* data = object())
        setParam(data, 0, aShow);
    theSignalCenter->emitSignalObjectShow(theType, theIdx, aShow);
}

// ---------------------------------------------------------------------------------------------

CmdShowObjectValue::CmdShowObjectValue(int aType, int anIdx, const QString& aName)
    : CmdObjectSetting(commandText("CmdShowObjectValue", "Change displayed value"), aType, anIdx, aName)
{
    // The old value is parameter 2 at the current frame. Without an object, theOld keeps its
    // default.
    if (const VnKernelObjectData* data = object())
        theOld = paramAtCurrentFrame(data, 2).toString();
}

void CmdShowObjectValue::apply(QString aName)
{
    if (VnKernelObjectData* data = object())
        setParam(data, 2, aName);
    theSignalCenter->emitSignalObjectShowValue(theType, theIdx, aName);
}

// ---------------------------------------------------------------------------------------------

CmdCreateObject::CmdCreateObject(int aType, int anIdx, VnKernelObjectData* aData)
    : VnSFKernelCommand(commandText("CmdCreateObject", "Create object"), false), theType(aType), theIdx(anIdx), theData(aData)
{
    // Ok only while the (type, index) slot is empty.
    theCommandOk = theKernelData->getObject(aType, anIdx) == nullptr;
}

CmdCreateObject::~CmdCreateObject()
{
    // While the creation is in effect the store owns the object (and may already have deleted it
    // when the document was cleared); otherwise nobody else holds it.
    if (!theInStore)
        delete theData;
}

void CmdCreateObject::redo()
{
    if (!theCommandOk)
        return;
    // insertObject reports whether the store took the object. If it did not, the destructor
    // deletes it.
    theInStore = insertObject(theType, theIdx, theData);
    theSignalCenter->emitSignalObjectCreated(theType, theIdx, theData);
}

void CmdCreateObject::undo()
{
    if (!theCommandOk)
        return;
    // Listeners are told before the object leaves the store, while it can still be looked up.
    theSignalCenter->emitSignalObjectBeforeRemove(theType, theIdx);
    takeObject(theType, theIdx);
    theInStore = false;
    theSignalCenter->emitSignalObjectRemoved(theType, theIdx);
}

// ---------------------------------------------------------------------------------------------

CmdRemoveObject::CmdRemoveObject(int aType, int anIdx)
    : VnSFKernelCommand(commandText("CmdRemoveObject", "Remove object"), false), theType(aType), theIdx(anIdx)
{
    theData = theKernelData->getObject(aType, anIdx);
    theCommandOk = theData != nullptr;
}

CmdRemoveObject::~CmdRemoveObject()
{
    // A removal in effect leaves the object reachable from this command alone.
    if (theDone && theKernelData->getObject(theType, theIdx) != theData)
        delete theData;
}

void CmdRemoveObject::redo()
{
    if (!theCommandOk)
        return;
    theSignalCenter->emitSignalObjectBeforeRemove(theType, theIdx);
    takeObject(theType, theIdx);
    theDone = true;
    theSignalCenter->emitSignalObjectRemoved(theType, theIdx);
}

void CmdRemoveObject::undo()
{
    if (!theCommandOk)
        return;
    insertObject(theType, theIdx, theData);
    theDone = false;
    theSignalCenter->emitSignalObjectCreated(theType, theIdx, theData);
}

// ---------------------------------------------------------------------------------------------

CmdChangeObject::CmdChangeObject(int aType, int anIdx, const VnParamKeyframeVector& aValues, bool aCanMerge)
    : VnSFKernelCommand(commandText("CmdChangeObject", "Change object"), false), theType(aType), theIdx(anIdx), theValues(aValues)
{
    // Merging is allowed only for a command that is ok.
    theCommandOk = theKernelData->getObject(aType, anIdx) != nullptr;
    if (theCommandOk)
        setCanMerge(aCanMerge);
}

void CmdChangeObject::apply()
{
    if (!theCommandOk)
        return;
    VnKernelObjectData* object = theKernelData->getObject(theType, theIdx);
    if (object && updateObject(object, theValues))
        theSignalCenter->emitSignalObjectChanged(theType, theIdx, object);
}

void CmdChangeObject::redo()
{
    apply();
}

void CmdChangeObject::undo()
{
    // Undo runs the same step as redo with the same theValues.
    apply();
}

bool CmdChangeObject::mergeMeWith(QUndoCommand* anOther)
{
    auto* other = dynamic_cast<CmdChangeObject*>(anOther);
    // Merges with another change of the same index. The type is not compared, and a null map for
    // this type refuses the merge.
    return other && other->theIdx == theIdx && theCommandOk &&
           !theKernelData->isNullMap(theKernelData->getObjectsOfType(theType));
}

// ---------------------------------------------------------------------------------------------

CmdChangeObjectColor::CmdChangeObjectColor(int aType, int anIdx, const QColor& aColor)
    : CmdObjectSetting(commandText("CmdChangeObjectColor", "Change object color"), aType, anIdx, aColor)
{
    // The color is parameter 1 at the current frame.
    if (const VnKernelObjectData* data = object())
        theOld = paramAtCurrentFrame(data, 1).value<QColor>();
}

void CmdChangeObjectColor::apply(QColor aColor)
{
    if (VnKernelObjectData* data = object())
        setParam(data, 1, aColor);
    theSignalCenter->emitSignalObjectColorChanged(theType, theIdx, aColor);
}

// ---------------------------------------------------------------------------------------------

CmdSwitchAnimation::CmdSwitchAnimation(int aType, int anIdx, bool anOn)
    : CmdObjectSetting(commandText("CmdSwitchAnimation", "Animation On/Off"), aType, anIdx, anOn, !anOn)
{
    const VnKernelObjectData* data = object();
    // Not ok when the object already has the requested state, so no command is made that changes
    // nothing.
    theCommandOk = data && data->isAnimated() != anOn;
}

void CmdSwitchAnimation::apply(bool anOn)
{
    VnKernelObjectData* data = object();
    if (!data)
        return;
    setObjectAnimated(data, anOn);
    theSignalCenter->emitSignalObjectChanged(theType, theIdx, data);
}

// ---------------------------------------------------------------------------------------------

CmdShowAnimation::CmdShowAnimation(int aType, int anIdx, bool aShow)
    : CmdObjectSetting(commandText("CmdShowAnimation", "Animation Show/Hide"), aType, anIdx, aShow, !aShow)
{
    const VnKernelObjectData* data = object();
    theCommandOk = data && data->isAnimationVisible() != aShow;
}

void CmdShowAnimation::apply(bool aShow)
{
    VnKernelObjectData* data = object();
    if (!data)
        return;
    setObjectAnimationVisible(data, aShow);
    theSignalCenter->emitSignalObjectChanged(theType, theIdx, data);
}

// ---------------------------------------------------------------------------------------------

CmdAnimationList::CmdAnimationList(const QString& aText, int aType, int anIdx, int aParam,
                                   const QList<VnParamKeyframe>& aKeyframes)
    : VnSFKernelCommand(aText, false), theType(aType), theIdx(anIdx), theParam(aParam), theKeyframes(aKeyframes)
{
    // The object is also fetched again in apply, because it may be gone by then.
    theCommandOk = theKernelData->getObject(aType, anIdx) != nullptr;
}

void CmdAnimationList::apply()
{
    if (!theCommandOk)
        return;
    VnKernelObjectData* object = theKernelData->getObject(theType, theIdx);
    if (!object)
        return;
    applyList(object);
    theSignalCenter->emitSignalObjectChanged(theType, theIdx, object);
}

CmdSetAnimation::CmdSetAnimation(int aType, int anIdx, int aParam, const QList<VnParamKeyframe>& aKeyframes)
    : CmdAnimationList(commandText("CmdSetAnimation", "Setting animation"), aType, anIdx, aParam, aKeyframes)
{
}

void CmdSetAnimation::applyList(VnKernelObjectData* anObject)
{
    // theParam is converted to uint for the setter.
    setObjectAnimation(anObject, uint(theParam), theKeyframes);
}

CmdUpdateAnimation::CmdUpdateAnimation(int aType, int anIdx, int aParam, const QList<VnParamKeyframe>& aKeyframes)
    : CmdAnimationList(commandText("CmdUpdateAnimation", "Update animation"), aType, anIdx, aParam, aKeyframes)
{
}

void CmdUpdateAnimation::applyList(VnKernelObjectData* anObject)
{
    updateObjectAnimation(anObject, uint(theParam), theKeyframes);
}
