#include "VnClipReader.h"

#include "VnImage.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
const QString CLIP_PLACE = QStringLiteral("VnClipReader");

// Probing may recognise other formats in a crafted file (playlists, concat lists, image sequences,
// network streams); FFmpeg refuses every demuxer that is not in this list.
const char* const kDemuxers = "avi,mpeg,mov,matroska";

// swscale's conversion from planar YUV to packed 24-bit pixels works in blocks: for widths that are
// not a multiple of 16 it writes up to 44 bytes past the end of the last row (measured on this
// platform's FFmpeg). Such frames go through a buffer with room to spare.
constexpr int kBlockWidth = 16;
constexpr int kRowOverrun = 64;

// The least bound on decoded pictures, whatever the container declares.
constexpr qint64 kMinPixelBound = qint64(1) << 20;

// Frames from this size on are decoded with FFmpeg's threads (as many as the machine has).
constexpr qint64 kThreadedPixels = 640 * 480;

// Seeks that land after the wanted frame (formats without an index seek by estimate) are retried
// further back this many times before the clip is read again from its start.
constexpr int kSeekAttempts = 3;

QString clipAvText(int aCode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(aCode, text, sizeof(text));
    return QString::fromUtf8(text);
}

// The largest picture a decoder may make for a stream whose container declares aWidth x aHeight.
// Decoders refuse larger ones before they allocate them. A stream whose pictures are far larger than
// its container says is damaged; without the bound, every packet of such a file could make the
// decoder allocate and clear the largest picture allowed.
qint64 pixelBound(int aWidth, int aHeight)
{
    const qint64 declared = qint64(std::max(aWidth, 0)) * std::max(aHeight, 0);
    return declared > 0 ? std::clamp(declared * 4, kMinPixelBound, VnClipReader::kMaxPixels) : VnClipReader::kMaxPixels;
}

bool isUsableRate(AVRational aRate)
{
    if (aRate.num <= 0 || aRate.den <= 0)
        return false;
    const double fps = av_q2d(aRate);
    return std::isfinite(fps) && fps > 0.0 && fps <= VnClipReader::kMaxFps;
}

bool isUsableSize(int aWidth, int aHeight)
{
    return aWidth > 0 && aHeight > 0 && aWidth <= VnClipReader::kMaxSide && aHeight <= VnClipReader::kMaxSide &&
           qint64(aWidth) * aHeight <= VnClipReader::kMaxPixels;
}
} // namespace

struct VnClipReader::Private
{
    ~Private()
    {
        closeContext();
        sws_freeContext(theScaler);
        av_frame_free(&theFrame);
        av_frame_free(&theIncoming);
        av_packet_free(&thePacket);
    }

    bool fail(VnAppError& anErr, int aCode, const char* anOperation, const QString& aText = QString())
    {
        anErr.setError(VnAppError::CatGeneral, 0, aCode, nullptr, QString::fromLatin1(anOperation), CLIP_PLACE,
                       aText.isEmpty() ? clipAvText(aCode) : aText);
        return false;
    }

    bool openContext(VnAppError& anErr);
    void closeContext();
    qint64 countFrames(qint64 aFileSize, VnAppError& anErr);
    int decode(qint64& aNumber, VnAppError& anErr);
    // The first frame from the start of the clip; a clip without one is refused.
    bool decodeFirst(qint64& aNumber, VnAppError& anErr, const char* anOperation);
    void restart();
    bool reopen(VnAppError& anErr);
    bool forwardTo(qint64 aTarget, qint64 aNumber, VnAppError& anErr);
    bool convert(VnImage& anImage, VnAppError& anErr);

    QString thePath;
    AVFormatContext* theFormat = nullptr;
    AVCodecContext* theDecoder = nullptr;
    AVPacket* thePacket = av_packet_alloc();
    AVFrame* theFrame = av_frame_alloc();    // the frame decoded last
    AVFrame* theIncoming = av_frame_alloc(); // receives frames, so the end of the stream keeps theFrame
    SwsContext* theScaler = nullptr;
    std::vector<uint8_t> theRows;
    int theStream = -1;
    AVRational theTimeBase{0, 1};
    AVRational theRate{0, 1};
    qint64 theStart = AV_NOPTS_VALUE; // time of frame 0, in stream units
    Info theInfo;
    bool theOpen = false;
    bool thePending = false; // theFrame holds a frame not handed out yet
    qint64 thePendingNumber = -1;
    qint64 theLastNumber = -1;   // number of the frame decoded last; -1 at the start
    bool theNumbersKnown = true; // false after a seek until a frame with a time arrives
    bool theDrained = false;     // the end of the file was sent to the decoder
    bool theAtEnd = false;       // the decoder gave its last frame
};

bool VnClipReader::Private::openContext(VnAppError& anErr)
{
    theFormat = avformat_alloc_context();
    if (!theFormat)
        return fail(anErr, AVERROR(ENOMEM), "avformat_alloc_context()");
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kDemuxers, 0);
    // The protocol named in front: a file name with a colon is not taken for a URL.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(thePath);
    int status = avformat_open_input(&theFormat, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (status < 0)
        return fail(anErr, status, "avformat_open_input()");
    // Finding the streams' parameters decodes some pictures: with the same bound on their size.
    std::vector<AVDictionary*> streamOptions(theFormat->nb_streams, nullptr);
    for (unsigned i = 0; i < theFormat->nb_streams; ++i) {
        const AVCodecParameters* declared = theFormat->streams[i]->codecpar;
        av_dict_set_int(&streamOptions[i], "max_pixels", pixelBound(declared->width, declared->height), 0);
    }
    status = avformat_find_stream_info(theFormat, streamOptions.data());
    for (AVDictionary*& options : streamOptions)
        av_dict_free(&options);
    if (status < 0)
        return fail(anErr, status, "avformat_find_stream_info()");

    theStream = -1;
    for (unsigned i = 0; i < theFormat->nb_streams; ++i) {
        AVStream* stream = theFormat->streams[i];
        const bool video =
            stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
        if (video && theStream < 0)
            theStream = int(i);
        else
            stream->discard = AVDISCARD_ALL;
    }
    if (theStream < 0)
        return fail(anErr, AVERROR_STREAM_NOT_FOUND, "findVideoStream()", QStringLiteral("No video stream"));
    const AVStream* stream = theFormat->streams[theStream];
    const AVCodecParameters* parameters = stream->codecpar;
    if ((parameters->width != 0 || parameters->height != 0) && !isUsableSize(parameters->width, parameters->height))
        return fail(anErr, AVERROR_INVALIDDATA, "openClip()", QStringLiteral("Frame size out of range"));
    theTimeBase = stream->time_base;
    if (theTimeBase.num <= 0 || theTimeBase.den <= 0)
        return fail(anErr, AVERROR_INVALIDDATA, "openClip()", QStringLiteral("The clip has no time base"));
    // The base rate that FFmpeg finds in the timestamps is exact for clips of constant rate; the
    // average rate also counts the last frame's duration, which muxers often write short. A base rate
    // far above the average belongs to a clip of changing rate, which is numbered by its average.
    theRate = stream->r_frame_rate;
    if (isUsableRate(stream->avg_frame_rate) &&
        (!isUsableRate(theRate) || av_q2d(theRate) > 2.0 * av_q2d(stream->avg_frame_rate)))
        theRate = stream->avg_frame_rate;
    if (!isUsableRate(theRate))
        return fail(anErr, AVERROR_INVALIDDATA, "openClip()", QStringLiteral("The clip has no usable frame rate"));

    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return fail(anErr, AVERROR_DECODER_NOT_FOUND, "avcodec_find_decoder()");
    theDecoder = avcodec_alloc_context3(codec);
    if (!theDecoder)
        return fail(anErr, AVERROR(ENOMEM), "avcodec_alloc_context3()");
    status = avcodec_parameters_to_context(theDecoder, parameters);
    if (status < 0)
        return fail(anErr, status, "avcodec_parameters_to_context()");
    theDecoder->max_pixels = pixelBound(parameters->width, parameters->height);
    // Decoding threads pay off for large frames only; small ones decode faster than threads start.
    theDecoder->thread_count = qint64(parameters->width) * parameters->height >= kThreadedPixels ? 0 : 1;
    status = avcodec_open2(theDecoder, codec, nullptr);
    if (status < 0)
        return fail(anErr, status, "avcodec_open2()");
    if (!thePacket || !theFrame || !theIncoming)
        return fail(anErr, AVERROR(ENOMEM), "av_frame_alloc()");
    thePending = false;
    theDrained = false;
    theAtEnd = false;
    theNumbersKnown = true;
    theLastNumber = -1;
    return true;
}

void VnClipReader::Private::closeContext()
{
    avcodec_free_context(&theDecoder);
    avformat_close_input(&theFormat);
    theStream = -1;
}

qint64 VnClipReader::Private::countFrames(qint64 aFileSize, VnAppError& anErr)
{
    // A stored count or duration is believed unless it claims more frames than the file has bytes
    // (every frame takes at least one). Program streams have neither, and their estimated duration
    // is far off for short clips: their frames are counted.
    const qint64 limit = std::min<qint64>(aFileSize, INT_MAX);
    const AVStream* stream = theFormat->streams[theStream];
    if (stream->nb_frames > 0 && stream->nb_frames <= limit)
        return stream->nb_frames;
    if (qstrcmp(theFormat->iformat->name, "mpeg") != 0 && theFormat->duration > 0) {
        const double frames = std::round(double(theFormat->duration) / AV_TIME_BASE * av_q2d(theRate));
        if (frames >= 1.0 && frames <= double(limit))
            return qint64(frames);
    }
    qint64 count = 0;
    while (av_read_frame(theFormat, thePacket) >= 0) {
        if (thePacket->stream_index == theStream)
            ++count;
        av_packet_unref(thePacket);
    }
    // Reading from the start again is the one rewind that works for every demuxer.
    closeContext();
    if (!openContext(anErr))
        return -1;
    return std::min(count, limit);
}

int VnClipReader::Private::decode(qint64& aNumber, VnAppError& anErr)
{
    for (;;) {
        int status = avcodec_receive_frame(theDecoder, theIncoming);
        if (status == 0) {
            av_frame_unref(theFrame);
            av_frame_move_ref(theFrame, theIncoming);
            qint64 number = -1;
            const qint64 time = theFrame->best_effort_timestamp;
            if (time != AV_NOPTS_VALUE && theStart != AV_NOPTS_VALUE) {
                const double exact = double(time - theStart) * av_q2d(theTimeBase) * av_q2d(theRate);
                const double rounded = std::round(exact);
                if (std::isfinite(rounded) && rounded >= 0.0 && rounded < 1e15)
                    number = qint64(rounded);
            }
            if (number >= 0) {
                // Damaged timestamps must not make numbers run backwards or repeat.
                if (theNumbersKnown && number <= theLastNumber)
                    number = theLastNumber + 1;
                theNumbersKnown = true;
            } else if (theNumbersKnown) {
                number = theLastNumber + 1;
            }
            if (number >= 0)
                theLastNumber = number;
            aNumber = number;
            return 1;
        }
        if (status == AVERROR_EOF) {
            theAtEnd = true;
            return 0;
        }
        if (status != AVERROR(EAGAIN)) {
            fail(anErr, status, "avcodec_receive_frame()");
            return -1;
        }
        if (theDrained) {
            theAtEnd = true;
            return 0;
        }
        status = av_read_frame(theFormat, thePacket);
        if (status < 0) {
            // The end of the file, or a damaged tail that cannot be read past: the frames before it
            // are the clip.
            avcodec_send_packet(theDecoder, nullptr);
            theDrained = true;
            continue;
        }
        if (thePacket->stream_index == theStream) {
            // A damaged packet is skipped; the decoder conceals what it can in the frames after it.
            avcodec_send_packet(theDecoder, thePacket);
        }
        av_packet_unref(thePacket);
    }
}

bool VnClipReader::Private::decodeFirst(qint64& aNumber, VnAppError& anErr, const char* anOperation)
{
    const int status = decode(aNumber, anErr);
    if (status == 0)
        fail(anErr, AVERROR_INVALIDDATA, anOperation, QStringLiteral("No frame can be decoded"));
    return status > 0;
}

void VnClipReader::Private::restart()
{
    avcodec_flush_buffers(theDecoder);
    thePending = false;
    theDrained = false;
    theAtEnd = false;
    theNumbersKnown = false;
    theLastNumber = -1;
}

bool VnClipReader::Private::reopen(VnAppError& anErr)
{
    closeContext();
    return openContext(anErr);
}

bool VnClipReader::Private::forwardTo(qint64 aTarget, qint64 aNumber, VnAppError& anErr)
{
    while (aNumber < aTarget) {
        qint64 next = -1;
        const int status = decode(next, anErr);
        if (status < 0)
            return false;
        if (status == 0)
            break; // the clip ends before aTarget: rest on its last frame
        aNumber = next;
    }
    thePending = true;
    thePendingNumber = aNumber;
    return true;
}

bool VnClipReader::Private::convert(VnImage& anImage, VnAppError& anErr)
{
    const int width = theInfo.theFrameSize.width();
    const int height = theInfo.theFrameSize.height();
    const AVPixelFormat format = AVPixelFormat(theFrame->format);
    if (format == AV_PIX_FMT_NONE || !isUsableSize(theFrame->width, theFrame->height))
        return fail(anErr, AVERROR_INVALIDDATA, "convertFrame()", QStringLiteral("Damaged frame"));
    if (!anImage.setImage(width, height, 3, nullptr, 4))
        return fail(anErr, AVERROR(ENOMEM), "convertFrame()", QStringLiteral("Out of memory"));
    // A frame of another size than the first (a damaged or changing stream) is scaled to the clip's.
    theScaler = sws_getCachedContext(theScaler, theFrame->width, theFrame->height, format, width, height,
                                     AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!theScaler)
        return fail(anErr, AVERROR(EINVAL), "sws_getCachedContext()");
    // Full-range frames in a pixel format that does not say so (some decoders mark only the frame).
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(theScaler, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                                 &saturation) >= 0) {
        const int wanted = theFrame->color_range == AVCOL_RANGE_JPEG ? 1 : sourceRange;
        if (wanted != sourceRange)
            sws_setColorspaceDetails(theScaler, inverse, wanted, table, targetRange, brightness, contrast, saturation);
    }
    const int step = anImage.getStep();
    const size_t bytes = size_t(step) * size_t(height);
    uint8_t* target = anImage.getData();
    if (width % kBlockWidth != 0) {
        theRows.resize(bytes + kRowOverrun);
        target = theRows.data();
    }
    uint8_t* planes[4] = {target, nullptr, nullptr, nullptr};
    const int steps[4] = {step, 0, 0, 0};
    if (sws_scale(theScaler, theFrame->data, theFrame->linesize, 0, theFrame->height, planes, steps) != height)
        return fail(anErr, AVERROR(EINVAL), "sws_scale()");
    if (target != anImage.getData())
        std::memcpy(anImage.getData(), target, bytes);
    return true;
}

VnClipReader::VnClipReader() : d(std::make_unique<Private>())
{
}

VnClipReader::~VnClipReader() = default;

bool VnClipReader::open(const QString& aPath, VnAppError& anErr)
{
    close();
    const QFileInfo file(aPath);
    if (!file.isFile())
        return d->fail(anErr, AVERROR(ENOENT), "open()");
    d->thePath = file.absoluteFilePath();
    d->theStart = AV_NOPTS_VALUE;
    if (!d->openContext(anErr)) {
        close();
        return false;
    }
    const qint64 count = d->countFrames(file.size(), anErr);
    if (count < 0) {
        close();
        return false;
    }
    qint64 number = -1;
    if (!d->decodeFirst(number, anErr, "openClip()")) {
        close();
        return false;
    }
    if (!isUsableSize(d->theFrame->width, d->theFrame->height)) {
        d->fail(anErr, AVERROR_INVALIDDATA, "openClip()", QStringLiteral("Frame size out of range"));
        close();
        return false;
    }
    // Frame 0 is the first frame the clip shows, whatever time its container gives it.
    const AVStream* stream = d->theFormat->streams[d->theStream];
    d->theStart = d->theFrame->best_effort_timestamp != AV_NOPTS_VALUE ? d->theFrame->best_effort_timestamp
                  : stream->start_time != AV_NOPTS_VALUE               ? stream->start_time
                                                                       : 0;
    d->theLastNumber = 0;
    d->thePending = true;
    d->thePendingNumber = 0;
    d->theInfo.theFrameSize = QSize(d->theFrame->width, d->theFrame->height);
    d->theInfo.theFrameCount = std::max<qint64>(count, 1);
    d->theInfo.theFps = av_q2d(d->theRate);
    d->theInfo.theFormatName = QString::fromLatin1(d->theFormat->iformat->name);
    d->theInfo.theCodecName = QString::fromLatin1(d->theDecoder->codec->name);
    d->theOpen = true;
    return true;
}

void VnClipReader::close()
{
    d->closeContext();
    d->theOpen = false;
    d->thePending = false;
    d->theInfo = Info();
}

bool VnClipReader::isOpen() const
{
    return d->theOpen;
}

const VnClipReader::Info& VnClipReader::info() const
{
    return d->theInfo;
}

bool VnClipReader::readFrame(VnImage& anImage, qint64& aFrame, VnAppError& anErr)
{
    if (!d->theOpen)
        return d->fail(anErr, AVERROR(EINVAL), "readFrame()", QStringLiteral("No clip is open"));
    if (!d->thePending) {
        qint64 number = -1;
        if (d->decode(number, anErr) <= 0)
            return false;
        d->thePendingNumber = number;
    }
    d->thePending = false;
    aFrame = d->thePendingNumber;
    return d->convert(anImage, anErr);
}

bool VnClipReader::seek(qint64 aFrame, VnAppError& anErr)
{
    if (!d->theOpen)
        return d->fail(anErr, AVERROR(EINVAL), "seek()", QStringLiteral("No clip is open"));
    const qint64 target = std::max<qint64>(aFrame, 0);
    if (d->thePending && d->thePendingNumber == target)
        return true;
    // The frame that comes next needs no seek.
    if (!d->thePending && !d->theAtEnd && d->theNumbersKnown && d->theLastNumber + 1 == target)
        return true;
    if (d->thePending && d->thePendingNumber + 1 == target) {
        const qint64 held = d->thePendingNumber;
        qint64 number = -1;
        const int status = d->decode(number, anErr);
        if (status < 0)
            return false;
        if (status == 0) {
            // The held frame is the last one: the reader rests on it.
            d->thePending = true;
            d->thePendingNumber = held;
            return true;
        }
        return d->forwardTo(target, number, anErr);
    }

    qint64 back = 0;
    for (int attempt = 0; attempt < kSeekAttempts; ++attempt) {
        const qint64 aim = std::max<qint64>(target - back, 0);
        const qint64 time = d->theStart + av_rescale_q_rnd(aim, av_inv_q(d->theRate), d->theTimeBase,
                                                           AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        if (av_seek_frame(d->theFormat, d->theStream, time, AVSEEK_FLAG_BACKWARD) < 0)
            break;
        d->restart();
        qint64 number = -1;
        const int status = d->decode(number, anErr);
        if (status < 0)
            return false;
        if (status == 0 || number < 0)
            break; // nothing, or frames without times: read from the start
        if (number <= target)
            return d->forwardTo(target, number, anErr);
        if (aim == 0)
            break;
        back = back == 0 ? (number - target) * 2 + 16 : back * 4;
    }
    if (!d->reopen(anErr)) {
        close();
        return false;
    }
    qint64 number = -1;
    return d->decodeFirst(number, anErr, "seek()") && d->forwardTo(target, number, anErr);
}

bool VnClipReader::readFrameAt(qint64 aFrame, VnImage& anImage, qint64& aGot, VnAppError& anErr)
{
    return seek(aFrame, anErr) && readFrame(anImage, aGot, anErr);
}
