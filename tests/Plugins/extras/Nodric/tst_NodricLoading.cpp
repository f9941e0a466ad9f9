// The ND2 plug-in as Tavrel finds it: the library in the "Plugins" folder, loaded by the main
// window, and an ND2 picture chosen in "Load Image".
#include "AppTestSupport.h"
#include "Nd2Writer.h"
#include "VnImage.h"
#include "VnSFKernelData.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

class NodricLoadingTest : public AppTest::ProgramTest
{
};

TEST_F(NodricLoadingTest, MainWindowLoadsThePluginAndOpensAnNd2Picture)
{
    const QString folder = AppTest::testFolder();
    QDir(folder).mkpath("Plugins");
    ASSERT_TRUE(QFile::link(QStringLiteral(TAVREL_NODRIC_PLUGIN), folder + "/Plugins/libNodric.so"));
    SfGuiMainWindow::setProgramFolder(folder);
    auto window = makeWindow();

    Nd2Writer::FileSpec spec;
    spec.theWidth = 5;
    spec.theHeight = 3;
    const QString file = folder + "/picture.nd2";
    ASSERT_TRUE(Nd2Writer::save(QFile::encodeName(file).toStdString(), Nd2Writer::write(spec)));
    prompt.theFileAnswers = {file};
    window->findChild<QAction*>(QStringLiteral("theLoadPhotoAction"))->trigger();
    ASSERT_EQ(prompt.theFileDialogs.size(), 1);
    EXPECT_TRUE(prompt.theFileDialogs.first().contains("*.nd2")) << prompt.theFileDialogs.first().toStdString();
    EXPECT_EQ(prompt.theAsked, QStringList());
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(5, 3));
    EXPECT_EQ(window->windowTitle(), "Tavrel [picture.nd2]");
}

} // namespace
