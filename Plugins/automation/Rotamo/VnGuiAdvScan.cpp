/*
 * Builds the "Scan Parameters" dialog in code and keeps its value labels in step with its sliders.
 * setupUi lays out a top-level grid with three group boxes for overlap and seam blending,
 * focus-stack details and smoothness, and gamma, exposure and saturation sliders, then a spacer
 * and an Ok/Cancel row, storing widget pointers in the data class's fields. The dialog constructor
 * must run setupUi before connecting anything, since every field is null until then. Ok and Cancel
 * end the modal dialog with accept or reject, and each slider's valueChanged rewrites its label
 * with the value divided by ten.
 */
#include "VnGuiAdvScan.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>

namespace {

// One tone-mapping row: name, slider and the label that shows the slider's value / 10.
QSlider* advScanSliderRow(QGridLayout* aGrid, int aRow, const QString& aName, const char* anObjectName, int aMin,
                          int aMax, int aValue, const QString& aTip, const QString& aWhatsThis, QLabel*& aValueLabel,
                          const QString& aShown)
{
    // The widgets are made without a parent; addWidget reparents them to the grid's widget. The
    // value label comes back through the reference so the caller's field points at it. Its first
    // text is aShown, which the caller must keep equal to aValue / 10, because the label changes
    // only when the slider moves; for example gamma 22 starts as "2.2".
    auto* name = new QLabel(aName);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QString::fromLatin1(anObjectName));
    slider->setRange(aMin, aMax);
    slider->setValue(aValue);
    slider->setToolTip(aTip);
    slider->setWhatsThis(aWhatsThis);
    aValueLabel = new QLabel(aShown);
    aValueLabel->setMinimumWidth(25);
    aGrid->addWidget(name, aRow, 0);
    aGrid->addWidget(slider, aRow, 1);
    aGrid->addWidget(aValueLabel, aRow, 2);
    return slider;
}

// Divides by 10.0, not 10, so tenths survive, and prints one decimal place: 22 gives "2.2" and -35
// gives "-3.5".
QString advScanTenths(int aValue)
{
    return QString::number(aValue / 10.0, 'f', 1);
}

} // namespace

void VnGuiAdvScanData::setupUi(QDialog* aDialog)
{
    aDialog->setObjectName(QStringLiteral("VnGuiAdvScanData"));
    aDialog->setWindowTitle(QDialog::tr("Scan Parameters"));
    aDialog->resize(313, 290);
    auto* grid = new QGridLayout(aDialog);

    auto* xy = new QGroupBox(QDialog::tr("XY and Stitching"), aDialog);
    auto* xyGrid = new QGridLayout(xy);
    xyGrid->addWidget(new QLabel(QDialog::tr("Overlaps:")), 0, 0);
    theSbMargin = new QSpinBox;
    theSbMargin->setObjectName(QStringLiteral("theSbMargin"));
    // Overlap is a whole percentage from 1 to 50, starting at 20.
    theSbMargin->setRange(1, 50);
    theSbMargin->setValue(20);
    theSbMargin->setSuffix(QStringLiteral("%"));
    theSbMargin->setToolTip(QDialog::tr("Overlapping margins size"));
    theSbMargin->setWhatsThis(QDialog::tr("Size of overlapping margins used during scanning. Value ia a percentage "
                                          "of single image width and height."));
    xyGrid->addWidget(theSbMargin, 0, 1);
    theChbSmoothSeams = new QCheckBox(QDialog::tr("Smooth seams"));
    theChbSmoothSeams->setObjectName(QStringLiteral("theChbSmoothSeams"));
    theChbSmoothSeams->setChecked(true);
    theChbSmoothSeams->setToolTip(QDialog::tr("Use blended seams"));
    theChbSmoothSeams->setWhatsThis(
        QDialog::tr("Overlapped margins between neigbours will be blended together to achive smooth seams."));
    xyGrid->addWidget(theChbSmoothSeams, 1, 0, 1, 2);
    grid->addWidget(xy, 0, 0);

    // Unlike the other two group boxes, this one is kept in a field, so it can be reached after
    // setup.
    theGbEdf = new QGroupBox(QDialog::tr("Z and EDF"), aDialog);
    theGbEdf->setObjectName(QStringLiteral("theGbEdf"));
    auto* edfGrid = new QGridLayout(theGbEdf);
    edfGrid->addWidget(new QLabel(QDialog::tr("Details:")), 0, 0);
    // No range is set here or for the smoothness box, so both keep QSpinBox's default of 0 to 99.
    theSbDetails = new QSpinBox;
    theSbDetails->setObjectName(QStringLiteral("theSbDetails"));
    theSbDetails->setValue(3);
    theSbDetails->setToolTip(QDialog::tr("Level of details"));
    theSbDetails->setWhatsThis(QDialog::tr("Level of details used during detection of sharp areas. Lower values "
                                           "preserve smaller details in the composition but produce more artifacts."));
    edfGrid->addWidget(theSbDetails, 0, 1);
    edfGrid->addWidget(new QLabel(QDialog::tr("Smoothness:")), 1, 0);
    theSbSmooth = new QSpinBox;
    theSbSmooth->setObjectName(QStringLiteral("theSbSmooth"));
    theSbSmooth->setValue(1);
    theSbSmooth->setToolTip(QDialog::tr("Smooth factor"));
    theSbSmooth->setWhatsThis(QDialog::tr("Controls the blending of adjacent sharp areas. Higher values give less "
                                          "artifacts but decrease overall sharpness."));
    edfGrid->addWidget(theSbSmooth, 1, 1);
    grid->addWidget(theGbEdf, 1, 0);

    auto* hdr = new QGroupBox(QDialog::tr("Exp. and HDR"), aDialog);
    auto* hdrGrid = new QGridLayout(hdr);
    // Slider units are tenths: gamma runs 1 to 40 (0.1 to 4.0, default 2.2), exposure -80 to 80
    // (-8.0 to 8.0) and saturation -20 to 20 (-2.0 to 2.0).
    theSlGamma = advScanSliderRow(
        hdrGrid, 0, QDialog::tr("Gamma"), "theSlGamma", 1, 40, 22, QDialog::tr("Destination gamma"),
        QDialog::tr("Desired gamma correction for HDR composition."), theLbGamma, QStringLiteral("2.2"));
    theSlExposure = advScanSliderRow(
        hdrGrid, 1, QDialog::tr("Exposure"), "theSlExposure", -80, 80, 0, QDialog::tr("Destination exposure"),
        QDialog::tr("Desired exposure adjustment of the HDR composition"), theLbExposure, QStringLiteral("0.0"));
    theSlSaturation = advScanSliderRow(
        hdrGrid, 2, QDialog::tr("Saturation"), "theSlSaturation", -20, 20, 0, QDialog::tr("Destination saturation"),
        QDialog::tr("Saturation adjustment of the HDR composition."), theLbSaturation, QStringLiteral("0.0"));
    // The row helper names only the slider, so the labels are named here.
    theLbGamma->setObjectName(QStringLiteral("theLbGamma"));
    theLbExposure->setObjectName(QStringLiteral("theLbExposure"));
    theLbSaturation->setObjectName(QStringLiteral("theLbSaturation"));
    grid->addWidget(hdr, 2, 0);

    // The expanding spacer in row 3 takes any spare height, which keeps the groups at the top and
    // the buttons at the bottom.
    grid->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    auto* buttons = new QHBoxLayout;
    thePbOk = new QPushButton(QDialog::tr("Ok"));
    thePbOk->setObjectName(QStringLiteral("thePbOk"));
    thePbCancel = new QPushButton(QDialog::tr("Cancel"));
    thePbCancel->setObjectName(QStringLiteral("thePbCancel"));
    buttons->addWidget(thePbOk);
    buttons->addWidget(thePbCancel);
    // The trailing stretch keeps both buttons at the left edge.
    buttons->addStretch();
    grid->addLayout(buttons, 4, 0);
}

VnGuiAdvScan::VnGuiAdvScan(Qt::WindowFlags aFlags) : QDialog(nullptr, aFlags)
{
    setupUi(this);
    // Modal, so exec or show blocks input to the other windows until Ok or Cancel.
    setModal(true);
    connect(thePbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Labels are updated only through these connections, so a later setValue that changes a
    // slider's value also refreshes its label; a setValue to the same value emits nothing.
    connect(theSlGamma, &QSlider::valueChanged, this, &VnGuiAdvScan::slotGammaChange);
    connect(theSlExposure, &QSlider::valueChanged, this, &VnGuiAdvScan::slotExposureChange);
    connect(theSlSaturation, &QSlider::valueChanged, this, &VnGuiAdvScan::slotSaturationChange);
}

void VnGuiAdvScan::slotGammaChange(int aValue)
{
    theLbGamma->setText(advScanTenths(aValue));
}

void VnGuiAdvScan::slotExposureChange(int aValue)
{
    theLbExposure->setText(advScanTenths(aValue));
}

void VnGuiAdvScan::slotSaturationChange(int aValue)
{
    theLbSaturation->setText(advScanTenths(aValue));
}
