// The zoom tool's place in the program: created on the "Annotation tools" tool bar and wired to the
// window's four view buttons. Apart from the tool, which is built without the window elsewhere.
#include "SfGuiMainWindow.h"
#include "VnScManipZoom.h"

#include <QToolButton>

SfToolEntry VnScManipZoom::toolEntry()
{
    SfToolEntry entry;
    entry.create = [](QToolBar* aToolBar, QObject* aParent) -> VnScManipulator* {
        return new VnScManipZoom(aToolBar, aParent);
    };
    entry.wire = [](SfGuiMainWindow& aWindow, VnScManipulator* aTool) {
        auto* zoom = qobject_cast<VnScManipZoom*>(aTool);
        if (!zoom)
            return;
        // The slot names run against their effect: "Zoom in image" doubles the scale.
        connect(aWindow.theTbShrink, &QToolButton::clicked, zoom, qOverload<>(&VnScManipZoom::zoomOut));
        connect(aWindow.theTbGrow, &QToolButton::clicked, zoom, qOverload<>(&VnScManipZoom::zoomIn));
        connect(aWindow.theTbFit, &QToolButton::clicked, zoom, &VnScManipZoom::zoomFit);
        connect(aWindow.theTb11, &QToolButton::clicked, zoom, qOverload<>(&VnScManipZoom::zoom11));
    };
    return entry;
}
