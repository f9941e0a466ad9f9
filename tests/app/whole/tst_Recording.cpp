// Recording clips as a user does, in the real window with every plug-in and driver loaded: the
// simulated DS-Fi2 (a DS-U3 camera, Ulmit's) picked in the camera dock, a compressor and a capture
// file chosen, "AVI capture" checked, live view on, the record button clicked to start and again to
// stop, and the clip opened in the clip player. The world's clock is stepped, so that the camera
// delivers the frames the test asks for and each clip's frames are known.
#include "WholeProgram.h"

#include "AviReadBack.h"
#include "FileSizeLimit.h"
#include "SfGuiDeviceControler.h"
#include "SfGuiMainWindow.h"
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnGuiHistogram.h"
#include "VnPhotoDevice.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace {

using namespace WholeProgram;

SfGuiDeviceControler& panel()
{
    return *window().getDeviceControler();
}

// The camera dock shown and the simulated DS-Fi2 picked in it, once for the program.
void pickTheCamera()
{
    QDockWidget* cameraDock = dock(QStringLiteral("Camera Control"));
    ASSERT_NE(cameraDock, nullptr);
    cameraDock->show();
    VnDeviceWorld::instance().clock().setMode(VnWorldClock::Stepped);
    QComboBox* devices = panel().theCbDevices;
    const int camera = devices->findText(QStringLiteral("DS-Fi2 (U3)"));
    ASSERT_GE(camera, 0);
    if (devices->currentIndex() == camera)
        return;
    devices->setCurrentIndex(camera);
    emit devices->textActivated(devices->itemText(camera));
    ASSERT_EQ(panel().currentDevice(), VnDeviceDirector::getInstance()->getPhotoDevice(QStringLiteral("DS-Fi2 (U3)")));
}

// The name the compressor list shows for an encoder (empty: "No Compression").
QString compressorName(const QString& anEncoder)
{
    const QMap<QString, VnVideoCompressor> all = VnDeviceDirector::getInstance()->getVideoCompressorList();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!anEncoder.isEmpty() && it->getEncoderName() == anEncoder)
            return it.key();
    }
    return QStringLiteral("No Compression");
}

// The compressor of that encoder chosen in the list.
void chooseCompressor(const QString& anEncoder)
{
    const QString name = compressorName(anEncoder);
    QComboBox* list = panel().theCbCapComp;
    const int index = list->findText(name);
    ASSERT_GE(index, 0) << name.toStdString();
    list->setCurrentIndex(index);
}

// The capture file chosen with its button and dialog.
void chooseCaptureFile(const QString& aPath)
{
    prompt().theFiles << aPath;
    QTest::mouseClick(panel().thePbCapFile, Qt::LeftButton);
    ASSERT_EQ(panel().theLeCapFile->text(), aPath);
}

// "AVI capture" checked, then live view on.
void armAndPlay()
{
    panel().theGbCapSettings->setChecked(true);
    ASSERT_TRUE(panel().theGbCapSettings->isChecked()) << prompt().asked().join(" / ").toStdString();
    QTest::mouseClick(panel().theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(panel().isLiveVideoOn());
}

TEST(WholeProgramRecording, TheCompressorsOfferedOpenForTheCamerasFrameSize)
{
    pickTheCamera();
    const QSize size = panel().currentDevice()->getImageSize();
    ASSERT_EQ(size, QSize(640, 480));
    const QMap<QString, VnVideoCompressor> all = VnDeviceDirector::getInstance()->getVideoCompressorList();
    QStringList offered;
    for (int i = 1; i < panel().theCbCapComp->count(); ++i)
        offered << panel().theCbCapComp->itemText(i);
    EXPECT_EQ(panel().theCbCapComp->itemText(0), "No Compression");
    EXPECT_TRUE(offered.contains(compressorName(QStringLiteral("mjpeg"))));
    for (const QString& name : offered) {
        const VnVideoCompressor compressor = all.value(name);
        EXPECT_TRUE(compressor.canRecord(size)) << name.toStdString();
        for (const char* notHere : {"_qsv", "_omx", "_vaapi", "_nvenc", "_v4l2m2m"})
            EXPECT_FALSE(compressor.getEncoderName().endsWith(QLatin1String(notHere))) << name.toStdString();
        EXPECT_NE(compressor.getEncoderName(), "h263") << "H.263 takes 352 x 288, not 640 x 480";
    }
}

// Recording after recording, compressed and not, each started at once after live view was switched
// on (before its first frame) or a frame later, and stopped with the record button: every click
// does what it says, every clip opens in the clip player, and its file holds the frames recorded,
// at the camera's size and rate. The capture file counts on after each clip.
TEST(WholeProgramRecording, RecordingAfterRecordingEveryClipHoldsItsFrames)
{
    pickTheCamera();
    prompt().clear();
    const QString folder = newFolder();
    chooseCaptureFile(folder + QStringLiteral("/clip.avi"));
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    VnDeviceWorld& world = VnDeviceWorld::instance();
    const struct Encoder
    {
        const char* name; // empty: no compression
        AVCodecID codec;
    } encoders[] = {{"mjpeg", AV_CODEC_ID_MJPEG}, {"", AV_CODEC_ID_RAWVIDEO}, {"mpeg4", AV_CODEC_ID_MPEG4}};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const Encoder& encoder = encoders[i % 3];
        chooseCompressor(QString::fromLatin1(encoder.name));
        const QString file = panel().theLeCapFile->text();
        EXPECT_EQ(file, folder + (i == 0 ? QStringLiteral("/clip.avi") : QStringLiteral("/clip%1.avi").arg(i)));
        armAndPlay();
        if (i % 2) {
            // A frame on screen before the click: it is not part of the clip.
            QSignalSpy played(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout);
            ASSERT_EQ(world.pump(1), 1);
            ASSERT_TRUE(played.wait(10000));
        }
        QTest::mouseClick(panel().theTbCaptureVideo, Qt::LeftButton);
        ASSERT_TRUE(panel().currentDevice()->isRecording()) << "the first click records";
        const int frames = 2 + i % 4;
        ASSERT_EQ(world.pump(frames), frames);
        QTest::mouseClick(panel().theTbCaptureVideo, Qt::LeftButton);
        EXPECT_FALSE(panel().currentDevice()->isRecording()) << "the second click stops";
        EXPECT_FALSE(panel().isLiveVideoOn());

        EXPECT_TRUE(waitFor([&] {
            return QFileInfo(kernel->getMediaInfo().getMediaFilePath()).absoluteFilePath() == file &&
                   kernel->getMediaInfo().getFrameCount() == frames;
        })) << "the clip is open, with its frames";
        const ReadBack clip = readBack(file);
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.frames, frames);
        EXPECT_EQ(QSize(clip.width, clip.height), QSize(640, 480));
        EXPECT_DOUBLE_EQ(clip.rate, 25.0);
        EXPECT_EQ(clip.codec, encoder.codec);
    }
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 12) << "the clips and nothing else";
}

// What keeps a recording from starting or completing is told: the folder gone since the recording
// was armed, or a disk that fills up while it runs, which ends it at once. The clip that was in the
// capture file stays as it was, and nothing is opened in its place.
TEST(WholeProgramRecording, AFailedRecordingIsToldAndTheOldClipStays)
{
    pickTheCamera();
    chooseCompressor(QStringLiteral("mjpeg"));
    prompt().clear();
    const QString gone = newFolder();
    chooseCaptureFile(gone + QStringLiteral("/clip.avi"));
    armAndPlay();
    ASSERT_TRUE(QDir(gone).removeRecursively());
    QTest::mouseClick(panel().theTbCaptureVideo, Qt::LeftButton);
    EXPECT_FALSE(panel().currentDevice()->isRecording());
    EXPECT_EQ(prompt().errorBoxes(), QStringList{"Recording failed|Cannot start the recording.\nCannot create '" +
                                                 gone + "/clip.avi': No such file or directory"});
    QTest::mouseClick(panel().theTbPlay, Qt::LeftButton);
    EXPECT_FALSE(panel().isLiveVideoOn());

    prompt().clear();
    const QString full = newFolder() + QStringLiteral("/full.avi");
    {
        QFile old(full);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older clip");
    }
    const QString medium = VnSFKernelData::getInstance()->getMediaInfo().getMediaFilePath();
    chooseCaptureFile(full);
    prompt().theButtons << QMessageBox::Yes; // overwrite
    armAndPlay();
    QTest::mouseClick(panel().theTbCaptureVideo, Qt::LeftButton);
    ASSERT_TRUE(panel().currentDevice()->isRecording());
    {
        FileSizeLimit limit(64 * 1024); // the first frame does not fit
        ASSERT_TRUE(limit.isSet());
        for (int i = 0; i < 50 && panel().isLiveVideoOn(); ++i) {
            ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
            waitFor([] { return !panel().isLiveVideoOn(); }, 100);
        }
    }
    EXPECT_FALSE(panel().isLiveVideoOn()) << "the recording ended at once";
    EXPECT_FALSE(panel().currentDevice()->isRecording());
    EXPECT_EQ(prompt().errorBoxes(),
              (QStringList{"File exists|The capture file already exists. Overwrite?",
                           "Recording failed|The recording could not be completed; the capture file was not "
                           "changed.\nWriting '" +
                               full + "' failed: File too large"}));
    QFile old(full);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "an older clip");
    EXPECT_EQ(QDir(QFileInfo(full).path()).entryList(QDir::Files), QStringList{"full.avi"}) << "nothing else stays";
    EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaFilePath(), medium) << "no clip opened";
}

} // namespace

namespace {

std::vector<unsigned int> heights(const VnGuiHistogram& aHistogram)
{
    const unsigned int* values = aHistogram.getHistogram();
    return values ? std::vector<unsigned int>(values, values + 768) : std::vector<unsigned int>();
}

// The overlay preview while live view streams: each live frame is processed, and the histogram
// follows the processed frames (each of the camera's frames has its own noise, so each changes
// it); the image shows the raw frame, the overlay is laid over it only when live view stops.
TEST(WholeProgramRecording, InTheOverlayPreviewTheHistogramFollowsLiveFrames)
{
    pickTheCamera();
    prompt().clear();
    auto* overlay = window().findChild<QRadioButton*>(QStringLiteral("theRBPreviewOvr"));
    ASSERT_NE(overlay, nullptr);
    overlay->click();
    ASSERT_EQ(VnSFKernelData::getInstance()->getPreviewStyle(), PreviewOverlay);
    window().getHistogramDock()->show();
    VnGuiHistogram& histogram = *window().getHistogram();
    ASSERT_TRUE(waitFor([&] { return histogram.isVisible(); }));
    EXPECT_TRUE(histogram.isProcessedMode());

    QTest::mouseClick(panel().theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(panel().isLiveVideoOn());
    QSignalSpy processed(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady);
    std::vector<unsigned int> before = heights(histogram);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const qsizetype wanted = processed.count() + 1;
        ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
        ASSERT_TRUE(waitFor([&] { return processed.count() >= wanted; }));
        const std::vector<unsigned int> now = heights(histogram);
        EXPECT_NE(now, before) << "the histogram follows the frame";
        before = now;
    }
    QTest::mouseClick(panel().theTbPlay, Qt::LeftButton);
    EXPECT_FALSE(panel().isLiveVideoOn());
    window().findChild<QRadioButton*>(QStringLiteral("theRBPreviewOff"))->click();
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

} // namespace
