// The camera panel's pictures and AVI recording.
#include "CameraPanelSupport.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnImage.h"
#include "VnMainWidget.h"
#include "VnMediaInfo.h"
#include "VnPhotoDevice.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace CameraTest;

namespace {

using CameraCapture = PanelTest;

// This helper and the next render at the same 70 x 30 size, so a button's icon and a resource file
// compare as equal QImages only when they draw the same picture.
QImage iconPicture(const QIcon& anIcon)
{
    return anIcon.pixmap(QSize(70, 30)).toImage();
}

QImage resourcePicture(const char* aPath)
{
    return QIcon(QString::fromLatin1(aPath)).pixmap(QSize(70, 30)).toImage();
}

// Answers the media-load request for clips as the video plug-in does: a request nobody has
// handled yet has its error cleared; an AVI file is taken (and announced as new media) or
// fails with "File open error.". It can also stay away altogether.
class ClipOpener : public QObject
{
public:
    // Opens takes an AVI and announces new media, Fails takes it but reports an error, and Absent
    // only records the request and answers nothing.
    enum Answer
    {
        Opens,
        Fails,
        Absent
    };
    explicit ClipOpener(Answer anAnswer) : theAnswer(anAnswer)
    {
        // The receiver is this object, so Qt drops the connection when the opener is destroyed at
        // the end of each case, and later cases never see an old opener.
        connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalMediaLoadRequest, this, &ClipOpener::answer);
    }
    // Each request seen, whether or not it is answered, written as the name plus " activate" when
    // activation was asked for; tests compare it to exactly one or to no request.
    QStringList requests;

private:
    // isHandled and anError are references carried by the signal, so what is set here goes back to
    // whoever emitted the request.
    void answer(const QString& aName, bool anActivate, bool& isHandled, VnAppError& anError)
    {
        requests << aName + (anActivate ? " activate" : "");
        // A request another handler has already taken is left alone, so this opener never
        // overrides an earlier answer.
        if (theAnswer == Absent || isHandled)
            return;
        // The error is cleared for every unhandled request, even one that is not an AVI and is
        // then left unhandled.
        anError.reset();
        // The suffix is compared in lower case, so "CLIP.AVI" is taken too; any other suffix
        // leaves isHandled false.
        if (QFileInfo(aName).suffix().toLower() != "avi")
            return;
        isHandled = true;
        if (theAnswer == Fails) {
            anError.setError(VnAppError::CatClip, 0, -1, nullptr, "openClip()", "ClipOpener", "File open error.");
            return;
        }
        // The new-media announcement stands for a loaded clip; only in the Opens case does the
        // recording test expect the title and image that follow it.
        bool cleanedUp = false;
        VnSFSignalCenter::getInstance()->emitSignalNewMediaReady(VnMediaInfo(), cleanedUp);
    }

    Answer theAnswer;
};

// Waits for the picture the current device owes the panel.
void waitForPicture(SfGuiDeviceControler& aPanel, QSignalSpy& aSpy)
{
    // The transfer signal may already have come during the click, so the count is checked before
    // waiting up to ten seconds; a failed assertion ends only this helper, not the calling test.
    ASSERT_TRUE(aSpy.count() > 0 || aSpy.wait(10000));
}

TEST_F(CameraCapture, APictureArrivesFailsOrIsRefused)
{
    using Kind = VnTestCameraControl::PictureKind;
    // progress lists each value the progress bar takes, in order, and status each message the
    // status bar shows, with "" for clearing it. A refused picture never moves the bar and only
    // shows the shutter message and then clears it.
    const struct Case
    {
        const char* what;
        Kind kind;
        bool refused;
        bool picture;
        QString message;
        QList<int> progress;
        QStringList status;
    } cases[] = {
        {"a ready image",
         Kind::PictureImage,
         false,
         true,
         "",
         {30, 50, 90, 100},
         {"Shutter release...", "Image transfer...", "Image decode...", ""}},
        {"encoded bytes",
         Kind::PictureEncoded,
         false,
         true,
         "",
         {30, 50, 90, 100},
         {"Shutter release...", "Image transfer...", "Image decode...", ""}},
        {"the camera failed after accepting",
         Kind::PictureFails,
         false,
         false,
         "Take picture failed|Take picture failed. Cannot read image.",
         {30, 50},
         {"Shutter release...", "Image transfer...", ""}},
        {"bytes no decoder reads",
         Kind::PictureGarbage,
         false,
         false,
         "Decode failed|Image format unsupported. Cannot decode image.",
         {30, 50},
         {"Shutter release...", "Image transfer...", ""}},
        {"refused at once",
         Kind::PictureImage,
         true,
         false,
         "Take picture failed|Take picture failed. Cannot read image.",
         {},
         {"Shutter release...", ""}},
    };
    // Each case builds its own panel and resets it at the end, so no device state or signal spy
    // outlives a case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        camera()->setPictureKind(c.kind);
        // With takesPictures false the camera refuses takePicture, so no transfer signal comes and
        // the case does not wait for one.
        setup(kStillIndex, [&](VnTestCameraSetup& s) { s.takesPictures = !c.refused; });
        select(kStill);
        // Earlier prompts and calls are drained here, so the expectations below cover only the
        // capture.
        asked().theAsked.clear();
        camera()->takeCalls();
        // The spies exist before the click, so no signal raised while the picture is taken is
        // missed.
        QSignalSpy transfer(panel.currentDevice(), &VnPhotoDevice::signalPhotoDeviceTransferComplete);
        QSignalSpy progress(theProgress.get(), &QProgressBar::valueChanged);
        QSignalSpy status(theStatus.get(), &QStatusBar::messageChanged);

        QTest::mouseClick(panel.theTbCapture, Qt::LeftButton);
        // A refused picture sends no transfer signal, so waiting for one would only time out.
        if (!c.refused)
            waitForPicture(panel, transfer);

        // The call list is the same in all five cases: the cable preview is paused and restarted
        // even when the picture fails or is refused.
        EXPECT_EQ(camera()->takeCalls(),
                  (QStringList{"setLiveVideo 0 off", "takePicture 0 direct", "setLiveVideo 0 on"}))
            << "the cable preview pauses for the picture";
        EXPECT_TRUE(panel.isLiveVideoOn());
        EXPECT_EQ(asked().theAsked, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        QList<int> values;
        for (const QList<QVariant>& args : progress)
            values << args.at(0).toInt();
        EXPECT_EQ(values, c.progress);
        QStringList messages;
        for (const QList<QVariant>& args : status)
            messages << args.at(0).toString();
        EXPECT_EQ(messages, c.status);
        // QProgressBar::reset() leaves the value at minimum - 1, which tells a reset bar from one
        // merely at its minimum.
        EXPECT_EQ(theProgress->value(), theProgress->minimum() - 1) << "reset";
        // The busy cursor must be gone on every path, failures included.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (c.picture) {
            // A taken picture replaces the document with the camera's 5 x 3 red frame and names
            // the medium after the device.
            EXPECT_TRUE(isRed(kernelImage(), QSize(5, 3)));
            EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaName(),
                      "Captured from Still Cam (TestCam)");
        } else {
            EXPECT_TRUE(isStartImage(kernelImage()));
        }
        thePanel.reset();
    }
}

TEST_F(CameraCapture, AnUnsavedDocumentIsAskedFor)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    select(kStill);
    camera()->takeCalls();
    // An unsaved document is what makes the panel ask before capturing.
    VnSFKernelData::getInstance()->setSavedState(false);
    const QString question = "Warning|Current image hasn't been saved. Capture new anyway?";

    // Answering No takes no picture and calls nothing on the camera.
    asked().theAnswers = {QMessageBox::No};
    QTest::mouseClick(panel.theTbCapture, Qt::LeftButton);
    EXPECT_EQ(asked().theAsked, QStringList{question});
    EXPECT_TRUE(camera()->takeCalls().isEmpty()) << "no picture, live view untouched";
    EXPECT_TRUE(panel.isLiveVideoOn());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    asked().theAnswers = {QMessageBox::Yes};
    // With the store box checked the picture goes to the card: compare "takePicture 0 card" here
    // with "direct" in the previous test.
    panel.theChBStore->setChecked(true);
    QSignalSpy transfer(panel.currentDevice(), &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    QTest::mouseClick(panel.theTbCapture, Qt::LeftButton);
    waitForPicture(panel, transfer);
    EXPECT_EQ(camera()->takeCalls(), (QStringList{"setLiveVideo 0 off", "takePicture 0 card", "setLiveVideo 0 on"}));
    EXPECT_TRUE(isRed(kernelImage(), QSize(5, 3)));
}

TEST_F(CameraCapture, TheRecordButtonTakesAStillFromAVideoDeviceWhenNoRecordingIsArmed)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    select(kVideo);
    // The video device's live view is started by Play, and one pumped frame makes it actually run
    // before the record button is clicked.
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    pump(1);
    camera()->takeCalls();
    QSignalSpy transfer(panel.currentDevice(), &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
    waitForPicture(panel, transfer);
    // The picture is new media, which ends live view once more.
    EXPECT_EQ(camera()->takeCalls(), (QStringList{"setLiveVideo 1 off", "takePicture 1 direct", "setLiveVideo 1 off"}));
    EXPECT_FALSE(panel.theTbPlay->isChecked());
    EXPECT_FALSE(panel.isLiveVideoOn());
    EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaName(), "Captured from Video Cam (TestCam)");
}

TEST_F(CameraCapture, TheNextCaptureFileCountsOn)
{
    // A trailing number is read as a value and increased, and leading zeros are dropped: clip007
    // becomes clip8 and clip09 becomes clip10. A name without a number gets 1, the suffix always
    // becomes .avi, and only the last suffix is removed, so a.b.avi gives a.b1.avi. Twenty nines
    // carry into 1 followed by twenty zeros without overflowing, and a relative path is made
    // absolute against the current folder.
    const struct Case
    {
        QString file;
        QString next;
    } cases[] = {
        {"/rec/clip.avi", "/rec/clip1.avi"},
        {"/rec/clip1.avi", "/rec/clip2.avi"},
        {"/rec/clip09.avi", "/rec/clip10.avi"},
        {"/rec/clip007.avi", "/rec/clip8.avi"},
        {"/rec/take99.avi", "/rec/take100.avi"},
        {"/rec/a.b.avi", "/rec/a.b1.avi"},
        {"/rec/clip.mov", "/rec/clip1.avi"},
        {"/rec/n99999999999999999999.avi", "/rec/n100000000000000000000.avi"},
        {"rel/clip.avi", QDir::current().absoluteFilePath("rel") + "/clip1.avi"},
    };
    // One panel serves every case, since only the text field and the saved setting change.
    makePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        thePanel->theLeCapFile->setText(c.file);
        // The result goes both to the field and to VnAppSettings::theLastAviFile, as the two
        // checks below show.
        thePanel->incrementCaptureFileName();
        EXPECT_EQ(thePanel->theLeCapFile->text(), c.next);
        EXPECT_EQ(VnAppSettings::theLastAviFile, c.next);
    }
}

TEST_F(CameraCapture, TheCaptureFileIsChosenWithAnAviExtension)
{
    // A name without a suffix gets .avi, another suffix is kept, and an empty answer (a cancelled
    // dialog) leaves both the field and the setting as they were.
    const struct Case
    {
        QString answer;
        QString shown;
    } cases[] = {
        {"/rec/movie", "/rec/movie.avi"},
        {"/rec/movie.xyz", "/rec/movie.xyz"},
        {"", "/rec/before.avi"},
    };
    makePanel();
    select(kVideo); // the file is chosen for a device
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        thePanel->theLeCapFile->setText("/rec/before.avi");
        // The field and the setting are reset for each case, so each case sees the dialog start
        // from the same file.
        VnAppSettings::theLastAviFile = "/rec/before.avi";
        asked().theFileDialogs.clear();
        asked().theFileAnswers = {c.answer};
        QTest::mouseClick(thePanel->thePbCapFile, Qt::LeftButton);
        // The dialog text is its title, the file it starts at and its *.avi filter.
        EXPECT_EQ(asked().theFileDialogs, QStringList{"Select capture file|/rec/before.avi|*.avi"});
        EXPECT_EQ(thePanel->theLeCapFile->text(), c.shown);
        EXPECT_EQ(VnAppSettings::theLastAviFile, c.shown);
    }
}

TEST_F(CameraCapture, ArmingARecording)
{
    const QString folder = AppTest::testFolder();
    const QString fresh = QDir(folder).filePath("fresh.avi");
    const QString existing = QDir(folder).filePath("existing.avi");
    const QString open = QDir(folder).filePath("open.avi");
    // Empty files are created so that existing and open are already on disk, while fresh is not.
    for (const QString& file : {existing, open}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString overwrite = "File exists|The capture file already exists. Overwrite?";
    // The open case is refused even though the answer is Yes, because its path is the current
    // medium set below. The file checks run before the device is asked, and setRenderFile failing
    // gives the compressor message.
    const struct Case
    {
        const char* what;
        QString file;
        QMessageBox::StandardButton answer;
        bool refuses;
        QStringList asked;
        bool armed;
    } cases[] = {
        {"no file name", "", QMessageBox::Ok, false, {"Invalid file|Invalid AVI file name."}, false},
        {"the open medium",
         open,
         QMessageBox::Yes,
         false,
         {"File exists|The destination capture file exists and is currently open.\nCannot record to an open file. "
          "Select another capture file."},
         false},
        {"an existing file kept", existing, QMessageBox::No, false, {overwrite}, false},
        {"an existing file overwritten", existing, QMessageBox::Yes, false, {overwrite}, true},
        {"a new file", fresh, QMessageBox::Ok, false, {}, true},
        {"refused by the device",
         fresh,
         QMessageBox::Ok,
         true,
         {"Invalid compressor|Cannot use selected compressor. Media type can be incompatible."},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        // The current medium's file is open, which is what the open case collides with.
        VnMediaInfo medium;
        medium.setMediaFilePath(open);
        VnSFKernelData::getInstance()->setMediaInfo(medium);
        // With takesRenderFile false the device rejects setRenderFile, which leaves the box
        // unchecked.
        setup(kVideoIndex, [&](VnTestCameraSetup& s) { s.takesRenderFile = !c.refuses; });
        select(kVideo);
        panel.theLeCapFile->setText(c.file);
        asked().theAsked.clear();
        asked().theAnswers = {c.answer};
        camera()->takeCalls();

        // Arming is checking the capture group box; the file checks and the device call run in
        // response to it.
        panel.theGbCapSettings->setChecked(true);
        EXPECT_EQ(asked().theAsked, c.asked);
        EXPECT_EQ(panel.theGbCapSettings->isChecked(), c.armed);
        // The device is asked only once every file check has passed, whether it then accepts or
        // refuses.
        const bool asksDevice = c.armed || c.refuses;
        // "raw" is what the device gets while "No Compression" is the chosen entry.
        EXPECT_EQ(camera()->takeCalls(), asksDevice ? QStringList{"setRenderFile " + c.file + " raw"} : QStringList())
            << "no compression";
        // While armed, file, compressor, output and resolution stay as they are.
        for (QWidget* control :
             {static_cast<QWidget*>(panel.thePbCapFile), static_cast<QWidget*>(panel.theCbCapComp),
              static_cast<QWidget*>(panel.thePbOutputProp), static_cast<QWidget*>(panel.theCbVideoRes)})
            EXPECT_EQ(control->isEnabled(), !c.armed) << control->objectName().toStdString();
        // The file name field and the labels stay usable whether or not a recording is armed.
        for (QWidget* control : {static_cast<QWidget*>(panel.theLeCapFile), static_cast<QWidget*>(panel.theTlCapFile),
                                 static_cast<QWidget*>(panel.theTlCapComp)})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);

        // Disarming clears the device's render file, sent as "-".
        if (c.armed) {
            panel.theGbCapSettings->setChecked(false);
            EXPECT_EQ(camera()->takeCalls(), QStringList{"setRenderFile - raw"});
            for (QWidget* control :
                 {static_cast<QWidget*>(panel.thePbCapFile), static_cast<QWidget*>(panel.theCbCapComp),
                  static_cast<QWidget*>(panel.thePbOutputProp), static_cast<QWidget*>(panel.theCbVideoRes)})
                EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        }
        thePanel.reset();
    }
}

TEST_F(CameraCapture, AChosenCompressorGoesToTheDevice)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    const QMap<QString, VnVideoCompressor> compressors = VnDeviceDirector::getInstance()->getVideoCompressorList();
    // With no compressor the list holds only "No Compression", so there is nothing to choose.
    if (compressors.isEmpty())
        GTEST_SKIP() << "this system has no video compressor";
    select(kVideo);
    panel.theLeCapFile->setText(QDir(AppTest::testFolder()).filePath("c.avi"));
    // Entry 0 is "No Compression", so picking a real compressor needs at least two entries for the
    // camera's 5 x 3 frames.
    ASSERT_GT(panel.theCbCapComp->count(), 1) << "no compressor takes 5 x 3 frames";
    panel.theCbCapComp->setCurrentIndex(1);
    camera()->takeCalls();
    panel.theGbCapSettings->setChecked(true);
    // The device gets the encoder name of the compressor that the list entry's text names.
    EXPECT_EQ(camera()->takeCalls(), QStringList{"setRenderFile " + panel.theLeCapFile->text() + " " +
                                                 compressors.value(panel.theCbCapComp->itemText(1)).getEncoderName()});
}

// The list offers only compressors that open for the frame size the camera records: encoders made
// for other sizes (H.263 takes 352 x 288, not 640 x 480) or for hardware this machine lacks are
// not offered. It follows the camera's resolution and keeps the choice while it stays offered.
TEST_F(CameraCapture, TheCompressorsOfferedOpenForTheCamerasFrameSize)
{
    const QMap<QString, VnVideoCompressor> compressors = VnDeviceDirector::getInstance()->getVideoCompressorList();
    // Finds the list key of an encoder by a linear scan and returns an empty string when it is
    // absent, which the skip below depends on.
    auto nameOf = [&compressors](const QString& anEncoder) {
        for (auto it = compressors.cbegin(); it != compressors.cend(); ++it)
            if (it->getEncoderName() == anEncoder)
                return it.key();
        return QString();
    };
    const QString mjpeg = nameOf("mjpeg");
    const QString h263 = nameOf("h263");
    if (mjpeg.isEmpty() || h263.isEmpty())
        GTEST_SKIP() << "this system lacks the MJPEG or the H.263 encoder";
    // This runs before makePanel so the video camera reports both resolutions from the start; 640
    // x 480 comes first and is the one in use when the camera is selected.
    setup(kVideoIndex, [](VnTestCameraSetup& s) {
        s.resolution.entries = {{"640 x 480", 0}, {"352 x 288", 1}};
        s.sizeByResolution = {{0, QSize(640, 480)}, {1, QSize(352, 288)}};
    });
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    // With no camera, no frame size is known, so nothing is filtered out.
    EXPECT_TRUE(itemsOf(panel.theCbCapComp).contains(h263)) << "no camera chosen: every one is listed";

    select(kVideo);
    QStringList offered = itemsOf(panel.theCbCapComp);
    EXPECT_EQ(offered.first(), "No Compression");
    EXPECT_TRUE(offered.contains(mjpeg));
    EXPECT_FALSE(offered.contains(h263));
    // mid(1) skips "No Compression"; every real entry must open at 640 x 480 and must not be a
    // "_qsv" hardware encoder.
    for (const QString& name : offered.mid(1)) {
        EXPECT_TRUE(compressors.value(name).canRecord(QSize(640, 480))) << name.toStdString();
        EXPECT_FALSE(compressors.value(name).getEncoderName().endsWith("_qsv")) << name.toStdString();
    }

    choose(panel.theCbCapComp, mjpeg);
    // At 352 x 288 H.263 opens, so it joins the list while the MJPEG choice is kept.
    choose(panel.theCbVideoRes, "352 x 288");
    offered = itemsOf(panel.theCbCapComp);
    EXPECT_TRUE(offered.contains(h263));
    EXPECT_EQ(panel.theCbCapComp->currentText(), mjpeg) << "the choice stays";
}

TEST_F(CameraCapture, ARecordingEndsByOpeningTheClip)
{
    const struct Case
    {
        const char* what;
        ClipOpener::Answer answer;
        bool opened;
    } cases[] = {
        {"the clip is opened", ClipOpener::Opens, true},
        {"opening the clip fails", ClipOpener::Fails, false},
        {"nobody opens clips", ClipOpener::Absent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A plain widget stands in as the main window so its title can be watched; it is
        // registered here and unregistered after the panel is reset.
        QWidget main;
        main.setWindowTitle("Tavrel");
        VnMainWidget::set(&main);
        // The opener exists before the panel, so it sees the load request that ending the
        // recording makes.
        ClipOpener opener(c.answer);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        select(kVideo);
        const QString clip = QDir(AppTest::testFolder()).filePath("clip.avi");
        // The dialog's answer makes clip the capture file before the recording is armed.
        asked().theFileAnswers = {clip};
        QTest::mouseClick(panel.thePbCapFile, Qt::LeftButton);
        panel.theGbCapSettings->setChecked(true);
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        pump(1);
        camera()->takeCalls();

        QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
        // Starting the recording is a single device call, and live view is not touched.
        EXPECT_EQ(camera()->takeCalls(), QStringList{"startVideoRecording 1"});
        EXPECT_EQ(iconPicture(panel.theTbCaptureVideo->icon()), resourcePicture(":/Record_a.svg"));
        pump(1);

        // The second click stops the recording and live view together and asks to open the clip
        // once, with activation.
        QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
        EXPECT_EQ(camera()->takeCalls(), (QStringList{"setLiveVideo 1 off", "setRenderFile - raw"}))
            << "opening the clip does not end live view a second time";
        EXPECT_EQ(opener.requests, QStringList{clip + " activate"});
        EXPECT_TRUE(QFile::exists(clip));
        EXPECT_FALSE(panel.theTbPlay->isChecked());
        EXPECT_FALSE(panel.isLiveVideoOn());
        EXPECT_FALSE(panel.theGbCapSettings->isChecked());
        EXPECT_EQ(iconPicture(panel.theTbCaptureVideo->icon()), resourcePicture(":/Record.svg"));
        if (c.opened) {
            EXPECT_EQ(main.windowTitle(), "Tavrel [clip.avi]");
            EXPECT_TRUE(isRed(kernelImage(), QSize(5, 3))) << "the image before live view is not restored";
            // Only an opened clip moves the capture file on to clip1.avi, counted as in
            // incrementCaptureFileName.
            EXPECT_EQ(panel.theLeCapFile->text(), QFileInfo(clip).absolutePath() + "/clip1.avi");
        } else {
            EXPECT_EQ(main.windowTitle(), "Tavrel");
            EXPECT_TRUE(isStartImage(kernelImage())) << "the image before live view is back";
            EXPECT_EQ(panel.theLeCapFile->text(), clip);
        }
        thePanel.reset();
        // The local window goes out of scope at the end of the iteration, so it is unregistered
        // first.
        VnMainWidget::set(nullptr);
    }
}

// A recording the device refuses to start is told, with the device's reason when it gives one;
// live view goes on and nothing else changes.
TEST_F(CameraCapture, ARecordingTheDeviceRefusesIsTold)
{
    const struct Case
    {
        const char* what;
        QString reason;
        QString told;
    } cases[] = {
        {"without a reason", "", "Recording failed|Cannot start the recording."},
        {"with the device's reason", "Cannot create 'refused.avi': No such file or directory",
         "Recording failed|Cannot start the recording.\nCannot create 'refused.avi': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        // The refusal is set after the panel exists but before the device is selected, which is
        // when setup takes effect.
        setup(kVideoIndex, [&c](VnTestCameraSetup& s) {
            s.startsRecording = false;
            // A non-empty reason is added on its own line after the fixed text, as the second case
            // shows.
            s.recordingError = c.reason;
        });
        select(kVideo);
        panel.theLeCapFile->setText(QDir(AppTest::testFolder()).filePath("refused.avi"));
        panel.theGbCapSettings->setChecked(true);
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        asked().theAsked.clear();
        QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
        EXPECT_EQ(asked().theAsked, QStringList{c.told});
        EXPECT_EQ(iconPicture(panel.theTbCaptureVideo->icon()), resourcePicture(":/Record.svg"));
        EXPECT_TRUE(panel.isLiveVideoOn());
        EXPECT_FALSE(panel.currentDevice()->isRecording());
        thePanel.reset();
    }
}

// A recording that fails (a full disk) is told, and no clip is opened: the capture file is as it
// was. Said while it runs, it ends at once, live view with it; said only when it ends, the user
// hears it then.
TEST_F(CameraCapture, AFailedRecordingIsToldAndOpensNoClip)
{
    const QString reason = "Writing 'clip.avi' failed: File too large";
    const QString told = "Recording failed|The recording could not be completed; the capture file was not "
                         "changed.\n" +
                         reason;
    for (const bool whileRunning : {true, false}) {
        SCOPED_TRACE(whileRunning ? "said while it runs" : "said when it ends");
        QWidget main;
        main.setWindowTitle("Tavrel");
        VnMainWidget::set(&main);
        ClipOpener opener(ClipOpener::Opens);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        select(kVideo);
        const QString clip = QDir(AppTest::testFolder()).filePath("clip.avi");
        panel.theLeCapFile->setText(clip);
        panel.theGbCapSettings->setChecked(true);
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        pump(1);
        QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
        ASSERT_TRUE(panel.currentDevice()->isRecording());
        pump(1);
        asked().theAsked.clear();

        // The failure is set only after the recording has started and one frame has been written.
        setup(kVideoIndex, [&reason](VnTestCameraSetup& s) { s.recordingError = reason; });
        if (whileRunning) {
            // The next frame carries the failure, and the panel ends live view on its own, so the
            // case polls for that for up to ten seconds.
            pump(1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.isLiveVideoOn(); }, 10000)) << "ended at once";
        } else {
            // Here the failure only comes out when the user stops the recording.
            QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
        }
        EXPECT_EQ(asked().theAsked, QStringList{told});
        EXPECT_FALSE(panel.currentDevice()->isRecording());
        EXPECT_FALSE(panel.theTbPlay->isChecked());
        EXPECT_FALSE(panel.theGbCapSettings->isChecked());
        EXPECT_EQ(opener.requests, QStringList()) << "no clip to open";
        EXPECT_EQ(main.windowTitle(), "Tavrel");
        EXPECT_TRUE(isStartImage(kernelImage())) << "the image before live view is back";
        EXPECT_EQ(panel.theLeCapFile->text(), clip) << "the capture file keeps its name";
        setup(kVideoIndex, [](VnTestCameraSetup& s) { s.recordingError.clear(); });
        thePanel.reset();
        VnMainWidget::set(nullptr);
    }
}

} // namespace
