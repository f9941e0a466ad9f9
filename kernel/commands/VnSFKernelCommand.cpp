/*
 * Shared helpers of the kernel undo commands. The constructor fetches the signal-centre and
 * kernel-data singletons and marks the document unsaved. The helpers then read or change the
 * store. Object edits, insertions and removals take the store's mutex, while the view, preview and
 * frame setters write their members without it.
 */
#include "VnSFKernelCommand.h"

#include "VnKernelObjectEditor.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

// The frame-change exemption is found by comparing translated text, so it holds only while
// CmdChangeFrame passes exactly this context and source text.
VnSFKernelCommand::VnSFKernelCommand(const QString& aText, bool aCanMerge)
    : QUndoCommand(aText, nullptr),
      theSignalCenter(VnSFSignalCenter::getInstance()),
      theKernelData(VnSFKernelData::getInstance()),
      theCanMerge(aCanMerge)
{
    // Building any command but a frame change marks the document changed, even one that turns out
    // unable to apply.
    if (theKernelData && aText != commandText("CmdChangeFrame", "Change frame"))
        theKernelData->setSavedState(false);
}

void VnSFKernelCommand::setParam(VnKernelObjectData* anObject, uint aParam, const QVariant& aValue)
{
    // The key frame is built from the current frame before locking; only the edit itself runs
    // under the store's mutex.
    const VnParamKeyframe keyframe(qint64(theKernelData->getCurrentFrame()), aValue);
    std::lock_guard lock(theKernelData->theMutex);
    VnKernelObjectEditor::setKeyframe(anObject, aParam, keyframe);
}

// Reads without the lock. An index past the vector's size or a null element gives an invalid
// QVariant; for example, aParam 5 on a three-parameter object.
QVariant VnSFKernelCommand::paramAtCurrentFrame(const VnKernelObjectData* anObject, uint aParam) const
{
    const VnParamKeyframeVector values = anObject->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    if (aParam >= values.getSize() || values[aParam].isNull())
        return QVariant();
    return values[aParam].getValue();
}

VnKernelObjectData* VnSFKernelCommand::objectAt(int aType, int anIdx) const
{
    return theKernelData->getObject(aType, anIdx);
}

// Each non-null entry of aValues comes back as the key frame it replaced, so the same vector
// serves the undo. The result is false when the vector's type differs from the object's.
bool VnSFKernelCommand::updateObject(VnKernelObjectData* anObject, VnParamKeyframeVector& aValues)
{
    std::lock_guard lock(theKernelData->theMutex);
    return anObject->update(aValues);
}

void VnSFKernelCommand::setObjectAnimation(VnKernelObjectData* anObject, uint aParam, QList<VnParamKeyframe>& aList)
{
    std::lock_guard lock(theKernelData->theMutex);
    VnKernelObjectEditor::setAnimation(anObject, aParam, aList);
}

void VnSFKernelCommand::updateObjectAnimation(VnKernelObjectData* anObject, uint aParam,
                                              QList<VnParamKeyframe>& aList)
{
    std::lock_guard lock(theKernelData->theMutex);
    VnKernelObjectEditor::updateAnimation(anObject, aParam, aList);
}

void VnSFKernelCommand::setObjectAnimated(VnKernelObjectData* anObject, bool anOn)
{
    std::lock_guard lock(theKernelData->theMutex);
    VnKernelObjectEditor::setAnimated(anObject, anOn);
}

void VnSFKernelCommand::setObjectAnimationVisible(VnKernelObjectData* anObject, bool aShow)
{
    std::lock_guard lock(theKernelData->theMutex);
    VnKernelObjectEditor::setAnimationVisible(anObject, aShow);
}

// The caller keeps ownership when this returns false, since nothing was stored.
bool VnSFKernelCommand::insertObject(int aType, int anIdx, VnKernelObjectData* anObject)
{
    std::lock_guard lock(theKernelData->theMutex);
    auto type = theKernelData->theObjects.find(aType);
    if (type == theKernelData->theObjects.end())
        return false;
    type.value().insert(anIdx, anObject);
    return true;
}

// An unknown type or index changes nothing; the object is not deleted, and ownership goes back to
// the caller.
void VnSFKernelCommand::takeObject(int aType, int anIdx)
{
    std::lock_guard lock(theKernelData->theMutex);
    auto type = theKernelData->theObjects.find(aType);
    if (type != theKernelData->theObjects.end())
        type.value().remove(anIdx);
}

void VnSFKernelCommand::setCurrentView(int aType, int anIdx)
{
    theKernelData->setCurrentView(aType, anIdx);
}

void VnSFKernelCommand::setPreview(PreviewStyle aStyle, const QColor& aColor)
{
    theKernelData->thePreviewStyle = aStyle;
    theKernelData->theOverlayColor = aColor;
}

void VnSFKernelCommand::setCurrentFrame(unsigned int aFrame)
{
    // A relaxed atomic store: readers get the frame without the lock and without ordering against
    // other store writes.
    theKernelData->theCurrentFrame.store(aFrame, std::memory_order_relaxed);
}

// These references let calibration commands edit the store in place, without taking the mutex.
QMap<QString, VnCalibData>& VnSFKernelCommand::calibrations()
{
    return theKernelData->theCalibrations;
}

QString& VnSFKernelCommand::currentCalibName()
{
    return theKernelData->theCurrentCalibName;
}
