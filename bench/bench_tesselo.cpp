// Tesselo's matching and merge on textured tiles held in memory. A grid-order
// pair (one band searched in its neighbour) is timed beside a plain cv::phaseCorrelate of the same
// two grey tiles in the same iteration: "ratio" is the pair's time over the reference's (aim: at
// most 1.5). A free-order pair (all four directions) and the merge per megapixel are reported.
#include "SfMosaicMaker.h"
#include "VnImage.h"
#include "VnRastrel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <QMutex>

#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

struct TileSize
{
    int width, height;
};
// About 1 and 5 megapixels, in a camera's 4 : 3.
constexpr TileSize kTileSizes[] = {{1152, 864}, {2592, 1944}};

// Two colour tiles side by side, overlapping by a fifth of their width and shifted 7 pixels down.
struct TilePair
{
    VnImage left, right;
    VnImage leftGray, rightGray;
    cv::Mat leftGrayMat, rightGrayMat; // headers over the grey tiles' pixels
};

const TilePair& tilePair(int aSize)
{
    static std::map<int, std::unique_ptr<TilePair>> pairs;
    auto& pair = pairs[aSize];
    if (pair)
        return *pair;
    pair = std::make_unique<TilePair>();
    const TileSize size = kTileSizes[aSize];
    const int stepX = size.width * 4 / 5, shiftY = 7;
    // A stained-looking texture: noise blurred to blobs of a few pixels, the same on every run.
    cv::Mat field(size.height + shiftY, size.width + stepX, CV_8UC3);
    cv::RNG random(38);
    random.fill(field, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
    cv::GaussianBlur(field, field, cv::Size(), 2.0);
    cv::normalize(field, field, 0, 255, cv::NORM_MINMAX);
    const auto cut = [&](VnImage& aTile, int aX, int aY) {
        aTile.setImage(size.width, size.height, 3, nullptr, 4);
        for (int y = 0; y < size.height; ++y)
            std::memcpy(aTile.getData() + y * aTile.getStep(), field.ptr<uchar>(aY + y) + aX * 3,
                        size_t(size.width) * 3);
    };
    cut(pair->left, 0, 0);
    cut(pair->right, stepX, shiftY);
    for (auto [colour, gray, mat] : {std::tuple{&pair->left, &pair->leftGray, &pair->leftGrayMat},
                                     std::tuple{&pair->right, &pair->rightGray, &pair->rightGrayMat}}) {
        gray->setImage(size.width, size.height, 1, nullptr, 4);
        VnRastrel::getInstance()->RGBtoGrayscale(colour, gray);
        *mat = cv::Mat(size.height, size.width, CV_8UC1, gray->getData(), size_t(gray->getStep()));
    }
    return *pair;
}

// The maker's checks, called here without its thread.
class BenchMaker : public SfMosaicMaker
{
public:
    using SfMosaicMaker::checkBottomTop;
    using SfMosaicMaker::checkLeftRight;
    using SfMosaicMaker::checkRightLeft;
    using SfMosaicMaker::checkTopBottom;
    using SfMosaicMaker::mergeImages;
    using SfMosaicMaker::prepareOffsets;
    using SfMosaicMaker::SfMosaicMaker;
    using SfMosaicMaker::theGridCols;
    using SfMosaicMaker::theGridRows;
    using SfMosaicMaker::theStartTile;
    using SfMosaicMaker::theTiles;

    void resetLinks(int aCount) { theTiles = QVector<TileInfo>(aCount); }
};

void BM_GridOrderPair(benchmark::State& aState)
{
    const TilePair& pair = tilePair(int(aState.range(0)));
    QObject receiver;
    QMutex load;
    BenchMaker maker(&receiver, &load, [](const QString&, VnAppError&) { return nullptr; });
    maker.setUseImagesInOrder(true);
    VnImage left = pair.leftGray, right = pair.rightGray;
    double pairSeconds = 0.0, referenceSeconds = 0.0;
    QElapsedTimer clock;
    for (auto _ : aState) {
        maker.resetLinks(2);
        clock.start();
        maker.checkRightLeft(&left, 0, &right, 1);
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        pairSeconds += seconds;
        aState.SetIterationTime(seconds);
        // The reference starts from the same 8-bit grey tiles: phaseCorrelate reads floats.
        clock.start();
        cv::Mat leftFloat, rightFloat;
        pair.leftGrayMat.convertTo(leftFloat, CV_32F);
        pair.rightGrayMat.convertTo(rightFloat, CV_32F);
        const cv::Point2d shift = cv::phaseCorrelate(leftFloat, rightFloat);
        referenceSeconds += double(clock.nsecsElapsed()) * 1e-9;
        benchmark::DoNotOptimize(shift);
        if (maker.theTiles[0].right.neighbour != 1)
            aState.SkipWithError("the neighbour was not found");
    }
    aState.counters["ratio"] = referenceSeconds > 0.0 ? pairSeconds / referenceSeconds : 0.0;
    aState.counters["reference_ms"] =
        benchmark::Counter(referenceSeconds * 1e3 / double(std::max<int64_t>(1, aState.iterations())));
}

void BM_FreeOrderPair(benchmark::State& aState)
{
    const TilePair& pair = tilePair(int(aState.range(0)));
    QObject receiver;
    QMutex load;
    BenchMaker maker(&receiver, &load, [](const QString&, VnAppError&) { return nullptr; });
    VnImage left = pair.leftGray, right = pair.rightGray;
    for (auto _ : aState) {
        maker.resetLinks(2);
        maker.checkTopBottom(&left, 0, &right, 1);
        maker.checkBottomTop(&left, 0, &right, 1);
        maker.checkLeftRight(&left, 0, &right, 1);
        maker.checkRightLeft(&left, 0, &right, 1);
        if (maker.theTiles[0].right.neighbour != 1)
            aState.SkipWithError("the neighbour was not found");
    }
}

void BM_MergePerMegapixel(benchmark::State& aState)
{
    const TilePair& pair = tilePair(int(aState.range(0)));
    QObject receiver;
    QMutex load;
    BenchMaker maker(&receiver, &load, [&pair](const QString& aPath, VnAppError&) {
        return new VnImage(aPath == QLatin1String("left") ? pair.left : pair.right);
    });
    maker.setUseImagesInOrder(true);
    maker.resetLinks(2);
    VnImage left = pair.leftGray, right = pair.rightGray;
    maker.checkRightLeft(&left, 0, &right, 1);
    maker.theTiles[0].file = QStringLiteral("left");
    maker.theTiles[1].file = QStringLiteral("right");
    for (auto& tile : maker.theTiles) {
        tile.width = pair.left.getWidth();
        tile.height = pair.left.getHeight();
    }
    maker.theGridCols = 2;
    maker.theGridRows = 1;
    maker.theStartTile = 0;
    maker.prepareOffsets(0);
    double pixels = 0.0;
    for (auto _ : aState) {
        maker.mergeImages();
        pixels += double(maker.getMosaicImageWidth()) * double(maker.getMosaicImageHeight());
        aState.PauseTiming();
        // The events carry small copies; they are dropped here as a closed dialog would.
        QCoreApplication::removePostedEvents(&receiver);
        aState.ResumeTiming();
    }
    aState.counters["megapixels"] = benchmark::Counter(pixels * 1e-6, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_GridOrderPair)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeOrderPair)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergePerMegapixel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
