// The shared "Tools" menu: made once at the bar's fourth place (or last), then reused.
#include "SfToolsMenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace ToolsMenuTest {

TEST(SfToolsMenu, MakesTheMenuOnceAtTheFourthPlaceOrLastAndReusesIt)
{
    // Each case gives how many menus the bar holds beforehand and where Tools must land: index 3
    // when there are at least three, else at the end, e.g. 2 menus → index 2, none → index 0.
    struct Case
    {
        int menusBefore;
        int expectedPlace;
    } cases[] = {{5, 3}, {3, 3}, {2, 2}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menusBefore);
        QMainWindow window;
        for (int i = 0; i < c.menusBefore; ++i)
            window.menuBar()->addMenu(QString("Menu %1").arg(i));
        // Starting from null, the first addAction makes the menu and stores it through the
        // pointer; the second finds it set and reuses it.
        QMenu* tools = nullptr;
        auto* first = new QAction("First", &window);
        auto* second = new QAction("Second", &window);
        SfToolsMenu::addAction(&window, &tools, first);
        ASSERT_TRUE(tools);
        QMenu* made = tools;
        SfToolsMenu::addAction(&window, &tools, second);
        EXPECT_EQ(tools, made);
        const QList<QAction*> bar = window.menuBar()->actions();
        // Both calls together add exactly one menu to the bar.
        ASSERT_EQ(bar.size(), c.menusBefore + 1);
        EXPECT_EQ(bar.at(c.expectedPlace)->menu(), tools);
        EXPECT_EQ(bar.at(c.expectedPlace)->text(), "Tools");
        EXPECT_EQ(tools->actions(), (QList<QAction*>{first, second}));
    }
}

} // namespace ToolsMenuTest
