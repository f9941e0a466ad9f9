/*
 * Drives the calibration tool's tests as a user would. ScriptedDialogs shows each dialog, lets the
 * test's answer fill it and press a button, and returns the dialog's result; LengthAnswer is such
 * an answer for the length dialog. CalibrationToolTest clears the settings, puts a 1000 x 800
 * image in the kernel and shows a 600 x 500 view; start() builds the tool over them and stop()
 * removes it and restores the image so a table's next case starts afresh. The other helpers press
 * keys and the mouse on the tool's controls and read back lists.
 */
#include "CalibrationTestSupport.h"

#include "SfGuiCalibrator.h"
#include "ViewTestSupport.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnSFKernelData.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

namespace CalibrationTest {

int ScriptedDialogs::exec(QDialog* aDialog)
{
    theTitles << aDialog->windowTitle();
    // Without an answer the dialog is never shown and counts as cancelled.
    if (!theAnswer)
        return QDialog::Rejected;
    aDialog->show();
    theAnswer(aDialog);
    aDialog->hide();
    // The result is the one the pressed OK or Cancel button set on the dialog.
    return aDialog->result();
}

void LengthAnswer::operator()(QDialog* aDialog)
{
    auto* dialog = qobject_cast<SfGuiCalibrator*>(aDialog);
    ASSERT_NE(dialog, nullptr);
    // What the dialog held before typing is kept, so the test can check the prefilled length and
    // unit.
    theShownLength = dialog->theLeLength->text();
    theShownUnit = dialog->theCbUnit->currentText();
    dialog->theLeLength->clear();
    QTest::keyClicks(dialog->theLeLength, theLength);
    const int unit = dialog->theCbUnit->findText(theUnit);
    // A unit missing from the list leaves the current choice as it was.
    if (unit >= 0)
        dialog->theCbUnit->setCurrentIndex(unit);
    QTest::mouseClick(theOk ? dialog->thePbOk : dialog->thePbCancel, Qt::LeftButton);
}

void CalibrationToolTest::SetUp()
{
    ViewTest::registerTypes();
    KernelFixtures::resetKernel();
    QSettings(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel")).clear();
    getAppSettings();
    VnAppSettings::setCalibrations({});
    VnAppSettings::theGridColor = QColor(0, 0, 255);
    VnSFKernelData::getInstance()->setImage(new VnImage(1000, 800, 3));
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(600, 500);
    view.show();
    // Scrolled to the origin at zoom 1, canvas points and viewport points coincide.
    view.setContentsPos(0, 0);
    bar.show();
}

void CalibrationToolTest::TearDown()
{
    tool.reset();
    VnSFKernelData::getInstance()->setImage(nullptr);
    QSettings(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel")).clear();
    VnAppSettings::setCalibrations({});
}

void CalibrationToolTest::start(const QMap<QString, VnCalibData>& aStored)
{
    VnAppSettings::setCalibrations(aStored);
    // The calibrations are stored before the tool is made, so it starts with them in its list.
    tool = std::make_unique<VnScManipCalibr>(&bar, nullptr);
    tool->setUndoStack(&stack);
    tool->setScEditor(&view);
}

void CalibrationToolTest::stop()
{
    tool.reset();
    stack.clear();
    KernelFixtures::resetKernel();
    // The reset leaves an empty image; the next case measures on the fixture's image again.
    VnSFKernelData::getInstance()->setImage(new VnImage(1000, 800, 3));
}

QStringList CalibrationToolTest::entries() const
{
    QStringList texts;
    for (int i = 0; i < list().count(); ++i)
        texts << list().itemText(i);
    return texts;
}

void CalibrationToolTest::choose(int anIndex)
{
    list().setFocus();
    while (list().currentIndex() < anIndex)
        QTest::keyClick(&list(), Qt::Key_Down);
    while (list().currentIndex() > anIndex)
        QTest::keyClick(&list(), Qt::Key_Up);
}

void CalibrationToolTest::renameTo(const QString& aName)
{
    QTest::mouseClick(controls().theTbRename, Qt::LeftButton);
    // The rename button must leave the list with a line edit, or the test stops here.
    QLineEdit* edit = list().lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // An empty name is entered by deleting the selected text.
    if (aName.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, aName);
    QTest::keyClick(edit, Qt::Key_Return);
}

QList<bool> CalibrationToolTest::calibrationControlsEnabled() const
{
    return {controls().theTbDelete->isEnabled(), controls().theTbRename->isEnabled(),
            controls().theTbDrawCalibr->isEnabled(), controls().theChBShowGrid->isEnabled()};
}

void CalibrationToolTest::drawLine(const QPoint& aFrom, const QPoint& aTo)
{
    QWidget* port = view.viewport();
    // Canvas points become viewport points by subtracting the scroll position; the move to the
    // midpoint makes press and release a drag.
    const QPoint origin(view.contentsX(), view.contentsY());
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, aFrom - origin);
    QTest::mouseMove(port, (aFrom + aTo) / 2 - origin);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, aTo - origin);
}

QStringList CalibrationToolTest::undoTexts() const
{
    QStringList texts;
    for (int i = 0; i < stack.count(); ++i)
        texts << stack.text(i);
    return texts;
}

} // namespace CalibrationTest
