#pragma once

#include "ui_SfGuiDilateData.h"

#include <QWidget>

// The controls of a dilation and erosion filter: one signed count, dilation to the left.
class SfGuiDilate : public QWidget, public Ui::SfGuiDilateData
{
    Q_OBJECT

public:
    explicit SfGuiDilate(QWidget* aParent = nullptr) : QWidget(aParent) { setupUi(this); }
};
