#pragma once

#include "ui_SfGuiBlurData.h"

#include <QWidget>

// The controls of a blur and enhance filter: the blur size and "Enhance".
class SfGuiBlur : public QWidget, public Ui::SfGuiBlurData
{
    Q_OBJECT

public:
    explicit SfGuiBlur(QWidget* aParent = nullptr) : QWidget(aParent) { setupUi(this); }
};
