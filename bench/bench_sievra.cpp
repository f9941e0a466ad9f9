// Sievra's filters on a full HD frame (1920 x 1080) beside the nearest plain OpenCV sequence
// doing the same work, in the same run: the ratio of each pair is what to read (aim: at most 1.3).
// The filters run as the pipeline runs them: processImage with their values read from the kernel.
#include "SfFilterManipBase.h"
#include "SfImageFilterAdaptTresh.h"
#include "SfImageFilterBlur.h"
#include "SfImageFilterDegauss.h"
#include "SfImageFilterDilate.h"
#include "SfImageFilterDistance.h"
#include "SfImageFilterOpen.h"
#include "SfImageFilterSep.h"
#include "SievraFilters.h"
#include "VnImage.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <memory>
#include <random>

namespace {

// The full HD frame size used by every image here, and by the transform reference to work out how
// much padding the frame needs.
constexpr int Width = 1920;
constexpr int Height = 1080;

// Built once, on the first call, and returned by reference; every benchmark copies it, so filters
// that work in place never change the shared frame.
const VnImage& source()
{
    static const VnImage image = [] {
        VnImage i(Width, Height, 3, nullptr, 4);
        std::mt19937 random(7);
        // Smooth shapes with noise, as a specimen looks, rather than pure noise.
        for (int y = 0; y < Height; ++y) {
            // Rows advance by getStep rather than Width * 3, so any padding after a row's pixels
            // is skipped.
            uchar* row = i.getData() + y * i.getStep();
            // Bytes, not pixels, are counted here, hence x / 3 before the division into 40-pixel
            // checks; with checks 30 rows tall the base alternates 60 and 180, plus 0 to 31 of
            // noise. Example: byte 135 of row 0 is pixel 45, check 1, odd, so 180 plus noise.
            for (int x = 0; x < Width * 3; ++x)
                row[x] = uchar(((x / 3 / 40 + y / 30) % 2 ? 180 : 60) + int(random() % 32));
        }
        return i;
    }();
    return image;
}

// Wraps the image's pixels without copying them: the Mat does not own the buffer, so the VnImage
// must outlive it, and writes through the Mat change the image.
cv::Mat matOf(VnImage& anImage)
{
    return cv::Mat(anImage.getHeight(), anImage.getWidth(), CV_8UC(anImage.getChannelNum()), anImage.getData(),
                   size_t(anImage.getStep()));
}

// The kernel object of filter (aType, 1), made anew: values by name, the rest at their defaults.
// The manipulators register the types, as in the program.
bool makeObject(benchmark::State& aState, int aType, const QList<QPair<const char*, QVariant>>& aValues)
{
    // Runs once per process through the static initialiser: every feature with a create function
    // gets a manipulator, parented to the application, whose initManipulator registers its type
    // before any descriptor is looked up.
    static const bool registered = [] {
        for (const SfFilterFeature& feature : Sievra::features()) {
            if (feature.theCreate)
                feature.theCreate(qApp)->initManipulator(nullptr);
        }
        return true;
    }();
    (void)registered;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const SfFilterDescr& row = Sievra::filterDescr(aType);
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(aType);
    // A skipped benchmark returns false here; its caller then returns before the timing loop, so
    // nothing is measured.
    if (!descr) {
        aState.SkipWithError("the filter type is not registered");
        return false;
    }
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // Defaults are written first and the named values after, so a name given by the caller wins
    // over its default, as Blur 13 does for the blur benchmark.
    for (const SfFilterParam& param : row.theParams)
        descr->setValue(values, param.theName, param.theDefault);
    for (const auto& [name, value] : aValues)
        descr->setValue(values, name, value);
    // The commands run through redo() with no undo stack; removing any earlier object 1 lets each
    // benchmark create it afresh with only its own values.
    if (kd->getObject(aType, 1))
        CmdRemoveObject(aType, 1).redo();
    CmdCreateObject(aType, 1, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();
    // Checks that values exist at frame 0, the frame every processImage call here passes.
    if (!kd->getObjectValuesAt(aType, 1, 0)) {
        aState.SkipWithError("the filter has no object");
        return false;
    }
    return true;
}

// Filters that change the channel count or make a new image get a fresh copy of the frame every
// time; so does their reference.
template <class Filter> void runOnCopies(benchmark::State& aState)
{
    Filter filter(1);
    for (auto _ : aState) {
        // The frame's copy is made inside the timed loop, as referenceOnCopies does for the plain
        // sequence, so both sides pay for it.
        std::unique_ptr<VnImage> out(filter.processImage(new VnImage(source()), 0));
        benchmark::DoNotOptimize(out->getData());
    }
}

template <typename Work> void referenceOnCopies(benchmark::State& aState, Work aWork)
{
    for (auto _ : aState) {
        VnImage copy(source());
        cv::Mat result;
        aWork(matOf(copy), result);
        benchmark::DoNotOptimize(result.data);
    }
}

// --- channel separation ----------------------------------------------------------------------

void BM_SepHue_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, ChannelSeparationFilterType, {{"Channel", int(Sievra::ChannelHue)}}))
        return;
    runOnCopies<SfImageFilterSep>(aState);
}

void BM_SepHue_OpenCV(benchmark::State& aState)
{
    referenceOnCopies(aState, [](const cv::Mat& aFrame, cv::Mat& aResult) {
        cv::Mat hls;
        // The FULL variant spreads hue over 0 to 255 instead of 0 to 180; channel 0 of the result
        // is the hue.
        cv::cvtColor(aFrame, hls, cv::COLOR_RGB2HLS_FULL);
        cv::extractChannel(hls, aResult, 0);
    });
}

void BM_SepLightness_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, ChannelSeparationFilterType, {{"Channel", int(Sievra::ChannelLightness)}}))
        return;
    runOnCopies<SfImageFilterSep>(aState);
}

void BM_SepLightness_OpenCV(benchmark::State& aState)
{
    referenceOnCopies(aState, [](const cv::Mat& aFrame, cv::Mat& aResult) {
        cv::Mat yuv;
        // Channel 0 of YUV is the luma, which stands for the lightness here.
        cv::cvtColor(aFrame, yuv, cv::COLOR_RGB2YUV);
        cv::extractChannel(yuv, aResult, 0);
    });
}

// --- blur and enhance, in place ----------------------------------------------------------------

void BM_BlurEnhance13_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, BlurFilterType, {{"Enhance", true}, {"Blur", 13}}))
        return;
    SfImageFilterBlur filter(1);
    // Copied once and filtered in place, so each iteration works on the previous one's output; the
    // reference below does the same.
    VnImage frame(source());
    for (auto _ : aState)
        benchmark::DoNotOptimize(filter.processImage(&frame, 0));
}

void BM_BlurEnhance13_OpenCV(benchmark::State& aState)
{
    VnImage frame(source());
    cv::Mat pixels = matOf(frame);
    // One 3 x 3 dilation followed by a 13 x 13 box blur with replicated edges is the plain
    // sequence set against blur with enhance.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (auto _ : aState) {
        cv::dilate(pixels, pixels, kernel);
        cv::blur(pixels, pixels, cv::Size(13, 13), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::ClobberMemory();
    }
}

// --- adaptive threshold --------------------------------------------------------------------------

void BM_AdaptThresh101_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, AdaptiveThresholdFilterType, {{"Size", 101}}))
        return;
    runOnCopies<SfImageFilterAdaptTresh>(aState);
}

void BM_AdaptThresh101_OpenCV(benchmark::State& aState)
{
    referenceOnCopies(aState, [](const cv::Mat& aFrame, cv::Mat& aResult) {
        cv::Mat grey;
        cv::cvtColor(aFrame, grey, cv::COLOR_RGB2GRAY);
        // Block size 101 must be odd; with C = -13 a pixel turns white only above its local mean
        // plus 13, so with a mean of 100 it must exceed 113.
        cv::adaptiveThreshold(grey, aResult, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 101, -13);
    });
}

// --- morphology, in place ------------------------------------------------------------------------

void BM_Open13_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, OpenCloseFilterType, {{"Dilate", 13}}))
        return;
    SfImageFilterOpen filter(1);
    VnImage frame(source());
    for (auto _ : aState)
        benchmark::DoNotOptimize(filter.processImage(&frame, 0));
}

void BM_Open13_OpenCV(benchmark::State& aState)
{
    VnImage frame(source());
    cv::Mat pixels = matOf(frame);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (auto _ : aState) {
        // With 13 iterations OpenCV's opening erodes 13 times and then dilates 13 times, all with
        // the 3 x 3 square.
        cv::morphologyEx(pixels, pixels, cv::MORPH_OPEN, kernel, cv::Point(-1, -1), 13);
        benchmark::ClobberMemory();
    }
}

void BM_Dilate13_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, DilateErodeFilterType, {{"Dilate", -13}}))
        return;
    SfImageFilterDilate filter(1);
    VnImage frame(source());
    for (auto _ : aState)
        benchmark::DoNotOptimize(filter.processImage(&frame, 0));
}

void BM_Dilate13_OpenCV(benchmark::State& aState)
{
    VnImage frame(source());
    cv::Mat pixels = matOf(frame);
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (auto _ : aState) {
        // Thirteen 3 x 3 dilations spread each bright pixel as one 27 x 27 square would: 1 + 2 *
        // 13 = 27.
        cv::dilate(pixels, pixels, kernel, cv::Point(-1, -1), 13);
        benchmark::ClobberMemory();
    }
}

// --- deconvolution, in place ------------------------------------------------------------------

// The frame's luminance as floats and back into the frame, around aWork on the float plane: the
// plain sequence the deconvolution's own steps stand for.
template <typename Work> void luminanceAround(cv::Mat& aFrame, cv::Mat& aYuv, cv::Mat& aPlane, Work aWork)
{
    // The YUV and plane buffers come from the caller, so after the first run they keep their size
    // and are reused rather than allocated again.
    cv::cvtColor(aFrame, aYuv, cv::COLOR_RGB2YUV);
    cv::Mat y;
    cv::extractChannel(aYuv, y, 0);
    y.convertTo(aPlane, CV_32F);
    aWork(aPlane);
    // The conversion back to 8 bits saturates, so values the work pushed outside 0 to 255 are
    // clipped.
    aPlane.convertTo(y, CV_8U);
    cv::insertChannel(y, aYuv, 0);
    cv::cvtColor(aYuv, aFrame, cv::COLOR_YUV2RGB);
}

template <class Filter> void runInPlace(benchmark::State& aState)
{
    Filter filter(1);
    VnImage frame(source());
    // The first frame builds the kept state; a stream's later frames reuse it.
    filter.processImage(&frame, 0);
    for (auto _ : aState)
        benchmark::DoNotOptimize(filter.processImage(&frame, 0));
}

void BM_DegaussFFT_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, DeconvolutionFilterType, {{"Threshold", 5}, {"Method", int(Sievra::MethodFFT)}}))
        return;
    runInPlace<SfImageFilterDegauss>(aState);
}

void BM_DegaussFFT_OpenCV(benchmark::State& aState)
{
    // A transform of the size the filter uses for the frame, multiplied by the blur's spectrum
    // (made once), so the frame stays in range from one run to the next.
    const int order = SfImageFilterDegauss::fftOrder(Width);
    // 1080 is already a product of 2, 3 and 5, so the optimal DFT size for the height is 1080
    // itself and rows is whichever is larger, that or 2 to the order.
    const int rows = std::max(1 << order, cv::getOptimalDFTSize(Height)), columns = 1 << order;
    cv::Mat kernel = cv::Mat::zeros(rows, columns, CV_32F);
    const float weights[3] = {0.25f, 0.5f, 0.25f};
    // The 3 x 3 binomial kernel has its centre at (0, 0) and its neighbours wrapped to the last
    // row and column, so the product does not shift the image; its weights sum to 1, so the mean
    // brightness is kept.
    for (int i = -1; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            kernel.at<float>((i + rows) % rows, (j + columns) % columns) = weights[i + 1] * weights[j + 1];
    cv::Mat spectrumOfKernel;
    cv::dft(kernel, spectrumOfKernel);
    VnImage frame(source());
    cv::Mat pixels = matOf(frame), yuv, plane, padded, spectrum;
    const auto once = [&] {
        luminanceAround(pixels, yuv, plane, [&](cv::Mat& aPlane) {
            // Reflected padding on the bottom and right brings the plane up to the transform's
            // size without a hard edge.
            cv::copyMakeBorder(aPlane, padded, 0, rows - Height, 0, columns - Width, cv::BORDER_REFLECT);
            cv::dft(padded, spectrum);
            // Flag 0 means no conjugation, so the product is a circular convolution with the
            // kernel.
            cv::mulSpectrums(spectrum, spectrumOfKernel, spectrum, 0);
            // DFT_SCALE divides by the element count the forward transform left in, and
            // REAL_OUTPUT gives a real plane back.
            cv::idft(spectrum, padded, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
            padded(cv::Rect(0, 0, Width, Height)).copyTo(aPlane);
        });
    };
    // As the filter's first frame, the first run makes the planes.
    once();
    for (auto _ : aState) {
        once();
        benchmark::ClobberMemory();
    }
}

void BM_DegaussLR_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, DeconvolutionFilterType,
                    {{"Threshold", int(aState.range(0))}, {"Method", int(Sievra::MethodLR)}}))
        return;
    runInPlace<SfImageFilterDegauss>(aState);
}

void BM_DegaussLR_OpenCV(benchmark::State& aState)
{
    // Two passes per unit of the argument: Arg 2 runs 4 and Arg 15 runs 30.
    const int iterations = 2 * int(aState.range(0));
    cv::Mat kernel(5, 5, CV_32F, cv::Scalar(1.0f / 25));
    VnImage frame(source());
    cv::Mat pixels = matOf(frame), yuv, plane, observed, blurred, correction;
    const auto once = [&] {
        // Richardson-Lucy on the luma: each pass divides the observed plane by the blurred
        // estimate, blurs that ratio and multiplies it into the estimate; the box kernel is
        // symmetric, so it needs no flipping for the second blur.
        luminanceAround(pixels, yuv, plane, [&](cv::Mat& anEstimate) {
            anEstimate.copyTo(observed);
            for (int i = 0; i < iterations; ++i) {
                cv::filter2D(anEstimate, blurred, CV_32F, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_REPLICATE);
                cv::divide(observed, blurred, blurred);
                cv::filter2D(blurred, correction, CV_32F, kernel, cv::Point(-1, -1), 0.0, cv::BORDER_REPLICATE);
                cv::multiply(anEstimate, correction, anEstimate);
            }
        });
    };
    once();
    for (auto _ : aState) {
        once();
        benchmark::ClobberMemory();
    }
}

// --- object separation ---------------------------------------------------------------------------

// Touching pairs of discs all over a black frame, as thresholded cells look.
const VnImage& cells()
{
    static const VnImage image = [] {
        VnImage i(Width, Height, 1, nullptr, 4);
        cv::Mat pixels = matOf(i);
        pixels.setTo(0);
        std::mt19937 random(3);
        for (int y = 20; y + 20 < Height; y += 40) {
            for (int x = 20; x + 40 < Width; x += 60) {
                const int r = 10 + int(random() % 6);
                cv::circle(pixels, cv::Point(x, y), r, cv::Scalar(255), cv::FILLED);
                // The second centre lies 2r - 1 away, one pixel less than the two radii, so each
                // pair overlaps; a pair reaches at most x + 3r - 1 = x + 44 and the next starts at
                // x + 60 - 15 = x + 45, so pairs never touch each other.
                cv::circle(pixels, cv::Point(x + 2 * r - 1, y), r, cv::Scalar(255), cv::FILLED);
            }
        }
        return i;
    }();
    return image;
}

void BM_Separation_Filter(benchmark::State& aState)
{
    if (!makeObject(aState, ObjectSeparationFilterType, {{"Type", 0}, {"Det", 10}}))
        return;
    SfImageFilterDistance filter(1);
    // An untimed first run, matching the reference's first call of once.
    delete filter.processImage(new VnImage(cells()), 0);
    for (auto _ : aState) {
        std::unique_ptr<VnImage> out(filter.processImage(new VnImage(cells()), 0));
        benchmark::DoNotOptimize(out->getData());
    }
}

void BM_Separation_OpenCV(benchmark::State& aState)
{
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat distance, marker, grown, domes, markers8, labels, colour, out;
    const auto once = [&] {
        VnImage copy(cells());
        cv::Mat grey = matOf(copy);
        cv::distanceTransform(grey, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
        double highest = 0;
        cv::minMaxLoc(distance, nullptr, &highest);
        // Only distances above 30 % of the largest are kept, and the marker is that map lowered by
        // t.
        const double t = highest * 0.3;
        cv::threshold(distance, distance, t, 0, cv::THRESH_TOZERO);
        cv::subtract(distance, cv::Scalar(t), marker);
        // Reconstruction by dilation the plain way: dilate and clip to the mask until nothing moves.
        for (;;) {
            cv::dilate(marker, grown, square);
            cv::min(grown, distance, grown);
            if (cv::norm(grown, marker, cv::NORM_INF) == 0)
                break;
            std::swap(grown, marker);
        }
        // Distance minus its reconstruction leaves domes at most t high, one over each disc's
        // core.
        cv::subtract(distance, marker, domes);
        double top = 0;
        cv::minMaxLoc(domes, nullptr, &top);
        // Scales the highest dome to 255; when there are no domes the factor is 0 and every marker
        // stays zero.
        domes.convertTo(markers8, CV_8U, top > 0 ? 255.0 / top : 0.0);
        cv::dilate(markers8, markers8, square);
        // Components are numbered from 0 for the ground; adding 1 makes the ground 1 and the
        // markers 2 and up, and black pixels are then forced to 1.
        cv::connectedComponents(markers8, labels, 4, CV_32S);
        labels += 1;
        labels.setTo(1, grey == 0);
        cv::bitwise_not(grey, grey);
        // Watershed needs an 8-bit three-channel image, so the inverted grey is expanded.
        cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
        cv::watershed(colour, labels);
        // 255 where a pixel belongs to a marker above the ground label 1; the ground and the
        // watershed's boundary pixels, marked -1, become 0.
        cv::compare(labels, 1, out, cv::CMP_GT);
    };
    once();
    for (auto _ : aState) {
        once();
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK(BM_SepHue_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SepHue_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SepLightness_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SepLightness_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurEnhance13_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlurEnhance13_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptThresh101_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdaptThresh101_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open13_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open13_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dilate13_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dilate13_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DegaussFFT_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DegaussFFT_OpenCV)->Unit(benchmark::kMillisecond);
// The argument is the deconvolution threshold for the filter and sets the reference's pass count,
// so matching arguments compare the same work.
BENCHMARK(BM_DegaussLR_Filter)->Arg(2)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DegaussLR_OpenCV)->Arg(2)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Separation_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Separation_OpenCV)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Only filled in when empty, so a platform named in the environment still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The manipulators are widgets' owners: they need the widget application.
    QApplication app(argc, argv);
    // One thread for both sides of every pair: the pipeline runs one frame per worker.
    cv::setNumThreads(0);
    // Runs after QApplication has seen the arguments, so the benchmark flags are read from what
    // the application leaves in argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
