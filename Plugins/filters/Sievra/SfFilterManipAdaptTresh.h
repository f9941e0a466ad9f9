#pragma once

#include "SfFilterManipBase.h"

// The adaptive threshold filter: a grey frame thresholded against each pixel's neighbourhood.
class SfFilterManipAdaptTresh : public SfFilterManipBase
{
    Q_OBJECT

public:
    explicit SfFilterManipAdaptTresh(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;
    QWidget* createFilterGui(SfGuiImageFilter* aPanel) override;

protected:
    void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                       VnParamKeyframeVector& aValues) override;
    void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) override;
};
