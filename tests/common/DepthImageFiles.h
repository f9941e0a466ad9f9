#pragma once

// Small image files in the bit depth of their own: grey or colour, 8 or 16 bits a sample, written by
// FreeImage as PNG, TIFF or any format its name gives, with samples whose 8-bit value is known.

#include <QFile>
#include <QString>

#include <FreeImage.h>

namespace DepthImageFiles {

// The sample a test image of several bit depths holds at (x, y, channel): 16-bit samples whose low
// byte is never 0 or 255, so that only the high byte gives the expected 8-bit value.
inline quint16 sample16(int aX, int aY, int aChannel)
{
    return quint16((aX * 0x2345 + aY * 0x1111 + aChannel * 0x4D00 + 0x7F) & 0xFFFF);
}

// An image written by FreeImage in the file's own bit depth: grey or colour, 8 or 16 bits a sample.
// The 8-bit images hold the 16-bit samples' high bytes.
inline bool writeDepthFile(const QString& aPath, int aWidth, int aHeight, bool aColour, bool aSixteen)
{
    const FREE_IMAGE_TYPE type = aSixteen ? (aColour ? FIT_RGB16 : FIT_UINT16) : FIT_BITMAP;
    const int bpp = aSixteen ? (aColour ? 48 : 16) : (aColour ? 24 : 8);
    FIBITMAP* bitmap = FreeImage_AllocateT(type, aWidth, aHeight, bpp);
    if (!bitmap)
        return false;
    if (!aSixteen && !aColour) {
        RGBQUAD* palette = FreeImage_GetPalette(bitmap);
        for (int i = 0; i < 256; ++i)
            palette[i].rgbRed = palette[i].rgbGreen = palette[i].rgbBlue = BYTE(i);
    }
    for (int y = 0; y < aHeight; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap, aHeight - 1 - y);
        for (int x = 0; x < aWidth; ++x) {
            if (aSixteen && aColour) {
                auto* p = reinterpret_cast<FIRGB16*>(row) + x;
                p->red = sample16(x, y, 0);
                p->green = sample16(x, y, 1);
                p->blue = sample16(x, y, 2);
            } else if (aSixteen) {
                reinterpret_cast<quint16*>(row)[x] = sample16(x, y, 0);
            } else if (aColour) {
                row[3 * x + FI_RGBA_RED] = BYTE(sample16(x, y, 0) >> 8);
                row[3 * x + FI_RGBA_GREEN] = BYTE(sample16(x, y, 1) >> 8);
                row[3 * x + FI_RGBA_BLUE] = BYTE(sample16(x, y, 2) >> 8);
            } else {
                row[x] = BYTE(sample16(x, y, 0) >> 8);
            }
        }
    }
    const QByteArray name = QFile::encodeName(aPath);
    const bool saved = FreeImage_Save(FreeImage_GetFIFFromFilename(name.constData()), bitmap, name.constData(), 0);
    FreeImage_Unload(bitmap);
    return saved;
}

} // namespace DepthImageFiles
