/*
 * Gives the clip player base its constructor and destructor, and turns its error codes into fixed
 * texts.
 */
#include "VnMovie.h"

#include "VnAppError.h"

#include <array>

VnMovie::VnMovie(QObject* aParent) : QObject(aParent)
{
}

VnMovie::~VnMovie() = default;

QString VnMovie::errorText(int aCode)
{
    static const std::array<const char*, 13> texts = {
        "Movie OK",           "DirectShow error",  "DirectShow status",     "GStreamer error",
        "GStreamer status",   "Out of memory",     "File not found",        "No render output",
        "Movie not released", "Movie is inactive", "Paletted frame bitmap", "Image buffer uninitialized",
        "Wrong image buffer"};
    // The texts follow the order of ErrorCode; a negative code, or one of 13 or more, gives an
    // empty string.
    if (aCode < 0 || aCode >= int(texts.size()))
        return QString();
    return QString::fromLatin1(texts[size_t(aCode)]);
}
