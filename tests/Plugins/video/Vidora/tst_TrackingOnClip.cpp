// Object tracking in the program's setting: a generated clip played by the clip player panel on the
// document, a thresholding filter in the chain that segments every frame in the pipeline, and the
// tracking tool following a white shape with an ellipse of the ellipse tool laid on it.

#include "DocumentFixture.h"
#include "PlayerTestSupport.h"
#include "SfGuiMovieControl.h"
#include "SfGuiTrack.h"
#include "TrackTestSupport.h"
#include "ViewTestSupport.h"
#include "VnClipClock.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnMovieDShow.h"
#include "VnSFKernelCommands.h"
#include "VnScManipElipse.h"
#include "VnScManipTracker.h"
#include "VnScTracker.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <QToolBar>

#include <cmath>
#include <functional>
#include <memory>

using namespace DocTest;

namespace {

constexpr int kOnClipEllipse = VnScManipElipse::EllipseObjectType;
constexpr int kOnClipFrames = 12;

// A 160 x 120 clip whose white shape starts at (46, 86), below the centre pixel that names the
// frame and clear of the red block, and moves 2 px right per frame.
ClipFixtures::Clip onClipSpec(ClipFixtures::Shape aShape, int aRadius)
{
    ClipFixtures::Clip clip{"mpeg4", 160, 120, kOnClipFrames};
    clip.theShape = aShape;
    clip.theShapeCentre = QPoint(46, 86);
    clip.theShapeRadius = aRadius;
    return clip;
}

// The ellipse tool and the tracking tool: the kernel registers a type once per process.
struct OnClipTools
{
    OnClipTools() : theTracker(nullptr, theClock)
    {
        theEllipses.initManipulator(&theBar);
        theTracker.initManipulator(&theBar);
    }
    QToolBar theBar;
    // The wait for each frame runs on this clock: a run ends by a time-out only when a test says.
    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    VnScManipElipse theEllipses;
    VnScManipTracker theTracker;
};

OnClipTools& onClipTools()
{
    return TrackTest::ProcessWide<OnClipTools>::get();
}

class TrackingOnClip : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ellipses()->setUndoStack(&theStack);
        ellipses()->setScEditor(theView);
        tracker()->setScEditor(theView);
        tracker()->setUndoStack(&theStack);
        // A panel of its own for every run of SetUp: the tool connects to the panel it is given.
        thePanel = std::make_unique<SfGuiTrack>(&theMainWindow, Qt::Tool);
        tracker()->setTrackPanel(&theAction, thePanel.get());
        thePlayerPanel = std::make_unique<SfGuiMovieControl>(nullptr, theWindow.get(), &theMovie, theClock);
        thePlayerPanel->connectToKernel(&theStack);
        thePlayerPanel->setScEditor(theView);
        thePlayerPanel->show();
        // The segmenting chain: white where the frame is bright, black elsewhere.
        ModeFilter::setMode(FilterMode::Threshold);
        ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    }

    void TearDown() override
    {
        theWatchdog.stop();
        tracker()->slotTrackToolShown(false);
        tracker()->setTrackPanel(nullptr, nullptr);
        thePanel.reset();
        thePlayerPanel.reset();
        theMovie.deactivateMovie();
        tracker()->setScEditor(nullptr);
        tracker()->setUndoStack(nullptr);
        ellipses()->setScEditor(nullptr);
        ellipses()->setUndoStack(nullptr);
        theStack.clear();
        DocumentTest::TearDown();
    }

    static VnScManipElipse* ellipses() { return &onClipTools().theEllipses; }
    static VnScManipTracker* tracker() { return &onClipTools().theTracker; }

    // Writes aClip, loads it through the player panel and waits for its first processed frame.
    void openClip(const ClipFixtures::Clip& aClip)
    {
        theClip = aClip;
        const QString file = path("shape.avi");
        ASSERT_EQ(ClipFixtures::write(file, aClip), QString());
        QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
        bool handled = false;
        VnAppError error;
        center()->emitSignalMediaLoadRequest(file, true, handled, error);
        ASSERT_TRUE(handled);
        ASSERT_TRUE(waitUntil([&] { return shownFrame() == 0 && !processed.isEmpty(); }))
            << "the clip's first frame never came through the pipeline";
        ASSERT_EQ(processed.last().first().toLongLong(), 0);
        ASSERT_TRUE(segmentedIsWhiteAt(ClipFixtures::shapeCentre(aClip, 0)));
    }

    // An ellipse on the shape at frame 0, made current while the tracking panel is shown, which
    // lays the tracker over it.
    void chooseEllipseOnShape()
    {
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kOnClipEllipse);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::green));
        d->setValue(v, "dispv", QString());
        d->setValue(v, "pos", ClipFixtures::shapeCentre(theClip, 0));
        d->setValue(v, "ep", QPoint(theClip.theShapeRadius, 0));
        d->setValue(v, "h", 2.0 * theClip.theShapeRadius);
        d->setValue(v, "sh", 0);
        theStack.push(new CmdCreateObject(kOnClipEllipse, 1, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
        theItem = ellipses()->getScObject(1);
        ASSERT_NE(theItem, nullptr);
        thePanel->show();
        theView->setCurrentTrack(theItem, false);
        ASSERT_NE(tracker()->getTracker(), nullptr);
        ASSERT_EQ(tracker()->getTrackedObject(), theItem);
        ASSERT_TRUE(thePanel->isEnabled());
    }

    // Presses "Start tracking"; the run goes on inside the click. A run stuck on a frame that never
    // comes is ended by the watchdog (the tool's wait runs on the test's clock) and fails the test.
    void startTracking()
    {
        theWatchdogFired = false;
        theWatchdog.setSingleShot(false);
        theWatchdog.setInterval(30000);
        QObject::connect(&theWatchdog, &QTimer::timeout, &theWatchdog, [this] {
            theWatchdogFired = true;
            onClipTools().theClock->advance(VnScManipTracker::kFrameTimeoutMs);
        });
        theWatchdog.start();
        ASSERT_TRUE(thePanel->thePBStartTracking->isEnabled());
        QTest::mouseClick(thePanel->thePBStartTracking, Qt::LeftButton);
        theWatchdog.stop();
        QObject::disconnect(&theWatchdog, nullptr, &theWatchdog, nullptr);
        EXPECT_FALSE(theWatchdogFired) << "a frame of the run never came through the pipeline";
        EXPECT_FALSE(tracker()->isTracking());
    }

    // The ellipse's key frames of aName (the value where it has none left out).
    static QList<VnParamKeyframe> keys(const char* aName) { return TrackTest::keyframesOf(kOnClipEllipse, 1, aName); }

    // Every "pos" key frame lies within 1 px of the shape's centre in its frame; the frames they
    // were written at.
    QList<qint64> positionFramesOnTheShape() const
    {
        QList<qint64> frames;
        for (const VnParamKeyframe& key : keys("pos")) {
            const QPoint at = key.getValue().toPoint();
            const QPoint expected = ClipFixtures::shapeCentre(theClip, int(key.getFrame()));
            EXPECT_LE(std::abs(at.x() - expected.x()), 1) << "frame " << key.getFrame();
            EXPECT_LE(std::abs(at.y() - expected.y()), 1) << "frame " << key.getFrame();
            frames.append(key.getFrame());
        }
        return frames;
    }

    static QList<qint64> framesUpTo(qint64 aLast, qint64 aStep = 1)
    {
        QList<qint64> frames;
        for (qint64 f = 0; f <= aLast; f += aStep)
            frames.append(f);
        return frames;
    }

    // The frame the kernel's main image shows (-1: none that a clip frame names).
    static int shownFrame()
    {
        const VnImage* image = kd()->getImage();
        return image ? ClipFixtures::frameOf(*image) : -1;
    }

    static bool segmentedIsWhiteAt(const QPoint& aPoint)
    {
        const VnImage* segmented = kd()->getImageSegmented();
        if (!segmented || aPoint.x() >= segmented->getWidth() || aPoint.y() >= segmented->getHeight())
            return false;
        const uchar* pixel =
            segmented->getData() + aPoint.y() * segmented->getStep() + aPoint.x() * segmented->getChannelNum();
        return pixel[0] == 255;
    }

    // Processes events (the player decodes and the pipeline works on their own threads) until
    // aDone holds; false after 20 s.
    static bool waitUntil(const std::function<bool()>& aDone)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!aDone()) {
            if (elapsed.hasExpired(20000))
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    QStringList commandsSince(int aFirst) const
    {
        QStringList texts;
        for (int i = aFirst; i < theStack.count(); ++i)
            texts << theStack.command(i)->text();
        return texts;
    }

    VnMovieDShow theMovie{VnClipClock::createUnpaced()};
    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    std::unique_ptr<SfGuiMovieControl> thePlayerPanel;
    QMainWindow theMainWindow;
    std::unique_ptr<SfGuiTrack> thePanel;
    QAction theAction{"Tracking...", nullptr};
    ClipFixtures::Clip theClip;
    VnScObject* theItem = nullptr;
    QTimer theWatchdog;
    bool theWatchdogFired = false;
};

} // namespace

TEST_F(TrackingOnClip, APositionRunFollowsTheSquareThroughTheClipInOneUndoableStep)
{
    // Every method finds the square in each segmented frame.
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        if (method != 0) {
            TearDown();
            SetUp();
        }
        ASSERT_NO_FATAL_FAILURE(openClip(onClipSpec(ClipFixtures::Shape::Square, 5)));
        ASSERT_NO_FATAL_FAILURE(chooseEllipseOnShape());
        thePanel->theCBMethod->setCurrentIndex(method);
        const int before = theStack.count();

        ASSERT_NO_FATAL_FAILURE(startTracking());
        EXPECT_EQ(positionFramesOnTheShape(), framesUpTo(kOnClipFrames - 1));
        EXPECT_TRUE(kd()->getObject(kOnClipEllipse, 1)->isAnimated());
        EXPECT_EQ(commandsSince(before), QStringList({"Path tracking"}));
        EXPECT_EQ(kd()->getCurrentFrame(), unsigned(kOnClipFrames - 1));
        EXPECT_EQ(shownFrame(), kOnClipFrames - 1);
        // The tracker waits on the ellipse where the run left it.
        ASSERT_NE(tracker()->getTracker(), nullptr);
        EXPECT_NEAR(tracker()->getTracker()->patternBox().center().x(),
                    ClipFixtures::shapeCentre(theClip, kOnClipFrames - 1).x(), 1);

        // One undo takes the clip back to its start and the key frames away.
        theStack.undo();
        EXPECT_EQ(kd()->getCurrentFrame(), 0u);
        EXPECT_TRUE(waitUntil([] { return shownFrame() == 0; })) << "the clip shows frame " << shownFrame();
        EXPECT_TRUE(keys("pos").isEmpty());
    }
}

TEST_F(TrackingOnClip, InAViewportTheRunWorksOnTheRegionAndWritesImagePositions)
{
    ASSERT_NO_FATAL_FAILURE(openClip(onClipSpec(ClipFixtures::Shape::Square, 5)));
    // The view shows a region of the frames: the pipeline processes that region only, and every
    // frame the player brings keeps it.
    const QRect region(20, 40, 120, 80);
    kd()->getImage()->setQRoi(region);
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
    ASSERT_TRUE(theDoc->processMainImage(0, true));
    ASSERT_TRUE(waitUntil([&] { return !processed.isEmpty(); }));
    ASSERT_EQ(kd()->getImageSegmented()->getWidth(), region.width());
    ASSERT_NO_FATAL_FAILURE(chooseEllipseOnShape());
    EXPECT_EQ(tracker()->getTracker()->patternBox().center(), ClipFixtures::shapeCentre(theClip, 0) - region.topLeft());

    ASSERT_NO_FATAL_FAILURE(startTracking());
    EXPECT_EQ(positionFramesOnTheShape(), framesUpTo(kOnClipFrames - 1));
    EXPECT_EQ(kd()->getImage()->getQRoi(), region);
}

TEST_F(TrackingOnClip, TrackOnlyWithACadenceWritesEveryOtherFrameUpToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(openClip(onClipSpec(ClipFixtures::Shape::Square, 5)));
    ASSERT_NO_FATAL_FAILURE(chooseEllipseOnShape());
    thePanel->theGBCheck->setChecked(true);
    thePanel->theSBCreateNode->setValue(2);
    thePanel->theSBUpdatePattern->setValue(3);
    QTest::mouseClick(thePanel->theChBTrackOnly, Qt::LeftButton, {},
                      QPoint(4, thePanel->theChBTrackOnly->height() / 2));
    ASSERT_TRUE(thePanel->theSBTrackFrames->isEnabled());
    thePanel->theSBTrackFrames->setValue(7);

    ASSERT_NO_FATAL_FAILURE(startTracking());
    EXPECT_EQ(positionFramesOnTheShape(), framesUpTo(6, 2));
    EXPECT_EQ(kd()->getCurrentFrame(), 7u);
    EXPECT_EQ(shownFrame(), 7);
}

TEST_F(TrackingOnClip, ASquareLeavingTheFrameEndsTheRunWithItsKeyFramesOnTheSquare)
{
    // The square starts 34 px from the right edge and is gone by the last frame.
    ClipFixtures::Clip clip = onClipSpec(ClipFixtures::Shape::Square, 5);
    clip.theFrames = 25;
    clip.theShapeCentre = QPoint(126, 86);
    ASSERT_NO_FATAL_FAILURE(openClip(clip));
    ASSERT_NO_FATAL_FAILURE(chooseEllipseOnShape());
    ASSERT_GT(tracker()->getTracker()->searchBox().right(), clip.theWidth - 1);

    ASSERT_NO_FATAL_FAILURE(startTracking());
    // Key frames only while the whole pattern box lay on the frame, each on the square.
    const QList<qint64> frames = positionFramesOnTheShape();
    ASSERT_GE(frames.size(), 2);
    EXPECT_EQ(frames, framesUpTo(frames.last()));
    EXPECT_LE(ClipFixtures::shapeCentre(clip, int(frames.last())).x() + 20, clip.theWidth - 1);
    EXPECT_LT(kd()->getCurrentFrame(), unsigned(clip.theFrames - 1));
}

TEST_F(TrackingOnClip, AUserEndingARunMidWayKeepsTheKeyFramesSoFar)
{
    const struct
    {
        const char* what;
        bool hide; // else "Break" is pressed
    } cases[] = {{"panel closed", true}, {"Break pressed", false}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        ASSERT_NO_FATAL_FAILURE(openClip(onClipSpec(ClipFixtures::Shape::Square, 5)));
        ASSERT_NO_FATAL_FAILURE(chooseEllipseOnShape());
        // Frame 4 has reached the document and is on its way through the pipeline: the run waits.
        QObject::connect(center(), &VnSFSignalCenter::signalFrameArrived, thePanel.get(), [this, &c](Int64 aFrame) {
            if (aFrame != 4)
                return;
            if (c.hide)
                thePanel->hide();
            else
                QTest::mouseClick(thePanel->thePBBreak, Qt::LeftButton);
        });
        QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
        const int before = theStack.count();
        ASSERT_NO_FATAL_FAILURE(startTracking());
        EXPECT_EQ(positionFramesOnTheShape(), framesUpTo(3));
        EXPECT_EQ(commandsSince(before), QStringList({"Path tracking"}));
        EXPECT_EQ(kd()->getCurrentFrame(), 4u);
        if (c.hide) {
            EXPECT_EQ(tracker()->getTracker(), nullptr);
            EXPECT_EQ(tracker()->getTrackedObject(), nullptr);
            EXPECT_FALSE(thePanel->isEnabled());
        } else {
            // The tracker waits on the ellipse for the next run.
            ASSERT_NE(tracker()->getTracker(), nullptr);
            EXPECT_EQ(tracker()->getTrackedObject(), theItem);
            EXPECT_TRUE(thePanel->thePBStartTracking->isEnabled());
        }
        // The frame still on its way arrives after the run and changes nothing.
        EXPECT_TRUE(waitUntil([&] { return !processed.isEmpty() && processed.last().first().toLongLong() == 4; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(positionFramesOnTheShape(), framesUpTo(3));
        EXPECT_EQ(theStack.count(), before + 1);
    }
}

TEST_F(TrackingOnClip, AContourRunFollowsTheDiscsPlaceAndShape)
{
    ASSERT_NO_FATAL_FAILURE(openClip(onClipSpec(ClipFixtures::Shape::Disc, 9)));
    ASSERT_NO_FATAL_FAILURE(chooseEllipseOnShape());
    // The reference is the disc under the ellipse's place in the segmented frame.
    QTest::mouseClick(thePanel->theRBPosAndCont, Qt::LeftButton, {},
                      QPoint(4, thePanel->theRBPosAndCont->height() / 2));
    ASSERT_TRUE(thePanel->theRBPosAndCont->isChecked());
    ASSERT_FALSE(tracker()->getReferenceContour().isEmpty());
    const QRect reference = tracker()->getReferenceContour().calculateBoundingRect().translated(
        tracker()->getReferenceContour().getOrigin());
    EXPECT_NEAR(reference.width(), 19, 2);
    EXPECT_NEAR(reference.center().x(), 46, 1);
    const int before = theStack.count();

    ASSERT_NO_FATAL_FAILURE(startTracking());
    EXPECT_EQ(positionFramesOnTheShape(), framesUpTo(kOnClipFrames - 1));
    // The disc keeps its size: so does the ellipse at every frame.
    const QList<VnParamKeyframe> heights = keys("h");
    const QList<VnParamKeyframe> ends = keys("ep");
    ASSERT_EQ(heights.size(), kOnClipFrames);
    ASSERT_EQ(ends.size(), kOnClipFrames);
    for (int f = 0; f < kOnClipFrames; ++f) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(heights[f].getValue().toDouble(), heights[0].getValue().toDouble(), 1.0);
        const QPoint end = ends[f].getValue().toPoint();
        EXPECT_NEAR(std::hypot(end.x(), end.y()),
                    std::hypot(ends[0].getValue().toPoint().x(), ends[0].getValue().toPoint().y()), 1.0);
    }
    EXPECT_NEAR(heights[0].getValue().toDouble(), 19.0, 3.0);
    EXPECT_TRUE(kd()->getObject(kOnClipEllipse, 1)->isAnimated());
    EXPECT_EQ(commandsSince(before), QStringList({"Path tracking"}));
    EXPECT_EQ(shownFrame(), kOnClipFrames - 1);

    theStack.undo();
    EXPECT_TRUE(waitUntil([] { return shownFrame() == 0; })) << "the clip shows frame " << shownFrame();
    EXPECT_TRUE(keys("h").isEmpty());
    EXPECT_FALSE(kd()->getObject(kOnClipEllipse, 1)->isAnimated());
}
