#pragma once

// Helpers of the clip player tests: clips written once per program, a recorder of the player's
// reports, and clocks the tests control.

#include "ClipFixtures.h"
#include "VnClipClock.h"
#include "VnMovie.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>
#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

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

} // namespace PlayerTest
