#include "CmdFilters.h"

#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

namespace {

// Puts aFilter behind the filter now at anAfterPosition, at the head when there is none.
void insertBehind(VnImageFilterPipe* aPipe, VnImageFilter* aFilter, int anAfterPosition)
{
    aPipe->insertFilter(aFilter, aPipe->getFilter(anAfterPosition));
}
} // namespace

// ---------------------------------------------------------------------------------------------

CmdInsertFilter::CmdInsertFilter(VnImageFilter* aFilter, int aPosition)
    : VnSFKernelCommand(commandText("CmdInsertFilter", "Insert filter"), false), theFilter(aFilter), thePosition(aPosition)
{
    if (aPosition < 0) {
        delete aFilter;
        theFilter = nullptr;
        theCommandOk = false;
        return;
    }
    VnImageFilter::retain(theFilter);
}

CmdInsertFilter::~CmdInsertFilter()
{
    VnImageFilter::release(theFilter);
}

void CmdInsertFilter::redo()
{
    if (!theCommandOk)
        return;
    insertBehind(theKernelData->getImageFilterPipe(), theFilter, thePosition - 1);
    theSignalCenter->emitSignalFilterInserted(theFilter, thePosition);
}

void CmdInsertFilter::undo()
{
    if (!theCommandOk)
        return;
    theKernelData->getImageFilterPipe()->removeFilter(theFilter);
    theSignalCenter->emitSignalFilterRemoved(theFilter, thePosition);
}

// ---------------------------------------------------------------------------------------------

CmdRemoveFilter::CmdRemoveFilter(int aPosition)
    : VnSFKernelCommand(commandText("CmdRemoveFilter", "Remove filter"), false), thePosition(aPosition)
{
    // A position without a filter would announce the removal of a null filter.
    theFilter = theKernelData->getImageFilterPipe()->getFilter(aPosition);
    theCommandOk = theFilter != nullptr;
    VnImageFilter::retain(theFilter);
}

CmdRemoveFilter::~CmdRemoveFilter()
{
    VnImageFilter::release(theFilter);
}

void CmdRemoveFilter::redo()
{
    if (!theCommandOk)
        return;
    theKernelData->getImageFilterPipe()->removeFilter(theFilter);
    theSignalCenter->emitSignalFilterRemoved(theFilter, thePosition);
}

void CmdRemoveFilter::undo()
{
    if (!theCommandOk)
        return;
    insertBehind(theKernelData->getImageFilterPipe(), theFilter, thePosition - 1);
    theSignalCenter->emitSignalFilterInserted(theFilter, thePosition);
}

// ---------------------------------------------------------------------------------------------

CmdMoveFilter::CmdMoveFilter(int aFrom, int aTo)
    : VnSFKernelCommand(commandText("CmdMoveFilter", "Move filter"), false), theFrom(aFrom), theTo(aTo)
{
    if (aFrom >= 0 && aTo >= 0)
        theFilter = theKernelData->getImageFilterPipe()->getFilter(aFrom);
    theCommandOk = theFilter != nullptr;
    VnImageFilter::retain(theFilter);
}

CmdMoveFilter::~CmdMoveFilter()
{
    VnImageFilter::release(theFilter);
}

void CmdMoveFilter::moveBehind(int anAnchorPosition)
{
    VnImageFilterPipe* pipe = theKernelData->getImageFilterPipe();
    VnImageFilter* anchor = pipe->getFilter(anAnchorPosition);
    pipe->removeFilter(theFilter);
    pipe->insertFilter(theFilter, anchor);
}

void CmdMoveFilter::redo()
{
    if (!theCommandOk || changesNothing())
        return;
    moveBehind(theTo - 1);
    theSignalCenter->emitSignalFilterMoved(theFilter, theFrom, theTo);
}

void CmdMoveFilter::undo()
{
    if (!theCommandOk || changesNothing())
        return;
    moveBehind(theTo > theFrom ? theFrom - 1 : theFrom);
    theSignalCenter->emitSignalFilterMoved(theFilter, theTo, theFrom);
}

// ---------------------------------------------------------------------------------------------

CmdEnableFilter::CmdEnableFilter(int aType, int anIdx, bool anOn)
    : VnSFKernelCommand(commandText("CmdEnableFilter", "Enable/Disable filter"), false), theType(aType), theIdx(anIdx), theOn(anOn)
{
    theCommandOk = theKernelData->getObject(aType, anIdx) != nullptr;
}

void CmdEnableFilter::apply(bool anOn)
{
    if (!theCommandOk)
        return;
    VnKernelObjectData* object = theKernelData->getObject(theType, theIdx);
    if (!object)
        return;
    setParam(object, 0, anOn);
    theSignalCenter->emitSignalObjectChanged(theType, theIdx, object);
}

void CmdEnableFilter::redo()
{
    apply(theOn);
}

void CmdEnableFilter::undo()
{
    apply(!theOn);
}
