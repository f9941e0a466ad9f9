#pragma once

// Helpers of the clip player tests: clips written once per program, a recorder of the player's
// reports, and clocks the tests control.

#include "ClipFixtures.h"
#include "VnAppError.h"
#include "VnClipClock.h"
#include "VnMovie.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

namespace PlayerTest {

// A clip of the given kind in a folder that lives as long as the test program; written on first
// use. Kinds: "intra.avi" (mpeg4), "intra.mpg" (mpeg1video), "intra.mov" (mjpeg, 29.97 fps),
// "intra.mkv" (ffv1), and "gop.avi", "gop.mpg", "gop.mov", "gop.mkv" with key frames every 12
// frames (the last with B-frames); all 64 x 48, 20 frames.
QString clip(const QString& aKind);
// The clip's description as written.
const ClipFixtures::Clip& clipSpec(const QString& aKind);
// A file with sound only.
QString soundOnlyFile();
// A folder that is not a clip.
QString folder();

// One report of the player.
struct Report
{
    qint64 theFrame;
    bool thePlayout;
    int theShown; // the frame the delivered image shows (-1: none or unreadable)
    bool theRed;  // the delivered image is red in its top left corner
    bool operator==(const Report&) const = default;
};

// Records every report; delivered images are read and freed.
class Recorder : public QObject
{
public:
    explicit Recorder(VnMovie* aMovie);
    QList<Report> theReports;
    // Called on every report before it is recorded.
    std::function<void(const Report&)> theHook;
    QList<Report> take();
    // The reports of rest only.
    QList<qint64> restFrames() const;
};

// Delivers what the player has posted so far (its reports) without waiting.
void deliver(VnMovie* aMovie);
// Waits (processing events) until aRecorder holds a report of rest; false after aTimeoutMs.
bool waitForRest(Recorder& aRecorder, int aTimeoutMs = 20000);
// Processes events (the player decodes on its own thread) until aDone holds; false after aTimeoutMs.
bool waitUntil(const std::function<bool()>& aDone, int aTimeoutMs = 20000);

// A pacing clock that never blocks: every wait moves its time to the deadline, and the deadlines
// asked for are recorded.
class RecordingClock : public VnClipClock
{
public:
    qint64 nowUs() override;
    void waitUntilUs(qint64 aDeadlineUs, const std::atomic<bool>& anInterrupt) override;
    void wake() override {}
    std::vector<qint64> deadlines();

private:
    std::mutex theMutex;
    qint64 theNow = 1000000;
    std::vector<qint64> theDeadlines;
};

// A player that follows a script, for the rules of the clip player panel. It records every call
// ("goToFrame(5)"), answers each operation with its scripted code (0 unless set), keeps a position,
// and posts its reports of rest as the real player does. Playout frames come when the test sends
// them (deliver). Frames are 8 x 6 images whose grey level is 10 x the frame number, red in the top
// left pixel.
class ScriptedMovie : public VnMovie
{
public:
    int setMovieFile(const QString& aFile, bool anActivate) override;
    int getImageFrame(qint64 aFrame, VnImage* anImage) override;
    int getCurrentImageFrame(VnImage* anImage) override;
    int getFrameFromTime(qint64 aMilliseconds, qint64* aFrame) override;
    int getTimeFromFrame(qint64 aFrame, double* aMilliseconds) override;
    int activateMovie() override;
    int deactivateMovie() override;
    int playFwd() override;
    int playBack() override { return record("playBack()"); }
    int stop() override;
    int stepFwd() override;
    int stepBack() override;
    int fastFwd(double) override { return record("fastFwd()"); }
    int fastBack(double) override { return record("fastBack()"); }
    int goToStart() override;
    int goToEnd() override;
    int goToFrame(qint64 aFrame) override;
    int goToTime(qint64) override { return record("goToTime()"); }
    bool isError(int aCode) override { return aCode != 0; }
    VnAppError getLastError() override;
    int changeOutputSize(int, int) override { return 0; }
    bool isPlaying() const override { return thePlaying; }

    // Sends a frame of the playback (frame aFrame, with its image).
    void deliver(qint64 aFrame);
    // The calls recorded so far, forgotten afterwards.
    QStringList takeCalls();

    static VnImage* frameImage(qint64 aFrame, const QSize& aSize = QSize(8, 6));
    // The frame an image made by frameImage shows; -1 for any other image.
    static int frameShown(const VnImage& anImage);

    QMap<QString, int> theCodes; // operation name without "()" -> the code it returns
    bool theReports = true;      // operations post their reports of rest
    int theFrames = 20;
    double theFps = 25.0;

private:
    int record(const QString& aCall);
    int seek(const QString& aName, qint64 aFrame);
    void postReport(qint64 aFrame);

    QStringList theCalls;
    VnAppError theError;
    bool thePlaying = false;
    qint64 theLastPlayout = -1;
};

} // namespace PlayerTest
