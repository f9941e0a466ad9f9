#pragma once

#include "SfFilterManipBase.h"

// The channel separation filter: one colour component (red, green, blue, hue, lightness or
// saturation) as a grey image, or the inverted grey image.
class SfFilterManipSep : public SfFilterManipBase
{
    Q_OBJECT

public:
    explicit SfFilterManipSep(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;
    QWidget* createFilterGui(SfGuiImageFilter* aPanel) override;

protected:
    void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                       VnParamKeyframeVector& aValues) override;
    void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) override;
};
