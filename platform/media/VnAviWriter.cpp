#include "VnAviWriter.h"

#include "FFmpegText.h"
#include "VnPushSource.h"
#include "VnSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {
const QString WRITER_PLACE = QStringLiteral("AVI writer");

AVPixelFormat sourceFormat(int aBitsPerPixel)
{
    return aBitsPerPixel == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
}

// The encoder's own pixel format closest to what the source pushes: the source's format when the
// encoder takes it, else the first one the scaler can produce.
AVPixelFormat encoderFormat(const AVCodec* anEncoder, AVPixelFormat aSource)
{
    if (!anEncoder->pix_fmts)
        return aSource;
    for (const AVPixelFormat* format = anEncoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        if (*format == aSource)
            return aSource;
    }
    for (const AVPixelFormat* format = anEncoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(*format);
        if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) && sws_isSupportedOutput(*format))
            return *format;
    }
    return AV_PIX_FMT_NONE;
}

// The "yuvj" formats are the full-range forms of the "yuv" ones, kept by the scaler only for old
// callers (it complains about each); the plain format with full range set says the same.
AVPixelFormat withoutFullRangeAlias(AVPixelFormat aFormat, bool& aFullRange)
{
    aFullRange = true;
    switch (aFormat) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    default:
        aFullRange = false;
        return aFormat;
    }
}

const AVCodec* findEncoder(const VnVideoCompressor& aCompressor)
{
    return avcodec_find_encoder_by_name(aCompressor.getEncoderName().toUtf8().constData());
}

// Rates such as 12.5 frames per second are kept exactly as a fraction. Compressors such as MPEG-4
// part 2 hold the time base's denominator in 16 bits, and refuse a measured rate (7.326007...
// frames a second) written with a larger one: for them the fraction stays within 16 bits, which
// keeps every rate of a camera well within a thousandth.
AVRational timeBaseFor(double aFramesPerSecond, bool aCompressed)
{
    return av_inv_q(av_d2q(aFramesPerSecond, aCompressed ? 65535 : 100000));
}

// An encoder opened as a recording of pushed frames uses it.
struct OpenedEncoder
{
    AVCodecContext* context = nullptr; // null when it refused
    AVPixelFormat format = AV_PIX_FMT_NONE;
    bool fullRange = false;
    int status = 0; // negative: why it refused
};

// Opens aCodec for aWidth x aHeight frames of aPushed pixels at aTimeBase. aQuiet keeps the
// encoder's complaints off the terminal: checks of encoders that cannot work here are meant to fail.
OpenedEncoder openEncoder(const AVCodec* aCodec, int aWidth, int aHeight, AVRational aTimeBase, AVPixelFormat aPushed,
                          bool aGlobalHeader, bool aQuiet)
{
    OpenedEncoder opened;
    opened.format = withoutFullRangeAlias(aCodec ? encoderFormat(aCodec, aPushed) : AV_PIX_FMT_NONE, opened.fullRange);
    if (opened.format == AV_PIX_FMT_NONE) {
        opened.status = AVERROR_ENCODER_NOT_FOUND;
        return opened;
    }
    AVCodecContext* encoder = avcodec_alloc_context3(aCodec);
    if (!encoder) {
        opened.status = AVERROR(ENOMEM);
        return opened;
    }
    if (aQuiet)
        encoder->log_level_offset = AV_LOG_DEBUG;
    encoder->width = aWidth;
    encoder->height = aHeight;
    encoder->pix_fmt = opened.format;
    encoder->time_base = aTimeBase;
    encoder->framerate = av_inv_q(aTimeBase);
    // Fixed good quality where the encoder takes a quantiser: the bit-rate default of many
    // encoders blurs microscope detail beyond use.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * 3;
    if (opened.fullRange)
        encoder->color_range = AVCOL_RANGE_JPEG;
    if (aGlobalHeader)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    opened.status = avcodec_open2(encoder, aCodec, nullptr);
    if (opened.status < 0)
        avcodec_free_context(&encoder);
    opened.context = encoder;
    return opened;
}

// Encoders refuse a frame size (H.263) or a rate (MPEG-1 takes only the television rates).
QString refusedText(const VnVideoCompressor& aCompressor, int aWidth, int aHeight, AVRational aTimeBase, int aStatus)
{
    return QStringLiteral("The video compressor '%1' refused %2 x %3 at %4 frames per second: %5")
        .arg(aCompressor.getFriendlyName())
        .arg(aWidth)
        .arg(aHeight)
        .arg(av_q2d(av_inv_q(aTimeBase)), 0, 'g', 5)
        .arg(avErrorText(aStatus));
}

QString systemText(int anErrno)
{
    return QString::fromLocal8Bit(std::strerror(anErrno));
}

// Waits until what was written to aPath is on the disk: a full disk can show only here.
int syncToDisk(const QString& aPath)
{
    const int handle = ::open(QFile::encodeName(aPath).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return AVERROR(errno);
    const int synced = ::fsync(handle) == 0 ? 0 : AVERROR(errno);
    const int closed = ::close(handle) == 0 ? 0 : AVERROR(errno);
    return synced < 0 ? synced : closed;
}
} // namespace

// Everything FFmpeg needs for one file; freed as a whole.
struct VnAviWriter::Output
{
    ~Output()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVCodecContext* encoder = nullptr; // null: frames are stored as pushed
    SwsContext* scaler = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    AVRational timeBase{1, 25};
    AVPixelFormat pushed = AV_PIX_FMT_BGR24;
    int width = 0;
    int height = 0;
    int rowSize = 0;
    int frameSize = 0;
    int64_t index = 0;
};

VnAviWriter::VnAviWriter() = default;

VnAviWriter::~VnAviWriter()
{
    VnAppError ignored;
    stop(ignored);
}

bool VnAviWriter::fail(VnAppError& anError, const QString& anOperation, const QString& aMessage, int aStatus)
{
    anError.setError(VnAppError::CatGeneral, 1, aStatus, nullptr, anOperation, WRITER_PLACE, aMessage);
    return false;
}

bool VnAviWriter::hasFailed() const
{
    return theWriteFailed.load() || (theSource && theFramesWritten.load() == 0 && theSource->refusedForSize() > 0);
}

QString VnAviWriter::encoderRefusal(const VnVideoCompressor& aCompressor, int aWidth, int aHeight,
                                    double aFramesPerSecond, int aBitsPerPixel)
{
    const AVCodec* codec = findEncoder(aCompressor);
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (!codec || !avi)
        return QStringLiteral("The video compressor '%1' is not available.").arg(aCompressor.getFriendlyName());
    OpenedEncoder opened = openEncoder(codec, aWidth, aHeight, timeBaseFor(aFramesPerSecond, true),
                                       sourceFormat(aBitsPerPixel), avi->flags & AVFMT_GLOBALHEADER, true);
    if (!opened.context)
        return refusedText(aCompressor, aWidth, aHeight, timeBaseFor(aFramesPerSecond, true), opened.status);
    avcodec_free_context(&opened.context);
    return QString();
}

bool VnAviWriter::build(const QString& aFile, VnPushSource* aSource, const VnVideoCompressor& aCompressor,
                        VnAppError& anError)
{
    if (isRunning())
        return fail(anError, QStringLiteral("build()"), QStringLiteral("A recording is running."));
    theFile = aFile;
    theSource = aSource;
    theCompressor = aCompressor;
    if (!aSource)
        return fail(anError, QStringLiteral("build()"), QStringLiteral("No source of frames."));
    if (aFile.isEmpty())
        return fail(anError, QStringLiteral("build()"), QStringLiteral("No file name."));
    if (!av_guess_format("avi", nullptr, nullptr))
        return fail(anError, QStringLiteral("build()"), QStringLiteral("This system cannot write AVI files."));
    if (!aCompressor.isNull()) {
        const AVCodec* encoder = findEncoder(aCompressor);
        if (!encoder || encoderFormat(encoder, sourceFormat(aSource->getBitsPerPixel())) == AV_PIX_FMT_NONE)
            return fail(
                anError, QStringLiteral("build()"),
                QStringLiteral("The video compressor '%1' is not available.").arg(aCompressor.getFriendlyName()));
        // With the frame size known, the compressor must take it now, not only when recording starts.
        const QString refusal = aSource->getWidth() > 0
                                    ? encoderRefusal(aCompressor, aSource->getWidth(), aSource->getHeight(),
                                                     aSource->getFramesPerSecond(), aSource->getBitsPerPixel())
                                    : QString();
        if (!refusal.isEmpty())
            return fail(anError, QStringLiteral("build()"), refusal);
    }
    // A write-protected clip is not replaced; the folder must take the file the recording is
    // written into first. The file made for the check does not stay behind.
    const QFileInfo info(aFile);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return fail(anError, QStringLiteral("build()"), QStringLiteral("Cannot write '%1'.").arg(aFile));
    QString why;
    const QString probe = VnSafeFile::createTemporary(aFile, why);
    if (probe.isEmpty())
        return fail(anError, QStringLiteral("build()"), QStringLiteral("Cannot create '%1': %2").arg(aFile, why));
    QFile::remove(probe);
    return true;
}

bool VnAviWriter::run(VnAppError& anError)
{
    const QString operation = QStringLiteral("run()");
    if (isRunning())
        return fail(anError, operation, QStringLiteral("A recording is running."));
    if (!theSource || theFile.isEmpty())
        return fail(anError, operation, QStringLiteral("The recording was not built."));

    auto output = std::make_unique<Output>();
    output->width = theSource->getWidth();
    output->height = theSource->getHeight();
    if (output->width <= 0 || output->height <= 0)
        return fail(anError, operation,
                    QStringLiteral("The frame size is not known (%1 x %2).").arg(output->width).arg(output->height));
    const int bitsPerPixel = theSource->getBitsPerPixel();
    output->pushed = sourceFormat(bitsPerPixel);
    output->rowSize = VnPushSource::rowSize(output->width, bitsPerPixel);
    output->frameSize = output->rowSize * output->height;
    output->timeBase = timeBaseFor(theSource->getFramesPerSecond(), !theCompressor.isNull());

    // A recording killed before its file took the target's place leaves that file behind: it goes now.
    QString why;
    const QString partial = VnSafeFile::createTemporary(theFile, why);
    if (partial.isEmpty())
        return fail(anError, operation, QStringLiteral("Cannot create '%1': %2").arg(theFile, why));
    // Whatever fails from here on leaves nothing of this recording behind.
    auto discard = qScopeGuard([&output, &partial] {
        output.reset();
        QFile::remove(partial);
    });

    const QByteArray path = QFile::encodeName(partial);
    int status = avformat_alloc_output_context2(&output->format, nullptr, "avi", path.constData());
    if (status < 0 || !output->format)
        return fail(anError, operation, avErrorText(status), status);
    output->stream = avformat_new_stream(output->format, nullptr);
    output->packet = av_packet_alloc();
    if (!output->stream || !output->packet)
        return fail(anError, operation, QStringLiteral("Out of memory."));
    output->stream->time_base = output->timeBase;
    output->stream->avg_frame_rate = av_inv_q(output->timeBase);

    if (theCompressor.isNull()) {
        AVCodecParameters* parameters = output->stream->codecpar;
        parameters->codec_type = AVMEDIA_TYPE_VIDEO;
        parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
        parameters->format = output->pushed;
        parameters->width = output->width;
        parameters->height = output->height;
        parameters->bits_per_coded_sample = bitsPerPixel;
        parameters->codec_tag = 0;
    } else {
        OpenedEncoder opened = openEncoder(findEncoder(theCompressor), output->width, output->height, output->timeBase,
                                           output->pushed, output->format->oformat->flags & AVFMT_GLOBALHEADER, false);
        output->encoder = opened.context;
        if (!opened.context)
            return fail(anError, operation,
                        refusedText(theCompressor, output->width, output->height, output->timeBase, opened.status),
                        opened.status);
        status = avcodec_parameters_from_context(output->stream->codecpar, output->encoder);
        if (status < 0)
            return fail(anError, operation, avErrorText(status), status);
        output->frame = av_frame_alloc();
        if (!output->frame)
            return fail(anError, operation, QStringLiteral("Out of memory."));
        output->frame->format = opened.format;
        output->frame->width = output->width;
        output->frame->height = output->height;
        status = av_frame_get_buffer(output->frame, 0);
        if (status < 0)
            return fail(anError, operation, avErrorText(status), status);
        output->scaler = sws_getContext(output->width, output->height, output->pushed, output->width, output->height,
                                        opened.format, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!output->scaler)
            return fail(anError, operation, QStringLiteral("Cannot convert frames for the compressor."));
        if (opened.fullRange) {
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(output->scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
        }
    }

    status = avio_open(&output->format->pb, path.constData(), AVIO_FLAG_WRITE);
    if (status < 0)
        return fail(anError, operation, QStringLiteral("Cannot create '%1': %2").arg(theFile, avErrorText(status)),
                    status);
    // Pushed bitmaps are bottom-up, as uncompressed AVI frames are stored.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "flipped_raw_rgb", "1", 0);
    status = avformat_write_header(output->format, &options);
    av_dict_free(&options);
    if (status < 0)
        return fail(anError, operation, QStringLiteral("Writing '%1' failed: %2").arg(theFile, avErrorText(status)),
                    status);

    discard.dismiss();
    theOutput = std::move(output);
    thePartialFile = partial;
    theFramesWritten = 0;
    theWriteFailed = false;
    theWriteError.reset();
    theSource->start();
    theThread = std::thread([this] { writeLoop(); });
    return true;
}

void VnAviWriter::writeLoop()
{
    Output& out = *theOutput;
    bool failed = false;
    auto check = [&](int aStatus, const char* aStep) {
        if (aStatus >= 0 || failed)
            return;
        failed = true;
        theWriteFailed = true;
        theWriteError.setError(VnAppError::CatGeneral, 2, aStatus, nullptr, QString::fromLatin1(aStep), WRITER_PLACE,
                               QStringLiteral("Writing '%1' failed: %2").arg(theFile, avErrorText(aStatus)));
        theSource->fail();
    };
    auto writePackets = [&] {
        while (!failed) {
            const int status = avcodec_receive_packet(out.encoder, out.packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return;
            check(status, "avcodec_receive_packet()");
            if (failed)
                return;
            out.packet->stream_index = out.stream->index;
            av_packet_rescale_ts(out.packet, out.encoder->time_base, out.stream->time_base);
            check(av_write_frame(out.format, out.packet), "av_write_frame()");
            av_packet_unref(out.packet);
        }
    };

    while (uchar* buffer = theSource->takeFrame()) {
        if (!failed) {
            if (!out.encoder) {
                out.packet->data = buffer;
                out.packet->size = out.frameSize;
                out.packet->pts = out.packet->dts = out.index;
                out.packet->duration = 1;
                out.packet->flags = AV_PKT_FLAG_KEY;
                out.packet->stream_index = out.stream->index;
                av_packet_rescale_ts(out.packet, out.timeBase, out.stream->time_base);
                check(av_write_frame(out.format, out.packet), "av_write_frame()");
                av_packet_unref(out.packet);
            } else {
                check(av_frame_make_writable(out.frame), "av_frame_make_writable()");
                if (!failed) {
                    // Bottom-up rows: start at the last row and step backwards.
                    const uint8_t* source[4] = {buffer + qsizetype(out.height - 1) * out.rowSize, nullptr, nullptr,
                                                nullptr};
                    const int sourceStride[4] = {-out.rowSize, 0, 0, 0};
                    sws_scale(out.scaler, source, sourceStride, 0, out.height, out.frame->data, out.frame->linesize);
                    out.frame->pts = out.index;
                    check(avcodec_send_frame(out.encoder, out.frame), "avcodec_send_frame()");
                    writePackets();
                }
            }
            if (!failed) {
                ++out.index;
                theFramesWritten = out.index;
            }
        }
        VnPushSource::freeBuffer(buffer);
    }
    if (out.encoder && !failed) {
        check(avcodec_send_frame(out.encoder, nullptr), "avcodec_send_frame()");
        writePackets();
    }
    // The trailer holds the index. Its writing, the last buffered bytes and the close each report a
    // full disk in their own way; the close does not repeat an error of its final flush, so the
    // buffer is flushed and looked at first.
    check(av_write_trailer(out.format), "av_write_trailer()");
    if (out.format->pb) {
        avio_flush(out.format->pb);
        check(out.format->pb->error, "avio_flush()");
        check(avio_closep(&out.format->pb), "avio_close()");
    }
    if (!failed)
        check(syncToDisk(thePartialFile), "fsync()");
}

bool VnAviWriter::stop(VnAppError& anError)
{
    if (!isRunning())
        return true;
    theSource->pushFrame(nullptr, 0);
    theThread.join();
    const int refusedForSize = theSource->refusedForSize();
    theSource->close();
    theOutput.reset();
    const QString partial = std::exchange(thePartialFile, QString());
    const QString operation = QStringLiteral("stop()");
    VnAppError error = theWriteError;
    if (!error.isError() && theFramesWritten == 0) {
        // A clip without a frame cannot be played; the target keeps what it had.
        const QString why = refusedForSize > 0 ? QStringLiteral("No frame was recorded into '%1': the frames were not "
                                                                "of the recording's size (%2 x %3).")
                                                     .arg(theFile)
                                                     .arg(theSource->getWidth())
                                                     .arg(theSource->getHeight())
                                               : QStringLiteral("No frame was recorded into '%1'.").arg(theFile);
        fail(error, operation, why);
    }
    if (!error.isError()) {
        // Over an existing clip the new one keeps its access rights.
        if (QFileInfo::exists(theFile))
            QFile::setPermissions(partial, QFile::permissions(theFile));
        if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(theFile).constData()) != 0) {
            const int why = errno;
            fail(error, operation, QStringLiteral("Cannot replace '%1': %2").arg(theFile, systemText(why)), -why);
        }
    }
    if (error.isError()) {
        QFile::remove(partial);
        anError = error;
        return false;
    }
    return true;
}

QString VnAviWriter::describe() const
{
    QString text = QStringLiteral("Recording chain\n");
    if (theSource) {
        text += QStringLiteral("Source Filter: %1 x %2, %3 bits per pixel, %4 frames per second, up to %5 frames "
                               "waiting\n")
                    .arg(theSource->getWidth())
                    .arg(theSource->getHeight())
                    .arg(theSource->getBitsPerPixel())
                    .arg(theSource->getFramesPerSecond())
                    .arg(theSource->getQueueLength());
    }
    if (theCompressor.isNull())
        text += QStringLiteral("Video compressor: none, frames stored as bottom-up bitmaps\n");
    else
        text += QStringLiteral("Video compressor: %1 (%2)\n")
                    .arg(theCompressor.getFriendlyName(), theCompressor.getEncoderName());
    text += QStringLiteral("AVI multiplexer and file writer: %1\n").arg(QDir::toNativeSeparators(theFile));
    return text;
}

bool VnAviWriter::writeDescription(const QString& aPath) const
{
    QString why;
    if (VnSafeFile::write(aPath, describe().toUtf8(), why))
        return true;
    VnAppError::logError(why);
    return false;
}
