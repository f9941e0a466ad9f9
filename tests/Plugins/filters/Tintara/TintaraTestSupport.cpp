/*
 * Shared setup for the Tintara tests. One process-wide registry holds a tool box, an undo stack,
 * and the colour-correction and colour-threshold manipulators, built on first use. Each test
 * resets the kernel and clears the stack around itself. Filters are appended through a
 * manipulator, found again by type and filter index, and given values by a CmdChangeObject pushed
 * on the shared stack. The view fixture sets up a view doubled by its world matrix as both
 * manipulators' editor, and drops the kernel's images before the base teardown.
 */
#include "TintaraTestSupport.h"

#include "KernelFixtures.h"
#include "SfGuiImageFilter.h"
#include "TintaraFilters.h"
#include "VnGuiColorAdjust.h"
#include "VnGuiColorSelect.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QMouseEvent>

namespace TintaraTest {

namespace {

struct TintaraRegistry
{
    QToolBox* theToolBox = nullptr;
    QUndoStack* theStack = nullptr;
    SfFilterManipColor* theManipulator = nullptr;
    SfFilterManipColorSelect* theThreshold = nullptr;
};

// The kernel keeps registrations for the whole process, so the manipulator, its tool box and its
// stack live that long too.
TintaraRegistry& tintaraRegistry()
{
    // The lambda runs once per process. Each manipulator gets the tool box through initManipulator
    // before its undo stack, and nothing made here is ever deleted.
    static TintaraRegistry r = [] {
        TintaraRegistry made;
        made.theToolBox = new QToolBox;
        made.theStack = new QUndoStack;
        made.theManipulator = new SfFilterManipColor;
        made.theManipulator->initManipulator(made.theToolBox);
        made.theManipulator->setUndoStack(made.theStack);
        made.theThreshold = new SfFilterManipColorSelect;
        made.theThreshold->initManipulator(made.theToolBox);
        made.theThreshold->setUndoStack(made.theStack);
        return made;
    }();
    return r;
}

} // namespace

SfFilterManipColor* colorManipulator()
{
    return tintaraRegistry().theManipulator;
}

SfFilterManipColorSelect* thresholdManipulator()
{
    return tintaraRegistry().theThreshold;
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
    // Clearing the stack after the reset makes undo counts in every test start from zero.
    KernelFixtures::resetKernel();
    undoStack()->clear();
}

void TintaraFixture::TearDown()
{
    undoStack()->clear();
    KernelFixtures::resetKernel();
    // Both editors are detached, so no manipulator keeps the view of a finished view-fixture test.
    colorManipulator()->setScEditor(nullptr);
    thresholdManipulator()->setScEditor(nullptr);
}

int TintaraFixture::addFilterWith(SfFilterManipBase* aManipulator)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    // The new filter goes at the end of the pipe. The index read back at that position is
    // returned, or -1 when nothing was put there.
    const int position = pipe->getFilterCount();
    EXPECT_TRUE(aManipulator->createFilter(position));
    const VnImageFilter* made = pipe->getFilter(position);
    return made ? made->getFilterIndex() : -1;
}

VnImageFilter* TintaraFixture::filterOf(int aType, int anIndex)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    // A linear scan of the pipe in order, returning the first filter matching both type and index,
    // or null when none matches.
    for (int p = 0; p < pipe->getFilterCount(); ++p) {
        VnImageFilter* filter = pipe->getFilter(p);
        if (filter->getFilterType() == aType && filter->getFilterIndex() == anIndex)
            return filter;
    }
    return nullptr;
}

void TintaraFixture::setValuesOf(int aType, int anIndex, const QList<QPair<const char*, QVariant>>& aValues)
{
    const VnKernelObjectDataDescr* descr = VnSFKernelData::getInstance()->getDataDescriptor(aType);
    // Only the named values are set in a fresh keyframe vector. An unknown name fails the
    // assertion and returns before any command is pushed.
    VnParamKeyframeVector values = descr->createKeyframeVector();
    for (const auto& [name, v] : aValues)
        ASSERT_TRUE(descr->setValue(values, QString::fromLatin1(name), v)) << name;
    undoStack()->push(new CmdChangeObject(aType, anIndex, values, false));
}

int TintaraFixture::addFilter()
{
    return addFilterWith(colorManipulator());
}

VnImageFilter* TintaraFixture::imageFilter(int anIndex) const
{
    return filterOf(ColorCorrectionFilterType, anIndex);
}

QVariant TintaraFixture::value(int anIndex, const char* aName) const
{
    return KernelFixtures::currentValue(ColorCorrectionFilterType, anIndex, aName);
}

void TintaraFixture::setValues(int anIndex, const QList<QPair<const char*, QVariant>>& aValues)
{
    setValuesOf(ColorCorrectionFilterType, anIndex, aValues);
}

int TintaraFixture::addThreshold()
{
    return addFilterWith(thresholdManipulator());
}

VnImageFilter* TintaraFixture::thresholdFilter(int anIndex) const
{
    return filterOf(ColorThresholdFilterType, anIndex);
}

QVariant TintaraFixture::thresholdValue(int anIndex, const char* aName) const
{
    return KernelFixtures::currentValue(ColorThresholdFilterType, anIndex, aName);
}

void TintaraFixture::setThresholdValues(int anIndex, const QList<QPair<const char*, QVariant>>& aValues)
{
    setValuesOf(ColorThresholdFilterType, anIndex, aValues);
}

VnGuiColorSelect* TintaraFixture::thresholdPanel(int anIndex) const
{
    SfGuiImageFilter* page = thresholdManipulator()->getFilterGui(anIndex);
    return page ? qobject_cast<VnGuiColorSelect*>(page->getControlsWidget()) : nullptr;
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
    // When no filter has this index, the failure is recorded and anImage comes back unchanged.
    return filter ? filter->processImage(anImage, 0) : anImage;
}

void sendMouse(QWidget* aWidget, QEvent::Type aType, const QPoint& aPos, bool* anAccepted)
{
    // Presses carry the left button in both button fields. Moves carry no button but left held,
    // and releases carry left with nothing held.
    QMouseEvent event(aType, QPointF(aPos), QPointF(aWidget->mapToGlobal(aPos)),
                      aType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // anAccepted receives sendEvent's result.
    const bool handled = QApplication::sendEvent(aWidget, &event);
    if (anAccepted)
        *anAccepted = handled;
}

void TintaraViewFixture::SetUp()
{
    TintaraFixture::SetUp();
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view is fixed at 400 x 300 with no frame or scroll bars, so widget positions depend only
    // on the doubling world matrix set next.
    view.setMaximumAllowedSize(QSize(400, 300));
    view.setCanvas(&canvas);
    view.resize(400, 300);
    ASSERT_TRUE(view.setWorldMatrix(QTransform::fromScale(2.0, 2.0)));
    view.viewport()->setCursor(Qt::CrossCursor);
    colorManipulator()->setScEditor(&view);
    thresholdManipulator()->setScEditor(&view);
}

void TintaraViewFixture::TearDown()
{
    // The kernel's image and segmented image are cleared before the base teardown resets the
    // kernel.
    VnSFKernelData::getInstance()->setImage(nullptr);
    VnSFKernelData::getInstance()->setImageSegmented(nullptr);
    TintaraFixture::TearDown();
}

} // namespace TintaraTest
