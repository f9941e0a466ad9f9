// The calibration dialogs as the user meets them: what the length field lets through, the unit
// list and how a unit it lacks is shown, and Return pressing OK in each dialog.
#include "SfGuiCalibrator.h"
#include "SfGuiGridProperties.h"
#include "SfGuiRulerProperties.h"
#include "VnComboText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// Lists a combo box's item texts in order, so whole lists can be compared.
QStringList itemsOf(const QComboBox& aBox)
{
    QStringList texts;
    for (int i = 0; i < aBox.count(); ++i)
        texts << aBox.itemText(i);
    return texts;
}

TEST(CalibratorDialog, TheLengthFieldTakesOnlyLengthsUpToAMillionWithTwoDecimals)
{
    struct Case
    {
        const char* typed;
        const char* shown;
        bool acceptable;
    };
    // Each key is dropped when the text it would make is refused, so the field shows what was
    // kept: "1000001" loses its last 1 (past a million), "1.234" its third decimal, "-5" the
    // minus. hasAcceptableInput is false for an empty text and for a lone point.
    const Case cases[] = {
        {"50", "50", true},
        {"0", "0", true},
        {"12.5", "12.5", true},
        {"0.25", "0.25", true},
        {"1000000", "1000000", true},
        {"1000000.00", "1000000.00", true},
        // What the field refuses is never typed.
        {"abc", "", false},
        {"5x0", "50", true},
        {"-5", "5", true},
        {"1.234", "1.23", true},
        {"1000001", "100000", true},
        {"2000000", "200000", true},
        {"1e3", "13", true},
        {"1,5", "15", true},
        // A point alone can still become a length.
        {".", ".", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SfGuiCalibrator dialog;
        dialog.show();
        QTest::keyClicks(dialog.theLeLength, QString::fromUtf8(c.typed));
        EXPECT_EQ(dialog.theLeLength->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(dialog.theLeLength->hasAcceptableInput(), c.acceptable);
    }
}

TEST(CalibratorDialog, TheUnitListOffersFiveUnitsAndShowsAnotherInPlaceOfTheCurrentOne)
{
    const QStringList units{"pix", "µm", "10²µm", "mm", "cm"};
    struct Case
    {
        const char* unit;
        QStringList items;
        int current;
    };
    // A unit in the list is chosen at its index; one not found by exact text overwrites item 0, so
    // "nm" and "MM" show at index 0 while the other four stay.
    const Case cases[] = {
        {"pix", units, 0},
        {"mm", units, 3},
        {"10²µm", units, 2},
        // A unit from elsewhere (a stored calibration) takes the place of "pix".
        {"nm", {"nm", "µm", "10²µm", "mm", "cm"}, 0},
        // Exact text only: no case folding.
        {"MM", {"MM", "µm", "10²µm", "mm", "cm"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        SfGuiCalibrator dialog;
        // The list is not editable, so an absent unit has no edit field to go into and takes an
        // item's place.
        EXPECT_FALSE(dialog.theCbUnit->isEditable());
        EXPECT_EQ(itemsOf(*dialog.theCbUnit), units);
        QSignalSpy activated(dialog.theCbUnit, &QComboBox::activated);
        VnComboText::setCurrentText(dialog.theCbUnit, QString::fromUtf8(c.unit));
        EXPECT_EQ(itemsOf(*dialog.theCbUnit), c.items);
        EXPECT_EQ(dialog.theCbUnit->currentIndex(), c.current);
        EXPECT_EQ(dialog.theCbUnit->currentText(), QString::fromUtf8(c.unit));
        // Setting the text from code changes the choice without emitting activated().
        EXPECT_EQ(activated.count(), 0);
    }
}

TEST(CalibratorDialog, AnEditableListTakesAMissingTextInItsEditFieldAndAnEmptyOneIsLeftAlone)
{
    QComboBox editable;
    // An editable list takes a missing text into its edit field and leaves its items as they are;
    // a text it holds selects that item's index.
    editable.setEditable(true);
    editable.addItems({"1", "5", "10"});
    VnComboText::setCurrentText(&editable, "7");
    EXPECT_EQ(itemsOf(editable), QStringList({"1", "5", "10"}));
    EXPECT_EQ(editable.currentText(), "7");
    VnComboText::setCurrentText(&editable, "10");
    EXPECT_EQ(editable.currentIndex(), 2);

    // An empty list has no item to overwrite, so nothing is added; the call with a null box must
    // simply return.
    QComboBox empty;
    VnComboText::setCurrentText(&empty, "7");
    EXPECT_EQ(empty.count(), 0);
    VnComboText::setCurrentText(nullptr, "7");
}

TEST(CalibrationDialogs, ReturnPressesOkAndEscapeCancels)
{
    struct Case
    {
        const char* title;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<QWidget*(QDialog&)> focus; // where the user stands when pressing the key
        Qt::Key key;
        int result;
    };
    const auto calibrator = [] { return std::make_unique<SfGuiCalibrator>(); };
    // The static casts hold because each case pairs the maker and focus of the same dialog type.
    const auto lengthField = [](QDialog& aDialog) -> QWidget* {
        return static_cast<SfGuiCalibrator&>(aDialog).theLeLength;
    };
    const auto grid = [] { return std::make_unique<SfGuiGridProperties>(); };
    const auto gridSize = [](QDialog& aDialog) -> QWidget* {
        return static_cast<SfGuiGridProperties&>(aDialog).theCbGridSize;
    };
    const auto ruler = [] { return std::make_unique<SfGuiRulerProperties>(); };
    const auto marks = [](QDialog& aDialog) -> QWidget* {
        return static_cast<SfGuiRulerProperties&>(aDialog).theChBMarks;
    };
    // Keypad Enter counts like Return; Escape rejects.
    const Case cases[] = {
        {"Set calibration", calibrator, lengthField, Qt::Key_Return, QDialog::Accepted},
        {"Set calibration", calibrator, lengthField, Qt::Key_Enter, QDialog::Accepted},
        {"Set calibration", calibrator, lengthField, Qt::Key_Escape, QDialog::Rejected},
        {"Grid Properties", grid, gridSize, Qt::Key_Return, QDialog::Accepted},
        {"Ruler Properties", ruler, marks, Qt::Key_Return, QDialog::Accepted},
        {"Ruler Properties", ruler, marks, Qt::Key_Escape, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " key " + std::to_string(c.key));
        const std::unique_ptr<QDialog> dialog = c.make();
        EXPECT_EQ(dialog->windowTitle(), c.title);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        dialog->show();
        QWidget* focus = c.focus(*dialog);
        // The key is sent to a focused field inside the dialog, as when a user types there.
        focus->setFocus();
        QTest::keyClick(focus, c.key);
        // Exactly one finished() signal: the key closes the dialog once.
        ASSERT_EQ(finished.count(), 1);
        // The first argument of finished() is the dialog's result code.
        EXPECT_EQ(finished.first().first().toInt(), c.result);
        EXPECT_FALSE(dialog->isVisible());
    }
}

} // namespace
