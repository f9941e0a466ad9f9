// The items follow the kernel: undo and redo, masks from an image's metadata, the frames of a clip
// and a camera's new resolution.
#include "MaskTestSupport.h"

#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDomDocument>

using namespace MaskTest;

namespace {

class MaskKernelSignals : public MaskFixture
{
protected:
    // What the test compares of an item: anchors, closed flag and colour; "none" without one.
    QString state(int anIndex) const
    {
        const VnScMask* mask = item(anIndex);
        if (!mask)
            return QStringLiteral("none");
        // Builds a comparable string of anchors, closed flag and colour name, so states before and
        // after can be compared as text.
        return QString::fromStdString(text(anchors(mask))) + (mask->isClosed() ? " closed " : " open ") +
               mask->getColor().name();
    }
};

TEST_F(MaskKernelSignals, UndoAndRedoRebuildTheItems)
{
    // Each action runs on a fresh red square around (40, 30). Its whole effect is then undone step
    // by step and redone, and both items must match how they looked before and after.
    const struct
    {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"create by drawing",
         [this] {
             // Drawing away from mask 1's end nodes makes a new mask 2, so state(2) changes from
             // "none".
             drawMask({{80, 20}, {100, 20}, {100, 40}});
         }},
        {"change by dragging the mask",
         [this] {
             item(1)->moveObjectBy({7, 4});
             view.emitSignalCanvasObjectChanged(item(1));
         }},
        {"remove by Delete",
         [this] {
             view.setCurrentTrack(item(1), false);
             keyRelease(Qt::Key_Delete);
         }},
        {"colour", [this] { tool.setColorScObject(item(1), Qt::blue); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        createMask(1, {40, 30}, square(10), true, Qt::red);
        const QString before1 = state(1);
        const QString before2 = state(2);
        const int steps = stack.count();
        c.act();
        ASSERT_GT(stack.count(), steps);
        // Drawing ends with the mask; undo must not meet a drawing in progress either way.
        const QString after1 = state(1);
        const QString after2 = state(2);
        // Undo runs back to the step count from before the action, since drawing may push several
        // steps.
        while (stack.index() > steps)
            stack.undo();
        EXPECT_EQ(state(1), before1);
        EXPECT_EQ(state(2), before2);
        // Redo runs to the end of the stack, which holds only this action's steps.
        while (stack.canRedo())
            stack.redo();
        EXPECT_EQ(state(1), after1);
        EXPECT_EQ(state(2), after2);
    }
}

TEST_F(MaskKernelSignals, MaskFromMetadataTakesTheNextIndex)
{
    createMask(1, {40, 30}, square(10));
    createMask(2, {80, 30}, square(10));
    // A stored mask under index 7, hidden, in another colour.
    const VnKernelObjectDataDescr* d = descr();
    // Builds every parameter of a hidden, blue, closed square around (60, 50) and serialises it
    // under index 7 into an Object element.
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", false);
    d->setValue(v, "col", QColor(Qt::blue));
    d->setValue(v, "dispv", QString());
    d->setValue(v, "cl", true);
    d->setValue(v, "pts", straight(square(10)));
    d->setValue(v, "nst", VnScManipMask::nodesToByteArray(QVector<NodeState>(4)));
    d->setValue(v, "pos", QPoint(60, 50));
    VnKernelObjectData stored(v, d->getKeyframeTypes(), 0);
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Object"));
    document.appendChild(element);
    d->createXMLFromObjectData(7, &stored, document, element, nullptr);
    const int steps = stack.count();

    // Masks 1 and 2 exist, so the stored mask takes the next free index, 3, rather than 7. Its
    // anchors are (60, 50) plus the square's corners.
    tool.constructDataObject(element, nullptr);
    ASSERT_NE(item(3), nullptr);
    EXPECT_EQ(item(7), nullptr);
    EXPECT_NE(object(3), nullptr);
    EXPECT_EQ(anchors(item(3)), QPolygon({QPoint(50, 40), QPoint(70, 40), QPoint(70, 60), QPoint(50, 60)}));
    EXPECT_TRUE(item(3)->isClosed());
    EXPECT_FALSE(item(3)->isVisible());
    EXPECT_EQ(tool.getMaskColor(), QColor(Qt::blue)) << "the stored colour is the masks' colour now";
    EXPECT_EQ(stack.count(), steps + 1);

    // Loading is one undo step.
    stack.undo();
    EXPECT_EQ(item(3), nullptr);
    EXPECT_EQ(object(3), nullptr);
}

TEST_F(MaskKernelSignals, DamagedStoredMaskGivesAConsistentItem)
{
    // Points travel as x + 65536 y (16 bits each); a node is three points and three state bytes.
    const auto point = [](int anX, int aY) {
        // Packs x into the low 16 bits and y into the high 16 bits, so (20, 14) becomes 20 + 14 *
        // 65536.
        return QStringLiteral("<P XY=\"%1\"/>").arg(uint(anX & 0xFFFF) + uint(aY & 0xFFFF) * 65536u);
    };
    QString square;
    for (const QPoint& corner : straight(MaskTest::square(5)))
        square += point(corner.x(), corner.y());
    const QString pos = QStringLiteral("<pos><KF F=\"-1\" V=\"%1\"/></pos>");
    // The first case adds a point that makes no whole node and gives only two state entries for
    // four nodes. The item must still end up with four nodes, four states and twelve points. The
    // second case has only a position, and the third puts the position at the ends of both 16-bit
    // ranges.
    const struct
    {
        const char* name;
        QString parameters;
        int nodes;
        bool closed;
        QColor colour; // the masks' colour afterwards
    } cases[] = {
        {"a stray point and too few states",
         "<cl><KF F=\"-1\" V=\"1\"/></cl><col><KF F=\"-1\" V=\"4278190335\"/></col><pts><KF F=\"-1\">" + square +
             point(1, 1) + "</KF></pts><nst><KF F=\"-1\"><B CHR=\"-1\"/><B CHR=\"1\"/></KF></nst>" +
             pos.arg(20 + 14 * 65536),
         4, true, Qt::blue},
        {"no outline, no colour", pos.arg(20 + 14 * 65536), 0, false, QColor(10, 200, 30)},
        {"at the far corner of the coordinates",
         "<pts><KF F=\"-1\">" + square + "</KF></pts>" + pos.arg(uint(0x8000) + uint(0x7FFF) * 65536u), 4, false,
         QColor(10, 200, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        QDomDocument document;
        // The document says index 3, but after w.reset() the mask takes index 1.
        ASSERT_TRUE(document.setContent("<Object index=\"3\" anim=\"0\">" + c.parameters + "</Object>"));
        tool.constructDataObject(document.documentElement(), nullptr);

        ASSERT_NE(item(1), nullptr);
        EXPECT_EQ(item(1)->nodeCount(), c.nodes);
        EXPECT_EQ(item(1)->getNodeStates().size(), c.nodes) << "every node has its state";
        EXPECT_EQ(item(1)->getPoints().size(), 3 * c.nodes);
        EXPECT_EQ(item(1)->isClosed(), c.closed);
        EXPECT_EQ(tool.getMaskColor(), c.colour);
        EXPECT_NE(tool.getOverlayImage(), nullptr);

        // An edit stores the item's consistent form; one undo each takes edit and mask back.
        item(1)->moveObjectBy({1, 1});
        view.emitSignalCanvasObjectChanged(item(1));
        // After the edit the stored states match the node count, three bytes per node.
        EXPECT_EQ(value(1, "nst").toByteArray().size(), 3 * c.nodes);
        // Undoing everything removes both the edit and the loaded mask.
        while (stack.canUndo())
            stack.undo();
        EXPECT_EQ(item(1), nullptr);
        EXPECT_EQ(object(1), nullptr);
    }
}

TEST_F(MaskKernelSignals, ClipFramesMoveTheItems)
{
    createMask(1, {40, 30}, square(10));
    // The keys are a 20 x 20 square at (40, 30) on frame 0 and a 40 x 20 rectangle at (60, 40) on
    // frame 10.
    animate(1, {{0, {40, 30}, square(10)},
                {10, {60, 40}, QPolygon({QPoint(-20, -10), QPoint(20, -10), QPoint(20, 10), QPoint(-20, 10)})}});
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    // Frame 5 lies halfway: centre (50, 35), half width 15, half height 10, giving (35, 25) to
    // (65, 45). Frame 10 gives the second key, and frame 0 gives the first again.
    const struct
    {
        const char* name;
        std::function<void()> emitFrame;
        QPolygon anchors;
    } cases[] = {
        {"stop at 5",
         [center] { center->emitSignalFrameReadyStop(5); },
         {QPoint(35, 25), QPoint(65, 25), QPoint(65, 45), QPoint(35, 45)}},
        {"playout at 10",
         [center] { center->emitSignalFrameReadyPlayout(10); },
         {QPoint(40, 30), QPoint(80, 30), QPoint(80, 50), QPoint(40, 50)}},
        {"stop at 0",
         [center] { center->emitSignalFrameReadyStop(0); },
         {QPoint(30, 20), QPoint(50, 20), QPoint(50, 40), QPoint(30, 40)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.emitFrame();
        EXPECT_EQ(anchors(item(1)), c.anchors) << text(anchors(item(1)));
    }
}

TEST_F(MaskKernelSignals, CameraResolutionScalesTheStoredMasks)
{
    createMask(1, {80, 40}, square(10));
    kd()->setImage(new VnImage(60, 45, 3));
    const int steps = stack.count();
    // The camera goes from 120 x 90 to 60 x 45, a factor of 0.5. "pos" (80, 40) becomes (40, 20),
    // and every relative point is halved.
    VnSFSignalCenter::getInstance()->emitSignalCurentResChangedByCamera(QSize(120, 90), QSize(60, 45));

    EXPECT_EQ(stack.count(), steps) << "no undo step";
    EXPECT_EQ(value(1, "pos").toPoint(), QPoint(40, 20));
    EXPECT_EQ(value(1, "pts").value<QPolygon>(),
              straight({QPoint(-5, -5), QPoint(5, -5), QPoint(5, 5), QPoint(-5, 5)}));
    EXPECT_EQ(anchors(item(1)), QPolygon({QPoint(35, 15), QPoint(45, 15), QPoint(45, 25), QPoint(35, 25)}))
        << "the item follows";
    const VnImage* overlay = tool.getOverlayImage();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(QSize(overlay->getWidth(), overlay->getHeight()), QSize(60, 45)) << "the overlay follows the image";

    // An edit afterwards keeps the scaled geometry.
    item(1)->moveObjectBy({1, 0});
    view.emitSignalCanvasObjectChanged(item(1));
    // A one-pixel move after the scaling stores (41, 20), so the edit starts from the scaled
    // position.
    EXPECT_EQ(value(1, "pos").toPoint(), QPoint(41, 20));

    // No width, no factor.
    VnSFSignalCenter::getInstance()->emitSignalCurentResChangedByCamera(QSize(0, 0), QSize(60, 45));
    // A zero old size gives no factor, so nothing changes.
    EXPECT_EQ(value(1, "pos").toPoint(), QPoint(41, 20));
}

} // namespace
