#pragma once

#include "ui_SfGuiDegaussData.h"

#include <QWidget>

// The controls of a deconvolution filter: the method in the exclusive group theMethodGroup, whose
// ids are the "Method" codes (0 FFT, 1 Lucy-Richardson), and the amount, which reports only when
// the slider is let go: each new amount may rebuild the deconvolution.
class SfGuiDegauss : public QWidget, public Ui::SfGuiDegaussData
{
    Q_OBJECT

public:
    explicit SfGuiDegauss(QWidget* aParent = nullptr) : QWidget(aParent)
    {
        setupUi(this);
        theMethodGroup->setId(theRBMethodFFT, 0);
        theMethodGroup->setId(theRBMethodLR, 1);
    }
};
