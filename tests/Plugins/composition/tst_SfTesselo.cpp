// The mosaic plug-in object in the real main window: its one key, its entry in the "Tools" menu and
// the dialog that entry shows, made once.
#include "AppTestSupport.h"
#include "SfGuiMosaicDialog.h"
#include "SfTesselo.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The plug-in is a fixture member, so each test starts with a fresh one; windows come from
// makeWindow of the base fixture.
class TesseloPluginTest : public AppTest::ProgramTest
{
protected:
    SfTesselo plugin;
};

TEST_F(TesseloPluginTest, MosaicIsTheOneFeatureAndNoViewTool)
{
    EXPECT_EQ(plugin.featureList(), QStringList({"Mosaic"}));
    // An address that is never dereferenced, used only as a sentinel: if createManipulator wrote
    // through its out-pointer, tool would no longer equal it.
    auto* const untouched = reinterpret_cast<VnScManipulator*>(0x1234);
    VnScManipulator* tool = untouched;
    EXPECT_FALSE(plugin.createManipulator("Mosaic", &tool, nullptr));
    EXPECT_EQ(tool, untouched);
}

TEST_F(TesseloPluginTest, OtherKeysAndANullMenuAddressAddNothing)
{
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    // Keys must match exactly, so the lower-case key, the entry's own text with "..." and the
    // empty key are all refused.
    for (const QString key : {"mosaic", "Mosaic...", ""})
        EXPECT_FALSE(plugin.addFeatures(key, window.get(), &tools, nullptr, nullptr, nullptr));
    // The right key is still refused when no address for the menu pointer is given, and neither
    // call makes a dialog.
    EXPECT_FALSE(plugin.addFeatures("Mosaic", window.get(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(window->findChild<SfGuiMosaicDialog*>(), nullptr);
}

TEST_F(TesseloPluginTest, TheEntryShowsOneModelessDialogWithItsButtonsOff)
{
    auto window = makeWindow();
    QMenu* tools = nullptr;
    ASSERT_TRUE(plugin.addFeatures("Mosaic", window.get(), &tools, nullptr, nullptr, nullptr));
    ASSERT_TRUE(tools);
    // Index 3 is the bar's fourth place, where the shared Tools menu goes when the bar already
    // holds enough menus.
    EXPECT_EQ(window->menuBar()->actions().at(3)->menu(), tools);
    ASSERT_EQ(tools->actions().size(), 1);
    QAction* entry = tools->actions().first();
    EXPECT_EQ(entry->text(), "Mosaic...");
    EXPECT_EQ(entry->parent(), window.get());

    // The dialog is found among the window's children by the object name "Mosaic", so it is made
    // under the window.
    auto* dialog = window->findChild<SfGuiMosaicDialog*>("Mosaic");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isModal());
    EXPECT_FALSE(dialog->isVisible());
    // Triggering shows the modeless dialog and returns at once, so the checks that follow run
    // while it is open.
    entry->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->thePbOk->isEnabled());
    EXPECT_FALSE(dialog->thePreparePB->isEnabled());

    // A second call adds a second entry to the same dialog.
    ASSERT_TRUE(plugin.addFeatures("Mosaic", window.get(), &tools, nullptr, nullptr, nullptr));
    EXPECT_EQ(window->findChildren<SfGuiMosaicDialog*>().size(), 1);
    // The qualified call runs QDialog's own reject, bypassing any override in the dialog's class.
    dialog->QDialog::reject();
}

} // namespace
