// The distance tool through the view and the kernel: set-up, drawing, edits, undo, values in the
// calibration, resolution changes, stored objects and key frames copied between ends.
#include "NotavoTestSupport.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace NotavoTest;

namespace {

// Adds one helper to the shared fixture: it reads a value through the tool's kernel-side contract,
// getValues with one name, so each test can compare a measurement and its unit as a single string.
class DistanceTool : public NotavoFixture
{
protected:
    // Value aName of object anIndex as the kernel measures it, as "value unit".
    QString measured(int anIndex, const QString& aName)
    {
        QStringList units;
        const QList<QVariant> values = tool.getValues(QStringList{aName}, object(anIndex), units);
        EXPECT_EQ(values.size(), 1);
        EXPECT_EQ(units.size(), 1);
        // EXPECT_EQ does not stop the test, so this guard is what keeps first() from being called
        // on an empty list after a failed size check.
        if (values.isEmpty() || units.isEmpty())
            return QString();
        // An invalid value still gets the unit appended. Unknown names and zero-length angles come
        // back with an empty unit, which gives the expected text "invalid " with its trailing
        // space.
        return (values.first().isValid() ? values.first().toString() : QStringLiteral("invalid")) + " " + units.first();
    }
};

// Parses anXml into the caller's document and returns its root element. The parse result is not
// checked, and callers keep the QDomDocument in scope next to the element they pass on.
QDomElement element(QDomDocument& aDocument, const QString& anXml)
{
    aDocument.setContent(anXml);
    return aDocument.documentElement();
}

// A stored distance as image metadata holds it; points are packed as two 16-bit halves.
QString storedDistance(int anIndex, const QPoint& aPos, const QPoint& anEnd, const QString& aSkipped = QString())
{
    // x goes in the low 16 bits and y in the high 16 bits, each masked first. So a negative
    // coordinate is stored as its 16-bit two's complement: (30,-4) packs to 30 + 65532·65536 =
    // 4294705182.
    auto packed = [](const QPoint& p) { return QString::number(uint(p.x() & 0xFFFF) + uint(p.y() & 0xFFFF) * 65536u); };
    // One entry per descriptor parameter, in the order the registration test checks (vis, col,
    // dispv, pos, ep).
    const QList<QPair<QString, QString>> values = {
        {"vis", "1"}, {"col", "4278255360"}, {"dispv", "Distance"}, {"pos", packed(aPos)}, {"ep", packed(anEnd)}};
    QString xml = QString("<Object index=\"%1\" anim=\"0\">").arg(anIndex);
    for (const auto& value : values) {
        // Passing a parameter name as aSkipped leaves that element out. This builds the damaged
        // entries that the refused-load test expects to be rejected with a log line.
        if (value.first != aSkipped)
            xml += QString("<%1><KF F=\"-1\" V=\"%2\"/></%1>").arg(value.first, value.second);
    }
    return xml + "</Object>";
}

} // namespace

// Checks the type descriptor parameter by parameter. The table position doubles as the expected
// index, so reordering the table or the descriptor breaks the test.
TEST_F(DistanceTool, RegistersItsTypeDescriptorButtonAndNames)
{
    ASSERT_TRUE(tool.isRegistered());
    ASSERT_NE(descr(), nullptr);
    const struct
    {
        const char* name;
        QMetaType::Type type;
        ParamDescr::KeyframeType kind;
    } params[] = {
        {"vis", QMetaType::Bool, ParamDescr::KeyframeConstant},
        {"col", QMetaType::QColor, ParamDescr::KeyframeConstant},
        {"dispv", QMetaType::QString, ParamDescr::KeyframeConstant},
        {"pos", QMetaType::QPoint, ParamDescr::KeyframeLinear},
        {"ep", QMetaType::QPoint, ParamDescr::KeyframeLinear},
    };
    EXPECT_EQ(descr()->getParamCount(), 5);
    for (uint i = 0; i < std::size(params); ++i) {
        SCOPED_TRACE(params[i].name);
        ParamDescr p;
        ASSERT_TRUE(descr()->getParamDescr(params[i].name, p));
        EXPECT_EQ(p.theIndex, i);
        EXPECT_EQ(p.theType, params[i].type);
        EXPECT_EQ(p.theKeyframeType, params[i].kind);
    }
    // The flag value is compared as a whole, so any change to the tool's object flags shows up
    // here.
    EXPECT_EQ(tool.getScObjectFlags(nullptr), 732);
    EXPECT_EQ(tool.getObjectTypeNames(), QStringList{"Distance"});
    // The name does not depend on the object: an index, a null object and the type list all give
    // "Distance".
    EXPECT_EQ(tool.getObjectName(7), "Distance");
    EXPECT_EQ(tool.getObjectName(static_cast<const VnScObject*>(nullptr)), "Distance");
    EXPECT_EQ(tool.getValueNames(), (QStringList{"Distance", "DX", "DY", "Angle"}));
    EXPECT_EQ(tool.getToolButton()->toolTip(), "Distance tool");
    EXPECT_EQ(tool.getToolButton()->whatsThis(), "Tool for measuring distances on the image view");
    EXPECT_TRUE(tool.getToolButton()->autoRaise());
    EXPECT_FALSE(tool.getIconSet("anything").pixmap(32, 32).isNull());
    EXPECT_EQ(tool.getCursor().hotSpot(), QPoint(7, 24));
    EXPECT_FALSE(tool.getCursor().pixmap().isNull());
}

// Only the first manipulator of a type registers. A second one built on its own toolbar gets a
// button with no tooltip and no value names, and the kernel keeps handing out the first tool for
// kType.
TEST_F(DistanceTool, ASecondToolOfTheTypeStaysUnregisteredWithABareButton)
{
    QToolBar bar;
    VnScManipDist second(&bar, nullptr);
    EXPECT_FALSE(second.isRegistered());
    ASSERT_NE(second.getToolButton(), nullptr);
    EXPECT_TRUE(second.getToolButton()->toolTip().isEmpty());
    EXPECT_TRUE(second.getValueNames().isEmpty());
    EXPECT_EQ(kd()->getScManipulator(kType), &tool);
}

// The expected values fit ep = (to − from)/2, truncated, and pos = to − ep, plus the region
// origin. For (1,1)→(4,1): ep.x = 3/2 = 1 and pos.x = 4 − 1 = 3. The start then comes back at pos
// − ep = 2, one pixel right of where the mouse was pressed.
TEST_F(DistanceTool, ADragPushesOneCreationShiftedByTheRegionOrigin)
{
    const struct
    {
        const char* what;
        QRect region;
        QPoint from, to;
        QPoint pos, ep;
        QPoint start, end; // as the kernel gives them back
    } cases[] = {
        {"odd sum loses a pixel", QRect(), {1, 1}, {4, 1}, {3, 1}, {1, 0}, {2, 1}, {4, 1}},
        {"even sums come back", QRect(), {10, 20}, {30, 60}, {20, 40}, {10, 20}, {10, 20}, {30, 60}},
        {"region origin added", {200, 100, 300, 200}, {10, 20}, {30, 60}, {220, 140}, {10, 20}, {10, 20}, {30, 60}},
        {"leftwards", QRect(), {50, 50}, {20, 50}, {35, 50}, {-15, 0}, {50, 50}, {20, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a freshly reset fixture, so the created object is always index 1
        // and the stack holds exactly one command.
        w.reset();
        // With origin (200,100), the stored pos (20,40) becomes (220,140). The item's start and
        // end in the last two columns stay at (10,20) and (30,60) because the origin is taken off
        // again.
        kd()->getImage()->setQRoi(c.region);
        // The tool stores this static name as the new object's dispv, which is why dispv reads
        // "Distance" below.
        VnScManipulator::theLastUsedValueName = "Distance";
        drag(c.from, c.to);
        ASSERT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Create object");
        EXPECT_EQ(value(1, "pos"), c.pos);
        EXPECT_EQ(value(1, "ep"), c.ep);
        EXPECT_EQ(value(1, "dispv"), "Distance");
        EXPECT_EQ(value(1, "vis"), true);
        EXPECT_EQ(value(1, "col").value<QColor>(), w.gridColor);
        EXPECT_EQ(tool.current(), nullptr);
        EXPECT_EQ(view.getMouseGrabber(), nullptr) << "the tool never takes the grab";

        // The kernel's values put back on a fresh item.
        stack.undo();
        stack.redo();
        ASSERT_NE(tool.item(1), nullptr);
        EXPECT_EQ(pointText(tool.item(1)->getStart()), pointText(c.start));
        EXPECT_EQ(pointText(tool.item(1)->getEnd()), pointText(c.end));
    }
}

// The press at (100,100) starts a live track named "1". A Shift move to (200,158) is about 30° off
// horizontal; it is snapped onto the 45° diagonal keeping x, giving (200,200) and a length of
// √(100²+100²) = 141.42.
TEST_F(DistanceTool, DrawingShowsTheLengthAndShiftSnapsTheEnd)
{
    VnScManipulator::theLastUsedValueName = "Distance";
    QWidget* viewport = view.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    ASSERT_NE(tool.current(), nullptr);
    EXPECT_EQ(view.getCurrentTrack(), tool.current());
    EXPECT_TRUE(tool.current()->isActive());
    EXPECT_EQ(tool.current()->getName(), "1");
    // 30 degrees below the horizontal: onto the diagonal, x kept.
    QTest::mouseEvent(QTest::MouseMove, viewport, Qt::NoButton, Qt::ShiftModifier, QPoint(200, 158));
    EXPECT_EQ(pointText(tool.current()->getEnd()), pointText(QPoint(200, 200)));
    EXPECT_EQ(tool.current()->getDisplayValue(), "141.42pix");
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 158));
    // The stored ep is half the snapped vector (100,100). The label is formed as " index <value
    // unit> ".
    EXPECT_EQ(value(1, "ep"), QPoint(50, 50));
    EXPECT_EQ(tool.item(1)->getLabelText(), " 1 <141.42pix> ");
}

// A new index is the largest existing index plus one, and gaps are not reused. {1,2,3} minus 2
// gives 4, minus 3 gives 3 again, {1,2} minus 1 gives 3, and none gives 1.
TEST_F(DistanceTool, NewIndexIsOneAboveTheLargest)
{
    const struct
    {
        QList<int> existing;
        int removed;
        int next;
    } cases[] = {{{}, 0, 1}, {{1, 2, 3}, 2, 4}, {{1, 2, 3}, 3, 3}, {{1, 2}, 1, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        w.reset();
        for (int index : c.existing)
            createDistance(index, QPoint(100, 100), QPoint(20, 0));
        if (c.removed)
            tool.removeScObject(tool.item(c.removed));
        drag(QPoint(300, 300), QPoint(320, 330));
        EXPECT_NE(tool.item(c.next), nullptr);
        EXPECT_NE(object(c.next), nullptr);
        EXPECT_EQ(tool.item(c.next)->getName(), QString::number(c.next));
    }
}

// With DX chosen, the drag from x 100 to 140 shows 40.00pix. After undo and redo the object is
// back at index 2 next to 1, with that display value kept.
TEST_F(DistanceTool, UndoAndRedoKeepTheIndex)
{
    createDistance(1, QPoint(50, 50), QPoint(10, 0));
    VnScManipulator::theLastUsedValueName = "DX";
    drag(QPoint(100, 100), QPoint(140, 130));
    stack.undo();
    EXPECT_EQ(tool.item(2), nullptr);
    EXPECT_EQ(object(2), nullptr);
    stack.redo();
    ASSERT_NE(tool.item(2), nullptr);
    EXPECT_EQ(tool.items().keys(), (QList<int>{1, 2}));
    EXPECT_EQ(tool.item(2)->getName(), "2");
    EXPECT_EQ(tool.item(2)->getDisplayValue(), "40.00pix") << "the label keeps its value";
}

// Visibility survives a remove and undo: the restored item is hidden because it was hidden when
// removed.
TEST_F(DistanceTool, ARemovedHiddenObjectComesBackHidden)
{
    createDistance(1, QPoint(100, 100), QPoint(20, 0));
    tool.showScObject(tool.item(1), false);
    tool.removeScObject(tool.item(1));
    stack.undo();
    ASSERT_NE(tool.item(1), nullptr);
    EXPECT_FALSE(tool.item(1)->isVisible());
}

// Object 1 is static and object 2 has one key at frame 0. At frame 12 each pointer move pushes one
// "Change object". The static object only gets new defaults; the animated one gets a frame-12 key
// holding the moved pos.
TEST_F(DistanceTool, APointerEditPushesOneChangeAKeyFrameOnlyWhenAnimated)
{
    createDistance(1, QPoint(100, 100), QPoint(20, 0), "Distance");
    createDistance(2, QPoint(300, 300), QPoint(20, 0));
    animate(2, {{0, {QPoint(300, 300), QPoint(20, 0)}}});
    CmdChangeFrame(12).redo();
    const int before = stack.count();
    for (int index : {1, 2}) {
        tool.item(index)->moveObjectBy(QPoint(10, 5));
        emit view.signalCanvasObjectChanged(tool.item(index));
    }
    ASSERT_EQ(stack.count(), before + 2);
    EXPECT_EQ(stack.text(before), "Change object");
    EXPECT_EQ(value(1, "pos"), QPoint(110, 105));
    EXPECT_EQ(value(1, "ep"), QPoint(20, 0));
    EXPECT_EQ(value(1, "dispv"), "Distance");
    EXPECT_EQ(descr()->getAnimation(object(1), "pos").size(), 1) << "a static object gets no key frame";
    // A move keeps the length: ep (20,0) still measures 2·20 = 40.00pix.
    EXPECT_EQ(tool.item(1)->getDisplayValue(), "40.00pix");

    const QList<VnParamKeyframe>& keys = descr()->getAnimation(object(2), "pos");
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys[2].getFrame(), 12);
    EXPECT_EQ(keys[2].getValue().toPoint(), QPoint(310, 305));
    stack.undo();
    // Undo takes the key back and the item with it: start = pos (300,300) − ep (20,0) = (280,300).
    EXPECT_EQ(pointText(tool.item(2)->getStart()), pointText(QPoint(280, 300))) << "the item follows the undo";

    // Items of other tools are not the tool's business.
    ViewTest::RectObject foreign(ViewTest::kTypeA, &w.pointer, &w.canvas, &view, QRect(0, 0, 5, 5));
    // A change signal for an item of another type must push nothing, so the stack count is
    // compared unchanged.
    const int count = stack.count();
    emit view.signalCanvasObjectChanged(&foreign);
    EXPECT_EQ(stack.count(), count);
}

// Cases run on a 1000×480 image. Distance is 2·|ep|: ep (125,0) gives 250 pix, and with scale 10
// in mm it gives 2.5 mm. DX and DY of ep (-30,40) are positive magnitudes, 60 and 80 pixels before
// scaling.
TEST_F(DistanceTool, ValuesFollowTheCalibrationAndTheAngleRisesUpwards)
{
    kd()->setImage(new VnImage(1000, 480, 3));
    const struct
    {
        const char* what;
        double scale; // 0: no calibration
        QPoint pos, ep;
        const char* name;
        const char* expected;
    } cases[] = {
        {"no calibration", 0, {125, 10}, {125, 0}, "Distance", "250 pix"},
        {"calibrated", 10, {125, 10}, {125, 0}, "Distance", "2.5 mm"},
        {"calibrated across", 10, {125, 10}, {-30, 40}, "DX", "0.6 mm"},
        {"calibrated down", 10, {125, 10}, {-30, 40}, "DY", "0.8 mm"},
        {"tiny calibration keeps pixels", 0.001, {125, 10}, {125, 0}, "Distance", "250 mm"},
        {"rising right", 10, {100, 100}, {10, -10}, "Angle", "45 °"},
        {"rising left", 10, {100, 100}, {-10, -10}, "Angle", "45 °"},
        {"straight up", 0, {100, 100}, {0, -10}, "Angle", "90 °"},
        {"straight down", 0, {100, 100}, {0, 10}, "Angle", "-90 °"},
        {"44.97 degrees floors", 0, {500, 500}, {500, -499}, "Angle", "44.9 °"},
        {"-44.97 degrees floors towards zero", 0, {500, 500}, {500, 499}, "Angle", "-44.9 °"},
        {"a line falling 14.04 degrees", 0, {100, 100}, {40, 10}, "Angle", "-14 °"},
        {"the same line drawn the other way", 0, {100, 100}, {-40, -10}, "Angle", "14 °"},
        {"no length, no angle", 0, {100, 100}, {0, 0}, "Angle", "invalid "},
        {"no length, no distance either", 10, {100, 100}, {0, 0}, "Distance", "0 mm"},
        {"unknown name", 10, {100, 100}, {10, 0}, "Area", "invalid "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        // After w.reset the image is set again, so every case measures on the same 1000×480 image.
        kd()->setImage(new VnImage(1000, 480, 3));
        if (c.scale > 0)
            calibrate("Objective", c.scale, "mm");
        createDistance(1, c.pos, c.ep);
        EXPECT_EQ(measured(1, c.name), c.expected);
    }
}

// getValues answers exactly one value and one unit per name. An empty list still gets one pair,
// and a preset "stale" unit is replaced rather than appended to. Unknown names give an invalid
// value with an empty unit.
TEST_F(DistanceTool, ValueContractAnswersOnePairPerName)
{
    calibrate("Objective", 10, "mm");
    createDistance(1, QPoint(100, 100), QPoint(10, 0));
    const struct
    {
        QStringList names;
        int count;
    } cases[] = {{{}, 1}, {{""}, 1}, {{"Distance", "Nope", "Angle"}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.join(",").toStdString());
        QStringList units{"stale"};
        const QList<QVariant> values = tool.getValues(c.names, object(1), units);
        EXPECT_EQ(values.size(), c.count);
        EXPECT_EQ(units.size(), c.count);
    }
    QStringList units;
    const QList<QVariant> values = tool.getValues({"Distance", "Nope", "Angle"}, object(1), units);
    EXPECT_FALSE(values[1].isValid());
    EXPECT_EQ(units, (QStringList{"mm", "", "°"}));

    // From the item: null or foreign items give nothing and no unit; an unknown name leaves the
    // calibration's unit.
    QString unit = "stale";
    // Through getValue, a null or foreign item clears the unit. An unknown name on a real item
    // leaves the calibration's unit "mm".
    EXPECT_FALSE(tool.getValue("Distance", nullptr, unit).isValid());
    EXPECT_TRUE(unit.isEmpty());
    ViewTest::RectObject foreign(ViewTest::kTypeA, &w.pointer, &w.canvas, &view, QRect(0, 0, 5, 5));
    EXPECT_FALSE(tool.getValue("Distance", &foreign, unit).isValid());
    EXPECT_TRUE(unit.isEmpty());
    EXPECT_FALSE(tool.getValue("Nope", tool.item(1), unit).isValid());
    EXPECT_EQ(unit, "mm");
}

// Labels show the chosen value with two decimals. A zero-length line with "Angle", or an unknown
// name, shows only the index.
TEST_F(DistanceTool, LabelsShowTheChosenValueAndFollowTheCalibration)
{
    kd()->setImage(new VnImage(1000, 480, 3));
    createDistance(1, QPoint(125, 10), QPoint(125, 0), "Distance");
    createDistance(2, QPoint(100, 100), QPoint(10, -10), "Angle");
    createDistance(3, QPoint(100, 100), QPoint(0, 0), "Angle");
    createDistance(4, QPoint(100, 100), QPoint(10, 0), "Nope");
    EXPECT_EQ(tool.item(1)->getLabelText(), " 1 <250.00pix> ");
    EXPECT_EQ(tool.item(2)->getLabelText(), " 2 <45.00°> ");
    EXPECT_EQ(tool.item(3)->getLabelText(), " 3 ") << "a line without length shows no angle";
    EXPECT_EQ(tool.item(4)->getLabelText(), " 4 ");
    // Calibrating relabels existing items at once: 250 pixels become 2.50mm, while the kernel's
    // stored pos stays as it was.
    calibrate("Objective", 10, "mm");
    EXPECT_EQ(tool.item(1)->getDisplayValue(), "2.50mm") << "relabelled at once";
    EXPECT_EQ(value(1, "pos"), QPoint(125, 10)) << "the stored object stays";
}

// A camera resolution change scales default pos and ep by the width ratio, with halves going
// upward. 640→960 is ×1.5: 151.5 gives 152, −4.5 gives −4, −22.5 gives −22 and 7.5 gives 8. A zero
// width on either side leaves them alone.
TEST_F(DistanceTool, CameraResolutionScalesTheDefaultsOnlyFromARealWidth)
{
    const struct
    {
        QSize from, to;
        QPoint pos, ep;
    } cases[] = {
        {{640, 480}, {1280, 960}, {202, -6}, {-30, 10}},
        {{640, 480}, {960, 720}, {152, -4}, {-22, 8}},
        {{0, 480}, {960, 720}, {101, -3}, {-15, 5}},
        {{640, 480}, {0, 0}, {101, -3}, {-15, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 to %2").arg(c.from.width()).arg(c.to.width()).toStdString());
        w.reset();
        createDistance(1, QPoint(101, -3), QPoint(-15, 5));
        createDistance(2, QPoint(10, 10), QPoint(5, 5));
        animate(2, {{5, {QPoint(40, 40), QPoint(5, 5)}}});
        const int commands = stack.count();
        VnSFSignalCenter::getInstance()->emitSignalCurentResChangedByCamera(c.from, c.to);
        EXPECT_EQ(stack.count(), commands) << "no undo step";
        const VnParamKeyframeVector one = object(1)->getDefaultKeyframes();
        EXPECT_EQ(descr()->getValue(one, "pos"), c.pos);
        EXPECT_EQ(descr()->getValue(one, "ep"), c.ep);
        // The item follows the new defaults: its start is the scaled pos − ep.
        EXPECT_EQ(pointText(tool.item(1)->getStart()), pointText(c.pos - c.ep));
        EXPECT_EQ(descr()->getAnimation(object(2), "pos").last().getValue().toPoint(), QPoint(40, 40))
            << "key frames keep their values";
    }
}

// Indexes 1 and 4 are taken, so both loads of a stored index 1 are placed above the largest, at 5
// and 6. Start (170,154) = (200,150) − (30,-4), and the length is 2·√(30²+4²) = 60.53.
TEST_F(DistanceTool, StoredObjectsGetFreshIndexesAndDamagedOnesAreRefused)
{
    createDistance(1, QPoint(100, 100), QPoint(20, 0));
    createDistance(4, QPoint(100, 100), QPoint(20, 0));
    const int before = stack.count();
    for (int i = 0; i < 2; ++i) {
        QDomDocument document;
        kd()->createObjectDataFromXML(kType, element(document, storedDistance(1, QPoint(200, 150), QPoint(30, -4))),
                                      nullptr);
    }
    EXPECT_EQ(tool.items().keys(), (QList<int>{1, 4, 5, 6}));
    ASSERT_EQ(stack.count(), before + 2);
    EXPECT_EQ(stack.text(before), "Create object");
    EXPECT_EQ(pointText(tool.item(5)->getStart()), pointText(QPoint(170, 154)));
    EXPECT_EQ(pointText(tool.item(5)->getEnd()), pointText(QPoint(230, 146)));
    EXPECT_EQ(tool.item(5)->getColor(), QColor(0, 255, 0));
    EXPECT_EQ(tool.item(5)->getDisplayValue(), "60.53pix");
    EXPECT_TRUE(takeLog().isEmpty());

    // Leaving out pos, ep or col refuses the object. One log line names the missing parameter, and
    // the item count stays 4.
    for (const char* skipped : {"pos", "ep", "col"}) {
        SCOPED_TRACE(skipped);
        QDomDocument document;
        kd()->createObjectDataFromXML(
            kType, element(document, storedDistance(3, QPoint(200, 150), QPoint(30, 0), skipped)), nullptr);
        EXPECT_EQ(tool.items().size(), 4);
        const QStringList log = takeLog();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log.first().contains("Stored Distance 3 not loaded")) << log.first().toStdString();
        EXPECT_TRUE(log.first().contains(QString("\"%1\" is missing").arg(skipped))) << log.first().toStdString();
    }
}

// Copying from an end takes that end's path, pos + ep, frame by frame: (120,100) at frame 0 and
// (160,140) at frame 10.
TEST_F(DistanceTool, KeyFramesCopiedFromAnEndMakeTheOtherDistancesClickedEndFollow)
{
    // Distance 1 moves its end from (120,100) at frame 0 to (160,140) at frame 10, start fixed.
    createDistance(1, QPoint(110, 100), QPoint(10, 0));
    animate(1, {{0, {QPoint(110, 100), QPoint(10, 0)}}, {10, {QPoint(130, 120), QPoint(30, 20)}}});
    createDistance(2, QPoint(300, 300), QPoint(50, 0));
    tool.copyAnimKeyframes(tool.item(1), tool.item(1)->getEnd());
    const QList<VnParamKeyframe> clip = VnScManipulator::theClipboardKeyframes;
    ASSERT_EQ(clip.size(), 3);
    EXPECT_EQ(clip[1].getValue().toPoint(), QPoint(120, 100));
    EXPECT_EQ(clip[2].getValue().toPoint(), QPoint(160, 140));

    // Pasted on distance 2's end: its start (250,300) stays, its end follows the path.
    const int before = stack.count();
    // Pasting on distance 2's end is one "Setting animation" command. At frame 10, pos − ep stays
    // at distance 2's start (250,300) while pos + ep follows the copied path to (160,140).
    tool.pasteAnimKeyframes(tool.item(2), tool.item(2)->getEnd());
    ASSERT_EQ(stack.count(), before + 1);
    EXPECT_EQ(stack.text(before), "Setting animation");
    EXPECT_TRUE(object(2)->isAnimated());
    const VnParamKeyframeVector at10 = object(2)->getKeyframesAt(10);
    const QPoint pos = descr()->getValue(at10, "pos").toPoint();
    const QPoint ep = descr()->getValue(at10, "ep").toPoint();
    EXPECT_EQ(pointText(pos - ep), pointText(QPoint(250, 300)));
    EXPECT_EQ(pointText(pos + ep), pointText(QPoint(160, 140)));

    // Copied from the line: the whole motion; missed: the clipboard stays.
    tool.copyAnimKeyframes(tool.item(1), QPoint(115, 100));
    EXPECT_EQ(VnScManipulator::theClipboardKeyframes.size(), 3);
    EXPECT_EQ(VnScManipulator::theClipboardKeyframes[2].getValue().toPoint(), QPoint(130, 120));
    tool.copyAnimKeyframes(tool.item(2), QPoint(0, 0));
    EXPECT_EQ(VnScManipulator::theClipboardKeyframes.size(), 3);
}

// Saves through the document singleton, resets, and reloads through the media-load signal. Indexes
// after loading are not asserted, so the two objects are told apart by visibility.
TEST_F(DistanceTool, APngSavedAndLoadedByTheDocumentKeepsItsDistances)
{
    VnPhotoEditor* document = VnPhotoEditor::getInstance();
    document->setUndoStack(&stack);
    createDistance(1, QPoint(110, 100), QPoint(10, -5), "Distance");
    createDistance(3, QPoint(301, 200), QPoint(-20, 0), "Angle", false);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("distances.png");
    ASSERT_TRUE(document->savePhoto(file));

    w.reset();
    ASSERT_TRUE(tool.items().isEmpty());
    bool handled = false;
    VnAppError error;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(file, true, handled, error);
    // The document's pointer to this test's stack is cleared before the ASSERTs, so an early
    // return cannot leave the singleton holding it.
    document->setUndoStack(nullptr);
    ASSERT_TRUE(handled);
    ASSERT_FALSE(error.isError());
    ASSERT_EQ(tool.items().size(), 2);
    const QList<int> indexes = tool.items().keys();
    const VnScDistance* shown = tool.item(indexes[0])->isVisible() ? tool.item(indexes[0]) : tool.item(indexes[1]);
    const VnScDistance* hidden = shown == tool.item(indexes[0]) ? tool.item(indexes[1]) : tool.item(indexes[0]);
    // Shown: pos (110,100) ± ep (10,-5) gives (100,105) and (120,95), and a length of 2·√125 =
    // 22.36. Hidden: pos (301,200) − ep (-20,0) gives start (321,200), and a level line shows
    // 0.00°.
    EXPECT_EQ(pointText(shown->getStart()), pointText(QPoint(100, 105)));
    EXPECT_EQ(pointText(shown->getEnd()), pointText(QPoint(120, 95)));
    EXPECT_EQ(shown->getDisplayValue(), "22.36pix");
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(pointText(hidden->getStart()), pointText(QPoint(321, 200)));
    EXPECT_EQ(hidden->getDisplayValue(), "0.00°");
}
