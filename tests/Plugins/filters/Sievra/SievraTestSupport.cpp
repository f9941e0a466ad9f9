/*
 * Builds, once per process, one manipulator for each Sievra filter feature that has a create
 * function, all on one shared tool box and one shared undo stack, and hands them out by filter
 * type. SievraFixture resets the kernel and clears the stack around each test. It records every
 * filter it makes as a (type, index) pair so that TearDown can remove their panels. Parameter
 * changes and animation go onto the shared stack as kernel commands, one command per change.
 */
#include "SievraTestSupport.h"

#include "KernelFixtures.h"
#include "SfGuiImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QMap>

#include <cstring>

namespace SievraTest {

namespace {

// The manipulators are keyed by filter type. QMap::insert replaces an earlier entry with the same
// type, so the last feature of a type wins.
struct Registry
{
    QToolBox* theToolBox = nullptr;
    QUndoStack* theStack = nullptr;
    QMap<int, SfFilterManipBase*> theManipulators;
};

// The kernel keeps registrations for the whole process, so the manipulators, their tool box and
// their stack live that long too.
Registry& registry()
{
    // A function-local static, so the lambda runs once, on the first call, and later calls reuse
    // the same objects.
    static Registry r = [] {
        Registry made;
        made.theToolBox = new QToolBox;
        made.theStack = new QUndoStack;
        for (const SfFilterFeature& feature : Sievra::features()) {
            if (!feature.theCreate)
                continue;
            // Features without a create function were skipped above. Each manipulator is made with
            // a null argument, then given the tool box and stack before it is registered.
            auto* manipulator = static_cast<SfFilterManipBase*>(feature.theCreate(nullptr));
            manipulator->initManipulator(made.theToolBox);
            manipulator->setUndoStack(made.theStack);
            made.theManipulators.insert(manipulator->getFilterType(), manipulator);
        }
        return made;
    }();
    return r;
}

} // namespace

SfFilterManipBase* manipulator(int aType)
{
    // QMap::value gives nullptr for a type that was never registered.
    return registry().theManipulators.value(aType);
}

QUndoStack* undoStack()
{
    return registry().theStack;
}

QToolBox* toolBox()
{
    return registry().theToolBox;
}

VnImage* newImage(int aChannels, const RastrelTest::Bytes& aPacked)
{
    // Always 4 x 3. The channel count and pixel bytes are passed on to RastrelTest::makeImage.
    return new VnImage(RastrelTest::makeImage(4, 3, aChannels, aPacked));
}

void SievraFixture::SetUp()
{
    KernelFixtures::resetKernel();
    // The registry is built after the kernel reset, so its first construction happens on a fresh
    // kernel.
    registry();
    // Clearing the stack means commands left from an earlier test cannot be undone or redone in
    // this one.
    undoStack()->clear();
}

void SievraFixture::TearDown()
{
    // Only filters that still have a panel are removed. A recorded index of -1, from a failed
    // create, finds none in the usual case.
    for (const auto& [type, index] : theFilters) {
        if (SfGuiImageFilter* panel = manipulator(type)->getFilterGui(index))
            manipulator(type)->removeFilter(panel);
    }
    undoStack()->clear();
    KernelFixtures::resetKernel();
}

int SievraFixture::addFilter(int aType)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    // Asking for position equal to the current count appends the filter at the end of the chain.
    // If no filter appears there, -1 is recorded and returned.
    const int position = pipe->getFilterCount();
    EXPECT_TRUE(manipulator(aType)->createFilter(position));
    const VnImageFilter* made = pipe->getFilter(position);
    const int index = made ? made->getFilterIndex() : -1;
    theFilters.append({aType, index});
    return index;
}

VnKernelObjectData* SievraFixture::object(int aType, int anIndex) const
{
    return VnSFKernelData::getInstance()->getObject(aType, anIndex);
}

VnImageFilter* SievraFixture::imageFilter(int aType, int anIndex) const
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    // A linear search of the chain for the first filter matching both type and index. It returns
    // nullptr when nothing matches.
    for (int p = 0; p < pipe->getFilterCount(); ++p) {
        VnImageFilter* filter = pipe->getFilter(p);
        if (filter->getFilterType() == aType && filter->getFilterIndex() == anIndex)
            return filter;
    }
    return nullptr;
}

QVariant SievraFixture::value(int aType, int anIndex, const char* aName) const
{
    return KernelFixtures::currentValue(aType, anIndex, aName);
}

void SievraFixture::setValue(int aType, int anIndex, const char* aName, const QVariant& aValue)
{
    const VnKernelObjectDataDescr* descr = VnSFKernelData::getInstance()->getDataDescriptor(aType);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // A failing ASSERT returns from this void function before anything is pushed.
    ASSERT_TRUE(descr->setValue(values, QString::fromLatin1(aName), aValue)) << aName;
    undoStack()->push(new CmdChangeObject(aType, anIndex, values, false));
}

void SievraFixture::animate(int aType, int anIndex, const char* aName, const QList<QPair<qint64, QVariant>>& aKeys)
{
    // Animation is switched on first, so the changes pushed after it set key frames. Each key is
    // its own change command.
    undoStack()->push(new CmdSwitchAnimation(aType, anIndex, true));
    const VnKernelObjectDataDescr* descr = VnSFKernelData::getInstance()->getDataDescriptor(aType);
    for (const auto& [frame, keyValue] : aKeys) {
        VnParamKeyframeVector values = descr->createKeyframeVector();
        ASSERT_TRUE(descr->setKeyframe(values, QString::fromLatin1(aName), frame, keyValue)) << aName;
        undoStack()->push(new CmdChangeObject(aType, anIndex, values, false));
    }
}

QWidget* SievraFixture::controlsOf(int aType, int anIndex) const
{
    SfGuiImageFilter* panel = manipulator(aType)->getFilterGui(anIndex);
    return panel ? panel->getControlsWidget() : nullptr;
}

} // namespace SievraTest
