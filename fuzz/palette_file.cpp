// Palette files of the options "-pal": the toolkit's data-stream form of a palette, nothing else.
#include "SfPaletteFile.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A palette may hold pictures, which need the GUI application.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    SfPaletteFile::decode(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)));
    return 0;
}
