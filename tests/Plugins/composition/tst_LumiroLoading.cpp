// The high-dynamic-range plug-in as Tavrel finds it: the library in the "Plugins" folder, loaded
// by the main window, which gets the menu entry and the dialog.
#include "AppTestSupport.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>

namespace LumiroLoadingTest {

class LumiroLoadingTest : public AppTest::ProgramTest
{
};

TEST_F(LumiroLoadingTest, MainWindowLoadsThePluginWithItsEntryAndDialog)
{
    const QString folder = AppTest::testFolder();
    QDir(folder).mkpath("Plugins");
    ASSERT_TRUE(QFile::link(QStringLiteral(TAVREL_LUMIRO_PLUGIN), folder + "/Plugins/libLumiro.so"));
    SfGuiMainWindow::setProgramFolder(folder);
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    ASSERT_TRUE(tools);
    ASSERT_FALSE(tools->actions().isEmpty());
    QAction* entry = tools->actions().last();
    EXPECT_EQ(entry->text(), "HDRI Preparation...");
    auto* dialog = window->findChild<QDialog*>("HDRI Preparation");
    ASSERT_TRUE(dialog);
    entry->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "HDRI preparation");
}

} // namespace LumiroLoadingTest
