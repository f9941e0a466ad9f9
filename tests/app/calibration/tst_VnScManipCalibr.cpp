// The calibration tool through its real controls: start-up, selecting, "New", delete, rename,
// measuring a line, following the kernel and the image, colours, the grid's actions and the
// property dialogs, and the table stored at the end.
#include "CalibrationTestSupport.h"
#include "QtwColorButton.h"
#include "SfGuiCalibrator.h"
#include "SfGuiGridProperties.h"
#include "SfGuiRulerProperties.h"
#include "ViewTestSupport.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsLineItem>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTest>
#include <QToolButton>

namespace CalibrationTest {

namespace {

// Shorthand for the kernel singleton; the tests read the calibration table and the current name
// from it to check that the tool's actions reached the shared state.
VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

// A frame 250 µm wide; on a 1000-pixel-wide frame a µm spans 1000 / 250 = 4 pixels, which is where
// the 4.0 cell sizes below come from.
const VnCalibData kTenX(250.0, QStringLiteral("µm"), 1000.0);
// A frame 62.5 µm wide, so on the same frame a µm spans 1000 / 62.5 = 16 pixels.
const VnCalibData kFortyX(62.5, QStringLiteral("µm"), 1000.0);
// The list shows these after "None" in key order, so "10x" is index 1 and "40x" is index 2.
const QMap<QString, VnCalibData> kTwoStored{{QStringLiteral("10x"), kTenX}, {QStringLiteral("40x"), kFortyX}};

} // namespace

TEST_F(CalibrationToolTest, StartsWithTheStoredCalibrationsAndNoneSelected)
{
    // One start-up table with the entries the list must then show, "None" always first.
    struct Case
    {
        const char* name;
        QMap<QString, VnCalibData> stored;
        QStringList entries;
    };
    const Case cases[] = {
        {"nothing stored", {}, {"None"}},
        {"two stored", kTwoStored, {"None", "10x", "40x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.stored);
        EXPECT_EQ(entries(), c.entries);
        EXPECT_EQ(list().currentIndex(), 0);
        EXPECT_EQ(kernel()->getCalibrations(), c.stored);
        EXPECT_EQ(kernel()->getCurrentCalibName(), QString());
        // The four calibration controls are off while "None" is current; New and the two show
        // boxes stay usable.
        EXPECT_EQ(calibrationControlsEnabled(), QList<bool>({false, false, false, false}));
        EXPECT_TRUE(controls().theTbNew->isEnabled());
        EXPECT_TRUE(controls().theChBShowRuler->isEnabled());
        EXPECT_TRUE(controls().theChBShowSight->isEnabled());
        // One create per stored calibration, then "None" made current.
        EXPECT_EQ(undoTexts(), QStringList(c.stored.size(), "Create calibration") + QStringList{"Select calibration"});
        // The items exist, hidden, in the grid colour; uncalibrated they have nothing to show.
        ASSERT_NE(tool->getGrid(), nullptr);
        EXPECT_FALSE(tool->getGrid()->isVisible());
        EXPECT_EQ(tool->getGrid()->getColor(), QColor(0, 0, 255));
        EXPECT_EQ(tool->getGrid()->getPenStyle(), Qt::DotLine);
        EXPECT_EQ(tool->getGrid()->getCellSize(), 0.0);
        EXPECT_EQ(tool->getRuler()->getStep(), 0.0);
        // The ruler sits below other scene objects; the grid's zero cell size and the ruler's zero
        // step come from having no calibration selected.
        EXPECT_EQ(tool->getRuler()->z(), -98);
        // The ruler's box shows a ruler that draws nothing; the sight still shows.
        controls().theChBShowRuler->click();
        controls().theChBShowSight->click();
        EXPECT_TRUE(tool->getRuler()->isVisible());
        // The press starts unaccepted, so the ruler accepting it would show; with a zero step the
        // ruler must leave it alone.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        press.setAccepted(false);
        tool->getRuler()->mousePressOnObject(&press, tool->getRuler()->areaPoints().boundingRect().center());
        EXPECT_FALSE(press.isAccepted());
        EXPECT_TRUE(tool->getSight()->isVisible());
        // Unticking both boxes again leaves the next case with the items hidden.
        controls().theChBShowRuler->click();
        controls().theChBShowSight->click();
        // Tears the tool down so the next case starts from its own stored table.
        stop();
    }
}

TEST_F(CalibrationToolTest, DamagedStoredCalibrationsCountAsUncalibrated)
{
    // What the settings file may hold after a crash or a hand edit: each entry is listed, and one
    // whose scale means nothing shows no grid and no ruler rather than absurd ones.
    struct Case
    {
        const char* stored;
        QString name;
        double cell;
    };
    // Stored form is name;unit;value;value/ per entry. "bare" has only a name, and the unreadable
    // or non-positive widths give a cell of zero. "just above" keeps a tiny positive width and
    // gets 1000 / 0.011 ≈ 90909 pixels per µm.
    const Case cases[] = {
        {"10x;µm;250;1000/", "10x", 4.0},
        {"bare/", "bare", 0.0},
        {"nan;µm;nan;1000/", "nan", 0.0},
        {"infinite;µm;inf;1000/", "infinite", 0.0},
        {"negative;µm;-250;1000/", "negative", 0.0},
        {"letters;µm;ten;1000/", "letters", 0.0},
        {"just above;µm;0.011;1000/", "just above", 1000.0 / 0.011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        {
            QSettings store(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel"));
            store.setValue(QStringLiteral("/Calibrations"), QString::fromUtf8(c.stored));
        }
        // Reloads the table from the store; the tool built next takes its list from these
        // settings.
        getAppSettings()->readSettings();
        // The tool is built directly here, so the list comes from the raw string written above.
        tool = std::make_unique<VnScManipCalibr>(&bar, nullptr);
        tool->setUndoStack(&stack);
        tool->setScEditor(&view);
        ASSERT_EQ(entries(), QStringList({"None", c.name}));
        choose(1);
        EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), c.cell);
        EXPECT_DOUBLE_EQ(tool->getRuler()->getStep(), c.cell);
        // Shown and painted, whatever the scale.
        controls().theChBShowGrid->click();
        controls().theChBShowRuler->click();
        // Forces a paint with the damaged scale, which must not fail even when the cell is zero or
        // huge.
        view.viewport()->repaint();
        EXPECT_TRUE(tool->getGrid()->isVisible());
        stop();
    }
}

TEST_F(CalibrationToolTest, ChoosingAnEntryAppliesItAndNoneTakesItBack)
{
    start(kTwoStored);
    // Clears the start-up steps so only the selections below are counted.
    stack.clear();
    choose(1);
    EXPECT_EQ(kernel()->getCurrentCalibName(), "10x");
    EXPECT_EQ(calibrationControlsEnabled(), QList<bool>({true, true, true, true}));
    // 250 µm across 1000 pixels: four pixels per µm.
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 4.0);
    EXPECT_DOUBLE_EQ(tool->getRuler()->getStep(), 4.0);
    EXPECT_EQ(tool->getRuler()->getUnit(), "µm");
    choose(2);
    // "40x": 1000 / 62.5 = 16 pixels per µm.
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 16.0);
    choose(0);
    EXPECT_EQ(kernel()->getCurrentCalibName(), QString());
    EXPECT_EQ(calibrationControlsEnabled(), QList<bool>({false, false, false, false}));
    EXPECT_EQ(tool->getGrid()->getCellSize(), 0.0);
    // Up from "40x" passes "10x": each entry chosen is one step.
    EXPECT_EQ(undoTexts(), QStringList(4, "Select calibration"));
    // Undo reaches the list through the kernel.
    stack.undo();
    // The first undo goes from "None" back to "10x".
    EXPECT_EQ(list().currentText(), "10x");
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 4.0);
    stack.undo();
    EXPECT_EQ(list().currentText(), "40x");
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 16.0);
    // Choosing the entry already current changes nothing and is no step.
    tool->slotCalibrationActivated(2);
    EXPECT_EQ(stack.count(), 4);
}

TEST_F(CalibrationToolTest, NewNamesTheCalibrationAfterTheFirstFreeNumberAsOneUndoStep)
{
    struct Case
    {
        const char* name;
        QMap<QString, VnCalibData> stored;
        QStringList made;
    };
    // With the first name taken, numbering starts at the next free number and keeps rising.
    const Case cases[] = {
        {"first name free", {}, {"New calibration1", "New calibration2"}},
        {"first name taken", {{"New calibration1", kTenX}}, {"New calibration2", "New calibration3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.stored);
        stack.clear();
        for (const QString& name : c.made) {
            // Each click adds an entry with zero widths and the unit "pix", and makes it current;
            // with no scale the grid stays at zero.
            QTest::mouseClick(controls().theTbNew, Qt::LeftButton);
            EXPECT_EQ(list().currentText(), name);
            EXPECT_EQ(kernel()->getCurrentCalibName(), name);
            EXPECT_EQ(kernel()->getCalibrations().value(name), VnCalibData(0.0, "pix", 0.0));
            EXPECT_EQ(calibrationControlsEnabled(), QList<bool>({true, true, true, true}));
            EXPECT_EQ(tool->getGrid()->getCellSize(), 0.0);
        }
        // New entries are the last two in the list.
        EXPECT_EQ(entries().mid(entries().size() - 2), c.made);
        EXPECT_EQ(undoTexts(), QStringList(2, "Create calibration"));
        // Undo takes the last one away and selects the one before again; redo brings it back.
        stack.undo();
        // Undo removes the newest entry from the list and the kernel, and makes the previous new
        // entry current.
        EXPECT_FALSE(entries().contains(c.made.last()));
        EXPECT_EQ(list().currentText(), c.made.first());
        EXPECT_FALSE(kernel()->getCalibrations().contains(c.made.last()));
        stack.redo();
        EXPECT_EQ(list().currentText(), c.made.last());
        EXPECT_EQ(kernel()->getCurrentCalibName(), c.made.last());
        stop();
    }
}

TEST_F(CalibrationToolTest, DeleteIsOneUndoStepAndUndoSelectsTheCalibrationAgain)
{
    start(kTwoStored);
    choose(1);
    // Only the removal is to be counted.
    stack.clear();
    QTest::mouseClick(controls().theTbDelete, Qt::LeftButton);
    EXPECT_EQ(entries(), QStringList({"None", "40x"}));
    EXPECT_EQ(list().currentIndex(), 0);
    EXPECT_FALSE(kernel()->getCalibrations().contains("10x"));
    EXPECT_EQ(kernel()->getCurrentCalibName(), QString());
    EXPECT_EQ(undoTexts(), QStringList({"Remove calibration"}));
    // After the removal "None" is current, and "None" cannot be removed.
    EXPECT_FALSE(controls().theTbDelete->isEnabled());
    tool->slotDeleteCalibration(); // "None" cannot go
    EXPECT_EQ(entries(), QStringList({"None", "40x"}));

    stack.undo();
    // Undo brings "10x" back at the end of the list, after "40x", and not at its old place.
    EXPECT_EQ(entries(), QStringList({"None", "40x", "10x"}));
    EXPECT_EQ(list().currentText(), "10x");
    EXPECT_EQ(kernel()->getCurrentCalibName(), "10x");
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 4.0);
    // Undo pushes nothing, so the single removal step is still the only one.
    EXPECT_EQ(stack.count(), 1);
}

TEST_F(CalibrationToolTest, NewStopsAtTwentyEntriesAndAtTenArrivingFromTheKernel)
{
    start();
    // Starting from "None" alone, kNewLimit − 1 clicks make 20 entries, and New is disabled at 20.
    for (int i = 1; i < VnScManipCalibr::kNewLimit; ++i) {
        ASSERT_TRUE(controls().theTbNew->isEnabled()) << "at " << list().count();
        QTest::mouseClick(controls().theTbNew, Qt::LeftButton);
    }
    EXPECT_EQ(list().count(), 20);
    EXPECT_FALSE(controls().theTbNew->isEnabled());
    // Deleting enables it again only below ten entries.
    while (list().count() > 10) {
        QTest::mouseClick(controls().theTbDelete, Qt::LeftButton);
        choose(list().count() - 1);
        EXPECT_FALSE(controls().theTbNew->isEnabled()) << "at " << list().count();
    }
    // The deletion that leaves nine entries turns New back on.
    QTest::mouseClick(controls().theTbDelete, Qt::LeftButton);
    EXPECT_EQ(list().count(), 9);
    EXPECT_TRUE(controls().theTbNew->isEnabled());

    // Calibrations made elsewhere (another tool, a loaded image) count from ten.
    stack.push(new CmdCreateCalibration("from a file", kTenX));
    EXPECT_EQ(list().count(), 10);
    EXPECT_FALSE(controls().theTbNew->isEnabled());
    stack.undo();
    EXPECT_EQ(list().count(), 9);
    EXPECT_TRUE(controls().theTbNew->isEnabled());
}

TEST_F(CalibrationToolTest, RenameByReturnIsOneUndoStepThatChangesOnlyTheName)
{
    start(kTwoStored);
    choose(1);
    stack.clear();
    // Types the name and presses Return.
    renameTo("10x oil");
    EXPECT_EQ(entries(), QStringList({"None", "10x oil", "40x"}));
    EXPECT_EQ(list().currentIndex(), 1);
    EXPECT_FALSE(tool->isRenaming());
    // Keys stay sorted, so "10x oil" still comes before "40x", and the data moves with the name
    // unchanged.
    EXPECT_EQ(kernel()->getCalibrations().keys(), QStringList({"10x oil", "40x"}));
    EXPECT_EQ(kernel()->getCalibrations().value("10x oil"), kTenX);
    EXPECT_EQ(kernel()->getCurrentCalibName(), "10x oil");
    EXPECT_EQ(undoTexts(), QStringList({"Rename calibration"}));

    // Pairs an undo or redo member with the name the entry must then carry.
    struct Step
    {
        void (QUndoStack::*action)();
        QString name;
    };
    for (const Step& step : {Step{&QUndoStack::undo, "10x"}, Step{&QUndoStack::redo, "10x oil"}}) {
        SCOPED_TRACE(step.name.toStdString());
        (stack.*step.action)();
        EXPECT_EQ(list().itemText(1), step.name);
        EXPECT_EQ(list().currentIndex(), 1);
        EXPECT_EQ(kernel()->getCurrentCalibName(), step.name);
        EXPECT_EQ(kernel()->getCalibrations().value(step.name), kTenX);
        EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 4.0);
        // Undo and redo only move along the stack, so the one rename step remains.
        EXPECT_EQ(stack.count(), 1);
    }
}

TEST_F(CalibrationToolTest, RenameKeepsTheOldNameForAnEmptyOrSeparatingName)
{
    struct Case
    {
        const char* name;
        QString typed;
        QStringList asked;
        QString current; // the entry current afterwards
    };
    // ";" and "/" separate fields and entries in the stored string, as the table written at the
    // end shows, so such a name is refused with a message. An empty name is refused without one,
    // and the name of another entry makes that entry current instead.
    const Case cases[] = {
        {"empty: would be \"None\"", "", {}, "10x"},
        {"holds ;", "10x;oil", {"Rename calibration|A calibration name cannot hold \";\" or \"/\"."}, "10x"},
        {"holds /", "10x/oil", {"Rename calibration|A calibration name cannot hold \";\" or \"/\"."}, "10x"},
        {"another entry's name selects that entry", "40x", {}, "40x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(kTwoStored);
        choose(1);
        stack.clear();
        // Clears earlier messages so only this rename's are compared.
        prompt.theAsked.clear();
        renameTo(c.typed);
        EXPECT_EQ(entries(), QStringList({"None", "10x", "40x"}));
        EXPECT_EQ(list().currentText(), c.current);
        EXPECT_FALSE(list().isEditable());
        // Each message is recorded as title|text.
        EXPECT_EQ(prompt.theAsked, c.asked);
        EXPECT_EQ(kernel()->getCalibrations(), kTwoStored);
        EXPECT_FALSE(undoTexts().contains("Rename calibration"));
        stop();
    }
}

TEST_F(CalibrationToolTest, MeasuringALineSetsTheScaleOfTheWholeFrame)
{
    start();
    QTest::mouseClick(controls().theTbNew, Qt::LeftButton);
    stack.clear();
    // Drawing mode makes the tool grab the view's mouse until the line is done.
    controls().theTbDrawCalibr->click();
    ASSERT_TRUE(tool->isDrawing());
    EXPECT_EQ(view.getMouseGrabber(), tool.get());

    // The rubber band follows the mouse between press and release.
    QWidget* port = view.viewport();
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(100, 150));
    QTest::mouseMove(port, QPoint(250, 150));
    ASSERT_NE(tool->getLine(), nullptr);
    EXPECT_EQ(tool->getLine()->line(), QLineF(100, 150, 250, 150));
    EXPECT_EQ(tool->getDottedLine()->line(), QLineF(100, 150, 250, 150));
    // The dotted line sits one step above the solid one so both show.
    EXPECT_EQ(tool->getDottedLine()->zValue(), tool->getLine()->zValue() + 1);

    LengthAnswer answer{"50", "µm"};
    // std::ref lets the dialog hook write into answer what the dialog showed.
    dialogs.theAnswer = std::ref(answer);
    // The release at (300, 150) ends the line at 200 pixels from the press at (100, 150); the move
    // to 250 only fed the rubber band.
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(300, 150));
    EXPECT_EQ(dialogs.theTitles, QStringList({"Set calibration"}));
    // Uncalibrated, the dialog offers the length in pixels.
    EXPECT_EQ(answer.theShownLength, "200");
    EXPECT_EQ(answer.theShownUnit, "pix");
    // 50 µm over 200 of 1000 pixels: the frame is 250 µm wide, a µm four pixels.
    EXPECT_EQ(kernel()->getCalibrations().value("New calibration1"), VnCalibData(250.0, "µm", 0.0));
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 4.0);
    EXPECT_DOUBLE_EQ(tool->getRuler()->getStep(), 4.0);
    EXPECT_EQ(undoTexts(), QStringList({"Change calibration"}));
    // The release also removes the line, ends drawing, unchecks the button and frees the mouse.
    EXPECT_EQ(tool->getLine(), nullptr);
    EXPECT_FALSE(tool->isDrawing());
    EXPECT_FALSE(controls().theTbDrawCalibr->isChecked());
    EXPECT_EQ(view.getMouseGrabber(), nullptr);

    // Calibrated, the dialog offers the length in the unit: 100 pixels are 25 µm.
    controls().theTbDrawCalibr->click();
    // The answer cancels this time; only what the dialog offers is checked.
    answer = LengthAnswer{"25", "µm", false};
    dialogs.theAnswer = std::ref(answer);
    // From (10, 10) to (70, 90): √(60² + 80²) = 100 pixels, which at four pixels per µm is 25 µm.
    drawLine(QPoint(10, 10), QPoint(70, 90));
    EXPECT_EQ(answer.theShownLength, "25");
    EXPECT_EQ(answer.theShownUnit, "µm");
}

TEST_F(CalibrationToolTest, NothingChangesWhenTheLineCannotSetAScale)
{
    struct Case
    {
        const char* name;
        QPoint from, to;
        bool ok;
        bool missing; // the entry's calibration left the kernel unnoticed
        bool dialog;
    };
    const Case cases[] = {
        {"cancelled", {100, 100}, {300, 100}, false, false, true},
        {"press and release on one point", {100, 100}, {100, 100}, true, false, false},
        {"the calibration is gone", {100, 100}, {300, 100}, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({{"10x", kTenX}});
        choose(1);
        if (c.missing) {
            // With the signal centre blocked the tool does not hear of the removal, and calling
            // redo directly removes "10x" from the kernel without a stack step.
            const QSignalBlocker unnoticed(VnSFSignalCenter::getInstance());
            CmdRemoveCalibration("10x").redo();
        }
        stack.clear();
        dialogs.theTitles.clear();
        // "12 mm" would give a new scale if it were applied; ok decides whether the dialog
        // accepts.
        LengthAnswer answer{"12", "mm", c.ok};
        dialogs.theAnswer = std::ref(answer);
        controls().theTbDrawCalibr->click();
        drawLine(c.from, c.to);
        // Only the cancelled line reaches the dialog; a line of zero length and a calibration that
        // is gone end before it.
        EXPECT_EQ(dialogs.theTitles.size(), c.dialog ? 1 : 0);
        EXPECT_EQ(stack.count(), 0);
        // Once removed, "10x" is no longer in the kernel to compare.
        if (!c.missing) {
            EXPECT_EQ(kernel()->getCalibrations().value("10x"), kTenX);
        }
        // The grid keeps the 4.0 it had before the line.
        EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 4.0);
        EXPECT_EQ(tool->getLine(), nullptr);
        EXPECT_FALSE(tool->isDrawing());
        EXPECT_EQ(view.getMouseGrabber(), nullptr);
        stop();
    }
}

TEST_F(CalibrationToolTest, TheGridKeepsItsRealSpacingOnANewResolutionOrImage)
{
    start({{"10x", kTenX}, {"40x", kFortyX}});
    choose(1);
    // Moves the grid and the ruler from their home places, so the resets below can be seen.
    tool->getGrid()->setOffset(3, 3);
    tool->getRuler()->moveBy(-100, -100);
    struct Case
    {
        const char* name;
        std::function<void()> change;
        double cell;
    };
    const Case cases[] = {
        {"camera at 500 pixels wide",
         [] { VnSFSignalCenter::getInstance()->emitSignalCurentResChangedByCamera(QSize(1000, 800), QSize(500, 400)); },
         2.0},
        {"a new image 2000 pixels wide",
         [] {
             // 2000 / 250 = 8 pixels per µm on the new image.
             kernel()->setImage(new VnImage(2000, 100, 3));
             VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
         },
         8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Moved again each case, so each case is compared with a fresh displacement.
        tool->getRuler()->moveBy(-100, -100);
        const QPointF moved = tool->getRuler()->pos();
        c.change();
        EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), c.cell);
        EXPECT_DOUBLE_EQ(tool->getRuler()->getStep(), c.cell);
        EXPECT_EQ(tool->getGrid()->getOffset(), QPointF(0, 0));
        EXPECT_NE(tool->getRuler()->pos(), moved);
        // Only the display is rescaled; the stored calibration keeps its values.
        EXPECT_EQ(kernel()->getCalibrations().value("10x"), kTenX);
    }
    // The window's reset after a load puts the items back.
    tool->getGrid()->setOffset(3, 3);
    tool->getRuler()->moveBy(-100, -100);
    SfToolEntry entry = VnScManipCalibr::toolEntry();
    tool->slotResetObjectsPos();
    EXPECT_EQ(tool->getGrid()->getOffset(), QPointF(0, 0));
    // The reset puts the ruler 20 pixels above the canvas bottom.
    EXPECT_EQ(tool->getRuler()->pos().y(), canvas.height() - 20);
}

TEST_F(CalibrationToolTest, ChangesOfTheCurrentCalibrationShowOthersDoNot)
{
    start(kTwoStored);
    choose(1);
    // A change to "40x" while "10x" is current leaves the grid at 4.0.
    stack.push(new CmdChangeCalibration("40x", VnCalibData(10.0, "mm", 1000.0)));
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 4.0);
    // 1000 / 500 = 2 pixels per mm, and the ruler takes the new unit.
    stack.push(new CmdChangeCalibration("10x", VnCalibData(500.0, "mm", 1000.0)));
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 2.0);
    EXPECT_EQ(tool->getRuler()->getUnit(), "mm");
    stack.undo();
    EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), 4.0);
    EXPECT_EQ(tool->getRuler()->getUnit(), "µm");
}

TEST_F(CalibrationToolTest, APickedColourGoesToTheItemsOrToTheSelectedObjects)
{
    // Another tool owns an object that can be selected, so colours can go somewhere other than the
    // calibration items.
    ViewTest::RecordingTool other(ViewTest::kTypeA, &bar);
    other.setUndoStack(&stack);
    other.setScEditor(&view);
    start();
    ViewTest::RectObject* object = other.addObject(1, QRect(10, 10, 20, 20), Qt::green);
    // Opens the colour button's popup and clicks the swatch with the given tooltip; a failed
    // assertion or FAIL here ends only the lambda.
    const auto pick = [this](const char* aSwatch) {
        QTest::mouseClick(controls().theCpColor, Qt::LeftButton);
        QFrame* popup = controls().theCpColor->popup();
        ASSERT_NE(popup, nullptr);
        for (QToolButton* swatch : popup->findChildren<QToolButton*>()) {
            if (swatch->toolTip() == QLatin1String(aSwatch)) {
                QTest::mouseClick(swatch, Qt::LeftButton);
                return;
            }
        }
        FAIL() << "no swatch " << aSwatch;
    };

    // Nothing selected: the three items and the stored grid colour, no undo step.
    stack.clear();
    pick("Red");
    for (VnScObject* item : {static_cast<VnScObject*>(tool->getGrid()), static_cast<VnScObject*>(tool->getRuler()),
                             static_cast<VnScObject*>(tool->getSight())})
        EXPECT_EQ(item->getColor(), QColor(Qt::red));
    // The grid colour is also kept in the application settings.
    EXPECT_EQ(VnAppSettings::theGridColor, QColor(Qt::red));
    EXPECT_EQ(stack.count(), 0);

    // Another tool's object selected: it changes as one step; the items keep theirs.
    view.setCurrentTrack(object, false);
    EXPECT_EQ(controls().theCpColor->currentColor(), QColor(Qt::green));
    pick("Yellow");
    EXPECT_EQ(object->getColor(), QColor(Qt::yellow));
    EXPECT_EQ(undoTexts(), QStringList({"Change objects color"}));
    EXPECT_EQ(tool->getGrid()->getColor(), QColor(Qt::red));
    // The stored grid colour follows the pick even when only the object changed.
    EXPECT_EQ(VnAppSettings::theGridColor, QColor(Qt::yellow));

    // The grid current: the items change too.
    view.setCurrentTrack(tool->getGrid(), false);
    EXPECT_EQ(controls().theCpColor->currentColor(), QColor(Qt::red));
    pick("Cyan");
    EXPECT_EQ(tool->getSight()->getColor(), QColor(Qt::cyan));
    view.setCurrentTrack(nullptr, false);
    // With nothing selected, the picker shows the items' colour.
    EXPECT_EQ(controls().theCpColor->currentColor(), QColor(Qt::cyan));

    // The pointer tool's "Set color" on any of the three recolours all of them.
    tool->setColorScObject(tool->getRuler(), Qt::magenta);
    EXPECT_EQ(tool->getGrid()->getColor(), QColor(Qt::magenta));
    tool->setColorScObject(object, Qt::black);
    EXPECT_EQ(tool->getGrid()->getColor(), QColor(Qt::magenta));
    // An invalid colour leaves the stored grid colour as it was.
    tool->slotColorPickerColorSelected(QColor());
    EXPECT_EQ(VnAppSettings::theGridColor, QColor(Qt::magenta));
    view.clearSelection();
}

TEST_F(CalibrationToolTest, GridActionsAndTheGridPropertiesDialog)
{
    start({{"10x", kTenX}});
    choose(1);
    VnScCalibGrid* grid = tool->getGrid();
    EXPECT_EQ(tool->getScObjectFlags(grid), 1060);
    EXPECT_EQ(tool->getScObjectFlags(tool->getRuler()), 1029);
    EXPECT_EQ(tool->getScObjectFlags(tool->getSight()), 1028);
    EXPECT_EQ(tool->getScObjectFlags(nullptr), 4);
    const QList<QPair<QString, int>> actions = tool->getCustomActions();
    // The last of the four actions is "Grid x 100", with the number 3.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[3], qMakePair(QString("Grid x 100"), 3));

    struct Case
    {
        const char* name;
        int action;
        QString choice; // empty: OK without touching the list
        bool ok;
        QString shown;
        int multiplier;
    };
    // Each action sets the multiplier that the dialog then shows. OK keeps it or takes the chosen
    // size, and Cancel keeps the action's value. An unknown action number keeps the previous
    // multiplier of 100.
    const Case cases[] = {
        {"Grid x 10, then OK", 2, "", true, "10", 10},
        {"Grid x 5, then 1 chosen", 1, "1", true, "5", 1},
        {"Grid x 1, cancelled", 0, "10", false, "1", 1},
        {"Grid x 100 is shown in place of the first entry and kept", 3, "", true, "100", 100},
        {"an action of another number does nothing", 7, "", true, "100", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool->actionOnScObject(grid, QPoint(), c.action);
        // The offset is moved before each dialog; OK resets it to zero, Cancel leaves it at (3,
        // 3).
        grid->setOffset(3, 3);
        QString shown;
        // The hook records the size the dialog shows, makes the case's choice and closes it with
        // OK or Cancel.
        dialogs.theAnswer = [&](QDialog* aDialog) {
            auto* dialog = qobject_cast<SfGuiGridProperties*>(aDialog);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->theCbGridSize->currentText();
            if (!c.choice.isEmpty())
                dialog->theCbGridSize->setCurrentIndex(dialog->theCbGridSize->findText(c.choice));
            QTest::mouseClick(c.ok ? dialog->thePbOk : dialog->thePbCancel, Qt::LeftButton);
        };
        tool->editScObject(grid, QPoint(40, 40));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(grid->getMultiplier(), c.multiplier);
        EXPECT_EQ(grid->getOffset(), c.ok ? QPointF(0, 0) : QPointF(3, 3));
    }
    EXPECT_EQ(dialogs.theTitles.last(), "Grid Properties");
    // The sight has no properties; the items are neither removed nor hidden.
    dialogs.theTitles.clear();
    // The sight opens no dialog.
    tool->editScObject(tool->getSight(), QPoint());
    EXPECT_TRUE(dialogs.theTitles.isEmpty());
    controls().theChBShowGrid->click();
    // Removing the grid leaves it visible; the grid's box was just ticked to show it.
    tool->removeScObject(grid);
    EXPECT_TRUE(grid->isVisible());
}

TEST_F(CalibrationToolTest, TheRulerPropertiesDialogSwitchesTheUnitMarks)
{
    start({{"10x", kTenX}});
    choose(1);
    VnScCalibRuler* ruler = tool->getRuler();
    struct Case
    {
        bool click;
        bool ok;
        bool shown;
        bool marks;
    };
    // Marks start shown. Cancel keeps them, OK after a click hides them, OK without a click keeps
    // them hidden, and another click with OK shows them again.
    const Case cases[] = {
        {true, false, true, true}, {true, true, true, false}, {false, true, false, false}, {true, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Starts opposite to the expected value, so the check fails unless the hook ran.
        bool shown = !c.shown;
        dialogs.theAnswer = [&](QDialog* aDialog) {
            auto* dialog = qobject_cast<SfGuiRulerProperties*>(aDialog);
            ASSERT_NE(dialog, nullptr);
            shown = dialog->theChBMarks->isChecked();
            if (c.click)
                dialog->theChBMarks->click();
            QTest::mouseClick(c.ok ? dialog->thePbOk : dialog->thePbCancel, Qt::LeftButton);
        };
        tool->editScObject(ruler, QPoint(40, 40));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(ruler->isMarksVisible(), c.marks);
    }
    EXPECT_EQ(dialogs.theTitles.last(), "Ruler Properties");
}

TEST_F(CalibrationToolTest, TheTableIsStoredWhenTheToolGoes)
{
    start({{"10x", kTenX}});
    QTest::mouseClick(controls().theTbNew, Qt::LeftButton);
    // Destroying the tool writes the table to the store.
    tool.reset();
    const QSettings store(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel"));
    // Entries in key order, each as name;unit;value;value ended by "/".
    EXPECT_EQ(store.value("/Calibrations").toString(), "10x;µm;250;1000/New calibration1;pix;0;0/");
    EXPECT_EQ(VnAppSettings::getCalibrations().keys(), QStringList({"10x", "New calibration1"}));
}

} // namespace CalibrationTest
