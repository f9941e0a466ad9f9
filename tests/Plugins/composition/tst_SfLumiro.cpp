// The high-dynamic-range plug-in object in the real main window: its one key, the "Tools" menu
// entry and the dialog it shows.
#include "AppTestSupport.h"
#include "SfGuiHDRIDialog.h"
#include "SfLumiro.h"

#include <QMenu>
#include <QMenuBar>

namespace LumiroPluginTest {

// Each test gets the program fixture and a fresh plug-in object.
class LumiroPluginTest : public AppTest::ProgramTest
{
protected:
    SfLumiro plugin;
};

TEST_F(LumiroPluginTest, OnlyHDRIPreparationIsAFeatureAndNoneIsAViewTool)
{
    EXPECT_EQ(plugin.featureList(), QStringList({"HDRIPreparation"}));
    // This pointer value is only compared, never used: createManipulator must leave the out
    // parameter as it found it.
    auto* const untouched = reinterpret_cast<VnScManipulator*>(0x1234);
    // The exact key, its lower-case form and an empty key.
    for (const QString key : {"HDRIPreparation", "hdripreparation", ""}) {
        SCOPED_TRACE(key.toStdString());
        VnScManipulator* tool = untouched;
        EXPECT_FALSE(plugin.createManipulator(key, &tool, nullptr));
        EXPECT_EQ(tool, untouched);
    }
}

TEST_F(LumiroPluginTest, OtherKeysAndANullMenuAddressAddNothing)
{
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    // Counts the entries of the Tools menu, or 0 when there is none.
    const int entries = tools ? int(tools->actions().size()) : 0;
    for (const QString key : {"HDRI Preparation", "Report", ""}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(plugin.addFeatures(key, window.get(), &tools, nullptr, nullptr, nullptr));
    }
    // The right key with no menu address adds nothing either.
    EXPECT_FALSE(plugin.addFeatures("HDRIPreparation", window.get(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(tools ? int(tools->actions().size()) : 0, entries);
    // No dialog was created.
    EXPECT_EQ(window->findChild<SfGuiHDRIDialog*>(), nullptr);
}

TEST_F(LumiroPluginTest, TheEntryShowsTheDialogWithoutBlockingTheWindow)
{
    auto window = makeWindow();
    // Without a "Tools" menu one is made at the bar's fourth place.
    QMenu* tools = nullptr;
    ASSERT_TRUE(plugin.addFeatures("HDRIPreparation", window.get(), &tools, nullptr, nullptr, nullptr));
    ASSERT_TRUE(tools);
    // Index 3 is the bar's fourth place.
    EXPECT_EQ(window->menuBar()->actions().at(3)->menu(), tools);
    ASSERT_EQ(tools->actions().size(), 1);
    QAction* entry = tools->actions().first();
    EXPECT_EQ(entry->text(), "HDRI Preparation...");
    // The window owns the entry.
    EXPECT_EQ(entry->parent(), window.get());

    // The dialog already exists as a child of the window, found by its object name, before the
    // entry is triggered.
    auto* dialog = window->findChild<SfGuiHDRIDialog*>("HDRI Preparation");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_FALSE(dialog->isVisible());
    // Triggering returns at once with the dialog visible, since the dialog is not modal.
    entry->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "HDRI preparation");
}

} // namespace LumiroPluginTest
