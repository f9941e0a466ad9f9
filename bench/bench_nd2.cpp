// ND2 files.
// - Reading picture k of a 2048 x 2048 16-bit sequence through the ND2 layer, beside a plain pread
//   of the same bytes in the same loop. Target: at least 0.9 times pread's throughput (counter
//   "throughput_ratio" = pread time / layer time).
// - Converting one such picture into a three-channel image (16 to 8 bits, merged through the
//   plane colour), beside a plain loop that does the same arithmetic in one pass (counter "ratio" =
//   conversion time / loop time; no target, the figure is for comparison).
// The file is written into a temporary folder before the benchmarks run.
#include "Nd2Read.h"
#include "Nd2Writer.h"
#include "SfNd2PictureConverter.h"
#include "VnImage.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr uint32_t kSide = 2048;
constexpr uint32_t kPictures = 4;

// Returns the wall time since aStart in seconds, as a double, from the steady clock; both
// benchmarks time their own reads with it and report those times by hand.
double seconds(std::chrono::steady_clock::time_point aStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - aStart).count();
}

// The sequence on disk, and where each picture's rows start.
struct Sequence
{
    Sequence()
    {
        Nd2Writer::FileSpec spec;
        spec.theWidth = kSide, spec.theHeight = kSide, spec.theBitsInMemory = 16, spec.theBitsSignificant = 12;
        spec.thePictures = kPictures, spec.thePlanes = {{0x00FF80, u"FITC"}};
        // Every sample is masked to 4095, so it fits the 12 significant bits; for example, picture
        // 1 at x 2, y 3 gives 977 + 6 + 21 = 1004.
        spec.theValue = [](uint32_t k, uint32_t x, uint32_t y, uint32_t) { return (k * 977 + x * 3 + y * 7) & 4095; };
        std::map<std::string, uint64_t> offsets;
        // The writer fills offsets with the byte position of each named chunk in bytes, which is
        // what the pread side needs to find each picture.
        const Nd2Writer::Bytes bytes = Nd2Writer::write(spec, {}, &offsets);
        // The process id in the name keeps two runs at the same time from writing over each
        // other's file.
        path = (std::filesystem::temp_directory_path() / ("tavrel-bench-" + std::to_string(getpid()) + ".nd2"));
        Nd2Writer::save(path.string(), bytes);
        for (uint32_t k = 0; k < kPictures; ++k) {
            const std::string name = "ImageDataSeq|" + std::to_string(k) + "!";
            // The pread start is the chunk's offset plus 16 bytes, the name's length and 8 more
            // bytes; for picture 0 the name "ImageDataSeq|0!" has 15 characters, so the start is
            // 39 bytes past the offset.
            rows.push_back(offsets.at(name) + 16 + name.size() + 8);
        }
        // One whole picture: the row width in bytes times kSide rows. Each pread reads exactly
        // this much, and the byte count reported below is based on it.
        rowBytes = size_t(spec.widthBytes()) * kSide;
    }
    // The temporary file is removed when the static sequence is destroyed at exit.
    ~Sequence() { std::filesystem::remove(path); }

    std::filesystem::path path;
    std::vector<uint64_t> rows;
    size_t rowBytes = 0;
};

const Sequence& sequence()
{
    // The sequence is built on first use only, so the file is written once and both benchmarks
    // read the same bytes.
    static const Sequence theSequence;
    return theSequence;
}

void BM_Nd2ReadPicture(benchmark::State& aState)
{
    const Sequence& s = sequence();
    LimFileHandle file(Lim_FileOpenForRead(s.path.u16string().c_str()));
    LimAttributes attributes;
    LimPicture picture;
    if (!file || Lim_FileGetAttributes(file.get(), &attributes) != LIM_OK ||
        SfNd2PictureConverter::initPicture(&picture, attributes) != LIM_OK) {
        aState.SkipWithError("the sequence cannot be read");
        return;
    }
    // The plain read uses its own descriptor, apart from the layer's handle, so neither read moves
    // the other's file position.
    const int fd = ::open(s.path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<uint8_t> plain(s.rowBytes);
    double layerTotal = 0.0, preadTotal = 0.0;
    uint32_t k = 0;
    bool layerFirst = true;
    for (auto _ : aState) {
        const auto readLayer = [&] {
            const auto start = std::chrono::steady_clock::now();
            LimLocalMetadata local;
            if (Lim_FileGetImageData(file.get(), k, &picture, &local) != LIM_OK)
                aState.SkipWithError("a picture cannot be read");
            return seconds(start);
        };
        const auto readPlain = [&] {
            const auto start = std::chrono::steady_clock::now();
            // A short read counts as a failure, just like an error.
            if (::pread(fd, plain.data(), plain.size(), off_t(s.rows[k])) != ssize_t(plain.size()))
                aState.SkipWithError("pread failed");
            return seconds(start);
        };
        // Taking turns at going first, so that neither profits from the other's cache.
        double layer = 0.0, plainRead = 0.0;
        if (layerFirst) {
            layer = readLayer();
            plainRead = readPlain();
        } else {
            plainRead = readPlain();
            layer = readLayer();
        }
        layerFirst = !layerFirst;
        benchmark::DoNotOptimize(picture.theImageData.data());
        benchmark::DoNotOptimize(plain.data());
        // Only the layer's time goes into the reported iteration time; the pread time feeds only
        // the counters.
        aState.SetIterationTime(layer);
        layerTotal += layer;
        preadTotal += plainRead;
        k = (k + 1) % kPictures;
    }
    ::close(fd);
    aState.SetBytesProcessed(int64_t(aState.iterations()) * int64_t(s.rowBytes));
    // kAvgIterations divides the total by the number of iterations, giving pread milliseconds per
    // picture.
    aState.counters["pread_ms"] = benchmark::Counter(preadTotal * 1000.0, benchmark::Counter::kAvgIterations);
    // For example, pread at 3.0 ms and the layer at 3.2 ms give 0.94, which meets the 0.9 target.
    aState.counters["throughput_ratio"] = preadTotal / layerTotal;
}
BENCHMARK(BM_Nd2ReadPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Nd2ConvertPicture(benchmark::State& aState)
{
    const Sequence& s = sequence();
    LimFileHandle file(Lim_FileOpenForRead(s.path.u16string().c_str()));
    LimAttributes attributes;
    LimMetadataDesc metadata;
    LimPicture picture;
    if (!file || Lim_FileGetAttributes(file.get(), &attributes) != LIM_OK ||
        Lim_FileGetMetadata(file.get(), &metadata) != LIM_OK ||
        SfNd2PictureConverter::initPicture(&picture, attributes) != LIM_OK ||
        Lim_FileGetImageData(file.get(), 0, &picture, nullptr) != LIM_OK) {
        aState.SkipWithError("the sequence cannot be read");
        return;
    }
    VnImage image, frame;
    VnImage plain(kSide, kSide, 3, nullptr, 4);
    const uint32_t colour = metadata.thePlanes.at(0).theColor;
    // The plane colour is split into its red, green and blue bytes; 0x00FF80 gives 0, 255 and 128.
    const uint32_t factors[3] = {colour >> 16 & 255, colour >> 8 & 255, colour & 255};
    double conversionTotal = 0.0, plainTotal = 0.0;
    for (auto _ : aState) {
        auto start = std::chrono::steady_clock::now();
        if (!SfNd2PictureConverter::convertPicture(picture, attributes.theBitsSignificant, &image) ||
            !SfNd2PictureConverter::toThreeChannels(&image, metadata, &frame))
            aState.SkipWithError("the conversion failed");
        const double conversion = seconds(start);

        start = std::chrono::steady_clock::now();
        for (uint32_t y = 0; y < kSide; ++y) {
            // Each row starts at a multiple of theWidthBytes, so any padding at the end of a row
            // is skipped.
            const auto* in = reinterpret_cast<const uint16_t*>(picture.theImageData.data() + y * picture.theWidthBytes);
            uchar* out = plain.getData() + size_t(y) * size_t(plain.getStep());
            for (uint32_t x = 0; x < kSide; ++x, out += 3) {
                // The shift by 4 takes a 12-bit sample to 8 bits, and the min clamps larger values
                // to 255; 1004 becomes 62.
                const uint32_t v = std::min<uint32_t>(in[x] >> 4, 255);
                for (int c = 0; c < 3; ++c)
                    out[c] = uchar((v * factors[c] + 127) / 255);
            }
        }
        const double plainLoop = seconds(start);
        benchmark::DoNotOptimize(frame.getData());
        benchmark::DoNotOptimize(plain.getData());
        aState.SetIterationTime(conversion);
        conversionTotal += conversion;
        plainTotal += plainLoop;
    }
    aState.counters["plain_ms"] = benchmark::Counter(plainTotal * 1000.0, benchmark::Counter::kAvgIterations);
    // Above 1 means the conversion took longer than the one-pass loop.
    aState.counters["ratio"] = conversionTotal / plainTotal;
}
BENCHMARK(BM_Nd2ConvertPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
