#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QToolBar;
class QToolButton;
class QtwColorButton;

// The controls of the "Calibration tools" tool bar: the calibration list, the buttons to draw a
// calibration line and to make, delete and rename calibrations, the check boxes of grid, scale
// and sight, and the colour of the three. The controls belong to the tool bar, in this order; this
// widget only holds them together for the calibration tool, which connects and reads them.
class SfGuiCalibrationTool : public QWidget
{
    Q_OBJECT

public:
    explicit SfGuiCalibrationTool(QToolBar* aToolBar, const char* aName = nullptr,
                                  Qt::WindowFlags aFlags = Qt::WindowFlags());
    ~SfGuiCalibrationTool() override;

    QComboBox* theCbCalibrations;
    QToolButton* theTbDrawCalibr;
    QToolButton* theTbNew;
    QToolButton* theTbDelete;
    QToolButton* theTbRename;
    QCheckBox* theChBShowGrid;
    QCheckBox* theChBShowRuler;
    QCheckBox* theChBShowSight;
    QtwColorButton* theCpColor;
};
