/*
 * Checks and copies the live frames that camera drivers hand over into a VnImage, and decodes
 * still-camera previews into 320 x 240 Qt images. rawFrameBytes measures a raw frame before
 * copyRawFrame reads any of its bytes. copyRawFrame and copyQtFrame leave a reason in aWhy
 * whenever they refuse a frame. takeImageFrame moves an image that is already built into the
 * target, and previewErrorText shows the start of a preview that decodePreview could not read.
 */
#include "SfLiveFrame.h"

#include "VnImage.h"

#include <limits>

namespace SfLiveFrame {

qint64 rawFrameBytes(int aWidth, int aHeight)
{
    if (aWidth <= 0 || aHeight <= 0)
        return 0;
    // Three bytes a pixel, rounded up to the next multiple of 4: a width of 5 gives 15 bytes, and
    // (15 + 3) & ~3 = 16. The sum is done in 64 bits so that a huge width cannot wrap.
    const qint64 row = (qint64(aWidth) * 3 + 3) & ~qint64(3);
    // A row longer than an int can hold is refused as well, which also keeps row * aHeight within
    // 64 bits.
    if (row > std::numeric_limits<int>::max())
        return 0;
    return row * aHeight;
}

bool copyRawFrame(VnImage& aTarget, int aWidth, int aHeight, const uchar* aData, quint64 aSize, QString& aWhy)
{
    const qint64 needed = rawFrameBytes(aWidth, aHeight);
    if (needed == 0 || !aData) {
        aWhy = QStringLiteral("Live frame dropped: a raw frame of %1 x %2 pixels cannot be read.")
                   .arg(aWidth)
                   .arg(aHeight);
        return false;
    }
    if (aSize < quint64(needed)) {
        aWhy = QStringLiteral("Live frame dropped: %1 x %2 pixels need %3 bytes, the buffer holds %4.")
                   .arg(aWidth)
                   .arg(aHeight)
                   .arg(needed)
                   .arg(aSize);
        return false;
    }
    if (!aTarget.setImage(aWidth, aHeight, 3, aData, 4)) {
        aWhy = QStringLiteral("Live frame dropped: no room for %1 x %2 pixels.").arg(aWidth).arg(aHeight);
        return false;
    }
    return true;
}

bool copyQtFrame(VnImage& aTarget, const QImage& aFrame, QString& aWhy)
{
    const int depth = aFrame.depth();
    // A null image reports depth 0, so it is refused here with 0 in the message.
    if (aFrame.isNull() || (depth != 8 && depth != 24 && depth != 32)) {
        aWhy = QStringLiteral("Live frame dropped: a picture of %1 bits a pixel cannot be shown.").arg(depth);
        return false;
    }
    // Qt pads its rows to 4 bytes, as the image library does.
    if (!aTarget.setImage(aFrame.width(), aFrame.height(), depth / 8, aFrame.constBits(), 4)) {
        aWhy =
            QStringLiteral("Live frame dropped: no room for %1 x %2 pixels.").arg(aFrame.width()).arg(aFrame.height());
        return false;
    }
    return true;
}

void takeImageFrame(VnImage& aTarget, VnImage&& aFrame)
{
    // The region is read before the move, because the move replaces aTarget's region with
    // aFrame's; it is put back only when it covered part of the old image.
    const bool keepRoi = !aTarget.isNull() && !aTarget.isRoiWhole();
    const QRect roi = aTarget.getQRoi();
    aTarget = std::move(aFrame);
    if (keepRoi)
        aTarget.setQRoi(roi);
}

QImage fitPreview(const QImage& anImage)
{
    if (anImage.isNull() || anImage.size() == QSize(kPreviewWidth, kPreviewHeight))
        return anImage;
    return anImage.scaled(kPreviewWidth, kPreviewHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodePreview(const uchar* aData, quint64 aSize)
{
    // loadFromData takes an int length, so a larger buffer is refused rather than cut short.
    if (!aData || aSize == 0 || aSize > quint64(std::numeric_limits<int>::max()))
        return QImage();
    QImage decoded;
    if (!decoded.loadFromData(aData, int(aSize)) || decoded.width() <= 0 || decoded.height() <= 0)
        return QImage();
    return fitPreview(decoded);
}

QString previewErrorText(const uchar* aData, quint64 aSize)
{
    qsizetype length = 0;
    // Counting stops at the buffer's end, at 20 bytes or at a zero byte, and a null buffer gives
    // an empty tail; for "NO DATA" followed by a zero byte the text is "NO DATA".
    while (aData && quint64(length) < aSize && length < 20 && aData[length] != 0)
        ++length;
    return QStringLiteral("Preview buffer error. Starting with: ") +
           QString::fromLatin1(reinterpret_cast<const char*>(aData), length);
}

} // namespace SfLiveFrame
