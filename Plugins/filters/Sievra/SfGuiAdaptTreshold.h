#pragma once

#include "ui_SfGuiAdaptTresholdData.h"

#include <QWidget>

// The controls of an adaptive threshold filter: the neighbourhood size (2 x slider + 1) and the
// minimum difference (slider / 10).
class SfGuiAdaptTreshold : public QWidget, public Ui::SfGuiAdaptTresholdData
{
    Q_OBJECT

public:
    explicit SfGuiAdaptTreshold(QWidget* aParent = nullptr) : QWidget(aParent) { setupUi(this); }
};
