// Live frames that camera drivers hand to the camera panel. The first byte picks the reader (raw
// rows of a declared size, a still camera's encoded preview, the log line of an undecodable
// preview), the next four give the declared width and height (signed, little-endian), the rest is
// the frame's buffer, copied to a block of exactly its length so that any over-read shows.
#include "SfLiveFrame.h"
#include "VnImage.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Image decoders come from the toolkit's plug-ins, which need the GUI application.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 5)
        return 0;
    const int reader = aData[0] % 3;
    const int width = int16_t(uint16_t(aData[1] | (aData[2] << 8)));
    const int height = int16_t(uint16_t(aData[3] | (aData[4] << 8)));
    const size_t length = aSize - 5;
    std::unique_ptr<uchar[]> buffer(new uchar[length ? length : 1]);
    std::memcpy(buffer.get(), aData + 5, length);

    switch (reader) {
    case 0: {
        VnImage target(3, 2, 3);
        QString why;
        if (SfLiveFrame::copyRawFrame(target, width, height, buffer.get(), length, why) &&
            (target.getWidth() != width || target.getHeight() != height))
            std::abort();
        break;
    }
    case 1: {
        const QImage preview = SfLiveFrame::decodePreview(buffer.get(), length);
        if (!preview.isNull() && preview.size() != QSize(SfLiveFrame::kPreviewWidth, SfLiveFrame::kPreviewHeight))
            std::abort();
        break;
    }
    default:
        SfLiveFrame::previewErrorText(buffer.get(), length);
        break;
    }
    return 0;
}
