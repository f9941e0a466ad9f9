/*
 * Tests how the window finds and loads plug-in libraries from the subfolders of a program folder
 * that each test builds. A library must sit in the folder of its own kind to be used. A plug-in's
 * tools, menu entries, docks and grid widgets end up in the window, and what the window refuses is
 * deleted. Each test sets the program folder first and only then makes the window, because loading
 * happens during construction. The test plug-ins note what was asked of them in TestPluginRecord;
 * take() hands those notes back in order, and SetUp calls it once to start each test with nothing
 * recorded.
 */
#include "AppTestSupport.h"
#include "SfGuiFilterLib.h"
#include "SfGuiFilterPipe.h"
#include "SfGuiFilterPipeCtrl.h"
#include "SfGuiMainWindow.h"
#include "TestPluginRecord.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QUndoStack>

namespace {

using AppTest::ProgramTest;

class PluginLoading : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        TestPluginRecord::take();
    }

    // setProgramFolder has to come before makeWindow, because the window reads the folder as it is
    // built.
    std::unique_ptr<SfGuiMainWindow> windowWith(const QMap<QString, QStringList>& aPlugins)
    {
        SfGuiMainWindow::setProgramFolder(AppTest::makeProgramFolder(aPlugins));
        return makeWindow();
    }

    // The view's manipulators in the order they were added.
    static QStringList toolNames(SfGuiMainWindow& aWindow)
    {
        QStringList names;
        for (VnScManipulator* tool : aWindow.getScEditor()->getManipulators())
            names << tool->objectName();
        return names;
    }
};

TEST_F(PluginLoading, viewToolPluginsLoadInCaseInsensitiveOrderAndEveryKeyGetsItsFeatures)
{
    // The files are given with "Zeta" first, yet "alpha" is handled first. Compared
    // case-sensitively, "Z" (0x5A) would sort before "a" (0x61); ignoring case, "a" sorts before
    // "z".
    auto window = windowWith({{"Manipulators", {"libZeta_tools.so", "libalpha_tools.so"}}});
    EXPECT_EQ(TestPluginRecord::take(),
              QStringList({"alpha:tool", "deleted alpha:refused", "alpha:refused", "alpha:menu", "alpha:empty",
                           "Zeta:tool", "Zeta:menu", "Zeta:dock"}));
    // A refused tool is gone; a key that answered without a tool set up nothing a second time.
    EXPECT_EQ(toolNames(*window), QStringList({"alpha:tool", "Zeta:tool"}));
    for (VnScManipulator* tool : window->getScEditor()->getManipulators()) {
        EXPECT_EQ(tool->parent(), window.get());
        ASSERT_NE(tool->getToolButton(), nullptr);
        EXPECT_EQ(tool->getToolButton()->parentWidget(), window->getAnnotationToolBar());
    }
    // Exactly two tools among the window's children shows the refused tool was deleted, not just
    // left out of the view.
    EXPECT_EQ(window->findChildren<VnScManipulator*>().size(), 2);
    QStringList entries;
    for (QAction* entry : window->getToolsMenu()->actions())
        entries << entry->text();
    EXPECT_EQ(entries, QStringList({"alpha menu", "Zeta menu"}));
    EXPECT_EQ(window->getToolsMenu()->objectName(), QStringLiteral("theToolMenu"));
    // No log entries means a refused tool or an empty answer is not treated as an error.
    EXPECT_TRUE(AppTest::loggedTexts().isEmpty());
}

TEST_F(PluginLoading, aPluginAddsADockAndAWidgetInTheGridAndTheWindowsMenuListsIt)
{
    auto window = windowWith({{"Plugins", {"libZeta_tools.so"}}});
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("Test dock"));
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea);
    // The plug-in reached the program's own code.
    EXPECT_EQ(dock->toolTip(), SfGuiMainWindow::programFolder());
    // itemAtPosition returns null for an empty cell, so the check below would crash without this
    // assert.
    QLayoutItem* cell = window->gridLayout->itemAtPosition(3, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->widget()->objectName(), QStringLiteral("test grid widget"));
    QStringList windows;
    // The View menu's first entry holds the Windows submenu, which lists every dock by title.
    for (QAction* entry :
         window->findChild<QMenu*>(QStringLiteral("theViewMenu"))->actions().first()->menu()->actions())
        windows << entry->text();
    EXPECT_TRUE(windows.contains(QStringLiteral("Test dock")));
}

TEST_F(PluginLoading, filterPluginsFillTheLibraryAndRefusedFiltersAreDeleted)
{
    auto window = windowWith({{"Filters", {"libtest_filters.so"}}});
    // The refused filter is deleted right after it is refused. "none" is a key that gave no filter
    // and adds nothing to the library.
    EXPECT_EQ(TestPluginRecord::take(), QStringList({"filter plug-in:filter", "filter plug-in:refused",
                                                     "deleted refused filter", "filter plug-in:none"}));
    QTreeWidget* library = window->getFilterLibraryList();
    ASSERT_EQ(library->topLevelItemCount(), 1);
    EXPECT_EQ(library->topLevelItem(0)->text(0), QStringLiteral("Test filter"));
    EXPECT_TRUE(library->topLevelItem(0)->flags() & Qt::ItemIsDragEnabled);
    const QList<VnFilterManipulator*> manipulators = window->findChildren<VnFilterManipulator*>();
    ASSERT_EQ(manipulators.size(), 1);
    EXPECT_EQ(manipulators.first()->getFilterTitle(), QStringLiteral("Test filter"));
}

TEST_F(PluginLoading, filtersGetTheirPagesInTheFilterChainControlAndTheirEntriesInTheLibrary)
{
    auto window = windowWith({{"Filters", {"libtest_filters.so"}}});
    // Drops the construction records so they cannot leak into later checks.
    TestPluginRecord::take();
    SfGuiFilterPipeCtrl* control = window->getFilterChainControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(window->getProcessingDock()->widget(), control);
    EXPECT_EQ(window->getFiltersDock()->widget(), window->getFilterLibrary());
    EXPECT_EQ(window->getFilterChainEditor(), control->theTBFilters);
    EXPECT_EQ(window->getFilterLibraryList(), window->getFilterLibrary()->theFilterList);
    EXPECT_EQ(control->filterPipe()->theUndoStack, window->getUndoStack());

    auto* manipulator = window->findChild<VnFilterManipulator*>();
    ASSERT_NE(manipulator, nullptr);
    // The new filter's command lands on the window's own undo stack because the filter pipe shares
    // that stack, as checked above.
    ASSERT_TRUE(manipulator->createFilter(0));
    EXPECT_EQ(control->filterPipe()->count(), 1);
    EXPECT_EQ(window->getUndoStack()->count(), 1);
}

TEST_F(PluginLoading, pluginsOfTheOtherKindAreIgnoredAndANonPluginLogsOneRecord)
{
    // Each library sits in the folder of the other kind, plus one file that is not a plug-in at
    // all. None of them may add anything.
    auto window =
        windowWith({{"Filters", {"libalpha_tools.so"}}, {"Plugins", {"libtest_filters.so", "libnot_a_plugin.so"}}});
    EXPECT_TRUE(TestPluginRecord::take().isEmpty());
    EXPECT_EQ(window->getFilterLibraryList()->topLevelItemCount(), 0);
    EXPECT_TRUE(window->getScEditor()->getManipulators().isEmpty());
    // Only the non-plug-in is logged: one record naming the loading method and the file.
    ASSERT_EQ(AppTest::loggedTexts().size(), 1);
    EXPECT_TRUE(AppTest::loggedTexts().first().contains(QStringLiteral("SfGuiMainWindow::loadPluginManipulators()")));
    EXPECT_TRUE(AppTest::loggedTexts().first().contains(QStringLiteral("libnot_a_plugin.so")));
}

TEST_F(PluginLoading, missingOrEmptyFoldersLoadNothingAndLogNothing)
{
    // Covers both a program folder with no subfolders and one whose Filters and Plugins folders
    // are empty.
    for (const QMap<QString, QStringList>& folders :
         {QMap<QString, QStringList>{}, QMap<QString, QStringList>{{"Filters", {}}, {"Plugins", {}}}}) {
        auto window = windowWith(folders);
        EXPECT_TRUE(TestPluginRecord::take().isEmpty());
        EXPECT_TRUE(AppTest::loggedTexts().isEmpty());
        EXPECT_TRUE(window->getScEditor()->getManipulators().isEmpty());
        EXPECT_TRUE(window->getToolsMenu()->actions().isEmpty());
    }
}

} // namespace
