#pragma once

// Tools of the tests' own beside the workbench's distance tool: one of each kind per process (the
// kernel registers a type once), made at first use on the workbench's tool bar, view and undo
// stack, and deleted after the last test.

#include "NotavoTestSupport.h"
#include "VnScAngle.h"
#include "VnScDimension.h"
#include "VnScManipAngle.h"
#include "VnScManipCounter.h"
#include "VnScManipDim.h"

#include <gtest/gtest.h>

namespace NotavoTest {

template <class Tool> class ExtraToolEnvironment : public ::testing::Environment
{
public:
    explicit ExtraToolEnvironment(Tool* aTool) : theTool(aTool) {}
    void TearDown() override
    {
        delete theTool;
        theTool = nullptr;
    }

private:
    Tool* theTool;
};

template <class Tool> Tool& extraTool()
{
    static Tool* tool = [] {
        Workbench& w = bench();
        auto* made = new Tool(nullptr);
        made->initManipulator(&w.bar);
        made->setUndoStack(&w.stack);
        made->setScEditor(&w.view);
        ::testing::AddGlobalTestEnvironment(new ExtraToolEnvironment<Tool>(made));
        return made;
    }();
    return *tool;
}

// The three tools with what the tests look at.
class TestAngleTool : public VnScManipAngle
{
public:
    using VnScManipAngle::VnScManipAngle;
    QMap<int, VnScObject*>& items() { return theScObjects; }
    VnScAngle* item(int anIndex) const { return dynamic_cast<VnScAngle*>(theScObjects.value(anIndex, nullptr)); }
    VnScAngle* current() const { return static_cast<VnScAngle*>(theCurrent); }
};

class TestDimTool : public VnScManipDim
{
public:
    using VnScManipDim::VnScManipDim;
    QMap<int, VnScObject*>& items() { return theScObjects; }
    VnScDimension* item(int anIndex) const
    {
        return dynamic_cast<VnScDimension*>(theScObjects.value(anIndex, nullptr));
    }
    VnScDimension* drawing() const { return theDrawing; }
};

class TestCounterTool : public VnScManipCounter
{
public:
    using VnScManipCounter::VnScManipCounter;
    QMap<int, VnScObject*>& items() { return theScObjects; }
    // Deletes every mark, so that the next test starts without counters.
    void forget()
    {
        for (int counter : getMarks().keys())
            slotObjectRemovedInKernel(CounterObjectType, counter);
    }
};

// Deletes aTool's items and forgets them, so that the next test starts without objects.
template <class Tool> void clearExtraTool(Tool& aTool)
{
    bench().view.setCurrentTrack(nullptr, false);
    for (VnScObject* item : aTool.items())
        delete item;
    aTool.items().clear();
}

} // namespace NotavoTest
