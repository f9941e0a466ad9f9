/*
 * Builds the calibration tool bar's controls in the order they appear on the bar, and keeps
 * pointers to them for the calibration tool. Each control is made a child of the tool bar and
 * added with addWidget, so the bar owns and shows them, not this hidden widget. Deleting this
 * widget leaves the controls in place.
 */
#include "SfGuiCalibrationTool.h"

#include "QtwColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QToolBar>
#include <QToolButton>

namespace {

QIcon calibrationIcon(const char* aNormal, const char* aDisabled = nullptr)
{
    // The disabled image is added only when one is named; an empty QSize lets Qt take the file's
    // own size.
    QIcon icon(QString::fromLatin1(aNormal));
    if (aDisabled)
        icon.addFile(QString::fromLatin1(aDisabled), QSize(), QIcon::Disabled);
    return icon;
}

QToolButton* calibrationButton(QToolBar* aToolBar, const char* aName, const QIcon& anIcon)
{
    auto* button = new QToolButton(aToolBar);
    button->setObjectName(QString::fromLatin1(aName));
    // Each of the four buttons gets the same fixed 35 x 35 pixels, whatever its icon.
    button->setFixedSize(35, 35);
    button->setIcon(anIcon);
    aToolBar->addWidget(button);
    return button;
}

QCheckBox* calibrationCheckBox(QToolBar* aToolBar, const char* aName, const char* aText)
{
    // The texts are the same in every language.
    auto* box = new QCheckBox(QString::fromLatin1(aText), aToolBar);
    box->setObjectName(QString::fromLatin1(aName));
    aToolBar->addWidget(box);
    return box;
}

} // namespace

SfGuiCalibrationTool::SfGuiCalibrationTool(QToolBar* aToolBar, const char* aName, Qt::WindowFlags aFlags)
    : QWidget(aToolBar, aFlags)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    // It shows nothing of its own: the controls stand on the tool bar.
    hide();

    // The list is not editable, refuses duplicates, and an insertion replaces the current entry.
    theCbCalibrations = new QComboBox(aToolBar);
    theCbCalibrations->setObjectName(QStringLiteral("theCbCalibrations"));
    theCbCalibrations->setMinimumWidth(119);
    theCbCalibrations->setEditable(false);
    theCbCalibrations->setInsertPolicy(QComboBox::InsertAtCurrent);
    theCbCalibrations->setDuplicatesEnabled(false);
    aToolBar->addWidget(theCbCalibrations);

    theTbDrawCalibr = calibrationButton(aToolBar, "theTbDrawCalibr", calibrationIcon(":/Cal.svg", ":/Cal_d.svg"));
    // Only the draw button is checkable; the other three act on a click.
    theTbDrawCalibr->setCheckable(true);
    theTbNew = calibrationButton(aToolBar, "theTbNew", calibrationIcon(":/New calibration.svg"));
    theTbDelete = calibrationButton(aToolBar, "theTbDelete",
                                    calibrationIcon(":/Delete calibration.svg", ":/Delete calibration_d.svg"));
    theTbRename = calibrationButton(aToolBar, "theTbRename",
                                    calibrationIcon(":/Rename calibration.svg", ":/Rename calibration_d.svg"));

    theChBShowGrid = calibrationCheckBox(aToolBar, "theChBShowGrid", "Grid");
    theChBShowRuler = calibrationCheckBox(aToolBar, "theChBShowRuler", "Scale");
    theChBShowSight = calibrationCheckBox(aToolBar, "theChBShowSight", "Sight");

    // The colour button is fixed at 30 x 30, a little smaller than the tool buttons, and offers
    // the standard colours.
    theCpColor = new QtwColorButton(aToolBar, -1, true);
    theCpColor->setObjectName(QStringLiteral("theCpColor"));
    theCpColor->setFixedSize(30, 30);
    theCpColor->setStandardColors();
    aToolBar->addWidget(theCpColor);
}

SfGuiCalibrationTool::~SfGuiCalibrationTool() = default;
