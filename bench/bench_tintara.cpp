// Tintara's filters on a full HD frame (1920 x 1080) beside the plain OpenCV sequences doing the
// same work, in the same run: read the ratio of each pair (aim: at most 1.3). The filters run as
// the pipeline runs them: processImage with their values read from the kernel.
//
// Colour correction: a non-white target, automatic contrast and both gammas. Colour threshold: the
// colour path (HSL ranges, opened twice, smoothed with size 5, a red overlay over the frame) and
// the mask path (grey, automatic level, opened and smoothed alike).
#include "SfFilterManipColor.h"
#include "SfFilterManipColorSelect.h"
#include "SfImageFilterColor.h"
#include "SfImageFilterColorSelect.h"
#include "TintaraFilters.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QColor>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>

namespace {

constexpr int kTintaraWidth = 1920;
constexpr int kTintaraHeight = 1080;

const VnImage& tintaraSource()
{
    static const VnImage image = [] {
        VnImage i(kTintaraWidth, kTintaraHeight, 3, nullptr, 4);
        std::mt19937 random(7);
        // A stained section: tinted shapes with noise rather than pure noise.
        for (int y = 0; y < kTintaraHeight; ++y) {
            uchar* row = i.getData() + y * i.getStep();
            for (int x = 0; x < kTintaraWidth; ++x) {
                const bool cell = (x / 40 + y / 30) % 2;
                row[3 * x] = uchar((cell ? 170 : 230) + int(random() % 24));
                row[3 * x + 1] = uchar((cell ? 90 : 200) + int(random() % 24));
                row[3 * x + 2] = uchar((cell ? 150 : 215) + int(random() % 24));
            }
        }
        return i;
    }();
    return image;
}

bool makeColorObject(benchmark::State& aState)
{
    static const bool registered = [] {
        (new SfFilterManipColor(qApp))->initManipulator(nullptr);
        return true;
    }();
    (void)registered;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(ColorCorrectionFilterType);
    if (!descr) {
        aState.SkipWithError("the filter type is not registered");
        return false;
    }
    VnParamKeyframeVector values = descr->createKeyframeVector();
    for (const SfFilterParam& param : Tintara::filterDescr(ColorCorrectionFilterType).theParams)
        descr->setValue(values, param.theName, param.theDefault);
    descr->setValue(values, "VGamma", 1.6);
    descr->setValue(values, "SGamma", 0.7);
    descr->setValue(values, "AutoC", 1);
    descr->setValue(values, "TargR", 65535);
    descr->setValue(values, "TargG", 52000);
    descr->setValue(values, "TargB", 47000);
    if (kd->getObject(ColorCorrectionFilterType, 1))
        CmdRemoveObject(ColorCorrectionFilterType, 1).redo();
    CmdCreateObject(ColorCorrectionFilterType, 1, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();
    return true;
}

// A fresh copy of the frame for every round, on both sides: the work is in place.
void refill(VnImage& aFrame)
{
    std::memcpy(aFrame.getData(), tintaraSource().getData(), size_t(aFrame.getStep()) * size_t(aFrame.getHeight()));
}

void BM_ColorCorrection_Filter(benchmark::State& aState)
{
    if (!makeColorObject(aState))
        return;
    SfImageFilterColor filter(1);
    VnImage frame(tintaraSource());
    for (auto _ : aState) {
        refill(frame);
        benchmark::DoNotOptimize(filter.processImage(&frame, 0));
    }
}

void BM_ColorCorrection_OpenCV(benchmark::State& aState)
{
    VnImage frame(tintaraSource());
    cv::Mat pixels(frame.getHeight(), frame.getWidth(), CV_8UC3, frame.getData(), size_t(frame.getStep()));
    const cv::Matx34f twist(1, 0, 0, 0, 0, 1, 0, 9, 0, 0, 1, -6);
    cv::Mat curves(1, 256, CV_8UC3);
    for (int v = 0; v < 256; ++v)
        curves.at<cv::Vec3b>(0, v) = cv::Vec3b(uchar(v), cv::saturate_cast<uchar>(255.0 * std::pow(v / 255.0, 1 / 1.6)),
                                               cv::saturate_cast<uchar>(255.0 * std::pow(v / 255.0, 1 / 0.7)));
    for (auto _ : aState) {
        refill(frame);
        cv::cvtColor(pixels, pixels, cv::COLOR_RGB2Luv);
        cv::transform(pixels, pixels, twist);
        cv::cvtColor(pixels, pixels, cv::COLOR_Luv2RGB);
        cv::cvtColor(pixels, pixels, cv::COLOR_RGB2HLS_FULL);
        cv::LUT(pixels, curves, pixels);
        cv::cvtColor(pixels, pixels, cv::COLOR_HLS2RGB_FULL);
        benchmark::ClobberMemory();
    }
}

// The colour threshold's object: the defaults, opened twice and smoothed with size 5, and aChanges.
bool makeThresholdObject(benchmark::State& aState, const QList<QPair<const char*, QVariant>>& aChanges)
{
    static const bool registered = [] {
        (new SfFilterManipColorSelect(qApp))->initManipulator(nullptr);
        return true;
    }();
    (void)registered;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(ColorThresholdFilterType);
    if (!descr) {
        aState.SkipWithError("the filter type is not registered");
        return false;
    }
    VnParamKeyframeVector values = descr->createKeyframeVector();
    for (const SfFilterParam& param : Tintara::filterDescr(ColorThresholdFilterType).theParams)
        descr->setValue(values, param.theName, param.theDefault);
    descr->setValue(values, "Open", 2);
    descr->setValue(values, "Smooth", 2);
    for (const auto& [name, value] : aChanges)
        descr->setValue(values, name, value);
    if (kd->getObject(ColorThresholdFilterType, 1))
        CmdRemoveObject(ColorThresholdFilterType, 1).redo();
    CmdCreateObject(ColorThresholdFilterType, 1, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();
    return true;
}

// The purples of the cells: hue 300 .. 340 degrees, saturation and value from about a fifth up.
const cv::Scalar kThresholdLow(300 * 256 / 360, 50, 50);
const cv::Scalar kThresholdHigh(340 * 256 / 360, 255, 255);

void BM_ColorThresholdColour_Filter(benchmark::State& aState)
{
    if (!makeThresholdObject(aState, {{"AThr", false},
                                      {"Model", 2},
                                      {"UseBkgr", false},
                                      {"DestColor", QColor(255, 0, 0)},
                                      {"HLo", 300 * 256},
                                      {"HHi", 340 * 256 + 359},
                                      {"SLo", 50 * 256},
                                      {"SHi", 65535},
                                      {"LLo", 50 * 256},
                                      {"LHi", 65535}}))
        return;
    SfImageFilterColorSelect filter(1);
    VnImage frame(tintaraSource());
    for (auto _ : aState) {
        refill(frame);
        benchmark::DoNotOptimize(filter.processImage(&frame, 0));
    }
}

void BM_ColorThresholdColour_OpenCV(benchmark::State& aState)
{
    VnImage frame(tintaraSource());
    cv::Mat pixels(frame.getHeight(), frame.getWidth(), CV_8UC3, frame.getData(), size_t(frame.getStep()));
    cv::Mat hsv, mask;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (auto _ : aState) {
        refill(frame);
        cv::cvtColor(pixels, hsv, cv::COLOR_RGB2HSV_FULL);
        cv::inRange(hsv, kThresholdLow, kThresholdHigh, mask);
        cv::morphologyEx(mask, mask, cv::MORPH_OPEN, kernel, cv::Point(-1, -1), 2);
        cv::blur(mask, mask, cv::Size(5, 5));
        // Red over the frame by the mask.
        for (int y = 0; y < pixels.rows; ++y) {
            uchar* row = pixels.ptr<uchar>(y);
            const uchar* alpha = mask.ptr<uchar>(y);
            for (int x = 0; x < pixels.cols; ++x) {
                const int a = alpha[x];
                uchar* p = row + 3 * x;
                p[0] = uchar((255 * a + p[0] * (255 - a) + 127) / 255);
                p[1] = uchar((p[1] * (255 - a) + 127) / 255);
                p[2] = uchar((p[2] * (255 - a) + 127) / 255);
            }
        }
        benchmark::ClobberMemory();
    }
}

void BM_ColorThresholdMask_Filter(benchmark::State& aState)
{
    if (!makeThresholdObject(aState, {}))
        return;
    SfImageFilterColorSelect filter(1);
    VnImage frame(tintaraSource());
    for (auto _ : aState) {
        // The mask path leaves a one-channel frame: every round starts from the colour frame.
        VnImage* work = new VnImage(frame);
        refill(*work);
        delete filter.processImage(work, 0);
    }
}

void BM_ColorThresholdMask_OpenCV(benchmark::State& aState)
{
    VnImage frame(tintaraSource());
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (auto _ : aState) {
        auto* work = new VnImage(frame);
        refill(*work);
        cv::Mat pixels(work->getHeight(), work->getWidth(), CV_8UC3, work->getData(), size_t(work->getStep()));
        cv::Mat grey;
        cv::cvtColor(pixels, grey, cv::COLOR_RGB2GRAY);
        cv::threshold(grey, grey, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
        cv::morphologyEx(grey, grey, cv::MORPH_OPEN, kernel, cv::Point(-1, -1), 2);
        cv::blur(grey, grey, cv::Size(5, 5));
        benchmark::DoNotOptimize(grey.data);
        delete work;
    }
}

} // namespace

BENCHMARK(BM_ColorCorrection_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorCorrection_OpenCV)->Unit(benchmark::kMillisecond);
// The first rounds pay for fresh memory of the work images: a warm-up keeps that out of the figures.
BENCHMARK(BM_ColorThresholdColour_Filter)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_ColorThresholdColour_OpenCV)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_ColorThresholdMask_Filter)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);
BENCHMARK(BM_ColorThresholdMask_OpenCV)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One thread for both sides: the pipeline runs one frame per worker.
    cv::setNumThreads(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
