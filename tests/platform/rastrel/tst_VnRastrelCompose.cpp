// Pattern search and seam ramps on small images whose answer is known by construction.
#include "RastrelTestImages.h"
#include "VnRastrel.h"
#include "VnWorldSpecimen.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>

using namespace RastrelTest;

namespace RastrelComposeTest {

VnRastrel* lib()
{
    // Every test in this file reaches the library through this accessor.
    return VnRastrel::getInstance(nullptr);
}

VnImage noiseImage(int aWidth, int aHeight, unsigned aSeed)
{
    // Seeding with aSeed makes each noise image repeat exactly. uchar keeps the low byte of each
    // draw.
    std::mt19937 random(aSeed);
    Bytes px(size_t(aWidth) * size_t(aHeight));
    for (uchar& b : px)
        b = uchar(random());
    return makeImage(aWidth, aHeight, 1, px);
}

VnImage cropOf(const VnImage& anImage, QRect aRect, bool anInverted = false)
{
    // Copies the pixels of aRect into a new image with the same channel count. When anInverted is
    // set, each byte becomes 255 - b.
    Bytes px = bytesOf(anImage, aRect);
    if (anInverted)
        for (uchar& b : px)
            b = uchar(255 - b);
    return makeImage(aRect.width(), aRect.height(), anImage.getChannelNum(), px);
}

// A ramp along x: every window that is not flat rises to the right.
VnImage xRamp(int aWidth, int aHeight)
{
    Bytes px;
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            px.push_back(uchar(x * 9));
    return makeImage(aWidth, aHeight, 1, px);
}

TEST(RastrelFindPattern, FindsACutOutPatchAtItsOffsetAlsoInsideARegion)
{
    const VnImage image = noiseImage(24, 18, 7);
    const VnImage patch = cropOf(image, QRect(7, 9, 6, 5));
    struct Case
    {
        QRect roi;
        QPoint expected;
    } cases[] = {{QRect(), QPoint(7, 9)}, {QRect(3, 2, 18, 14), QPoint(4, 7)}, {QRect(7, 9, 6, 5), QPoint(0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "roi " << c.roi.x() << "," << c.roi.y() << " " << c.roi.width());
        VnImage searched = image;
        // A null QRect leaves the whole image to be searched.
        if (!c.roi.isNull())
            searched.setQRoi(c.roi);
        // These start values lie outside every valid answer, so a call that fails to write them is
        // caught.
        QPoint at(-1, -1);
        float score = -2.0f;
        ASSERT_EQ(lib()->findPattern(&searched, &patch, VnRastrel::MatchZeroMeanNormed, at, score), 0);
        EXPECT_EQ(at, c.expected);
        // The exact patch must score between 0.99 and 1 on the zero-mean normalised scale.
        EXPECT_GE(score, 0.99f);
        EXPECT_LE(score, 1.0f);
    }
}

TEST(RastrelFindPattern, SquareDifferenceAndCrossCorrelationScoreOnTheirOwnScales)
{
    // A bright patch on black: both methods must find it, the square difference scoring 0 and the
    // cross-correlation 1 at the match; black windows carry no number and must not win.
    Bytes px(size_t(16) * 12, 0);
    for (int y = 5; y < 9; ++y)
        for (int x = 9; x < 13; ++x)
            px[size_t(y) * 16 + size_t(x)] = uchar(100 + 20 * (x - 9) + 5 * (y - 5));
    const VnImage image = makeImage(16, 12, 1, px);
    const VnImage patch = cropOf(image, QRect(8, 4, 6, 6));
    const VnImage black = filledImage(6, 6, 1, 0);
    struct Case
    {
        const char* name;
        int method;
        const VnImage* pattern;
        QPoint expected;
        float low, high;
    } cases[] = {
        {"square difference", VnRastrel::MatchSquareDiffNormed, &patch, QPoint(8, 4), 0.0f, 0.001f},
        {"cross correlation", VnRastrel::MatchCrossNormed, &patch, QPoint(8, 4), 0.999f, 1.0f},
        // A black pattern is no number against any window: the worst of each scale.
        {"square difference, black pattern", VnRastrel::MatchSquareDiffNormed, &black, QPoint(0, 0), 1.0f, 1.0f},
        {"cross correlation, black pattern", VnRastrel::MatchCrossNormed, &black, QPoint(0, 0), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint at(-1, -1);
        float score = -5.0f;
        ASSERT_EQ(lib()->findPattern(&image, c.pattern, c.method, at, score), 0);
        EXPECT_EQ(at, c.expected);
        EXPECT_GE(score, c.low);
        EXPECT_LE(score, c.high);
    }
}

TEST(RastrelFindPattern, AnInvertedOrFlatPatternFindsNoLikeness)
{
    const VnImage ramp = xRamp(20, 6);
    const VnImage inverted = cropOf(ramp, QRect(5, 1, 6, 4), true);
    const VnImage flatPatch = filledImage(5, 4, 1, 90);
    const VnImage flatImage = filledImage(20, 6, 1, 90);
    const VnImage texture = noiseImage(5, 4, 3);
    struct Case
    {
        const char* name;
        const VnImage* image;
        const VnImage* pattern;
        float low, high;
    } cases[] = {
        {"inverted ramp", &ramp, &inverted, -1.0f, 0.0f},
        {"flat pattern", &ramp, &flatPatch, 0.0f, 0.0f},
        {"flat image", &flatImage, &texture, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint at;
        float score = 5.0f;
        ASSERT_EQ(lib()->findPattern(c.image, c.pattern, VnRastrel::MatchZeroMeanNormed, at, score), 0);
        EXPECT_GE(score, c.low);
        EXPECT_LE(score, c.high);
    }
}

// What findPattern must answer, window by window: OpenCV's correlation, except that a window
// of one grey value (the only flat kind in eight bits) scores 0; the first best in rows wins.
struct Expected
{
    QPoint at;
    // -2 lies below every clamped score, so the first window always replaces it.
    float score = -2.0f;
};

Expected expectedMatch(const cv::Mat& anImage, const cv::Mat& aPattern)
{
    cv::Mat raw;
    // This gives the raw normalised correlation coefficient for each window position, without the
    // flat-window rule.
    cv::matchTemplate(anImage, aPattern, raw, cv::TM_CCOEFF_NORMED);
    Expected e;
    for (int y = 0; y < raw.rows; ++y)
        for (int x = 0; x < raw.cols; ++x) {
            const cv::Mat window = anImage(cv::Rect(x, y, aPattern.cols, aPattern.rows));
            double low = 0.0, high = 0.0;
            cv::minMaxLoc(window, &low, &high);
            // Scores that are not finite count as 0, and finite ones are clamped into [-1, 1].
            const float value =
                std::isfinite(raw.at<float>(y, x)) ? std::clamp(raw.at<float>(y, x), -1.0f, 1.0f) : 0.0f;
            // A window whose minimum equals its maximum is flat and scores 0, whatever OpenCV
            // returned.
            const float score = low == high ? 0.0f : value;
            // The strict comparison keeps the first best window in row order when scores tie.
            if (score > e.score) {
                e.score = score;
                e.at = QPoint(x, y);
            }
        }
    return e;
}

TEST(RastrelFindPattern, FlatWindowsNeverWinWhereverTheyLie)
{
    // Tiles of one grey value with scattered noise, searched for noise cut out of them (found or
    // not), an inverted cut (nothing above 0) and pure noise: the flat tiles meet every kind of
    // answer, from a clear find to none at all.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        const int w = 40, h = 30;
        Bytes px(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[size_t(y * w + x)] = uchar((x / 10 + y / 10) % 3 * 60 + 30);
        // Between 0 and 125 specks are scattered, depending on the seed, so some seeds leave tiles
        // perfectly flat.
        for (int speck = 0; speck < int(seed % 6) * 25; ++speck)
            px[size_t(random() % px.size())] = uchar(random());
        const VnImage image = makeImage(w, h, 1, px);
        // Patterns range from 3 to 7 pixels wide and 2 to 5 high.
        const int pw = 3 + int(seed % 5), ph = 2 + int(seed % 4);
        // The cut's corner is chosen so the whole cut stays inside the 40 x 30 image.
        const QRect cut(int(random() % unsigned(w - pw)), int(random() % unsigned(h - ph)), pw, ph);
        const VnImage patterns[] = {cropOf(image, cut), cropOf(image, cut, true), noiseImage(pw, ph, seed)};
        for (const VnImage& pattern : patterns) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " pattern " << (&pattern - patterns));
            // These matrices wrap the library's own pixel buffers using their row steps, so OpenCV
            // reads the same bytes that findPattern reads.
            const cv::Mat imageMat(h, w, CV_8UC1, const_cast<uchar*>(image.getData()), size_t(image.getStep()));
            const cv::Mat patternMat(ph, pw, CV_8UC1, const_cast<uchar*>(pattern.getData()), size_t(pattern.getStep()));
            double low = 0.0, high = 0.0;
            cv::minMaxLoc(patternMat, &low, &high);
            // A flat pattern has no correlation to compare, so it is skipped.
            if (low == high)
                continue;
            const Expected e = expectedMatch(imageMat, patternMat);
            QPoint at(-1, -1);
            float score = 5.0f;
            ASSERT_EQ(lib()->findPattern(&image, &pattern, VnRastrel::MatchZeroMeanNormed, at, score), 0);
            EXPECT_EQ(at, e.at);
            // The score must equal the reference score exactly, not just approximately.
            EXPECT_EQ(score, e.score);
        }
    }
}

TEST(RastrelFindPattern, RefusesWhatItCannotCompare)
{
    const VnImage grey = noiseImage(10, 8, 1);
    const VnImage small = noiseImage(4, 3, 2);
    const VnImage colour = filledImage(10, 8, 3, 5);
    const VnImage empty;
    struct Case
    {
        const char* name;
        const VnImage* image;
        const VnImage* pattern;
        int method;
        int status;
    } cases[] = {
        {"unknown method", &grey, &small, 3, VnRastrel::StsUnsupported},
        {"negative method", &grey, &small, -1, VnRastrel::StsUnsupported},
        {"square difference on colour", &colour, &small, 0, VnRastrel::StsChannelMismatch},
        {"cross correlation, pattern larger", &small, &grey, 1, VnRastrel::StsSizeMismatch},
        {"colour image", &colour, &small, 2, VnRastrel::StsChannelMismatch},
        {"pattern larger", &small, &grey, 2, VnRastrel::StsSizeMismatch},
        {"no pixels", &empty, &small, 2, VnRastrel::StsNullImage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint at(3, 4);
        float score = 0.5f;
        EXPECT_EQ(lib()->findPattern(c.image, c.pattern, c.method, at, score), c.status);
        // On refusal, both outputs must keep their start values.
        EXPECT_EQ(at, QPoint(3, 4));
        EXPECT_EQ(score, 0.5f);
    }
}

TEST(RastrelFindStitchPoint, RecoversTheShiftOfOverlappingTiles)
{
    // Tiles of 80 x 60 cut from one textured scene, the second moved off its nominal place by one
    // pixel along and one across, as a stage that does not quite reach its target.
    const int w = 80, h = 60;
    const VnImage scene = noiseImage(3 * w, 3 * h, 11);
    const QPoint previousAt(w, h);
    for (const int side : {VnRastrel::StitchTop, VnRastrel::StitchLeft, VnRastrel::StitchRight})
        for (const int percent : {5, 10, 20, 40}) {
            SCOPED_TRACE(testing::Message() << "side " << side << ", overlap " << percent << " %");
            QPoint expected;
            // The offset is that of the current tile relative to the previous one. For example,
            // with top, h 60 and 20 %, the overlap is 12 rows, so y = 60 - 12 - 1 = 47 and x = 1.
            if (side == VnRastrel::StitchTop)
                expected = QPoint(1, h - int(std::lround(h * percent / 100.0)) - 1);
            else if (side == VnRastrel::StitchLeft)
                expected = QPoint(w - int(std::lround(w * percent / 100.0)) - 1, -1);
            else
                expected = QPoint(-(w - int(std::lround(w * percent / 100.0))) + 1, 1);
            const VnImage previous = cropOf(scene, QRect(previousAt, QSize(w, h)));
            // A 240 x 180 scene with the previous tile at (80, 60) leaves room for every offset
            // above.
            const VnImage current = cropOf(scene, QRect(previousAt + expected, QSize(w, h)));
            QPoint point(-999, -999);
            ASSERT_EQ(lib()->findStitchPoint(&previous, &current, side, percent, point), 0);
            EXPECT_EQ(point, expected);
        }
}

TEST(RastrelFindStitchPoint, ComparesColourTilesAsGreyAndRefusesBadArguments)
{
    const VnImage scene = noiseImage(70, 30, 5);
    VnImage previous = cropOf(scene, QRect(0, 0, 40, 30)), current = cropOf(scene, QRect(30, 0, 40, 30));
    lib()->convertChannelNum(&previous, 3);
    lib()->convertChannelNum(&current, 3);
    QPoint point;
    // The tiles share 10 of their 40 columns, which is 25 %, and the second tile starts 30 columns
    // on. The expected point is therefore (30, 0).
    ASSERT_EQ(lib()->findStitchPoint(&previous, &current, VnRastrel::StitchLeft, 25, point), 0);
    EXPECT_EQ(point, QPoint(30, 0));

    const VnImage other = noiseImage(30, 30, 6);
    struct Case
    {
        const char* name;
        const VnImage* current;
        int side, percent, status;
    } cases[] = {
        {"other size", &other, 4, 25, VnRastrel::StsSizeMismatch},
        {"unknown side", &current, 2, 25, VnRastrel::StsBadArgument},
        {"no overlap", &current, 4, 0, VnRastrel::StsBadArgument},
        {"whole tile", &current, 4, 100, VnRastrel::StsBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPoint untouched(7, 7);
        EXPECT_EQ(lib()->findStitchPoint(&previous, c.current, c.side, c.percent, untouched), c.status);
        // On refusal, the point must keep its start value.
        EXPECT_EQ(untouched, QPoint(7, 7));
    }
}

TEST(RastrelPaintGradient, RampsRunFromEdgeToEdge)
{
    struct Case
    {
        const char* name;
        int w, h, direction;
        bool fromRight;
        uchar from, to;
        Bytes expected;
    } cases[] = {
        {"along x", 5, 1, VnRastrel::GradientRight, false, 0, 255, {0, 64, 128, 191, 255}},
        {"along x from the right", 5, 1, VnRastrel::GradientRight, true, 0, 255, {255, 191, 128, 64, 0}},
        {"falling along y", 1, 4, VnRastrel::GradientDown, false, 255, 0, {255, 170, 85, 0}},
        {"one pixel", 1, 1, VnRastrel::GradientRight, false, 0, 255, {128}},
        {"corner", 3, 3, VnRastrel::GradientCorner, false, 0, 200, {0, 0, 0, 0, 100, 100, 0, 100, 200}},
        {"corner from the right", 3, 2, VnRastrel::GradientCorner, true, 0, 200, {0, 0, 0, 200, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill value 7 never appears in any expected result, so a pixel the ramp misses shows
        // up.
        VnImage image = filledImage(c.w, c.h, 1, 7);
        ASSERT_EQ(lib()->paintGradient(&image, c.from, c.to, c.direction, c.fromRight, 0), 0);
        EXPECT_EQ(bytesOf(image), c.expected);
    }
}

// The seam mask of a tile of w x h whose bands overlap neighbours: flags 4 left band, 8 right
// band, 1 top band, painted in the order the scan composes them (the corner last).
VnImage seamMask(int aW, int aH, int aFlags, int aBandW, int aBandH)
{
    // The mask starts full at 255; each band then ramps from 0 at the tile edge up to 255.
    VnImage mask = filledImage(aW, aH, 1, 255);
    auto paint = [&](QRect aRegion, uchar aFrom, uchar aTo, int aDirection, bool aFromRight, int aSecond) {
        // Each paint is confined to its band by setting the inner region first.
        mask.setInnerRoi(aRegion.x(), aRegion.y(), aRegion.width(), aRegion.height());
        EXPECT_EQ(lib()->paintGradient(&mask, aFrom, aTo, aDirection, aFromRight, aSecond), 0);
    };
    if (aFlags & 4)
        paint(QRect(0, 0, aBandW, aH), 0, 255, 1, false, 2);
    if (aFlags & 8)
        paint(QRect(aW - aBandW, 0, aBandW, aH), 255, 0, 1, false, 2);
    if (aFlags & 1)
        paint(QRect(0, 0, aW, aBandH), 0, 255, 0, false, 2);
    // Flags 5 (left and top) and 9 (right and top) repaint the shared corner last, so the two
    // bands meet without a step.
    if (aFlags == 5)
        paint(QRect(0, 0, aBandW, aBandH), 0, 255, 2, false, 2);
    if (aFlags == 9)
        paint(QRect(aW - aBandW, 0, aBandW, aBandH), 0, 255, 2, true, 0);
    // The whole tile is made the region again, so pixel (0, 0) from getData is the tile's corner.
    mask.setQRoi(QRect(0, 0, aW, aH));
    return mask;
}

TEST(RastrelPaintGradient, SeamBandsAreZeroOutsideFullInsideAndMeetWithoutAStep)
{
    const int w = 12, h = 9, bandW = 4, bandH = 4;
    for (const int flags : {4, 8, 1, 5, 9}) {
        SCOPED_TRACE(testing::Message() << "flags " << flags);
        const VnImage mask = seamMask(w, h, flags, bandW, bandH);
        auto at = [&](int x, int y) { return int(mask.getData()[y * mask.getStep() + x]); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The outermost column or row of each flagged band must be 0.
                const bool outer = ((flags & 4) && x == 0) || ((flags & 8) && x == w - 1) || ((flags & 1) && y == 0);
                const bool inBand =
                    ((flags & 4) && x < bandW) || ((flags & 8) && x >= w - bandW) || ((flags & 1) && y < bandH);
                // Band interiors are judged only by the step limit below; pixels outside every
                // band must stay 255.
                if (outer) {
                    EXPECT_EQ(at(x, y), 0) << x << "," << y;
                } else if (!inBand) {
                    EXPECT_EQ(at(x, y), 255) << x << "," << y;
                }
                // One ramp step is 85 here; a seam drawn twice or a corner out of line shows as more.
                if (x + 1 < w) {
                    // A 4-pixel band ramping from 0 to 255 rises by 85 per pixel, so any larger
                    // jump between neighbours fails.
                    EXPECT_LE(std::abs(at(x + 1, y) - at(x, y)), 85) << x << "," << y;
                }
                if (y + 1 < h) {
                    EXPECT_LE(std::abs(at(x, y + 1) - at(x, y)), 85) << x << "," << y;
                }
            }
    }
}

TEST(RastrelBlur, KeepsAConstantImageConstant)
{
    for (const int size : {2, 3, 5}) {
        SCOPED_TRACE(size);
        VnImage image = filledImage(7, 5, 3, 131);
        ASSERT_EQ(lib()->blur(&image, size), 0);
        // Every pixel is compared, borders included, so edge handling must also keep the value
        // 131.
        EXPECT_EQ(bytesOf(image), Bytes(7 * 5 * 3, 131));
    }
}

// A bracket of a known scene: radiance per pixel and channel, recorded at times 1/4, 1 and 4
// through the library's response with 8-bit clipping.
struct Bracket
{
    int w, h;
    // Holds three floats per pixel, in the same order as the exposure bytes.
    std::vector<float> radiance;
    VnImage exposures[3];
};

Bracket bracketOf(int aWidth, int aHeight, std::vector<float> aRadiance)
{
    Bracket b{aWidth, aHeight, std::move(aRadiance), {}};
    const float times[3] = {0.25f, 1.0f, 4.0f};
    for (int k = 0; k < 3; ++k) {
        Bytes px;
        for (const float e : b.radiance)
            px.push_back(
                uchar(std::lround(255.0f * std::pow(std::min(1.0f, e * times[k]), 1.0f / VnRastrel::kResponseGamma))));
        b.exposures[k] = makeImage(aWidth, aHeight, 3, px);
    }
    return b;
}

// Four decades of radiance at random, as a lit specimen beside dark background shows.
Bracket renderBracket(int aWidth, int aHeight, unsigned aSeed)
{
    std::mt19937 random(aSeed);
    // Exponents from -3 to 1 give radiance from 0.001 to 10.
    std::uniform_real_distribution<float> decades(-3.0f, 1.0f);
    std::vector<float> radiance;
    for (int i = 0; i < aWidth * aHeight * 3; ++i)
        radiance.push_back(std::pow(10.0f, decades(random)));
    return bracketOf(aWidth, aHeight, std::move(radiance));
}

// The device world's stained tissue under a lamp twice as bright as the middle exposure takes.
Bracket specimenBracket(int aWidth, int aHeight)
{
    VnWorldField field;
    field.width = aWidth;
    field.height = aHeight;
    std::vector<quint16> samples(size_t(aWidth) * size_t(aHeight) * 3);
    VnWorldSpecimen().render(field, samples.data(), aWidth * 3);
    std::vector<float> radiance;
    for (const quint16 s : samples)
        radiance.push_back(2.0f * float(s) / 65535.0f);
    return bracketOf(aWidth, aHeight, std::move(radiance));
}

float quantile(std::vector<float> aValues, double aQ)
{
    std::sort(aValues.begin(), aValues.end());
    // Takes the element at index floor(q * (n - 1)) after sorting. For example, with 101 values, q
    // 0.95 picks index 95.
    return aValues[size_t(aQ * double(aValues.size() - 1))];
}

TEST(RastrelToneMapping, MergesABracketBackToItsRadiance)
{
    struct Case
    {
        const char* name;
        Bracket bracket;
    } cases[] = {{"four decades", renderBracket(40, 30, 21)}, {"specimen", specimenBracket(48, 32)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bracket& b = c.bracket;
        std::vector<float> merged;
        ASSERT_EQ(lib()->mergeRadiance(&b.exposures[0], &b.exposures[1], &b.exposures[2], merged), 0);
        ASSERT_EQ(merged.size(), b.radiance.size());
        std::vector<float> errors;
        for (size_t i = 0; i < merged.size(); ++i) {
            const float e = b.radiance[i];
            // A value is skipped when even the shortest exposure clips it, or when even the
            // longest exposure records 2 or less. No exposure measures such values.
            const bool clippedInAll = e * 0.25f >= 1.0f || std::lround(255.0f * std::pow(e * 4.0f, 1.0f / 2.2f)) <= 2;
            if (!clippedInAll)
                errors.push_back(std::abs(merged[i] - e) / e);
        }
        // More than half of all values must be measurable, so that the quantiles mean something.
        ASSERT_GT(errors.size(), merged.size() / 2);
        // The median relative error must be at most 3 %, and the 95th percentile at most 8 %.
        EXPECT_LE(quantile(errors, 0.5), 0.03f);
        EXPECT_LE(quantile(errors, 0.95), 0.08f);
    }
}

TEST(RastrelToneMapping, GivesOnePictureWhateverTheOrderOfTheBracket)
{
    const Bracket b = renderBracket(9, 5, 4);
    const VnImage* e[3] = {&b.exposures[0], &b.exposures[1], &b.exposures[2]};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    // The caller owns the returned image; a null result means the bracket was refused.
    std::unique_ptr<VnImage> first(lib()->applyToneMapping(e[0], e[1], e[2], 4.0f, 2.2f, 0.0f));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getWidth(), 9);
    EXPECT_EQ(first->getHeight(), 5);
    for (const auto& o : orders) {
        SCOPED_TRACE(testing::Message() << o[0] << o[1] << o[2]);
        std::unique_ptr<VnImage> result(lib()->applyToneMapping(e[o[0]], e[o[1]], e[o[2]], 4.0f, 2.2f, 0.0f));
        ASSERT_TRUE(result);
        // All six orders of the same three exposures must give identical bytes.
        EXPECT_EQ(bytesOf(*result), bytesOf(*first));
    }
}

TEST(RastrelToneMapping, APureRedBracketStaysRed)
{
    Bytes px[3];
    const int values[3][4] = {{0, 10, 40, 90}, {20, 60, 150, 250}, {80, 170, 255, 255}};
    for (int k = 0; k < 3; ++k)
        for (const int v : values[k])
            px[k].insert(px[k].end(), {uchar(v), 0, 0});
    const VnImage e0 = makeImage(4, 1, 3, px[0]), e1 = makeImage(4, 1, 3, px[1]), e2 = makeImage(4, 1, 3, px[2]);
    for (const float saturation : {2.0f, 4.0f, 6.0f}) {
        SCOPED_TRACE(saturation);
        // The exposures are passed out of brightness order on purpose.
        std::unique_ptr<VnImage> result(lib()->applyToneMapping(&e2, &e0, &e1, saturation, 2.2f, 0.0f));
        ASSERT_TRUE(result);
        const Bytes out = bytesOf(*result);
        for (int x = 0; x < 4; ++x) {
            // Red must stay more than twice green, and green must equal blue, so no hue is
            // introduced into a pure red input.
            EXPECT_GT(out[size_t(x * 3)], 2 * out[size_t(x * 3 + 1)]) << x;
            EXPECT_EQ(out[size_t(x * 3 + 1)], out[size_t(x * 3 + 2)]) << x;
        }
    }
}

TEST(RastrelToneMapping, GivesNothingForAnIncompleteOrMismatchedBracket)
{
    const VnImage good = filledImage(6, 4, 3, 100), grey = filledImage(6, 4, 1, 100);
    const VnImage smaller = filledImage(5, 4, 3, 100), empty;
    struct Case
    {
        const char* name;
        const VnImage *a, *b, *c;
        float gamma;
    } cases[] = {
        {"missing", &good, nullptr, &good, 2.2f},
        {"no pixels", &empty, &good, &good, 2.2f},
        {"grey", &good, &grey, &good, 2.2f},
        {"first smaller", &smaller, &good, &good, 2.2f},
        {"last smaller", &good, &good, &smaller, 2.2f},
        {"gamma 0", &good, &good, &good, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VnImage> result(lib()->applyToneMapping(c.a, c.b, c.c, 4.0f, c.gamma, 0.0f));
        // Each case in the table must return no image: a missing exposure, no pixels, one channel,
        // mismatched sizes or a gamma of 0.
        EXPECT_FALSE(result);
    }
}

} // namespace RastrelComposeTest
