#pragma once

#include "SfFilterManipBase.h"

// The colour threshold filter: a range of colours in grey, RGB or HSL (or found automatically)
// becomes a mask or a coloured overlay of the frame, with its panel VnGuiColorSelect.
class SfFilterManipColorSelect : public SfFilterManipBase
{
    Q_OBJECT

public:
    explicit SfFilterManipColorSelect(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;
    QWidget* createFilterGui(SfGuiImageFilter* aPanel) override;

protected:
    void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                       VnParamKeyframeVector& aValues) override;
    void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) override;
};
