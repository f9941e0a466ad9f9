// The viewport tool's place in the program: created on the "Annotation tools" tool bar and wired to
// the window's reset button. Apart from the tool, which is built without the window elsewhere.
#include "SfGuiMainWindow.h"
#include "VnScManipView.h"

#include <QToolButton>

SfToolEntry VnScManipView::toolEntry()
{
    SfToolEntry entry;
    entry.create = [](QToolBar* aToolBar, QObject* aParent) -> VnScManipulator* {
        return new VnScManipView(aToolBar, aParent);
    };
    entry.wire = [](SfGuiMainWindow& aWindow, VnScManipulator* aTool) {
        if (auto* view = qobject_cast<VnScManipView*>(aTool))
            connect(aWindow.theTbResetView, &QToolButton::clicked, view, &VnScManipView::slotResetView);
    };
    return entry;
}
