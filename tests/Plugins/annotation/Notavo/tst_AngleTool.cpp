// The angle tool through the view and the kernel: the two-stage gesture and the view's mouse grab
// between its stages, the measured angle, and key frames copied from and pasted onto the vertex and
// either arm's end.
#include "NotavoExtraTools.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScAngle.h"
#include "VnScManipAngle.h"

#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace NotavoTest;

namespace {

// The angle objects' kernel type, used for the lookups and commands in these tests.
constexpr int kAngleType = VnScManipAngle::AngleObjectType;

// Writes each key frame as "frame:(x,y)", separated by spaces: frames 0 and 10 at (100,100) and
// (120,100) give "0:(100,100) 10:(120,100)". An empty list gives an empty string.
QString angleKeys(const QList<VnParamKeyframe>& aKeys)
{
    QString text;
    for (const VnParamKeyframe& key : aKeys)
        text += QString("%1:%2 ").arg(key.getFrame()).arg(pointText(key.getValue().toPoint()));
    return text.trimmed();
}

class AngleTool : public NotavoFixture
{
protected:
    void SetUp() override
    {
        NotavoFixture::SetUp();
        // The base setup has selected the distance tool; this click makes extraTool create the
        // angle tool on first use and switches the view over to it.
        angle().getToolButton()->click();
        ASSERT_EQ(view.getManipulator(), &angle());
    }
    void TearDown() override
    {
        // A gesture left open ends here, so that the next test starts idle.
        if (angle().current()) {
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
            // In the first stage a release only moves the gesture on to the second stage, as the
            // two-stage test shows, so a second release may be needed to end it.
            if (angle().current())
                QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        }
        // The stack is emptied before the angle items are deleted. Those items are cleared here by
        // hand, because Workbench::reset only clears the distance and fake tools.
        stack.clear();
        clearExtraTool(angle());
        NotavoFixture::TearDown();
    }
    TestAngleTool& angle() { return extraTool<TestAngleTool>(); }
    void click(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        // Moves to aPoint first, so the tool's hover position is there, then presses and releases
        // on the same spot.
        QTest::mouseEvent(QTest::MouseMove, view.viewport(), Qt::NoButton, aModifiers, aPoint);
        QTest::mousePress(view.viewport(), Qt::LeftButton, aModifiers, aPoint);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, aModifiers, aPoint);
    }
    QVariant angleValue(int anIndex, const char* aName) const
    {
        return KernelFixtures::currentValue(kAngleType, anIndex, aName);
    }
    // The measured angle of object anIndex as "value unit".
    QString measured(int anIndex)
    {
        // Asks for "Angle" alone; any other result size reports "wrong sizes". An invalid value
        // reads "invalid" followed by its empty unit, so an object with no angle gives "invalid ",
        // as AnArmOnItsVertexHasNoAngle expects.
        QStringList units;
        const QList<QVariant> values =
            angle().getValues(QStringList{"Angle"}, kd()->getObject(kAngleType, anIndex), units);
        if (values.size() != 1 || units.size() != 1)
            return "wrong sizes";
        return (values.first().isValid() ? values.first().toString() : QStringLiteral("invalid")) + " " + units.first();
    }
    // A stored angle anIndex with its vertex at aPos and the arm ends relative to it.
    void createAngle(int anIndex, const QPoint& aPos, const QPoint& anEnd1, const QPoint& anEnd2)
    {
        // The arm ends are stored relative to pos: pos (100,100) with ep1 (0,-50) puts the first
        // arm's end at (100,50).
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kAngleType);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::red));
        d->setValue(v, "dispv", QString());
        d->setValue(v, "pos", aPos);
        d->setValue(v, "ep1", anEnd1);
        d->setValue(v, "ep2", anEnd2);
        stack.push(new CmdCreateObject(kAngleType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
    }
    void addKey(int anIndex, const char* aName, qint64 aFrame, const QPoint& aValue)
    {
        // Each key frame is pushed as its own CmdChangeObject, and so is its own undo step.
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kAngleType);
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setKeyframe(values, aName, aFrame, aValue);
        stack.push(new CmdChangeObject(kAngleType, anIndex, values, false));
    }
    QString keys(int anIndex, int aParam) const
    {
        // The object anIndex must exist, because its animation keys are read without a check.
        return angleKeys(kd()->getObject(kAngleType, anIndex)->getAnimationKeyframes(aParam));
    }
};

} // namespace

TEST_F(AngleTool, RegistersItsTypeParametersAndNames)
{
    const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kAngleType);
    ASSERT_NE(d, nullptr);
    QStringList names;
    for (int i = 0; i < d->getParamCount(); ++i)
        names << d->getParamName(i);
    EXPECT_EQ(names.join(","), "vis,col,dispv,pos,ep1,ep2");
    EXPECT_EQ(angle().getValueNames(), QStringList{"Angle"});
    EXPECT_EQ(angle().getScObjectFlags(nullptr), 732);
    EXPECT_EQ(angle().getToolButton()->toolTip(), "Angle tool");
    EXPECT_FALSE(angle().getIconSet(QString()).isNull());
}

TEST_F(AngleTool, TwoStagesHoldTheMouseBetweenThemAndMakeOneObject)
{
    struct Case
    {
        QPoint theClick;
        QString theValue;
    };
    // The vertex is at (100,100) and the drag lays the second arm's end at (200,100), stored as
    // (100,0). The click sets the first arm's end, relative (0,-100) for (100,0) and (0,100) for
    // (100,200), measured as 90 and 270 degrees.
    for (const Case& c : {Case{{100, 0}, "90 °"}, Case{{100, 200}, "270 °"}}) {
        SCOPED_TRACE(pointText(c.theClick).toStdString());
        // Clearing the stack makes each case's count start at zero; earlier items stay in items(),
        // so the new object is found as lastKey.
        stack.clear();
        QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        EXPECT_EQ(view.getMouseGrabber(), nullptr) << "no grab while the arms are laid";
        QTest::mouseEvent(QTest::MouseMove, view.viewport(), Qt::NoButton, Qt::NoModifier, QPoint(200, 100));
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
        EXPECT_EQ(view.getMouseGrabber(), &angle()) << "held between the stages";
        EXPECT_EQ(angle().stage(), 1);
        EXPECT_EQ(stack.count(), 0);
        ASSERT_NE(angle().current(), nullptr);
        EXPECT_EQ(pointText(angle().current()->getEnd2()), "(200,100)");

        // The second stage is a click on the first arm's end, and its release creates the object.
        click(c.theClick);
        EXPECT_EQ(view.getMouseGrabber(), nullptr) << "given back after the create";
        EXPECT_EQ(angle().current(), nullptr);
        ASSERT_EQ(stack.count(), 1);
        const int index = angle().items().lastKey();
        EXPECT_EQ(angleValue(index, "pos").toPoint(), QPoint(100, 100));
        EXPECT_EQ(angleValue(index, "ep1").toPoint(), c.theClick - QPoint(100, 100));
        EXPECT_EQ(angleValue(index, "ep2").toPoint(), QPoint(100, 0));
        EXPECT_EQ(measured(index), c.theValue);
    }
}

TEST_F(AngleTool, ShiftInTheSecondStageLaysTheFirstArmStraight)
{
    // The second arm is laid straight up to (100,30). With Shift, a first-arm end at (200,130) is
    // pulled level with the vertex to (200,100), stored as (100,0), which with the arm going up
    // measures 270 degrees.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseEvent(QTest::MouseMove, view.viewport(), Qt::NoButton, Qt::NoModifier, QPoint(100, 30));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 30));
    QTest::mouseEvent(QTest::MouseMove, view.viewport(), Qt::NoButton, Qt::ShiftModifier, QPoint(200, 130));
    ASSERT_NE(angle().current(), nullptr);
    // The toolkit's test moves without a button lose their modifiers on the way: the view's
    // routed move goes to the grabbing tool as the view sends it.
    QMouseEvent shifted(QEvent::MouseMove, QPointF(200, 130), QPointF(200, 130), QPointF(200, 130), Qt::NoButton,
                        Qt::NoButton, Qt::ShiftModifier);
    angle().mouseMoveEvent(&shifted);
    EXPECT_EQ(pointText(angle().current()->getEnd1()), "(200,100)") << "the first arm follows, straight";
    // Pressing with Shift keeps the straightened end, and the release creates the object.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 130));
    EXPECT_EQ(pointText(angle().current()->getEnd1()), "(200,100)");
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 130));
    ASSERT_EQ(stack.count(), 1);
    const int index = angle().items().lastKey();
    EXPECT_EQ(angleValue(index, "ep1").toPoint(), QPoint(100, 0));
    EXPECT_EQ(measured(index), "270 °");
}

TEST_F(AngleTool, AnArmOnItsVertexHasNoAngle)
{
    // The second stage ends on the vertex: the first arm has no length.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseEvent(QTest::MouseMove, view.viewport(), Qt::NoButton, Qt::NoModifier, QPoint(160, 100));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(160, 100));
    // The first arm's end lands on the vertex, relative (0,0), while the second arm is (60,0).
    click(QPoint(100, 100));
    ASSERT_EQ(stack.count(), 1);
    const int index = angle().items().lastKey();
    EXPECT_EQ(measured(index), "invalid ");
    QString unit;
    EXPECT_FALSE(angle().getValue("Angle", angle().item(index), unit).isValid());
    EXPECT_TRUE(unit.isEmpty());
    // The static helper gives the same results directly: a point equal to the first gives no
    // angle, and (5,0) and (10,5) around (5,5) give 90.
    EXPECT_FALSE(VnScManipAngle::angleValue(QPoint(5, 5), QPoint(9, 5), QPoint(5, 5)).isValid());
    EXPECT_EQ(VnScManipAngle::angleValue(QPoint(5, 5), QPoint(5, 0), QPoint(10, 5)).toDouble(), 90.0);
}

TEST_F(AngleTool, CopiedPathsComeFromAnArmEndOrTheVertex)
{
    // Vertex (100, 100), first arm up to (100, 50), second right to (150, 100); the vertex and
    // the first arm move between frames 0 and 10. The default values come first, at frame -1.
    createAngle(1, QPoint(100, 100), QPoint(0, -50), QPoint(50, 0));
    stack.push(new CmdSwitchAnimation(kAngleType, 1, true));
    addKey(1, "pos", 0, QPoint(100, 100));
    addKey(1, "pos", 10, QPoint(120, 100));
    addKey(1, "ep1", 0, QPoint(0, -50));
    addKey(1, "ep1", 10, QPoint(0, -60));
    ASSERT_NE(angle().item(1), nullptr);
    // The label's centre is taken from the item, so this case hits the label whatever its layout.
    const QPoint label = angle().item(1)->getLabelRect().center();
    struct Case
    {
        const char* theWhere;
        QPoint thePoint;
        QString theClipboard;
    };
    const Case cases[] = {
        {"the first arm's head", {100, 52}, "-1:(100,50) 0:(100,50) 10:(120,40)"},
        {"the second arm's head, a single key frame", {148, 100}, ""},
        {"inside the arc", {110, 90}, "-1:(100,100) 0:(100,100) 10:(120,100)"},
        {"the label", label, "-1:(100,100) 0:(100,100) 10:(120,100)"},
        {"nowhere", {400, 400}, "7:(1,1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhere);
        // Each case seeds the clipboard with 7:(1,1), so a miss leaves it unchanged and the
        // single-key case shows as an emptied clipboard. The first arm's head copies the absolute
        // path pos + ep1: at frame 10, (120,100) + (0,-60) = (120,40).
        VnScManipulator::theClipboardKeyframes = {VnParamKeyframe(7, QPoint(1, 1))};
        angle().copyAnimKeyframes(angle().item(1), c.thePoint);
        EXPECT_EQ(angleKeys(VnScManipulator::theClipboardKeyframes), c.theClipboard);
    }
}

TEST_F(AngleTool, APastedPathMovesTheVertexAnArmEndOrTheWholeAngle)
{
    struct Case
    {
        const char* theWhere;
        QPoint thePoint; // zero: the label's middle
        QString thePos;
        QString theEnd1;
        QString theEnd2;
    };
    const Case cases[] = {
        {"the label: the vertex alone",
         {},
         "0:(300,300) 10:(320,300)",
         "0:(-200,-250) 10:(-220,-250)",
         "0:(-150,-200) 10:(-170,-200)"},
        {"the first arm's head", {100, 52}, "", "0:(200,200) 10:(220,200)", ""},
        {"the second arm's head", {148, 100}, "", "", "0:(200,200) 10:(220,200)"},
        {"inside the arc: the whole angle", {110, 90}, "0:(300,300) 10:(320,300)", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhere);
        stack.clear();
        createAngle(2, QPoint(100, 100), QPoint(0, -50), QPoint(50, 0));
        ASSERT_NE(angle().item(2), nullptr);
        const QString pos = keys(2, VnScManipAngle::PosParam);
        const QString end1 = keys(2, VnScManipAngle::End1Param);
        const QString end2 = keys(2, VnScManipAngle::End2Param);
        // The clipboard path is in absolute points. On an arm's head the key becomes relative to
        // the vertex: (300,300) - (100,100) = (200,200). On the label it moves the vertex alone,
        // and the ends get keys that keep them in place: at frame 10 the first end is (100,50) -
        // (320,300) = (-220,-250).
        VnScManipulator::theClipboardKeyframes = {VnParamKeyframe(0, QPoint(300, 300)),
                                                  VnParamKeyframe(10, QPoint(320, 300))};
        const QPoint point = c.thePoint.isNull() ? angle().item(2)->getLabelRect().center() : c.thePoint;
        angle().pasteAnimKeyframes(angle().item(2), point);
        // The creation plus the paste make two entries, so the paste took a single undo step.
        EXPECT_EQ(stack.count(), 2) << "one undo step";
        EXPECT_TRUE(kd()->getObject(kAngleType, 2)->isAnimated());
        EXPECT_EQ(keys(2, VnScManipAngle::PosParam), c.thePos.isEmpty() ? pos : c.thePos);
        EXPECT_EQ(keys(2, VnScManipAngle::End1Param), c.theEnd1.isEmpty() ? end1 : c.theEnd1);
        EXPECT_EQ(keys(2, VnScManipAngle::End2Param), c.theEnd2.isEmpty() ? end2 : c.theEnd2);
        // Undoing the paste switches animation off again and restores the vertex's keys from
        // before.
        stack.undo();
        EXPECT_FALSE(kd()->getObject(kAngleType, 2)->isAnimated());
        EXPECT_EQ(keys(2, VnScManipAngle::PosParam), pos);
    }
}
