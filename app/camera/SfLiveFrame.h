#pragma once

#include <QImage>
#include <QString>
#include <QtGlobal>

class VnImage;

// Reading the live frames that camera drivers hand to the camera panel. The drivers are outside
// code: a frame's declared size is checked against the bytes it really carries before anything
// is copied, and what cannot be read is refused with a reason for the error log.
namespace SfLiveFrame {

// The size of the still cameras' preview canvas.
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 240;

// Bytes a raw frame of aWidth x aHeight pixels occupies: 3 bytes a pixel, each row padded to a
// multiple of 4 bytes. 0 for a size that no image can have.
qint64 rawFrameBytes(int aWidth, int aHeight);

// Copies a raw frame (blue, green, red rows as rawFrameBytes describes them) into aTarget, which
// keeps its region of interest when its size does not change. False, with aTarget untouched and
// aWhy filled, when the size is impossible or aSize is shorter than the copy would read.
bool copyRawFrame(VnImage& aTarget, int aWidth, int aHeight, const uchar* aData, quint64 aSize, QString& aWhy);

// Copies a Qt image of 8, 24 or 32 bits a pixel into aTarget (1, 3 or 4 channels, bytes as they
// lie in memory). False, with aTarget untouched and aWhy filled, for any other depth.
bool copyQtFrame(VnImage& aTarget, const QImage& aFrame, QString& aWhy);

// Moves aFrame's pixels into aTarget without copying them; a region of interest that aTarget
// had on part of its pixels is put back.
void takeImageFrame(VnImage& aTarget, VnImage&& aFrame);

// A still camera's encoded preview (any format Qt reads), made exactly 320 x 240; a null image
// when the bytes cannot be decoded.
QImage decodePreview(const uchar* aData, quint64 aSize);
// anImage stretched smoothly to exactly 320 x 240 (the aspect ratio is not kept).
QImage fitPreview(const QImage& anImage);
// The error log's line for an undecodable preview: "Preview buffer error. Starting with: " and
// the buffer's first bytes as text (at most 20, up to a zero byte).
QString previewErrorText(const uchar* aData, quint64 aSize);

} // namespace SfLiveFrame
