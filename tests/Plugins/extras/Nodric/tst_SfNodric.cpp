// The ND2 plug-in object in the real main window: its one key, and ND2 files chosen in "Load Image",
// a picture and a sequence that ends as a clip in the clip player panel.
#include "AppTestSupport.h"
#include "ClipFixtures.h"
#include "Nd2Writer.h"
#include "PlayerTestSupport.h"
#include "SfGuiMovieControl.h"
#include "SfNd2Reader.h"
#include "SfNodric.h"
#include "ViewTestSupport.h"
#include "VnClipClock.h"
#include "VnImage.h"
#include "VnMovieDShow.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelData.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// Each test gets its own SfNodric and the folder from AppTest::testFolder(). writeNd2 puts
// generated ND2 files in that folder, and load starts a load through the window's own action. The
// file and question answers are read from prompt, which the tests fill in before each load.
class NodricPluginTest : public AppTest::ProgramTest
{
protected:
    // aName in the test's folder, an ND2 file of aSpec.
    QString writeNd2(const Nd2Writer::FileSpec& aSpec, const QString& aName)
    {
        const QString file = theFolder + QLatin1Char('/') + aName;
        // The failed save is only an EXPECT, so the test goes on and the path is still returned.
        // QFile::encodeName gives the local 8-bit form that the std::string interface of Nd2Writer
        // takes.
        EXPECT_TRUE(Nd2Writer::save(QFile::encodeName(file).toStdString(), Nd2Writer::write(aSpec)));
        return file;
    }

    static void load(SfGuiMainWindow& aWindow)
    {
        // The action is found by object name and triggered, so the load runs through the window's
        // own slot, dialogs and questions included.
        aWindow.findChild<QAction*>(QStringLiteral("theLoadPhotoAction"))->trigger();
    }

    static VnSFKernelData* kd() { return VnSFKernelData::getInstance(); }

    SfNodric plugin;
    QString theFolder = AppTest::testFolder();
};

} // namespace

TEST_F(NodricPluginTest, Nd2ReaderIsTheOneFeatureAndNoViewTool)
{
    // The list must be exactly this one key, and the match is case-sensitive.
    EXPECT_EQ(plugin.featureList(), QStringList({"Nd2Reader"}));
    for (const char* name : {"SfNodric", "VnScManipulatorPluginInterface", VnScManipulatorPluginInterface_iid}) {
        SCOPED_TRACE(name);
        // Each of the three names must give a non-null cast: the class name, the interface name
        // and the interface IID.
        EXPECT_TRUE(plugin.qt_metacast(name));
    }
    EXPECT_FALSE(plugin.qt_metacast("SfDossiel"));
    // A sentinel that is never dereferenced. It shows that createManipulator returns false and
    // leaves the out-parameter as it was for every key, the real one included.
    auto* const untouched = reinterpret_cast<VnScManipulator*>(0x1234);
    for (const QString key : {"Nd2Reader", "nd2reader", ""}) {
        SCOPED_TRACE(key.toStdString());
        VnScManipulator* tool = untouched;
        EXPECT_FALSE(plugin.createManipulator(key, &tool, nullptr));
        EXPECT_EQ(tool, untouched);
    }
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    // A null tools menu counts as no entries, so the count before and after stays comparable.
    const int entries = tools ? int(tools->actions().size()) : 0;
    for (const QString key : {"nd2reader", "Nd2 Reader", ""}) {
        SCOPED_TRACE(key.toStdString());
        // Near misses are refused: other case, an inserted space, and the empty key.
        EXPECT_FALSE(plugin.addFeatures(key, window.get(), &tools, window->getUndoStack(), nullptr, nullptr));
    }
    // The refused calls must not have created a reader.
    EXPECT_EQ(window->findChild<SfNd2Reader*>(), nullptr);
    ASSERT_TRUE(plugin.addFeatures("Nd2Reader", window.get(), &tools, window->getUndoStack(), nullptr, nullptr));
    // The reader is looked up by its object name and must be a direct child of the window.
    auto* reader = window->findChild<SfNd2Reader*>("Nd2 Reader");
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->parent(), window.get());
    // The menu pointer passed by address must not have been replaced, and no entry may be added.
    EXPECT_EQ(tools, window->getToolsMenu());
    EXPECT_EQ(tools ? int(tools->actions().size()) : 0, entries) << "no menu entry";
}

TEST_F(NodricPluginTest, LoadImageOpensAPictureAndASequenceAsAClipThatPlays)
{
    auto window = makeWindow();
    QMenu* tools = window->getToolsMenu();
    ASSERT_TRUE(plugin.addFeatures("Nd2Reader", window.get(), &tools, window->getUndoStack(),
                                   VnPhotoEditor::getInstance(), window->getScEditor()));
    auto* reader = window->findChild<SfNd2Reader*>();
    ASSERT_TRUE(reader);
    reader->setExportPause([](int) {});
    // The clip player panel as the video plug-in sets it up in the window.
    VnMovieDShow movie(VnClipClock::createUnpaced());
    // The clip player panel is driven by a manual clock and connected to the window's undo stack.
    SfGuiMovieControl panel(window.get(), window.get(), &movie, std::make_shared<ViewTest::ManualClock>());
    panel.connectToKernel(window->getUndoStack());

    Nd2Writer::FileSpec picture;
    picture.theWidth = 6;
    picture.theHeight = 4;
    picture.theComponents = 3;
    picture.theCalibration = 0.5;
    picture.theObjective = u"Plan 10x";
    // Channel 0 is 255 and every other channel is 0 in each pixel. (5, 3) is the bottom-right
    // pixel of the 6 x 4 picture.
    picture.theValue = [](uint32_t, uint32_t, uint32_t, uint32_t c) { return c == 0 ? 255u : 0u; };
    prompt.theFileAnswers = {writeNd2(picture, "picture.nd2")};
    load(*window);
    // The first file dialog's filter must offer ND2 files. A single picture must not ask any
    // question.
    EXPECT_TRUE(prompt.theFileDialogs.value(0).contains("*.nd2"));
    EXPECT_EQ(prompt.theAsked, QStringList());
    ASSERT_TRUE(kd()->getImage());
    EXPECT_TRUE(ClipFixtures::isRedAt(*kd()->getImage(), 5, 3));
    EXPECT_EQ(window->windowTitle(), "Tavrel [picture.nd2]");
    EXPECT_EQ(kd()->getCurrentCalibName(), "Plan 10x");

    // The sequence copies the picture spec but has 3 pictures and another objective. The second
    // file answer is where the clip is written, and the one Yes answers the one question this load
    // must ask.
    Nd2Writer::FileSpec run = picture;
    run.thePictures = 3;
    run.theObjective = u"Plan 20x";
    prompt.theFileAnswers = {writeNd2(run, "run.nd2"), theFolder + "/run.avi"};
    prompt.theAnswers = {QMessageBox::Yes};
    load(*window);
    EXPECT_EQ(prompt.theAsked.size(), 1) << prompt.theAsked.join('\n').toStdString();
    const VnMediaInfo& info = kd()->getMediaInfo();
    EXPECT_TRUE(info.isMovie());
    // Three pictures become three frames at 10 frames per second.
    EXPECT_EQ(info.getFrameCount(), 3);
    EXPECT_DOUBLE_EQ(info.getFps(), 10.0);
    EXPECT_EQ(window->windowTitle(), "Tavrel [run.avi]");
    EXPECT_EQ(kd()->getCurrentCalibName(), "Plan 20x");
    // playFwd must return 0. The wait succeeds only once the last frame, index 2, is current and
    // playing has stopped.
    ASSERT_EQ(movie.playFwd(), 0);
    EXPECT_TRUE(PlayerTest::waitUntil([&] { return kd()->getCurrentFrame() == 2 && !movie.isPlaying(); }))
        << "the clip did not play to its last frame";
    movie.deactivateMovie();
}
