#pragma once

#include "VnSfGuiFieldPreview.h"

// The output dialog's preview of the whole sensor with the rectangle of the visible field
// ("theDS2Preview").
class VnSfGuiDS2Preview : public VnSfGuiFieldPreview
{
    Q_OBJECT

public:
    explicit VnSfGuiDS2Preview(QWidget* aParent = nullptr)
        : VnSfGuiFieldPreview(QStringLiteral("theDS2Preview"), aParent)
    {
    }
};
