/*
 * Builds the filter dialog's form on a grid: seven rows, each a text label beside a horizontal
 * slider with its own range and starting value, then a sunken line and an OK/Cancel pair pushed to
 * the right. setupUi creates and places the widgets and fills the public pointers. retranslateUi
 * then sets the visible texts, so it must not run before setupUi has set those pointers, which
 * start null. The dialog class inherits this form and reads and moves the sliders through these
 * members.
 */
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

// The form of the DS-U2 "Filter settings" dialog: one labelled slider per picture adjustment,
// OK and Cancel below a line.
class Ui_VnSfGuiDs2LevelsData
{
public:
    // Ranges set in setupUi: contrast, saturation and hue run from -50 to 50 and start at 0; total
    // gain runs from 20 to 260 and the three colour gains from 50 to 150, all starting at 100.
    QSlider* theSlContrast = nullptr;
    QSlider* theSlSaturation = nullptr;
    QSlider* theSlHue = nullptr;
    QSlider* theSlGain = nullptr;
    QSlider* theSlRGain = nullptr;
    QSlider* theSlGGain = nullptr;
    QSlider* theSlBGain = nullptr;
    // The labels get their texts only in retranslateUi; setupUi leaves them empty.
    QLabel* theLbContrast = nullptr;
    QLabel* theLbSaturation = nullptr;
    QLabel* theLbHue = nullptr;
    QLabel* theLbGain = nullptr;
    QLabel* theLbRGain = nullptr;
    QLabel* theLbGGain = nullptr;
    QLabel* theLbBGain = nullptr;
    // OK is made the default button, so Enter in the dialog presses it; neither button is
    // connected here.
    QPushButton* thePbOk = nullptr;
    QPushButton* thePbCancel = nullptr;

    void setupUi(QDialog* aDialog)
    {
        aDialog->resize(296, 260);
        auto* grid = new QGridLayout(aDialog);
        grid->setSpacing(9);
        grid->setContentsMargins(6, 6, 6, 6);
        // One table row per slider: where to store the label and slider pointers, the slider's
        // object name, and its range and starting value.
        struct Row
        {
            QLabel** label;
            QSlider** slider;
            const char* name;
            int min, max, value;
        };
        // Table order is the top-to-bottom order on screen, since row counts up from 0 in the
        // loop.
        const Row rows[] = {{&theLbContrast, &theSlContrast, "theSlContrast", -50, 50, 0},
                            {&theLbSaturation, &theSlSaturation, "theSlSaturation", -50, 50, 0},
                            {&theLbHue, &theSlHue, "theSlHue", -50, 50, 0},
                            {&theLbGain, &theSlGain, "theSlGain", 20, 260, 100},
                            {&theLbRGain, &theSlRGain, "theSlRGain", 50, 150, 100},
                            {&theLbGGain, &theSlGGain, "theSlGGain", 50, 150, 100},
                            {&theLbBGain, &theSlBGain, "theSlBGain", 50, 150, 100}};
        int row = 0;
        for (const Row& r : rows) {
            *r.label = new QLabel(aDialog);
            auto* slider = new QSlider(Qt::Horizontal, aDialog);
            slider->setObjectName(QLatin1String(r.name));
            slider->setRange(r.min, r.max);
            // The range is set before the value, so a start such as 100 for total gain is not
            // clamped by QSlider's default range of 0 to 99 or left outside the new range.
            slider->setValue(r.value);
            slider->setTickPosition(QSlider::TicksAbove);
            // With a tick every 10 units, the -50 to 50 sliders show 11 ticks and the total gain
            // slider 25.
            slider->setTickInterval(10);
            *r.slider = slider;
            grid->addWidget(*r.label, row, 0);
            grid->addWidget(slider, row, 1);
            ++row;
        }
        auto* line = new QFrame(aDialog);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // After the seven slider rows row is 7, so the line takes row 7 across both columns and
        // the buttons go in row 8.
        grid->addWidget(line, row++, 0, 1, 2);
        // This layout has no parent until addLayout below hands it to the grid.
        auto* buttons = new QHBoxLayout();
        buttons->addStretch();
        thePbOk = new QPushButton(aDialog);
        thePbOk->setObjectName(QStringLiteral("thePbOk"));
        thePbOk->setDefault(true);
        thePbCancel = new QPushButton(aDialog);
        thePbCancel->setObjectName(QStringLiteral("thePbCancel"));
        buttons->addWidget(thePbOk);
        buttons->addWidget(thePbCancel);
        grid->addLayout(buttons, row, 0, 1, 2);
        retranslateUi(aDialog);
    }

    void retranslateUi(QDialog* aDialog)
    {
        // Texts are looked up in the form's own translation context, not in the dialog class's.
        const auto tr = [](const char* aText) { return QCoreApplication::translate("VnSfGuiDs2LevelsData", aText); };
        aDialog->setWindowTitle(tr("Filter settings"));
        theLbContrast->setText(tr("Contrast"));
        theLbSaturation->setText(tr("Saturation"));
        theLbHue->setText(tr("Hue"));
        theLbGain->setText(tr("Gain"));
        theLbRGain->setText(tr("Red Gain"));
        theLbGGain->setText(tr("Green Gain"));
        theLbBGain->setText(tr("Blue Gain"));
        theSlContrast->setToolTip(tr("Imagecontrast"));
        theSlContrast->setWhatsThis(tr("Use to change image contrast on the camera."));
        theSlSaturation->setToolTip(tr("Image saturation"));
        theSlSaturation->setWhatsThis(tr("Use to change image color saturation on the camera."));
        theSlHue->setToolTip(tr("Image hue"));
        theSlHue->setWhatsThis(tr("Use to change image color hue on the camera."));
        theSlGain->setToolTip(tr("Camera total gain"));
        theSlGain->setWhatsThis(tr("Use to change CCD gain (amplification) on the camera."));
        theSlRGain->setToolTip(tr("Camera gain red"));
        theSlRGain->setWhatsThis(tr("Use to change CCD gain (amplification) on red channel of the camera."));
        theSlGGain->setToolTip(tr("Camera gain green"));
        theSlGGain->setWhatsThis(tr("Use to change CCD gain (amplification) on green channel of the camera."));
        theSlBGain->setToolTip(tr("Camera gain blue"));
        theSlBGain->setWhatsThis(tr("Use to change CCD gain (amplification) on blue channel of the camera."));
        thePbOk->setText(tr("OK"));
        thePbCancel->setText(tr("Cancel"));
    }
};
