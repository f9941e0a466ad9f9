/*
 * Builds the output settings form: a vertical layout holding a Display group and an Exposure group
 * side by side, then an OK/Cancel row pushed to the right. The Display group's grid puts a
 * placeholder label in column 0 across three rows, with label and combo pairs for resolution,
 * field and scan mode in columns 1 and 2. The dialog swaps that placeholder for its preview
 * through theDisplayLayout. The combo boxes are left empty for the dialog to fill, and setupUi
 * ends with retranslateUi, which needs the pointers that setupUi sets.
 */
#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The form of the DS-U2 "Output settings" dialog: the display settings beside the preview's
// place (thePlDummy), the exposure settings, OK and Cancel.
class Ui_VnSfGuiDs2OutputData
{
public:
    // theDisplayLayout is kept as a member so that the dialog can replace the placeholder in the
    // same grid cells.
    QGroupBox* theGbDisplay = nullptr;
    QGridLayout* theDisplayLayout = nullptr;
    // The dialog sets this to null once it has deleted the placeholder.
    QLabel* thePlDummy = nullptr;
    QComboBox* theCbResolution = nullptr;
    QComboBox* theCbField = nullptr;
    QComboBox* theCbScanMode = nullptr;
    QGroupBox* theGbExposure = nullptr;
    QComboBox* theCbTime = nullptr;
    QComboBox* theCbMode = nullptr;
    QSpinBox* theSbGain = nullptr;
    QSpinBox* theSbBias = nullptr;
    QLabel* theLbResolution = nullptr;
    QLabel* theLbField = nullptr;
    QLabel* theLbScanMode = nullptr;
    QLabel* theLbTime = nullptr;
    QLabel* theLbMode = nullptr;
    QLabel* theLbGain = nullptr;
    QLabel* theLbBias = nullptr;
    QPushButton* thePbOk = nullptr;
    QPushButton* thePbCancel = nullptr;

    void setupUi(QDialog* aDialog)
    {
        aDialog->resize(497, 132);
        // The main layout is installed on the dialog; the nested layouts have no parent until they
        // are added to it.
        auto* main = new QVBoxLayout(aDialog);
        auto* groups = new QHBoxLayout();
        main->addLayout(groups);

        theGbDisplay = new QGroupBox(aDialog);
        theDisplayLayout = new QGridLayout(theGbDisplay);
        // The placeholder spans rows 0 to 2 of column 0, the space the preview takes over.
        thePlDummy = new QLabel(theGbDisplay);
        thePlDummy->setObjectName(QStringLiteral("thePlDummy"));
        theDisplayLayout->addWidget(thePlDummy, 0, 0, 3, 1);
        theLbResolution = new QLabel(theGbDisplay);
        theCbResolution = combo(theGbDisplay, "theCbResolution");
        theLbField = new QLabel(theGbDisplay);
        theCbField = combo(theGbDisplay, "theCbField");
        theLbScanMode = new QLabel(theGbDisplay);
        theCbScanMode = combo(theGbDisplay, "theCbScanMode");
        // Each label sits in column 1 beside its combo box in column 2, one row per setting.
        theDisplayLayout->addWidget(theLbResolution, 0, 1);
        theDisplayLayout->addWidget(theCbResolution, 0, 2);
        theDisplayLayout->addWidget(theLbField, 1, 1);
        theDisplayLayout->addWidget(theCbField, 1, 2);
        theDisplayLayout->addWidget(theLbScanMode, 2, 1);
        theDisplayLayout->addWidget(theCbScanMode, 2, 2);
        groups->addWidget(theGbDisplay);

        theGbExposure = new QGroupBox(aDialog);
        // The exposure controls form a two-column grid of four rows: time, mode, gain, bias.
        auto* exposure = new QGridLayout(theGbExposure);
        theLbTime = new QLabel(theGbExposure);
        theCbTime = combo(theGbExposure, "theCbTime");
        theLbMode = new QLabel(theGbExposure);
        theCbMode = combo(theGbExposure, "theCbMode");
        theLbGain = new QLabel(theGbExposure);
        theSbGain = new QSpinBox(theGbExposure);
        theSbGain->setObjectName(QStringLiteral("theSbGain"));
        // Gain accepts 0 to 22 and bias 1 to 13; any value set from outside those ranges is
        // clamped by the spin box.
        theSbGain->setRange(0, 22);
        theLbBias = new QLabel(theGbExposure);
        theSbBias = new QSpinBox(theGbExposure);
        theSbBias->setObjectName(QStringLiteral("theSbBias"));
        theSbBias->setRange(1, 13);
        exposure->addWidget(theLbTime, 0, 0);
        exposure->addWidget(theCbTime, 0, 1);
        exposure->addWidget(theLbMode, 1, 0);
        exposure->addWidget(theCbMode, 1, 1);
        exposure->addWidget(theLbGain, 2, 0);
        exposure->addWidget(theSbGain, 2, 1);
        exposure->addWidget(theLbBias, 3, 0);
        exposure->addWidget(theSbBias, 3, 1);
        groups->addWidget(theGbExposure);

        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        thePbOk = new QPushButton(aDialog);
        thePbOk->setObjectName(QStringLiteral("thePbOk"));
        // OK is the default button; the dialog, not the form, connects both buttons.
        thePbOk->setDefault(true);
        thePbCancel = new QPushButton(aDialog);
        thePbCancel->setObjectName(QStringLiteral("thePbCancel"));
        buttons->addWidget(thePbOk);
        buttons->addWidget(thePbCancel);
        main->addLayout(buttons);
        retranslateUi(aDialog);
    }

    // Sets every visible text and dereferences the widget pointers, so it can run only after
    // setupUi has made them.
    void retranslateUi(QDialog* aDialog)
    {
        // Texts are looked up in this form's own translation context.
        const auto tr = [](const char* aText) { return QCoreApplication::translate("VnSfGuiDs2OutputData", aText); };
        aDialog->setWindowTitle(tr("Output settings"));
        theGbDisplay->setTitle(tr("Display"));
        theGbExposure->setTitle(tr("Exposure"));
        theLbResolution->setText(tr("Resolution"));
        theLbField->setText(tr("Field"));
        theLbScanMode->setText(tr("Scan mode"));
        theLbTime->setText(tr("Time"));
        theLbMode->setText(tr("Exp. mode"));
        theLbGain->setText(tr("Gain"));
        theLbBias->setText(tr("Bias"));
        theCbResolution->setToolTip(tr("Visible field resolution"));
        theCbResolution->setWhatsThis(tr("Use to set the resolution of the visible image field."));
        theCbField->setToolTip(tr("Set visible field"));
        theCbField->setWhatsThis(tr("Use to choose a visible field of the image. It is a fraction of a whole image "
                                    "available in the current scan mode."));
        theCbScanMode->setToolTip(tr("Camera scan mode"));
        theCbScanMode->setWhatsThis(
            tr("Use to choose scan mode of the camera. It changes a frame rate of the image stream."));
        theCbTime->setToolTip(tr("Set exposure time."));
        theCbTime->setWhatsThis(tr("Use to set the exposure time. Works only in some exposure modes."));
        theCbMode->setToolTip(tr("Set exposure mode"));
        theCbMode->setWhatsThis(tr("Use to choose the exposure mode."));
        theSbGain->setToolTip(tr("Set CCD gain"));
        theSbGain->setWhatsThis(
            tr("Use to set the gain (amplification) for the CCD element. Works only in some exposure modes."));
        theSbBias->setToolTip(tr("Set exposure bias"));
        theSbBias->setWhatsThis(tr("Use to set the bias (exposure compensation). Works only in some exposure modes."));
        thePbOk->setText(tr("OK"));
        thePbCancel->setText(tr("Cancel"));
    }

private:
    // Creates a named, empty combo box; the dialog fills it from the controller's value lists.
    static QComboBox* combo(QWidget* aParent, const char* aName)
    {
        auto* box = new QComboBox(aParent);
        box->setObjectName(QLatin1String(aName));
        return box;
    }
};
