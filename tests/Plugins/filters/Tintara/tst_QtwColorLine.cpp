// The colour line: positions and components, range markers, gestures and painting.
#include "QtwColorLine.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// A line of the forms' size: 258 x 22 inside a one-pixel frame, so its contents are 256 pixels
// long (extent 255).
std::unique_ptr<QtwColorLine> makeLine(QtwColorPicker::Component aComponent,
                                       Qt::Orientation anOrientation = Qt::Horizontal)
{
    // Orientation is set before the component and the size last; the contents then run 0 to 255 in
    // x for a horizontal line and in y for a vertical one.
    auto line = std::make_unique<QtwColorLine>();
    line->slotOrientation(anOrientation);
    line->slotShowComponent(aComponent);
    line->resize(anOrientation == Qt::Horizontal ? QSize(258, 22) : QSize(22, 258));
    return line;
}

// The signals of a line in the order they came.
class LineSignals
{
public:
    // Records each signal's name in the order it arrives; take returns and clears them.
    explicit LineSignals(QtwColorPicker* aLine)
    {
        QObject::connect(aLine, &QtwColorPicker::signalColorChanged,
                         [this](const QtwColor&) { theNames << "changed"; });
        QObject::connect(aLine, &QtwColorPicker::signalStartInteraction, [this] { theNames << "start"; });
        QObject::connect(aLine, &QtwColorPicker::signalStopInteraction, [this] { theNames << "stop"; });
    }
    QStringList take()
    {
        QStringList names = theNames;
        theNames.clear();
        return names;
    }

private:
    QStringList theNames;
};

void send(QWidget* aWidget, QEvent::Type aType, const QPoint& aPos)
{
    // Press and release carry the left button as the one that changed, while a move carries none.
    // The left button counts as held except on release.
    const Qt::MouseButton button = aType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The global position is mapped from the widget so the two agree.
    QMouseEvent event(aType, QPointF(aPos), QPointF(aWidget->mapToGlobal(aPos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(aWidget, &event);
}

} // namespace

TEST(QtwColorLine, PositionsAndComponents)
{
    // Each case places a colour with positionOfColor and reads it back with colorAt at that point,
    // so the mapping is checked in both directions.
    const struct Case
    {
        const char* name;
        QtwColorPicker::Component component;
        Qt::Orientation orientation;
        bool alpha;
        QtwColor color;                        // placed by positionOfColor
        QPoint position;                       // where it sits, and where the read below happens
        int hue, saturation, value, alphaRead; // the colour read back there; -1: not checked
    } cases[] = {
        {"value 65535 at the right end", QtwColorPicker::Value, Qt::Horizontal, false, QtwColor(0, 0, 65535),
         QPoint(255, 0), -1, -1, 65535, -1},
        {"value 0 at the left end", QtwColorPicker::Value, Qt::Horizontal, false, QtwColor(0, 0, 0), QPoint(0, 0), -1,
         -1, 0, -1},
        {"value in the middle", QtwColorPicker::Value, Qt::Horizontal, false, QtwColor(0, 0, 32896), QPoint(128, 0), -1,
         -1, 32896, -1},
        {"hue ends at 92159", QtwColorPicker::Hue, Qt::Horizontal, false, QtwColor(92159, 65535, 65535), QPoint(255, 0),
         92159, -1, -1, -1},
        {"vertical value rises upwards", QtwColorPicker::Value, Qt::Vertical, false, QtwColor(0, 0, 65535),
         QPoint(0, 0), -1, -1, 65535, -1},
        {"vertical value 0 at the bottom", QtwColorPicker::Value, Qt::Vertical, false, QtwColor(0, 0, 0),
         QPoint(0, 255), -1, -1, 0, -1},
        {"grey at the middle of a mid-saturation line", QtwColorPicker::MidSaturation, Qt::Horizontal, false,
         QtwColor(46080, 0, 65535), QPoint(128, 0), 46080, 0, -1, -1},
        {"the right bound hue at the right end", QtwColorPicker::MidSaturation, Qt::Horizontal, false,
         QtwColor(46080, 65535, 65535), QPoint(255, 0), 46080, 65535, -1, -1},
        {"the complement at the left end", QtwColorPicker::MidSaturation, Qt::Horizontal, false,
         QtwColor(0, 65535, 65535), QPoint(0, 0), 0, 65535, -1, -1},
        {"alpha on an alpha line", QtwColorPicker::Value, Qt::Horizontal, true,
         [] {
             QtwColor c(0, 0, 100);
             c.setAlpha(65535);
             return c;
         }(),
         QPoint(255, 0), -1, -1, -1, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = makeLine(c.component, c.orientation);
        // With alpha shown, the line maps alpha: full alpha lands at the right end whatever the
        // value.
        line->slotShowAlpha(c.alpha);
        // For value 32896 the position is 128, and 128 · 65535 / 255 = 32896 exactly, so the read
        // gives the same value back. On a mid-saturation line the middle reads grey, the right end
        // the right-bound hue 46080 and the left end hue 0, both at full saturation.
        EXPECT_EQ(line->positionOfColor(c.color), c.position);
        const QtwColor read = line->colorAt(c.position);
        if (c.hue >= 0) {
            EXPECT_EQ(read.hue(), c.hue);
        }
        if (c.saturation >= 0) {
            EXPECT_EQ(read.saturation(), c.saturation);
        }
        if (c.value >= 0) {
            EXPECT_EQ(read.value(), c.value);
        }
        if (c.alphaRead >= 0) {
            EXPECT_EQ(read.alpha(), c.alphaRead);
        }
    }
}

TEST(QtwColorLine, MidSaturationMarkerStaysWhenTheRightBoundHueChanges)
{
    auto line = makeLine(QtwColorPicker::MidSaturation);
    // Saturation 32768 puts the marker part way along. A new right-bound hue must carry the
    // colour's hue to 10000 and leave the marker where it was.
    line->slotColor(QtwColor(46080, 32768, 65535));
    const QPoint before = line->currentPosition();
    line->slotRightBoundColor(QtwColor(10000, 65535, 65535));
    EXPECT_EQ(line->currentPosition(), before);
    EXPECT_EQ(line->getColor().hue(), 10000);
}

TEST(QtwColorLine, GradientIsRebuiltOnlyWhenItChanges)
{
    const struct Case
    {
        QtwColorPicker::Component component;
        QtwColor along, across; // differs from (0, 32768, 32768) along the line, and across it
    } cases[] = {
        {QtwColorPicker::Hue, QtwColor(5000, 32768, 32768), QtwColor(0, 1, 32768)},
        {QtwColorPicker::Saturation, QtwColor(0, 1, 32768), QtwColor(0, 32768, 1)},
        {QtwColorPicker::Value, QtwColor(0, 32768, 1), QtwColor(5000, 32768, 32768)},
        {QtwColorPicker::Red,
         [] {
             QtwColor c(0, 32768, 32768);
             c.setRed(60000);
             return c;
         }(),
         QtwColor(30720, 32768, 32768)},
    };
    for (const Case& c : cases) {
        // along changes only the line's own component and across changes another; only across must
        // ask for a new pixmap.
        SCOPED_TRACE(int(c.component));
        auto line = makeLine(c.component);
        line->slotColor(QtwColor(0, 32768, 32768));
        EXPECT_FALSE(line->needsNewPixmap(c.along));
        EXPECT_TRUE(line->needsNewPixmap(c.across));
    }
    auto mid = makeLine(QtwColorPicker::MidSaturation);
    // A mid-saturation line does not ask here, even for a colour unlike any it shows.
    EXPECT_FALSE(mid->needsNewPixmap(QtwColor(1, 2, 3)));
}

TEST(QtwColorLine, RangeSetAndReadBackStaysTheRange)
{
    auto line = makeLine(QtwColorPicker::Hue);
    line->setUseRange(true);
    line->slotColor(QtwColor(46080, 65535, 65535));
    line->slotLoRange(QtwColor(30000, 65535, 65535));
    line->slotHiRange(QtwColor(60000, 65535, 65535));
    // The tolerance is one pixel of hue: 92159 / 255 truncates to 361, plus 1 gives 362.
    const int pixel = 92159 / 255 + 1;
    EXPECT_NEAR(line->lowBoundColor().hue(), 30000, pixel);
    EXPECT_NEAR(line->highBoundColor().hue(), 60000, pixel);

    // Shown again as it reads (a refresh from the kernel, then a commit): the range stays put.
    for (int round = 0; round < 5; ++round) {
        // Feeding each bound back five times checks that the read-and-write round trip does not
        // drift by a pixel each time.
        line->slotLoRange(line->lowBoundColor());
        line->slotHiRange(line->highBoundColor());
    }
    EXPECT_NEAR(line->lowBoundColor().hue(), 30000, pixel);
    EXPECT_NEAR(line->highBoundColor().hue(), 60000, pixel);

    // A range reaching the ends reads the ends, never beyond.
    line->slotLoRange(QtwColor(0, 65535, 65535));
    line->slotHiRange(QtwColor(92159, 65535, 65535));
    // Bounds at 0 and 92159 must come back exactly, not rounded past the ends.
    EXPECT_EQ(line->lowBoundColor().hue(), 0);
    EXPECT_EQ(line->highBoundColor().hue(), 92159);
    // A colour on the wrong side gives no gap.
    line->slotLoRange(QtwColor(80000, 65535, 65535));
    line->slotHiRange(QtwColor(100, 65535, 65535));
    // The low bound lies above the colour's 46080 and the high bound below it, which would make
    // the gaps negative; both offsets read 0 instead.
    EXPECT_EQ(line->getLowOffset(), 0);
    EXPECT_EQ(line->getHighOffset(), 0);
}

TEST(QtwColorLine, GesturesEmitTheirSignalsInOrder)
{
    const QPoint origin(1, 1); // the contents' corner inside the frame
    auto line = makeLine(QtwColorPicker::Value);
    line->slotColor(QtwColor(0, 0, 32896)); // at contents x 128
    line->show();
    LineSignals spy(line.get());

    // A click beside the marker jumps there at once.
    send(line.get(), QEvent::MouseButtonPress, origin + QPoint(200, 5));
    // The press jumps the marker to x 200 and emits the change before start; the release adds
    // stop.
    EXPECT_EQ(spy.take(), QStringList({"changed", "start"}));
    EXPECT_EQ(line->currentPosition().x(), 200);
    send(line.get(), QEvent::MouseButtonRelease, origin + QPoint(200, 5));
    EXPECT_EQ(spy.take(), QStringList({"stop"}));

    // Caught off its centre, the marker keeps its colour until it moves; a move across the line
    // changes nothing.
    send(line.get(), QEvent::MouseButtonPress, origin + QPoint(202, 5));
    send(line.get(), QEvent::MouseMove, origin + QPoint(202, 12));
    EXPECT_EQ(spy.take(), QStringList());
    send(line.get(), QEvent::MouseMove, origin + QPoint(192, 12));
    send(line.get(), QEvent::MouseMove, origin + QPoint(182, 12));
    EXPECT_EQ(spy.take(), QStringList({"changed", "start", "changed"}));
    EXPECT_EQ(line->currentPosition().x(), 180);
    send(line.get(), QEvent::MouseButtonRelease, origin + QPoint(182, 12));
    EXPECT_EQ(spy.take(), QStringList({"stop"}));

    // Pressed and released on the marker without a move: nothing at all.
    send(line.get(), QEvent::MouseButtonPress, origin + QPoint(180, 5));
    // Without a move there is no change, so neither start nor stop is sent.
    send(line.get(), QEvent::MouseButtonRelease, origin + QPoint(180, 5));
    EXPECT_EQ(spy.take(), QStringList());
    // Dragged past the end, the marker stops there.
    send(line.get(), QEvent::MouseButtonPress, origin + QPoint(180, 5));
    // x 400 is past the contents' end, so the value clamps at 65535.
    send(line.get(), QEvent::MouseMove, origin + QPoint(400, 5));
    EXPECT_EQ(line->getColor().value(), 65535);
    send(line.get(), QEvent::MouseButtonRelease, origin + QPoint(400, 5));
    EXPECT_EQ(spy.take(), QStringList({"changed", "start", "stop"}));
}

TEST(QtwColorLine, RangeGestures)
{
    const QPoint origin(1, 1);
    auto line = makeLine(QtwColorPicker::Value);
    line->setUseRange(true);
    line->slotColor(QtwColor(0, 0, 32896)); // marker from widget x 125 to 133
    line->show();
    LineSignals spy(line.get());

    // Beside the marker and both grab areas: the unchanged colour and a start, nothing moves and
    // the release ends nothing.
    send(line.get(), QEvent::MouseButtonPress, origin + QPoint(30, 2));
    EXPECT_EQ(spy.take(), QStringList({"changed", "start"}));
    EXPECT_EQ(line->getColor().value(), 32896);
    send(line.get(), QEvent::MouseButtonRelease, origin + QPoint(30, 2));
    EXPECT_EQ(spy.take(), QStringList());

    // The low marker (20 pixels left of the marker's left edge) dragged right past the marker
    // pushes the colour along; the high marker stays inside the contents.
    const QRect mk = line->markerRect();
    const QPoint low(mk.left() - line->getLowOffset(), mk.bottom() - 2);
    send(line.get(), QEvent::MouseButtonPress, low);
    EXPECT_EQ(spy.take(), QStringList({"changed", "start"}));
    send(line.get(), QEvent::MouseMove, QPoint(240, low.y()));
    // Once the low marker reaches the marker, its offset shrinks to 0 and the marker itself moves
    // to x 240.
    EXPECT_EQ(line->getLowOffset(), 0);
    EXPECT_EQ(line->markerRect().left(), 240);
    EXPECT_LE(line->markerRect().right() + line->getHighOffset(), line->contentsRect().right());
    send(line.get(), QEvent::MouseButtonRelease, QPoint(240, low.y()));
    // The release emits a last change before stop.
    EXPECT_EQ(spy.take(), QStringList({"changed", "stop"}));
}

TEST(QtwColorLine, DisabledShowsBackgroundAndStartMarkerOnly)
{
    auto line = makeLine(QtwColorPicker::Value);
    line->slotStartColor(QtwColor(0, 0, 32896)); // start marker around contents x 128
    line->slotColor(QtwColor(0, 0, 13107));      // marker around contents x 51
    // The contents start at x 1. 13107 maps to 13107 · 255 / 65535 = 51, and x 201 lies on the
    // gradient, away from both markers.
    const QPoint gradient(1 + 200, 10), marker(1 + 51, 10);
    // Looks for any black pixel in row 10 between x 120 and 138, around contents x 128 where 32896
    // places the start marker.
    const auto startMarkerShown = [](const QImage& anImage) {
        for (int x = 120; x <= 138; ++x) {
            if (anImage.pixelColor(x, 10) == QColor(Qt::black))
                return true;
        }
        return false;
    };
    const QColor background = line->palette().color(QPalette::Window);

    QImage shown = line->grab().toImage();
    EXPECT_NE(shown.pixelColor(gradient), background);
    // While enabled, the marker's pixel differs from the gradient at x 31.
    EXPECT_NE(shown.pixelColor(marker), shown.pixelColor(1 + 30, 10));
    EXPECT_TRUE(startMarkerShown(shown));

    line->setEnabled(false);
    shown = line->grab().toImage();
    // Disabled, the gradient and the marker are painted in the Window colour, while the start
    // marker still shows.
    EXPECT_EQ(shown.pixelColor(gradient), background);
    EXPECT_EQ(shown.pixelColor(marker), background);
    EXPECT_TRUE(startMarkerShown(shown));
}

TEST(QtwColorLine, LinesTooShortToMeasureStillMapSafely)
{
    // Widths 0 to 3 plus the two frame pixels give contents too short to measure. Mapping both
    // ways, switching component and painting must still run, and hue must stay within 92159.
    for (const int width : {0, 1, 2, 3}) {
        SCOPED_TRACE(width);
        auto line = makeLine(QtwColorPicker::MidSaturation);
        line->resize(width + 2, 22);
        line->colorAt(QPoint(0, 0));
        line->colorAt(QPoint(1, 0));
        line->positionOfColor(QtwColor(46080, 65535, 65535));
        line->slotShowComponent(QtwColorPicker::Hue);
        EXPECT_LE(line->colorAt(QPoint(0, 0)).hue(), 92159);
        line->grab();
    }
}
