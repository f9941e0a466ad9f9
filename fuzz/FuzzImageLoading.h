#pragma once

// What the targets that load pictures through FreeImage share.
#include "FuzzSupport.h"
#include "VnPhotoEditor.h"

#include <FreeImage.h>

namespace FuzzImageLoading {

// Pictures whose decoding would need more than this are refused from their header, which is what a
// hostile header meets; below it an input's run goes into the decoders' logic and ours rather than
// into filling and converting memory.
constexpr qint64 MEMORY_FOR_LOADING = qint64(256) << 10;

// FreeImage asks its camera-raw reader last about every picture no other reader takes, and that
// reader sets up several megabytes for each question: most of a run would go into it, and none of
// it is code the fuzzer sees. It is left out here; what it would read meets the same size checks.
inline void prepare()
{
    FuzzSupport::startApplication();
    FreeImage_SetPluginEnabled(FIF_RAW, FALSE);
    VnPhotoEditor::setAvailableMemoryForLoading(MEMORY_FOR_LOADING);
    VnPhotoEditor::getInstance();
}

} // namespace FuzzImageLoading
