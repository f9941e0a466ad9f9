// An ND2 sequence ends as a clip in the clip player panel: the panel, as the video plug-in sets
// it up, answers the reader's request for the clip it wrote.
#include "NodricTestSupport.h"

#include "PlayerTestSupport.h"
#include "SfGuiMovieControl.h"
#include "ViewTestSupport.h"
#include "VnClipClock.h"
#include "VnMovieDShow.h"

using namespace NodricTest;

namespace {

class Nd2ClipPlayerTest : public NodricFixture
{
protected:
    void SetUp() override
    {
        NodricFixture::SetUp();
        thePanel = std::make_unique<SfGuiMovieControl>(nullptr, theWindow.get(), &theMovie, theClock);
        thePanel->connectToKernel(&theStack);
        thePanel->setScEditor(theView);
    }

    void TearDown() override
    {
        thePanel.reset();
        theMovie.deactivateMovie();
        NodricFixture::TearDown();
    }

    VnMovieDShow theMovie{VnClipClock::createUnpaced()};
    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    std::unique_ptr<SfGuiMovieControl> thePanel;
};

} // namespace

TEST_F(Nd2ClipPlayerTest, SequenceOpensAsAClipThatPlays)
{
    FileSpec spec = sequence(33, 3, 200.0);
    spec.theCalibration = 0.5;
    spec.theObjective = u"Plan 40x";
    const QString file = writeNd2(spec, "run.nd2");
    prompt.theAnswers = {QMessageBox::Yes};
    prompt.theFileAnswers = {path("clip")};

    VnAppError error;
    ASSERT_TRUE(request(file, error));
    ASSERT_FALSE(error.isError()) << error.errMsg(false, false).toStdString();
    const VnMediaInfo& info = kd()->getMediaInfo();
    EXPECT_TRUE(info.isMovie());
    EXPECT_EQ(info.getMediaFilePath(), path("clip.avi"));
    EXPECT_EQ(info.getFrameCount(), 3);
    EXPECT_DOUBLE_EQ(info.getFps(), 5.0);
    EXPECT_EQ(info.getFrameSize(), QSize(33, 3));
    EXPECT_EQ(theWindow->windowTitle(), "Tavrel [clip.avi]");
    EXPECT_EQ(kd()->getCurrentCalibName(), "Plan 40x");

    // The first frame arrives as the document's image, red at the top left; the last follows.
    ASSERT_TRUE(PlayerTest::waitUntil([] {
        const VnImage* image = kd()->getImage();
        return image && !image->isNull() && ClipFixtures::isRedAt(*image, 0, 0);
    })) << "the clip's first frame never arrived";
    ASSERT_EQ(theMovie.goToFrame(2), 0);
    ASSERT_TRUE(PlayerTest::waitUntil([&] {
        const VnImage* image = kd()->getImage();
        return image && !image->isNull() && bytesAt(*image, 1, 1)[2] == int(spec.value(2, 1, 1, 0));
    })) << "the clip's last frame never arrived";
}
