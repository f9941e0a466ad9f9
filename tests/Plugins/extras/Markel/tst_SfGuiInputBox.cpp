// The in-place editor of the label tool on its own: its size follows the text, and while editing
// it keeps the watched view's events and reports presses outside itself.
#include "SfGuiInputBox.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A view stand-in that counts the events reaching it, by type.
class InputBoxWatched : public QWidget
{
public:
    QMap<QEvent::Type, int> theSeen;

protected:
    bool event(QEvent* anEvent) override
    {
        ++theSeen[anEvent->type()];
        return QWidget::event(anEvent);
    }
};

class InputBox : public ::testing::Test
{
protected:
    // Shows the view and waits until it is exposed, since focus and global mouse positions need a
    // mapped window; endEdit then puts the box in its idle, hidden state before each test.
    void SetUp() override
    {
        view.resize(400, 300);
        // Moves without a button reach a widget only when it follows the mouse, as the image view does.
        view.setMouseTracking(true);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        box.endEdit();
    }
    // One line's height in the editor's font.
    int lineHeight() const
    {
        // Measures "abc" with no wrap flags inside a 1000-pixel square, so the result is one
        // line's height whatever the box's width.
        return QFontMetrics(box.getTextEdit()->font()).boundingRect(QRect(0, 0, 1000, 1000), 0, "abc").height();
    }
    void press(const QPoint& aPoint)
    {
        // Builds a left-button press at aPoint in view coordinates, with its matching global
        // position, and sends it straight to the view, so any filter on the view sees it before
        // this returns.
        QMouseEvent event(QEvent::MouseButtonPress, aPoint, view.mapToGlobal(aPoint), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }

    // Declared before box, so the view exists when the box is built from it and is destroyed after
    // the box.
    InputBoxWatched view;
    SfGuiInputBox box{&view, &view};
};

TEST_F(InputBox, FitsItsTextWithoutWrapping)
{
    // In each case the height must equal both size limits, and after 5 margin pixels it must be
    // within c.lines pixels of c.lines lines; for "abc\n\n" that is 3 lines, so height - 5 must
    // lie within 3 of 3 * line.
    const int line = lineHeight();
    const struct
    {
        const char* text;
        int lines;
    } cases[] = {
        {"abc", 1},      {"abc\n", 2}, // the empty last line counts
        {"abc\ndef", 2}, {"abc\n\n", 3}, {"a long line that would wrap in a box of 120 pixels, but does not", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        box.setText(c.text);
        EXPECT_EQ(box.height(), box.minimumHeight());
        EXPECT_EQ(box.height(), box.maximumHeight()) << "a fixed height";
        EXPECT_NEAR(box.height() - 5, c.lines * line, c.lines) << "line spacing aside";
    }
    box.setText("abc");
    // Typing eight characters and deleting them again must return the width to exactly this value,
    // so the width depends on the current text alone.
    const int narrow = box.width();
    box.startEdit();
    box.getTextEdit()->moveCursor(QTextCursor::End);
    QTest::keyClicks(box.getTextEdit(), "defghijk");
    EXPECT_EQ(box.text(), "abcdefghijk");
    EXPECT_GT(box.width(), narrow) << "typing widens the box";
    const int wide = box.width();
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(box.getTextEdit(), Qt::Key_Backspace);
    EXPECT_EQ(box.text(), "abc");
    EXPECT_LT(box.width(), wide) << "deleting narrows it again";
    EXPECT_EQ(box.width(), narrow);
}

TEST_F(InputBox, TextRectIsTheFixedSizeLessTheMargins)
{
    for (const char* text : {"abc", "Two\nlines", "  "}) {
        SCOPED_TRACE(text);
        box.setText(text);
        // For every text the text rect sits at the origin and is the box's fixed size less 10
        // pixels across and 5 down.
        EXPECT_EQ(box.textRect().width() + 10, box.width());
        EXPECT_EQ(box.textRect().height() + 5, box.height());
        EXPECT_EQ(box.textRect().topLeft(), QPoint(0, 0));
    }
    QFont large = box.getTextEdit()->font();
    large.setPointSize(30);
    const int small = box.height();
    // No setText follows, so the new height shows that setEditFont resizes the box on its own.
    box.setEditFont(large);
    EXPECT_GT(box.height(), small) << "a new font sizes the box at once";
    EXPECT_EQ(box.textRect().height() + 5, box.height());
}

TEST_F(InputBox, TextKeepsTheChosenColourThroughNewTexts)
{
    const QColor red(Qt::red);
    box.setTextColor(red);
    // The empty text is included, so the colour must hold even when no character was there to
    // carry a format.
    for (const char* text : {"", "abc", "two\nlines"}) {
        SCOPED_TRACE(text);
        box.setText(text);
        box.startEdit();
        box.getTextEdit()->moveCursor(QTextCursor::End);
        QTest::keyClicks(box.getTextEdit(), "xy");
        QTextCursor cursor(box.getTextEdit()->document());
        // Position p is checked through the character before it, hence p - 1; whitespace,
        // including the line break, is left unchecked.
        while (cursor.movePosition(QTextCursor::NextCharacter)) {
            if (!box.text().at(cursor.position() - 1).isSpace()) {
                EXPECT_EQ(cursor.charFormat().foreground().color(), red) << cursor.position();
            }
        }
        box.endEdit();
    }
}

TEST_F(InputBox, EditingStartsAtTheTextsStartWithTheFocus)
{
    box.setText("first\nsecond");
    // The cursor is put at the end first, so a cursor at 0 afterwards shows that startEdit moved
    // it.
    box.getTextEdit()->moveCursor(QTextCursor::End);
    box.startEdit();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.getTextEdit()->textCursor().position(), 0);
    // Focus arrives through the event loop, so it is polled for up to two seconds instead of read
    // at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.getTextEdit()->hasFocus(); }, 2000));
    box.endEdit();
    EXPECT_FALSE(box.isVisible());
}

TEST_F(InputBox, WhileEditingTheViewsInputIsKeptFromItUntilTheEnd)
{
    const auto sendAll = [&] {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&view, &key);
        QWheelEvent wheel(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &wheel);
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
    };
    const QList<QEvent::Type> types{QEvent::KeyPress, QEvent::Wheel, QEvent::MouseMove};
    box.startEdit();
    // Cleared after startEdit, so only the three events sent next are counted.
    view.theSeen.clear();
    sendAll();
    for (QEvent::Type type : types)
        EXPECT_EQ(view.theSeen.value(type), 0) << "kept while editing: " << int(type);
    // The view still follows its window.
    view.resize(420, 310);
    // A resize of a shown widget is posted, not sent; delivering it here shows Resize events still
    // reach the view while editing.
    QApplication::sendPostedEvents(&view);
    EXPECT_EQ(view.theSeen.value(QEvent::Resize), 1);

    box.endEdit();
    // After endEdit each of the three events must arrive exactly once, since the counts were not
    // cleared.
    sendAll();
    for (QEvent::Type type : types)
        EXPECT_EQ(view.theSeen.value(type), 1) << "reaching the view again: " << int(type);
}

TEST_F(InputBox, APressOutsideReportsTheTextOncePerPressAndTheBoxStays)
{
    box.move(50, 40);
    box.setText("note");
    box.startEdit();
    QSignalSpy finished(&box, &SfGuiInputBox::signalEditFinished);
    const QRect g = box.geometry();
    const struct
    {
        const char* what;
        QPoint at;
        int reports;
    } cases[] = {
        {"inside", g.center(), 0},
        {"on the top-left corner", g.topLeft(), 0},
        {"on the bottom-right corner", g.bottomRight(), 0},
        {"just right of it", g.topRight() + QPoint(1, 0), 1},
        {"far away", QPoint(300, 250), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        finished.clear();
        press(c.at);
        // ASSERT stops the case before a missing signal is read through first().
        ASSERT_EQ(finished.count(), c.reports);
        if (c.reports) {
            EXPECT_EQ(finished.first().first().toString(), "note");
        }
        // A report leaves the box visible: it does not end editing.
        EXPECT_TRUE(box.isVisible());
    }
    press(QPoint(300, 250));
    // The count was 1 from the last case, so a second press at the same point makes it 2.
    EXPECT_EQ(finished.count(), 2) << "every press outside reports again";
    // Events of other objects pass untouched.
    QMouseEvent other(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Calls the filter directly with the box as the watched object; false means the event is
    // passed on.
    EXPECT_FALSE(box.eventFilter(&box, &other));
}

} // namespace
