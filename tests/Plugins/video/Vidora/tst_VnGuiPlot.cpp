/*
 * Tests the animation graph VnGuiPlot with a plot control that records each call as text: a test
 * builds kernel objects with keyframes, opens the graph, fires kernel or view notifications or
 * mouse input, then compares the recorded calls, drained by take(), with lists built by the
 * helpers below. The helpers spell out the recurring call sequences: the four markers made on
 * construction and on a media load, one box refresh, and the refilling of one series with line
 * points. Kernel data and the signal center are process-wide singletons, so tests that loop over
 * cases run TearDown and SetUp between cases to start each one clean.
 */
#include "GraphTestSupport.h"

#include "VnAxContainer.h"
#include "VnMediaInfo.h"
#include "VnPlotMarker.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>

using namespace GraphTest;

namespace {

// Kernel notifications reach the graph only through this singleton, so tests emit on it to play
// the kernel's part.
VnSFSignalCenter* center()
{
    return VnSFSignalCenter::getInstance();
}

// A 64x48 clip of aFrames frames at anFps; the frame count sets the time axis length (XMax is
// frames times the time factor, e.g. 50 frames at 10 fps in ms gives 5000), and anFps sets the
// factor of the ms, s and min units.
void setMedia(qint64 aFrames, double anFps)
{
    VnSFKernelData::getInstance()->setMediaInfo(
        VnMediaInfo(QSize(64, 48), aFrames, anFps, 24, QString(), VnMediaInfo::PF_RGB2));
}

// Chooses an entry of a combo box as the user does.
void choose(QComboBox* aBox, const QString& aText)
{
    // A missing entry fails the ASSERT below, which returns only from this helper, not from the
    // test.
    const int index = aBox->findText(aText);
    ASSERT_GE(index, 0) << aText.toStdString();
    aBox->setCurrentIndex(index);
    // setCurrentIndex never emits textActivated, which Qt sends only on a user's choice, so it is
    // emitted here to reach slots connected to it.
    emit aBox->textActivated(aText);
}

// The five calls that make one marker, in order: create, kind, width 1, colour with alpha 128,
// show; kind 1 is the horizontal marker and 0 a vertical one, as the construction test pins.
QStringList markerCalls(int anIndex, int aKind, uint aColor)
{
    const QString i = QString::number(anIndex);
    return {"CreateMarker()", QString("SetTypeMarker(%1, %2)").arg(i).arg(aKind),
            QString("SetWidthMarker(%1, 1)").arg(i), QString("SetMarkerColor(%1, %2, 128)").arg(i).arg(aColor),
            QString("ShowMarker(%1, true)").arg(i)};
}

// One box refresh: the auto-scale flag, the box as "x min, y min, x max, y max", then the shadow;
// e.g. "0, -1, 100, 5.5" spans 100 frames and values from -1 up.
QStringList boxCalls(int anAuto, const QString& aBox)
{
    return {QString("SetAutoYScale(%1)").arg(anAuto), QString("SetBox(%1)").arg(aBox), "Shadow(1, 1, 2, 128, 0, 0, 0)"};
}

// Marker 0 is the horizontal value marker, markers 1 to 3 are vertical; with the leading flag this
// makes 1 + 4 × 5 = 21 calls, the count the media-load test cuts out.
QStringList allMarkerCalls()
{
    return QStringList{"TestSeriesHit=true"} + markerCalls(0, 1, 255) + markerCalls(1, 0, 255) +
           markerCalls(2, 0, 16711680) + markerCalls(3, 0, 16711680);
}

// The calls that fill series aSeries with aPoints as lines.
QStringList lineCalls(int aSeries, const QString& aColor, int anOldPoints, const QList<QPointF>& aPoints)
{
    // The refill first asks the point count, removes the anOldPoints points the series held (2
    // after a two-key object changes), sets the colour and line mode, then adds each point in the
    // given order.
    const QString s = QString::number(aSeries);
    QStringList calls{QString("NPoints(%1)").arg(s), QString("RemovePoints(%1, 0, %2)").arg(s).arg(anOldPoints),
                      QString("SetPropertySeries(%1, 255, %2)").arg(s, aColor), "SetDrawBar(0)"};
    for (const QPointF& p : aPoints)
        calls << QString("AddPointToSeries(%1, %2, %3)").arg(s).arg(p.x()).arg(p.y());
    return calls;
}

// Adds the usual scene and access to the markers by role on top of the graph fixture.
class GraphTests : public GraphFixture
{
protected:
    // The usual scene: tabs loaded ("Width" current) and three graphed objects among others.
    void addScene()
    {
        // Red wide 1 is animated with two keys and gets series 0.
        addObject(kTypeWide, 1, Qt::red, {{0, 1.0}, {10, 3.0}});
        // The trailing false leaves green wide 2 hidden, so its key at 5.0 is never graphed.
        addObject(kTypeWide, 2, Qt::green, {{0, 5.0}}, false);
        // Blue wide 3 has no keys: a static object, not graphed on a rebuild.
        addObject(kTypeWide, 3, Qt::blue);
        // Yellow tall 1 and magenta tall 2 become series 1 and 2; tall 1's key at -1 sets the
        // box's lower edge of -1.
        addObject(kTypeTall, 1, Qt::yellow, {{0, 2.0}, {5, -1.0}});
        addObject(kTypeTall, 2, Qt::magenta, {{2, 4.0}});
        // The anim-only tool's value makes no tab, so its cyan object stays off the graph.
        addObject(kTypeAnimOnly, 1, Qt::cyan, {{0, 9.0}});
    }
    // Roles by index: 0 the value marker (theLeY), 1 the frame marker (theLeX), 2 the right bound
    // (theLeBoundR), 3 the left bound (theLeBoundL).
    VnPlotMarker* marker(int aRole) const { return theGraph->getMarkers().at(aRole); }
};

} // namespace

// --- construction, markers and the box -----------------------------------------------------------------------

TEST_F(GraphTests, ConstructionCreatesTheFourMarkersAndTheBox)
{
    theGraph = std::make_unique<VnGuiPlot>();
    ASSERT_TRUE(theGraph->isControlReady());
    // Construction alone draws the markers and a first box of 300 by 220 before any media or tab
    // is known.
    EXPECT_EQ(plot()->take(), allMarkerCalls() + boxCalls(0, "0, 0, 300, 220"));
    ASSERT_EQ(theGraph->getMarkers().size(), 4);
    const VnPlotMarker::MarkerType kinds[] = {VnPlotMarker::HorizontalLine, VnPlotMarker::VerticalLine,
                                              VnPlotMarker::VerticalLine, VnPlotMarker::VerticalLine};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(marker(i)->getIndex(), i);
        EXPECT_EQ(marker(i)->getType(), kinds[i]);
        // Before a media load the markers move in steps of 0.001; a load or a unit change later
        // sets the step to one frame.
        EXPECT_EQ(marker(i)->getStep(), 0.001);
    }
    EXPECT_TRUE(thePrompt.theAsked.isEmpty());
    // Tabs appear only once the tools are loaded.
    EXPECT_EQ(theGraph->theTabPlots->count(), 0);
    EXPECT_EQ(theGraph->theThbHSize->minimum(), 10);
    EXPECT_EQ(theGraph->theThbVSize->maximum(), 4000);
    EXPECT_EQ(theGraph->theThbVSize->orientation(), Qt::Vertical);
    EXPECT_FALSE(theGraph->theThbHSize->mouseWheelRevert());
    EXPECT_EQ(theGraph->getScrollArea()->widget(), theGraph->getControl());
    EXPECT_FALSE(theGraph->getScrollArea()->widgetResizable());
    EXPECT_EQ(theGraph->getControl()->sizeHint(), QSize(400, 300));

    // Shown without tabs: no series, the vertical range 0 to 10, the time axis named.
    theGraph->show();
    // Showing names the time axis and refreshes the box: the empty value range 0 to 10 gets its
    // top padded to 11, while getYMax keeps 10.
    EXPECT_EQ(plot()->take(),
              QStringList({"SetTitleXAxis(<n>Time</>)", "SetXUnits(<n>Frame</>)"}) + boxCalls(0, "0, 0, 300, 11"));
    EXPECT_EQ(theGraph->getYMax(), 10.0);
}

TEST_F(GraphTests, WithoutControlTheGraphWarnsAndStaysWithoutFunction)
{
    // A factory that returns no control makes the graph unusable, as when the plotting control is
    // not installed.
    VnAxContainer::setControlFactory([](const QString&, QWidget*) -> VnPlotControl* { return nullptr; });
    open();
    EXPECT_FALSE(theGraph->isControlReady());
    EXPECT_EQ(theGraph->getControl()->control(), nullptr);
    EXPECT_TRUE(theGraph->getMarkers().isEmpty());
    EXPECT_EQ(thePrompt.theAsked,
              QStringList{"Graph|Cannot find proper ActiveX control. Make sure Plotix is installed.\nAnimation graph "
                          "window will be unavailable."});
    // No connections: kernel notifications and the boxes do nothing.
    addScene();
    // Without a control no slots are connected, so neither the media load nor the unit box changes
    // the factor or adds series.
    center()->emitSignalMediaLoaded();
    choose(theGraph->theCbTimeUnit, "s");
    EXPECT_EQ(theGraph->getTimeFactor(), 1.0);
    EXPECT_TRUE(theGraph->getSeries().isEmpty());
}

TEST_F(GraphTests, RefreshBoxWithAndWithoutAutoFit)
{
    open();
    // Each toggle of auto-fit refreshes the box three times; checked, the top sits at the plain 10
    // instead of the padded 11.
    QTest::mouseClick(theGraph->theTbVAutoFit, Qt::LeftButton);
    ASSERT_TRUE(theGraph->theTbVAutoFit->isChecked());
    const QStringList fitted = boxCalls(1, "0, 0, 300, 10");
    EXPECT_EQ(plot()->take({"SetAutoYScale", "SetBox", "Shadow"}), fitted + fitted + fitted);

    QTest::mouseClick(theGraph->theTbVAutoFit, Qt::LeftButton);
    const QStringList padded = boxCalls(0, "0, 0, 300, 11");
    EXPECT_EQ(plot()->take({"SetAutoYScale", "SetBox", "Shadow"}), padded + padded + padded);
}

TEST_F(GraphTests, RefreshBoxKeepsTheValueMarkerInsideTheRange)
{
    // With the range 0 to 10, a value marker outside it is drawn back half a unit inside: 15
    // becomes 9.5 and -4 becomes 0.5, its x reset to 0 and theLeY rewritten; values on the edges
    // or inside leave marker and text alone.
    open(); // range 0 to 10
    struct Case
    {
        double y;
        const char* kept; // empty: left alone
    } cases[] = {{15.0, "9.5"}, {-4.0, "0.5"}, {10.0, ""}, {0.0, ""}, {3.0, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // theLeY gets a marker text to show whether refreshBox rewrote it.
        marker(0)->setPosition(0.0, c.y);
        theGraph->theLeY->setText("before");
        plot()->take();
        theGraph->refreshBox();
        const QStringList moves = plot()->take({"SetMarker"});
        if (*c.kept) {
            EXPECT_EQ(moves,
                      QStringList({"SetMarkerXPosition(0, 0)", QString("SetMarkerYPosition(0, %1)").arg(c.kept)}));
            EXPECT_EQ(theGraph->theLeY->text(), c.kept);
        } else {
            EXPECT_TRUE(moves.isEmpty());
            EXPECT_EQ(theGraph->theLeY->text(), "before");
        }
    }
}

// --- tabs --------------------------------------------------------------------------------------------------------

TEST_F(GraphTests, TabsComeFromToolsWithBothFlagsPositionAndWayFirst)
{
    // Opened without tabs, there is no current value name until the tools load.
    open(false);
    EXPECT_TRUE(theGraph->getCurrentValueName().isNull());
    // Tools with both flags give tabs; position and way values come first, then the others in tool
    // order, and "Width" becomes current.
    center()->emitSignalManipulatorsLoaded();
    QStringList tabs;
    for (int i = 0; i < theGraph->theTabPlots->count(); ++i)
        tabs << theGraph->theTabPlots->tabText(i);
    // "Area" (animation flag only) and the flagless tool's values make no tab.
    EXPECT_EQ(tabs, QStringList({"Way dist.", "Position", "Width", "Height"}));
    EXPECT_EQ(theGraph->getCurrentValueName(), "Width");
    EXPECT_EQ(theGraph->theTabPlots->tabText(theGraph->theTabPlots->currentIndex()), "Width");
    // Adding tabs redraws nothing; a second load adds no tab twice.
    EXPECT_TRUE(plot()->take().isEmpty());
    // A second load is checked against the existing tabs, so the count stays at four.
    center()->emitSignalManipulatorsLoaded();
    EXPECT_EQ(theGraph->theTabPlots->count(), 4);

    // Choosing a tab graphs its value.
    addObject(kTypeTall, 1, Qt::yellow, {{0, 2.0}});
    plot()->take();
    // Index 3 is "Height"; switching tabs rebuilds the series for that value and titles the y axis
    // after it.
    theGraph->theTabPlots->setCurrentIndex(3);
    EXPECT_EQ(theGraph->getCurrentValueName(), "Height");
    EXPECT_EQ(plot()->take({"SetTitleYAxis", "CreateSeries"}),
              QStringList({"CreateSeries()", "SetTitleYAxis(<n>Height</>)"}));
}

// --- rebuilt series ----------------------------------------------------------------------------------------------

TEST_F(GraphTests, RebuildGraphsAnimatedVisibleObjectsWithTheCurrentOneWide)
{
    addScene();
    // Made current before opening, tall 2 is drawn three pixels wide on the rebuild.
    VnScObject* current = tool(kTypeTall)->addItem(2, &theCanvas, &theView);
    theView.setCurrentTrack(current, false);
    open();
    theGraph->slotCalculationChanged("Value");
    // The graph already held three series from opening; each is removed at index 0 because
    // removing shifts the later ones down, then the three are rebuilt in object order with x
    // running to the clip's 100 frames.
    const QStringList expected = QStringList{"RemoveSeries(0)", "RemoveSeries(0)", "RemoveSeries(0)", "CreateSeries()",
                                             "SetPropertySeries(0, 255, #ff0000)"} +
                                 lineCalls(0, "#ff0000", 0, {{0, 1}, {10, 3}}) +
                                 QStringList{"CreateSeries()", "SetPropertySeries(1, 255, #ffff00)"} +
                                 lineCalls(1, "#ffff00", 0, {{0, 2}, {5, -1}}) +
                                 QStringList{"CreateSeries()", "SetPropertySeries(2, 255, #ff00ff)", "SetWidth(2, 3)"} +
                                 lineCalls(2, "#ff00ff", 0, {{2, 4}}) +
                                 QStringList{"SetTitleXAxis(<n>Time</>)", "SetXUnits(<n>Frame</>)",
                                             "SetTitleYAxis(<n>Width</>)", "SetYUnits(<n>px</>)"} +
                                 boxCalls(0, "0, -1, 100, 5.5");
    EXPECT_EQ(plot()->take(), expected);
    // Series indices follow creation order: wide 1, tall 1, tall 2.
    const QMap<VnGuiPlot::SeriesKey, int> series{{{kTypeWide, 1}, 0}, {{kTypeTall, 1}, 1}, {{kTypeTall, 2}, 2}};
    EXPECT_EQ(theGraph->getSeries(), series);
    // Drawing the current object wide does not select its series.
    EXPECT_EQ(theGraph->getSelectedSeries(), -1);
}

TEST_F(GraphTests, CalculationsGiveValuesVelocitiesAndSpectra)
{
    const double pi = std::acos(-1.0);
    // The triangle 0 -> 5 -> 0 over frames 0 to 10, and its magnitudes by the definition.
    auto triangleBin = [pi](int k) {
        double re = 0.0, im = 0.0;
        for (int n = 0; n <= 10; ++n) {
            const double v = n <= 5 ? n : 10 - n;
            re += v * std::cos(2 * pi * k * n / 11.0);
            im -= v * std::sin(2 * pi * k * n / 11.0);
        }
        return std::hypot(re, im);
    };
    struct Case
    {
        const char* name;
        const char* calculation;
        const char* unit;
        double fps;
        Keys keys;
        QList<QPointF> points;
        bool bars;
        const char* yUnit;
        double factor;
    };
    QList<QPointF> spectrum;
    // Bins 1 to 5 of the 11 samples lie at x = 0.1 k, the factor for key frames spanning 10
    // frames.
    for (int k = 1; k <= 5; ++k)
        spectrum << QPointF(0.1 * k, triangleBin(k));
    // Velocity case: at 10 fps in s the factor is 0.1, so frames 0, 5, 10 sit at 0, 0.5, 1.0 and
    // the slopes are (3 - 1) / 0.5 = 4 and (2 - 3) / 0.5 = -2, the first point 0. Second spectrum:
    // keys 0 and 2 interpolate to samples 1, 3, 5, and bin 1 is |1 + 3e^(-2πi/3) + 5e^(-4πi/3)| =
    // |-3 + 1.732i| = 2√3 at x 0.5.
    const Case cases[] = {
        {"values",
         "Value",
         "Frame",
         25.0,
         {{0, 1.0}, {5, 3.0}, {10, 2.0}},
         {{0, 1}, {5, 3}, {10, 2}},
         false,
         "px",
         1.0},
        {"velocities 5 frames apart at 10 fps in s",
         "Velocity",
         "s",
         10.0,
         {{0, 1.0}, {5, 3.0}, {10, 2.0}},
         {{0, 0}, {0.5, 4}, {1.0, -2}},
         false,
         "px/s",
         0.1},
        {"spectrum of key frames at 0, 5, 10",
         "Frequency",
         "Frame",
         25.0,
         {{0, 0.0}, {5, 5.0}, {10, 0.0}},
         spectrum,
         true,
         "",
         0.1},
        {"spectrum of key frames at 0 and 2",
         "Frequency",
         "Frame",
         25.0,
         {{0, 1.0}, {2, 5.0}},
         {{0.5, 2 * std::sqrt(3.0)}},
         true,
         "",
         0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setMedia(100, c.fps);
        addObject(kTypeTall, 1, Qt::yellow, c.keys);
        open();
        choose(theGraph->theCbTimeUnit, c.unit);
        plot()->take();
        choose(theGraph->theCbCalculation, c.calculation);
        const QStringList calls = plot()->take();
        // Exactly one series exists since the scene has one animated object.
        ASSERT_EQ(plot()->thePoints.size(), 1);
        const QList<QPointF> points = plot()->thePoints[0];
        ASSERT_EQ(points.size(), c.points.size());
        for (int i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x(), c.points[i].x(), 1e-9) << i;
            EXPECT_NEAR(points[i].y(), c.points[i].y(), 1e-9) << i;
        }
        // Spectra draw half-transparent bars of width 15 and have no y unit; the other
        // calculations draw lines.
        if (c.bars) {
            EXPECT_TRUE(calls.contains("SetPropertySeries(0, 128, #ffff00)"));
            EXPECT_TRUE(calls.contains("SetWidthBar(15)"));
            EXPECT_TRUE(calls.contains("SetDrawBar(1)"));
        } else {
            EXPECT_TRUE(calls.contains("SetDrawBar(0)"));
        }
        EXPECT_TRUE(calls.contains(QString("SetYUnits(<n>%1</>)").arg(c.yUnit)));
        EXPECT_DOUBLE_EQ(theGraph->getTimeFactor(), c.factor);
        // The time axis spans the clip's 100 frames times the factor, the bin step included.
        EXPECT_DOUBLE_EQ(theGraph->getXMax(), 100 * c.factor);
        // Kernel singletons keep objects and media between cases, so each case starts over by
        // hand.
        TearDown();
        SetUp();
    }
}

TEST_F(GraphTests, SpectrumOfKeyFramesSpanningFewerThanThreeFramesStaysEmpty)
{
    // No keys, one key, or two keys on adjacent frames span fewer than three frames, and no
    // spectrum is computed.
    const Keys cases[] = {{}, {{3, 1.0}}, {{3, 1.0}, {4, 2.0}}};
    for (const Keys& keys : cases) {
        SCOPED_TRACE(keys.size());
        // The object starts animated with keys spanning 0 to 9; setKeys then puts in the case's
        // keys.
        addObject(kTypeTall, 1, Qt::yellow, {{0, 1.0}, {9, 1.0}});
        setKeys(kTypeTall, 1, keys);
        open();
        choose(theGraph->theCbTimeUnit, "s");
        choose(theGraph->theCbCalculation, "Frequency");
        ASSERT_EQ(plot()->thePoints.size(), 1);
        EXPECT_TRUE(plot()->thePoints[0].isEmpty());
        // The factor stays the time unit's.
        EXPECT_DOUBLE_EQ(theGraph->getTimeFactor(), 0.04);
        EXPECT_DOUBLE_EQ(theGraph->getXMax(), 4.0);
        TearDown();
        SetUp();
    }
}

// --- time units and axis texts ---------------------------------------------------------------------------------

TEST_F(GraphTests, TimeUnitsSetTheFactorAndTheRange)
{
    struct Case
    {
        const char* unit;
        double fps;
        double factor;
    } cases[] = {{"Frame", 25.0, 1.0}, {"ms", 25.0, 40.0}, {"s", 25.0, 0.04}, {"min", 25.0, 0.01666666666 / 25.0},
                 {"bogus", 25.0, 1.0}, {"s", 0.0, 1.0},    {"ms", -5.0, 1.0}, {"min", std::nan(""), 1.0}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " at " + std::to_string(c.fps));
        setMedia(100, c.fps);
        theGraph->slotTimeUnitChanged(c.unit);
        EXPECT_DOUBLE_EQ(theGraph->getTimeFactor(), c.factor);
        EXPECT_TRUE(std::isfinite(theGraph->getXMax()));
    }
}

TEST_F(GraphTests, TimeUnitChangesKeepTheMarkersOnTheirFrames)
{
    addScene();
    open();
    QSignalSpy frames(center(), &VnSFSignalCenter::signalFrameChanged);
    // The frame marker goes to frame 10; after the switch to s it reads 10 × 0.04 = 0.4, and the
    // bounds at frames 30 and 20 read 1.2 and 0.8.
    center()->emitSignalFrameReadyStop(10);
    marker(2)->setPosition(30.0, 0.0);
    marker(3)->setPosition(20.0, 0.0);
    choose(theGraph->theCbTimeUnit, "s");
    EXPECT_DOUBLE_EQ(marker(1)->getX(), 0.4);
    EXPECT_DOUBLE_EQ(marker(2)->getX(), 1.2);
    EXPECT_DOUBLE_EQ(marker(3)->getX(), 0.8);
    // The frame change is pushed again for the same frame.
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.takeFirst().at(0).toLongLong(), 10);
    EXPECT_EQ(theGraph->theLeX->text(), "0.4");
    EXPECT_EQ(theGraph->theLeBoundL->text(), "0.8");
    EXPECT_EQ(theGraph->theLeBoundR->text(), "1.2");
    EXPECT_DOUBLE_EQ(theGraph->getXMax(), 4.0);
    // A dragged marker still stops on every frame.
    for (VnPlotMarker* m : theGraph->getMarkers())
        EXPECT_DOUBLE_EQ(m->getStep(), 0.04);

    // Back in frames, positions return to whole frame numbers, not to drifted seconds.
    choose(theGraph->theCbTimeUnit, "Frame");
    EXPECT_DOUBLE_EQ(marker(1)->getX(), 10.0);
    EXPECT_DOUBLE_EQ(marker(2)->getX(), 30.0);
    EXPECT_EQ(theGraph->theLeBoundR->text(), "30");
}

TEST_F(GraphTests, FactorFollowsTheUnitBoxAfterAMediaLoadAndAfterLeavingFrequency)
{
    addScene();
    open();
    choose(theGraph->theCbTimeUnit, "s");
    choose(theGraph->theCbCalculation, "Frequency");
    // Under "Frequency" the factor is the spectrum's bin step, so it differs from the unit's 0.04.
    EXPECT_NE(theGraph->getTimeFactor(), 0.04); // the bin step
    choose(theGraph->theCbCalculation, "Value");
    EXPECT_DOUBLE_EQ(theGraph->getTimeFactor(), 0.04);

    // The media load recomputes the factor from the unit box and the new clip: 1000 / 10 fps = 100
    // ms per frame, and 50 frames give an axis of 5000.
    choose(theGraph->theCbTimeUnit, "ms");
    setMedia(50, 10.0);
    center()->emitSignalMediaLoaded();
    EXPECT_DOUBLE_EQ(theGraph->getTimeFactor(), 100.0);
    EXPECT_DOUBLE_EQ(theGraph->getXMax(), 5000.0);
    EXPECT_EQ(theGraph->theTlXUnit->text(), "[ms]");
}

TEST_F(GraphTests, AxisTextsNameTimeValueAndUnits)
{
    addScene();
    open();
    choose(theGraph->theCbTimeUnit, "ms");
    plot()->take();
    choose(theGraph->theCbCalculation, "Velocity");
    // The y unit combines the value's unit with the time unit when velocities are graphed.
    EXPECT_EQ(plot()->take({"SetTitle", "SetXUnits", "SetYUnits"}),
              QStringList({"SetTitleXAxis(<n>Time</>)", "SetXUnits(<n>ms</>)", "SetTitleYAxis(<n>Width</>)",
                           "SetYUnits(<n>px/ms</>)"}));
    EXPECT_EQ(theGraph->theTlXLabel->text(), "Time");
    for (QLabel* unit : {theGraph->theTlXUnit, theGraph->theTlLBoundUnit, theGraph->theTlRBoundUnit})
        EXPECT_EQ(unit->text(), "[ms]");
    EXPECT_EQ(theGraph->theTlYTitle->text(), "Width");
    EXPECT_EQ(theGraph->theTlYUnit->text(), "[px/ms]");
}

// --- kernel and view notifications ---------------------------------------------------------------------------------

TEST_F(GraphTests, NotificationsAreIgnoredWhileHidden)
{
    addScene();
    open();
    // Hidden, the graph must ignore each notification below, even the removal of a graphed object.
    theGraph->hide();
    plot()->take();
    const std::function<void()> notifications[] = {
        [this] { addObject(kTypeWide, 7, Qt::red); },
        [this] {
            setKeys(kTypeWide, 1, {{0, 8.0}});
        },
        [] { CmdRemoveObject(kTypeTall, 1).redo(); },
        [] { CmdShowObject(kTypeTall, 2, false).redo(); },
        [] { CmdChangeObjectColor(kTypeWide, 1, Qt::black).redo(); },
        [] { center()->emitSignalFrameReadyStop(5); },
        [] { center()->emitSignalAfterCalibrationChanged("cal", VnCalibData(10.0, "mm", 64)); },
    };
    for (const auto& notify : notifications)
        notify();
    EXPECT_EQ(plot()->take(), QStringList());
    // The three series from opening remain, tall 1's included.
    EXPECT_EQ(theGraph->getSeries().size(), 3);
}

TEST_F(GraphTests, NotificationsAreIgnoredDuringTheGraphsOwnFrameChange)
{
    addScene();
    open();
    plot()->take();
    QStringList during;
    // Listeners of the frame change answer at once, as the clip player does at rest.
    const auto connection = QObject::connect(center(), &VnSFSignalCenter::signalFrameChanged, [&](qint64 aFrame) {
        setKeys(kTypeWide, 1, {{0, 8.0}});
        center()->emitSignalFrameReadyStop(aFrame + 1);
        center()->emitSignalObjectShow(kTypeTall, 1, false);
        center()->emitSignalMediaLoaded();
        theView.setCurrentTrack(tool(kTypeTall)->addItem(1, &theCanvas, &theView), false);
        during = plot()->take();
    });
    // The slot reads the marker's stored x, so frame 6 is what it pushes.
    marker(1)->setPosition(6.0, 0.0);
    plot()->take();
    double x = 0.0, y = 0.0;
    theGraph->slotFrameMarkerChanged(x, y);
    QObject::disconnect(connection);
    // Nothing reaches the plot during the graph's own frame change, and its marker is not moved by
    // the nested stop at frame 7.
    EXPECT_EQ(during, QStringList());
    EXPECT_DOUBLE_EQ(marker(1)->getX(), 6.0);
    EXPECT_EQ(theGraph->theLeX->text(), "6");
    EXPECT_EQ(VnSFKernelData::getInstance()->getCurrentFrame(), 6u);
}

TEST_F(GraphTests, ObjectNotificationsKeepTheSeriesInStep)
{
    addScene();
    open();
    plot()->take();

    // A changed object refills its own series only.
    setKeys(kTypeTall, 1, {{1, 7.0}});
    // Only series 1 is refilled, its two old points removed first.
    EXPECT_EQ(plot()->take(), lineCalls(1, "#ffff00", 2, {{1, 7}}) + boxCalls(0, "0, -1, 100, 8.8"));
    setKeys(kTypeWide, 2, {{0, 1.0}}); // hidden: no series
    EXPECT_EQ(plot()->take(), QStringList());

    // A colour change only recolours the series; a box refresh follows.
    CmdChangeObjectColor(kTypeTall, 1, Qt::black).redo();
    EXPECT_EQ(plot()->take(), QStringList{"SetPropertySeries(1, 255, #000000)"} + boxCalls(0, "0, -1, 100, 8.8"));

    // Removal renumbers the later series.
    CmdRemoveObject(kTypeTall, 1).redo();
    // Tall 2 moves from index 2 to 1 once tall 1's series is removed.
    EXPECT_EQ(plot()->take(), QStringList{"RemoveSeries(1)"} + boxCalls(0, "0, -1, 100, 8.8"));
    const QMap<VnGuiPlot::SeriesKey, int> left{{{kTypeWide, 1}, 0}, {{kTypeTall, 2}, 1}};
    EXPECT_EQ(theGraph->getSeries(), left);

    // Hiding rebuilds without the object, showing brings it back.
    CmdShowObject(kTypeWide, 1, false).redo();
    EXPECT_EQ(theGraph->getSeries().keys(), (QList<VnGuiPlot::SeriesKey>{{kTypeTall, 2}}));
    CmdShowObject(kTypeWide, 1, true).redo();
    EXPECT_EQ(theGraph->getSeries(), left);
}

TEST_F(GraphTests, CreatedObjectsGetASeriesByTheirToolsValueNames)
{
    addScene();
    open();
    plot()->take();
    // A new static object gets the next index, 3, but no points yet.
    addObject(kTypeWide, 9, Qt::green); // a static object: it gets its points on its next change
    EXPECT_EQ(plot()->take(),
              QStringList({"CreateSeries()", "SetPropertySeries(3, 255, #00ff00)"}) + boxCalls(0, "0, -1, 100, 5.5"));
    EXPECT_EQ(theGraph->getSeries().value({kTypeWide, 9}, -1), 3);

    // Neither object has both flags for a graphed value, so no series is made.
    addObject(kTypeAnimOnly, 9, Qt::green); // "Area" is not graphed now
    addObject(kTypeNoFlags, 9, Qt::green);  // offers "Width" but has neither flag
    EXPECT_EQ(plot()->take(), QStringList());

    // On the "Position" tab, which the wide tool graphs but does not list among its values, a new
    // object gets no series while a rebuild shows the animated ones.
    theGraph->theTabPlots->setCurrentIndex(1);
    ASSERT_EQ(theGraph->getCurrentValueName(), "Position");
    const auto graphed = theGraph->getSeries();
    EXPECT_EQ(graphed.keys(), (QList<VnGuiPlot::SeriesKey>{{kTypeWide, 1}}));
    // A wide object created on this tab gets no series even with a key.
    addObject(kTypeWide, 10, Qt::green, {{0, 1.0}});
    EXPECT_EQ(theGraph->getSeries(), graphed);
}

TEST_F(GraphTests, MediaLoadReplacesMarkersAndSeries)
{
    addScene();
    open();
    choose(theGraph->theCbTimeUnit, "s");
    // The frame marker at 0.4 s must return to 0 after the load.
    marker(1)->setPosition(0.4, 0.0);
    // Guarded: a new marker may well take a gone one's address.
    QList<QPointer<VnPlotMarker>> old;
    for (VnPlotMarker* m : theGraph->getMarkers())
        old << m;
    plot()->take();
    setMedia(50, 10.0);
    center()->emitSignalMediaLoaded();
    const QStringList calls = plot()->take();
    ASSERT_FALSE(calls.isEmpty());
    // The load clears the whole plot before making fresh markers.
    EXPECT_EQ(calls.first(), "RemoveAll()");
    EXPECT_EQ(calls.mid(1, 21), allMarkerCalls());
    ASSERT_EQ(theGraph->getMarkers().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(old[i].isNull()) << "the old marker " << i << " is still there";
        EXPECT_EQ(marker(i)->getIndex(), i);
        // In s at 10 fps one frame is 0.1, each marker's new step.
        EXPECT_DOUBLE_EQ(marker(i)->getStep(), 0.1);
        EXPECT_EQ(marker(i)->getX(), 0.0);
    }
    EXPECT_TRUE(calls.contains("SetMarkerXPosition(1, 0)"));
    // The three series of the scene are rebuilt, and the axis ends at 50 × 0.1 = 5.
    EXPECT_EQ(calls.count("CreateSeries()"), 3);
    EXPECT_DOUBLE_EQ(theGraph->getXMax(), 5.0);
}

TEST_F(GraphTests, CalibrationChangeResetsMarkerStepsAndRebuilds)
{
    addScene();
    open();
    marker(2)->setPosition(12.0, 0.0);
    plot()->take();
    // A calibration change keeps the marker positions, resets steps to one frame (1.0 here, in
    // frames) and rebuilds the series.
    center()->emitSignalAfterCalibrationChanged("cal", VnCalibData(10.0, "mm", 64));
    const QStringList calls = plot()->take();
    EXPECT_TRUE(calls.contains("SetMarkerXPosition(2, 12)"));
    EXPECT_EQ(calls.count("CreateSeries()"), 3);
    for (VnPlotMarker* m : theGraph->getMarkers())
        EXPECT_DOUBLE_EQ(m->getStep(), 1.0);
}

TEST_F(GraphTests, FrameMarkerFollowsTheClipAtRest)
{
    open();
    choose(theGraph->theCbTimeUnit, "s");
    plot()->take();
    QSignalSpy frames(center(), &VnSFSignalCenter::signalFrameChanged);
    // A stop at frame 7 in s places the frame marker at 7 × 0.04 = 0.28.
    center()->emitSignalFrameReadyStop(7);
    EXPECT_EQ(plot()->take(), QStringList({"SetMarkerXPosition(1, 0.28)", "SetMarkerYPosition(1, 0)"}));
    EXPECT_EQ(theGraph->theLeX->text(), "0.28");
    // The graph does not echo the frame back to the kernel.
    EXPECT_EQ(frames.count(), 0);
}

// --- selection ---------------------------------------------------------------------------------------------------

TEST_F(GraphTests, TheViewsCurrentObjectSelectsItsSeries)
{
    addScene();
    VnScObject* wide = tool(kTypeWide)->addItem(1, &theCanvas, &theView);
    VnScObject* tall = tool(kTypeTall)->addItem(2, &theCanvas, &theView);
    // Wide 2 is hidden, so its view object has no series.
    VnScObject* hidden = tool(kTypeWide)->addItem(2, &theCanvas, &theView);
    open();
    plot()->take();
    theView.setCurrentTrack(tall, false);
    // Tall 2's series, index 2, is widened to 3.
    EXPECT_EQ(plot()->take({"SetWidth"}), QStringList{"SetWidth(2, 3)"});
    EXPECT_EQ(theGraph->getSelectedSeries(), 2);

    theView.setCurrentTrack(wide, false);
    // The previous selection is narrowed back to 1 before the new one is widened.
    EXPECT_EQ(plot()->take({"SetWidth"}), QStringList({"SetWidth(2, 1)", "SetWidth(0, 3)"}));
    EXPECT_EQ(theGraph->getSelectedSeries(), 0);

    // An object without a series only unmarks the old one.
    theView.setCurrentTrack(hidden, false);
    // No series is widened, yet the old one is narrowed.
    EXPECT_EQ(plot()->take({"SetWidth"}), QStringList{"SetWidth(0, 1)"});

    theView.setCurrentTrack(nullptr, false);
    // Clearing the current object narrows every series to 1.
    EXPECT_EQ(plot()->take({"SetWidth"}), QStringList({"SetWidth(0, 1)", "SetWidth(1, 1)", "SetWidth(2, 1)"}));
    EXPECT_EQ(theGraph->getSelectedSeries(), -1);
    // With nothing selected a second clear makes no call.
    theView.setCurrentTrack(nullptr, false);
    EXPECT_EQ(plot()->take(), QStringList());
}

TEST_F(GraphTests, ASeriesPressedOnTheGraphSelectsItsObjectWithoutEcho)
{
    addScene();
    tool(kTypeWide)->addItem(1, &theCanvas, &theView);
    VnScObject* tall = tool(kTypeTall)->addItem(1, &theCanvas, &theView);
    open();
    QSignalSpy current(&theView, &VnScEditor::signalCurrentObjectChanged);
    plot()->take();
    // Pressing series 1 widens it and makes its object, tall 1, the view's current one; the one
    // signal shows the change is not echoed back to the graph.
    plot()->pressOnSeries(1, 50.0, 100.0);
    EXPECT_EQ(plot()->take({"SetWidth", "SetUsersCursor"}), QStringList{"SetWidth(1, 3)"});
    EXPECT_EQ(theView.getCurrentTrack(), tall);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(theGraph->getSelectedSeries(), 1);

    // Pressing the selected series again changes nothing.
    plot()->pressOnSeries(1, 50.0, 100.0);
    EXPECT_EQ(plot()->take({"SetWidth"}), QStringList());

    // A series without a view object is still selected.
    plot()->pressOnSeries(2, 50.0, 100.0);
    EXPECT_EQ(plot()->take({"SetWidth"}), QStringList({"SetWidth(1, 1)", "SetWidth(2, 3)"}));
    EXPECT_EQ(theView.getCurrentTrack(), tall);

    // Pressing beside every series clears both selections.
    plot()->pressOnSeries(-1, 50.0, 100.0);
    EXPECT_EQ(plot()->take({"SetWidth"}), QStringList({"SetWidth(0, 1)", "SetWidth(1, 1)", "SetWidth(2, 1)"}));
    EXPECT_EQ(theView.getCurrentTrack(), nullptr);
    EXPECT_EQ(theGraph->getSelectedSeries(), -1);
}

// --- markers on the graph --------------------------------------------------------------------------------------------

TEST_F(GraphTests, DraggingTheFrameMarkerPushesFrameChanges)
{
    open(); // frames, the box 0 .. 300: the tolerance is 2
    // The value marker sits at y 8, away from the press at y 3, so only the frame marker at x 0 is
    // within the tolerance of 2; steps of 1 snap the drag to whole frames.
    marker(0)->setPosition(0.0, 8.0);
    for (VnPlotMarker* m : theGraph->getMarkers())
        m->setStep(1.0);
    QSignalSpy frames(center(), &VnSFSignalCenter::signalFrameChanged);
    plot()->take();
    plot()->press(1.5, 3.0);
    // The cursor number is passed through as the plot control's code for the grabbed frame marker.
    EXPECT_EQ(plot()->take(), QStringList{"SetUsersCursor(32644)"});
    EXPECT_TRUE(marker(1)->isDragging());
    EXPECT_FALSE(marker(2)->isDragging());

    // 6.4 snaps to frame 6; the y is reported before the x.
    plot()->move(6.4, 3.0);
    EXPECT_EQ(plot()->take(), QStringList({"SetMarkerYPosition(1, 3)", "SetMarkerXPosition(1, 6)"}));
    plot()->move(6.2, 5.0); // the same frame: nothing reported
    EXPECT_EQ(plot()->take(), QStringList{"SetMarkerYPosition(1, 5)"});
    plot()->move(-3.0, 5.0); // left of the clip: the first frame
    plot()->release(-3.0, 5.0);
    EXPECT_EQ(plot()->take({"SetDefaultsCursors"}), QStringList{"SetDefaultsCursors()"});
    EXPECT_FALSE(marker(1)->isDragging());

    QList<qint64> pushed;
    for (const auto& args : frames)
        pushed << args.at(0).toLongLong();
    // One frame change each for frames 6 and 0, matching the two entries on the undo stack.
    EXPECT_EQ(pushed, QList<qint64>({6, 0}));
    EXPECT_EQ(theGraph->theLeX->text(), "0");
    EXPECT_EQ(theStack.count(), 2); // one change per frame reached

    // After the release a move drags nothing.
    plot()->move(20.0, 5.0);
    EXPECT_EQ(plot()->take(), QStringList());
}

TEST_F(GraphTests, OnlyTheFirstMarkerUnderTheMouseIsDragged)
{
    open();
    plot()->take();
    // At (0, 0) both the value marker (y 0) and the frame marker (x 0) are hit; marker 0 comes
    // first, so only it is dragged.
    plot()->press(0.0, 0.0); // value marker (y 0) and frame marker (x 0) both under the mouse
    EXPECT_EQ(plot()->take(), QStringList{"SetUsersCursor(32645)"});
    EXPECT_TRUE(marker(0)->isDragging());
    EXPECT_FALSE(marker(1)->isDragging());
    plot()->move(0.0, 3.0);
    // The value marker reports every step, even when its x stays.
    EXPECT_EQ(plot()->take(), QStringList{"SetMarkerYPosition(0, 3)"});
    EXPECT_EQ(theGraph->theLeY->text(), "3");
    plot()->release(0.0, 3.0);
    EXPECT_FALSE(marker(0)->isDragging());
}

TEST_F(GraphTests, MarkerSlotsReadTheStoredPositions)
{
    open();
    QSignalSpy frames(center(), &VnSFSignalCenter::signalFrameChanged);
    // The slots ignore these arguments and read the markers' stored positions.
    double x = 99.0, y = 99.0; // the arguments are not read
    choose(theGraph->theCbTimeUnit, "s");
    frames.clear();
    marker(1)->setPosition(0.079, 0.0);
    // 0.079 s is 1.975 frames; the slot truncates to frame 1, shown as 0.04.
    theGraph->slotFrameMarkerChanged(x, y);
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.at(0).at(0).toLongLong(), 1);
    EXPECT_EQ(theGraph->theLeX->text(), "0.04");

    choose(theGraph->theCbTimeUnit, "Frame");
    marker(2)->setPosition(3.7, 0.0);
    marker(3)->setPosition(1.2, 0.0);
    // The bounds truncate too: 3.7 gives 3 on the right, 1.2 gives 1 on the left.
    theGraph->slotBoundMarkerChanged(x, y);
    EXPECT_EQ(theGraph->theLeBoundL->text(), "1");
    EXPECT_EQ(theGraph->theLeBoundR->text(), "3");

    // Dragged instead, the frame marker snaps to a frame first: 0.079 is nearer frame 2.
    choose(theGraph->theCbTimeUnit, "s");
    frames.clear();
    marker(1)->setPosition(0.0, 0.0);
    // A drag instead rounds to the nearest step: 1.975 frames gives frame 2, shown as 0.08.
    plot()->press(0.0, 100.0);
    plot()->move(0.079, 100.0);
    plot()->release(0.079, 100.0);
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.at(0).at(0).toLongLong(), 2);
    EXPECT_EQ(theGraph->theLeX->text(), "0.08");
}

// --- zoom mode and sizing -------------------------------------------------------------------------------------------

TEST_F(GraphTests, ZoomModeDrivesTheZoomBox)
{
    open();
    QTest::mouseClick(theGraph->theTbZoomMode, Qt::LeftButton);
    plot()->take();
    // In zoom mode the press starts a zoom box even on markers, and the right release undoes one
    // zoom.
    plot()->press(0.0, 0.0); // on markers, but zoom mode drags none
    plot()->move(5.0, 5.0);
    plot()->release(5.0, 5.0);
    plot()->rightRelease();
    EXPECT_EQ(plot()->take(), QStringList({"BeginDrawZoomBox(65535, 128)", "DrawZoomBox()", "SetDefaultsCursors()",
                                           "EndZoomAndRecalc()", "UndoZoom(1)"}));
    EXPECT_FALSE(marker(0)->isDragging());

    // Leaving zoom mode resets the box to the padded 0 to 11 and refreshes it; a right release
    // then does nothing.
    QTest::mouseClick(theGraph->theTbZoomMode, Qt::LeftButton);
    EXPECT_EQ(plot()->take(), QStringList{"SetBox(0, 0, 300, 11)"} + boxCalls(0, "0, 0, 300, 11"));
    plot()->rightRelease();
    EXPECT_EQ(plot()->take(), QStringList());
}

TEST_F(GraphTests, WheelsAndFitSizeTheControl)
{
    open();
    theGraph->resize(900, 700);
    QCoreApplication::processEvents();
    QScrollArea* area = theGraph->getScrollArea();
    VnAxContainer* control = theGraph->getControl();
    // Fitting gives the control the scroll area's size less 4 pixels each way, larger than its 400
    // by 300 hint.
    const QSize fitted(area->width() - 4, area->height() - 4);
    ASSERT_GT(fitted.width(), 400);
    ASSERT_GT(fitted.height(), 300);
    EXPECT_EQ(control->getPreferredSize(), fitted);
    EXPECT_EQ(control->size(), fitted);
    EXPECT_EQ(theGraph->theThbHSize->value(), fitted.width());
    EXPECT_EQ(theGraph->theThbVSize->value(), fitted.height());

    // The horizontal wheel sets the control's width and preferred width directly.
    theGraph->theThbHSize->setValue(1500);
    EXPECT_EQ(control->width(), 1500);
    EXPECT_EQ(control->getPreferredSize().width(), 1500);
    // The vertical wheel's 20 is raised to the visible area's frame height less 2.
    theGraph->theThbVSize->setValue(20); // never smaller than the visible area
    EXPECT_EQ(control->height(), area->frameRect().height() - 2);

    // Shrinking the window keeps the control's size; fitting brings it back to the window.
    theGraph->resize(700, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(control->width(), 1500);
    QTest::mouseClick(theGraph->theTbSizeFit, Qt::LeftButton);
    const QSize window(area->width() - 4, area->height() - 4);
    EXPECT_EQ(control->size(), window);
    EXPECT_EQ(control->getPreferredSize(), window);
    EXPECT_EQ(theGraph->theThbHSize->value(), window.width());
}
