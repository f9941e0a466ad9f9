// Position runs of the tracking tool over frames that a stand-in player hands to the kernel as the
// processed image: a bright square moving 2 pixels right per frame, an object on it, and the key
// frames, the undo step and the ways a run ends.
#include "CmdObjects.h"
#include "SfGuiTrack.h"
#include "TrackTestSupport.h"
#include "ViewTestSupport.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnMediaInfo.h"
#include "VnSFSignalCenter.h"
#include "VnScManipElipse.h"
#include "VnScManipTracker.h"
#include "VnScTracker.h"

#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstring>
#include <functional>

using namespace ViewTest;

namespace {

constexpr int kRunWidth = 80;
constexpr int kRunHeight = 60;

// The tracking tool with its kernel slots blockable from a test, as its own commands block them.
class TrackRunTool : public VnScManipTracker
{
public:
    using VnScManipTracker::VnScManipTracker;
    using VnScManipulator::blockKernelSlots;
};

// The kernel registers the tracker's type once per process: one tool serves every test.
struct TrackRunHolder
{
    TrackRunHolder() : theTool(nullptr, theClock)
    {
        theTool.initManipulator(&theBar);
        theEllipses.initManipulator(&theBar);
    }
    QToolBar theBar;
    std::shared_ptr<ManualClock> theClock = std::make_shared<ManualClock>();
    TrackRunTool theTool;
    VnScManipElipse theEllipses;
};

TrackRunHolder& trackRun()
{
    return TrackTest::ProcessWide<TrackRunHolder>::get();
}

// The processed frame aFrame: dark, with a bright 10 x 10 square whose top-left corner lies at
// (30 + 2 aFrame, 25); one channel, as a thresholding chain leaves it.
VnImage* trackRunFrame(qint64 aFrame, int aShift = 0)
{
    auto* image = new VnImage(kRunWidth, kRunHeight, 1, nullptr, 4);
    std::memset(image->getData(), 0, size_t(image->getStep()) * kRunHeight);
    const int left = 30 + 2 * int(aFrame) + aShift;
    for (int y = 25; y < 35; ++y)
        for (int x = std::max(0, left); x < std::min(kRunWidth, left + 10); ++x)
            image->getData()[y * image->getStep() + x] = 255;
    return image;
}

// The processed frame aFrame of the contour runs: a bright disc of radius 8 centred on
// (30 + 2 aFrame, 30).
VnImage* trackRunDisc(qint64 aFrame)
{
    auto* image = new VnImage(kRunWidth, kRunHeight, 1, nullptr, 4);
    std::memset(image->getData(), 0, size_t(image->getStep()) * kRunHeight);
    const int cx = 30 + 2 * int(aFrame);
    for (int y = 0; y < kRunHeight; ++y)
        for (int x = 0; x < kRunWidth; ++x)
            if ((x - cx) * (x - cx) + (y - 30) * (y - 30) <= 64)
                image->getData()[y * image->getStep() + x] = 255;
    return image;
}

// The tool, its panel and a stand-in player on a plain view: each frame change brings that frame's
// processed image a moment later, as the pipeline would.
class TrackingStage : public PlainView
{
protected:
    // aFrames: the clip's frame count; aMake: the processed image of a frame.
    void openStage(int aFrames, std::function<VnImage*(Int64)> aMake)
    {
        PlainView::SetUp();
        canvas.resize(kRunWidth, kRunHeight);
        view.setCanvas(&canvas);
        theMake = std::move(aMake);
        tool = &trackRun().theTool;
        tool->setScEditor(&view);
        tool->setUndoStack(&stack);
        tool->setTrackPanel(&action, &panel);
        kd()->setMediaInfo(
            VnMediaInfo(QSize(kRunWidth, kRunHeight), aFrames, 25.0, 8, QString(), VnMediaInfo::PF_RGB2));
        kd()->setImageSegmented(theMake(0));
        QObject::connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameChanged, &player,
                         [this](Int64 aFrame) {
                             if (onRequest && !onRequest(aFrame))
                                 return;
                             QTimer::singleShot(0, &player, [this, aFrame] {
                                 kd()->setImageSegmented(frameFor ? frameFor(aFrame) : theMake(aFrame));
                                 VnSFSignalCenter::getInstance()->emitSignalProcessedFrameReady(aFrame);
                             });
                         });
    }

    void closeStage()
    {
        QObject::disconnect(VnSFSignalCenter::getInstance(), nullptr, &player, nullptr);
        tool->slotTrackToolShown(false);
        tool->setTrackPanel(nullptr, nullptr);
        tool->setScEditor(nullptr);
        tool->setUndoStack(nullptr);
        stack.clear();
        onRequest = nullptr;
        frameFor = nullptr;
    }

    // Shows the panel and makes anItem the view's current object, which puts the tracker on it.
    void choose(VnScObject* anItem)
    {
        panel.show();
        view.setCurrentTrack(anItem, false);
        ASSERT_NE(tool->getTracker(), nullptr);
        ASSERT_EQ(tool->getTrackedObject(), anItem);
    }

    static VnSFKernelData* kd() { return VnSFKernelData::getInstance(); }

    QMainWindow window;
    SfGuiTrack panel{&window, Qt::Tool};
    QAction action{"Tracking...", nullptr};
    QUndoStack stack;
    QObject player;
    TrackRunTool* tool = nullptr;
    std::function<bool(Int64)> onRequest;    // false: the frame is not delivered
    std::function<VnImage*(Int64)> frameFor; // another processed image of a frame
    std::function<VnImage*(Int64)> theMake;
};

// Position runs: a rectangle object on the square.
class TrackingRun : public TrackingStage
{
protected:
    void SetUp() override
    {
        openStage(11, [](Int64 aFrame) { return trackRunFrame(aFrame); });
        objects.setScEditor(&view);
        item = objects.addObject(1, QRect(30, 25, 10, 10), Qt::red, true, QPoint(35, 30));
        choose(item);
    }

    void TearDown() override
    {
        closeStage();
        objects.objects().clear();
        delete item;
        objects.setScEditor(nullptr);
        kd()->setImageSegmented(nullptr);
    }

    // The "pos" key frames of the object as (frame, x) pairs; every y must be 30.
    QList<QPair<qint64, int>> positions()
    {
        QList<QPair<qint64, int>> out;
        for (const VnParamKeyframe& key : TrackTest::keyframesOf(kTypeA, 1, "pos")) {
            const QPoint p = key.getValue().toPoint();
            EXPECT_EQ(p.y(), 30) << "frame " << key.getFrame();
            out.append({key.getFrame(), p.x()});
        }
        return out;
    }

    static QList<QPair<qint64, int>> following(std::initializer_list<qint64> aFrames)
    {
        QList<QPair<qint64, int>> out;
        for (qint64 f : aFrames)
            out.append({f, 35 + 2 * int(f)});
        return out;
    }

    QToolBar bar;
    RecordingTool objects{kTypeA, &bar};
    RectObject* item = nullptr;
};

} // namespace

TEST_F(TrackingRun, APositionRunFollowsTheSquareIntoOneUndoableStep)
{
    EXPECT_EQ(tool->getTracker()->patternBox(), QRect(QPoint(15, 10), QPoint(55, 50)));
    tool->slotStartTracking();
    EXPECT_FALSE(tool->isTracking());
    EXPECT_EQ(positions(), following({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(kd()->getObject(kTypeA, 1)->isAnimated());
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Path tracking");
    EXPECT_EQ(kd()->getCurrentFrame(), 10u);
    // The tracker waits on the object at the last frame.
    ASSERT_NE(tool->getTracker(), nullptr);
    EXPECT_EQ(tool->getTracker()->patternBox().center().x(), 55);

    stack.undo();
    EXPECT_EQ(kd()->getCurrentFrame(), 0u);
    EXPECT_TRUE(positions().isEmpty());
}

TEST_F(TrackingRun, KeyFrameCadenceAndTrackOnlyChooseTheFramesWritten)
{
    const struct
    {
        const char* what;
        int keyEvery, patternEvery;
        bool trackOnly;
        int next;
        QList<QPair<qint64, int>> keys;
        unsigned lastFrame;
    } cases[] = {
        {"every frame, pattern every second", 1, 2, false, 5, following({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 10},
        {"every third frame, pattern every frame", 3, 1, false, 5, following({0, 3, 6, 9}), 10},
        {"pattern kept for ten frames", 2, 10, false, 5, following({0, 2, 4, 6, 8, 10}), 10},
        {"only the next 5", 1, 2, true, 5, following({0, 1, 2, 3, 4, 5}), 5},
        {"the next 20 reach past the end: to the last frame", 1, 2, true, 20,
         following({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 10},
        {"only the next 0: nothing but the start", 1, 2, true, 0, following({0}), 0},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        panel.theSBCreateNode->setValue(c.keyEvery);
        panel.theSBUpdatePattern->setValue(c.patternEvery);
        panel.theChBTrackOnly->setChecked(c.trackOnly);
        panel.theSBTrackFrames->setValue(c.next);
        tool->slotStartTracking();
        EXPECT_EQ(positions(), c.keys);
        EXPECT_EQ(kd()->getCurrentFrame(), c.lastFrame);
        EXPECT_EQ(stack.count(), 1);
    }
}

TEST_F(TrackingRun, ARunEndsWhereTheSquareIsLostOrItsFrameNeverComes)
{
    // Frame 4 is dark: each method finds nothing like the square there.
    for (const int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        if (method != 0) {
            TearDown();
            SetUp();
        }
        frameFor = [](Int64 aFrame) { return aFrame == 4 ? trackRunFrame(aFrame, 1000) : trackRunFrame(aFrame); };
        panel.theCBMethod->setCurrentIndex(method);
        tool->slotStartTracking();
        EXPECT_EQ(positions(), following({0, 1, 2, 3}));
        EXPECT_EQ(kd()->getCurrentFrame(), 4u);
    }

    // Frame 6 never arrives: the wait ends when the clock has run 1000 ms.
    TearDown();
    SetUp();
    onRequest = [this](Int64 aFrame) {
        if (aFrame != 6)
            return true;
        QTimer::singleShot(0, &player, [] { trackRun().theClock->advance(VnScManipTracker::kFrameTimeoutMs - 1); });
        QTimer::singleShot(0, &player, [this] {
            EXPECT_TRUE(tool->isTracking()); // not yet
            trackRun().theClock->advance(1);
        });
        return false;
    };
    tool->slotStartTracking();
    EXPECT_FALSE(tool->isTracking());
    EXPECT_EQ(positions(), following({0, 1, 2, 3, 4, 5}));
    stack.undo();
    EXPECT_EQ(kd()->getCurrentFrame(), 0u);
}

TEST_F(TrackingRun, AFrameProcessedWhileTheSlotsAreBlockedEndsTheRunAtTheTimeOut)
{
    // Frame 3 arrives while the tool's kernel slots are blocked: its step never runs, and the run
    // ends when the clock has run the full wait.
    onRequest = [this](Int64 aFrame) {
        if (aFrame == 3) {
            tool->blockKernelSlots(true);
            QTimer::singleShot(0, &player, [] { trackRun().theClock->advance(VnScManipTracker::kFrameTimeoutMs); });
        }
        return true;
    };
    tool->slotStartTracking();
    tool->blockKernelSlots(false);
    EXPECT_FALSE(tool->isTracking());
    EXPECT_EQ(positions(), following({0, 1, 2}));
    EXPECT_EQ(kd()->getCurrentFrame(), 3u);
    ASSERT_EQ(stack.count(), 1);
}

TEST_F(TrackingRun, ALateOutputOfAnEarlierFrameIsNotTracked)
{
    // Before frame 5 arrives, the pipeline hands out frame 4 again with the square 7 px away.
    onRequest = [this](Int64 aFrame) {
        if (aFrame == 5)
            QTimer::singleShot(0, &player, [] {
                VnSFKernelData::getInstance()->setImageSegmented(trackRunFrame(4, 7));
                VnSFSignalCenter::getInstance()->emitSignalProcessedFrameReady(4);
            });
        return true;
    };
    tool->slotStartTracking();
    EXPECT_EQ(positions(), following({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(TrackingRun, HidingThePanelOrTheObjectMidRunEndsItAndDropsTheTracker)
{
    enum Event
    {
        PanelHidden,
        ObjectHidden,
        ObjectRemoved,
        NewMedia
    };
    const struct
    {
        const char* what;
        Event event;
    } cases[] = {{"panel hidden", PanelHidden},
                 {"object hidden", ObjectHidden},
                 {"object about to be removed", ObjectRemoved},
                 {"new media", NewMedia}};
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        onRequest = [this, &c](Int64 aFrame) {
            if (aFrame != 3)
                return true;
            VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
            bool cleaned = false;
            switch (c.event) {
            case PanelHidden:
                panel.hide();
                break;
            case ObjectHidden:
                center->emitSignalObjectShow(kTypeA, 1, false);
                break;
            case ObjectRemoved:
                center->emitSignalObjectBeforeRemove(kTypeA, 1);
                break;
            case NewMedia:
                center->emitSignalNewMediaReady(kd()->getMediaInfo(), cleaned);
                break;
            }
            return true;
        };
        tool->slotStartTracking();
        EXPECT_FALSE(tool->isTracking());
        EXPECT_EQ(positions(), following({0, 1, 2}));
        EXPECT_EQ(tool->getTracker(), nullptr);
        EXPECT_EQ(tool->getTrackedObject(), nullptr);
        EXPECT_FALSE(panel.isEnabled());
        EXPECT_EQ(stack.count(), 1);
    }
}

TEST_F(TrackingRun, ASquareLeavingTheFrameEndsTheRunWithTheKeyFramesItHad)
{
    // The square starts 20 px further right, at (50, 25), with an object on it: its pattern box
    // reaches the frame's right edge after two frames, its search box already lies past it.
    frameFor = [](Int64 aFrame) { return trackRunFrame(aFrame, 20); };
    kd()->setImageSegmented(trackRunFrame(0, 20));
    RectObject* edge = objects.addObject(2, QRect(50, 25, 10, 10), Qt::blue, true, QPoint(55, 30));
    view.setCurrentTrack(edge, false);
    ASSERT_EQ(tool->getTrackedObject(), edge);
    EXPECT_GT(tool->getTracker()->searchBox().right(), kRunWidth);
    tool->slotStartTracking();
    EXPECT_FALSE(tool->isTracking());
    QList<QPair<qint64, int>> keys;
    for (const VnParamKeyframe& key : TrackTest::keyframesOf(kTypeA, 2, "pos"))
        keys.append({key.getFrame(), key.getValue().toPoint().x()});
    // Every key frame written lies on the square; none once the pattern no longer fits.
    ASSERT_GE(keys.size(), 2);
    EXPECT_LE(keys.size(), 5);
    for (const auto& key : keys)
        EXPECT_EQ(key.second, 55 + 2 * int(key.first)) << "frame " << key.first;
    EXPECT_LT(kd()->getCurrentFrame(), 10u);
    objects.objects().remove(2);
    view.setCurrentTrack(item, false);
    delete edge;
}

// A contour run: an ellipse on a disc that moves 2 pixels right per frame.
class TrackingContour : public TrackingStage
{
protected:
    void SetUp() override
    {
        openStage(6, [](Int64 aFrame) { return trackRunDisc(aFrame); });
        ellipses = &trackRun().theEllipses;
        ellipses->setScEditor(&view);
        ellipses->setUndoStack(&stack);
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(VnScManipElipse::EllipseObjectType);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::green));
        d->setValue(v, "dispv", QString());
        d->setValue(v, "pos", QPoint(30, 30));
        d->setValue(v, "ep", QPoint(8, 0));
        d->setValue(v, "h", 16.0);
        d->setValue(v, "sh", 0);
        setup.push(new CmdCreateObject(VnScManipElipse::EllipseObjectType, 1,
                                       new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
        item = ellipses->getScObject(1);
        ASSERT_NE(item, nullptr);
        choose(item);
    }

    void TearDown() override
    {
        closeStage();
        // The ellipse goes through the kernel, so that its tool drops the item before the canvas goes.
        setup.undo();
        setup.clear();
        ellipses->setScEditor(nullptr);
        ellipses->setUndoStack(nullptr);
        kd()->setImageSegmented(nullptr);
    }

    static QList<VnParamKeyframe> keys(const char* aName)
    {
        return TrackTest::keyframesOf(VnScManipElipse::EllipseObjectType, 1, aName);
    }

    QUndoStack setup;
    VnScObject* item = nullptr;
    VnScManipElipse* ellipses = nullptr;
};

TEST_F(TrackingContour, AContourRunWritesTheEllipsesShapeAtEveryFrame)
{
    // In contour mode the reference comes from the object's place; without it nothing can start.
    EXPECT_TRUE(panel.thePBStartTracking->isEnabled());
    QTest::mouseClick(panel.theRBPosAndCont, Qt::LeftButton, {}, QPoint(4, panel.theRBPosAndCont->height() / 2));
    ASSERT_TRUE(panel.theRBPosAndCont->isChecked());
    ASSERT_FALSE(tool->getReferenceContour().isEmpty());
    EXPECT_NE(tool->getContourItem(), nullptr);
    EXPECT_TRUE(panel.thePBStartTracking->isEnabled());
    EXPECT_TRUE(tool->getTracker()->isPatternHidden());

    tool->slotStartTracking();
    const QList<VnParamKeyframe> pos = keys("pos");
    ASSERT_EQ(pos.size(), 6);
    for (int f = 0; f < 6; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(pos[f].getFrame(), f);
        EXPECT_NEAR(pos[f].getValue().toPoint().x(), 30 + 2 * f, 1);
        EXPECT_NEAR(pos[f].getValue().toPoint().y(), 30, 1);
    }
    EXPECT_EQ(keys("ep").size(), 6);
    EXPECT_EQ(keys("h").size(), 6);
    EXPECT_TRUE(kd()->getObject(VnScManipElipse::EllipseObjectType, 1)->isAnimated());
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Path tracking");

    // The tracker waits on the ellipse at the last frame, with the reference found there.
    ASSERT_NE(tool->getTracker(), nullptr);
    EXPECT_FALSE(tool->getReferenceContour().isEmpty());
    EXPECT_TRUE(panel.thePBStartTracking->isEnabled());
}

TEST_F(TrackingContour, StartWaitsForAReferenceContourInContourMode)
{
    // No processed frame yet: the object's place gives no reference.
    kd()->setImageSegmented(nullptr);
    QTest::mouseClick(panel.theRBPosAndCont, Qt::LeftButton, {}, QPoint(4, panel.theRBPosAndCont->height() / 2));
    ASSERT_TRUE(panel.theRBPosAndCont->isChecked());
    EXPECT_TRUE(tool->getReferenceContour().isEmpty());
    EXPECT_FALSE(panel.thePBStartTracking->isEnabled());
    EXPECT_EQ(tool->getContourItem(), nullptr);

    // The user finishes editing the search box over the disc: the largest contour inside it
    // becomes the reference, in frame coordinates.
    kd()->setImageSegmented(trackRunDisc(0));
    view.emitSignalCanvasObjectChanged(tool->getTracker());
    ASSERT_FALSE(tool->getReferenceContour().isEmpty());
    const QRect bounds =
        tool->getReferenceContour().calculateBoundingRect().translated(tool->getReferenceContour().getOrigin());
    EXPECT_NEAR(bounds.center().x(), 30, 1);
    EXPECT_NEAR(bounds.center().y(), 30, 1);
    EXPECT_NEAR(bounds.width(), 17, 2);
    EXPECT_TRUE(panel.thePBStartTracking->isEnabled());
    EXPECT_NE(tool->getContourItem(), nullptr);

    // Position tracking needs no contour.
    QTest::mouseClick(panel.theRBPos, Qt::LeftButton, {}, QPoint(4, panel.theRBPos->height() / 2));
    EXPECT_TRUE(tool->getReferenceContour().isEmpty());
    EXPECT_EQ(tool->getContourItem(), nullptr);
    EXPECT_TRUE(panel.thePBStartTracking->isEnabled());
    EXPECT_FALSE(tool->getTracker()->isPatternHidden());
}
