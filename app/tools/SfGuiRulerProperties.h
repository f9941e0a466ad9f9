#pragma once

#include "ui_SfGuiRulerPropertiesData.h"

#include <QDialog>

// "Ruler Properties": whether the calibration ruler shows its unit marks. The calibration tool
// sets the check box, runs the dialog and reads it back.
class SfGuiRulerProperties : public QDialog, public Ui_SfGuiRulerPropertiesData
{
    Q_OBJECT

public:
    explicit SfGuiRulerProperties(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
                                  Qt::WindowFlags aFlags = Qt::WindowFlags());
    ~SfGuiRulerProperties() override;
};
