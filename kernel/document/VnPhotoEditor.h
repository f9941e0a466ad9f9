#pragma once

#include "VnAppError.h"

#include <QObject>
#include <QtGlobal>

class VnImage;

// The open image document, a process-wide singleton. For now it holds what the device library
// needs of it: decoding pictures that a camera transfers as encoded bytes. Loading files, the
// canvas, the captured image and the frame hand-off join it later.
//
// Images it decodes hold three 8-bit channels per pixel in the byte order blue, green, red,
// rows top-down and aligned to 4 bytes, whatever the bit depth, palette or alpha of the source.
class VnPhotoEditor : public QObject
{
    Q_OBJECT

public:
    static VnPhotoEditor* getInstance();

    // Decodes an encoded image of aSize bytes at aData (any format FreeImage reads from
    // memory). Returns a new image that the caller owns, or null with anErr filled.
    VnImage* loadPhoto(const void* aData, qint64 aSize, VnAppError& anErr);

protected:
    VnImage* loadImageBuffer(const void* aData, qint64 aSize, VnAppError& anErr);

private:
    VnPhotoEditor();

    static VnPhotoEditor* theInstance;
};
