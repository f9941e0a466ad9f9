#include "TintaraTestSupport.h"

#include "KernelFixtures.h"
#include "SfGuiImageFilter.h"
#include "TintaraFilters.h"
#include "VnGuiColorAdjust.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

namespace TintaraTest {

namespace {

struct TintaraRegistry
{
    QToolBox* theToolBox = nullptr;
    QUndoStack* theStack = nullptr;
    SfFilterManipColor* theManipulator = nullptr;
};

// The kernel keeps registrations for the whole process, so the manipulator, its tool box and its
// stack live that long too.
TintaraRegistry& tintaraRegistry()
{
    static TintaraRegistry r = [] {
        TintaraRegistry made;
        made.theToolBox = new QToolBox;
        made.theStack = new QUndoStack;
        made.theManipulator = new SfFilterManipColor;
        made.theManipulator->initManipulator(made.theToolBox);
        made.theManipulator->setUndoStack(made.theStack);
        return made;
    }();
    return r;
}

} // namespace

SfFilterManipColor* colorManipulator()
{
    return tintaraRegistry().theManipulator;
}

QUndoStack* undoStack()
{
    return tintaraRegistry().theStack;
}

void TintaraFixture::SetUp()
{
    // First: the kernel fixtures' test filter uses the same type id and gives way to a type that
    // is registered already.
    tintaraRegistry();
    KernelFixtures::resetKernel();
    undoStack()->clear();
}

void TintaraFixture::TearDown()
{
    undoStack()->clear();
    KernelFixtures::resetKernel();
    colorManipulator()->setScEditor(nullptr);
}

int TintaraFixture::addFilter()
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    const int position = pipe->getFilterCount();
    EXPECT_TRUE(colorManipulator()->createFilter(position));
    const VnImageFilter* made = pipe->getFilter(position);
    return made ? made->getFilterIndex() : -1;
}

VnImageFilter* TintaraFixture::imageFilter(int anIndex) const
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    for (int p = 0; p < pipe->getFilterCount(); ++p) {
        VnImageFilter* filter = pipe->getFilter(p);
        if (filter->getFilterType() == ColorCorrectionFilterType && filter->getFilterIndex() == anIndex)
            return filter;
    }
    return nullptr;
}

QVariant TintaraFixture::value(int anIndex, const char* aName) const
{
    return KernelFixtures::currentValue(ColorCorrectionFilterType, anIndex, aName);
}

void TintaraFixture::setValues(int anIndex, const QList<QPair<const char*, QVariant>>& aValues)
{
    const VnKernelObjectDataDescr* descr = VnSFKernelData::getInstance()->getDataDescriptor(ColorCorrectionFilterType);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    for (const auto& [name, v] : aValues)
        ASSERT_TRUE(descr->setValue(values, QString::fromLatin1(name), v)) << name;
    undoStack()->push(new CmdChangeObject(ColorCorrectionFilterType, anIndex, values, false));
}

VnGuiColorAdjust* TintaraFixture::panel(int anIndex) const
{
    SfGuiImageFilter* page = colorManipulator()->getFilterGui(anIndex);
    return page ? qobject_cast<VnGuiColorAdjust*>(page->getControlsWidget()) : nullptr;
}

VnImage* TintaraFixture::process(int anIndex, VnImage* anImage)
{
    VnImageFilter* filter = imageFilter(anIndex);
    EXPECT_NE(filter, nullptr);
    return filter ? filter->processImage(anImage, 0) : anImage;
}

} // namespace TintaraTest
