#pragma once

#include "ui_SfGuiCalibratorData.h"

#include <QDialog>

// "Set calibration": the real length of the line just drawn and its unit. The calibration tool
// fills both fields, runs the dialog and reads them back. The length takes numbers from 0 to
// 1,000,000 with up to two decimals, written with a point whatever the user's language.
class SfGuiCalibrator : public QDialog, public Ui_SfGuiCalibratorData
{
    Q_OBJECT

public:
    explicit SfGuiCalibrator(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
                             Qt::WindowFlags aFlags = Qt::WindowFlags());
    ~SfGuiCalibrator() override;

    static constexpr double kMaxLength = 1000000.0;
    static constexpr int kLengthDecimals = 2;
};
