/*
 * Opens a file with libavformat, notes the first stream's codec, size and average rate, counts
 * every packet read, and converts only the first picture the decoder returns into tightly packed
 * RGB24 through swscale. Every FFmpeg object it makes is freed before returning. If the file
 * cannot be opened, the default ReadBack comes back with opened false.
 */
#include "AviReadBack.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

ReadBack readBack(const QString& aPath)
{
    ReadBack result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(aPath).constData(), nullptr, nullptr) < 0)
        return result;
    avformat_find_stream_info(format, nullptr);
    // True only when the file holds exactly one stream, so an audio track beside the video makes
    // it false.
    result.opened = format->nb_streams == 1;
    AVStream* stream = format->streams[0];
    result.codec = stream->codecpar->codec_id;
    result.width = stream->codecpar->width;
    result.height = stream->codecpar->height;
    // A rate stored as 25/2 reads back as 12.5.
    result.rate = av_q2d(stream->avg_frame_rate);

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(format, packet) >= 0) {
        ++result.frames;
        // Once firstRgb is filled, later packets are only counted and no longer decoded. If the
        // decoder answers a packet with no frame yet, firstRgb stays empty and the next packet is
        // tried.
        if (result.firstRgb.isEmpty() && avcodec_send_packet(decoder, packet) >= 0 &&
            avcodec_receive_frame(decoder, frame) >= 0) {
            result.firstRgb.resize(frame->width * frame->height * 3);
            // Decoded JPEG comes as a full-range "yuvj" format, which the scaler takes as its plain
            // form with full range set.
            AVPixelFormat decoded = AVPixelFormat(frame->format);
            const bool fullRange = decoded == AV_PIX_FMT_YUVJ420P || decoded == AV_PIX_FMT_YUVJ422P;
            if (decoded == AV_PIX_FMT_YUVJ420P)
                decoded = AV_PIX_FMT_YUV420P;
            else if (decoded == AV_PIX_FMT_YUVJ422P)
                decoded = AV_PIX_FMT_YUV422P;
            SwsContext* scaler =
                sws_getContext(frame->width, frame->height, decoded, frame->width, frame->height, AV_PIX_FMT_RGB24,
                               SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
            if (fullRange) {
                const int* coefficients = sws_getCoefficients(SWS_CS_ITU601);
                // Sets full range on both sides with BT.601 coefficients; brightness 0 and
                // contrast and saturation of 1<<16 (1.0 in 16.16 fixed point) leave the picture
                // otherwise unchanged.
                sws_setColorspaceDetails(scaler, coefficients, 1, coefficients, 1, 0, 1 << 16, 1 << 16);
            }
            uint8_t* target[4] = {reinterpret_cast<uint8_t*>(result.firstRgb.data()), nullptr, nullptr, nullptr};
            // Rows are exactly width x 3 bytes with no padding, which matches the size set above.
            const int targetStride[4] = {frame->width * 3, 0, 0, 0};
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, targetStride);
            sws_freeContext(scaler);
        }
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return result;
}
