#pragma once

#include "ui_SfGuiGridPropertiesData.h"

#include <QDialog>

// "Grid Properties": how many cells lie between two drawn lines of the calibration grid. The
// calibration tool puts the grid's multiplier into the list, runs the dialog and reads it back.
class SfGuiGridProperties : public QDialog, public Ui_SfGuiGridPropertiesData
{
    Q_OBJECT

public:
    explicit SfGuiGridProperties(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
                                 Qt::WindowFlags aFlags = Qt::WindowFlags());
    ~SfGuiGridProperties() override;
};
