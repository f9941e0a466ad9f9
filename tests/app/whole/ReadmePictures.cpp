// The README's two pictures, taken from Tavrel's real window with every plug-in and driver on a fresh
// profile, in the layout a new user meets: the simulated DS-Fi2 chosen in the camera panel and live
// in the image window, then a clip that camera recorded, opened through "Load Image" and stopped at a
// frame in the clip player. It needs a real X display, whose screen it grabs (scripts/screenshot.sh
// runs it under xvfb-run). Usage: tavrel_screenshots <folder for the pictures>
#include "WholeProgram.h"

#include "SfGuiDeviceControler.h"
#include "SfGuiMainWindow.h"
#include "VnPhotoDevice.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

QString picturePath(const char* aName)
{
    return QDir(QCoreApplication::arguments().value(1)).filePath(QLatin1String(aName));
}

// What the screen shows of these windows, each where it stands, in one picture of the area around
// them. The virtual display has no desktop, only black: around the windows lies a desktop's grey.
void grab(const QList<QWidget*>& aWindows, const QString& aPath)
{
    QRect area;
    for (const QWidget* shown : aWindows)
        area |= shown->frameGeometry();
    // The X server has drawn what the windows last painted.
    QTest::qWait(500);
    QPixmap picture(area.size());
    picture.fill(window().palette().color(QPalette::Mid));
    QPainter painter(&picture);
    for (const QWidget* shown : aWindows) {
        const QRect frame = shown->frameGeometry();
        const QPixmap shot = window().screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        ASSERT_FALSE(shot.isNull());
        painter.drawPixmap(frame.topLeft() - area.topLeft(), shot);
    }
    painter.end();
    // The highest compression: the pictures live in the repository.
    ASSERT_TRUE(picture.save(aPath, "PNG", 0)) << aPath.toStdString();
}

TEST(ReadmePictures, TheSimulatedMicroscopeLiveBesideTheCameraPanel)
{
    ASSERT_FALSE(QCoreApplication::arguments().value(1).isEmpty()) << "usage: tavrel_screenshots <folder>";
    ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "the screen is grabbed from an X display";
    QDockWidget* camera = dock(QStringLiteral("Camera Control"));
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->isVisible());
    SfGuiDeviceControler& panel = *window().getDeviceControler();

    ASSERT_TRUE(choose(panel.theCbDevices, QStringLiteral("DS-Fi2 (U3)")));
    QSignalSpy frames(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout);
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(panel.isLiveVideoOn());
    // Enough frames for the status bar to show the measured rate.
    ASSERT_TRUE(waitFor([&frames] { return frames.count() >= 30; })) << frames.count();
    // The live picture as large as the view's room allows, as the user asks with Fit.
    QTest::mouseClick(window().theTbFit, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(grab({&window(), camera}, picturePath("tavrel-main-window.png")));
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(ReadmePictures, AClipTheCameraRecordedInTheClipPlayer)
{
    SfGuiDeviceControler& panel = *window().getDeviceControler();
    // Recorded as a new user records: into the capture file the panel proposes, "AVI capture"
    // checked after live view was stopped, live view on again, the record button clicked twice.
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    ASSERT_FALSE(panel.isLiveVideoOn());
    const QString clip = panel.theLeCapFile->text();
    panel.theGbCapSettings->setChecked(true);
    ASSERT_TRUE(panel.theGbCapSettings->isChecked()) << prompt().asked().join("\n").toStdString();
    QSignalSpy frames(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout);
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&frames] { return frames.count() >= 2; }));
    QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&panel] { return panel.currentDevice()->isRecording(); }))
        << errorLog().join("\n").toStdString();
    // A short clip: two seconds of the camera's frames.
    QTest::qWait(2000);
    QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&panel] { return !panel.isLiveVideoOn(); }));

    // Opened again later, as a user opens a clip.
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    prompt().clear();
    prompt().theFiles << clip;
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    ASSERT_TRUE(waitFor([kernel, &clip] {
        return QFileInfo(kernel->getMediaInfo().getMediaFilePath()) == QFileInfo(clip) &&
               kernel->getMediaInfo().getFrameCount() >= 25;
    })) << prompt().asked().join("\n").toStdString();

    // A frame in the middle, typed into the player's frame box.
    const int frame = int(kernel->getMediaInfo().getFrameCount() / 2);
    auto* frameBox = window().findChild<QSpinBox*>(QStringLiteral("theSbFrame"));
    ASSERT_NE(frameBox, nullptr);
    frameBox->setValue(frame);
    ASSERT_TRUE(waitFor([kernel, frame] { return kernel->getCurrentFrame() == unsigned(frame); }));
    ASSERT_NO_FATAL_FAILURE(grab({&window()}, picturePath("vidora-clip-player.png")));
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

} // namespace
