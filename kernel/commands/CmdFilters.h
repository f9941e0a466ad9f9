#pragma once

#include "VnSFKernelCommand.h"

class VnImageFilter;

// Base of the commands that insert, remove or move a filter of the chain. Each holds its filter for
// as long as it lives, so undo and redo can move it in and out of the chain whoever else lets go
// of it.
class CmdFilterCommand : public VnSFKernelCommand
{
public:
    ~CmdFilterCommand() override;

protected:
    explicit CmdFilterCommand(const QString& aText);
    // Takes hold of aFilter; a command without a filter is not ok.
    void hold(VnImageFilter* aFilter);
    // The steps of an insertion and of a removal, which are each other's undo. putIntoChain puts
    // the filter behind the one now at aPosition - 1 (at the head when none).
    void putIntoChain(int aPosition);
    void takeOutOfChain(int aPosition);
    VnImageFilter* theFilter = nullptr;
};

// Puts a filter into the chain at a position.
class CmdInsertFilter : public CmdFilterCommand
{
public:
    // A negative position deletes aFilter at once and leaves the command inert.
    CmdInsertFilter(VnImageFilter* aFilter, int aPosition);
    void redo() override;
    void undo() override;

private:
    int thePosition;
};

// Takes the filter at a position out of the chain; not ok when no filter stands there.
class CmdRemoveFilter : public CmdFilterCommand
{
public:
    explicit CmdRemoveFilter(int aPosition);
    void redo() override;
    void undo() override;

private:
    int thePosition;
};

// Moves the filter at aFrom in front of the filter that stood at aTo before the move.
class CmdMoveFilter : public CmdFilterCommand
{
public:
    CmdMoveFilter(int aFrom, int aTo);
    void redo() override;
    void undo() override;

private:
    // A move in front of itself or of its own successor leaves the chain as it is.
    bool changesNothing() const { return theFrom == theTo || theTo == theFrom + 1; }
    // Puts the filter behind the one now at anAnchorPosition (at the head when none); the
    // command's own hold keeps it alive while it is out of the chain.
    void moveBehind(int anAnchorPosition);
    int theFrom, theTo;
};

// Filter (t, i) switched on or off: parameter 0.
class CmdEnableFilter : public CmdObjectSetting<bool>
{
public:
    CmdEnableFilter(int aType, int anIdx, bool anOn);

private:
    void apply(bool anOn) override;
};
