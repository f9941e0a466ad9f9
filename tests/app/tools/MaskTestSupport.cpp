/*
 * Keeps a single Workbench of mask tool, pointer tool, canvas, view and undo stack, made by the
 * first bench() call and destroyed after the last test by a global test environment. MaskFixture
 * calls reset() before each test, then drives the view with mouse and key events, puts masks in
 * through commands on the shared stack, and reads results back from the kernel, from the tool's
 * items or from frames the filter pipe delivered into Workbench::processed.
 */
#include "MaskTestSupport.h"

#include "KernelFixtures.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace MaskTest {

namespace {

// Empty until bench() first runs; the environment's TearDown destroys it.
std::unique_ptr<Workbench> theBench;

// The workbench lives between the first and the last test, inside the application's lifetime.
class WorkbenchEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { theBench.reset(); }
};

// Registered during static initialisation; the test framework takes ownership of the environment.
const ::testing::Environment* const theEnvironment = ::testing::AddGlobalTestEnvironment(new WorkbenchEnvironment);

} // namespace

VnSFKernelData* kd()
{
    return VnSFKernelData::getInstance();
}

const VnKernelObjectDataDescr* descr()
{
    return kd()->getDataDescriptor(kType);
}

// For example (3,-4) gives "(3,-4)".
std::string text(const QPoint& aPoint)
{
    return "(" + std::to_string(aPoint.x()) + "," + std::to_string(aPoint.y()) + ")";
}

// Points are separated by single spaces; an empty polygon gives an empty string.
std::string text(const QPolygon& aPolygon)
{
    std::string points;
    for (const QPoint& point : aPolygon)
        points += (points.empty() ? "" : " ") + text(point);
    return points;
}

// For example {(0,0), (5,0)} gives (0,0) three times and then (5,0) three times, six points in
// all.
QPolygon straight(const QPolygon& aCorners)
{
    QPolygon points;
    for (const QPoint& corner : aCorners)
        points << corner << corner << corner;
    return points;
}

// For example square(2) gives (-2,-2), (2,-2), (2,2), (-2,2).
QPolygon square(int aHalf)
{
    return QPolygon({QPoint(-aHalf, -aHalf), QPoint(aHalf, -aHalf), QPoint(aHalf, aHalf), QPoint(-aHalf, aHalf)});
}

Workbench::Workbench()
{
    // Types are registered and the kernel reset before the view or the tool touches them.
    ViewTest::registerTypes();
    KernelFixtures::resetKernel();
    // With no frame, no scroll bars and the same 120 x 90 size as the canvas, viewport points are
    // canvas points.
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setMaximumAllowedSize(QSize(120, 90));
    view.setCanvas(&canvas);
    view.setUndoStack(&stack);
    view.resize(120, 90);
    pointer.setUndoStack(&stack);
    pointer.setScEditor(&view);
    // As the main window sets the tool up.
    tool.setUndoStack(&stack);
    tool.setScEditor(&view);
    tool.setPointerManipulator(&pointer);
    view.show();
    // Mouse events reach the tool only once the view is exposed.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    // A z of -1000 puts the raw image below every mask.
    imageItem = new VnCanvasImage(VnCanvasImage::DocumentImage, &canvas, &view, nullptr);
    imageItem->setZ(-1000);
    imageItem->show();
    // Frames the tool feeds to the pipeline come back here: nobody else takes them.
    QObject::connect(kd()->getImageFilterPipe(), &VnImageFilterPipe::signalImageProcessed, &view,
                     [this](VnImage* anImage, Int64 aFrame) { processed.emplace_back(aFrame, anImage); });
}

Workbench::~Workbench()
{
    // Commands are dropped and the grab released first; the tool's map is emptied after its items
    // are deleted, so it holds none of the deleted pointers.
    stack.clear();
    view.setMouseGrabber(nullptr, false);
    for (VnScObject* item : tool.items())
        delete item;
    tool.items().clear();
}

// The steps clear the old state before the kernel reset, then give the kernel a fresh 120 x 90,
// 3-channel image filled black, restore the view's identity transform and zero scroll, and clear
// the manipulators' shared static values.
void Workbench::reset()
{
    processed.clear();
    stack.clear();
    view.setMouseGrabber(nullptr, false);
    view.setCurrentTrack(nullptr, false);
    view.clearSelection();
    for (VnScObject* item : tool.items())
        delete item;
    tool.items().clear();
    KernelFixtures::resetKernel();
    VnSFKernelData* store = kd();
    // Input may have been blocked by the last test.
    store->getImageFilterPipe()->blockInput(false);
    store->setImage(new VnImage(120, 90, 3));
    store->getImage()->fillColor(0, 0, 0, true);
    imageItem->setImage(VnCanvasImage::DocumentImage, nullptr);
    store->setCurrentZoom(1.0);
    store->setMaskInverted(false);
    store->setMaskAnimated(false);
    view.setWorldMatrix(QTransform());
    view.setContentsPos(0, 0);
    VnScManipulator::theLastUsedValueName.clear();
    VnScManipulator::theCurrentViewAnimated = false;
    VnAppSettings::theGridColor = gridColor;
    // Back to the colour the tool starts with (no mask has that index).
    tool.slotObjectColorChangedInKernel(kType, -1, gridColor);
    tool.slotShowMasks(true);
    // The button's toggle leaves the tool idle, ready to start a mask.
    if (view.getManipulator() != &tool)
        tool.getToolButton()->click();
    else
        tool.slotToolButtonToggled(true);
}

Workbench& bench()
{
    // The first caller is a fixture's initialiser for w, so the application exists by then.
    if (!theBench)
        theBench = std::make_unique<Workbench>();
    return *theBench;
}

void MaskFixture::SetUp()
{
    w.reset();
    // A test starts only with the mask tool current and no outline in progress.
    ASSERT_EQ(view.getManipulator(), &tool);
    ASSERT_TRUE(tool.isDrawingFinished());
}

void MaskFixture::TearDown()
{
    // A grab left by a failed test would send the next test's events to the old item.
    if (view.getMouseGrabber())
        view.setMouseGrabber(nullptr, false);
}

void MaskFixture::press(const QPoint& aPoint, Qt::MouseButton aButton, Qt::KeyboardModifiers aModifiers)
{
    QTest::mousePress(view.viewport(), aButton, aModifiers, aPoint);
    // theHeld gives later moves their buttons: pressing Left then Right holds both, and releasing
    // Left leaves Right.
    theHeld |= aButton;
}

void MaskFixture::release(const QPoint& aPoint, Qt::MouseButton aButton, Qt::KeyboardModifiers aModifiers)
{
    QTest::mouseRelease(view.viewport(), aButton, aModifiers, aPoint);
    theHeld &= ~Qt::MouseButtons(aButton);
}

void MaskFixture::move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers)
{
    // Sent directly: the test library's moves carry no modifiers.
    QMouseEvent event(QEvent::MouseMove, QPointF(aPoint), QPointF(view.viewport()->mapToGlobal(aPoint)), Qt::NoButton,
                      theHeld, aModifiers);
    QApplication::sendEvent(view.viewport(), &event);
}

void MaskFixture::click(const QPoint& aPoint, Qt::MouseButton aButton, Qt::KeyboardModifiers aModifiers)
{
    press(aPoint, aButton, aModifiers);
    release(aPoint, aButton, aModifiers);
}

void MaskFixture::leaveView()
{
    QEvent leave(QEvent::Leave);
    // Sent to the view itself rather than to its viewport.
    QApplication::sendEvent(&view, &leave);
}

void MaskFixture::keyRelease(Qt::Key aKey, Qt::KeyboardModifiers aModifiers)
{
    QTest::keyRelease(&view, aKey, aModifiers);
}

void MaskFixture::drawMask(const QList<QPoint>& anAnchors)
{
    // anAnchors must not be empty, since last() needs an element.
    for (const QPoint& anchor : anAnchors)
        click(anchor);
    // The right click is one point down and right of the last anchor: for a last anchor (30,10) it
    // lands at (31,11).
    click(anAnchors.last() + QPoint(1, 1), Qt::RightButton);
}

void MaskFixture::createMask(int anIndex, const QPoint& aPos, const QPolygon& anOutline, bool aClosed,
                             const QColor& aColor)
{
    const VnKernelObjectDataDescr* d = descr();
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", true);
    d->setValue(v, "col", aColor);
    d->setValue(v, "dispv", QString());
    d->setValue(v, "cl", aClosed);
    d->setValue(v, "pts", straight(anOutline));
    // "pts" holds three points per corner, while "nst" holds one default node state per corner.
    d->setValue(v, "nst", VnScManipMask::nodesToByteArray(QVector<NodeState>(anOutline.size())));
    d->setValue(v, "pos", aPos);
    // The command on the shared stack makes the kernel object; anOutline is stored relative to
    // aPos.
    stack.push(new CmdCreateObject(kType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
}

void MaskFixture::animate(int anIndex, const QList<std::tuple<qint64, QPoint, QPolygon>>& aKeys)
{
    const VnKernelObjectDataDescr* d = descr();
    // Animation is switched on before any key frame is set.
    stack.push(new CmdSwitchAnimation(kType, anIndex, true));
    for (const auto& [frame, pos, outline] : aKeys) {
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setKeyframe(values, "pos", frame, pos);
        d->setKeyframe(values, "pts", frame, QVariant::fromValue(straight(outline)));
        // One change command per key frame, each setting "pos" and the straightened "pts" at that
        // frame.
        stack.push(new CmdChangeObject(kType, anIndex, values, false));
    }
}

QList<qint64> MaskFixture::framesBefore(qint64 aMarker)
{
    // The pipeline drops a finished frame with too many others ahead of it: the marker waits for
    // the frames on their way (delivered at the pipeline's pace) to be out.
    VnImageFilterPipe* pipe = kd()->getImageFilterPipe();
    // Waits up to 20 s for the pipe to have no tickets before sending the marker.
    EXPECT_TRUE(QTest::qWaitFor([pipe] { return pipe->getTicketStates().isEmpty(); }, 20000));
    auto* marker = new VnImage(4, 3, 3);
    marker->fillColor(0, 0, 0, true);
    if (!pipe->pushImageToInput(marker, aMarker, true)) {
        // A refused marker is deleted here; an accepted one is not, and comes back owned by
        // processed.
        delete marker;
        ADD_FAILURE() << "the pipeline refused the marker";
        return {};
    }
    const auto arrived = [&] {
        return std::any_of(w.processed.cbegin(), w.processed.cend(),
                           [aMarker](const auto& aFrame) { return aFrame.first == aMarker; });
    };
    EXPECT_TRUE(QTest::qWaitFor(arrived, 20000)) << "marker " << aMarker;
    QList<qint64> frames;
    // Collects from the start of w.processed, which reset() empties, up to the first entry
    // carrying aMarker.
    for (const auto& frame : w.processed) {
        if (frame.first == aMarker)
            break;
        frames << frame.first;
    }
    return frames;
}

QVariant MaskFixture::value(int anIndex, const char* aName) const
{
    // The value the kernel currently holds for the object's field.
    return KernelFixtures::currentValue(kType, anIndex, aName);
}

VnKernelObjectData* MaskFixture::object(int anIndex) const
{
    return kd()->getObject(kType, anIndex);
}

QPolygon MaskFixture::anchors(const VnScMask* anItem)
{
    QPolygon result;
    // A null item gives an empty polygon.
    for (int i = 0; anItem && i < anItem->nodeCount(); ++i)
        result << anItem->getNode(i).anchor();
    return result;
}

} // namespace MaskTest
