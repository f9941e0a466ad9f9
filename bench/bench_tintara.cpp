// Tintara's colour correction on a full HD frame (1920 x 1080) beside the plain OpenCV sequence
// doing the same conversions, in the same run: read the ratio of the pair (aim: at most 1.3).
// The filter runs as the pipeline runs it: processImage with its values read from the kernel, a
// non-white target, automatic contrast and both gammas.
#include "SfFilterManipColor.h"
#include "SfImageFilterColor.h"
#include "TintaraFilters.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>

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

} // namespace

BENCHMARK(BM_ColorCorrection_Filter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorCorrection_OpenCV)->Unit(benchmark::kMillisecond);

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
