#pragma once

#include <QString>

extern "C" {
#include <libavutil/error.h>
}

// FFmpeg's words for one of its status codes, for the error records of the media layer.
inline QString avErrorText(int aCode)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(aCode, text, sizeof(text));
    return QString::fromUtf8(text);
}
