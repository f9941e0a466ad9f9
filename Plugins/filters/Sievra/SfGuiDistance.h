#pragma once

#include "ui_SfGuiDistanceData.h"

#include <QWidget>

// The controls of an object separation filter: "Filled" or "Borders only" in the exclusive group
// theTypeGroup, whose ids are the "Type" codes (0 filled, 1 borders), and the level of detail.
class SfGuiDistance : public QWidget, public Ui::SfGuiDistanceData
{
    Q_OBJECT

public:
    explicit SfGuiDistance(QWidget* aParent = nullptr) : QWidget(aParent)
    {
        setupUi(this);
        theTypeGroup->setId(theRbFilled, 0);
        theTypeGroup->setId(theRbBorders, 1);
    }
};
