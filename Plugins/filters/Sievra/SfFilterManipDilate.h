#pragma once

#include "SfFilterManipMorph.h"

// The dilation and erosion filter: dilation for negative counts, erosion for positive ones.
class SfFilterManipDilate : public SfFilterManipMorph
{
    Q_OBJECT

public:
    explicit SfFilterManipDilate(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;

protected:
    QWidget* makeControls(QWidget* aPanel) override;
    QSlider* sliderOf(QWidget* aControls) override;
};
