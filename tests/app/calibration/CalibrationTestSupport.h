#pragma once

// Pieces for the calibration tool's tests: a dialog runner that answers from the test, and a tool
// on a tool bar over a 1000 x 800 image in a view at zoom 1, with the settings emptied.

#include "KernelFixtures.h"
#include "SfDialogRunner.h"
#include "SfGuiCalibrationTool.h"
#include "VnCalibData.h"
#include "VnScCalibGrid.h"
#include "VnScCalibRuler.h"
#include "VnScCalibSight.h"
#include "VnScEditor.h"
#include "VnScManipCalibr.h"

#include <QComboBox>
#include <QDialog>
#include <QMap>
#include <QStringList>
#include <QToolBar>
#include <QUndoStack>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace CalibrationTest {

// Runs each dialog shown (not modal) through theAnswer, which fills it and presses OK or Cancel
// as a user would; without an answer the dialog is cancelled. Records the dialogs' titles.
class ScriptedDialogs : public SfDialogRunner
{
public:
    ScriptedDialogs() { SfDialogRunner::set(this); }
    ~ScriptedDialogs() override { SfDialogRunner::set(nullptr); }
    int exec(QDialog* aDialog) override;

    std::function<void(QDialog*)> theAnswer;
    QStringList theTitles;
};

// An answer for the length dialog: types aLength into an emptied length field, picks aUnit and
// presses OK; with anOk false it presses Cancel. What the dialog showed is kept.
struct LengthAnswer
{
    LengthAnswer(const QString& aLength, const QString& aUnit, bool anOk = true)
        : theLength(aLength), theUnit(aUnit), theOk(anOk)
    {
    }
    QString theLength;
    QString theUnit;
    bool theOk;
    QString theShownLength;
    QString theShownUnit;
    void operator()(QDialog* aDialog);
};

class CalibrationToolTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The tool as the main window makes it, with these calibrations stored in the settings.
    void start(const QMap<QString, VnCalibData>& aStored = {});
    // The tool gone, the undo stack empty and the kernel as at the start: the next case of a table
    // starts afresh.
    void stop();

    SfGuiCalibrationTool& controls() const { return *tool->getCalibrationTool(); }
    QComboBox& list() const { return *controls().theCbCalibrations; }
    QStringList entries() const;
    // Chooses list entry anIndex with the keyboard, as a user would (activated() is emitted).
    void choose(int anIndex);
    // Renames the current entry through its edit field to aName, ended by Return.
    void renameTo(const QString& aName);
    // The four controls that need a calibration: delete, rename, draw, grid.
    QList<bool> calibrationControlsEnabled() const;
    // A press at aFrom, a move and the release at aTo over the view (canvas points, zoom 1).
    void drawLine(const QPoint& aFrom, const QPoint& aTo);
    QStringList undoTexts() const;

    QToolBar bar;
    MyQCanvas canvas{1000, 800};
    VnScEditor view{&canvas, nullptr};
    QUndoStack stack;
    ScriptedDialogs dialogs;
    KernelFixtures::ScriptedPrompt prompt;
    std::unique_ptr<VnScManipCalibr> tool;
};

} // namespace CalibrationTest
