#pragma once

#include "SfFilterManipBase.h"

// The blur and enhance filter: an optional 3 x 3 maximum filter ("Enhance"), then a box blur.
class SfFilterManipBlur : public SfFilterManipBase
{
    Q_OBJECT

public:
    explicit SfFilterManipBlur(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;
    QWidget* createFilterGui(SfGuiImageFilter* aPanel) override;

protected:
    void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                       VnParamKeyframeVector& aValues) override;
    void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) override;
};
