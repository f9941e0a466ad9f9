// "Label Properties" on its own: the font choice and what Enter does.
#include "LabelTestPrompt.h"
#include "SfGuiArrowProperties.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The font is reduced to family, point size and an optional " bold", so a mismatch prints
// readably; for example Sans at 9 points in bold gives "Sans 9 bold".
QString describeFont(const QFont& aFont)
{
    return QString("%1 %2%3").arg(aFont.family()).arg(aFont.pointSize()).arg(aFont.bold() ? " bold" : "");
}

TEST(ArrowProperties, TheFontButtonKeepsTheLastConfirmedChoice)
{
    const QFont start("MS Shell Dlg", 12);
    const QFont first("Serif", 20);
    const QFont second("Sans", 9, QFont::Bold);
    // Each case lists the prompt's answers in the order the clicks use them; nullopt stands for a
    // cancelled choice, which keeps the font chosen before it.
    const struct
    {
        const char* what;
        QList<std::optional<QFont>> answers;
        QFont expected;
    } cases[] = {
        {"cancelled", {std::nullopt}, start},
        {"chosen", {first}, first},
        {"chosen twice: the last wins", {first, second}, second},
        {"chosen, then cancelled", {first, std::nullopt}, first},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LabelTestPrompt prompt;
        prompt.theFontAnswers = c.answers;
        SfGuiArrowProperties dialog;
        dialog.setLabelFont(start);
        // There is one click per answer, so each case uses up exactly its own list of answers.
        for (qsizetype i = 0; i < c.answers.size(); ++i)
            dialog.thePbFont->click();
        EXPECT_EQ(describeFont(dialog.theFont), describeFont(c.expected));
        EXPECT_EQ(describeFont(dialog.theTeLabelText->font()), describeFont(c.expected)) << "the text shows in it";
        ASSERT_EQ(prompt.theFontsAsked.size(), c.answers.size());
        // Only the first request is checked: it must offer the font given to setLabelFont.
        EXPECT_EQ(describeFont(prompt.theFontsAsked.first()), describeFont(start)) << "the dialog starts from it";
    }
}

TEST(ArrowProperties, StartsAsTheFormSays)
{
    // The third argument is true, yet the dialog is still not modal, as the next check shows.
    SfGuiArrowProperties dialog(nullptr, "props", true);
    EXPECT_EQ(dialog.windowTitle(), "Label Properties");
    EXPECT_EQ(dialog.objectName(), "props");
    EXPECT_FALSE(dialog.isModal()) << "modal only through exec()";
    // This is the font the dialog holds before setLabelFont is ever called.
    EXPECT_EQ(describeFont(dialog.theFont), "MS Shell Dlg 8");
    EXPECT_TRUE(dialog.thePbOk->isDefault());
    EXPECT_FALSE(dialog.thePbCancel->autoDefault());
    // Siblings: one show option at a time.
    dialog.theRbLabel->setChecked(true);
    // Checking Arrow after Label clears Label and leaves Both unchecked, so the three buttons
    // behave as one exclusive group.
    dialog.theRbArrow->setChecked(true);
    EXPECT_FALSE(dialog.theRbLabel->isChecked());
    EXPECT_FALSE(dialog.theRbBoth->isChecked());
}

TEST(ArrowProperties, EnterAcceptsOutsideTheTextAndBreaksTheLineInside)
{
    LabelTestPrompt prompt;
    SfGuiArrowProperties dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.theTeLabelText->setFocus();
    QTest::keyClicks(dialog.theTeLabelText, "one");
    // Return typed in the text edit adds a line break and does not accept the dialog.
    QTest::keyClick(dialog.theTeLabelText, Qt::Key_Return);
    QTest::keyClicks(dialog.theTeLabelText, "two");
    EXPECT_EQ(dialog.theTeLabelText->toPlainText(), "one\ntwo");
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_TRUE(dialog.isVisible());

    // Each widget outside the text gets its own pass: the spy is cleared first, and the dialog is
    // shown again because accepting hides it.
    for (QWidget* outside : {static_cast<QWidget*>(dialog.theRbLabel), static_cast<QWidget*>(dialog.thePbFont)}) {
        SCOPED_TRACE(outside->objectName().toStdString());
        accepted.clear();
        dialog.show();
        outside->setFocus();
        QTest::keyClick(outside, Qt::Key_Return);
        EXPECT_EQ(accepted.count(), 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
}

} // namespace
