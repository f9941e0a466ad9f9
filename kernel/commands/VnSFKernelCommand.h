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
    // The store's object (aType, anIdx), null when there is none.
    VnKernelObjectData* objectAt(int aType, int anIdx) const;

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

// Base of the commands that give one object (t, i) a new setting and can take it back: redo applies
// the new value, undo the old one, both only while the command is ok. The command is ok when the
// object exists; a derived constructor may narrow that.
template <class T>
class CmdObjectSetting : public VnSFKernelCommand
{
public:
    void redo() override
    {
        if (theCommandOk)
            apply(theNew);
    }
    void undo() override
    {
        if (theCommandOk)
            apply(theOld);
    }

protected:
    CmdObjectSetting(const QString& aText, int aType, int anIdx, const T& aNew, const T& anOld = T())
        : VnSFKernelCommand(aText, false), theType(aType), theIdx(anIdx), theNew(aNew), theOld(anOld)
    {
        theCommandOk = object() != nullptr;
    }
    virtual void apply(T aValue) = 0;
    // The object as the store holds it now; it may have gone since the command was built.
    VnKernelObjectData* object() const { return objectAt(theType, theIdx); }

    const int theType, theIdx;
    const T theNew;
    T theOld;
};
