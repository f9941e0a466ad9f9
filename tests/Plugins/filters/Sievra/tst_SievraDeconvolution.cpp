// The deconvolution filter: sharper frames, its kept state, its colours and its regions.
#include "SfImageFilterDegauss.h"
#include "SievraTestSupport.h"
#include "VnImageFilter.h"
#include "VnKit.h"
#include "VnRastrel.h"

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace RastrelTest;
using namespace SievraTest;

namespace {

// The two blurs, weights by distance from the centre (rows, columns).
double degaussTestWeight(int aMethod, int aDy, int aDx)
{
    // A separable 3 x 3 kernel built from weights 2 and 1, giving 4/16 at the centre, 2/16 at the
    // sides and 1/16 at the corners. These sum to 1. Any offset beyond one is 0.
    if (aMethod == Sievra::MethodFFT) {
        const double w[2] = {2, 1};
        return std::abs(aDy) > 1 || std::abs(aDx) > 1 ? 0.0 : w[std::abs(aDy)] * w[std::abs(aDx)] / 16.0;
    }
    // A symmetric 5 x 5 table. Its full sum is 127.5 (centre row) + 2 x 64 + 2 x 15 = 285.5, so
    // dividing by 285.5 normalises it to 1.
    const double w[3][3] = {{63.5, 26, 6}, {26, 15.5, 3.5}, {6, 3.5, 1}};
    return w[std::abs(aDy)][std::abs(aDx)] / 285.5;
}

// A grey aWidth x aHeight frame from aValue(x, y), bytes clamped.
VnImage degaussTestFrame(int aWidth, int aHeight, const std::function<double(int, int)>& aValue)
{
    // Pixels are written through getStep(), so any row padding past aWidth stays as constructed.
    VnImage image(aWidth, aHeight, 1, nullptr, 4);
    for (int y = 0; y < aHeight; ++y) {
        for (int x = 0; x < aWidth; ++x)
            image.getData()[y * image.getStep() + x] = uchar(std::clamp(std::lround(aValue(x, y)), 0L, 255L));
    }
    return image;
}

// Blocks of grey levels: sharp edges that a blur softens.
double degaussTestBlocks(int x, int y)
{
    // Blocks are 5 wide and 6 tall, with levels from 50 to 200 in steps of 15. For example, x = 7
    // and y = 8 give (7 + 13) % 11 = 9, which is 185.
    return 50.0 + double(((x / 5) * 7 + (y / 6) * 13) % 11) * 15.0;
}

VnImage degaussTestBlurred(const VnImage& aFrame, int aMethod)
{
    const int w = aFrame.getWidth(), h = aFrame.getHeight();
    return degaussTestFrame(w, h, [&](int x, int y) {
        double sum = 0;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                // Clamping the coordinates repeats the edge pixels. The 5 x 5 loop serves both
                // kernels, because the FFT weights are 0 beyond one step.
                const int sx = std::clamp(x + dx, 0, w - 1), sy = std::clamp(y + dy, 0, h - 1);
                sum += degaussTestWeight(aMethod, dy, dx) * aFrame.getData()[sy * aFrame.getStep() + sx];
            }
        }
        return sum;
    });
}

double degaussTestRms(const VnImage& aFirst, const VnImage& aSecond)
{
    // The images are compared byte for byte over whatever bytesOf returns, and the result is the
    // root mean square difference.
    const Bytes a = bytesOf(aFirst), b = bytesOf(aSecond);
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
    return std::sqrt(sum / double(a.size()));
}

int degaussTestMaxDiff(const VnImage& aFirst, const VnImage& aSecond)
{
    const Bytes a = bytesOf(aFirst), b = bytesOf(aSecond);
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(int(a[i]) - int(b[i])));
    return most;
}

class SievraDeconvolution : public SievraFixture
{
protected:
    void SetUp() override
    {
        SievraFixture::SetUp();
        // Every test starts with one deconvolution filter at the end of the chain, and its index
        // is kept for the helpers.
        theIndex = addFilter(DeconvolutionFilterType);
    }

    void set(int anAmount, int aMethod)
    {
        // The amount is written to the parameter named "Threshold".
        setValue(DeconvolutionFilterType, theIndex, "Threshold", anAmount);
        setValue(DeconvolutionFilterType, theIndex, "Method", aMethod);
    }

    SfImageFilterDegauss* filter() const
    {
        return dynamic_cast<SfImageFilterDegauss*>(imageFilter(DeconvolutionFilterType, theIndex));
    }

    // A copy of anInput through the filter; whether it came back as the very image handed in.
    VnImage run(const VnImage& anInput, bool* aSame = nullptr)
    {
        auto* in = new VnImage(anInput);
        // out owns whatever processImage returns. When the filter works in place, that is in
        // itself, and aSame reports this case.
        std::unique_ptr<VnImage> out(filter()->processImage(in, 0));
        if (aSame)
            *aSame = out.get() == in;
        return *out;
    }

    int theIndex = 0;
};

} // namespace

TEST_F(SievraDeconvolution, ABlurredFrameComesBackCloserToTheOriginal)
{
    const VnImage original = degaussTestFrame(64, 48, degaussTestBlocks);
    for (int method : {Sievra::MethodFFT, Sievra::MethodLR}) {
        SCOPED_TRACE(method);
        const VnImage blurred = degaussTestBlurred(original, method);
        for (int amount : {2, 5}) {
            SCOPED_TRACE(amount);
            set(amount, method);
            const VnImage sharpened = run(blurred);
            // Sharpening must cut the RMS error against the original by at least 20%.
            EXPECT_LT(degaussTestRms(sharpened, original), 0.8 * degaussTestRms(blurred, original));
        }
    }
}

TEST_F(SievraDeconvolution, AmountOneAndFifteenDiffer)
{
    const VnImage blurred = degaussTestBlurred(degaussTestFrame(48, 32, degaussTestBlocks), Sievra::MethodFFT);
    for (int method : {Sievra::MethodFFT, Sievra::MethodLR}) {
        SCOPED_TRACE(method);
        set(1, method);
        const VnImage gentle = run(blurred);
        set(15, method);
        const VnImage strong = run(blurred);
        // Some byte must differ by more than 3 between amounts 1 and 15. Amount 1 must also change
        // the blurred frame.
        EXPECT_GT(degaussTestMaxDiff(gentle, strong), 3);
        // Both do something.
        EXPECT_GT(degaussTestMaxDiff(gentle, blurred), 0);
    }
}

TEST_F(SievraDeconvolution, LucyRichardsonRunsTwiceAmountIterations)
{
    const VnImage blurred = degaussTestBlurred(degaussTestFrame(40, 30, degaussTestBlocks), Sievra::MethodLR);
    float kernel[25];
    // Row-major order: i = 0 is offset (-2, -2) and i = 12 is the centre.
    for (int i = 0; i < 25; ++i)
        kernel[i] = float(degaussTestWeight(Sievra::MethodLR, i / 5 - 2, i % 5 - 2));
    const QSize size(40, 30);
    const auto iterated = [&](int aCount) {
        VnKit::Plane32f source(40, 30), target(40, 30);
        blurred.getBufferCopy32f(source.data(), 0.0f, 255.0f, source.step());
        // The reference runs VnKit::DeconvLR directly with the same kernel, frame size and
        // 0.0001f, for aCount iterations.
        const auto state = VnKit::DeconvLR::create(kernel, 5, size, 0.0001f);
        EXPECT_EQ(state->apply(source.data(), source.step(), target.data(), target.step(), size, aCount), 0);
        VnImage out;
        out.setImage32f(40, 30, 1, target.data(), 0.0f, 255.0f, target.step());
        return out;
    };
    for (int amount : {1, 3}) {
        SCOPED_TRACE(amount);
        set(amount, Sievra::MethodLR);
        const VnImage out = run(blurred);
        // The filter must match 2 x amount iterations to within 1, and differ by more than 1 from
        // one iteration fewer or more. For amount 1 that means 2 iterations, against 1 and 3.
        EXPECT_LE(degaussTestMaxDiff(out, iterated(2 * amount)), 1);
        EXPECT_GT(degaussTestMaxDiff(out, iterated(2 * amount - 1)), 1);
        EXPECT_GT(degaussTestMaxDiff(out, iterated(2 * amount + 1)), 1);
    }
}

TEST_F(SievraDeconvolution, TheStateIsRebuiltOnlyWhenAmountMethodOrSizeChange)
{
    const VnImage small = degaussTestFrame(32, 24, degaussTestBlocks);
    const VnImage wide = degaussTestFrame(40, 24, degaussTestBlocks);
    // builds and planes are running totals from kept(). The amount, the method and the width (32
    // to 40) each rebuild the state, and the width change adds 2 plane allocations. Unknown
    // methods build nothing, even when the size changes back to small. Amount 40 rebuilds nothing
    // after 15, and amount 1 rebuilds nothing after 0.
    const struct Case
    {
        const char* name;
        int amount, method;
        const VnImage* frame;
        int builds, planes;
        bool changed;
    } cases[] = {
        {"first frame", 1, Sievra::MethodLR, &small, 1, 2, true},
        {"same", 1, Sievra::MethodLR, &small, 1, 2, true},
        {"LR amount", 3, Sievra::MethodLR, &small, 2, 2, true},
        {"method", 3, Sievra::MethodFFT, &small, 3, 2, true},
        {"same again", 3, Sievra::MethodFFT, &small, 3, 2, true},
        {"FFT amount", 4, Sievra::MethodFFT, &small, 4, 2, true},
        {"size", 4, Sievra::MethodFFT, &wide, 5, 4, true},
        {"same size", 4, Sievra::MethodFFT, &wide, 5, 4, true},
        // A stored method the panel never writes passes the frame as it came.
        {"method 2", 4, 2, &wide, 5, 4, false},
        {"method -1", 4, -1, &small, 5, 4, false},
        // Stored amounts beyond the panel's range count as its ends: 40 as 15, 0 as 1.
        {"amount 15", 15, Sievra::MethodLR, &wide, 6, 4, true},
        {"amount 40", 40, Sievra::MethodLR, &wide, 6, 4, true},
        {"amount 0", 0, Sievra::MethodLR, &wide, 7, 4, true},
        {"amount 1", 1, Sievra::MethodLR, &wide, 7, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(c.amount, c.method);
        bool same = false;
        const VnImage out = run(*c.frame, &same);
        // Every case, the unknown methods included, returns the very image handed in.
        EXPECT_TRUE(same);
        EXPECT_EQ(bytesOf(out) != bytesOf(*c.frame), c.changed);
        EXPECT_EQ(filter()->kept().theStateBuilds, c.builds);
        EXPECT_EQ(filter()->kept().thePlaneAllocations, c.planes);
    }
}

TEST_F(SievraDeconvolution, FFTOrderAndThreshold)
{
    const struct Case
    {
        int width, amount, order;
        float threshold;
    } cases[] = {
        {640, 1, 10, 0.2f}, {1600, 15, 11, 1.0f / 75}, {2560, 2, 12, 0.1f},
        {64, 5, 10, 0.04f}, {1023, 3, 10, 1.0f / 15},
    };
    // The cases fit the smallest order whose power of two is at least the width, but never below
    // 10: 1600 needs 2048, which is order 11. They also fit a threshold of 0.2 / amount: amount 15
    // gives 1/75.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(SfImageFilterDegauss::fftOrder(c.width), c.order);
        EXPECT_FLOAT_EQ(SfImageFilterDegauss::fftThreshold(c.amount), c.threshold);
    }
    // The state a frame builds holds them.
    set(1, Sievra::MethodFFT);
    // A 640 x 4 frame with amount 1 builds a state of order 10 and threshold 0.2.
    run(degaussTestFrame(640, 4, degaussTestBlocks));
    EXPECT_EQ(filter()->kept().theOrder, 10);
    EXPECT_FLOAT_EQ(filter()->kept().theThreshold, 0.2f);
}

TEST_F(SievraDeconvolution, AColourFrameKeepsItsColoursAndAlpha)
{
    const VnImage grey = degaussTestBlurred(degaussTestFrame(24, 16, degaussTestBlocks), Sievra::MethodFFT);
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        // Mid-tone colours around the grey pattern, so no channel saturates on the way back.
        VnImage colour(24, 16, channels, nullptr, 4);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 24; ++x) {
                uchar* p = colour.getData() + y * colour.getStep() + x * channels;
                // The grey level is halved and raised by 70, and each channel is offset from it,
                // so every byte stays between 60 and 217.
                const int g = 70 + grey.getData()[y * grey.getStep() + x] / 2;
                p[0] = uchar(std::clamp(g + 20, 0, 255));
                p[1] = uchar(std::clamp(g - 10, 0, 255));
                p[2] = uchar(std::clamp(g - 5 + x, 0, 255));
                if (channels == 4)
                    p[3] = uchar(x * 10 + y);
            }
        }
        for (int method : {Sievra::MethodFFT, Sievra::MethodLR}) {
            SCOPED_TRACE(method);
            set(5, method);
            bool same = false;
            const VnImage out = run(colour, &same);
            EXPECT_TRUE(same);
            VnImage before = colour, after = out;
            // The check is done in YUV: the luma may change, the two chroma bytes may move by at
            // most 2, and alpha must be unchanged.
            VnRastrel::getInstance(nullptr)->RGBtoYUV(&before);
            VnRastrel::getInstance(nullptr)->RGBtoYUV(&after);
            const Bytes b = bytesOf(before), a = bytesOf(after);
            int lumaChanged = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                const size_t c = i % size_t(channels);
                if (c == 0) {
                    lumaChanged += a[i] != b[i];
                } else if (c < 3) {
                    ASSERT_LE(std::abs(int(a[i]) - int(b[i])), 2) << "byte " << i;
                } else {
                    ASSERT_EQ(a[i], b[i]) << "alpha " << i;
                }
            }
            // More than a quarter of the 384 pixels, that is more than 96, must change luma.
            EXPECT_GT(lumaChanged, 24 * 16 / 4);
        }
    }
}

TEST_F(SievraDeconvolution, GreyFramesChangeInPlaceAndOnlyInTheirRegion)
{
    const VnImage blurred = degaussTestBlurred(degaussTestFrame(30, 20, degaussTestBlocks), Sievra::MethodFFT);
    set(5, Sievra::MethodFFT);
    bool same = false;
    const VnImage whole = run(blurred, &same);
    EXPECT_TRUE(same);
    EXPECT_NE(bytesOf(whole), bytesOf(blurred));

    // A viewport: the region alone, as if it were the frame.
    VnImage viewed = blurred;
    // A 20 x 12 region at (4, 3), well inside the 30 x 20 frame.
    const QRect region(4, 3, 20, 12);
    viewed.setQRoi(region);
    const VnImage out = run(viewed, &same);
    EXPECT_TRUE(same);
    VnImage cut(20, 12, 1, nullptr, 4);
    // cut holds the region's pixels as a frame of its own. The viewport result must equal the
    // result for cut byte for byte.
    VnRastrel::getInstance(nullptr)->copy(&viewed, &cut);
    const VnImage cutOut = run(cut);
    EXPECT_EQ(bytesOf(out, region), bytesOf(cutOut));
    VnImage outside = out;
    // viewed still holds the blurred pixels, because run works on a copy. Pasting its region over
    // out and clearing the ROI must therefore give back the blurred frame, which proves nothing
    // outside the region changed.
    VnRastrel::getInstance(nullptr)->copy(&viewed, &outside);
    outside.setQRoi(QRect());
    EXPECT_EQ(bytesOf(outside), bytesOf(blurred));
}

TEST_F(SievraDeconvolution, AFrameTallerThanTheTransformChangesBelowAsAbove)
{
    // Columns only: every row of the frame is the same, so every row of the result must be too,
    // far below the first 1024 rows as well.
    const VnImage frame = degaussTestBlurred(
        degaussTestFrame(640, 1200, [](int x, int) { return x % 16 < 8 ? 60.0 : 190.0; }), Sievra::MethodFFT);
    for (int method : {Sievra::MethodFFT, Sievra::MethodLR}) {
        SCOPED_TRACE(method);
        set(4, method);
        const VnImage out = run(frame);
        const Bytes top = bytesOf(out, QRect(0, 100, 640, 1));
        EXPECT_NE(top, bytesOf(frame, QRect(0, 100, 640, 1)));
        // Rows on both sides of 1024, down to the last row, must equal row 100, and row 100 must
        // itself differ from the input.
        for (int y : {600, 1023, 1024, 1100, 1199})
            EXPECT_EQ(bytesOf(out, QRect(0, y, 640, 1)), top) << "row " << y;
    }
}

TEST_F(SievraDeconvolution, AnAllBlackFrameStaysBlack)
{
    for (int channels : {1, 3}) {
        for (int method : {Sievra::MethodFFT, Sievra::MethodLR}) {
            SCOPED_TRACE(testing::Message() << channels << " " << method);
            set(15, method);
            // An all-zero frame at the strongest amount must come back all zero, for 1 and 3
            // channels and for both methods.
            const VnImage black = filledImage(17, 9, channels, 0);
            EXPECT_EQ(bytesOf(run(black)), bytesOf(black));
        }
    }
}
