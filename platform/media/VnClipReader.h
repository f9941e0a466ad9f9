#pragma once

#include "VnAppError.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

#include <memory>

class VnImage;

// Reads the frames of a video clip file (AVI, MPEG program stream, QuickTime/MP4, Matroska):
// the description of its first video stream, frames in order, and exact seeks.
//
// A clip is outside input. Only local files are read (FFmpeg's "file" protocol) and only with the
// four demuxers above, so a crafted file cannot make the reader follow a playlist, a concat list or
// a URL. Frame size, rate and count are checked before anything is allocated for them.
//
// Frames come out as three 8-bit channels in the byte order blue, green, red, rows top-down and
// aligned to 4 bytes, always at the clip's frame size: the document's own image layout.
//
// Frame numbers count from 0 at the first frame, by the frame's time and the clip's rate, so a
// frame has the same number whether it was reached by reading on or by a seek.
//
// One reader is used by one thread at a time; it keeps no global state.
class VnClipReader
{
public:
    // What headers may claim before the reader refuses the clip as damaged.
    static constexpr int kMaxSide = 16384;
    static constexpr qint64 kMaxPixels = qint64(1) << 26; // 8192 x 8192
    static constexpr double kMaxFps = 100000.0;

    struct Info
    {
        QSize theFrameSize;
        qint64 theFrameCount = 0;
        double theFps = 0.0;
        QString theFormatName; // the demuxer that read the file
        QString theCodecName;  // the decoder of the video stream
    };

    VnClipReader();
    ~VnClipReader();
    VnClipReader(const VnClipReader&) = delete;
    VnClipReader& operator=(const VnClipReader&) = delete;

    // Opens a clip file and decodes its first frame (a clip that cannot give one is refused). False
    // with anErr filled (sub-code: FFmpeg's error number, operation: the failing call) on failure;
    // the reader is then closed.
    bool open(const QString& aPath, VnAppError& anErr);
    void close();
    bool isOpen() const;
    const Info& info() const;

    // Decodes the next frame into anImage and gives its number in aFrame. False at the end of the
    // clip (anErr left alone) or on a failure (anErr filled).
    bool readFrame(VnImage& anImage, qint64& aFrame, VnAppError& anErr);

    // Places the reader so that the next readFrame gives frame aFrame: from the key frame at or
    // before it, decoding forward; no seek at all when aFrame is the frame that comes next. Beyond
    // the last frame that can be decoded, the reader rests on that last frame (readFrame tells its
    // number). Negative numbers mean frame 0.
    bool seek(qint64 aFrame, VnAppError& anErr);

    // seek and readFrame in one.
    bool readFrameAt(qint64 aFrame, VnImage& anImage, qint64& aGot, VnAppError& anErr);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
