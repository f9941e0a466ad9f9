#include "VnVideoCompressor.h"

#include "VnAviWriter.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {
// True when the encoder takes at least one pixel format held in ordinary memory; encoders
// that only take frames in a hardware surface cannot be fed from our frames.
bool takesSoftwareFrames(const AVCodec* anEncoder)
{
    if (!anEncoder->pix_fmts)
        return true;
    for (const AVPixelFormat* format = anEncoder->pix_fmts; *format != AV_PIX_FMT_NONE; ++format) {
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(*format);
        if (descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL))
            return true;
    }
    return false;
}

// The SVT-AV1 encoder of this system never returns from being closed when it was given no frame:
// a recording stopped before its first frame, or the check whether it opens, would hang.
bool hangsWithoutFrames(const AVCodec* anEncoder)
{
    return std::strcmp(anEncoder->name, "libsvtav1") == 0;
}
} // namespace

VnVideoCompressor::VnVideoCompressor(const QString& aFriendlyName, const QString& anEncoderName)
    : theFriendlyName(aFriendlyName), theEncoderName(anEncoderName)
{
}

bool VnVideoCompressor::canRecord(const QSize& aFrameSize) const
{
    if (isNull())
        return true;
    static QMutex lock;
    static QHash<QString, bool> answers;
    const QString key = QStringLiteral("%1 %2x%3").arg(theEncoderName).arg(aFrameSize.width()).arg(aFrameSize.height());
    QMutexLocker locked(&lock);
    const auto known = answers.constFind(key);
    if (known != answers.constEnd())
        return *known;
    const bool opens = VnAviWriter::encoderRefusal(*this, aFrameSize.width(), aFrameSize.height(), 25.0, 24).isEmpty();
    answers.insert(key, opens);
    return opens;
}

QMap<QString, VnVideoCompressor> VnVideoCompressor::listAviCompressors()
{
    QMap<QString, VnVideoCompressor> result;
    const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    if (!avi)
        return result;

    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
        if (codec->type != AVMEDIA_TYPE_VIDEO || !av_codec_is_encoder(codec))
            continue;
        // Hybrid encoders (Intel Quick Sync) are backed by hardware as well: without it they fail
        // to open, and that failure loses memory in this FFmpeg.
        if (codec->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE | AV_CODEC_CAP_HYBRID))
            continue;
        if (!takesSoftwareFrames(codec) || hangsWithoutFrames(codec))
            continue;
        if (avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1)
            continue;
        const QString encoder = QString::fromUtf8(codec->name);
        const QString friendly = codec->long_name && *codec->long_name ? QString::fromUtf8(codec->long_name) : encoder;
        result.insert(friendly, VnVideoCompressor(friendly, encoder));
    }
    return result;
}
