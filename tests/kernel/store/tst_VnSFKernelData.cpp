/*
 * Tests the kernel data store: its state after a reset, the standby map for unknown types, the
 * rules for registering types, lookup by object pointer, clearing objects, the current
 * calibration, image ownership and refilling the cached mask. The fixture calls resetKernel()
 * before each test, and kd points at the one store that every test shares. Most objects go in by
 * pushing CmdCreateObject on a local QUndoStack, and push() runs the command's redo() at once.
 * CountedObject::theLive counts live objects, so each test can check how many the store deleted.
 */
#include "KernelFixtures.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QUndoStack>

#include <gtest/gtest.h>

using namespace KernelFixtures;

class KernelData : public ::testing::Test
{
protected:
    void SetUp() override { resetKernel(); }
    // Set when the fixture is built, which is before SetUp() resets the kernel, so the reset must
    // leave this pointer usable.
    VnSFKernelData* kd = VnSFKernelData::getInstance();
};

TEST_F(KernelData, StartsEmpty)
{
    EXPECT_EQ(kd->getCurrentZoom(), 1.0);
    EXPECT_EQ(kd->getCurrentImageSize(), QSize(1, 1));
    int type = 0, idx = 0;
    // The current view comes back through the two out parameters; -1, -1 means there is no current
    // view.
    kd->getCurrentView(type, idx);
    EXPECT_EQ(type, -1);
    EXPECT_EQ(idx, -1);
    EXPECT_TRUE(kd->isMaskVisible());
    EXPECT_FALSE(kd->isMaskAnimated());
    EXPECT_FALSE(kd->isMaskInverted());
    EXPECT_FALSE(kd->isCachedMaskValid());
    EXPECT_EQ(kd->getOverlayColor(), QColor(Qt::red));
    EXPECT_NE(kd->getImageFilterPipe(), nullptr);
    EXPECT_TRUE(kd->getImage()->isNull());
}

TEST_F(KernelData, UnregisteredTypeGivesTheStandbyMap)
{
    // 4711 is never registered, so the reference is to the standby map. isNullMap() tells it
    // apart, not emptiness, because the standby map holds the single key -1.
    QMap<int, VnKernelObjectData*>& map = kd->getObjectsOfType(4711);
    EXPECT_TRUE(kd->isNullMap(map));
    EXPECT_EQ(map.keys(), QList<int>{-1});
    for (int idx : {-1, 0, 1})
        EXPECT_EQ(kd->getObject(4711, idx), nullptr);
    // A registered type has a map of its own, so isNullMap() is false for it even while the map is
    // empty after the reset.
    EXPECT_FALSE(kd->isNullMap(kd->getObjectsOfType(MaskType)));
}

TEST_F(KernelData, OneTypeIdNamesEitherAToolOrAFilter)
{
    TestTool tool;
    TestFilterManipulator manipulator;
    // A null manipulator is refused for either kind of registration.
    EXPECT_FALSE(kd->registerObjectType(nullptr, 3001));
    EXPECT_FALSE(kd->registerFilterType(nullptr, 3002));

    // Once 3003 belongs to a filter, a tool can't take it, and the tool lookup for 3003 stays
    // null.
    EXPECT_TRUE(kd->registerFilterType(&manipulator, 3003));
    EXPECT_FALSE(kd->registerObjectType(&tool, 3003));
    EXPECT_EQ(kd->getScManipulator(3003), nullptr);
    EXPECT_EQ(kd->getFilterManipulator(3003), &manipulator);

    EXPECT_TRUE(kd->registerObjectType(&tool, 3004));
    EXPECT_FALSE(kd->registerFilterType(&manipulator, 3004));
    // A second registration under a taken id fails even with the same tool.
    EXPECT_FALSE(kd->registerObjectType(&tool, 3004));
    EXPECT_EQ(kd->getFilterManipulator(3004), nullptr);

    // A second descriptor for a type is refused and the first stays.
    VnKernelObjectDataDescr* second = makeMaskDescriptor();
    EXPECT_FALSE(kd->registerDataDescriptor(second, MaskType));
    EXPECT_NE(kd->getDataDescriptor(MaskType), second);
    delete second;

    // Each manipulator is listed once, by the first type it registered.
    EXPECT_EQ(kd->getFilterManipulatorList().count(&manipulator), 1);
    EXPECT_EQ(kd->getScManipulatorList().count(&tool), 1);
}

TEST_F(KernelData, ObjectLookupByPointer)
{
    QUndoStack stack;
    CountedObject* mask = makeMask({1, 1}, QPolygon());
    CountedObject* filter = makeFilterObject(true);
    // The push runs redo(), which stores the object under index 3 of MaskType.
    stack.push(new CmdCreateObject(MaskType, 3, mask));
    stack.push(new CmdCreateObject(FilterType, 9, filter));
    EXPECT_EQ(kd->getObjectIdx(mask), 3);
    EXPECT_EQ(kd->getObjectIdx(filter), 9);
    EXPECT_EQ(kd->getObjectIdx(nullptr), -1);
    // The manipulator found by pointer follows the type the object was created under: MaskType has
    // a tool, and FilterType has a filter manipulator.
    EXPECT_NE(kd->getScManipulator(mask), nullptr);
    EXPECT_EQ(kd->getFilterManipulator(mask), nullptr);
    EXPECT_NE(kd->getFilterManipulator(filter), nullptr);
    EXPECT_EQ(kd->getScManipulator(filter), nullptr);
}

TEST_F(KernelData, ClearObjectsKeepsFiltersUnlessAsked)
{
    QUndoStack stack;
    stack.push(new CmdCreateObject(MaskType, 1, makeMask({1, 1}, QPolygon())));
    stack.push(new CmdCreateObject(ViewType, 1, makeViewport({10, 10}, 4, 4)));
    stack.push(new CmdCreateObject(FilterType, 1, makeFilterObject(true)));
    stack.push(new CmdSetCurrentView(ViewType, 1));
    // The mask is set and found valid first, so that clearObjects() can be shown to drop it.
    kd->setCachedMask(new VnImage(4, 4, 4, nullptr, 4));
    ASSERT_TRUE(kd->isCachedMaskValid());
    // Snapshot of the live count: the first clear deletes two objects, and the second deletes the
    // filter as well.
    const int live = CountedObject::theLive;

    // With false, masks and views are deleted and filters stay; the current view goes back to -1,
    // -1 and the cached mask becomes an invalid null image.
    kd->clearObjects(false);
    EXPECT_TRUE(kd->getObjectsOfType(MaskType).isEmpty());
    EXPECT_TRUE(kd->getObjectsOfType(ViewType).isEmpty());
    EXPECT_NE(kd->getObject(FilterType, 1), nullptr);
    EXPECT_EQ(CountedObject::theLive, live - 2);
    int type = 0, idx = 0;
    kd->getCurrentView(type, idx);
    EXPECT_EQ(QPoint(type, idx), QPoint(-1, -1));
    EXPECT_FALSE(kd->isCachedMaskValid());
    EXPECT_TRUE(kd->getCachedMask()->isNull());

    // With true, filter objects are deleted too, but every type keeps its map.
    kd->clearObjects(true);
    EXPECT_EQ(kd->getObject(FilterType, 1), nullptr);
    EXPECT_EQ(CountedObject::theLive, live - 3);
    // Types keep their (empty) maps.
    EXPECT_FALSE(kd->isNullMap(kd->getObjectsOfType(FilterType)));
    // The commands on the stack must not touch what the store deleted.
    stack.clear();
    // The count is unchanged after the stack deletes its commands, so the deleted objects were not
    // deleted a second time.
    EXPECT_EQ(CountedObject::theLive, live - 3);
}

TEST_F(KernelData, CurrentCalibrationData)
{
    QString name = "None";
    // With no current calibration, the name is left as passed and the data is 0, "pix", 0.
    VnCalibData none = kd->getCurrentCalibData(name);
    EXPECT_EQ(name, "None");
    EXPECT_EQ(none, VnCalibData(0.0, "pix", 0.0));

    // The commands' redo() is called on temporaries without a stack, so each one takes effect
    // exactly once.
    CmdCreateCalibration("10x", VnCalibData(0.645, "µm", 1280)).redo();
    CmdCurrentCalibration("10x").redo();
    EXPECT_EQ(kd->getCurrentCalibData(name), VnCalibData(0.645, "µm", 1280));
    EXPECT_EQ(name, "10x");
    // A null name on entry stays null.
    QString nullName;
    kd->getCurrentCalibData(nullName);
    EXPECT_TRUE(nullName.isNull());
}

TEST_F(KernelData, ImagesAreOwnedAndReplaced)
{
    // The store takes ownership of the image; the test never deletes it.
    VnImage* image = new VnImage(5, 3, 3, nullptr, 4);
    kd->setImage(image);
    kd->setImage(image); // the same image again is kept, not deleted
    EXPECT_EQ(kd->getImage(), image);
    // The current image size follows the stored image: 5 by 3.
    EXPECT_EQ(kd->getCurrentImageSize(), QSize(5, 3));

    VnImage* segmented = new VnImage(5, 3, 1, nullptr, 4);
    // Setting the same segmented image twice keeps it, just as for the main image.
    kd->setImageSegmented(segmented);
    kd->setImageSegmented(segmented);
    EXPECT_EQ(kd->getImageSegmented(), segmented);
    EXPECT_EQ(kd->getImageSegmented()->getChannelNum(), 1);
}

TEST_F(KernelData, InvalidatingTheCachedMaskRefillsItsColour)
{
    VnImage* mask = new VnImage(2, 1, 4, nullptr, 4);
    mask->fillColor(0, 0, 0, false);
    kd->setCachedMask(mask);
    EXPECT_TRUE(kd->isCachedMaskValid());
    // An invalid QColor only marks the mask invalid and fills nothing.
    kd->invalidateCachedMask(QColor());
    EXPECT_FALSE(kd->isCachedMaskValid());
    // A valid colour refills the buffer the store already holds, so reading it back through
    // getCachedMask() shows the new colour.
    kd->invalidateCachedMask(QColor(10, 20, 30));
    mask = kd->getCachedMask();
    VnImage expected(2, 1, 4, nullptr, 4);
    expected.fillColor(0, 0, 0, false);
    // The expected image is filled the same way, first black and then the colour, so the colour
    // channels can be compared byte by byte.
    expected.fillColor(10, 20, 30, false);
    // Only the colour channels are filled; the alpha channel is the mask filter's.
    for (int px = 0; px < 2; ++px) {
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(mask->getData()[px * 4 + ch], expected.getData()[px * 4 + ch]) << px << " " << ch;
    }
}
