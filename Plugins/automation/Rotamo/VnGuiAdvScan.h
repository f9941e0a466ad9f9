#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

// The form of the "Scan Parameters" dialog: the values of a scan that the Scan tab does not show.
class VnGuiAdvScanData
{
public:
    void setupUi(QDialog* aDialog);

    QSpinBox* theSbMargin = nullptr;
    QCheckBox* theChbSmoothSeams = nullptr;
    QGroupBox* theGbEdf = nullptr;
    QSpinBox* theSbDetails = nullptr;
    QSpinBox* theSbSmooth = nullptr;
    QSlider* theSlGamma = nullptr;
    QSlider* theSlExposure = nullptr;
    QSlider* theSlSaturation = nullptr;
    QLabel* theLbGamma = nullptr;
    QLabel* theLbExposure = nullptr;
    QLabel* theLbSaturation = nullptr;
    QPushButton* thePbOk = nullptr;
    QPushButton* thePbCancel = nullptr;
};

// "Scan Parameters": overlap and seam blending of the mosaic, focus-stacking and tone-mapping
// values. The scan part loads the widgets and reads them back after Ok; the sliders hold ten times
// the value the tone mapping applies, which the labels show as decimals.
class VnGuiAdvScan : public QDialog, public VnGuiAdvScanData
{
    Q_OBJECT

public:
    explicit VnGuiAdvScan(Qt::WindowFlags aFlags = {});

public slots:
    void slotGammaChange(int aValue);
    void slotExposureChange(int aValue);
    void slotSaturationChange(int aValue);
};
