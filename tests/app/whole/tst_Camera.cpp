// The camera as a user works it: the simulated DS-Fi2 chosen in the camera panel, its live view
// in the image window, a still picture into the document, and a short AVI recording that the
// program opens afterwards and that a player reads.
#include "WholeProgram.h"

#include "AviReadBack.h"
#include "SfGuiDeviceControler.h"
#include "SfGuiMainWindow.h"
#include "VnImage.h"
#include "VnMediaInfo.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

SfGuiDeviceControler& panel()
{
    return *window().getDeviceControler();
}

// The size of the camera's live frames, once live view has shown one.
QSize theLiveSize;

TEST(WholeProgramCamera, TheSimulatedDsFi2IsChosen)
{
    ASSERT_TRUE(choose(panel().theCbDevices, QStringLiteral("DS-Fi2 (U3)")));
    ASSERT_NE(panel().currentDevice(), nullptr);
    EXPECT_EQ(panel().theWsDeviceType->currentWidget(), panel().theWsPageVideo) << "a microscope camera";
    EXPECT_TRUE(panel().theTbPlay->isEnabled());
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramCamera, LiveViewShowsTheCamerasFramesInTheImageWindow)
{
    QSignalSpy frames(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout);
    QTest::mouseClick(panel().theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(panel().isLiveVideoOn());
    ASSERT_TRUE(waitFor([&frames] { return frames.count() >= 3; })) << frames.count();
    theLiveSize = kernel()->getCurrentImageSize();
    EXPECT_GT(theLiveSize.width(), 0);
    // A tissue section: the frame holds more than one shade.
    const VnImage* image = kernel()->getImage();
    ASSERT_NE(image, nullptr);
    const uchar* row = image->getData() + image->getStep() * (image->getHeight() / 2);
    int lowest = 255, highest = 0;
    for (int x = 0; x < image->getWidth() * image->getChannelNum(); ++x) {
        lowest = std::min<int>(lowest, row[x]);
        highest = std::max<int>(highest, row[x]);
    }
    EXPECT_GT(highest - lowest, 20);
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramCamera, AStillPictureGoesIntoTheDocumentAndEndsLiveView)
{
    ASSERT_TRUE(panel().isLiveVideoOn());
    QSignalSpy transfer(panel().currentDevice(), &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    QTest::mouseClick(panel().theTbCaptureVideo, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&transfer] { return transfer.count() > 0; }));
    ASSERT_TRUE(waitFor([] {
        return kernel()->getMediaInfo().getMediaName() == QLatin1String("Captured from DS-Fi2 (U3)");
    })) << kernel()->getMediaInfo().getMediaName().toStdString();
    EXPECT_FALSE(kernel()->getCurrentImageSize().isEmpty());
    // The picture is the document's new image: live view gave way to it.
    EXPECT_FALSE(panel().isLiveVideoOn());
    EXPECT_FALSE(panel().theTbPlay->isChecked());
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramCamera, AShortRecordingIsAnAviClipAPlayerReads)
{
    const QString clip = newFolder() + QStringLiteral("/cells.avi");
    prompt().clear();
    prompt().theFiles << clip;
    QTest::mouseClick(panel().thePbCapFile, Qt::LeftButton);
    ASSERT_EQ(panel().theLeCapFile->text(), clip);
    panel().theGbCapSettings->setChecked(true);
    ASSERT_TRUE(panel().theGbCapSettings->isChecked()) << prompt().asked().join("\n").toStdString();
    QSignalSpy frames(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout);
    QTest::mouseClick(panel().theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(panel().isLiveVideoOn());
    // The user records what live view shows.
    ASSERT_TRUE(waitFor([&frames] { return frames.count() >= 2; }));

    frames.clear();
    QTest::mouseClick(panel().theTbCaptureVideo, Qt::LeftButton);
    ASSERT_TRUE(waitFor([] { return panel().currentDevice()->isRecording(); })) << errorLog().join("\n").toStdString();
    ASSERT_TRUE(waitFor([&frames] { return frames.count() >= 10; })) << frames.count();
    QTest::mouseClick(panel().theTbCaptureVideo, Qt::LeftButton);
    const int recorded = int(frames.count());
    ASSERT_GE(recorded, 10);

    // The recording ends live view and opens as the document's clip.
    EXPECT_FALSE(panel().isLiveVideoOn());
    ASSERT_TRUE(waitFor([&clip] { return QFileInfo(kernel()->getMediaInfo().getMediaFilePath()) == QFileInfo(clip); }))
        << kernel()->getMediaInfo().getMediaFilePath().toStdString();
    EXPECT_EQ(panel().theLeCapFile->text(), QFileInfo(clip).absolutePath() + QStringLiteral("/cells1.avi"));

    const ReadBack read = readBack(clip);
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(QSize(read.width, read.height), theLiveSize);
    EXPECT_GE(read.frames, 10);
    // Live view shows what it can; the file holds every frame the camera sent, at its rate.
    EXPECT_GE(read.frames, recorded);
    EXPECT_EQ(read.frames, int(kernel()->getMediaInfo().getFrameCount()));
    EXPECT_DOUBLE_EQ(read.rate, 25.0);
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

} // namespace
