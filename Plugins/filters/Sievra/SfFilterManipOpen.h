#pragma once

#include "SfFilterManipMorph.h"

// The opening and closing filter: opening for positive counts, closing for negative ones.
class SfFilterManipOpen : public SfFilterManipMorph
{
    Q_OBJECT

public:
    explicit SfFilterManipOpen(QObject* aParent = nullptr);

    VnImageFilter* createImageFilter(int aFilterIndex) override;

protected:
    QWidget* makeControls(QWidget* aPanel) override;
    QSlider* sliderOf(QWidget* aControls) override;
};
