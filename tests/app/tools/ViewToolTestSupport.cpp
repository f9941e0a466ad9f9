/*
 * Keeps one shared workbench for the viewport tool tests, plus the fixture helpers that drive it.
 * bench() builds the workbench on first use, and a test environment destroys it after the last
 * test. The constructor wires the tools and the shown view to one undo stack. reset() empties
 * stack, selection, current view and kernel, deletes the tool's items, installs a fresh black
 * image at zoom 1 and makes the viewport tool current. The fixture helpers push kernel commands
 * onto that same stack and send mouse events to the view's viewport, so every change a test makes
 * can be undone.
 */
#include "ViewToolTestSupport.h"

#include "KernelFixtures.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScMask.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace ViewToolTest {

namespace {

// The single workbench, filled lazily by bench() and emptied by the environment's TearDown.
std::unique_ptr<Workbench> theViewBench;

// The workbench lives between the first and the last test, inside the application's lifetime.
class ViewBenchEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { theViewBench.reset(); }
};

// Registered while statics are initialised, so that gtest (which owns the environment) calls
// TearDown once, after the last test.
const ::testing::Environment* const theViewEnvironment = ::testing::AddGlobalTestEnvironment(new ViewBenchEnvironment);

} // namespace

VnSFKernelData* kd()
{
    return VnSFKernelData::getInstance();
}

// The descriptor of the viewport type; createViewport and animate build their keyframe vectors
// from it.
const VnKernelObjectDataDescr* descr()
{
    return kd()->getDataDescriptor(kType);
}

// Test types are registered and the kernel reset before any tool is attached to the view.
Workbench::Workbench()
{
    ViewTest::registerTypes();
    KernelFixtures::resetKernel();
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setMaximumAllowedSize(QSize(kImageWidth, kImageHeight));
    view.setCanvas(&canvas);
    view.setUndoStack(&stack);
    // Sized to the image so that, with no frame and no scroll bars, viewport points equal canvas
    // points at zoom 1.
    view.resize(kImageWidth, kImageHeight);
    pointer.setUndoStack(&stack);
    pointer.setScEditor(&view);
    objectPointer.setUndoStack(&stack);
    objectPointer.setScEditor(&view);
    // As the main window sets the tools up.
    for (VnScManipulator* t : std::initializer_list<VnScManipulator*>{&tool, &mask}) {
        t->setUndoStack(&stack);
        t->setScEditor(&view);
    }
    // The mask tool gets the test pointer tool, not objectPointer.
    mask.setPointerManipulator(&pointer);
    view.show();
    // A failure here is recorded against whichever test first calls bench().
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
}

// Members die in reverse order, so the view goes before the stack; clearing the stack first
// destroys its commands while the view and tools still exist.
Workbench::~Workbench()
{
    stack.clear();
    view.setMouseGrabber(nullptr, false);
}

void Workbench::reset()
{
    stack.clear();
    view.setMouseGrabber(nullptr, false);
    view.setCurrentTrack(nullptr, false);
    view.clearSelection();
    // Without a current view, so that removing every object takes every item.
    tool.slotResetView();
    // Cleared again after the view reset, so that nothing left on the stack carries into the next
    // test.
    stack.clear();
    KernelFixtures::resetKernel();
    // The kernel reset does not remove the tool's items, so they are deleted by hand and the map
    // emptied.
    for (VnScObject* item : tool.items())
        delete item;
    tool.items().clear();
    VnSFKernelData* store = kd();
    // Nobody takes the pipeline's results here (the mask tool runs the main image through it).
    store->getImageFilterPipe()->blockInput(true);
    // A new 3-channel image the size of the workbench, filled black, replaces the previous test's
    // image.
    store->setImage(new VnImage(kImageWidth, kImageHeight, 3));
    store->getImage()->fillColor(0, 0, 0, true);
    store->setCurrentZoom(1.0);
    view.setWorldMatrix(QTransform());
    view.setContentsPos(0, 0);
    // A static shared by every manipulator, so it is set back here.
    VnScManipulator::theCurrentViewAnimated = false;
    // The tests compare drawn grid pixels against this workbench colour.
    VnAppSettings::theGridColor = gridColor;
    // The viewport tool is made current through its tool button, and only when another tool holds
    // the view.
    if (view.getManipulator() != &tool)
        tool.getToolButton()->click();
    // Lets queued events from the reset run before the test starts.
    QCoreApplication::processEvents();
}

Workbench& bench()
{
    if (!theViewBench)
        theViewBench = std::make_unique<Workbench>();
    return *theViewBench;
}

void ViewToolFixture::SetUp()
{
    // SetUp fails early if reset() did not leave the viewport tool current with no current view.
    w.reset();
    ASSERT_EQ(view.getManipulator(), &tool);
    ASSERT_EQ(tool.getCurrentView(), nullptr);
}

void ViewToolFixture::press(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers)
{
    QTest::mousePress(view.viewport(), Qt::LeftButton, aModifiers, aPoint);
    theHeld = Qt::LeftButton;
    // The tool moves the pointer to the new viewport's corner: that move arrives here, before the
    // test's own.
    QCoreApplication::processEvents();
}

// theHeld supplies the buttons, so a move between press and release reads as a drag.
void ViewToolFixture::move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers)
{
    // Sent directly: the test library's moves carry no modifiers.
    QMouseEvent event(QEvent::MouseMove, QPointF(aPoint), QPointF(view.viewport()->mapToGlobal(aPoint)), Qt::NoButton,
                      theHeld, aModifiers);
    QApplication::sendEvent(view.viewport(), &event);
}

void ViewToolFixture::release(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers)
{
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, aModifiers, aPoint);
    theHeld = Qt::NoButton;
}

// One CmdCreateObject on the workbench stack, so the creation is a single undo step.
void ViewToolFixture::createViewport(int anIndex, const QPoint& aPos, int aWidth, int aHeight, bool aVisible)
{
    const VnKernelObjectDataDescr* d = descr();
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", aVisible);
    d->setValue(v, "col", QColor(Qt::blue));
    d->setValue(v, "pos", aPos);
    d->setValue(v, "width", aWidth);
    d->setValue(v, "height", aHeight);
    stack.push(new CmdCreateObject(kType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
}

// The animation is switched on before any key is set, and each key is its own CmdChangeObject. Two
// keys therefore add three commands.
void ViewToolFixture::animate(int anIndex, const QList<std::tuple<qint64, QPoint>>& aKeys)
{
    const VnKernelObjectDataDescr* d = descr();
    stack.push(new CmdSwitchAnimation(kType, anIndex, true));
    for (const auto& [frame, pos] : aKeys) {
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setKeyframe(values, "pos", frame, pos);
        stack.push(new CmdChangeObject(kType, anIndex, values, false));
    }
}

// The mask is always created under index 1, which is where maskCentre looks.
void ViewToolFixture::createMask(const QPoint& aPos)
{
    const int type = VnScManipMask::MaskObjectType;
    const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(type);
    QPolygon points;
    // Each corner goes in three times, giving four nodes whose points coincide.
    for (const QPoint& corner : {QPoint(-5, -5), QPoint(5, -5), QPoint(5, 5), QPoint(-5, 5)})
        points << corner << corner << corner;
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", true);
    d->setValue(v, "col", QColor(Qt::red));
    d->setValue(v, "dispv", QString());
    d->setValue(v, "cl", true);
    d->setValue(v, "pts", QVariant::fromValue(points));
    d->setValue(v, "nst", VnScManipMask::nodesToByteArray(QVector<NodeState>(4)));
    d->setValue(v, "pos", aPos);
    stack.push(new CmdCreateObject(type, 1, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
}

// The midpoint of opposite corners 0 and 2. If those anchors are (95,75) and (105,85), the result
// is (100,80).
QPoint ViewToolFixture::maskCentre() const
{
    const VnScMask* item = w.mask.getMask(1);
    // A far-off point instead of a crash when the mask is missing or malformed, so the test's
    // comparison fails.
    if (!item || item->nodeCount() != 4)
        return QPoint(-1000, -1000);
    return (item->getNode(0).anchor() + item->getNode(2).anchor()) / 2;
}

// The values read at the current frame.
std::tuple<QPoint, int, int> ViewToolFixture::stored(int anIndex) const
{
    return {KernelFixtures::currentValue(kType, anIndex, "pos").toPoint(),
            KernelFixtures::currentValue(kType, anIndex, "width").toInt(),
            KernelFixtures::currentValue(kType, anIndex, "height").toInt()};
}

// The image's region of interest, as the kernel stores it.
QRect ViewToolFixture::region() const
{
    return kd()->getImage()->getQRoi();
}

VnKernelObjectData* ViewToolFixture::object(int anIndex) const
{
    return kd()->getObject(kType, anIndex);
}

} // namespace ViewToolTest
