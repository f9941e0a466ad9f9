// The mask tool as the kernel and the view see it: its descriptor, its flags, names and pictures,
// and a second mask tool that the kernel refuses.
#include "MaskTestSupport.h"

#include "KernelFixtures.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelData.h"

#include <QMouseEvent>
#include <QToolButton>

#include <memory>

using namespace MaskTest;

namespace {

class MaskToolSetup : public MaskFixture
{
};

TEST_F(MaskToolSetup, DescriptorHoldsTheParametersTheMaskFilterReads)
{
    // Each row gives a parameter's name, its index in the descriptor, its value type and how its
    // key frames interpolate.
    const struct
    {
        int index;
        const char* name;
        QMetaType::Type type;
        ParamDescr::KeyframeType kind;
    } rows[] = {
        {0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant},
        {1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant},
        {2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant},
        {3, "cl", QMetaType::Bool, ParamDescr::KeyframeConstant},
        {4, "pts", QMetaType::QPolygon, ParamDescr::KeyframeLinear},
        {5, "nst", QMetaType::QByteArray, ParamDescr::KeyframeHold},
        {6, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear},
    };
    // The descriptors made here are owned by these pointers; the registered one returned by
    // descr() is only borrowed.
    std::unique_ptr<VnKernelObjectDataDescr> made(VnScManipMask::createDataDescriptor());
    std::unique_ptr<VnKernelObjectDataDescr> twin(KernelFixtures::makeMaskDescriptor());
    const struct
    {
        const char* name;
        const VnKernelObjectDataDescr* descriptor;
    } descriptors[] = {{"made", made.get()}, {"registered", descr()}, {"kernel tests' twin", twin.get()}};
    for (const auto& d : descriptors) {
        SCOPED_TRACE(d.name);
        ASSERT_NE(d.descriptor, nullptr);
        EXPECT_EQ(d.descriptor->getType(), kType);
        EXPECT_EQ(d.descriptor->getParamCount(), 7);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            ParamDescr param;
            // ASSERT stops this descriptor's checks when a name is missing, since param would hold
            // nothing to compare.
            ASSERT_TRUE(d.descriptor->getParamDescr(row.name, param));
            // Equality covers the value type, the key-frame kind and the index together.
            EXPECT_EQ(param, ParamDescr(row.type, row.kind, uint(row.index)));
        }
    }
    // Beyond the lookups by name, the full parameter lists of the made and the copied descriptor
    // must match as a whole.
    EXPECT_EQ(made->getParams(), twin->getParams());
}

TEST_F(MaskToolSetup, FlagsNamesAndPictures)
{
    EXPECT_EQ(tool.getScObjectFlags(nullptr), 404) << "colour, deletion, animation, contours";
    EXPECT_EQ(tool.getObjectTypeNames(), QStringList({QStringLiteral("Mask")}));
    EXPECT_EQ(tool.getObjectName(1), QStringLiteral("Mask"));
    // The name is "Mask" both for an object id and for no object.
    EXPECT_EQ(tool.getObjectName(nullptr), QStringLiteral("Mask"));
    EXPECT_EQ(kd()->getScManipulator(kType), &tool);
    EXPECT_TRUE(tool.isRegistered());
    EXPECT_EQ(tool.getObjectType(), kType);

    QToolButton* button = tool.getToolButton();
    EXPECT_EQ(button->toolTip(), QStringLiteral("Mask tool"));
    EXPECT_EQ(button->whatsThis(), QStringLiteral("Pen tool for creating masks on the image view"));
    EXPECT_FALSE(button->icon().isNull());
    // Even the disabled-state picture must exist.
    EXPECT_FALSE(tool.getIconSet(QString()).pixmap(32, QIcon::Disabled).isNull());
    EXPECT_FALSE(tool.getAutoCreationIconSet(QString()).isNull());
    // Automatic creation uses a picture of its own, not the tool's normal icon.
    EXPECT_NE(tool.getAutoCreationIconSet(QString()).cacheKey(), tool.getIconSet(QString()).cacheKey());
    EXPECT_FALSE(tool.getCursor().pixmap().isNull());
    // The cursor's hot spot sits at (11, 8) of its pixmap.
    EXPECT_EQ(tool.getCursor().hotSpot(), QPoint(11, 8));
    EXPECT_EQ(tool.getPointerManipulator(), &w.pointer);
}

TEST_F(MaskToolSetup, RefusedRegistrationLeavesTheToolInert)
{
    QToolBar bar;
    // A second mask tool for the same type, on a toolbar of its own; the kernel already holds the
    // fixture's tool.
    VnScManipMask second(&bar, nullptr);
    EXPECT_FALSE(second.isRegistered());
    EXPECT_EQ(kd()->getScManipulator(kType), &tool) << "the first tool keeps the type";
    ASSERT_NE(second.getToolButton(), nullptr);
    // A refused tool gets a button but no icon and no tooltip.
    EXPECT_TRUE(second.getToolButton()->icon().isNull());
    EXPECT_TRUE(second.getToolButton()->toolTip().isEmpty());

    // It hears nothing of the kernel and draws nothing.
    createMask(5, {40, 30}, QPolygon({QPoint(-3, -3), QPoint(3, -3), QPoint(0, 3)}));
    EXPECT_NE(item(5), nullptr);
    EXPECT_EQ(second.getMask(5), nullptr);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Even with its button toggled on, the refused tool ignores the press, and no second object
    // appears in the kernel.
    second.slotToolButtonToggled(true);
    second.mousePressEvent(&press);
    EXPECT_FALSE(press.isAccepted());
    EXPECT_EQ(kd()->getObjectsOfType(kType).size(), 1);
}

} // namespace
