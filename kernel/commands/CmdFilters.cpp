/*
 * Commands that change the image filter chain held by the kernel data. The base keeps a counted
 * hold on its filter: retain in hold, release in the destructor. Its two steps, putIntoChain and
 * takeOutOfChain, serve insertion as redo and undo and removal as undo and redo. The move command
 * reorders the chain by removing its filter and inserting it again behind an anchor filter that it
 * looks up first.
 */
#include "CmdFilters.h"

#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

CmdFilterCommand::CmdFilterCommand(const QString& aText) : VnSFKernelCommand(aText, false)
{
}

CmdFilterCommand::~CmdFilterCommand()
{
    // Drops the hold taken in hold().
    VnImageFilter::release(theFilter);
}

void CmdFilterCommand::hold(VnImageFilter* aFilter)
{
    theFilter = aFilter;
    theCommandOk = aFilter != nullptr;
    VnImageFilter::retain(aFilter);
}

void CmdFilterCommand::putIntoChain(int aPosition)
{
    VnImageFilterPipe* pipe = theKernelData->getImageFilterPipe();
    // Example: aPosition 2 puts the filter behind the one now at index 1, so it lands at index 2.
    // The insertion happens before the signal, so listeners see the filter in the chain.
    pipe->insertFilter(theFilter, pipe->getFilter(aPosition - 1));
    theSignalCenter->emitSignalFilterInserted(theFilter, aPosition);
}

void CmdFilterCommand::takeOutOfChain(int aPosition)
{
    theKernelData->getImageFilterPipe()->removeFilter(theFilter);
    theSignalCenter->emitSignalFilterRemoved(theFilter, aPosition);
}

// ---------------------------------------------------------------------------------------------

CmdInsertFilter::CmdInsertFilter(VnImageFilter* aFilter, int aPosition)
    : CmdFilterCommand(commandText("CmdInsertFilter", "Insert filter")), thePosition(aPosition)
{
    if (aPosition < 0) {
        // hold() is skipped, so theFilter stays null.
        delete aFilter;
        theCommandOk = false;
        return;
    }
    hold(aFilter);
}

void CmdInsertFilter::redo()
{
    if (theCommandOk)
        putIntoChain(thePosition);
}

void CmdInsertFilter::undo()
{
    if (theCommandOk)
        takeOutOfChain(thePosition);
}

// ---------------------------------------------------------------------------------------------

CmdRemoveFilter::CmdRemoveFilter(int aPosition)
    : CmdFilterCommand(commandText("CmdRemoveFilter", "Remove filter")), thePosition(aPosition)
{
    // A position without a filter would announce the removal of a null filter.
    hold(theKernelData->getImageFilterPipe()->getFilter(aPosition));
}

void CmdRemoveFilter::redo()
{
    if (theCommandOk)
        takeOutOfChain(thePosition);
}

void CmdRemoveFilter::undo()
{
    if (theCommandOk)
        putIntoChain(thePosition);
}

// ---------------------------------------------------------------------------------------------

CmdMoveFilter::CmdMoveFilter(int aFrom, int aTo)
    : CmdFilterCommand(commandText("CmdMoveFilter", "Move filter")), theFrom(aFrom), theTo(aTo)
{
    // A negative index holds no filter, which makes the command not ok.
    hold(aFrom >= 0 && aTo >= 0 ? theKernelData->getImageFilterPipe()->getFilter(aFrom) : nullptr);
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
    // Example: chain A B C D E, from 1 to 4. The anchor is D, read before the removal, and the
    // result is A C D B E, with B in front of E. From 3 to 0 the anchor is index -1, none, so D
    // goes to the head.
    moveBehind(theTo - 1);
    theSignalCenter->emitSignalFilterMoved(theFilter, theFrom, theTo);
}

void CmdMoveFilter::undo()
{
    if (!theCommandOk || changesNothing())
        return;
    // After a forward move the old predecessor is still at theFrom - 1. After a backward move it
    // has shifted to theFrom. Example: A C D B E, from 1 to 4, anchors on A and gives A B C D E
    // again.
    moveBehind(theTo > theFrom ? theFrom - 1 : theFrom);
    theSignalCenter->emitSignalFilterMoved(theFilter, theTo, theFrom);
}

// ---------------------------------------------------------------------------------------------

CmdEnableFilter::CmdEnableFilter(int aType, int anIdx, bool anOn)
    : CmdObjectSetting(commandText("CmdEnableFilter", "Enable/Disable filter"), aType, anIdx, anOn, !anOn)
{
}

void CmdEnableFilter::apply(bool anOn)
{
    VnKernelObjectData* data = object();
    if (!data)
        return;
    // The object is fetched again on each apply; if it is gone, nothing is set or announced.
    setParam(data, 0, anOn);
    theSignalCenter->emitSignalObjectChanged(theType, theIdx, data);
}
