#pragma once

#include "VnKernelObjectData.h"

// The narrow door through which the undo commands (and the tests of the kernel) change what an
// object does not offer publicly: single key frames, whole animation lists and the animation
// flags. Nothing else should use it; every user-made change is an undo command.
class VnKernelObjectEditor
{
public:
    static VnParamKeyframe setKeyframe(VnKernelObjectData* anObject, uint aParam, const VnParamKeyframe& aKeyframe)
    {
        return anObject->setKeyframe(aParam, aKeyframe);
    }
    static void setAnimation(VnKernelObjectData* anObject, uint aParam, QList<VnParamKeyframe>& aList)
    {
        anObject->setAnimation(aParam, aList);
    }
    static bool updateAnimation(VnKernelObjectData* anObject, uint aParam, QList<VnParamKeyframe>& aList)
    {
        return anObject->updateAnimation(aParam, aList);
    }
    static void setAnimated(VnKernelObjectData* anObject, bool anOn) { anObject->theAnimated = anOn; }
    static void setAnimationVisible(VnKernelObjectData* anObject, bool aShow) { anObject->theAnimationVisible = aShow; }
};
