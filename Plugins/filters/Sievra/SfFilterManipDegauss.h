#pragma once

#include "SfFilterManipBase.h"

// The deconvolution filter: the luminance of a frame deconvolved with a small blur kernel, by FFT
// or by Lucy-Richardson iterations.
class SfFilterManipDegauss : public SfFilterManipBase
{
    Q_OBJECT

public:
    explicit SfFilterManipDegauss(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;
    QWidget* createFilterGui(SfGuiImageFilter* aPanel) override;

protected:
    void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                       VnParamKeyframeVector& aValues) override;
    void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) override;
};
