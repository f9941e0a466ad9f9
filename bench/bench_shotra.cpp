// The Shotra driver's picture download: a 4 MB picture put together from the library's 2048-byte
// chunks. With its size announced, beside one plain copy of the same bytes into a new buffer; without
// (the buffer doubling from 20480 bytes), beside a plain vector that grows by the same chunks, which
// pays the same fresh memory. Targets: at most 3 times the plain copy, at most 1.5 times the vector.
#include "CnPictureAssembly.h"

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr quint32 kShotraPictureSize = 4u * 1024u * 1024u;
constexpr quint32 kShotraChunk = 2048;

const std::vector<uchar>& shotraPicture()
{
    static const std::vector<uchar> bytes = [] {
        std::vector<uchar> picture(kShotraPictureSize);
        for (quint32 i = 0; i < kShotraPictureSize; ++i)
            picture[i] = uchar(i * 131u >> 3);
        return picture;
    }();
    return bytes;
}

void BM_PlainPictureCopy(benchmark::State& aState)
{
    const std::vector<uchar>& picture = shotraPicture();
    for (auto _ : aState) {
        auto* copy = new uchar[picture.size()];
        std::memcpy(copy, picture.data(), picture.size());
        benchmark::DoNotOptimize(copy);
        delete[] copy;
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kShotraPictureSize);
}
BENCHMARK(BM_PlainPictureCopy)->Unit(benchmark::kMillisecond);

void BM_PlainGrowingVector(benchmark::State& aState)
{
    const std::vector<uchar>& picture = shotraPicture();
    for (auto _ : aState) {
        std::vector<uchar> grown;
        grown.reserve(20480);
        for (quint32 offset = 0; offset < kShotraPictureSize; offset += kShotraChunk)
            grown.insert(grown.end(), picture.data() + offset, picture.data() + offset + kShotraChunk);
        benchmark::DoNotOptimize(grown.data());
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kShotraPictureSize);
}
BENCHMARK(BM_PlainGrowingVector)->Unit(benchmark::kMillisecond);

void BM_ShotraPictureInChunks(benchmark::State& aState)
{
    const bool announced = aState.range(0) != 0;
    const std::vector<uchar>& picture = shotraPicture();
    CnPictureAssembly assembly;
    for (auto _ : aState) {
        assembly.start(announced ? kShotraPictureSize : 0);
        for (quint32 offset = 0; offset < kShotraPictureSize; offset += kShotraChunk)
            assembly.add(offset, picture.data() + offset, kShotraChunk);
        quint32 size = 0;
        uchar* taken = assembly.take(size);
        benchmark::DoNotOptimize(taken);
        delete[] taken;
    }
    aState.SetBytesProcessed(int64_t(aState.iterations()) * kShotraPictureSize);
    aState.SetLabel(announced ? "size announced" : "doubling from 20480");
}
BENCHMARK(BM_ShotraPictureInChunks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
