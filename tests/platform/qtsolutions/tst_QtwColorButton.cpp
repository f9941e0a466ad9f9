/*
 * Exercises QtwColorButton and its static pop-up colour question with simulated mouse clicks. A
 * ColorPrompt installed as the VnPrompt answers the colour dialog with a preset colour and records
 * the initial colour of each question, so no real dialog opens. The ColorButton fixture shows a
 * button with the standard colours and red as current; its helpers reach the open pop-up, a swatch
 * by tooltip and the More button, and a QSignalSpy on colorChanged counts picks. The popupColor
 * tests queue the user's action on a zero-delay timer, because that call returns only once the
 * pop-up is answered.
 */
#include "QtwColorButton.h"
#include "VnPrompt.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Answers the colour dialog with theAnswer (invalid: cancelled) and counts the questions.
class ColorPrompt : public VnPrompt
{
public:
    // The destructor sets the prompt back to null, so a later test cannot reach this destroyed
    // object.
    ColorPrompt() { VnPrompt::set(this); }
    ~ColorPrompt() override { VnPrompt::set(nullptr); }
    // The More tests compare the recorded initial colour with the button's current colour.
    QColor color(const QColor& anInitial, QWidget*, const QString&) override
    {
        theInitials << anInitial;
        return theAnswer;
    }
    QColor theAnswer;
    QList<QColor> theInitials;
};

class ColorButton : public ::testing::Test
{
protected:
    // Red as the current colour lets the tests see which swatch is marked and what the More dialog
    // is seeded with.
    void SetUp() override
    {
        button.setStandardColors();
        button.setCurrentColor(Qt::red);
        button.show();
    }

    QFrame* open()
    {
        QTest::mouseClick(&button, Qt::LeftButton);
        return button.popup();
    }
    // Returns null when no pop-up is open or no tooltip matches, so an ASSERT_NE can guard each
    // click.
    QToolButton* swatch(const QString& aText)
    {
        QFrame* popup = button.popup();
        for (QToolButton* entry : popup ? popup->findChildren<QToolButton*>() : QList<QToolButton*>()) {
            if (entry->toolTip() == aText)
                return entry;
        }
        return nullptr;
    }
    // The first QPushButton in the pop-up is taken as the More button.
    QPushButton* more()
    {
        QFrame* popup = button.popup();
        return popup ? popup->findChild<QPushButton*>() : nullptr;
    }

    // Members are built in declaration order and destroyed in reverse, so the prompt is installed
    // before the button exists and is cleared only after the button is gone.
    ColorPrompt prompt;
    QtwColorButton button;
    // The spy is attached to the button declared just above, which already exists at that point.
    QSignalSpy picks{&button, &QtwColorButton::colorChanged};
};

TEST_F(ColorButton, settingTheColourFromCodeEmitsNothing)
{
    button.setCurrentColor(Qt::green);
    EXPECT_EQ(button.currentColor(), QColor(Qt::green));
    EXPECT_EQ(picks.count(), 0);
    EXPECT_EQ(button.popup(), nullptr);
}

TEST_F(ColorButton, aSwatchClickPicksItsColourOnceAndClosesThePopup)
{
    ASSERT_NE(open(), nullptr);
    // There is one tool button per colour, so the swatch count equals colorCount().
    EXPECT_EQ(button.popup()->findChildren<QToolButton*>().size(), button.colorCount());
    // The current colour's swatch is marked.
    ASSERT_NE(swatch("Red"), nullptr);
    EXPECT_TRUE(swatch("Red")->isChecked());
    QToolButton* blue = swatch("Blue");
    ASSERT_NE(blue, nullptr);
    QTest::mouseClick(blue, Qt::LeftButton);
    ASSERT_EQ(picks.count(), 1);
    // The signal's first argument carries the picked colour.
    EXPECT_EQ(picks.first().first().value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(button.currentColor(), QColor(Qt::blue));
    EXPECT_EQ(button.popup(), nullptr);

    // Picking the current colour again is still a pick.
    open();
    // Blue is now the current colour, and clicking its swatch still emits colorChanged.
    QTest::mouseClick(swatch("Blue"), Qt::LeftButton);
    EXPECT_EQ(picks.count(), 2);
}

TEST_F(ColorButton, moreAsksForAnyColourAndPicksOnlyAnAnswer)
{
    const struct
    {
        const char* theName;
        QColor theAnswer;
        int thePicks;
        QColor theCurrent;
    } cases[] = {
        {"cancelled", QColor(), 0, Qt::red},
        {"chosen", QColor(12, 34, 56), 1, QColor(12, 34, 56)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        // The spy is shared by both cases, so it is cleared to make each count belong to one case.
        picks.clear();
        prompt.theAnswer = c.theAnswer;
        open();
        ASSERT_NE(more(), nullptr);
        EXPECT_EQ(more()->text(), QStringLiteral("More..."));
        QTest::mouseClick(more(), Qt::LeftButton);
        // In both cases the dialog is seeded with red, because the chosen case changes the current
        // colour only after the dialog answers.
        EXPECT_EQ(prompt.theInitials.last(), QColor(Qt::red));
        EXPECT_EQ(picks.count(), c.thePicks);
        EXPECT_EQ(button.currentColor(), c.theCurrent);
        EXPECT_EQ(button.popup(), nullptr);
    }
}

TEST_F(ColorButton, withoutTheColourDialogThereIsNoMore)
{
    // The false third argument leaves out the More button, and insertColor at index 0 puts White
    // ahead of the Black inserted first.
    QtwColorButton plain(nullptr, 4, false);
    plain.insertColor(Qt::black, QStringLiteral("Black"));
    plain.insertColor(Qt::white, QStringLiteral("White"), 0);
    plain.show();
    QTest::mouseClick(&plain, Qt::LeftButton);
    ASSERT_NE(plain.popup(), nullptr);
    EXPECT_EQ(plain.popup()->findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(plain.color(0), QColor(Qt::white));
    EXPECT_EQ(plain.color(1), QColor(Qt::black));
    // An index past the last colour gives an invalid QColor.
    EXPECT_FALSE(plain.color(2).isValid());
}

} // namespace

// The pop-up colour question: the swatches at a given place, waited for.
TEST(ColorPopup, answersTheSwatchPickedTheMoreColourOrNothingWhenClosed)
{
    ColorPrompt prompt;
    prompt.theAnswer = QColor(1, 2, 3);
    QWidget parent;
    parent.show();
    const QPoint at(40, 30);
    struct Case
    {
        const char* theName;
        std::function<void(QFrame*)> theUser;
        QColor theAnswer;
    };
    const Case cases[] = {
        {"a swatch",
         [](QFrame* aPopup) {
             for (QToolButton* entry : aPopup->findChildren<QToolButton*>()) {
                 if (entry->toolTip() == QStringLiteral("Green"))
                     entry->click();
             }
         },
         QColor(Qt::green)},
        {"More...", [](QFrame* aPopup) { aPopup->findChild<QPushButton*>()->click(); }, QColor(1, 2, 3)},
        {"closed", [](QFrame* aPopup) { aPopup->hide(); }, QColor()},
    };
    // The timer is queued before popupColor blocks, so the lambda runs inside that wait and finds
    // the pop-up as the active popup widget.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        QPoint shownAt;
        // The user acts once the pop-up waits.
        QTimer::singleShot(0, [&] {
            auto* popup = qobject_cast<QFrame*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr);
            shownAt = popup->pos();
            c.theUser(popup);
        });
        // The initial colour is red, and the expected answer is green, the prompt's (1, 2, 3), or
        // an invalid colour when the pop-up is only hidden.
        EXPECT_EQ(QtwColorButton::popupColor(Qt::red, at, &parent), c.theAnswer);
        // Where asked, give or take the frame the platform puts around windows.
        EXPECT_LE((shownAt - at).manhattanLength(), 4);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The prompt's pop-up question is the program's pop-up where one is set, else the colour dialog.
TEST(ColorPopup, thePromptAsksThePopUpSetElseTheColourDialog)
{
    // With no pop-up set, popupColor falls back to the prompt's color(), which records an initial
    // colour.
    ColorPrompt prompt;
    prompt.theAnswer = QColor(7, 8, 9);
    EXPECT_EQ(prompt.popupColor(Qt::red, QPoint(5, 5), nullptr), QColor(7, 8, 9));
    EXPECT_EQ(prompt.theInitials.size(), 1);
    // The variable is static, so the lambda can store the position without capturing anything.
    static QPoint theAskedAt;
    VnPrompt::setColorPopup([](const QColor&, const QPoint& aGlobalPos, QWidget*) {
        theAskedAt = aGlobalPos;
        return QColor(Qt::cyan);
    });
    EXPECT_EQ(prompt.popupColor(Qt::red, QPoint(5, 6), nullptr), QColor(Qt::cyan));
    // The pop-up is unset right after its one use, so it cannot leak into later tests.
    VnPrompt::setColorPopup(nullptr);
    EXPECT_EQ(theAskedAt, QPoint(5, 6));
    // The set pop-up answered, so the colour dialog was not asked a second time.
    EXPECT_EQ(prompt.theInitials.size(), 1);
}
