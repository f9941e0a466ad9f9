// The annotation plug-in as Tavrel finds it: the library in a "Plugins" folder, loaded by the main
// window, which gets the distance tool's button and the docked measurement window.
#include "AppTestSupport.h"
#include "VnScManipulator.h"
#include "VnScManipulatorPluginInterface.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QPluginLoader>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

class NotavoLoadingTest : public AppTest::ProgramTest
{
};

TEST_F(NotavoLoadingTest, MainWindowLoadsTheMeasuringToolsAndTheMeasurementWindow)
{
    const QString folder = AppTest::testFolder();
    QDir(folder).mkpath("Plugins");
    const QString library = folder + "/Plugins/libNotavo.so";
    ASSERT_TRUE(QFile::link(QStringLiteral(TAVREL_NOTAVO_PLUGIN), library));
    SfGuiMainWindow::setProgramFolder(folder);
    auto window = makeWindow();

    QStringList tips;
    QToolButton* autoCreate = nullptr;
    for (QToolButton* button : window->getAnnotationToolBar()->findChildren<QToolButton*>("manipulator button")) {
        tips << button->toolTip();
        if (button->toolTip() == "Auto create tool")
            autoCreate = button;
    }
    for (const char* tip : {"Distance tool", "Angle tool", "Dimension tool", "Counter tool", "Pen tool", "Pencil tool",
                            "Auto create tool"})
        EXPECT_TRUE(tips.contains(tip)) << tips.join(", ").toStdString();
    // The automatic creation's menu is built once every tool is loaded: the plug-in's own kinds
    // are among those offered, then the modes.
    ASSERT_NE(autoCreate, nullptr);
    ASSERT_NE(autoCreate->menu(), nullptr);
    QStringList entries;
    for (QAction* action : autoCreate->menu()->actions())
        entries << action->text();
    for (const char* entry : {"Region", "Counter", "Single", "Group"})
        EXPECT_TRUE(entries.contains(entry)) << entries.join(", ").toStdString();
    EXPECT_EQ(entries.mid(entries.size() - 2), (QStringList{"Single", "Group"}));
    QDockWidget* dock = window->findChild<QDockWidget*>("Measurements");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::TopDockWidgetArea);
    EXPECT_TRUE(window->findChild<QWidget*>("VnSfMeasureWidgetData"));
    // The tabs come once every plug-in is loaded.
    auto* tabs = dock->findChild<QTabWidget*>("theTabType");
    ASSERT_NE(tabs, nullptr);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Distance", "Region", "Angle", "Counter", "Dimension"}));

    // The same one instance answers a loader of its own.
    QPluginLoader loader(library);
    auto* plugin = qobject_cast<VnScManipulatorPluginInterface*>(loader.instance());
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->featureList(),
              (QStringList{"Region", "Counter", "Dimension", "Distance", "Angle", "Measure_window", "Auto_create"}));
    VnScManipulator* tool = reinterpret_cast<VnScManipulator*>(0x1);
    EXPECT_FALSE(plugin->createManipulator("Ruler", &tool, nullptr));
    EXPECT_EQ(tool, nullptr);
    QMenu* tools = nullptr;
    for (const QString& key : plugin->featureList())
        EXPECT_FALSE(plugin->addFeatures(key, window.get(), &tools, nullptr, nullptr, nullptr)) << key.toStdString();
    EXPECT_EQ(tools, nullptr) << "the plug-in adds no menu";
}

} // namespace
