#pragma once

#include "ui_SfGuiOpenData.h"

#include <QWidget>

// The controls of an opening and closing filter: one signed count. "Open" stands at the
// negative end and "Close" at the positive one, although negative counts close and positive
// ones open: the panel has always looked this way.
class SfGuiOpen : public QWidget, public Ui::SfGuiOpenData
{
    Q_OBJECT

public:
    explicit SfGuiOpen(QWidget* aParent = nullptr) : QWidget(aParent) { setupUi(this); }
};
