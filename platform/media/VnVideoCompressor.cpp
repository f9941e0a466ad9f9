#include "VnVideoCompressor.h"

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
} // namespace

VnVideoCompressor::VnVideoCompressor(const QString& aFriendlyName, const QString& anEncoderName)
    : theFriendlyName(aFriendlyName), theEncoderName(anEncoderName)
{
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
        if (codec->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE))
            continue;
        if (!takesSoftwareFrames(codec))
            continue;
        if (avformat_query_codec(avi, codec->id, FF_COMPLIANCE_NORMAL) != 1)
            continue;
        const QString encoder = QString::fromUtf8(codec->name);
        const QString friendly = codec->long_name && *codec->long_name ? QString::fromUtf8(codec->long_name) : encoder;
        result.insert(friendly, VnVideoCompressor(friendly, encoder));
    }
    return result;
}
