/*
 * Writes small test clips through libavformat and libavcodec, and reads back which frame a decoded
 * image shows. write checks the clip first, then opens the file and sets up encoder and stream
 * through a Writer. It then fills each frame plane by plane (greyOf's level, the red block, an
 * optional moving texture and the white shape), encodes it and finally drains the encoder.
 * Writer's destructor frees whatever was made on any early return. frameOf and isRedAt are the
 * reading side: they match a decoded centre pixel against greyOf's levels and test a pixel for
 * red.
 */
#include "ClipFixtures.h"

#include "VnImage.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Joins the failing step's name with libavutil's message for the code, as "avio_open: " followed
// by that message.
QString avText(const char* aWhat, int aCode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(aCode, text, sizeof(text));
    return QString::fromLatin1(aWhat) + QStringLiteral(": ") + QString::fromUtf8(text);
}

// mjpeg gets the full-range yuvj420p, which write then allows with unofficial compliance; every
// codec but ffv1 and mjpeg gets yuv420p.
AVPixelFormat pixelFormatFor(const char* aCodec)
{
    if (!std::strcmp(aCodec, "ffv1"))
        return AV_PIX_FMT_BGR0; // lossless: red and grey arrive exactly
    if (!std::strcmp(aCodec, "mjpeg"))
        return AV_PIX_FMT_YUVJ420P;
    return AV_PIX_FMT_YUV420P;
}

// The output side of one clip being written; frees everything it made.
struct Writer
{
    // Runs on every return of write and writeAudioOnly, so a failure at any step leaves nothing
    // open; the I/O context is closed before the format context holding it is freed.
    ~Writer()
    {
        if (theContext && theContext->pb)
            avio_closep(&theContext->pb);
        avformat_free_context(theContext);
        avcodec_free_context(&theEncoder);
        av_frame_free(&theFrame);
        av_packet_free(&thePacket);
    }

    // No format is named, so the container follows aPath's extension; avio_open then creates the
    // file.
    QString openFile(const QString& aPath)
    {
        const QByteArray path = QFile::encodeName(aPath);
        int status = avformat_alloc_output_context2(&theContext, nullptr, nullptr, path.constData());
        if (status < 0 || !theContext)
            return avText("avformat_alloc_output_context2", status);
        status = avio_open(&theContext->pb, path.constData(), AVIO_FLAG_WRITE);
        return status < 0 ? avText("avio_open", status) : QString();
    }

    // Needs openFile to have succeeded and theEncoder to be allocated and filled in. The
    // global-header flag must be set before avcodec_open2, because the encoder decides then where
    // its headers go. The stream's parameters are copied only after opening, and the header is
    // written last.
    QString openStream(const AVCodec* aCodec, AVDictionary** anOptions)
    {
        theStream = avformat_new_stream(theContext, nullptr);
        if (!theStream)
            return QStringLiteral("avformat_new_stream");
        if (theContext->oformat->flags & AVFMT_GLOBALHEADER)
            theEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int status = avcodec_open2(theEncoder, aCodec, anOptions);
        if (status < 0)
            return avText("avcodec_open2", status);
        status = avcodec_parameters_from_context(theStream->codecpar, theEncoder);
        if (status < 0)
            return avText("avcodec_parameters_from_context", status);
        // Only a request: avformat_write_header may choose another time base, which is why encode
        // rescales every packet.
        theStream->time_base = theEncoder->time_base;
        theStream->avg_frame_rate = theEncoder->framerate;
        status = avformat_write_header(theContext, nullptr);
        return status < 0 ? avText("avformat_write_header", status) : QString();
    }

    // Sends one frame (null: the end) and writes what the encoder gives back.
    QString encode(AVFrame* aFrame)
    {
        int status = avcodec_send_frame(theEncoder, aFrame);
        if (status < 0)
            return avText("avcodec_send_frame", status);
        // Takes every packet the encoder has ready. EAGAIN (it wants more input) and EOF (fully
        // drained after a null frame) end the loop without an error.
        while ((status = avcodec_receive_packet(theEncoder, thePacket)) == 0) {
            av_packet_rescale_ts(thePacket, theEncoder->time_base, theStream->time_base);
            thePacket->stream_index = theStream->index;
            status = av_interleaved_write_frame(theContext, thePacket);
            if (status < 0)
                return avText("av_interleaved_write_frame", status);
        }
        return status == AVERROR(EAGAIN) || status == AVERROR_EOF ? QString()
                                                                  : avText("avcodec_receive_packet", status);
    }

    // Drains the encoder and closes the file.
    QString finish()
    {
        const QString failure = encode(nullptr);
        if (!failure.isEmpty())
            return failure;
        // The trailer can follow only the drain, once every packet has reached the muxer.
        const int status = av_write_trailer(theContext);
        return status < 0 ? avText("av_write_trailer", status) : QString();
    }

    AVFormatContext* theContext = nullptr;
    AVCodecContext* theEncoder = nullptr;
    AVStream* theStream = nullptr;
    AVFrame* theFrame = av_frame_alloc();
    AVPacket* thePacket = av_packet_alloc();
};

// Grey everywhere, pure red in the top left square. The planes are filled directly (BT.601
// values), so that the only loss the reader sees is the codec's own.
void fillFrame(AVFrame* aFrame, int aGrey, int aSide, int aTexture)
{
    const int width = aFrame->width;
    const int height = aFrame->height;
    // ffv1's packed format holds blue, green, red and one padding byte per pixel, all set
    // directly.
    if (aFrame->format == AV_PIX_FMT_BGR0) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = aFrame->data[0] + y * aFrame->linesize[0];
            for (int x = 0; x < width; ++x) {
                const bool red = x < aSide && y < aSide;
                row[4 * x] = red ? 0 : uint8_t(aGrey);
                row[4 * x + 1] = red ? 0 : uint8_t(aGrey);
                row[4 * x + 2] = red ? 255 : uint8_t(aGrey);
                row[4 * x + 3] = 255;
            }
        }
        return;
    }
    const bool full = aFrame->format == AV_PIX_FMT_YUVJ420P;
    // Studio range maps 0..255 onto 16..235 with rounding: greyOf(0) = 20 gives 16 + (20 x 219 +
    // 127) / 255 = 16 + 17 = 33.
    const uint8_t grey = full ? uint8_t(aGrey) : uint8_t(16 + (aGrey * 219 + 127) / 255);
    // Indexed by plane: luma first, then the two chroma planes, in full range for yuvj420p or
    // studio range otherwise.
    const uint8_t red[3] = {uint8_t(full ? 76 : 81), uint8_t(full ? 85 : 90), uint8_t(full ? 255 : 240)};
    for (int y = 0; y < height; ++y) {
        uint8_t* row = aFrame->data[0] + y * aFrame->linesize[0];
        for (int x = 0; x < width; ++x)
            row[x] = x < aSide && y < aSide ? red[0] : grey;
        if (aTexture < 0)
            continue;
        // Every pixel but a band through the centre: a pattern that moves from frame to frame.
        for (int x = aSide; x < width; ++x) {
            if (std::abs(y - height / 2) > 8)
                row[x] = uint8_t(16 + ((x * 3 + y * 5 + aTexture * 7) ^ ((x * y) >> 6)) % 220);
        }
    }
    // Chroma planes are half size both ways, rounded up. Chroma sample x covers luma pixels 2x and
    // 2x+1, so the even side from redBlockSide puts the red block's edge on whole chroma samples.
    for (int plane = 1; plane <= 2; ++plane) {
        for (int y = 0; y < (height + 1) / 2; ++y) {
            uint8_t* row = aFrame->data[plane] + y * aFrame->linesize[plane];
            for (int x = 0; x < (width + 1) / 2; ++x)
                row[x] = 2 * x < aSide && 2 * y < aSide ? red[plane] : 128;
        }
    }
}

bool clipInShape(const ClipFixtures::Clip& aClip, int anIndex, int aX, int aY)
{
    // The offset from the shape's centre in frame anIndex. Square tests a side of 2r+1 pixels and
    // Disc the circle of radius r, edges included in both.
    const QPoint d = QPoint(aX, aY) - ClipFixtures::shapeCentre(aClip, anIndex);
    const int r = aClip.theShapeRadius;
    switch (aClip.theShape) {
    case ClipFixtures::Shape::Square:
        return std::abs(d.x()) <= r && std::abs(d.y()) <= r;
    case ClipFixtures::Shape::Disc:
        return d.x() * d.x() + d.y() * d.y() <= r * r;
    case ClipFixtures::Shape::None:
        break;
    }
    return false;
}

// White where the shape lies. Only the luma plane changes: white has the grey's neutral chroma, so
// the shape's edges need not fall on chroma blocks.
void clipDrawShape(AVFrame* aFrame, const ClipFixtures::Clip& aClip, int anIndex)
{
    // Only the part of the box inside the frame is visited, so a shape may reach past the edges.
    const QRect box = ClipFixtures::shapeBox(aClip, anIndex).intersected(QRect(0, 0, aFrame->width, aFrame->height));
    const bool packed = aFrame->format == AV_PIX_FMT_BGR0;
    const uint8_t white = aFrame->format == AV_PIX_FMT_YUVJ420P ? 255 : 235;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        uint8_t* row = aFrame->data[0] + y * aFrame->linesize[0];
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!clipInShape(aClip, anIndex, x, y))
                continue;
            if (packed)
                std::memset(row + 4 * x, 255, 4);
            else
                row[x] = white;
        }
    }
}

// Whether the shape stays off the red block and the centre pixel in every frame.
bool clipShapeKeepsOffTheMarks(const ClipFixtures::Clip& aClip)
{
    if (aClip.theShape == ClipFixtures::Shape::None)
        return true;
    const int side = ClipFixtures::redBlockSide(aClip.theWidth, aClip.theHeight);
    const QRect red(0, 0, side, side);
    const QPoint centre(aClip.theWidth / 2, aClip.theHeight / 2);
    // Checks every frame the clip will write as the shape moves. Only pixels where its box
    // overlaps the red block are tested; an empty overlap runs no loop.
    for (int i = 0; i < aClip.theFrames; ++i) {
        const QRect box = ClipFixtures::shapeBox(aClip, i);
        if (clipInShape(aClip, i, centre.x(), centre.y()))
            return false;
        const QRect overlap = box.intersected(red);
        for (int y = overlap.top(); y <= overlap.bottom(); ++y)
            for (int x = overlap.left(); x <= overlap.right(); ++x)
                if (clipInShape(aClip, i, x, y))
                    return false;
    }
    return true;
}

} // namespace

namespace ClipFixtures {

QPoint shapeCentre(const Clip& aClip, int anIndex)
{
    // With the default step of 2, frame 3 lies 6 pixels right of theShapeCentre.
    return aClip.theShapeCentre + QPoint(aClip.theShapeStep * anIndex, 0);
}

QRect shapeBox(const Clip& aClip, int anIndex)
{
    if (aClip.theShape == Shape::None)
        return QRect();
    const int r = aClip.theShapeRadius;
    const QPoint c = shapeCentre(aClip, anIndex);
    // A QRect built from two corners includes both, so radius 5 gives an 11 x 11 box.
    return QRect(c - QPoint(r, r), c + QPoint(r, r));
}

int greyOf(int anIndex)
{
    // Levels 20, 26, ... 224 for indices 0 to 34, each 6 apart; index 35 repeats frame 0's grey.
    return 20 + (anIndex % 35) * 6;
}

int frameOf(const VnImage& anImage)
{
    if (anImage.isNull() || anImage.getChannelNum() < 3)
        return -1;
    // The pixel at the image's centre, which fillFrame's texture and the shape check keep at the
    // frame's grey.
    const uchar* pixel =
        anImage.getData() + (anImage.getHeight() / 2) * anImage.getStep() + (anImage.getWidth() / 2) * 3;
    // All three channels must lie within 2 of a level. With levels 6 apart no pixel matches two of
    // them, so the first match is the only one.
    for (int i = 0; i < 35; ++i) {
        if (std::abs(int(pixel[0]) - greyOf(i)) <= 2 && std::abs(int(pixel[1]) - greyOf(i)) <= 2 &&
            std::abs(int(pixel[2]) - greyOf(i)) <= 2)
            return i;
    }
    return -1;
}

bool isRedAt(const VnImage& anImage, int aX, int aY)
{
    if (anImage.isNull() || anImage.getChannelNum() < 3 || aX >= anImage.getWidth() || aY >= anImage.getHeight())
        return false;
    const uchar* pixel = anImage.getData() + aY * anImage.getStep() + aX * anImage.getChannelNum();
    // Blue-green-red order: blue and green at most 24, red at least 231.
    return pixel[0] <= 24 && pixel[1] <= 24 && pixel[2] >= 231;
}

int redBlockSide(int aWidth, int aHeight)
{
    // Whole chroma blocks, so that subsampled codecs keep the edge sharp.
    return std::max(2, (std::min(aWidth, aHeight) / 3) & ~1);
}

QString write(const QString& aPath, const Clip& aClip)
{
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder_by_name(aClip.theCodec);
    if (!codec)
        return QStringLiteral("no encoder ") + QString::fromLatin1(aClip.theCodec);
    // Checked before openFile, so a refused shape leaves no file.
    if (!clipShapeKeepsOffTheMarks(aClip))
        return QStringLiteral("the shape covers the red block or the centre pixel");
    Writer out;
    QString failure = out.openFile(aPath);
    if (!failure.isEmpty())
        return failure;
    out.theEncoder = avcodec_alloc_context3(codec);
    const AVPixelFormat format =
        aClip.thePixelFormat ? av_get_pix_fmt(aClip.thePixelFormat) : pixelFormatFor(aClip.theCodec);
    const AVRational rate{aClip.theRateNum, aClip.theRateDen};
    AVCodecContext* encoder = out.theEncoder;
    encoder->width = aClip.theWidth;
    encoder->height = aClip.theHeight;
    encoder->pix_fmt = format;
    // The time base is the inverse rate: 25/1 gives 1/25 s, so frame i's pts of i means i / 25
    // seconds.
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->gop_size = aClip.theGop;
    encoder->max_b_frames = aClip.theBFrames;
    // Fine quantisation keeps the grey levels apart.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    // With QSCALE set, global_quality fixes the quantiser at 2 for every frame.
    encoder->global_quality = FF_QP2LAMBDA * 2;
    if (format == AV_PIX_FMT_YUVJ420P)
        encoder->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    AVDictionary* options = nullptr;
    // Every frame differs from the last: no extra key frames at "scene cuts".
    av_dict_set(&options, "sc_threshold", "1000000000", 0);
    failure = out.openStream(codec, &options);
    // avcodec_open2 removes the options it used; whatever is left is freed here.
    av_dict_free(&options);
    if (!failure.isEmpty())
        return failure;

    AVFrame* frame = out.theFrame;
    frame->width = aClip.theWidth;
    frame->height = aClip.theHeight;
    frame->format = format;
    if (av_frame_get_buffer(frame, 0) < 0)
        return QStringLiteral("av_frame_get_buffer");
    const int side = redBlockSide(aClip.theWidth, aClip.theHeight);
    for (int i = 0; i < aClip.theFrames; ++i) {
        // The encoder may still hold a reference to the previous frame's buffer, so the frame gets
        // a buffer of its own before it is overwritten.
        if (av_frame_make_writable(frame) < 0)
            return QStringLiteral("av_frame_make_writable");
        fillFrame(frame, greyOf(i), side, aClip.theTextured ? i : -1);
        clipDrawShape(frame, aClip, i);
        frame->pts = i;
        failure = out.encode(frame);
        if (!failure.isEmpty())
            return failure;
    }
    return out.finish();
}

QString writeAudioOnly(const QString& aPath)
{
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!codec)
        return QStringLiteral("no PCM encoder");
    Writer out;
    QString failure = out.openFile(aPath);
    if (!failure.isEmpty())
        return failure;
    out.theEncoder = avcodec_alloc_context3(codec);
    AVCodecContext* encoder = out.theEncoder;
    encoder->sample_fmt = AV_SAMPLE_FMT_S16;
    // 8000 Hz mono 16-bit: each frame of 800 samples is 0.1 s, and the five frames make half a
    // second.
    encoder->sample_rate = 8000;
    encoder->time_base = AVRational{1, 8000};
    av_channel_layout_default(&encoder->ch_layout, 1);
    failure = out.openStream(codec, nullptr);
    if (!failure.isEmpty())
        return failure;
    AVFrame* frame = out.theFrame;
    frame->nb_samples = 800;
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = 8000;
    av_channel_layout_default(&frame->ch_layout, 1);
    if (av_frame_get_buffer(frame, 0) < 0)
        return QStringLiteral("av_frame_get_buffer");
    // Zeroes the single plane of mono samples, which is silence.
    std::memset(frame->data[0], 0, size_t(frame->linesize[0]));
    for (int i = 0; i < 5; ++i) {
        // pts counts samples, since the time base is 1/8000.
        frame->pts = i * 800;
        failure = out.encode(frame);
        if (!failure.isEmpty())
            return failure;
    }
    return out.finish();
}

bool writeText(const QString& aPath, const QByteArray& aText)
{
    QFile file(aPath);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(aText) == aText.size();
}

} // namespace ClipFixtures
