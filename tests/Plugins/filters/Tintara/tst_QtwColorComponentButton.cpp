// The colour component button: drag steps, wrapping, clamping and its swatch.
#include "QtwColorComponentButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A cursor on a screen 1000 pixels tall that the test moves by hand.
class ButtonTestCursor : public QtwCursorSeam
{
public:
    QPoint pos() const override { return thePos; }
    // Called when the button moves the cursor; each warp is recorded so a test can check where it
    // went.
    void setPos(const QPoint& aPos) override
    {
        thePos = aPos;
        theWarps << aPos;
    }
    // Rows 0 and 999 are the screen's edges, where the wrap test expects the cursor to be warped.
    QRect screenGeometry(const QPoint&) const override { return QRect(0, 0, 1920, 1000); }

    QPoint thePos{300, 500};
    QList<QPoint> theWarps;
};

// Owns a button fitted with the test cursor and records its signals by name, in order.
struct ButtonRig
{
    explicit ButtonRig(QtwColorComponentButton::Component aComponent, const QtwColor& aColor)
    {
        auto seam = std::make_unique<ButtonTestCursor>();
        // The raw pointer stays valid while the button owns the seam, so the rig can move the
        // cursor that the button reads.
        cursor = seam.get();
        button.setCursorSeam(std::move(seam));
        button.slotShowComponent(aComponent);
        button.slotColor(aColor);
        // Connected after slotColor, so setting the starting colour records nothing.
        QObject::connect(&button, &QtwColorComponentButton::signalColorChanged,
                         [this](const QtwColor&) { names << "changed"; });
        QObject::connect(&button, &QtwColorComponentButton::signalStartInteraction, [this] { names << "start"; });
        QObject::connect(&button, &QtwColorComponentButton::signalStopInteraction, [this] { names << "stop"; });
    }
    void mouse(QEvent::Type aType, int aY)
    {
        // The cursor moves first so that the seam's position and the event's global position
        // agree; the local position stays at (5, 5).
        cursor->thePos.setY(aY);
        QMouseEvent event(aType, QPointF(5, 5), QPointF(cursor->thePos), Qt::LeftButton,
                          aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    }
    // Returns the names so far and clears them, so each check sees only its own gesture.
    QStringList take()
    {
        QStringList taken = names;
        names.clear();
        return taken;
    }

    QtwColorComponentButton button;
    ButtonTestCursor* cursor = nullptr;
    QStringList names;
};

} // namespace

TEST(QtwColorComponentButton, DragStepsClampAndWrap)
{
    using B = QtwColorComponentButton;
    // Each case presses at y 500, moves through moves and releases at the last y. The first change
    // comes before start, and stop follows on release; when nothing changes, whether clamped or
    // below a step, no signal is sent at all.
    const struct Case
    {
        const char* name;
        B::Component component;
        QtwColor start;
        int pixelsPerStep;
        QList<int> moves;           // cursor y after the press at y 500
        int hue, saturation, value; // -1: not checked
        QStringList signalNames;
    } cases[] = {
        {"ten pixels up raise value by two steps",
         B::Value,
         QtwColor(0, 0, 32768),
         5,
         {490},
         -1,
         -1,
         33280,
         {"changed", "start", "stop"}},
        {"down stops at 0", B::Value, QtwColor(0, 0, 300), 5, {510, 600}, -1, -1, 0, {"changed", "start", "stop"}},
        {"already at the top: nothing", B::Value, QtwColor(0, 0, 65535), 5, {480, 400}, -1, -1, 65535, {}},
        {"hue wraps upwards",
         B::Hue,
         QtwColor(92000, 65535, 65535),
         5,
         {495},
         96,
         -1,
         -1,
         {"changed", "start", "stop"}},
        {"hue wraps downwards",
         B::Hue,
         QtwColor(0, 65535, 65535),
         5,
         {505},
         91904,
         -1,
         -1,
         {"changed", "start", "stop"}},
        {"saturation of a colour",
         B::Saturation,
         QtwColor(100, 1000, 20000),
         5,
         {495, 490},
         100,
         1512,
         20000,
         {"changed", "start", "changed", "stop"}},
        {"no step below one pixel", B::Value, QtwColor(0, 0, 0), 0, {497}, -1, -1, 768, {"changed", "start", "stop"}},
        {"a negative step counts as one pixel",
         B::Value,
         QtwColor(0, 0, 0),
         -4,
         {498},
         -1,
         -1,
         512,
         {"changed", "start", "stop"}},
        {"less than a step: nothing", B::Value, QtwColor(0, 0, 0), 5, {497}, -1, -1, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonRig rig(c.component, c.start);
        // Hue wraps at 92160: 92000 + 256 = 92256 reads 96, and 0 − 256 reads 91904. Steps of 0 or
        // fewer pixels count as 1, so 3 pixels up give 3 steps, 768.
        rig.button.setPixelsPerStep(c.pixelsPerStep);
        rig.mouse(QEvent::MouseButtonPress, 500);
        EXPECT_TRUE(rig.button.isDown());
        for (int y : c.moves)
            rig.mouse(QEvent::MouseMove, y);
        // Releasing at the last move's y adds no movement of its own.
        rig.mouse(QEvent::MouseButtonRelease, c.moves.last());
        EXPECT_FALSE(rig.button.isDown());
        EXPECT_EQ(rig.take(), c.signalNames);
        if (c.hue >= 0) {
            EXPECT_EQ(rig.button.getColor().hue(), c.hue);
        }
        if (c.saturation >= 0) {
            EXPECT_EQ(rig.button.getColor().saturation(), c.saturation);
        }
        if (c.value >= 0) {
            EXPECT_EQ(rig.button.getColor().value(), c.value);
        }
    }
}

TEST(QtwColorComponentButton, CursorWrapsAtTheScreenEdgesAndTheCountGoesOn)
{
    ButtonRig rig(QtwColorComponentButton::Value, QtwColor(0, 0, 0));
    rig.mouse(QEvent::MouseButtonPress, 10);
    // From 10 to 0 is two steps, value 512. Measuring then goes on from row 998, so y 993 is five
    // pixels and one step more, 768.
    rig.mouse(QEvent::MouseMove, 0); // two steps, and the cursor goes to the second-to-last row
    EXPECT_EQ(rig.cursor->theWarps, QList<QPoint>({QPoint(300, 998)}));
    EXPECT_EQ(rig.button.getColor().value(), 512);
    rig.mouse(QEvent::MouseMove, 993); // five more pixels up
    EXPECT_EQ(rig.button.getColor().value(), 768);

    // And downwards past the bottom row.
    rig.cursor->theWarps.clear();
    // From 993 to 999 is one step down, and the bottom row warps the cursor to row 1; from 1 to 6
    // is one more step down, 256 less.
    rig.mouse(QEvent::MouseMove, 999);
    EXPECT_EQ(rig.cursor->theWarps, QList<QPoint>({QPoint(300, 1)}));
    const int atBottom = rig.button.getColor().value();
    rig.mouse(QEvent::MouseMove, 6);
    EXPECT_EQ(rig.button.getColor().value(), atBottom - 256);
}

TEST(QtwColorComponentButton, SwatchAndCaption)
{
    using B = QtwColorComponentButton;
    QtwColor red;
    red.setRgb(65535, 0, 0);
    QtwColor darkBlue(61440, 65535, 20000);
    const struct Case
    {
        const char* name;
        B::Component component;
        QtwColor color;
        QColor swatch;
        QColor caption;
        QString text;
    } cases[] = {
        {"pure red on a red button", B::Red, red, QColor(255, 0, 0), QColor("white"), "R"},
        {"a hue at full value", B::Hue, darkBlue, QColor(0, 0, 255), QColor("white"), "H"},
        {"value of a dark blue", B::Value, darkBlue, QColor(0, 0, 20000 >> 8), QColor("white"), "V"},
        {"white's saturation is white", B::Saturation, QtwColor(0, 0, 65535), QColor(255, 255, 255), QColor("black"),
         "S"},
        {"yellow's green", B::Green, QtwColor(15360, 65535, 65535), QColor(0, 255, 0), QColor("black"), "G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        B button;
        // The swatch shows the colour as that component alone gives it: the hue button shows blue
        // at full saturation and value, and the value button shows the colour's own blue at value
        // 20000, 78 in 8 bits.
        button.slotShowComponent(c.component);
        button.slotColor(c.color);
        EXPECT_EQ(button.palette().color(QPalette::Button), c.swatch);
        // The caption is white on the red and blue swatches and black on the white and green ones.
        EXPECT_EQ(button.palette().color(QPalette::ButtonText), c.caption);
        EXPECT_EQ(button.text(), c.text);
    }

    // The button starts transparent white and keeps the alpha through an 8-bit colour.
    B button;
    // A new button holds transparent white. An 8-bit colour replaces RGB but keeps alpha 0, and
    // getQColor still compares equal to an opaque QColor.
    EXPECT_EQ(button.getColor().alpha(), 0);
    button.slotColor(QColor(255, 0, 0));
    EXPECT_EQ(button.getColor().alpha(), 0);
    EXPECT_EQ(button.getQColor(), QColor(255, 0, 0));
}
