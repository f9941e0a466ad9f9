// Sievra's filters on a full HD frame (1920 x 1080) beside the nearest plain OpenCV sequence
// doing the same work, in the same run: the ratio of each pair is what to read (aim: at most 1.3).
// The filters run as the pipeline runs them: processImage with their values read from the kernel.
#include "SfFilterManipBase.h"
#include "SfImageFilterAdaptTresh.h"
#include "SfImageFilterBlur.h"
#include "SfImageFilterDilate.h"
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

constexpr int Width = 1920;
constexpr int Height = 1080;

const VnImage& source()
{
    static const VnImage image = [] {
        VnImage i(Width, Height, 3, nullptr, 4);
        std::mt19937 random(7);
        // Smooth shapes with noise, as a specimen looks, rather than pure noise.
        for (int y = 0; y < Height; ++y) {
            uchar* row = i.getData() + y * i.getStep();
            for (int x = 0; x < Width * 3; ++x)
                row[x] = uchar(((x / 3 / 40 + y / 30) % 2 ? 180 : 60) + int(random() % 32));
        }
        return i;
    }();
    return image;
}

cv::Mat matOf(VnImage& anImage)
{
    return cv::Mat(anImage.getHeight(), anImage.getWidth(), CV_8UC(anImage.getChannelNum()), anImage.getData(),
                   size_t(anImage.getStep()));
}

// The kernel object of filter (aType, 1), made anew: values by name, the rest at their defaults.
// The manipulators register the types, as in the program.
bool makeObject(benchmark::State& aState, int aType, const QList<QPair<const char*, QVariant>>& aValues)
{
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
    if (!descr) {
        aState.SkipWithError("the filter type is not registered");
        return false;
    }
    VnParamKeyframeVector values = descr->createKeyframeVector();
    for (const SfFilterParam& param : row.theParams)
        descr->setValue(values, param.theName, param.theDefault);
    for (const auto& [name, value] : aValues)
        descr->setValue(values, name, value);
    if (kd->getObject(aType, 1))
        CmdRemoveObject(aType, 1).redo();
    CmdCreateObject(aType, 1, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();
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
    VnImage frame(source());
    for (auto _ : aState)
        benchmark::DoNotOptimize(filter.processImage(&frame, 0));
}

void BM_BlurEnhance13_OpenCV(benchmark::State& aState)
{
    VnImage frame(source());
    cv::Mat pixels = matOf(frame);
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
        cv::dilate(pixels, pixels, kernel, cv::Point(-1, -1), 13);
        benchmark::ClobberMemory();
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

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The manipulators are widgets' owners: they need the widget application.
    QApplication app(argc, argv);
    // One thread for both sides of every pair: the pipeline runs one frame per worker.
    cv::setNumThreads(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
