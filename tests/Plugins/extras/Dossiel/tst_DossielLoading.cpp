// The report plug-in as Tavrel finds it: the library in the "Plugins" folder, loaded by the main
// window, which gets the menu entry, the selector and the plug-in's pictures.
#include "AppTestSupport.h"
#include "VnAppSettings.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QTimer>

namespace {

class DossielLoadingTest : public AppTest::ProgramTest
{
};

TEST_F(DossielLoadingTest, MainWindowLoadsThePluginWithItsEntrySelectorAndPictures)
{
    const QString folder = AppTest::testFolder();
    QDir(folder).mkpath("Plugins");
    ASSERT_TRUE(QFile::link(QStringLiteral(TAVREL_DOSSIEL_PLUGIN), folder + "/Plugins/libDossiel.so"));
    SfGuiMainWindow::setProgramFolder(folder);
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    ASSERT_TRUE(tools);
    ASSERT_FALSE(tools->actions().isEmpty());
    QAction* entry = tools->actions().last();
    EXPECT_EQ(entry->text(), "Reports...");
    QDialog* selector = window->findChild<QDialog*>("report selector");
    ASSERT_TRUE(selector);
    EXPECT_FALSE(QIcon(":/InsertImage.svg").pixmap(32, 32).isNull());
    QString title;
    QTimer::singleShot(0, selector, [&] {
        title = selector->windowTitle();
        selector->QDialog::reject();
    });
    entry->trigger();
    EXPECT_EQ(title, "Report creation");
    EXPECT_TRUE(QDir(VnAppSettings::theAppSettingsPath + "/reports/templates").exists());
}

} // namespace
