// The animation path tool's place in the program: created last, after the separator of the
// "Annotation tools" tool bar, where it puts no button. Apart from the tool, which is built without
// the window elsewhere.
#include "VnScManipAnimpaths.h"

SfToolEntry VnScManipAnimpaths::toolEntry()
{
    SfToolEntry entry;
    entry.create = [](QToolBar* aToolBar, QObject* aParent) -> VnScManipulator* {
        return new VnScManipAnimpaths(aToolBar, aParent);
    };
    return entry;
}
