// The float-plane primitives against plain references on small planes.
#include "VnKit.h"
#include "VnRastrel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

namespace {

// A plane filled from aValues, row after row.
template <typename T> VnKit::Plane<T> kitPlane(int aWidth, int aHeight, const std::vector<T>& aValues)
{
    // Plane rows may be padded past aWidth, so each row is copied on its own through row(y) rather
    // than as one block.
    VnKit::Plane<T> plane(aWidth, aHeight);
    for (int y = 0; y < aHeight; ++y)
        std::copy_n(aValues.begin() + y * aWidth, aWidth, plane.row(y));
    return plane;
}

template <typename T> std::vector<T> kitValues(const VnKit::Plane<T>& aPlane)
{
    // Reads only the aWidth values of each row and leaves out any padding, so the result compares
    // equal to plain row-major data.
    std::vector<T> values;
    for (int y = 0; y < aPlane.height(); ++y)
        values.insert(values.end(), aPlane.row(y), aPlane.row(y) + aPlane.width());
    return values;
}

} // namespace

TEST(VnKit, PlanesRoundRowsUpTo32Bytes)
{
    // Each step is width × 4 bytes rounded up to a multiple of 32. One float is 4 bytes, giving
    // 32. Nine floats are 36 bytes, giving 64. 640 floats are 2560 bytes, already a multiple.
    const struct Case
    {
        int width, height, step;
    } cases[] = {{1, 1, 32}, {8, 2, 32}, {9, 3, 64}, {640, 480, 2560}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const VnKit::Plane32f plane(c.width, c.height);
        ASSERT_FALSE(plane.isNull());
        EXPECT_EQ(plane.step(), c.step);
        // The first row is also expected to start on a 64-byte boundary.
        EXPECT_EQ(reinterpret_cast<quintptr>(plane.data()) % 64, 0u);
    }
    EXPECT_TRUE(VnKit::Plane32f(0, 5).isNull());
    EXPECT_TRUE(VnKit::Plane32f(-3, 5).isNull());
    // Zero, negative and 65536 × 65536 sizes all give a null plane instead of an allocation.
    EXPECT_TRUE(VnKit::Plane32f(1 << 16, 1 << 16).isNull());
}

TEST(VnKit, DistanceTransformIsExact)
{
    std::mt19937 random(11);
    const struct Case
    {
        int width, height, zeroPercent;
    } cases[] = {{1, 1, 50}, {7, 1, 20}, {1, 9, 20}, {13, 11, 3}, {31, 17, 10}, {24, 24, 60}, {9, 7, 0}, {6, 5, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.zeroPercent << "%");
        std::vector<uchar> pixels(size_t(c.width * c.height));
        // About zeroPercent of the pixels become 0 and the rest 1 to 255. The 0% and 100% cases
        // give a plane with no zero and one that is all zero.
        for (uchar& p : pixels)
            p = int(random() % 100) < c.zeroPercent ? 0 : uchar(1 + random() % 255);
        const VnKit::Plane8u source = [&] {
            VnKit::Plane8u plane(c.width, c.height);
            for (int y = 0; y < c.height; ++y)
                std::copy_n(pixels.begin() + y * c.width, c.width, plane.row(y));
            return plane;
        }();
        VnKit::Plane32f distances(c.width, c.height);
        VnKit::Buffer buffer;
        // distanceTransform works in a caller-provided scratch buffer sized by
        // distanceTransformBufferSize for the same plane size.
        ASSERT_TRUE(buffer.reserve(size_t(VnKit::distanceTransformBufferSize(distances.size()))));
        ASSERT_EQ(VnKit::distanceTransform(source.data(), source.step(), distances.data(), distances.step(),
                                           distances.size(), buffer.data()),
                  0);
        const bool anyZero = std::count(pixels.begin(), pixels.end(), 0) > 0;
        // Brute-force reference: the smallest squared distance to any zero pixel, then its square
        // root. The transform must equal it exactly, not just closely.
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                qint64 best = -1;
                for (int v = 0; v < c.height; ++v) {
                    for (int u = 0; u < c.width; ++u) {
                        if (pixels[size_t(v * c.width + u)] == 0) {
                            const qint64 d = qint64(u - x) * (u - x) + qint64(v - y) * (v - y);
                            best = best < 0 ? d : std::min(best, d);
                        }
                    }
                }
                // With no zero pixel anywhere, every distance is expected to be width + height,
                // e.g. 9 + 7 = 16 for the 9 × 7 case.
                const float expected = anyZero ? float(std::sqrt(double(best))) : float(c.width + c.height);
                ASSERT_EQ(distances.row(y)[x], expected) << x << "," << y;
            }
        }
    }
}

TEST(VnKit, ReconstructionEqualsIteratedDilationUnderTheMask)
{
    std::mt19937 random(5);
    for (int round = 0; round < 60; ++round) {
        // Sizes from 1 × 1 to 12 × 12, so single rows and single columns come up too.
        const int w = 1 + int(random() % 12), h = 1 + int(random() % 12);
        SCOPED_TRACE(testing::Message() << "round " << round << " " << w << "x" << h);
        std::vector<float> mask(size_t(w * h)), marker(size_t(w * h));
        // Few distinct values, so plateaus and ties are common.
        for (size_t i = 0; i < mask.size(); ++i) {
            mask[i] = float(random() % 6);
            // Markers range from −2 to 6 while the mask only reaches 5, so the starting min clips
            // some markers down to the mask.
            marker[i] = float(int(random() % 9) - 2);
        }
        // Reference: J = min(dilate(J), I) from J = min(marker, mask) until nothing changes.
        std::vector<float> expected(marker.size());
        for (size_t i = 0; i < marker.size(); ++i)
            expected[i] = std::min(marker[i], mask[i]);
        // The 8-neighbour dilation under the mask repeats until a pass changes nothing, which
        // gives the reference's fixed point.
        for (bool changed = true; changed;) {
            changed = false;
            std::vector<float> next = expected;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    float m = expected[size_t(y * w + x)];
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                                m = std::max(m, expected[size_t((y + dy) * w + x + dx)]);
                    next[size_t(y * w + x)] = std::min(m, mask[size_t(y * w + x)]);
                }
            }
            changed = next != expected;
            expected = next;
        }
        const VnKit::Plane32f maskPlane = kitPlane(w, h, mask);
        VnKit::Plane32f markerPlane = kitPlane(w, h, marker);
        VnKit::Buffer buffer;
        ASSERT_TRUE(buffer.reserve(size_t(VnKit::reconstructDilateBufferSize(maskPlane.size()))));
        // reconstructDilate writes its result back into the marker plane, which is why markerPlane
        // is not const and is the plane read afterwards.
        ASSERT_EQ(VnKit::reconstructDilate(maskPlane.data(), maskPlane.step(), markerPlane.data(), markerPlane.step(),
                                           maskPlane.size(), buffer.data()),
                  0);
        ASSERT_EQ(kitValues(markerPlane), expected);
    }
}

TEST(VnKit, LabelsAre4ConnectedAndNeverRunOut)
{
    // Diagonal neighbours are different areas.
    const VnKit::Plane8u diagonal = [] {
        VnKit::Plane8u p(3, 2);
        // 9 sits at (0, 0) and the 7s at (1, 1) and (2, 1). They meet only at a corner, so
        // 4-connectivity gives them labels 1 and 2 in reading order, and the zeros stay 0.
        const uchar values[] = {9, 0, 0, 0, 7, 7};
        for (int y = 0; y < 2; ++y)
            std::copy_n(values + y * 3, 3, p.row(y));
        return p;
    }();
    VnKit::Plane32s labels(3, 2);
    int count = 0;
    ASSERT_EQ(VnKit::labelMarkers(diagonal.data(), diagonal.step(), labels.data(), labels.step(), labels.size(), count),
              0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(kitValues(labels), (std::vector<qint32>{1, 0, 0, 0, 2, 2}));

    // A checkerboard row of 600 single pixels: 600 labels, all different.
    VnKit::Plane8u dots(1199, 1);
    // Nonzero pixels at x = 0, 2, …, 1198 make 600 areas, since no two of them share an edge.
    for (int x = 0; x < 1199; ++x)
        dots.row(0)[x] = x % 2 ? 0 : 255;
    VnKit::Plane32s many(1199, 1);
    ASSERT_EQ(VnKit::labelMarkers(dots.data(), dots.step(), many.data(), many.step(), many.size(), count), 0);
    EXPECT_EQ(count, 600);
    const std::vector<qint32> found = kitValues(many);
    std::set<qint32> distinct(found.begin(), found.end());
    // The 600 labels plus the background's 0 give 601 distinct values.
    EXPECT_EQ(distinct.size(), 601u);
}

TEST(VnKit, WatershedSplitsAFlatReliefBetweenSeeds)
{
    // Two seeds in a flat 11 x 5 relief: a line between them, no line on the region's edge.
    const int w = 11, h = 5;
    VnKit::Plane8u relief(w, h);
    for (int y = 0; y < h; ++y)
        std::fill_n(relief.row(y), w, uchar(0));
    std::vector<qint32> seeds(size_t(w * h), 0);
    // The seeds sit at columns 1 and 9 of row 2, each 4 columns from column 5. On a flat relief,
    // column 5 is where the two regions meet.
    seeds[size_t(2 * w + 1)] = 5;
    seeds[size_t(2 * w + 9)] = 700;
    VnKit::Plane32s markers = kitPlane(w, h, seeds);
    VnKit::Buffer buffer;
    ASSERT_TRUE(buffer.reserve(size_t(VnKit::watershedBufferSize(markers.size()))));
    ASSERT_EQ(
        VnKit::watershed(relief.data(), relief.step(), markers.data(), markers.step(), markers.size(), buffer.data()),
        0);
    for (int y = 0; y < h; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(markers.row(y)[0], 5);
        EXPECT_EQ(markers.row(y)[w - 1], 700);
        // kBorderLabel marks the dividing line, and each row must carry it in the middle column.
        EXPECT_EQ(markers.row(y)[5], VnKit::kBorderLabel);
        // Two positive labels side by side must be equal, so one segment can only give way to the
        // other through the border label.
        for (int x = 0; x + 1 < w; ++x) {
            const qint32 a = markers.row(y)[x], b = markers.row(y)[x + 1];
            if (a > 0 && b > 0) {
                EXPECT_EQ(a, b) << "segments touch at " << x;
            }
        }
    }
}

TEST(VnKit, DeconvolutionTransformsAreSizedFromBothSides)
{
    // The nine weights sum to 1.
    const float kernel[9] = {1 / 16.f, 1 / 8.f, 1 / 16.f, 1 / 8.f, 1 / 4.f, 1 / 8.f, 1 / 16.f, 1 / 8.f, 1 / 16.f};
    const struct Case
    {
        int order;
        QSize region, transform;
    } cases[] = {
        {10, {640, 480}, {1024, 1024}},
        {10, {640, 1200}, {1024, 2048}},
        {10, {1020, 20}, {2048, 1024}}, // the margin does not fit 1024
        {11, {1600, 1200}, {2048, 2048}},
        {12, {2560, 1920}, {4096, 4096}},
        {1, {1, 1}, {8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // transformSize sizes each side on its own. At order 10, 640 × 1200 becomes 1024 × 2048:
        // the short side stays 1024 and only the long side doubles.
        const auto state = VnKit::DeconvFFT::create(kernel, 3, c.order, 0.2f);
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->transformSize(c.region), c.transform);
    }
    // Order 0, a zero fourth argument and an even kernel size of 2 are all refused with a null
    // state, as is a DeconvLR of zero width.
    EXPECT_EQ(VnKit::DeconvFFT::create(kernel, 3, 0, 0.2f), nullptr);
    EXPECT_EQ(VnKit::DeconvFFT::create(kernel, 3, 10, 0.0f), nullptr);
    EXPECT_EQ(VnKit::DeconvFFT::create(kernel, 2, 10, 0.2f), nullptr);
    EXPECT_EQ(VnKit::DeconvLR::create(kernel, 3, QSize(0, 4), 0.0001f), nullptr);
}

TEST(VnKit, OperationsRefuseWhatDoesNotFit)
{
    const float kernel[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    VnKit::Plane32f a(16, 4), b(16, 4);
    const auto lr = VnKit::DeconvLR::create(kernel, 3, QSize(8, 4), 0.0001f);
    ASSERT_NE(lr, nullptr);
    // The state was created for 8 × 4, so a 9 × 4 call reports a size mismatch rather than a bad
    // argument.
    EXPECT_EQ(lr->apply(a.data(), a.step(), b.data(), b.step(), QSize(9, 4), 2), VnRastrel::StsSizeMismatch);
    // Passing the same plane as input and output is refused.
    EXPECT_EQ(lr->apply(a.data(), a.step(), a.data(), a.step(), QSize(8, 4), 2), VnRastrel::StsBadArgument);
    // A 16-byte step cannot hold a row of 8 floats (32 bytes).
    EXPECT_EQ(lr->apply(a.data(), 16, b.data(), b.step(), QSize(8, 4), 2), VnRastrel::StsBadArgument);
    float m = 0;
    EXPECT_EQ(VnKit::max(nullptr, 32, QSize(8, 4), m), VnRastrel::StsBadArgument);
    EXPECT_EQ(VnKit::subC(a.data(), a.step(), 1.0f, a.data(), a.step(), QSize(0, 4)), VnRastrel::StsBadArgument);
    // A 30-byte step is refused even though it covers 7 floats (28 bytes).
    EXPECT_EQ(VnKit::sub(a.data(), 30, b.data(), b.step(), QSize(7, 4)), VnRastrel::StsBadArgument);
    // 17 floats need 68 bytes, more than the 64-byte step.
    EXPECT_EQ(VnKit::sub(a.data(), 64, b.data(), b.step(), QSize(17, 4)), VnRastrel::StsBadArgument);
    // A 65536 × 65536 plane, the size the Plane constructor turns down, gets a scratch size of 0.
    EXPECT_EQ(VnKit::distanceTransformBufferSize(QSize(1 << 16, 1 << 16)), 0);
}

TEST(VnKit, PlaneArithmetic)
{
    VnKit::Plane32f a = kitPlane(3, 2, std::vector<float>{1, 5, 3, -2, 4, 4.5f});
    const VnKit::Plane32f b = kitPlane(3, 2, std::vector<float>{1, 1, 1, 1, 1, 1});
    float m = 0;
    ASSERT_EQ(VnKit::max(a.data(), a.step(), a.size(), m), 0);
    EXPECT_EQ(m, 5.0f);
    // Below, not at: 4 stays.
    ASSERT_EQ(VnKit::thresholdLTVal(a.data(), a.step(), a.size(), 4.0f, 0.0f), 0);
    // 1, 3 and −2 are under 4 and become 0; 5 and 4.5 are kept.
    EXPECT_EQ(kitValues(a), (std::vector<float>{0, 5, 0, 0, 4, 4.5f}));
    ASSERT_EQ(VnKit::subC(a.data(), a.step(), 0.5f, a.data(), a.step(), a.size()), 0);
    // sub(b, a) stores a − b into a. After subtracting 0.5 the plane is {−0.5, 4.5, −0.5, −0.5,
    // 3.5, 4}, and taking 1 off each value gives the expected row.
    ASSERT_EQ(VnKit::sub(b.data(), b.step(), a.data(), a.step(), a.size()), 0);
    EXPECT_EQ(kitValues(a), (std::vector<float>{-1.5f, 3.5f, -1.5f, -1.5f, 2.5f, 3.0f}));
}
