#pragma once

#include "SfFilterManipBase.h"

class QSlider;

// What the dilation and erosion filter and the opening and closing filter share: one signed
// count, "Dilate", set with one slider.
class SfFilterManipMorph : public SfFilterManipBase
{
    Q_OBJECT

public:
    using SfFilterManipBase::SfFilterManipBase;

    QWidget* createFilterGui(SfGuiImageFilter* aPanel) override;

protected:
    // The filter's form, a child of aPanel, and its slider.
    virtual QWidget* makeControls(QWidget* aPanel) = 0;
    virtual QSlider* sliderOf(QWidget* aControls) = 0;

    void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                       VnParamKeyframeVector& aValues) override;
    void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) override;
};
