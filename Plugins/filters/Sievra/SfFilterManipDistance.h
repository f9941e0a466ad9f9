#pragma once

#include "SfFilterManipBase.h"

// The object separation filter: touching objects of a grey or binary frame split into regions by
// a watershed from the peaks of their distance transform; the regions filled or their borders.
class SfFilterManipDistance : public SfFilterManipBase
{
    Q_OBJECT

public:
    explicit SfFilterManipDistance(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;
    QWidget* createFilterGui(SfGuiImageFilter* aPanel) override;

protected:
    void writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                       VnParamKeyframeVector& aValues) override;
    void showValues(QWidget* aControls, const VnParamKeyframeVector& aValues) override;
};
