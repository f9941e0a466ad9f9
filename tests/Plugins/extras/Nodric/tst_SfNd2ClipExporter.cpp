// ND2 sequences: the user's answers, the clip's name, the export with its progress, and the clip
// as the clip reader reads it back.
#include "NodricTestSupport.h"

#include "VnSFKernelCommands.h"

#include <QTest>

#include <cmath>
#include <csignal>

#include <sys/resource.h>

using namespace NodricTest;

namespace {

// Only what the program does: one AVI clip, opened afterwards.
const QString kQuestion = "Sequence export|ND2 file contains a sequence of images. Convert to AVI video?\nThe video "
                          "will be loaded after conversion.";
// Second question text, compared whole with what the prompt records; the refusal cases expect it
// only when the AVI target already exists, and only after kQuestion.
const QString kOverwrite = "Export sequence|File exists. Overwrite?";

// Adds to NodricFixture two helpers that script the user, plus a counter of frame pauses. request,
// prompt, path, theOnPause and thePauses belong to the fixture.
class Nd2SequenceTest : public NodricFixture
{
protected:
    // Answers the question with Yes and the save dialog with aName (in the test's folder).
    void agree(const QString& aName)
    {
        // Replaces both queues, so answers left from an earlier request cannot leak into the next
        // one. The single Yes is meant for kQuestion and the single name for the save dialog.
        prompt.theAnswers = {QMessageBox::Yes};
        prompt.theFileAnswers = {path(aName)};
    }

    // Clicks Cancel in the progress dialog at the pause after frame aFrame.
    void cancelAfter(int aFrame)
    {
        // Installs the fixture's pause hook. theFramePauses is not reset here, so callers set it
        // to zero before each request, as the cancellation cases do. With aFrame 2 the click comes
        // at the second frame pause, and the clip is expected to keep 2 frames.
        theOnPause = [this, aFrame](int aMilliseconds) {
            // The counter only advances for pauses of kFramePauseMs, because || stops before the
            // increment otherwise. So the end pause of kEndPauseMs never counts as a frame.
            if (aMilliseconds != SfNd2ClipExporter::kFramePauseMs || ++theFramePauses != aFrame)
                return;
            QProgressDialog* dialog = progressDialog();
            // A failing ASSERT here leaves only the lambda, not the test, since gtest's fatal
            // assertions return from the current function.
            ASSERT_TRUE(dialog);
            // The progress dialog's first push-button child is taken as its Cancel button; the
            // clip test checks that button's text.
            auto* cancel = dialog->findChild<QPushButton*>();
            ASSERT_TRUE(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        };
    }

    // Frame pauses seen since the last reset, compared with aFrame in cancelAfter.
    int theFramePauses = 0;
};

// The picture's pixel in document order (blue, green, red).
std::array<int, 3> expectedAt(const FileSpec& aSpec, uint32_t aPicture, int aX, int aY)
{
    // Components 2, 1, 0 of the file become bytes 0, 1, 2 of the frame. A pure red pixel, with
    // component 0 at 255, is therefore expected as {0, 0, 255}.
    return {int(aSpec.value(aPicture, aX, aY, 2)), int(aSpec.value(aPicture, aX, aY, 1)),
            int(aSpec.value(aPicture, aX, aY, 0))};
}

} // namespace

// In every refusal the request still counts as handled and reports "Operation canceled" in the
// clip category. It asks only the listed questions and starts no export, so no pause is recorded
// and any earlier file keeps its bytes.
TEST_F(Nd2SequenceTest, RefusalsAreCancelledOperationsThatWriteNothing)
{
    const QString file = writeNd2(sequence(8, 3), "run.nd2");
    struct Case
    {
        const char* theLabel;
        QList<QMessageBox::StandardButton> theAnswers;
        QStringList theFiles; // save dialog answers
        bool theExists;       // the target is there before
        QStringList theAsked;
    } cases[] = {
        {"question answered No", {QMessageBox::No}, {"run.avi"}, false, {kQuestion}},
        {"save dialog cancelled", {QMessageBox::Yes}, {}, false, {kQuestion}},
        {"overwrite refused", {QMessageBox::Yes, QMessageBox::No}, {"run.avi"}, true, {kQuestion, kOverwrite}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theLabel);
        // The target is removed first, so each case starts from its own theExists state and not
        // from whatever the previous case left.
        QFile::remove(path("run.avi"));
        if (c.theExists) {
            QFile existing(path("run.avi"));
            ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
            existing.write("an earlier clip");
        }
        // Read before the request whether or not the file exists, so the comparison below covers a
        // missing and an existing target alike.
        const QByteArray before = DocTest::fileBytes(path("run.avi"));
        // Questions, answers and save-dialog answers are reset per case. theFileDialogs,
        // theSelected and theParents are not reset, so the checks after the loop look at the first
        // dialog any case opened.
        prompt.theAsked.clear();
        prompt.theAnswers = c.theAnswers;
        prompt.theFileAnswers.clear();
        for (const QString& name : c.theFiles)
            prompt.theFileAnswers << path(name);
        VnAppError error;
        // request returns whether the reader handled the request; the cancellation itself lands in
        // error, not in the return value.
        EXPECT_TRUE(request(file, error));
        EXPECT_EQ(error.getMessage(), "Operation canceled");
        EXPECT_EQ(error.getCategory(), VnAppError::CatClip);
        EXPECT_EQ(prompt.theAsked, c.theAsked);
        EXPECT_EQ(DocTest::fileBytes(path("run.avi")), before) << "an existing file stays as it was";
        EXPECT_EQ(QFileInfo::exists(path("run.avi")), c.theExists);
        EXPECT_TRUE(thePauses.isEmpty()) << "no export ran";
    }
    // The dialog offers AVI only, starting at the file's own name beside it.
    ASSERT_FALSE(prompt.theFileDialogs.isEmpty());
    // The recorded dialog is title, start path and filter joined by bars. The start path is the
    // ND2 file's name with an avi suffix, in the same folder.
    EXPECT_EQ(prompt.theFileDialogs.first(), "Export to file(s)|" + path("run.avi") + "|*.avi");
    EXPECT_EQ(prompt.theSelected.first(), "*.avi");
    EXPECT_EQ(prompt.theParents.first(), theWindow.get());
}

// The written name is the typed one cut at its first dot with .avi added, unless the whole suffix
// is avi in any letter case. So "my.clip" becomes "my.avi", "a.b.avi" becomes "a.avi", and
// "clip.AVI" stays as typed.
TEST_F(Nd2SequenceTest, OtherSuffixesBecomeAviAndOnlyTheClipIsOpened)
{
    const QString file = writeNd2(sequence(8, 2), "run.nd2");
    struct Case
    {
        const char* theTyped;
        const char* theWritten;
    } cases[] = {
        {"clip", "clip.avi"},     {"clip.tif", "clip.avi"}, {"my.clip", "my.avi"},
        {"clip.AVI", "clip.AVI"}, {"a.b.avi", "a.avi"},
    };
    QStringList opened;
    // The listener never sets the handled flag, so it only records names. The ND2 request itself
    // passes through it too, which is why the ND2 file is removed from the list before comparing.
    auto opener = QObject::connect(center(), &VnSFSignalCenter::signalMediaLoadRequest,
                                   [&](const QString& aName, bool, bool&, VnAppError&) { opened << aName; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theTyped);
        opened.clear();
        agree(c.theTyped);
        VnAppError error;
        request(file, error);
        EXPECT_FALSE(error.isError()) << error.errMsg(false, false).toStdString();
        opened.removeAll(file);
        EXPECT_EQ(opened, QStringList({path(c.theWritten)}));
        // Each clip is read back to show it is an AVI holding both pictures, not merely a file
        // under the right name.
        const ReadClip clip = readClip(path(c.theWritten));
        EXPECT_TRUE(clip.theError.isEmpty()) << clip.theError.toStdString();
        EXPECT_EQ(clip.theInfo.theFormatName, "avi");
        EXPECT_EQ(clip.theFrames.size(), 2u);
        if (QString(c.theTyped) != c.theWritten) {
            EXPECT_FALSE(QFileInfo::exists(path(c.theTyped))) << "nothing is written under the typed name";
        }
        // Removed so the next case cannot find a file left behind by this one.
        QFile::remove(path(c.theWritten));
    }
    QObject::disconnect(opener);
}

// The rate comes from the first and last times over count minus one intervals, whatever the middle
// times are. 1000 ms over 10 gaps is 100 ms, so 10 fps; 40 ms over one gap gives 25 fps; 800 ms
// over 2 gaps is 400 ms, so 2.5 fps. A zero, negative or NaN span gives the 25 fps expected here.
TEST_F(Nd2SequenceTest, FrameRateFollowsThePictureTimes)
{
    struct Case
    {
        const char* theLabel;
        std::vector<double> theTimes;
        double theFps;
    } cases[] = {
        {"11 pictures 100 ms apart", {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}, 10.0},
        {"2 pictures 40 ms apart", {5000, 5040}, 25.0},
        {"3 pictures over 800 ms", {0, 10, 800}, 2.5},
        {"equal times", {700, 700, 700}, 25.0},
        {"last before first", {900, 500, 100}, 25.0},
        {"not a number", {0, 1, std::nan("")}, 25.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theLabel);
        // Four pixels wide, with one picture per listed time; the case's times then replace the
        // spec's own.
        FileSpec spec = sequence(4, uint32_t(c.theTimes.size()));
        spec.theTimes = c.theTimes;
        // Opened with the same Lim calls the plug-in uses, so prepareExport can be called
        // directly, without the question or the save dialog.
        LimFileHandle file(Lim_FileOpenForRead(writeNd2(spec, "timed.nd2").toStdU16String().c_str()));
        ASSERT_TRUE(file);
        LimAttributes attributes;
        LimMetadataDesc metadata;
        ASSERT_EQ(Lim_FileGetAttributes(file.get(), &attributes), LIM_OK);
        ASSERT_EQ(Lim_FileGetMetadata(file.get(), &metadata), LIM_OK);
        SfNd2ClipExporter exporter;
        ASSERT_TRUE(exporter.prepareExport(file.get(), attributes, metadata, path("timed.avi")));
        // getFps is read right after prepareExport; this test writes no frame.
        EXPECT_DOUBLE_EQ(exporter.getFps(), c.theFps);
    }
}

// Takes the frame width as its parameter and reuses the helpers of Nd2SequenceTest.
class Nd2ClipTest : public Nd2SequenceTest, public ::testing::WithParamInterface<uint32_t>
{
};

// Rows of 32 pixels are whole words; rows of 33 are not, and the writer's rows are padded.
INSTANTIATE_TEST_SUITE_P(Widths, Nd2ClipTest, ::testing::Values(32u, 33u));

TEST_P(Nd2ClipTest, ClipHoldsEveryPictureUprightInItsColoursWithProgress)
{
    // Four pictures 100 ms apart, which the clip must play at 10 fps.
    const FileSpec spec = sequence(GetParam(), 4, 100.0);
    const QString file = writeNd2(spec, "run.nd2");
    agree("run.avi");
    QStringList progress;
    // Runs at every pause, both frame and end pauses. The dialog's label and value are logged each
    // time, and its fixed properties are checked once, at the first pause.
    theOnPause = [&](int) {
        QProgressDialog* dialog = progressDialog();
        ASSERT_TRUE(dialog);
        progress << QStringLiteral("%1 %2").arg(dialog->labelText()).arg(dialog->value());
        if (progress.size() == 1) {
            EXPECT_EQ(dialog->windowTitle(), "Export");
            EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(dialog->maximum(), 4);
            ASSERT_TRUE(dialog->findChild<QPushButton*>());
            EXPECT_EQ(dialog->findChild<QPushButton*>()->text(), "Cancel");
        }
    };
    VnAppError error;
    request(file, error);
    EXPECT_FALSE(error.isError()) << error.errMsg(false, false).toStdString();
    // One pause per frame, then one longer pause at the end. The fifth progress entry repeats
    // frame 4 because the dialog still shows the last frame during the end pause.
    EXPECT_EQ(thePauses, QList<int>({300, 300, 300, 300, 500}));
    EXPECT_EQ(progress,
              QStringList({"Frame 1 of 4 1", "Frame 2 of 4 2", "Frame 3 of 4 3", "Frame 4 of 4 4", "Frame 4 of 4 4"}));
    // By the time request returns, the progress dialog has been closed.
    EXPECT_EQ(progressDialog(), nullptr);

    const ReadClip clip = readClip(path("run.avi"));
    ASSERT_TRUE(clip.theError.isEmpty()) << clip.theError.toStdString();
    EXPECT_EQ(clip.theInfo.theFrameSize, QSize(int(GetParam()), 3));
    EXPECT_EQ(clip.theInfo.theFrameCount, 4);
    EXPECT_DOUBLE_EQ(clip.theInfo.theFps, 10.0);
    ASSERT_EQ(clip.theFrames.size(), 4u);
    EXPECT_TRUE(ClipFixtures::isRedAt(clip.theFrames[0], 0, 0)) << "red reads back red at the top left";
    for (uint32_t k = 0; k < 4; ++k) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < int(GetParam()); ++x) {
                // Every pixel of every frame is compared, so row padding at a width of 33 that
                // leaked into the picture, or a flipped picture, would show up with its x and y.
                ASSERT_EQ(bytesAt(clip.theFrames[k], x, y), expectedAt(spec, k, x, y))
                    << "picture " << k << " at " << x << ", " << y;
            }
        }
    }
}

// Cancelling at the last frame still counts as success with all 5 frames. An unreadable third
// picture stops at the 2 frames already written. An unreadable last picture is reported as a
// sequence read error with no file at all. A step too long for a clip and a missing folder also
// leave no file.
TEST_F(Nd2SequenceTest, CancelOrAnUnreadablePictureEndsTheClipEarly)
{
    struct Case
    {
        const char* theLabel;
        int theCancelAfter;     // 0: not cancelled
        int theMissingPicture;  // -1: none
        const char* theMessage; // "" for success
        size_t theFrames;
        // These defaults let most rows omit the step and the target.
        double theStepMs = 40.0;
        const char* theTarget = "run.avi";
    } cases[] = {
        {"cancel at frame 2 of 5", 2, -1, "Export error", 2},
        {"cancel at the last frame", 5, -1, "", 5},
        {"picture 3 of 5 unreadable", 0, 2, "Export error", 2},
        {"last picture unreadable", 0, 4, "Sequence read error", 0},
        // Slower than a clip can play: refused before anything is written.
        {"pictures two days apart", 0, -1, "Export error", 0, 2 * 86400e3},
        {"target folder missing", 0, -1, "Export error", 0, 40.0, "missing/run.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theLabel);
        std::map<std::string, Bytes> replaced;
        if (c.theMissingPicture >= 0)
            replaced["ImageDataSeq|" + std::to_string(c.theMissingPicture) + "!"] = Bytes(9, 0);
        const QString file = writeNd2(sequence(6, 5, c.theStepMs), "run.nd2", replaced);
        QFile::remove(path("run.avi"));
        agree(c.theTarget);
        // Counter, log and hook are all reset, because a previous case may have left a cancelAfter
        // hook behind.
        theFramePauses = 0;
        thePauses.clear();
        theOnPause = nullptr;
        if (c.theCancelAfter)
            cancelAfter(c.theCancelAfter);
        VnAppError error;
        // A written clip is left to the clip player, which this test does not have.
        EXPECT_EQ(request(file, error), *c.theMessage != 0);
        EXPECT_EQ(error.getMessage(), c.theMessage);
        if (*c.theMessage) {
            EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
        }
        // When no frames are expected, no file may exist, and the clip checks are skipped.
        if (c.theFrames == 0) {
            EXPECT_FALSE(QFileInfo::exists(path("run.avi")));
            continue;
        }
        const ReadClip clip = readClip(path("run.avi"));
        EXPECT_TRUE(clip.theError.isEmpty()) << clip.theError.toStdString();
        EXPECT_EQ(clip.theFrames.size(), c.theFrames) << "the clip keeps the frames written, complete";
        EXPECT_EQ(clip.theInfo.theFrameCount, qint64(c.theFrames));
        // Exactly one end pause is expected whether the export finished, was cancelled or met an
        // unreadable picture.
        EXPECT_EQ(thePauses.count(SfNd2ClipExporter::kEndPauseMs), 1) << "the stream is ended";
        EXPECT_EQ(progressDialog(), nullptr);
    }
}

// Runs two rounds: the clip opener succeeds, then fails. In both, the reader must pass the
// caller's own flag and error to the opener, stay out of a nested ND2 request, and apply the
// file's calibration only after the opener returns.
TEST_F(Nd2SequenceTest, ClipIsOpenedWithTheCallersFlagAndRecordThenTheCalibrationApplied)
{
    FileSpec spec = sequence(8, 2);
    // 0.5 micrometres per pixel across 8 pixels gives the scale of 4.0 checked below.
    spec.theCalibration = 0.5;
    spec.theObjective = u"Plan 20x";
    const QString file = writeNd2(spec, "run.nd2");
    const QString other = writeNd2(sequence(8, 1), "single.nd2");

    for (const bool openerFails : {false, true}) {
        SCOPED_TRACE(openerFails ? "the clip cannot be opened" : "the clip is opened");
        QFile::remove(path("run.avi"));
        theWindow->setWindowTitle("Tavrel");
        // Makes no calibration current, so the name read while the clip is opening shows whether
        // the calibration was applied too early.
        theStack.push(new CmdCurrentCalibration(QString()));
        agree("run.avi");
        bool handled = false;
        VnAppError error;
        const bool* seenFlag = nullptr;
        const VnAppError* seenRecord = nullptr;
        bool seenActivate = false;
        bool nestedHandled = true;
        QString calibrationWhileOpening;
        auto opener = QObject::connect(center(), &VnSFSignalCenter::signalMediaLoadRequest,
                                       [&](const QString& aName, bool anActivate, bool& isHandled, VnAppError& anErr) {
                                           // Only the clip request is handled here; the ND2
                                           // request and the nested single.nd2 request pass
                                           // through untouched.
                                           if (!aName.endsWith(".avi"))
                                               return;
                                           seenFlag = &isHandled;
                                           seenRecord = &anErr;
                                           seenActivate = anActivate;
                                           calibrationWhileOpening = kd()->getCurrentCalibName();
                                           // The reader stays out of the request it made itself.
                                           VnAppError nestedError;
                                           bool nested = false;
                                           // A nested request made while the reader is still
                                           // inside its own. nestedHandled staying false shows the
                                           // reader does not answer it.
                                           center()->emitSignalMediaLoadRequest(other, true, nested, nestedError);
                                           nestedHandled = nested;
                                           isHandled = true;
                                           if (openerFails)
                                               anErr.setError(VnAppError::CatClip, 0, 0, nullptr, "open", "opener",
                                                              "Clip open error");
                                       });
        center()->emitSignalMediaLoadRequest(file, true, handled, error);
        QObject::disconnect(opener);

        // Pointers are compared to show the opener received the caller's own flag and error
        // object.
        EXPECT_EQ(seenFlag, &handled);
        EXPECT_EQ(seenRecord, &error);
        EXPECT_TRUE(seenActivate);
        EXPECT_TRUE(handled);
        EXPECT_FALSE(nestedHandled);
        EXPECT_EQ(error.getMessage(), openerFails ? "Clip open error" : "");
        // The title only gains the clip's name when the opener succeeded.
        EXPECT_EQ(theWindow->windowTitle(), openerFails ? "Tavrel" : "Tavrel [run.avi]");
        EXPECT_EQ(calibrationWhileOpening, "");
        EXPECT_EQ(kd()->getCurrentCalibName(), "Plan 20x");
        EXPECT_EQ(kd()->getCalibrations().value("Plan 20x").theScale, 4.0);
    }
    // Connected again: a later ND2 request is the reader's.
    VnAppError error;
    // After both rounds the reader answers ND2 requests again, so its hold on nested requests has
    // been released.
    EXPECT_TRUE(request(other, error));
    EXPECT_FALSE(error.isError());
}

// Limits the file size with RLIMIT_FSIZE so the AVI writer fails partway through. The export must
// then end with an error and a closed progress dialog.
TEST_F(Nd2SequenceTest, WriterThatCannotWriteEndsTheExportWithAnError)
{
    // Six pictures of 96 KiB into a file system that takes no more than about two of them.
    FileSpec spec = sequence(256, 6);
    spec.theHeight = 128;
    const QString file = writeNd2(spec, "run.nd2");
    agree("run.avi");
    // 200 KiB holds two 96 KiB pictures but not three.
    constexpr rlim_t kLimit = 200 * 1024;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = kLimit;
    // SIGXFSZ is ignored, so an oversized write fails with an error instead of the signal ending
    // the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    VnAppError error;
    const bool handled = request(file, error);
    // The old limit and handler are restored right after the request, before any check, so later
    // code writes without the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(handled);
    EXPECT_EQ(error.getMessage(), "Export error");
    EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
    // Whatever the writer managed to write, the file cannot have grown past the limit.
    EXPECT_LE(QFileInfo(path("run.avi")).size(), qint64(kLimit));
    EXPECT_EQ(progressDialog(), nullptr);
}
