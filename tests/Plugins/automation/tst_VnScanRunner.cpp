#include "DeviceFixtures.h"
#include "ScanTestSupport.h"
#include "VnGuiAutomation.h"
#include "VnImage.h"
#include "VnSFSignalCenter.h"
#include "VnScanCommand.h"
#include "VnScanHandler.h"
#include "VnTestDeviceControl.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString runnerCamera = QStringLiteral("Video Cam (TestCam)");

QString runnerCurrent(const VnScanHandler& aHandler)
{
    return aHandler.currentCommand() ? aHandler.currentCommand()->describe() : QString();
}

} // namespace

// A scan over the test devices whose time-outs run on the manual clock. Nothing here runs the
// event loop, so the devices' own reports never arrive: each test delivers the reports itself.
class ScanRunner : public ScanPanelTest
{
protected:
    void SetUp() override
    {
        ScanPanelTest::SetUp();
        setCalibration(QStringLiteral("Runner"), 0.5, QStringLiteral("mm"));
    }

    // Starts a scan of one position with what aGroups names: "XY", "Z", "Exp", "Shutter".
    VnScanHandler& startScan(const QStringList& aGroups)
    {
        VnGuiAutomation& panel = makeScanPanel();
        selectEntry(panel.theCbCameras, runnerCamera);
        if (aGroups.contains(QStringLiteral("XY")))
            selectEntry(panel.theCbStages, QStringLiteral("XY Stage (TestStand)"));
        if (aGroups.contains(QStringLiteral("Z")))
            selectEntry(panel.theCbZAxis, QStringLiteral("Z Drive (TestStand)"));
        if (aGroups.contains(QStringLiteral("Shutter")))
            selectEntry(panel.theCbShutters, QStringLiteral("Shutters (TestStand)"));
        // The camera never answers: each test delivers the pictures itself.
        DeviceFixtures::cameraControl(QStringLiteral("TestCam"))->setPictureKind(VnTestCameraControl::PictureSilent);
        panel.theTabs->setCurrentIndex(2);
        panel.theBgXY->setChecked(aGroups.contains(QStringLiteral("XY")));
        panel.theBgZ->setChecked(aGroups.contains(QStringLiteral("Z")));
        panel.theBgExp->setChecked(aGroups.contains(QStringLiteral("Exp")));
        panel.theBgActiveShutter->setChecked(aGroups.contains(QStringLiteral("Shutter")));
        theAccess = std::make_unique<QSignalSpy>(VnSFSignalCenter::getInstance(),
                                                 &VnSFSignalCenter::signalExclusiveCameraAccess);
        thePrompt.theAsked.clear();
        panel.scanHandler()->slotRunScan();
        return *panel.scanHandler();
    }

    // The scan has ended: button, queue and the camera given back once.
    void expectStopped(const VnScanHandler& aHandler)
    {
        EXPECT_EQ(thePanel->thePbRun->text(), QStringLiteral("Run"));
        EXPECT_TRUE(aHandler.queue().isEmpty());
        EXPECT_EQ(aHandler.currentCommand(), nullptr);
        ASSERT_EQ(theAccess->count(), 2);
        EXPECT_EQ(theAccess->at(0).at(0).value<void*>(), static_cast<const void*>(&aHandler));
        EXPECT_TRUE(theAccess->at(0).at(1).toBool());
        EXPECT_EQ(theAccess->at(1).at(0).value<void*>(), static_cast<const void*>(&aHandler));
        EXPECT_FALSE(theAccess->at(1).at(1).toBool());
    }

    std::unique_ptr<QSignalSpy> theAccess;
};

TEST_F(ScanRunner, EachCommandTypeTimesOutAfterItsOwnTime)
{
    struct Case
    {
        QStringList groups;
        const char* first;
        int ms;
        const char* name;
    };
    const Case cases[] = {
        {{"XY"}, "MoveXY 0 0", 10000, "MoveXY"},          {{"Z"}, "MoveZ 0", 5000, "MoveZ"},
        {{}, "Snapshot 0 0 -1 -100", 3000, "Snapshot"},   {{"Shutter"}, "Shutter 0 close", 3000, "Shutter open/close"},
        {{"Exp"}, "SetExp 2", 1000, "Set exposure time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        VnScanHandler& scan = startScan(c.groups);
        ASSERT_EQ(runnerCurrent(scan), QString::fromLatin1(c.first));
        EXPECT_EQ(thePanel->thePbRun->text(), QStringLiteral("Stop"));
        EXPECT_FALSE(thePanel->thePbAdvanced->isEnabled());
        theClock->advance(c.ms - 1);
        EXPECT_TRUE(thePrompt.theAsked.isEmpty());
        thePrompt.theAnswers = {QMessageBox::Cancel};
        theClock->advance(1);
        EXPECT_EQ(thePrompt.theAsked, QStringList{QStringLiteral("Timeout|Command: '") + QString::fromLatin1(c.name) +
                                                  QStringLiteral("' hasn't been completed in time.\nRepeat the "
                                                                 "command?")});
        expectStopped(scan);
        EXPECT_TRUE(thePanel->thePbAdvanced->isEnabled());
        thePanel.reset();
    }
}

// Two wrong arrivals are repeated without a word; the third asks, and No goes on with the next
// command and a fresh count.
TEST_F(ScanRunner, MovesWithinToleranceAndTwoSilentRepeats)
{
    struct Case
    {
        QStringList groups;
        std::function<void(VnScanHandler&, double)> report; // the report aDelta away from the target
        double delta;
        bool accepted;
    };
    const auto xy = [](VnScanHandler& aScan, double aDelta) { aScan.slotXYMoveFinished(0.0, aDelta); };
    const auto z = [](VnScanHandler& aScan, double aDelta) { aScan.slotZMoveFinished(aDelta); };
    const Case cases[] = {
        {{"XY"}, xy, 0.999, true}, {{"XY"}, xy, -1.0, false}, {{"Z"}, z, 0.999, true}, {{"Z"}, z, 1.0, false}};
    VnTestStandControl* stand = DeviceFixtures::standPlugin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        VnScanHandler& scan = startScan(c.groups);
        const QString move = runnerCurrent(scan);
        stand->takeMoves();
        c.report(scan, c.delta);
        if (c.accepted) {
            EXPECT_EQ(runnerCurrent(scan), QStringLiteral("Snapshot 0 0 -1 -100"));
            thePanel.reset();
            continue;
        }
        c.report(scan, c.delta);
        EXPECT_EQ(stand->takeMoves().size(), 2);
        EXPECT_TRUE(thePrompt.theAsked.isEmpty());
        thePrompt.theAnswers = {QMessageBox::Yes, QMessageBox::No};
        c.report(scan, c.delta);
        EXPECT_EQ(stand->takeMoves().size(), 1) << "Yes repeats";
        EXPECT_EQ(runnerCurrent(scan), move);
        c.report(scan, c.delta);
        EXPECT_EQ(thePrompt.theAsked,
                  QStringList(2, QStringLiteral("Wrong position|The stage stopped in wrong position. Repeat the "
                                                "command?")));
        EXPECT_EQ(runnerCurrent(scan), QStringLiteral("Snapshot 0 0 -1 -100"));
        thePanel.reset();
    }
}

TEST_F(ScanRunner, ExposureAndShutterChecks)
{
    struct Case
    {
        const char* name;
        QStringList groups;
        std::function<void(VnScanHandler&)> report;
        const char* question; // empty: accepted
        const char* next;
    };
    const Case cases[] = {
        {"exposure 0.5 away",
         {"Exp"},
         [](VnScanHandler& aScan) { aScan.slotExposureSetReady(2.5); },
         "",
         "Snapshot 0 0 -1 -2"},
        {"exposure 0.51 away",
         {"Exp"},
         [](VnScanHandler& aScan) { aScan.slotExposureSetReady(1.49); },
         "Wrong exposure|The camera returned wrong exposure time. Repeat the command?",
         "Snapshot 0 0 -1 -2"},
        {"closed, another shutter's number",
         {"Shutter"},
         [](VnScanHandler& aScan) { aScan.slotShutterMoveFinished(1, false); },
         "",
         "Shutter 0 open"},
        {"close reported open",
         {"Shutter"},
         [](VnScanHandler& aScan) { aScan.slotShutterMoveFinished(0, true); },
         "Wrong position|The shutter stopped in wrong position. Repeat the command?",
         "Shutter 0 open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnScanHandler& scan = startScan(c.groups);
        thePrompt.theAnswers = {QMessageBox::No};
        c.report(scan);
        EXPECT_EQ(thePrompt.theAsked.join(QLatin1Char('\n')), QString::fromLatin1(c.question));
        EXPECT_EQ(runnerCurrent(scan), QString::fromLatin1(c.next));
        thePanel.reset();
    }
}

TEST_F(ScanRunner, PictureTimeoutIgnoresALatePictureAndYesTakesItAgain)
{
    VnScanHandler& scan = startScan({});
    VnTestCameraControl* camera = DeviceFixtures::cameraControl(QStringLiteral("TestCam"));
    ASSERT_NE(camera, nullptr);
    camera->takeCalls();
    ASSERT_EQ(runnerCurrent(scan), QStringLiteral("Snapshot 0 0 -1 -100"));
    // The picture arrives while the question is open: it counts for nothing (and is freed).
    thePrompt.theWhileAsking = [&scan] { scan.slotPictureTaken(new VnImage(5, 3, 3), true); };
    thePrompt.theAnswers = {QMessageBox::Yes};
    theClock->advance(3000);
    ASSERT_EQ(thePrompt.theAsked.size(), 1);
    EXPECT_TRUE(thePrompt.theAsked.first().startsWith(QStringLiteral("Timeout|Command: 'Snapshot'")));
    EXPECT_EQ(runnerCurrent(scan), QStringLiteral("Snapshot 0 0 -1 -100"));
    EXPECT_EQ(camera->takeCalls().filter(QStringLiteral("takePicture")).size(), 1);
    EXPECT_EQ(thePanel->thePbRun->text(), QStringLiteral("Stop"));
    thePanel->thePbRun->click();
    expectStopped(scan);
}

// A report of another command's kind (the stage moved by hand during a picture, a late picture
// during a move) is ignored and leaves the running command's time-out alone: when its own
// completion never comes, the time-out still asks. A good picture then is freed.
TEST_F(ScanRunner, StraySignalsLeaveTheRunningCommandsTimeOut)
{
    const QString noPicture =
        QStringLiteral("Timeout|Command: 'Snapshot' hasn't been completed in time.\nRepeat the command?");
    struct Case
    {
        const char* name;
        QStringList groups;
        std::function<void(VnScanHandler&)> stray;
        const char* current;
        int ms;
        QString question;
    };
    const Case cases[] = {
        {"a stage arrival during a picture",
         {"XY"},
         [](VnScanHandler& aScan) { aScan.slotXYMoveFinished(0.0, 0.0); },
         "Snapshot 0 0 -1 -100",
         3000,
         noPicture},
        {"a focus arrival during a picture",
         {"Z"},
         [](VnScanHandler& aScan) { aScan.slotZMoveFinished(0.0); },
         "Snapshot 0 0 -1 -100",
         3000,
         noPicture},
        {"a shutter and an exposure report during a picture",
         {"XY"},
         [](VnScanHandler& aScan) {
             aScan.slotShutterMoveFinished(0, true);
             aScan.slotExposureSetReady(8.0);
         },
         "Snapshot 0 0 -1 -100",
         3000,
         noPicture},
        {"a late picture during a move",
         {"XY"},
         [](VnScanHandler& aScan) { aScan.slotPictureTaken(new VnImage(5, 3, 3), true); },
         "MoveXY 0 0",
         10000,
         QStringLiteral("Timeout|Command: 'MoveXY' hasn't been completed in time.\nRepeat the command?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnScanHandler& scan = startScan(c.groups);
        // The first command arrives; the case's command is then current with its time-out running.
        if (runnerCurrent(scan) != QString::fromLatin1(c.current)) {
            if (c.groups.contains(QStringLiteral("XY")))
                scan.slotXYMoveFinished(0.0, 0.0);
            else
                scan.slotZMoveFinished(0.0);
        }
        ASSERT_EQ(runnerCurrent(scan), QString::fromLatin1(c.current));
        theClock->advance(c.ms / 2);
        c.stray(scan);
        EXPECT_EQ(runnerCurrent(scan), QString::fromLatin1(c.current));
        EXPECT_TRUE(thePrompt.theAsked.isEmpty());
        thePrompt.theAnswers = {QMessageBox::Cancel};
        theClock->advance(c.ms - c.ms / 2);
        EXPECT_EQ(thePrompt.theAsked, QStringList{c.question});
        expectStopped(scan);
        thePanel.reset();
    }
}

// A refused start asks "Error"; a refused repeat asks again; Cancel ends the scan.
TEST_F(ScanRunner, RefusedStartsAskUntilCancelled)
{
    DeviceFixtures::standPlugin()->setRefusesMoves(true);
    thePrompt.theAnswers = {QMessageBox::Yes, QMessageBox::Cancel};
    VnScanHandler& scan = startScan({"XY"});
    EXPECT_EQ(thePrompt.theAsked,
              QStringList(2, QStringLiteral("Error|Command: 'MoveXY' returned error. Repeat the command?")));
    expectStopped(scan);
    DeviceFixtures::standPlugin()->setRefusesMoves(false);
}

// A picture that failed is asked about whatever command runs, a snapshot or another; No ends the
// scan.
TEST_F(ScanRunner, PictureFailuresAskAndNoEndsTheScan)
{
    const QString unread =
        QStringLiteral("Take picture failed|Take picture failed. Cannot read image. Repeat the command?");
    struct Case
    {
        const char* name;
        std::function<VnImage*()> picture;
        bool formatKnown;
        QString question;
    };
    const Case cases[] = {
        {"unknown format", [] { return new VnImage(5, 3, 3); }, false,
         QStringLiteral("Decode failed|Image format unsupported. Cannot decode image. Repeat the command?")},
        {"nothing read", [] { return nullptr; }, true, unread},
        {"a picture without pixels", [] { return new VnImage(); }, true, unread},
    };
    for (const Case& c : cases)
        for (const bool duringMove : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (duringMove ? ", during a move" : ", during a snapshot"));
            VnScanHandler& scan = startScan(duringMove ? QStringList{QStringLiteral("XY")} : QStringList());
            thePrompt.theAnswers = {QMessageBox::No};
            scan.slotPictureTaken(c.picture(), c.formatKnown);
            EXPECT_EQ(thePrompt.theAsked, QStringList{c.question});
            expectStopped(scan);
            thePanel.reset();
        }
}

// Yes at a picture question starts the running command again. A report arriving while the
// question is open is ignored: the answer applies to the command it was asked about.
TEST_F(ScanRunner, YesAtAPictureQuestionDuringAMoveRepeatsTheMove)
{
    VnScanHandler& scan = startScan({"XY"});
    VnTestStandControl* stand = DeviceFixtures::standPlugin();
    stand->takeMoves();
    thePrompt.theWhileAsking = [&scan] { scan.slotXYMoveFinished(0.0, 0.0); };
    thePrompt.theAnswers = {QMessageBox::Yes};
    scan.slotPictureTaken(nullptr, true);
    EXPECT_EQ(thePrompt.theAsked.size(), 1);
    EXPECT_EQ(runnerCurrent(scan), QStringLiteral("MoveXY 0 0"));
    EXPECT_EQ(stand->takeMoves().size(), 1);
    // The repeated move's own arrival goes on with the picture.
    scan.slotXYMoveFinished(0.0, 0.0);
    EXPECT_EQ(runnerCurrent(scan), QStringLiteral("Snapshot 0 0 -1 -100"));
    thePanel->thePbRun->click();
    expectStopped(scan);
}

TEST_F(ScanRunner, WithoutACameraNothingRuns)
{
    VnGuiAutomation& panel = makeScanPanel();
    QSignalSpy access(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalExclusiveCameraAccess);
    panel.scanHandler()->slotRunScan();
    EXPECT_EQ(panel.thePbRun->text(), QStringLiteral("Run"));
    ASSERT_EQ(access.count(), 2);
    EXPECT_FALSE(access.at(1).at(1).toBool());
}

// Destroying the panel mid-scan ends the scan and gives the camera back.
TEST_F(ScanRunner, ClosingThePanelEndsTheScan)
{
    VnScanHandler& scan = startScan({"XY"});
    void* handler = &scan;
    theAccess->clear();
    thePanel.reset();
    // The camera part gives its own access back too; the scan's release is among them.
    QList<bool> releases;
    for (const QList<QVariant>& emitted : std::as_const(*theAccess))
        if (emitted.at(0).value<void*>() == handler)
            releases << emitted.at(1).toBool();
    EXPECT_EQ(releases, QList<bool>{false});
}

// The camera goes away mid-scan (its facade is replaced): the next picture's start is refused and
// asked about, instead of calling a device that is gone.
TEST_F(ScanRunner, CameraGoneMidScanRefusesItsCommands)
{
    VnScanHandler& scan = startScan({"Exp"});
    ASSERT_EQ(runnerCurrent(scan), QStringLiteral("SetExp 2"));
    VnTestCameraControl* camera = DeviceFixtures::cameraControl(QStringLiteral("TestCam"));
    camera->unplugCamera(scan.theCamera->getDeviceIndex());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(scan.theCamera.isNull());
    thePrompt.theAnswers = {QMessageBox::Cancel};
    scan.slotExposureSetReady(2.0);
    EXPECT_EQ(thePrompt.theAsked,
              QStringList{QStringLiteral("Error|Command: 'Snapshot' returned error. Repeat the command?")});
    expectStopped(scan);
}

// The camera confirms an exposure time it took with the time now in force; the scan goes on when
// it is the one asked for, and asks when the camera took another.
TEST_F(ScanRunner, ExposureStepEndsWithTheCamerasConfirmation)
{
    for (const double offset : {0.5, 0.51}) {
        SCOPED_TRACE(offset);
        VnGuiAutomation& panel = makeScanPanel();
        VnTestCameraControl* camera = DeviceFixtures::cameraControl(QStringLiteral("TestCam"));
        selectEntry(panel.theCbCameras, runnerCamera);
        VnTestCameraSetup setup = camera->cameraSetup(0);
        setup.exposureOffset = offset;
        for (int i = 0; i < 4; ++i)
            camera->setCameraSetup(i, setup);
        thePanel.reset();
        VnScanHandler& scan = startScan({"Exp"});
        ASSERT_EQ(runnerCurrent(scan), QStringLiteral("SetExp 2"));
        EXPECT_EQ(thePanel->thePbrScanProgress->value(), 1);
        thePrompt.theAnswers = {QMessageBox::No};
        QCoreApplication::processEvents();
        if (offset == 0.5) {
            EXPECT_TRUE(thePrompt.theAsked.isEmpty());
        } else {
            EXPECT_EQ(thePrompt.theAsked,
                      QStringList{QStringLiteral("Wrong exposure|The camera returned wrong exposure time. Repeat the "
                                                 "command?")});
        }
        EXPECT_EQ(runnerCurrent(scan), QStringLiteral("Snapshot 0 0 -1 -2"));
        EXPECT_EQ(thePanel->thePbrScanProgress->value(), 2);
        thePanel.reset();
    }
}
