// The automation plug-in object in the real main window: its one key and the "Tools" entry that
// opens the panel.
#include "AppTestSupport.h"
#include "SfGuiDeviceControler.h"
#include "VnAutomationWidgetCreator.h"
#include "VnGuiAutomation.h"
#include "VnRotamo.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

namespace RotamoPluginTest {

class RotamoPluginTest : public AppTest::ProgramTest
{
protected:
    VnRotamo plugin;
};

TEST_F(RotamoPluginTest, OnlyAutomationIsAFeatureAndNoneIsAViewTool)
{
    EXPECT_EQ(plugin.featureList(), QStringList({"Automation"}));
    auto* const untouched = reinterpret_cast<VnScManipulator*>(0x1234);
    VnScManipulator* tool = untouched;
    EXPECT_FALSE(plugin.createManipulator("Automation", &tool, nullptr));
    EXPECT_EQ(tool, untouched);

    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    for (const QString key : {"automation", "HDRIPreparation", ""}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(plugin.addFeatures(key, window.get(), &tools, nullptr, nullptr, nullptr));
    }
    EXPECT_FALSE(plugin.addFeatures("Automation", window.get(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(window->findChild<VnAutomationWidgetCreator*>(), nullptr);
}

// Without a "Tools" menu one is made at the bar's fourth place, and a later plug-in finds it.
TEST_F(RotamoPluginTest, TheEntryOpensOnePanel)
{
    auto window = makeWindow();
    QMenu* tools = nullptr;
    ASSERT_TRUE(plugin.addFeatures("Automation", window.get(), &tools, nullptr, nullptr, nullptr));
    ASSERT_TRUE(tools);
    EXPECT_EQ(window->menuBar()->actions().at(3)->menu(), tools);
    QMenu* const made = tools;
    ASSERT_TRUE(plugin.addFeatures("Automation", window.get(), &tools, nullptr, nullptr, nullptr));
    EXPECT_EQ(tools, made);
    ASSERT_EQ(tools->actions().size(), 2);
    QAction* entry = tools->actions().first();
    EXPECT_EQ(entry->text(), "Automation...");
    EXPECT_EQ(entry->parent(), window.get());

    auto* creator = window->findChild<VnAutomationWidgetCreator*>("automation creator");
    ASSERT_TRUE(creator);
    entry->trigger();
    entry->trigger();
    ASSERT_TRUE(creator->panel());
    EXPECT_EQ(window->findChildren<VnGuiAutomation*>().size(), 1);
    EXPECT_EQ(creator->panel()->windowTitle(), "Device Automation");
    // The panel holds the camera: the program's camera panel gives way until it closes.
    SfGuiDeviceControler* cameraPanel = window->getDeviceControler();
    ASSERT_TRUE(cameraPanel);
    EXPECT_FALSE(cameraPanel->isEnabled());
    creator->panel()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChildren<VnGuiAutomation*>().size(), 0);
    EXPECT_TRUE(cameraPanel->isEnabled());
}

} // namespace RotamoPluginTest
