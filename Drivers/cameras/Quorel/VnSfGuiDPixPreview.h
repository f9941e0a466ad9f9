#pragma once

#include "VnSfGuiFieldPreview.h"

// The output dialog's 160 x 120 picture of the whole sensor with the red rectangle of the visible
// field, dragged with the mouse in both directions ("theDPixPreview").
class VnSfGuiDPixPreview : public VnSfGuiFieldPreview
{
    Q_OBJECT

public:
    explicit VnSfGuiDPixPreview(QWidget* aParent = nullptr, const QString& aName = QStringLiteral("theDPixPreview"))
        : VnSfGuiFieldPreview(aName, aParent)
    {
    }
    // Places the rectangle; one reaching past the right or bottom edge is moved back onto the label.
    void setRect(const QRect& aRect) { VnSfGuiFieldPreview::setRect(aRect, DragBoth); }
};
