#pragma once

#include "VnSfGuiFieldPreview.h"

// The output dialog's preview of the whole sensor with the rectangle of the half-size region of
// interest ("Ds3Preview").
class VnSfGuiDs3Preview : public VnSfGuiFieldPreview
{
    Q_OBJECT

public:
    explicit VnSfGuiDs3Preview(QWidget* aParent = nullptr) : VnSfGuiFieldPreview(QStringLiteral("Ds3Preview"), aParent)
    {
    }
};
