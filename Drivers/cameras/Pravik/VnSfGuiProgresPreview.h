#pragma once

#include "VnSfGuiFieldPreview.h"

// The output dialog's small picture of the whole sensor with the rectangle of the field read out
// ("ProgresPreview").
class VnSfGuiProgresPreview : public VnSfGuiFieldPreview
{
    Q_OBJECT

public:
    explicit VnSfGuiProgresPreview(QWidget* aParent = nullptr)
        : VnSfGuiFieldPreview(QStringLiteral("ProgresPreview"), aParent)
    {
    }
};
