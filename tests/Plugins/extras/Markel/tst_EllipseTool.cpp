/*
 * Tests the ellipse and rectangle tool on the shared workbench. It drives the tool through real
 * mouse events on the view, kernel commands, signal-centre signals and stored XML objects, and
 * checks both the kernel values and the tool's items on the canvas. Each test starts from the
 * fixture's reset, and tests that loop over cases call w.reset() again for each one, since objects
 * and commands from one case would otherwise change the indexes and stack counts of the next.
 * Positions are canvas points at zoom 1 unless a region of interest moves the origin.
 */
#include "EllipseTestSupport.h"
#include "KernelFixtures.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace EllipseTest;

namespace {

// The items of the tool's type on the canvas, whether the tool holds them or not.
int itemsOnCanvas(const MyQCanvas& aCanvas)
{
    // Counts by item type rather than through the tool's map, so an item the tool has dropped but
    // left on the canvas still shows up.
    int count = 0;
    for (QGraphicsItem* item : aCanvas.items())
        count += item->type() == kType ? 1 : 0;
    return count;
}

// chooseShape asserts after the click, so a button that failed to switch the shape or take over
// the view stops the test there.
class Tool : public EllipseFixture
{
protected:
    // Makes the drawn shape a rectangle (aShape 1) or an ellipse by the tool's buttons.
    void chooseShape(int aShape)
    {
        (aShape == 1 ? tool.getRectangleButton() : tool.getToolButton())->click();
        ASSERT_EQ(tool.getRectangleMode(), aShape);
        ASSERT_EQ(view.getManipulator(), &tool);
    }
};

} // namespace

// In ellipse mode the centre x is the press x, ep.x is the horizontal drag and h is the vertical
// drag, so (100,100) to (110,130) gives pos (100,115), ep (10,0) and h 30, which is a width of 20.
// A rectangle is centred between the two points with half its width in ep. In the "back to too
// short" case, the move through (110,130) leaves its shape in place when the final point is
// refused.
TEST_F(Tool, DragsMakeOneCreationStepWithTheShapesValuesOrNothing)
{
    const struct
    {
        const char* what;
        int shape;
        QPoint from, to;
        Qt::KeyboardModifiers modifiers;
        QList<QPoint> via;
        bool created;
        QPoint pos, ep;
        double h;
    } cases[] = {
        // clang-format off
        {"ellipse",                        0, {100, 100}, {110, 130}, Qt::NoModifier,  {},           true,  {100, 115}, {10, 0}, 30},
        {"rectangle, up and left",         1, {100, 100}, {80, 90},   Qt::NoModifier,  {},           true,  {90, 95},   {10, 0}, 10},
        {"ellipse with Alt: a circle",     0, {100, 100}, {106, 130}, Qt::AltModifier, {},           true,  {100, 115}, {15, 0}, 30},
        {"rectangle with Alt: a square",   1, {100, 100}, {130, 110}, Qt::AltModifier, {},           true,  {115, 115}, {15, 0}, 30},
        {"flat ellipse: axis y truncated", 0, {100, 100}, {120, 95},  Qt::NoModifier,  {},           true,  {100, 97},  {20, 0}, 5},
        {"back to too short: last shape",  0, {100, 100}, {102, 131}, Qt::NoModifier,  {{110, 130}}, true,  {100, 115}, {10, 0}, 30},
        {"ellipse 4 across: too short",    0, {100, 100}, {104, 140}, Qt::NoModifier,  {},           false, {},         {},      0},
        {"rectangle 9 across: too short",  1, {100, 100}, {109, 140}, Qt::NoModifier,  {},           false, {},         {},      0},
        {"a click",                        1, {100, 100}, {100, 100}, Qt::NoModifier,  {},           false, {},         {},      0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        chooseShape(c.shape);
        drag(c.from, c.to, c.modifiers, c.via);
        // After the release no drag is in progress, whether an object was made or not.
        EXPECT_EQ(tool.drawnObject(), nullptr);
        // A refused drag leaves no command, no item in the tool or on the canvas, and no current
        // track.
        if (!c.created) {
            EXPECT_EQ(stack.count(), 0);
            EXPECT_TRUE(tool.items().isEmpty());
            EXPECT_EQ(itemsOnCanvas(w.canvas), 0) << "the discarded item is gone";
            EXPECT_EQ(view.getCurrentTrack(), nullptr);
            continue;
        }
        // The only object so far gets index 1. Its colour is the grid colour that resetAround
        // wrote into the settings, and its display value is empty because the reset cleared the
        // last used value name.
        ASSERT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Create object");
        ASSERT_NE(tool.item(1), nullptr);
        EXPECT_EQ(value(1, "pos"), c.pos);
        EXPECT_EQ(value(1, "ep"), c.ep);
        EXPECT_EQ(value(1, "h"), c.h);
        EXPECT_EQ(value(1, "sh"), c.shape);
        EXPECT_EQ(value(1, "vis"), true);
        EXPECT_EQ(value(1, "col"), w.gridColor);
        EXPECT_EQ(value(1, "dispv"), QString());
        EXPECT_FALSE(object(1)->isAnimated());
        EXPECT_EQ(tool.item(1)->getShape(), c.shape);
        EXPECT_EQ(tool.item(1)->getName(), "1");
        EXPECT_EQ(view.getCurrentTrack(), tool.item(1));
        EXPECT_TRUE(tool.item(1)->isActive());
        EXPECT_EQ(itemsOnCanvas(w.canvas), 1);
    }
}

// The label uses the last chosen value name. "20.00pix" is the width: ep.x of 10, doubled.
TEST_F(Tool, NewObjectsShowTheLastChosenValue)
{
    VnScManipulator::theLastUsedValueName = "Width";
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseEvent(QTest::MouseMove, view.viewport(), Qt::NoButton, Qt::NoModifier, QPoint(110, 130));
    // While drawing, the label measures the item.
    ASSERT_NE(tool.drawnObject(), nullptr);
    EXPECT_EQ(tool.drawnObject()->getDisplayValue(), "20.00pix");
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(110, 130));
    EXPECT_EQ(value(1, "dispv"), "Width");
    EXPECT_EQ(tool.item(1)->getLabelText(), " 1 <20.00pix> ");
}

// "Height" is chosen so that the redone item's label shows h, 30. After redo, the item is rebuilt
// from the kernel with its axis running from pos - ep (90,115) to pos + ep (110,115).
TEST_F(Tool, UndoRemovesTheDrawnObjectAndRedoBringsItBack)
{
    VnScManipulator::theLastUsedValueName = "Height";
    drag(QPoint(100, 100), QPoint(110, 130));
    ASSERT_NE(tool.item(1), nullptr);
    stack.undo();
    EXPECT_EQ(tool.item(1), nullptr);
    EXPECT_EQ(object(1), nullptr);
    EXPECT_EQ(itemsOnCanvas(w.canvas), 0);

    stack.redo();
    VnScElipse* item = tool.item(1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tool.items().size(), 1);
    EXPECT_EQ(text(item->getAxisStart()), text(QPoint(90, 115)));
    EXPECT_EQ(text(item->getAxisEnd()), text(QPoint(110, 115)));
    EXPECT_DOUBLE_EQ(item->getExtent(), 30.0);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->getColor(), w.gridColor);
    EXPECT_EQ(item->getDisplayValue(), "30.00pix") << "the label keeps its value";
}

// Hiding writes vis false to the kernel, so undoing the removal brings the object back from those
// values still hidden.
TEST_F(Tool, ARemovedHiddenObjectComesBackHidden)
{
    createObject(1, QPoint(100, 100), QPoint(20, 0), 30);
    tool.showScObject(tool.item(1), false);
    tool.removeScObject(tool.item(1));
    stack.undo();
    ASSERT_NE(tool.item(1), nullptr);
    EXPECT_FALSE(tool.item(1)->isVisible());
    EXPECT_EQ(value(1, "vis"), false);
}

// Gaps are not reused: existing {1, 2, 5} gives 6, not 3.
TEST_F(Tool, NewIndexIsOneAboveTheLargest)
{
    const struct
    {
        QList<int> existing;
        int next;
    } cases[] = {{{}, 1}, {{1, 2, 5}, 6}, {{1, 2}, 3}, {{4}, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        w.reset();
        for (int index : c.existing)
            createObject(index, QPoint(100, 100), QPoint(20, 0), 30);
        ASSERT_EQ(tool.items().keys(), c.existing);
        drag(QPoint(300, 300), QPoint(320, 330));
        EXPECT_NE(tool.item(c.next), nullptr);
        EXPECT_NE(object(c.next), nullptr);
    }
}

// The origin is the region's corner clipped to the image, so (-20,30) gives (0,30), and a region
// wholly outside the image gives (0,0). Kernel positions are canvas points plus this origin, in
// both directions.
TEST_F(Tool, FrameValuesAreCanvasPointsPlusTheClippedRegionCorner)
{
    const struct
    {
        const char* what;
        QRect region;
        QPoint origin;
    } cases[] = {
        {"whole image", QRect(), {0, 0}},
        {"inside", {200, 100, 300, 200}, {200, 100}},
        {"out to the left", {-20, 30, 300, 200}, {0, 30}},
        {"out to the left and the top", {-20, -10, 300, 200}, {0, 0}},
        {"wholly outside", {700, 500, 50, 50}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        kd()->getImage()->setQRoi(c.region);
        EXPECT_EQ(tool.origin(), c.origin);
        // Drawn with its centre at canvas (50, 50).
        drag(QPoint(50, 40), QPoint(60, 60));
        EXPECT_EQ(value(1, "pos"), QPoint(50, 50) + c.origin);
        // Kernel values come back to the same canvas points.
        createObject(2, QPoint(50, 50) + c.origin, QPoint(10, 0), 20);
        EXPECT_EQ(text(tool.item(2)->getAxisStart()), text(QPoint(40, 50)));
        EXPECT_EQ(text(tool.item(2)->getAxisEnd()), text(QPoint(60, 50)));
    }
}

// Item 1 is static and item 2 is animated. After moving each item by (10,5) and emitting the
// change signal, there is one "Change object" command per item. Item 1's width 2·20 = 40 shows as
// "40.00pix" because its value name is "Width".
TEST_F(Tool, EditsChangeDefaultsOfStaticObjectsAndKeyFramesOfAnimatedOnes)
{
    createObject(1, QPoint(100, 100), QPoint(20, 0), 30, 1, "Width");
    createObject(2, QPoint(300, 300), QPoint(20, 0), 30);
    animate(2, {{0, QPoint(300, 300)}});
    CmdChangeFrame(12).redo();
    const int before = stack.count();

    for (int index : {1, 2}) {
        VnScElipse* item = tool.item(index);
        item->moveObjectBy(QPoint(10, 5));
        emit view.signalCanvasObjectChanged(item);
    }
    ASSERT_EQ(stack.count(), before + 2);
    EXPECT_EQ(stack.text(before), "Change object");

    // The static object: new defaults, shape and visibility untouched.
    EXPECT_EQ(value(1, "pos"), QPoint(110, 105));
    EXPECT_EQ(value(1, "ep"), QPoint(20, 0));
    EXPECT_EQ(value(1, "sh"), 1);
    EXPECT_EQ(descr()->getAnimation(object(1), "pos").size(), 1);
    EXPECT_EQ(tool.item(1)->getDisplayValue(), "40.00pix");

    // The animated object: a key frame at frame 12, its default and frame 0 as they were.
    const QList<VnParamKeyframe>& keys = descr()->getAnimation(object(2), "pos");
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[0].getValue().toPoint(), QPoint(300, 300));
    EXPECT_EQ(keys[1].getFrame(), 0);
    EXPECT_EQ(keys[2].getFrame(), 12);
    EXPECT_EQ(keys[2].getValue().toPoint(), QPoint(310, 305));

    stack.undo();
    EXPECT_EQ(descr()->getAnimation(object(2), "pos").size(), 2);
    // Undo drops frame 12, and the item goes back to frame 0's (300,300), so its axis starts at
    // 300 - 20 = 280.
    EXPECT_EQ(text(tool.item(2)->getAxisStart()), text(QPoint(280, 300))) << "the item follows the undo";

    // Objects of other tools are not the tool's business.
    ViewTest::RectObject foreign(ViewTest::kTypeA, &w.pointer, &w.canvas, &view, QRect(0, 0, 5, 5));
    const int count = stack.count();
    emit view.signalCanvasObjectChanged(&foreign);
    EXPECT_EQ(stack.count(), count);
}

// Only the widths set the scale. 640 to 1280 doubles the values even though the height grows by
// 1.5, and a zero width on either side leaves them unchanged. Halves round up: for 640 to 960,
// -15·1.5 = -22.5 becomes -22 and 101·1.5 = 151.5 becomes 152. Object 2's key frame at frame 5
// keeps (10,10).
TEST_F(Tool, CameraResolutionScalesTheDefaultsByTheWidthsHalvesUp)
{
    const struct
    {
        QSize from, to;
        QPoint pos1, ep1;
        double h1;
        QPoint pos2, ep2;
        double h2;
    } cases[] = {
        {{640, 480}, {1280, 720}, {200, 100}, {40, -30}, 60, {202, -6}, {22, -10}, 42},
        {{640, 480}, {960, 720}, {150, 75}, {30, -22}, 45, {152, -4}, {17, -7}, 31.5},
        {{0, 480}, {960, 720}, {100, 50}, {20, -15}, 30, {101, -3}, {11, -5}, 21},
        {{640, 480}, {0, 0}, {100, 50}, {20, -15}, 30, {101, -3}, {11, -5}, 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 to %2").arg(c.from.width()).arg(c.to.width()).toStdString());
        w.reset();
        createObject(1, QPoint(100, 50), QPoint(20, -15), 30);
        createObject(2, QPoint(101, -3), QPoint(11, -5), 21);
        animate(2, {{5, QPoint(10, 10)}});
        const int commands = stack.count();
        VnSFSignalCenter::getInstance()->emitSignalCurentResChangedByCamera(c.from, c.to);
        EXPECT_EQ(stack.count(), commands) << "no undo step";
        const VnParamKeyframeVector one = object(1)->getDefaultKeyframes();
        const VnParamKeyframeVector two = object(2)->getDefaultKeyframes();
        EXPECT_EQ(descr()->getValue(one, "pos"), c.pos1);
        EXPECT_EQ(descr()->getValue(one, "ep"), c.ep1);
        EXPECT_EQ(descr()->getValue(one, "h"), c.h1);
        EXPECT_EQ(descr()->getValue(two, "pos"), c.pos2);
        EXPECT_EQ(descr()->getValue(two, "ep"), c.ep2);
        EXPECT_EQ(descr()->getValue(two, "h"), c.h2);
        // Key frames keep their values; every item shows the defaults.
        EXPECT_EQ(descr()->getAnimation(object(2), "pos").last().getValue().toPoint(), QPoint(10, 10));
        EXPECT_EQ(text(tool.item(1)->getAxisStart()), text(c.pos1 - c.ep1));
        if (c.from.width() > 0 && c.to.width() > 0) {
            EXPECT_EQ(text(tool.item(2)->getAxisEnd()), text(c.pos2 + c.ep2));
        }
    }
}

namespace {

// A stored object as the image metadata holds it; points are packed as two 16-bit halves.
QString storedObject(int anIndex, const QPoint& aPos, const QPoint& anEnd, const QString& anExtent,
                     const QString& aSkipped = QString())
{
    // Each coordinate is masked to 16 bits with x in the low half, so negative values wrap:
    // (30,-4) packs to 0xFFFC·65536 + 30.
    auto packed = [](const QPoint& p) { return QString::number(uint(p.x() & 0xFFFF) + uint(p.y() & 0xFFFF) * 65536u); };
    const QList<QPair<QString, QString>> values = {
        {"vis", "1"},          {"col", "4278255360"}, {"dispv", "Area"}, {"pos", packed(aPos)},
        {"ep", packed(anEnd)}, {"h", anExtent},       {"sh", "1"}};
    QString xml = QString("<Object index=\"%1\" anim=\"0\">").arg(anIndex);
    for (const auto& value : values) {
        if (value.first != aSkipped)
            xml += QString("<%1><KF F=\"-1\" V=\"%2\"/></%1>").arg(value.first, value.second);
    }
    return xml + "</Object>";
}

QDomElement element(QDomDocument& aDocument, const QString& anXml)
{
    aDocument.setContent(anXml);
    return aDocument.documentElement();
}

} // namespace

// Stored indexes are ignored. With 1 and 4 already present, the two loads get 5 and 6, each
// through a "Create object" command. The area label for rectangle shape 1 is the axis length
// sqrt(60² + 8²) ≈ 60.53 times h 25, which gives 1513.27.
TEST_F(Tool, StoredObjectsGetFreshIndexes)
{
    createObject(1, QPoint(100, 100), QPoint(20, 0), 30);
    createObject(4, QPoint(100, 100), QPoint(20, 0), 30);
    const int before = stack.count();
    for (int i = 0; i < 2; ++i) {
        QDomDocument document;
        kd()->createObjectDataFromXML(kType, element(document, storedObject(1, QPoint(200, 150), QPoint(30, -4), "25")),
                                      nullptr);
    }
    EXPECT_EQ(tool.items().keys(), (QList<int>{1, 4, 5, 6}));
    ASSERT_EQ(stack.count(), before + 2);
    EXPECT_EQ(stack.text(before), "Create object");
    for (int index : {5, 6}) {
        SCOPED_TRACE(index);
        VnScElipse* item = tool.item(index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(text(item->getAxisStart()), text(QPoint(170, 154)));
        EXPECT_EQ(text(item->getAxisEnd()), text(QPoint(230, 146)));
        EXPECT_DOUBLE_EQ(item->getExtent(), 25.0);
        EXPECT_EQ(item->getShape(), 1);
        EXPECT_EQ(item->getColor(), QColor(0, 255, 0));
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(item->getDisplayValue(), "1513.27pix²");
        EXPECT_EQ(value(index, "dispv"), "Area");
    }
    EXPECT_TRUE(takeLog().isEmpty());
}

// Each damaged object must log exactly one message naming the stored index 3, and add no item and
// no command. After that, a good object loads. The store is empty after the reset, so that object
// gets index 1 and not its stored 4, and an extent of 0 is accepted.
TEST_F(Tool, DamagedStoredObjectsAreRefusedWithAnErrorAndTheOthersLoad)
{
    const struct
    {
        const char* what;
        QString xml;
        const char* message;
    } cases[] = {
        {"no extent", storedObject(3, QPoint(200, 150), QPoint(30, 0), "25", "h"), "\"h\" is missing"},
        {"no position", storedObject(3, QPoint(200, 150), QPoint(30, 0), "25", "pos"), "\"pos\" is missing"},
        {"no shape", storedObject(3, QPoint(200, 150), QPoint(30, 0), "25", "sh"), "\"sh\" is missing"},
        {"huge extent", storedObject(3, QPoint(200, 150), QPoint(30, 0), "1e300"), "not a size"},
        {"negative extent", storedObject(3, QPoint(200, 150), QPoint(30, 0), "-5"), "not a size"},
        {"damaged key frame",
         storedObject(3, QPoint(200, 150), QPoint(30, 0), "25")
             .replace("<h><KF F=\"-1\" V=\"25\"/>", "<h><KF F=\"-1\" V=\"25\"/><KF F=\"7\" V=\"-1e300\"/>"),
         "not a size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        QDomDocument document;
        kd()->createObjectDataFromXML(kType, element(document, c.xml), nullptr);
        EXPECT_TRUE(tool.items().isEmpty());
        EXPECT_EQ(stack.count(), 0);
        const QStringList log = takeLog();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log.first().contains("Stored ellipse or rectangle 3 not loaded")) << log.first().toStdString();
        EXPECT_TRUE(log.first().contains(c.message)) << log.first().toStdString();

        // The next object of the same file loads.
        QDomDocument good;
        kd()->createObjectDataFromXML(kType, element(good, storedObject(4, QPoint(200, 150), QPoint(30, 0), "0")),
                                      nullptr);
        EXPECT_EQ(tool.items().keys(), QList<int>{1});
    }
}

// The kernel's object reader gives "nan" and "inf" no number's place: they read as 0, a flat ellipse
// the user sees and can correct, not a value that would poison every area and length.
TEST_F(Tool, StoredExtentThatIsNoNumberLoadsAsAFlatEllipse)
{
    for (const char* extent : {"nan", "inf", "-inf"}) {
        SCOPED_TRACE(extent);
        w.reset();
        QDomDocument document;
        kd()->createObjectDataFromXML(
            kType, element(document, storedObject(3, QPoint(200, 150), QPoint(30, 0), extent)), nullptr);
        ASSERT_EQ(tool.items().keys(), QList<int>{1});
        EXPECT_DOUBLE_EQ(tool.item(1)->getExtent(), 0.0);
        EXPECT_TRUE(takeLog().isEmpty());
    }
}

// Clicking an already checked rectangle button keeps it checked. While another tool holds the
// mouse grab, the click is refused and the shape stays 0. After another tool has been chosen,
// makeCurrent selects the shape chosen last, which may happen later, hence the wait.
TEST_F(Tool, RectangleButtonSwitchesTheShapeAndStaysChecked)
{
    QToolButton* ellipse = tool.getToolButton();
    QToolButton* rectangle = tool.getRectangleButton();
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->parentWidget(), &w.bar);
    EXPECT_EQ(rectangle->objectName(), "manipulator button");
    EXPECT_EQ(rectangle->minimumSize(), QSize(35, 35));
    EXPECT_EQ(rectangle->toolTip(), "Rectangle tool");
    EXPECT_EQ(ellipse->toolTip(), "Ellipse tool");
    EXPECT_FALSE(rectangle->icon().isNull());
    EXPECT_FALSE(tool.getCursor().pixmap().isNull());

    rectangle->click();
    EXPECT_TRUE(rectangle->isChecked());
    EXPECT_FALSE(ellipse->isChecked());
    EXPECT_EQ(tool.getRectangleMode(), 1);
    EXPECT_EQ(view.getManipulator(), &tool);
    EXPECT_EQ(tool.getCursor().hotSpot(), QPoint(7, 24));
    EXPECT_EQ(view.viewport()->cursor().pixmap().cacheKey(), tool.getCursor().pixmap().cacheKey());
    rectangle->click();
    EXPECT_TRUE(rectangle->isChecked()) << "a checked button stays checked";
    EXPECT_EQ(tool.getRectangleMode(), 1);

    // Another tool's button unchecks both; the rectangle button is refused while a tool grabs.
    w.other.getToolButton()->click();
    EXPECT_FALSE(rectangle->isChecked());
    EXPECT_EQ(view.getManipulator(), &w.other);
    ellipse->click();
    w.other.getToolButton()->click();
    view.setMouseGrabber(&w.other, true);
    rectangle->click();
    EXPECT_FALSE(rectangle->isChecked());
    EXPECT_EQ(view.getManipulator(), &w.other);
    EXPECT_EQ(tool.getRectangleMode(), 0) << "the refused switch leaves the shape";
    view.setMouseGrabber(nullptr, false);

    // makeCurrent clicks the button of the shape last chosen.
    rectangle->click();
    w.other.getToolButton()->click();
    tool.makeCurrent();
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.getManipulator() == &tool; }, 2000));
    EXPECT_TRUE(rectangle->isChecked());
    EXPECT_FALSE(ellipse->isChecked());
}

// A second tool of the same type counts as registered only until initManipulator finds the type
// already taken by the workbench's tool. It then gets a main button but no rectangle button, no
// value names and no icons, and a drag with it creates nothing.
TEST_F(Tool, ASecondToolOfTheTypeStaysUnregisteredWithItsMainButton)
{
    QToolBar bar;
    MyQCanvas canvas(100, 100);
    VnScEditor otherView(&canvas, nullptr);
    QUndoStack otherStack;
    VnScManipElipse second;
    EXPECT_TRUE(second.isRegistered());
    second.initManipulator(&bar);
    EXPECT_FALSE(second.isRegistered());
    ASSERT_NE(second.getToolButton(), nullptr);
    EXPECT_EQ(second.getToolButton()->parentWidget(), &bar);
    EXPECT_EQ(second.getRectangleButton(), nullptr);
    EXPECT_TRUE(second.getValueNames().isEmpty());
    EXPECT_TRUE(second.getIconSet("Ellipse").isNull());
    EXPECT_EQ(kd()->getScManipulator(kType), &tool);

    // The program still hands it the stack and a view; it draws nothing over the registered tool's
    // objects.
    second.setUndoStack(&otherStack);
    second.setScEditor(&otherView);
    second.getToolButton()->click();
    ASSERT_EQ(otherView.getManipulator(), &second);
    QTest::mousePress(otherView.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(otherView.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(otherStack.count(), 0);
    EXPECT_EQ(itemsOnCanvas(canvas), 0);
}

// Frame 5 lies halfway between the keys at frames 0 and 10, so the item moves to (150,120). Its
// label stays "stale" because the kernel's current frame is still 0. After CmdChangeFrame(10), the
// label is recomputed as width 2·20 = 40.
TEST_F(Tool, KeyFramedObjectsFollowTheShownFrame)
{
    VnScManipulator::theLastUsedValueName.clear();
    createObject(1, QPoint(100, 100), QPoint(20, 0), 30);
    animate(1, {{0, QPoint(100, 100)}, {10, QPoint(200, 140)}});
    createObject(2, QPoint(300, 300), QPoint(20, 0), 30);
    // A static object's item is left alone by frames.
    tool.item(2)->moveObjectBy(QPoint(5, 0));

    CmdShowObjectValue(kType, 1, "Width").redo();
    tool.item(1)->setDisplayValue("stale");

    VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(5);
    EXPECT_EQ(tool.item(1)->pos(), QPointF(150, 120));
    EXPECT_EQ(tool.item(1)->getDisplayValue(), "stale") << "labels follow the current frame only";
    CmdChangeFrame(10).redo();
    VnSFSignalCenter::getInstance()->emitSignalFrameReadyPlayout(10);
    EXPECT_EQ(tool.item(1)->pos(), QPointF(200, 140));
    EXPECT_EQ(tool.item(1)->getDisplayValue(), "40.00pix");
    EXPECT_EQ(tool.item(2)->pos(), QPointF(305, 300));
}

// With an animated viewport current, a frame signal moves every item by the new region corner:
// (100,100) - (30,20) gives (70,80), and the static item 2 moves as well.
TEST_F(Tool, AnimatedViewportMovesEveryItemWithItsOrigin)
{
    createObject(1, QPoint(100, 100), QPoint(20, 0), 30);
    createObject(2, QPoint(300, 300), QPoint(20, 0), 30);
    // An animated viewport becomes current; its tool crops the main image to it for each frame.
    QUndoStack viewStack;
    viewStack.push(
        new CmdCreateObject(KernelFixtures::ViewType, 1, KernelFixtures::makeViewport({200, 200}, 300, 200)));
    viewStack.push(new CmdSwitchAnimation(KernelFixtures::ViewType, 1, true));
    CmdSetCurrentView(KernelFixtures::ViewType, 1).redo();
    ASSERT_TRUE(VnScManipulator::theCurrentViewAnimated);

    kd()->getImage()->setQRoi(QRect(30, 20, 300, 200));
    VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(3);
    EXPECT_EQ(tool.item(1)->pos(), QPointF(70, 80));
    EXPECT_EQ(tool.item(2)->pos(), QPointF(270, 280));
    CmdSetCurrentView(-1, -1).redo();
}
