#include "VnAviWriter.h"

#include "FFmpegText.h"
#include "VnPushSource.h"
#include "VnSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    }
    // The file must be creatable now, so that a recording does not fail only when it starts; a
    // file made for the check alone does not stay behind.
    const QFileInfo info(aFile);
    if (info.exists()) {
        if (!info.isFile() || !info.isWritable())
            return fail(anError, QStringLiteral("build()"), QStringLiteral("Cannot write '%1'.").arg(aFile));
    } else {
        QFile probe(aFile);
        if (!probe.open(QIODevice::WriteOnly))
            return fail(anError, QStringLiteral("build()"),
                        QStringLiteral("Cannot create '%1': %2").arg(aFile, probe.errorString()));
        probe.close();
        probe.remove();
    }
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
    // Rates such as 12.5 frames per second are kept exactly as a fraction.
    output->timeBase = av_inv_q(av_d2q(theSource->getFramesPerSecond(), 100000));

    const QByteArray path = QFile::encodeName(theFile);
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
        const AVCodec* codec = findEncoder(theCompressor);
        bool fullRange = false;
        const AVPixelFormat format =
            withoutFullRangeAlias(codec ? encoderFormat(codec, output->pushed) : AV_PIX_FMT_NONE, fullRange);
        if (format == AV_PIX_FMT_NONE)
            return fail(
                anError, operation,
                QStringLiteral("The video compressor '%1' is not available.").arg(theCompressor.getFriendlyName()));
        output->encoder = avcodec_alloc_context3(codec);
        if (!output->encoder)
            return fail(anError, operation, QStringLiteral("Out of memory."));
        AVCodecContext* encoder = output->encoder;
        encoder->width = output->width;
        encoder->height = output->height;
        encoder->pix_fmt = format;
        encoder->time_base = output->timeBase;
        encoder->framerate = av_inv_q(output->timeBase);
        // Fixed good quality where the encoder takes a quantiser: the bit-rate default of many
        // encoders blurs microscope detail beyond use.
        encoder->flags |= AV_CODEC_FLAG_QSCALE;
        encoder->global_quality = FF_QP2LAMBDA * 3;
        if (fullRange)
            encoder->color_range = AVCOL_RANGE_JPEG;
        if (output->format->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        status = avcodec_open2(encoder, codec, nullptr);
        if (status < 0)
            return fail(anError, operation,
                        QStringLiteral("The video compressor '%1' refused %2 x %3: %4")
                            .arg(theCompressor.getFriendlyName())
                            .arg(output->width)
                            .arg(output->height)
                            .arg(avErrorText(status)),
                        status);
        status = avcodec_parameters_from_context(output->stream->codecpar, encoder);
        if (status < 0)
            return fail(anError, operation, avErrorText(status), status);
        output->frame = av_frame_alloc();
        if (!output->frame)
            return fail(anError, operation, QStringLiteral("Out of memory."));
        output->frame->format = format;
        output->frame->width = output->width;
        output->frame->height = output->height;
        status = av_frame_get_buffer(output->frame, 0);
        if (status < 0)
            return fail(anError, operation, avErrorText(status), status);
        output->scaler = sws_getContext(output->width, output->height, output->pushed, output->width, output->height,
                                        format, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (!output->scaler)
            return fail(anError, operation, QStringLiteral("Cannot convert frames for the compressor."));
        if (fullRange) {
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
        return fail(anError, operation, avErrorText(status), status);

    theOutput = std::move(output);
    theFramesWritten = 0;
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
    // The trailer holds the index; without it players cannot seek, so it is written even after a
    // failure, where the file system lets it.
    const int trailer = av_write_trailer(out.format);
    check(trailer, "av_write_trailer()");
    if (out.format->pb)
        check(avio_closep(&out.format->pb), "avio_close()");
}

bool VnAviWriter::stop(VnAppError& anError)
{
    if (!isRunning())
        return true;
    theSource->pushFrame(nullptr, 0);
    theThread.join();
    theSource->close();
    theOutput.reset();
    if (theWriteError.isError()) {
        anError = theWriteError;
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
