/*
 * Exercises VnMovieDShow through its public calls: describing and activating clips of several
 * container kinds, refusing files it cannot play, error codes and their records, seeks, steps,
 * playback, stops and deactivation. The player posts its reports instead of emitting them inside a
 * call, so a test calls an operation, runs PlayerTest::deliver to process the queued events, and
 * then takes the Recorder's reports to compare with an expected list. Each Report holds a frame,
 * whether it came from playout or rest, the frame shown and a red flag. Most tests share one
 * player on an unpaced clock, while the pacing test builds its own player on a RecordingClock so
 * it can read the deadlines back.
 */
#include "PlayerTestSupport.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnMovieDShow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

namespace PlayerTest {
// gtest finds this overload by argument-dependent lookup, so it must stay in Report's namespace; a
// playout report prints as {5 playout shows 5 red} and a rest report as {0 rest shows -1}.
void PrintTo(const Report& aReport, std::ostream* aStream)
{
    *aStream << "{" << aReport.theFrame << (aReport.thePlayout ? " playout" : " rest") << " shows " << aReport.theShown
             << (aReport.theRed ? " red" : "") << "}";
}
} // namespace PlayerTest

namespace {

using PlayerTest::Recorder;
using PlayerTest::Report;

// The player with its records within reach, for the rules of isError and getLastError.
class RecordsMovie : public VnMovieDShow
{
public:
    using VnMovieDShow::VnMovieDShow;
    // Records an error the way the player does: it clears earlier records, stores a cause with
    // code 101 and subcode aCause when aCause is nonzero, and then returns what fail makes of
    // aCode with that cause.
    int failWith(int aCode, int aCause)
    {
        // Without this reset, the cause stored by one case would still be present in the next
        // case, which expects no cause.
        resetErrors();
        // A zero cause stores no cause record, and the cases that expect theHasCause false depend
        // on that.
        if (aCause != 0)
            theDShowError.setError(VnAppError::CatGeneral, 101, aCause, nullptr, "Seek()", "DirectShow 9", "cause");
        return fail(aCode, "op()");
    }
};

class PlayerTestBase : public ::testing::Test
{
protected:
    // An active player on aKind, resting at frame 0 with its first report delivered.
    void activate(const QString& aKind)
    {
        // Passing true activates the clip as well as describing it; on failure, the full error
        // text is printed.
        ASSERT_EQ(theMovie.setMovieFile(PlayerTest::clip(aKind), true), 0)
            << theMovie.getLastError().errMsg(true, true).toStdString();
        PlayerTest::deliver(&theMovie);
        // Activation leaves exactly one rest report at frame 0, and taking it here clears the
        // recorder so each test sees only its own reports.
        ASSERT_EQ(theRecorder.take(), (QList<Report>{{0, false, -1, false}}));
    }

    // The frame the player rests at, as getCurrentImageFrame gives it.
    int shownAtRest()
    {
        VnImage image;
        EXPECT_EQ(theMovie.getCurrentImageFrame(&image), 0);
        // The frame number is read back from the image's pixels, not from the player's position.
        return ClipFixtures::frameOf(image);
    }

    std::shared_ptr<PlayerTest::RecordingClock> theClock = std::make_shared<PlayerTest::RecordingClock>();
    // Declared before theRecorder, so it is already constructed when the recorder receives its
    // address.
    VnMovieDShow theMovie{VnClipClock::createUnpaced()};
    Recorder theRecorder{&theMovie};
};

using ClipPlayer = PlayerTestBase;

// Describing with setMovieFile(path, false) fills the media info and allows frames to be read, but
// it does not activate the clip or report anything; each test clip is 64x48 with 20 frames at 24
// bits per pixel.
TEST_F(ClipPlayer, DescribesEachKindOfClip)
{
    struct Case
    {
        const char* theKind;
        double theFps;
        int theFileFormat;
    };
    // The mov clip runs at 30000/1001 fps, about 29.97, which matches the rate in the logged
    // stream line of DebugMessagesDescribeTheStream.
    const Case cases[] = {
        {"intra.avi", 25.0, VnMediaInfo::FF_AVI},
        {"intra.mpg", 25.0, VnMediaInfo::FF_MPG},
        {"intra.mov", 30000.0 / 1001.0, VnMediaInfo::FF_MOV},
        // Matroska plays like the others but is described as "another file".
        {"intra.mkv", 25.0, VnMediaInfo::FF_OTHER},
    };
    // The same player is reused, so each setMovieFile replaces the clip described in the previous
    // case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theKind);
        const QString path = PlayerTest::clip(c.theKind);
        ASSERT_EQ(theMovie.setMovieFile(path, false), 0) << theMovie.getLastError().errMsg(true, true).toStdString();
        const VnMediaInfo* info = theMovie.getMediaInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getFrameSize(), QSize(64, 48));
        EXPECT_EQ(info->getFrameCount(), 20);
        EXPECT_DOUBLE_EQ(info->getFps(), c.theFps);
        EXPECT_EQ(info->getBPP(), 24);
        EXPECT_EQ(info->getFileFormat(), c.theFileFormat);
        // The stored path is absolute even though it is compared with the path that was passed in.
        EXPECT_EQ(info->getMediaFilePath(), QFileInfo(path).absoluteFilePath());
        EXPECT_EQ(theMovie.getMovieName(), QString::fromLatin1(c.theKind));
        EXPECT_FALSE(theMovie.isActive());
        // A described clip's frames can be read without activating it.
        VnImage image;
        EXPECT_EQ(theMovie.getImageFrame(7, &image), 0);
        EXPECT_EQ(ClipFixtures::frameOf(image), 7);
    }
    // Delivering after the loop flushes anything that may have been queued, so an empty recorder
    // shows that describing posts nothing.
    PlayerTest::deliver(&theMovie);
    EXPECT_TRUE(theRecorder.theReports.isEmpty()) << "describing reports nothing";
}

TEST_F(ClipPlayer, RefusesWhatItCannotPlayAndKeepsThePreviousClip)
{
    const QString good = PlayerTest::clip("intra.avi");
    // A text file named .mkv that holds an FFmpeg concat list pointing at the good clip; the
    // player refuses it in determineMedia.
    const QString playlist = QFileInfo(good).dir().filePath("list.mkv");
    ClipFixtures::writeText(playlist, "ffconcat version 1.0\nfile '" + QFile::encodeName(good) + "'\n");
    struct Case
    {
        QString thePath;
        int theCode;
        int theCause; // 0: none; 1: any negative number
        const char* theOperation;
    };
    // Missing files and folders fail in setMovieFile with code 6 and no cause, while the
    // sound-only file and the list fail in determineMedia with code 1 and a negative cause; only
    // the sound-only case checks the exact subcode.
    const Case cases[] = {
        {QFileInfo(good).dir().filePath("missing.avi"), 6, 0, "setMovieFile()"},
        {PlayerTest::folder(), 6, 0, "setMovieFile()"},
        {PlayerTest::soundOnlyFile(), 1, int(0x80040200u), "determineMedia()"},
        {playlist, 1, 1, "determineMedia()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thePath.toStdString());
        // The good clip is loaded again before each case so that the checks at the end prove a
        // refusal keeps the previous clip.
        ASSERT_EQ(theMovie.setMovieFile(good, false), 0);
        const int code = theMovie.setMovieFile(c.thePath, false);
        EXPECT_EQ(code, c.theCode);
        EXPECT_TRUE(theMovie.isError(code));
        const VnAppError error = theMovie.getLastError();
        EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
        // The outer record always has code 100, and its subcode repeats the returned code.
        EXPECT_EQ(error.getCode(), 100);
        EXPECT_EQ(error.getSubCode(), c.theCode);
        EXPECT_EQ(error.getOperation(), QLatin1String(c.theOperation));
        EXPECT_EQ(error.errMsg(true, false).contains("MovieDShow"), true);
        EXPECT_EQ(error.getMessage(), VnMovie::errorText(c.theCode));
        if (c.theCause == 0) {
            EXPECT_EQ(error.getCause(), nullptr);
        } else {
            ASSERT_NE(error.getCause(), nullptr);
            EXPECT_EQ(error.getCause()->getCode(), 101);
            EXPECT_LT(error.getCause()->getSubCode(), 0);
            EXPECT_FALSE(error.getCause()->getMessage().isEmpty());
            // A value of 1 marks "any negative number", so only other values are compared exactly.
            if (c.theCause != 1) {
                EXPECT_EQ(error.getCause()->getSubCode(), c.theCause);
            }
        }
        // getMediaInfo is dereferenced without a check, because the kept good clip must still be
        // described here.
        EXPECT_EQ(theMovie.getMediaInfo()->getMediaFilePath(), QFileInfo(good).absoluteFilePath());
        EXPECT_EQ(theMovie.getMovieFile(), QFileInfo(good).absoluteFilePath());
    }
}

// Shows that isError depends on the recorded cause as well as the code: code 1 is an error only
// with a negative cause.
TEST(ClipPlayerRecords, ErrorCodesAndRecords)
{
    RecordsMovie movie(VnClipClock::createUnpaced());
    struct Case
    {
        int theCode;
        int theCause;
        bool theError;
        VnAppError::ErrorCategory theCategory;
        int theSubCode;
        bool theHasCause;
    };
    // Tracing the fourth case: fail(1) with a positive cause of 1 gives a record in CatClip with
    // subcode 2 and the message errorText(2), and isError returns false.
    const Case cases[] = {
        {0, 0, false, VnAppError::CatGeneral, 0, false},
        {9, 0, true, VnAppError::CatGeneral, 9, false},
        {1, -2147024809, true, VnAppError::CatGeneral, 1, true},
        // A status of the media layer (a positive number) is no failure and is reported as one.
        {1, 1, false, VnAppError::CatClip, 2, true},
        {1, 0, false, VnAppError::CatGeneral, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theCode << " cause " << c.theCause);
        const int code = movie.failWith(c.theCode, c.theCause);
        EXPECT_EQ(movie.isError(code), c.theError);
        const VnAppError error = movie.getLastError();
        EXPECT_EQ(error.getSubCode(), c.theSubCode);
        EXPECT_EQ(error.getCategory(), c.theCategory);
        EXPECT_EQ(error.getMessage(), VnMovie::errorText(c.theSubCode));
        EXPECT_EQ(error.getCause() != nullptr, c.theHasCause);
        if (c.theHasCause) {
            EXPECT_EQ(error.getCause()->getSubCode(), c.theCause);
        }
    }
    // Codes 0 to 12 have texts, and code 13 gives an empty string.
    EXPECT_EQ(VnMovie::errorText(0), "Movie OK");
    EXPECT_EQ(VnMovie::errorText(12), "Wrong image buffer");
    EXPECT_EQ(VnMovie::errorText(13), QString());
}

// Each operation that needs an active clip returns 9, both before any clip is loaded and after a
// clip is only described, and it records its own name followed by "()".
TEST_F(ClipPlayer, OperationsNeedAnActiveClip)
{
    const std::pair<const char*, std::function<int()>> operations[] = {
        {"deactivateMovie", [&] { return theMovie.deactivateMovie(); }},
        {"playFwd", [&] { return theMovie.playFwd(); }},
        {"playBack", [&] { return theMovie.playBack(); }},
        {"stop", [&] { return theMovie.stop(); }},
        {"stepFwd", [&] { return theMovie.stepFwd(); }},
        {"stepBack", [&] { return theMovie.stepBack(); }},
        {"fastFwd", [&] { return theMovie.fastFwd(2.0); }},
        {"fastBack", [&] { return theMovie.fastBack(2.0); }},
        {"goToStart", [&] { return theMovie.goToStart(); }},
        {"goToEnd", [&] { return theMovie.goToEnd(); }},
        {"goToFrame", [&] { return theMovie.goToFrame(3); }},
        {"goToTime", [&] { return theMovie.goToTime(120); }},
        {"getFrameFromTime",
         [&] {
             qint64 f = 0;
             return theMovie.getFrameFromTime(40, &f);
         }},
        {"getTimeFromFrame",
         [&] {
             double t = 0;
             return theMovie.getTimeFromFrame(1, &t);
         }},
        {"getCurrentImageFrame",
         [&] {
             VnImage i;
             return theMovie.getCurrentImageFrame(&i);
         }},
    };
    // Before any clip, and with a clip described but not activated.
    for (bool described : {false, true}) {
        if (described) {
            ASSERT_EQ(theMovie.setMovieFile(PlayerTest::clip("intra.avi"), false), 0);
        }
        for (const auto& [name, operation] : operations) {
            SCOPED_TRACE(testing::Message() << name << (described ? " described" : ""));
            // The record is checked after every call, so an operation that returned 9 without
            // recording anything would show the name of the previous operation.
            EXPECT_EQ(operation(), 9);
            EXPECT_EQ(theMovie.getLastError().getMessage(), "Movie is inactive");
            EXPECT_EQ(theMovie.getLastError().getOperation(), QString::fromLatin1(name) + "()");
        }
    }
    // changeOutputSize is accepted without an active clip and reports nothing.
    EXPECT_EQ(theMovie.changeOutputSize(320, 240), 0);
    PlayerTest::deliver(&theMovie);
    EXPECT_TRUE(theRecorder.theReports.isEmpty());
}

TEST_F(ClipPlayer, ActivationPostsOneReportAtTheFirstFrameRedStaysRed)
{
    for (const char* kind : {"intra.avi", "intra.mpg", "intra.mov", "intra.mkv"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(theMovie.setMovieFile(PlayerTest::clip(kind), true), 0);
        EXPECT_TRUE(theMovie.isActive());
        EXPECT_TRUE(theRecorder.theReports.isEmpty()) << "the report is posted, not emitted inside the call";
        PlayerTest::deliver(&theMovie);
        EXPECT_EQ(theRecorder.take(), (QList<Report>{{0, false, -1, false}}));
        VnImage image;
        ASSERT_EQ(theMovie.getCurrentImageFrame(&image), 0);
        EXPECT_EQ(ClipFixtures::frameOf(image), 0);
        // The frame is 64x48, so (2,45) near the bottom left and (61,2) near the top right must
        // not be red, which fixes both the row order and the column order.
        EXPECT_TRUE(ClipFixtures::isRedAt(image, 2, 2)) << "red arrives as red, top left";
        EXPECT_FALSE(ClipFixtures::isRedAt(image, 2, 45)) << "rows are top-down";
        EXPECT_FALSE(ClipFixtures::isRedAt(image, 61, 2)) << "columns are left to right";
    }
}

// Kept global because theLogCB holds a plain function pointer, which a capturing lambda cannot
// convert to.
QStringList theLogged;
void logLine(const QString& aText)
{
    theLogged << aText;
}

// The clip is loaded twice, first with debug messages off and then on, and exactly one line is
// expected, so only the debug run logs.
TEST_F(ClipPlayer, DebugMessagesDescribeTheStream)
{
    theLogged.clear();
    auto* previous = VnAppError::theLogCB;
    VnAppError::theLogCB = &logLine;
    for (bool debug : {false, true}) {
        VnAppSettings::theDebugMessages = debug;
        ASSERT_EQ(theMovie.setMovieFile(PlayerTest::clip("intra.mov"), true), 0);
    }
    // The global settings and the callback are restored before the check so that later tests run
    // with the defaults.
    VnAppSettings::theDebugMessages = false;
    VnAppError::theLogCB = previous;
    EXPECT_EQ(theLogged, QStringList({"Clip stream: mov,mp4,m4a,3gp,3g2,mj2, mjpeg 64x48, 29.97 fps, 20 frames"}));
}

TEST_F(ClipPlayer, SeeksAreExactAndTheRestingFrameIsNotReportedAgain)
{
    for (const char* kind : {"gop.avi", "gop.mpg", "gop.mov", "gop.mkv"}) {
        SCOPED_TRACE(kind);
        activate(kind);
        // The targets jump forward and back, so each seek is checked for exactness in both
        // directions.
        for (qint64 target : {17, 5, 13, 11, 0, 19, 14}) {
            ASSERT_EQ(theMovie.goToFrame(target), 0);
            PlayerTest::deliver(&theMovie);
            EXPECT_EQ(theRecorder.take(), (QList<Report>{{target, false, -1, false}}));
            EXPECT_EQ(theMovie.getPosition(), target);
            EXPECT_EQ(shownAtRest(), target);
        }
        EXPECT_EQ(theMovie.goToFrame(14), 0);
        PlayerTest::deliver(&theMovie);
        // A seek to the frame the player already rests at posts no report.
        EXPECT_TRUE(theRecorder.take().isEmpty()) << "already resting at 14";
        // Seeks beyond the clip rest at its ends.
        ASSERT_EQ(theMovie.goToFrame(500), 0);
        // A negative time rests at frame 0; goToFrame(500) would rest at 19, but without a
        // delivery in between only the final rest arrives.
        ASSERT_EQ(theMovie.goToTime(-3000), 0);
        PlayerTest::deliver(&theMovie);
        EXPECT_EQ(theRecorder.take(), (QList<Report>{{0, false, -1, false}})) << "only the last seek reports";
    }
}

TEST_F(ClipPlayer, StepsStopAtTheEnds)
{
    activate("gop.mkv");
    struct Step
    {
        const char* theName;
        std::function<int()> theOperation;
        qint64 theReport; // -1: no report
    };
    // From 0, a step back reports nothing, steps reach 1 and 2, and a step back returns to 1; at
    // 19, stepFwd and playFwd return 0 but report nothing and do not start playing; a second
    // goToStart is silent.
    const Step steps[] = {
        {"back at 0", [&] { return theMovie.stepBack(); }, -1},
        {"forward", [&] { return theMovie.stepFwd(); }, 1},
        {"forward", [&] { return theMovie.stepFwd(); }, 2},
        {"back", [&] { return theMovie.stepBack(); }, 1},
        {"end", [&] { return theMovie.goToEnd(); }, 19},
        {"forward at the end", [&] { return theMovie.stepFwd(); }, -1},
        {"play at the end", [&] { return theMovie.playFwd(); }, -1},
        {"back", [&] { return theMovie.stepBack(); }, 18},
        {"start", [&] { return theMovie.goToStart(); }, 0},
        {"start again", [&] { return theMovie.goToStart(); }, -1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.theName);
        EXPECT_EQ(step.theOperation(), 0);
        PlayerTest::deliver(&theMovie);
        const QList<Report> expected =
            step.theReport < 0 ? QList<Report>{} : QList<Report>{{step.theReport, false, -1, false}};
        EXPECT_EQ(theRecorder.take(), expected);
        // This also holds after playFwd at the end, which succeeds without starting playback.
        EXPECT_FALSE(theMovie.isPlaying());
    }
    EXPECT_EQ(shownAtRest(), 0);
}

// From frame 4, forward play reports frames 5 to 19 as playout, each showing itself and red, and
// then a rest at 19, which makes 16 reports; back play gives 18 down to 0 plus a rest at 0, which
// makes 20.
TEST_F(ClipPlayer, PlayDeliversEveryFrameAndRestsAtTheLast)
{
    for (const char* kind : {"gop.avi", "intra.mov"}) {
        SCOPED_TRACE(kind);
        activate(kind);
        ASSERT_EQ(theMovie.goToFrame(4), 0);
        PlayerTest::deliver(&theMovie);
        // Discards the rest report of the seek to 4.
        theRecorder.take();
        ASSERT_EQ(theMovie.playFwd(), 0);
        EXPECT_TRUE(theMovie.isPlaying());
        ASSERT_TRUE(PlayerTest::waitForRest(theRecorder));
        QList<Report> expected;
        for (int i = 5; i < 20; ++i)
            expected.append({i, true, i, true});
        expected.append({19, false, -1, false});
        EXPECT_EQ(theRecorder.take(), expected);
        EXPECT_FALSE(theMovie.isPlaying());
        EXPECT_EQ(theMovie.getPosition(), 19);
        EXPECT_EQ(shownAtRest(), 19);
        // Backwards to the start.
        ASSERT_EQ(theMovie.playBack(), 0);
        ASSERT_TRUE(PlayerTest::waitForRest(theRecorder));
        const QList<Report> back = theRecorder.take();
        ASSERT_EQ(back.size(), 20);
        EXPECT_EQ(back.first(), (Report{18, true, 18, true}));
        EXPECT_EQ(back.last(), (Report{0, false, -1, false}));
    }
}

TEST_F(ClipPlayer, NothingArrivesAfterAStop)
{
    activate("gop.mpg");
    qint64 stoppedAfter = -1;
    // The hook runs while each report is delivered, so the stop is issued from inside the delivery
    // of playout frame 3.
    theRecorder.theHook = [&](const Report& aReport) {
        if (aReport.thePlayout && aReport.theFrame == 3) {
            EXPECT_EQ(theMovie.stop(), 0);
            stoppedAfter = aReport.theFrame;
        }
    };
    ASSERT_EQ(theMovie.playFwd(), 0);
    ASSERT_TRUE(PlayerTest::waitForRest(theRecorder));
    // The decode thread has ended: whatever it sent is in the queue now.
    PlayerTest::deliver(&theMovie);
    EXPECT_EQ(stoppedAfter, 3);
    // After the stop, the only report is the rest at 3; no later playout frame arrives.
    EXPECT_EQ(theRecorder.take(),
              (QList<Report>{{1, true, 1, true}, {2, true, 2, true}, {3, true, 3, true}, {3, false, -1, false}}));
    EXPECT_EQ(shownAtRest(), 3);
    // A stop at rest reports nothing.
    EXPECT_EQ(theMovie.stop(), 0);
    PlayerTest::deliver(&theMovie);
    EXPECT_TRUE(theRecorder.take().isEmpty());
    // A seek while playing ends the play at the seek's frame.
    theRecorder.theHook = [&](const Report& aReport) {
        if (aReport.thePlayout && aReport.theFrame == 6) {
            // A seek during play ends the play and rests at the seek target, 15, instead of
            // continuing to play.
            EXPECT_EQ(theMovie.goToFrame(15), 0);
        }
    };
    ASSERT_EQ(theMovie.playFwd(), 0);
    ASSERT_TRUE(PlayerTest::waitForRest(theRecorder));
    PlayerTest::deliver(&theMovie);
    EXPECT_EQ(theRecorder.take(),
              (QList<Report>{{4, true, 4, true}, {5, true, 5, true}, {6, true, 6, true}, {15, false, -1, false}}));
}

TEST_F(ClipPlayer, MillisecondsAndFramesSurviveTheRoundTrip)
{
    for (const char* kind : {"intra.avi", "intra.mov"}) {
        SCOPED_TRACE(kind);
        activate(kind);
        // Frames run far past the 20-frame clip, so the conversions are checked without clamping;
        // for the mov clip, frame 7 is 7*1001/30 = 233.57 ms, and the truncated value 233 must
        // still map back to frame 7.
        for (qint64 frame = 0; frame < 200000; frame += 7) {
            double ms = 0.0;
            ASSERT_EQ(theMovie.getTimeFromFrame(frame, &ms), 0);
            qint64 back = -1;
            // Times travel as whole milliseconds, truncated.
            ASSERT_EQ(theMovie.getFrameFromTime(qint64(ms), &back), 0);
            ASSERT_EQ(back, frame) << ms;
        }
    }
}

TEST_F(ClipPlayer, PlaybackKeepsToTheClipsRate)
{
    for (const char* kind : {"intra.avi", "intra.mov"}) {
        SCOPED_TRACE(kind);
        auto clock = std::make_shared<PlayerTest::RecordingClock>();
        VnMovieDShow movie(clock);
        Recorder recorder(&movie);
        ASSERT_EQ(movie.setMovieFile(PlayerTest::clip(kind), true), 0);
        PlayerTest::deliver(&movie);
        recorder.take();
        ASSERT_EQ(movie.playFwd(), 0);
        ASSERT_TRUE(PlayerTest::waitForRest(recorder));
        // Playing from frame 0 to 19 waits on one deadline for each of frames 1 to 19, which makes
        // 19 deadlines.
        const std::vector<qint64> deadlines = clock->deadlines();
        ASSERT_EQ(deadlines.size(), 19u);
        // Microseconds per frame, for example 1e6*1/25 = 40000 at 25 fps or 1e6*1001/30000 ≈
        // 33366.7 for the mov clip; starting from 1e6 keeps the division in double.
        const double interval = 1e6 * PlayerTest::clipSpec(kind).theRateDen / PlayerTest::clipSpec(kind).theRateNum;
        for (size_t i = 1; i < deadlines.size(); ++i)
            EXPECT_NEAR(double(deadlines[i] - deadlines[0]), double(i) * interval, 1.0) << i;
        EXPECT_EQ(recorder.restFrames(), (QList<qint64>{19}));
    }
}

TEST_F(ClipPlayer, RateChangesAndDeactivationWhilePlaying)
{
    activate("intra.mkv");
    // fastFwd(4.0) plays to the end and rests at 19, and fastBack(2.0) then returns to rest at 0.
    ASSERT_EQ(theMovie.fastFwd(4.0), 0);
    EXPECT_TRUE(theMovie.isPlaying());
    ASSERT_TRUE(PlayerTest::waitForRest(theRecorder));
    EXPECT_EQ(theRecorder.restFrames(), (QList<qint64>{19}));
    theRecorder.take();
    ASSERT_EQ(theMovie.fastBack(2.0), 0);
    ASSERT_TRUE(PlayerTest::waitForRest(theRecorder));
    EXPECT_EQ(theRecorder.restFrames(), (QList<qint64>{0}));
    theRecorder.take();
    // Deactivating while frames are in flight drops them all.
    ASSERT_EQ(theMovie.playFwd(), 0);
    // Deactivating before any delivery means the frames already posted must be dropped and never
    // reported.
    ASSERT_EQ(theMovie.deactivateMovie(), 0);
    PlayerTest::deliver(&theMovie);
    EXPECT_TRUE(theRecorder.take().isEmpty());
    EXPECT_FALSE(theMovie.isActive());
    EXPECT_FALSE(theMovie.isPlaying());
}

// Play, stop and seek from the GUI thread while the decode thread runs, with the real clock; the
// sanitizers watch the hand-offs.
TEST(ClipPlayerThreads, PlayStopAndSeekInALoop)
{
    // Runs the same rounds on the unpaced clock and on the system clock; each player is destroyed
    // at the end of its iteration while it is still playing.
    for (const auto& clock : {VnClipClock::createUnpaced(), VnClipClock::createSystem()}) {
        VnMovieDShow movie(clock);
        Recorder recorder(&movie);
        ASSERT_EQ(movie.setMovieFile(PlayerTest::clip("gop.mkv"), true), 0);
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(round);
            ASSERT_EQ(movie.playFwd(), 0);
            QCoreApplication::processEvents();
            // For example, round 4 gives 4 % 3 = 1, so it seeks to frame 4 while playing.
            switch (round % 3) {
            case 0:
                ASSERT_EQ(movie.stop(), 0);
                break;
            case 1:
                ASSERT_EQ(movie.goToFrame(round), 0);
                break;
            default:
                ASSERT_EQ(movie.goToStart(), 0);
                break;
            }
            QCoreApplication::processEvents();
            EXPECT_FALSE(movie.isPlaying());
        }
        // Playing while the player is destroyed: the thread ends with it.
        ASSERT_EQ(movie.playFwd(), 0);
    }
    QCoreApplication::processEvents();
}

} // namespace
