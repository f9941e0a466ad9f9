// The dimension tool through the view and the kernel: drawing a height, widths added with
// Control, the values with and without widths, the label's prefixes and line, and dimensions kept
// exactly through a saved and loaded image.
#include "NotavoExtraTools.h"
#include "VnAppError.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScDimension.h"
#include "VnScManipDim.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace NotavoTest;

namespace {

// The kernel's object type for dimensions.
constexpr int kDimType = VnScManipDim::DimensionObjectType;

// Each point is appended as pointText gives it, as in "(100,50)(100,250)".
QString dimPoints(const QPolygon& aPoints)
{
    QString text;
    for (const QPoint& p : aPoints)
        text += pointText(p);
    return text;
}

class DimensionTool : public NotavoFixture
{
protected:
    void SetUp() override
    {
        NotavoFixture::SetUp();
        dim().getToolButton()->click();
        ASSERT_EQ(view.getManipulator(), &dim());
    }
    // An unfinished drag is released first, so no drawing is left open when the stack and the tool
    // are cleared.
    void TearDown() override
    {
        if (dim().drawing())
            QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        stack.clear();
        clearExtraTool(dim());
        NotavoFixture::TearDown();
    }
    TestDimTool& dim() { return extraTool<TestDimTool>(); }
    QString stored(int anIndex) const
    {
        return dimPoints(KernelFixtures::currentValue(kDimType, anIndex, "points").value<QPolygon>());
    }
};

} // namespace

TEST_F(DimensionTool, ADragDrawsTheHeightWithoutAValue)
{
    // The last value chosen elsewhere is Height, yet a new dimension stores and shows no value.
    VnScManipulator::theLastUsedValueName = "Height";
    drag(QPoint(100, 50), QPoint(100, 250));
    ASSERT_EQ(stack.count(), 1);
    ASSERT_EQ(dim().items().size(), 1);
    const int index = dim().items().firstKey();
    EXPECT_EQ(stored(index), "(100,50)(100,250)");
    // The position is the height line's midpoint: (100, 50) and (100, 250) give (100, 150).
    EXPECT_EQ(KernelFixtures::currentValue(kDimType, index, "pos").toPoint(), QPoint(100, 150));
    EXPECT_EQ(KernelFixtures::currentValue(kDimType, index, "dispv").toString(), "");
    EXPECT_EQ(dim().item(index)->getDisplayValue(), "");
    EXPECT_EQ(view.getCurrentTrack(), dim().item(index));
}

TEST_F(DimensionTool, ControlAddsUpToThreeWidthsThenStartsANewDimension)
{
    drag(QPoint(100, 50), QPoint(100, 250));
    const int first = dim().items().firstKey();
    // Widths are drawn left to right except the third, whose order is kept as drawn.
    const QPoint widths[3][2] = {{{50, 100}, {150, 100}}, {{60, 150}, {140, 150}}, {{150, 200}, {50, 200}}};
    for (const auto& width : widths)
        drag(width[0], width[1], Qt::ControlModifier);
    EXPECT_EQ(stack.count(), 4) << "one change per width";
    EXPECT_EQ(stored(first), "(100,50)(100,250)(50,100)(150,100)(60,150)(140,150)(150,200)(50,200)");
    EXPECT_EQ(dim().items().size(), 1);

    drag(QPoint(300, 50), QPoint(300, 150), Qt::ControlModifier);
    ASSERT_EQ(dim().items().size(), 2) << "a fifth line starts a new dimension";
    EXPECT_EQ(stored(dim().items().lastKey()), "(300,50)(300,150)");

    view.setCurrentTrack(nullptr, false);
    drag(QPoint(400, 50), QPoint(400, 150), Qt::ControlModifier);
    // Three undos remove the third dimension, then the second, then the third width, leaving the
    // height and two widths.
    EXPECT_EQ(dim().items().size(), 3) << "without a current dimension Control starts one";
    stack.undo();
    stack.undo();
    stack.undo();
    EXPECT_EQ(stored(first), "(100,50)(100,250)(50,100)(150,100)(60,150)(140,150)");
}

TEST_F(DimensionTool, ValuesOfTheHeightTheWidthsAndTheirAverage)
{
    struct Case
    {
        const char* theWhat;
        QPolygon thePoints;
        QString theName;
        QVariant theValue;
    };
    // In both polygons the height is (0, 0)-(0, 40), width 1 is (0, 0)-(10, 0) and width 2 runs
    // between (1, 5) and (12, 5). The two differ only in the direction of width 2.
    const QPolygon same({QPoint(0, 0), QPoint(0, 40), QPoint(0, 0), QPoint(10, 0), QPoint(1, 5), QPoint(12, 5)});
    const QPolygon opposite({QPoint(0, 0), QPoint(0, 40), QPoint(0, 0), QPoint(10, 0), QPoint(12, 5), QPoint(1, 5)});
    const QPolygon height({QPoint(0, 0), QPoint(30, 40)});
    const Case cases[] = {
        {"the height", same, "Height", 40.0},
        {"the first width", same, "Width1", 10.0},
        {"the second width", same, "Width2", 11.0},
        {"a width the dimension lacks", same, "Width3", QVariant()},
        {"the average of the averaged ends", same, "Avg. Width", 11.0},
        {"widths drawn in opposite directions", opposite, "Avg. Width", 11.0},
        {"a height alone: no average", height, "Avg. Width", QVariant()},
        {"a height alone: no first width", height, "Width1", QVariant()},
        {"a height alone", height, "Height", 50.0},
        {"an unknown name", same, "Area", QVariant()},
        {"no name", same, "", QVariant()},
        {"a single point", QPolygon({QPoint(1, 1)}), "Height", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        // With 0.0 the lengths come out in canvas pixels, as the height of 40 shows.
        EXPECT_EQ(dim().measure(c.theName, c.thePoints, 0.0), c.theValue);
    }
    // The 3-4-5 height of 50 pixels at two pixels per unit gives 25.
    EXPECT_EQ(dim().measure("Height", height, 2.0), 25.0) << "two canvas pixels per unit";
}

TEST_F(DimensionTool, TheLabelNamesTheLineItShowsAndSitsOnIt)
{
    drag(QPoint(100, 50), QPoint(100, 250));
    drag(QPoint(50, 100), QPoint(150, 100), Qt::ControlModifier);
    drag(QPoint(60, 150), QPoint(140, 150), Qt::ControlModifier);
    const int index = dim().items().firstKey();
    VnScDimension* item = dim().item(index);
    struct Case
    {
        QString theName;
        QString theShown;
        int theLine;
    };
    // The label shows a prefix and the length in pixels with two decimals, and labelLine gives the
    // line it sits on: 0 for the height, then one per width.
    const Case cases[] = {{"Width2", "W2: 80.00pix", 2}, {"Height", "H: 200.00pix", 0}, {"Width1", "W1: 100.00pix", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName.toStdString());
        dim().setValueNameToDisplay(item, c.theName);
        EXPECT_EQ(item->getDisplayValue(), c.theShown);
        EXPECT_EQ(item->labelLine(), c.theLine);
    }
    // While a width is added the label shows nothing; afterwards the chosen value returns.
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(70, 200));
    QTest::mouseEvent(QTest::MouseMove, view.viewport(), Qt::NoButton, Qt::ControlModifier, QPoint(130, 200));
    EXPECT_EQ(item->getDisplayValue(), "");
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(130, 200));
    EXPECT_EQ(item->getDisplayValue(), "W1: 100.00pix");
}

TEST_F(DimensionTool, ASavedAndLoadedDimensionKeepsItsPointsExactly)
{
    VnPhotoEditor* document = VnPhotoEditor::getInstance();
    document->setUndoStack(&stack);
    // Odd sums everywhere: nothing may be halved and doubled on the way.
    drag(QPoint(101, 51), QPoint(103, 250));
    drag(QPoint(51, 101), QPoint(152, 99), Qt::ControlModifier);
    const QString drawn = stored(dim().items().firstKey());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("dimensions.png");
    ASSERT_TRUE(document->savePhoto(file));

    stack.clear();
    clearExtraTool(dim());
    // The window is rebuilt, so the dimension comes only from the file.
    w.reset();
    bool handled = false;
    VnAppError error;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(file, true, handled, error);
    document->setUndoStack(nullptr);
    ASSERT_TRUE(handled);
    ASSERT_FALSE(error.isError());
    ASSERT_EQ(dim().items().size(), 1);
    const int index = dim().items().firstKey();
    EXPECT_EQ(stored(index), drawn);
    // The points must match exactly both in the kernel and on the drawn item.
    EXPECT_EQ(dimPoints(dim().item(index)->getPoints()), drawn);
}
