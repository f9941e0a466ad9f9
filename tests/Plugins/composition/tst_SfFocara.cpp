// The extended-focus plug-in object in the real main window: its one key, the "Tools" menu entry
// and the modeless dialog it shows.
#include "AppTestSupport.h"
#include "SfFocara.h"
#include "SfGuiEDFDialog.h"

#include <QMenu>
#include <QMenuBar>

namespace FocaraPluginTest {

// Each test builds its plug-in object fresh, and windows come from the program test base through
// makeWindow().
class FocaraPluginFixture : public AppTest::ProgramTest
{
protected:
    SfFocara plugin;
};

TEST_F(FocaraPluginFixture, OnlyExtendedFocusIsAFeatureAndNoneIsAViewTool)
{
    EXPECT_EQ(plugin.featureList(), QStringList({"ExtendedFocus"}));
    // A made-up address that is never dereferenced; it only shows whether createManipulator writes
    // to the out pointer.
    auto* const untouched = reinterpret_cast<VnScManipulator*>(0x1234);
    VnScManipulator* tool = untouched;
    EXPECT_FALSE(plugin.createManipulator("ExtendedFocus", &tool, nullptr));
    // A refused request must leave the caller's pointer as it was.
    EXPECT_EQ(tool, untouched);
}

TEST_F(FocaraPluginFixture, OtherKeysAndANullMenuAddressAddNothing)
{
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    const qsizetype entries = tools->actions().size();
    // The key is matched exactly: another case, a space or an empty key is refused.
    for (const QString key : {"extendedfocus", "Extended Focus", ""}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_FALSE(plugin.addFeatures(key, window.get(), &tools, nullptr, nullptr, nullptr));
    }
    // With no address for the menu pointer, even the right key is refused and nothing is added.
    EXPECT_FALSE(plugin.addFeatures("ExtendedFocus", window.get(), nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(tools->actions().size(), entries);
    EXPECT_EQ(window->findChild<SfGuiEDFDialog*>(), nullptr);
}

TEST_F(FocaraPluginFixture, TheEntryShowsTheOneModelessDialog)
{
    auto window = makeWindow();
    QMenu* tools = nullptr; // no Tools menu yet: one is made
    ASSERT_TRUE(plugin.addFeatures("ExtendedFocus", window.get(), &tools, nullptr, nullptr, nullptr));
    ASSERT_TRUE(tools);
    // The made menu is placed fourth on the menu bar.
    EXPECT_EQ(window->menuBar()->actions().at(3)->menu(), tools);
    QAction* entry = tools->actions().last();
    EXPECT_EQ(entry->text(), "Extended Focus...");
    auto* dialog = window->findChild<SfGuiEDFDialog*>("Extended Focus");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Extended focus composition");
    EXPECT_FALSE(dialog->isModal());
    EXPECT_FALSE(dialog->isVisible());
    entry->trigger();
    EXPECT_TRUE(dialog->isVisible());
    dialog->hide();
    // Triggering again after hiding reuses the same dialog rather than making a second one.
    entry->trigger();
    EXPECT_EQ(window->findChildren<SfGuiEDFDialog*>().size(), 1);
}

} // namespace FocaraPluginTest
