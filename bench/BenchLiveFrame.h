#pragma once

#include "PreviewReadyEvent.h"
#include "VnImage.h"
#include "VnSFSignalCenter.h"

#include <QCoreApplication>
#include <QObject>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

// Live frames of aWidth x aHeight pixels (aWidth x 3 a multiple of 4) sent to aReceiver, a camera
// panel in live view, each timed from its event to the playout signal beside a plain copy of the
// frame's bytes in the same iteration: as an image of the image library, or as raw rows (aRaw).
// Counters "ratio_to_copy" and "copy_ms".
inline void benchLiveFrames(benchmark::State& aState, QObject* aReceiver, bool aRaw, int aWidth, int aHeight)
{
    const size_t bytes = size_t(aWidth) * 3 * size_t(aHeight);
    std::unique_ptr<uchar[]> reference(new uchar[bytes]);
    std::unique_ptr<uchar[]> source(new uchar[bytes]);
    std::memset(source.get(), 0x5a, bytes);
    int playouts = 0;
    QObject::connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout, aReceiver,
                     [&playouts] { ++playouts; });
    double frameSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : aState) {
        // The frame as the driver hands it over (made outside the timing).
        TransferData* data = nullptr;
        if (aRaw) {
            auto* raw = new unsigned char[bytes];
            std::memcpy(raw, source.get(), bytes);
            data = new TransferData(raw, unsigned(bytes));
        } else {
            auto* image = new VnImage(aWidth, aHeight, 3, source.get(), 4);
            data = new TransferData(reinterpret_cast<unsigned char*>(image), 0);
        }
        PreviewReadyEvent event(data, true);
        event.width = aWidth;
        event.height = aHeight;

        const auto start = std::chrono::steady_clock::now();
        QCoreApplication::sendEvent(aReceiver, &event);
        const auto handled = std::chrono::steady_clock::now();
        std::memcpy(reference.get(), source.get(), bytes);
        benchmark::DoNotOptimize(reference.get());
        const auto copied = std::chrono::steady_clock::now();

        const double frame = std::chrono::duration<double>(handled - start).count();
        frameSeconds += frame;
        copySeconds += std::chrono::duration<double>(copied - handled).count();
        aState.SetIterationTime(frame);
    }
    if (playouts != int(aState.iterations()))
        aState.SkipWithError("a frame did not reach the kernel image");
    aState.counters["ratio_to_copy"] = frameSeconds / copySeconds;
    aState.counters["copy_ms"] = 1000.0 * copySeconds / double(aState.iterations());
}
