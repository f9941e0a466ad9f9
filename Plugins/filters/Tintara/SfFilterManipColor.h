#pragma once

#include "SfFilterManipBase.h"

// The colour correction filter: white balance by a target colour, lightness and saturation gamma
// and automatic contrast and saturation, with its panel VnGuiColorAdjust.
class SfFilterManipColor : public SfFilterManipBase
{
    Q_OBJECT

public:
    explicit SfFilterManipColor(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;
    QWidget* createFilterGui(SfGuiImageFilter* aPanel) override;

    // The gamma a line position (value or saturation 0 .. 65535) stands for: 1 at 32767, about 3
    // at 65535, 0.001 at 0; and back, truncating.
    static double gammaOfPosition(int aPosition);
    static int positionOfGamma(double aGamma);

protected:
    void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                       VnParamKeyframeVector& aValues) override;
    void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) override;
};
