// Vidora's plug-in object on the program's main window: its keys and its one view tool, the clip
// player panel and the graph dock, the "Tracking..." entry and the tracking panel.

#include "AppTestSupport.h"
#include "SfDsVideoHPlugin.h"
#include "SfGuiMovieControl.h"
#include "SfGuiTrack.h"
#include "VnAxContainer.h"
#include "VnGuiPlot.h"
#include "VnScEditor.h"
#include "VnScManipTracker.h"

#include <QAction>
#include <QDockWidget>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>

namespace {

// Each test gets its own plug-in object through the fixture, so the tracker it remembers starts
// out null in every test; makeWindow and prompt come from the program fixture.
class VidoraPluginTest : public AppTest::ProgramTest
{
protected:
    void TearDown() override
    {
        // The control factory is static state: a test that installs one returning null would
        // otherwise leave the graph control unavailable for every later test.
        VnAxContainer::setControlFactory(nullptr);
        AppTest::ProgramTest::TearDown();
    }

    // The titles of the menu bar's entries.
    static QStringList menuTitles(SfGuiMainWindow* aWindow)
    {
        // Titles are kept in bar order, so a comparison catches a reordered bar as well as an
        // added or removed menu.
        QStringList titles;
        for (QAction* entry : aWindow->menuBar()->actions())
            titles << entry->text();
        return titles;
    }

    // A window whose menu bar holds File, Edit and View only.
    std::unique_ptr<SfGuiMainWindow> makeThreeMenuWindow()
    {
        // The default window's bar reads File, Edit, View, Tools, Help, so the loop drops Help and
        // then Tools, leaving the first three.
        auto window = makeWindow();
        QMenuBar* bar = window->menuBar();
        while (bar->actions().size() > 3)
            bar->removeAction(bar->actions().last());
        return window;
    }

    // Built per test and torn down with the fixture, after the windows the tests make.
    SfDsVideoHPlugin plugin;
};

TEST_F(VidoraPluginTest, KeysAndTheOneViewTool)
{
    // These are the only two keys addFeatures accepts, matched case by case as OtherKeysAddNothing
    // shows.
    EXPECT_EQ(plugin.featureList(), QStringList({"DsShowVideoHandler", "ObjectTracker"}));
    // The loader finds the object by its class and by the interface's identifier.
    EXPECT_TRUE(plugin.qt_metacast("SfDsVideoHPlugin"));
    EXPECT_TRUE(plugin.qt_metacast("VnScManipulatorPluginInterface"));
    // The identifier is matched as a whole string, including its version suffix.
    EXPECT_TRUE(plugin.qt_metacast("com.Tavrel.plugin.ScManipulatorPluginInterface/1.0"));
    EXPECT_FALSE(plugin.qt_metacast("VnNotavo"));

    // The pointer is only compared, never dereferenced; it shows that a refused request leaves the
    // caller's out parameter as it was.
    auto* const untouched = reinterpret_cast<VnScManipulator*>(0x1234);
    // The video handler's key names a feature, not a tool, so it is refused here like the case
    // variants, the spaced name and the empty key.
    for (const QString key : {"DsShowVideoHandler", "objecttracker", "OBJECTTRACKER", "Object Tracker", ""}) {
        SCOPED_TRACE(key.toStdString());
        VnScManipulator* tool = untouched;
        EXPECT_FALSE(plugin.createManipulator(key, &tool, nullptr));
        EXPECT_EQ(tool, untouched);
        // A refused key must not create a tracker on the side.
        EXPECT_EQ(plugin.getTracker(), nullptr);
    }

    QObject parent;
    VnScManipulator* tool = nullptr;
    // Only the exact tracker key yields a tool, and it is parented to the object passed in.
    ASSERT_TRUE(plugin.createManipulator("ObjectTracker", &tool, &parent));
    EXPECT_TRUE(qobject_cast<VnScManipTracker*>(tool));
    EXPECT_EQ(tool->parent(), &parent);
    EXPECT_EQ(plugin.getTracker(), tool);
    // A tool the window deletes is forgotten.
    delete tool;
    // The plug-in notices the deletion, so getTracker does not return the freed object.
    EXPECT_EQ(plugin.getTracker(), nullptr);
}

TEST_F(VidoraPluginTest, VideoHandlerPutsThePanelUnderTheViewAndTheGraphDockAtTheBottom)
{
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    const QStringList menus = menuTitles(window.get());
    // The video handler adds no menu and no Tools entry, so the menu titles and the tools pointer
    // must come back unchanged.
    ASSERT_TRUE(plugin.addFeatures("DsShowVideoHandler", window.get(), &tools, window->getUndoStack(),
                                   window->getPhotoEditor(), window->getScEditor()));
    EXPECT_EQ(menuTitles(window.get()), menus);
    EXPECT_EQ(tools, window->getToolsMenu());

    auto* panel = window->findChild<SfGuiMovieControl*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parent(), window->centralWidget());
    EXPECT_EQ(panel->getMainWindow(), window.get());
    int row = -1, column = -1, rows = -1, columns = -1;
    // The panel sits in row 3, column 1 of the central grid, spanning one row and three columns.
    window->gridLayout->getItemPosition(window->gridLayout->indexOf(panel), &row, &column, &rows, &columns);
    EXPECT_EQ(QList<int>({row, column, rows, columns}), QList<int>({3, 1, 1, 3}));
    // No alignment means the panel fills its cell.
    EXPECT_EQ(window->gridLayout->itemAtPosition(3, 1)->alignment(), Qt::Alignment());

    auto* dock = window->findChild<QDockWidget*>("Animation graph");
    ASSERT_TRUE(dock);
    EXPECT_EQ(dock->windowTitle(), "Animation graph");
    // The dock starts at the bottom and may move only between the top and the bottom areas.
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    EXPECT_EQ(dock->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    EXPECT_EQ(dock->sizePolicy(), QSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum));
    auto* graph = qobject_cast<VnGuiPlot*>(dock->widget());
    ASSERT_TRUE(graph);
    EXPECT_TRUE(graph->isControlReady());
    // Closed at first, and opened from the window's list of docks.
    window->show();
    // The window is shown first because a child of an unshown window is never visible, which would
    // make this check pass for any dock.
    EXPECT_FALSE(dock->isVisible());
    EXPECT_FALSE(dock->toggleViewAction()->isChecked());
    dock->toggleViewAction()->trigger();
    EXPECT_TRUE(dock->isVisible());
    // No message box is raised when the graph control can be made.
    EXPECT_TRUE(prompt.theAsked.isEmpty());
    // The graph follows the view's current object.
    EXPECT_TRUE(QObject::disconnect(window->getScEditor(), &VnScEditor::signalCurrentObjectChanged, graph,
                                    &VnGuiPlot::slotCanvasObjectCurrent));
}

TEST_F(VidoraPluginTest, WithoutTheGraphControlThePanelStaysAndNoDockIsAdded)
{
    // A factory that returns null makes the graph control unavailable for this window.
    VnAxContainer::setControlFactory([](const QString&, QWidget*) -> VnPlotControl* { return nullptr; });
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    // Even with no photo editor and no graph control, the feature still counts as added.
    EXPECT_TRUE(plugin.addFeatures("DsShowVideoHandler", window.get(), &tools, window->getUndoStack(), nullptr,
                                   window->getScEditor()));
    // The user is told once, with the title and the text kept in a single string joined by "|".
    EXPECT_EQ(prompt.theAsked,
              QStringList{"Graph|Cannot find proper ActiveX control. Make sure Plotix is installed.\nAnimation graph "
                          "window will be unavailable."});
    // The panel does not depend on the graph: it is still made, while the dock and the graph
    // widget are not.
    EXPECT_TRUE(window->findChild<SfGuiMovieControl*>());
    EXPECT_EQ(window->findChild<QDockWidget*>("Animation graph"), nullptr);
    EXPECT_EQ(window->findChild<VnGuiPlot*>(), nullptr);
}

TEST_F(VidoraPluginTest, TrackingEntryOpensThePanelThatTheToolTakesOver)
{
    auto window = makeWindow();
    VnScManipulator* tool = nullptr;
    // The tool has to exist before addFeatures, because the feature hands its panel to this tool.
    ASSERT_TRUE(plugin.createManipulator("ObjectTracker", &tool, window.get()));
    QMenu* tools = window->getToolsMenu();
    // An entry already in the menu shows that the tracking entry is appended after it rather than
    // replacing what is there.
    tools->addAction("Before");
    const qsizetype entries = tools->actions().size();
    const QStringList menus = menuTitles(window.get());
    ASSERT_TRUE(plugin.addFeatures("ObjectTracker", window.get(), &tools, window->getUndoStack(), nullptr,
                                   window->getScEditor()));
    // Appended to the window's own menu; no second "Tools".
    EXPECT_EQ(tools, window->getToolsMenu());
    EXPECT_EQ(menuTitles(window.get()), menus);
    ASSERT_EQ(tools->actions().size(), entries + 1);
    QAction* entry = tools->actions().last();
    EXPECT_EQ(entry->text(), "Tracking...");
    // The entry belongs to the window, not to the menu.
    EXPECT_EQ(entry->parent(), window.get());
    EXPECT_TRUE(entry->isEnabled());

    auto* panel = window->findChild<SfGuiTrack*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parent(), window.get());
    // The panel is a floating tool window of the main window.
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Tool));
    // The tool has put the panel into its starting state: disabled until there is something to track.
    EXPECT_FALSE(panel->isEnabled());
    // The tool sets the track-frames spin box to 5 as part of its starting state.
    EXPECT_EQ(panel->theSBTrackFrames->value(), 5);
    EXPECT_FALSE(panel->isVisible());
    entry->trigger();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(VidoraPluginTest, ToolsMenuIsMadeAtTheFourthPlaceWhenThereIsNone)
{
    // Each case gives the bar the window starts from and the titles expected after a menu of the
    // plug-in's own is made.
    struct Case
    {
        const char* name;
        bool threeMenus;
        QStringList titles;
    };
    const Case cases[] = {
        {"before the window's own entries", false, {"File", "Edit", "View", "Tools", "Tools", "Help"}},
        {"appended to a bar of three", true, {"File", "Edit", "View", "Tools"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = c.threeMenus ? makeThreeMenuWindow() : makeWindow();
        VnScManipulator* tool = nullptr;
        ASSERT_TRUE(plugin.createManipulator("ObjectTracker", &tool, window.get()));
        QMenu* tools = nullptr;
        // A null menu pointer makes the plug-in create its own Tools menu; null undo stack and
        // editors do not stop the tracker feature.
        ASSERT_TRUE(plugin.addFeatures("ObjectTracker", window.get(), &tools, nullptr, nullptr, nullptr));
        ASSERT_TRUE(tools);
        // The new menu is distinct from the window's own Tools menu, which is why the first case
        // lists two.
        EXPECT_NE(tools, window->getToolsMenu());
        EXPECT_EQ(tools->parent(), window.get());
        EXPECT_EQ(menuTitles(window.get()), c.titles);
        // The new menu lands at index 3: on the full bar it goes in front of the window's own
        // Tools, pushing that to index 4; on a three-menu bar it is simply appended.
        EXPECT_EQ(window->menuBar()->actions().at(3)->menu(), tools);
        // The new menu holds the tracking entry alone.
        ASSERT_EQ(tools->actions().size(), 1);
        EXPECT_EQ(tools->actions().first()->text(), "Tracking...");
    }
}

TEST_F(VidoraPluginTest, WithoutItsToolTheTrackerIsRefusedAfterItsEntryIsInTheMenu)
{
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    const qsizetype entries = tools->actions().size();
    // With no tracker made, the call fails, yet the entry has already been appended, so the menu
    // gains one entry all the same.
    EXPECT_FALSE(plugin.addFeatures("ObjectTracker", window.get(), &tools, nullptr, nullptr, nullptr));
    ASSERT_EQ(tools->actions().size(), entries + 1);
    EXPECT_EQ(tools->actions().last()->text(), "Tracking...");
    // Nobody took the panel over: it is not started up.
    auto* panel = window->findChild<SfGuiTrack*>();
    ASSERT_TRUE(panel);
    // The panel is still enabled, unlike the disabled starting state a tool gives it.
    EXPECT_TRUE(panel->isEnabled());
}

TEST_F(VidoraPluginTest, OtherKeysAddNothing)
{
    auto window = makeWindow();
    VnScManipulator* tool = nullptr;
    // The tracker exists, so each refusal below is caused by the key alone.
    ASSERT_TRUE(plugin.createManipulator("ObjectTracker", &tool, window.get()));
    QMenu* tools = window->getToolsMenu();
    const qsizetype entries = tools->actions().size();
    const QStringList menus = menuTitles(window.get());
    const qsizetype docks = window->findChildren<QDockWidget*>().size();
    // Keys differ from the accepted ones only by case or wording, or are empty; every one must add
    // nothing.
    for (const QString key : {"objecttracker", "OBJECTTRACKER", "dsshowvideohandler", "Tracking", ""}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(
            plugin.addFeatures(key, window.get(), &tools, window->getUndoStack(), nullptr, window->getScEditor()));
    }
    // Nor does the tracker's own key without a menu to put its entry in.
    EXPECT_FALSE(plugin.addFeatures("ObjectTracker", window.get(), nullptr, nullptr, nullptr, nullptr));
    // Taken together: no entry, no menu, no player panel, no tracking panel and no new dock came
    // from any refused call.
    EXPECT_EQ(tools, window->getToolsMenu());
    EXPECT_EQ(tools->actions().size(), entries);
    EXPECT_EQ(menuTitles(window.get()), menus);
    EXPECT_EQ(window->findChild<SfGuiMovieControl*>(), nullptr);
    EXPECT_EQ(window->findChild<SfGuiTrack*>(), nullptr);
    EXPECT_EQ(window->findChildren<QDockWidget*>().size(), docks);
}

} // namespace
