#pragma once

#include <QByteArray>
#include <QString>

extern "C" {
#include <libavcodec/codec_id.h>
}

// What a player sees of a written file: its stream, the frames read back and the first picture
// decoded into top-down RGB.
struct ReadBack
{
    bool opened = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0;
    int height = 0;
    double rate = 0.0;
    int frames = 0;
    QByteArray firstRgb; // width x height x 3, top row first
};

// Reads a file through libavformat and libavcodec, as a player would.
ReadBack readBack(const QString& aPath);
