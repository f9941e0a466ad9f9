#pragma once

// Tools of the tests' own beside the workbench's distance tool: one of each kind per process (the
// kernel registers a type once), made at first use on the workbench's tool bar, view and undo
// stack, and deleted after the last test.

#include "NotavoTestSupport.h"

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

// Deletes aTool's items and forgets them, so that the next test starts without objects.
template <class Tool> void clearExtraTool(Tool& aTool)
{
    bench().view.setCurrentTrack(nullptr, false);
    for (VnScObject* item : aTool.items())
        delete item;
    aTool.items().clear();
}

} // namespace NotavoTest
