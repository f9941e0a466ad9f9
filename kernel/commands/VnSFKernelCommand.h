#pragma once

#include "VnKernelTypes.h"

#include <QCoreApplication>
#include <QMap>
#include <QUndoCommand>
#include <QVariant>

class VnCalibData;
class VnKernelObjectData;
class VnParamKeyframe;
class VnParamKeyframeVector;
class VnSFKernelData;
class VnSFSignalCenter;

// Base of every undo command that changes kernel data. redo() and undo() change the kernel data
// store and emit the matching signal of the signal centre; whoever pushed the command updates
// nothing itself. A command that cannot apply is built "not ok" and stays inert on the stack.
class VnSFKernelCommand : public QUndoCommand
{
public:
    VnSFKernelCommand(const QString& aText, bool aCanMerge);

    bool isCommandOk() const { return theCommandOk; }
    bool getCanMerge() const { return theCanMerge; }
    void setCanMerge(bool aCanMerge) { theCanMerge = aCanMerge; }

protected:
    // A command's text, translated in the context of its class.
    static QString commandText(const char* aContext, const char* aText)
    {
        return QCoreApplication::translate(aContext, aText);
    }

    // Sets parameter aParam of anObject to aValue at the store's current frame (a key frame while
    // the object is animated, else its default value).
    void setParam(VnKernelObjectData* anObject, uint aParam, const QVariant& aValue);
    // The object's value of parameter aParam at the store's current frame.
    QVariant paramAtCurrentFrame(const VnKernelObjectData* anObject, uint aParam) const;

    // Changes of objects that the pipeline's workers may be reading; each takes the store's lock.
    bool updateObject(VnKernelObjectData* anObject, VnParamKeyframeVector& aValues);
    void setObjectAnimation(VnKernelObjectData* anObject, uint aParam, QList<VnParamKeyframe>& aList);
    void updateObjectAnimation(VnKernelObjectData* anObject, uint aParam, QList<VnParamKeyframe>& aList);
    void setObjectAnimated(VnKernelObjectData* anObject, bool anOn);
    void setObjectAnimationVisible(VnKernelObjectData* anObject, bool aShow);
    // Puts anObject into the store at (aType, anIdx); false (nothing done) for an unregistered type.
    bool insertObject(int aType, int anIdx, VnKernelObjectData* anObject);
    // Takes the object at (aType, anIdx) out of the store without deleting it.
    void takeObject(int aType, int anIdx);

    // Members of the store that only commands write.
    void setCurrentView(int aType, int anIdx);
    void setPreview(PreviewStyle aStyle, const QColor& aColor);
    void setCurrentFrame(unsigned int aFrame);
    QMap<QString, VnCalibData>& calibrations();
    QString& currentCalibName();

    VnSFSignalCenter* theSignalCenter;
    VnSFKernelData* theKernelData;
    bool theCommandOk = true;
    bool theCanMerge;
};
