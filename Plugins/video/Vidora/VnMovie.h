#pragma once

#include "VnKernelTypes.h"
#include "VnMediaInfo.h"

#include <QObject>
#include <QString>

#include <memory>

class VnAppError;
class VnImage;

// What a clip player offers: one clip with its description, frames delivered to the GUI thread
// while it plays, seeks and steps, and one signal for every frame that arrives during playback and
// for every frame at which the clip comes to rest. The clip player panel turns that signal into the
// kernel's frame signals; the tracking tool and the animation graph drive the clip through the
// panel.
//
// Everything runs on the GUI thread. Every operation that returns an int returns an error code
// (0 when it succeeded); isError says whether a code is a failure and getLastError describes the
// last operation's failure.
class VnMovie : public QObject
{
    Q_OBJECT

public:
    // The error codes. Codes 3, 4, 8 and 11 are not raised by any player of this system.
    enum ErrorCode
    {
        MovieOk = 0,
        GraphError = 1,  // a call of the media layer failed; its own record is the cause
        GraphStatus = 2, // the media layer reported a status that is no failure
        GStreamerError = 3,
        GStreamerStatus = 4,
        OutOfMemory = 5,
        FileNotFound = 6,
        NoRenderOutput = 7,
        MovieNotReleased = 8,
        MovieInactive = 9,
        PalettedFrame = 10,
        ImageBufferUninitialized = 11,
        WrongImageBuffer = 12
    };
    // The text of an error code ("Movie OK", "DirectShow error", ...); empty for other numbers.
    static QString errorText(int aCode);

    explicit VnMovie(QObject* aParent = nullptr);
    ~VnMovie() override;

    // Opens a clip and describes it (without playing it unless anActivate).
    virtual int setMovieFile(const QString& aFile, bool anActivate) = 0;
    // Frame aFrame of the clip into anImage; works without activation.
    virtual int getImageFrame(qint64 aFrame, VnImage* anImage) = 0;
    // The frame at which the clip rests into anImage.
    virtual int getCurrentImageFrame(VnImage* anImage) = 0;
    virtual int getFrameFromTime(qint64 aMilliseconds, qint64* aFrame) = 0;
    virtual int getTimeFromFrame(qint64 aFrame, double* aMilliseconds) = 0;
    // Makes the clip playable; it comes to rest at its first frame, which is reported.
    virtual int activateMovie() = 0;
    virtual int deactivateMovie() = 0;
    virtual int playFwd() = 0;
    virtual int playBack() = 0;
    virtual int stop() = 0;
    virtual int stepFwd() = 0;
    virtual int stepBack() = 0;
    virtual int fastFwd(double aRate) = 0;
    virtual int fastBack(double aRate) = 0;
    virtual int goToStart() = 0;
    virtual int goToEnd() = 0;
    virtual int goToFrame(qint64 aFrame) = 0;
    virtual int goToTime(qint64 aMilliseconds) = 0;
    virtual bool isError(int aCode) = 0;
    virtual VnAppError getLastError() = 0;
    virtual int changeOutputSize(int aWidth, int aHeight) = 0;
    // Whether frames are being delivered: from a play operation to the report of rest that ends it.
    virtual bool isPlaying() const = 0;

    // Whether the clip is playable (activated).
    bool isActive() const { return theIsActive; }
    // The clip's description; null before the first clip.
    const VnMediaInfo* getMediaInfo() const { return theMediaInfo.get(); }
    // The clip's absolute path (native separators) and its file name.
    const QString& getMovieFile() const { return theMovieFile; }
    const QString& getMovieName() const { return theMovieName; }
    // The frame at which the clip rests (or came to rest before playing).
    qint64 getPosition() const { return thePosition; }

signals:
    // With aPlayout a frame delivered during playback: anImage is a new image that the receiver
    // takes over. Without, the clip has come to rest at aFrame and anImage is null (the frame is
    // fetched with getCurrentImageFrame). Emitted on the GUI thread only, never inside a call of
    // the player's operations.
    void signalMovieStopped(Int64 aFrame, bool aPlayout = false, VnImage* anImage = nullptr);

protected:
    bool theIsActive = false;
    std::unique_ptr<VnMediaInfo> theMediaInfo;
    QString theMovieFile;
    QString theMovieName;
    qint64 thePosition = -1;
};
