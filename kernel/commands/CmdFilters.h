#pragma once

#include "VnSFKernelCommand.h"

class VnImageFilter;

// Puts a filter into the chain at a position. The command holds the filter for as long as it
// lives, so undo and redo can move it in and out of the chain.
class CmdInsertFilter : public VnSFKernelCommand
{
public:
    // A negative position deletes aFilter at once and leaves the command inert.
    CmdInsertFilter(VnImageFilter* aFilter, int aPosition);
    ~CmdInsertFilter() override;
    void redo() override;
    void undo() override;

private:
    VnImageFilter* theFilter;
    int thePosition;
};

// Takes the filter at a position out of the chain; not ok when no filter stands there.
class CmdRemoveFilter : public VnSFKernelCommand
{
public:
    explicit CmdRemoveFilter(int aPosition);
    ~CmdRemoveFilter() override;
    void redo() override;
    void undo() override;

private:
    VnImageFilter* theFilter = nullptr;
    int thePosition;
};

// Moves the filter at aFrom in front of the filter that stood at aTo before the move.
class CmdMoveFilter : public VnSFKernelCommand
{
public:
    CmdMoveFilter(int aFrom, int aTo);
    ~CmdMoveFilter() override;
    void redo() override;
    void undo() override;

private:
    // A move in front of itself or of its own successor leaves the chain as it is.
    bool changesNothing() const { return theFrom == theTo || theTo == theFrom + 1; }
    // Puts the filter behind the one now at anAnchorPosition (at the head when none); the
    // command's own hold keeps it alive while it is out of the chain.
    void moveBehind(int anAnchorPosition);
    VnImageFilter* theFilter = nullptr;
    int theFrom, theTo;
};

// Filter (t, i) switched on or off: parameter 0.
class CmdEnableFilter : public VnSFKernelCommand
{
public:
    CmdEnableFilter(int aType, int anIdx, bool anOn);
    void redo() override;
    void undo() override;

private:
    void apply(bool anOn);
    int theType, theIdx;
    bool theOn;
};
