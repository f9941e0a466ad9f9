#pragma once

#include "SfPreviewMaker.h"

// Lumiro's thumbnails and single-file previews come from the composition plug-ins' shared preview
// thread, unchanged.
using SfHDRIPreviewMaker = SfPreviewMaker;
