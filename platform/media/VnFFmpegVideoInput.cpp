/*
 * Wraps one FFmpeg input format as a video-input backend. listDevices asks the format for its
 * sources and keeps those that may carry video, and openDevice builds an FFmpegStream for one
 * source id. The stream sets up demuxer and decoder in open; readFrame then feeds packets of the
 * chosen video stream to the decoder and converts each decoded frame into a 32-bit image. Devices
 * are registered once per process before any format lookup. interrupt sets a shared atomic flag
 * that ends both the read loop and any demuxer call waiting on the device.
 */
#include "VnFFmpegVideoInput.h"

#include "FFmpegText.h"

#include <atomic>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
const QString PLACE = QStringLiteral("VnFFmpegVideoInput");

void registerDevices()
{
    // call_once keeps registration to a single run even when several threads look up formats at
    // the same moment.
    static std::once_flag once;
    std::call_once(once, [] { avdevice_register_all(); });
}

const AVInputFormat* findInputFormat(const QByteArray& aName)
{
    registerDevices();
    return av_find_input_format(aName.constData());
}

// One opened device: demuxer, decoder and the conversion into 32-bit frames. Owned by the
// preview; readFrame runs on its reader thread, interrupt on the GUI thread.
class FFmpegStream : public VnVideoInputStream
{
public:
    // A failed open can leave any of these members null; the destructor runs after such a failure
    // too, so it must cope with a part-built stream.
    ~FFmpegStream() override
    {
        sws_freeContext(theScaler);
        av_frame_free(&theFrame);
        av_packet_free(&thePacket);
        avcodec_free_context(&theDecoder);
        avformat_close_input(&theFormat);
    }

    bool open(const AVInputFormat* anInput, const QString& anId, VnAppError& anErr)
    {
        theFormat = avformat_alloc_context();
        if (!theFormat)
            return fail(anErr, AVERROR(ENOMEM), "avformat_alloc_context()");
        // Lets interrupt() end a read that waits for the device.
        theFormat->interrupt_callback.callback = &FFmpegStream::isInterrupted;
        theFormat->interrupt_callback.opaque = this;
        // The interrupt callback is set before this call, so interrupt() can also end an open that
        // waits on the device.
        int status = avformat_open_input(&theFormat, anId.toUtf8().constData(), anInput, nullptr);
        if (status < 0)
            return fail(anErr, status, "avformat_open_input()");
        status = avformat_find_stream_info(theFormat, nullptr);
        if (status < 0)
            return fail(anErr, status, "avformat_find_stream_info()");
        const AVCodec* codec = nullptr;
        // The result is the stream index or a negative FFmpeg error, and codec receives the
        // decoder chosen for that stream.
        theStream = av_find_best_stream(theFormat, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
        if (theStream < 0 || !codec)
            return fail(anErr, theStream < 0 ? theStream : AVERROR_DECODER_NOT_FOUND, "av_find_best_stream()");
        theDecoder = avcodec_alloc_context3(codec);
        if (!theDecoder)
            return fail(anErr, AVERROR(ENOMEM), "avcodec_alloc_context3()");
        // A failure to copy the stream parameters and a failure to open the decoder are both
        // reported under the operation name "avcodec_open2()".
        status = avcodec_parameters_to_context(theDecoder, theFormat->streams[theStream]->codecpar);
        if (status >= 0)
            status = avcodec_open2(theDecoder, codec, nullptr);
        if (status < 0)
            return fail(anErr, status, "avcodec_open2()");
        thePacket = av_packet_alloc();
        theFrame = av_frame_alloc();
        if (!thePacket || !theFrame)
            return fail(anErr, AVERROR(ENOMEM), "av_frame_alloc()");
        return true;
    }

    // The decoder is asked first. EAGAIN means it needs input, so one packet is read and sent when
    // it belongs to the video stream; packets of other streams are dropped. End of input, read or
    // decode errors and an interrupt all end with false. A frame that fails conversion is skipped,
    // and the loop goes on.
    bool readFrame(QImage& aFrame) override
    {
        while (!theInterrupted.load()) {
            int status = avcodec_receive_frame(theDecoder, theFrame);
            if (status == 0) {
                const bool converted = convert(aFrame);
                // The converted pixels are already in aFrame, so the decoder's frame is released
                // before anything is returned.
                av_frame_unref(theFrame);
                if (converted)
                    return true;
                continue;
            }
            if (status != AVERROR(EAGAIN))
                return false;
            status = av_read_frame(theFormat, thePacket);
            if (status < 0)
                return false;
            if (thePacket->stream_index == theStream)
                status = avcodec_send_packet(theDecoder, thePacket);
            av_packet_unref(thePacket);
            if (status < 0 && status != AVERROR(EAGAIN))
                return false;
        }
        return false;
    }

    void interrupt() override { theInterrupted.store(true); }

private:
    // FFmpeg calls this during blocking I/O; a nonzero result makes the pending call give up.
    static int isInterrupted(void* aStream)
    {
        return static_cast<FFmpegStream*>(aStream)->theInterrupted.load() ? 1 : 0;
    }

    bool fail(VnAppError& anErr, int aStatus, const char* anOperation)
    {
        // The FFmpeg status becomes the sub-code, and its text becomes the message.
        anErr.setError(VnAppError::CatGeneral, 0, aStatus, nullptr, QString::fromLatin1(anOperation), PLACE,
                       avErrorText(aStatus));
        return false;
    }

    bool convert(QImage& aFrame)
    {
        const int width = theFrame->width;
        const int height = theFrame->height;
        if (width <= 0 || height <= 0)
            return false;
        // Source and target sizes are equal, so only the pixel format changes. The cached context
        // is reused while size and format stay the same.
        theScaler = sws_getCachedContext(theScaler, width, height, AVPixelFormat(theFrame->format), width, height,
                                         AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!theScaler)
            return false;
        // A frame handed out earlier may still be painted; a new buffer keeps the two apart.
        if (aFrame.size() != QSize(width, height) || aFrame.format() != QImage::Format_RGB32 || !aFrame.isDetached())
            aFrame = paddedFrame(width, height);
        if (aFrame.isNull())
            return false;
        uint8_t* target[4] = {aFrame.bits(), nullptr, nullptr, nullptr};
        const int targetStep[4] = {int(aFrame.bytesPerLine()), 0, 0, 0};
        // sws_scale gives the number of rows written, and any count short of the full height
        // counts as a failed conversion.
        return sws_scale(theScaler, theFrame->data, theFrame->linesize, 0, height, target, targetStep) == height;
    }

    // swscale's vector code writes whole blocks of 16 pixels, so for widths that are no
    // multiple of 16 the last row runs up to 15 pixels past the end; the buffer leaves room.
    static QImage paddedFrame(int aWidth, int aHeight)
    {
        // Rows are packed at 4 bytes per pixel. For width 100 and height 100 the step is 400 and
        // the block is 40000 bytes plus 64 bytes of slack, which is exactly 16 pixels.
        const qsizetype step = qsizetype(aWidth) * 4;
        auto* buffer = static_cast<uchar*>(av_malloc(size_t(step) * size_t(aHeight) + 16 * 4));
        if (!buffer)
            return QImage();
        // The image takes av_free as its cleanup, so the buffer goes back to the allocator that
        // made it once the last copy of the image is gone.
        return QImage(buffer, aWidth, aHeight, step, QImage::Format_RGB32, &av_free, buffer);
    }

    std::atomic<bool> theInterrupted{false};
    AVFormatContext* theFormat = nullptr;
    AVCodecContext* theDecoder = nullptr;
    AVPacket* thePacket = nullptr;
    AVFrame* theFrame = nullptr;
    SwsContext* theScaler = nullptr;
    // The index of the video stream in theFormat, or -1 before open succeeds.
    int theStream = -1;
};
} // namespace

VnFFmpegVideoInput::VnFFmpegVideoInput(const QByteArray& anInputFormat) : theInputFormat(anInputFormat)
{
}

bool VnFFmpegVideoInput::hasInputFormat(const QByteArray& anInputFormat)
{
    // findInputFormat registers the devices first, so device formats are found here as well.
    return findInputFormat(anInputFormat) != nullptr;
}

QList<VnVideoInputBackend::Device> VnFFmpegVideoInput::listDevices()
{
    // The list stays empty when the format is unknown or when listing its sources fails.
    QList<Device> devices;
    const AVInputFormat* input = findInputFormat(theInputFormat);
    if (!input)
        return devices;
    AVDeviceInfoList* list = nullptr;
    if (avdevice_list_input_sources(input, nullptr, nullptr, &list) >= 0 && list) {
        for (int i = 0; i < list->nb_devices; ++i) {
            const AVDeviceInfo* info = list->devices[i];
            // Capture cards may list audio-only sources; a preview has no use for them.
            bool hasVideo = info->nb_media_types == 0;
            for (int t = 0; t < info->nb_media_types; ++t)
                hasVideo = hasVideo || info->media_types[t] == AVMEDIA_TYPE_VIDEO;
            if (!hasVideo || !info->device_name)
                continue;
            const QString id = QString::fromUtf8(info->device_name);
            const QString description =
                info->device_description ? QString::fromUtf8(info->device_description) : QString();
            // The id doubles as the display name when the source gives no description.
            devices.append(Device{description.isEmpty() ? id : description, id});
        }
    }
    avdevice_free_list_devices(&list);
    return devices;
}

std::unique_ptr<VnVideoInputStream> VnFFmpegVideoInput::openDevice(const QString& anId, VnAppError& anErr)
{
    const AVInputFormat* input = findInputFormat(theInputFormat);
    if (!input) {
        // An unknown format name gets AVERROR_DEMUXER_NOT_FOUND as its sub-code.
        anErr.setError(VnAppError::CatGeneral, 0, AVERROR_DEMUXER_NOT_FOUND, nullptr, QStringLiteral("openDevice()"),
                       PLACE, QStringLiteral("No input format ") + QString::fromLatin1(theInputFormat));
        return nullptr;
    }
    auto stream = std::make_unique<FFmpegStream>();
    // On failure the unique_ptr destroys the part-opened stream, and anErr already holds the
    // reason.
    if (!stream->open(input, anId, anErr))
        return nullptr;
    return stream;
}
