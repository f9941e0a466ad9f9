// An image's metadata packet as it arrives in a damaged or hostile file: its bytes are read as
// the loader reads them, asked whether they hold filters, applied to the kernel (zoom,
// calibration, the objects of two view tools and a filter chain), and the packet of what was
// built is written again. The kernel is put back into its starting state after every input.
#include "FuzzSupport.h"
#include "KernelFixtures.h"
#include "VnFilterManipulator.h"
#include "VnImageMetadata.h"
#include "VnSFKernelData.h"
#include "VnScManipulator.h"

#include <QByteArray>
#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace {
// The main window's undo stack, which the document and every tool push onto.
QUndoStack& undoStack()
{
    static QUndoStack* stack = new QUndoStack();
    return *stack;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    KernelFixtures::registerTypes();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    for (VnScManipulator* tool : kd->getScManipulatorList())
        tool->setUndoStack(&undoStack());
    for (VnFilterManipulator* manipulator : kd->getFilterManipulatorList())
        manipulator->setUndoStack(&undoStack());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QString text = VnImageMetadata::fromBytes(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)));
    VnImageMetadata::hasFilters(text);
    VnImageMetadata::decode(text, &undoStack());
    VnImageMetadata::code();
    undoStack().clear();
    KernelFixtures::resetKernel();
    return 0;
}
