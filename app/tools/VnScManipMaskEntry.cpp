// The mask tool's place in the program: created on the "Annotation tools" tool bar and wired to the
// window's mask buttons. Apart from the tool, which is built without the window elsewhere.
#include "SfGuiMainWindow.h"
#include "VnScManipMask.h"

#include <QToolButton>

SfToolEntry VnScManipMask::toolEntry()
{
    SfToolEntry entry;
    entry.create = [](QToolBar* aToolBar, QObject* aParent) -> VnScManipulator* {
        return new VnScManipMask(aToolBar, aParent);
    };
    entry.wire = [](SfGuiMainWindow& aWindow, VnScManipulator* aTool) {
        auto* mask = qobject_cast<VnScManipMask*>(aTool);
        if (!mask)
            return;
        mask->setPointerManipulator(aWindow.builtinTool(SfToolRole::Pointer));
        connect(aWindow.theTbMaskOn, &QToolButton::toggled, mask, &VnScManipMask::slotShowMasks);
        connect(aWindow.theTbMaskInv, &QToolButton::toggled, mask, &VnScManipMask::slotInvertMasks);
    };
    return entry;
}
