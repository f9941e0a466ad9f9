// The object separation filter: touching discs split into regions, filled or as borders.
#include "SfImageFilterDistance.h"
#include "SievraTestSupport.h"
#include "VnImageFilter.h"
#include "VnRastrel.h"

#include <QPoint>

#include <climits>

#include <memory>
#include <set>
#include <vector>

using namespace RastrelTest;
using namespace SievraTest;

namespace {

struct SeparationDisc
{
    QPoint centre;
    int radius;
};

// Discs of aValue on black, aChannels channels (colour discs in every channel).
VnImage separationFrame(int aWidth, int aHeight, const std::vector<SeparationDisc>& aDiscs, uchar aValue = 255,
                        int aChannels = 1)
{
    VnImage image = filledImage(aWidth, aHeight, aChannels, 0);
    for (const SeparationDisc& d : aDiscs) {
        for (int y = d.centre.y() - d.radius; y <= d.centre.y() + d.radius; ++y) {
            for (int x = d.centre.x() - d.radius; x <= d.centre.x() + d.radius; ++x) {
                const int dx = x - d.centre.x(), dy = y - d.centre.y();
                if (x >= 0 && y >= 0 && x < aWidth && y < aHeight && dx * dx + dy * dy <= d.radius * d.radius)
                    std::fill_n(image.getData() + y * image.getStep() + x * aChannels, aChannels, aValue);
            }
        }
    }
    return image;
}

// The 4-connected areas of white (255) pixels.
int separationRegions(const VnImage& anImage)
{
    const int w = anImage.getWidth(), h = anImage.getHeight();
    std::vector<int> seen(size_t(w * h), 0);
    int count = 0;
    for (int start = 0; start < w * h; ++start) {
        if (seen[size_t(start)] || anImage.getData()[(start / w) * anImage.getStep() + start % w] != 255)
            continue;
        ++count;
        std::vector<int> stack{start};
        seen[size_t(start)] = 1;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            const QPoint next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
            for (const QPoint& q : next) {
                const int i = q.y() * w + q.x();
                if (q.x() >= 0 && q.y() >= 0 && q.x() < w && q.y() < h && !seen[size_t(i)] &&
                    anImage.getData()[q.y() * anImage.getStep() + q.x()] == 255) {
                    seen[size_t(i)] = 1;
                    stack.push_back(i);
                }
            }
        }
    }
    return count;
}

std::set<uchar> separationValues(const VnImage& anImage)
{
    const Bytes bytes = bytesOf(anImage);
    return std::set<uchar>(bytes.begin(), bytes.end());
}

// Two discs of radius 10 whose centres are 18 apart: they overlap in a narrow neck around x = 29.
const std::vector<SeparationDisc> kSeparationPair{{{20, 20}, 10}, {{38, 20}, 10}};

class SievraSeparation : public SievraFixture
{
protected:
    void SetUp() override
    {
        SievraFixture::SetUp();
        theIndex = addFilter(ObjectSeparationFilterType);
    }

    void set(int aType, int aDetails)
    {
        setValue(ObjectSeparationFilterType, theIndex, "Type", aType);
        setValue(ObjectSeparationFilterType, theIndex, "Det", aDetails);
    }

    SfImageFilterDistance* filter() const
    {
        return dynamic_cast<SfImageFilterDistance*>(imageFilter(ObjectSeparationFilterType, theIndex));
    }

    // A copy of anInput through the filter; the result must be a new one-channel image of the
    // input's size (the input was deleted: AddressSanitizer sees a leak otherwise).
    VnImage run(const VnImage& anInput)
    {
        auto* in = new VnImage(anInput);
        std::unique_ptr<VnImage> out(filter()->processImage(in, 0));
        EXPECT_NE(out.get(), in);
        if (out.get() == in) {
            out.release();
            return *in;
        }
        EXPECT_EQ(out->getChannelNum(), 1);
        EXPECT_EQ(out->getWidth(), anInput.getWidth());
        EXPECT_EQ(out->getHeight(), anInput.getHeight());
        return *out;
    }

    int theIndex = 0;
};

} // namespace

TEST_F(SievraSeparation, TwoOverlappingDiscsBecomeTwoRegions)
{
    const VnImage frame = separationFrame(56, 40, kSeparationPair);
    set(Sievra::TypeFilled, 10);
    const VnImage filled = run(frame);
    EXPECT_EQ(separationValues(filled), (std::set<uchar>{0, 255}));
    EXPECT_EQ(separationRegions(filled), 2);
    // The neck is cut by black; the centres stay white, the background black.
    EXPECT_EQ(filled.getData()[20 * filled.getStep() + 29], 0);
    EXPECT_EQ(filled.getData()[20 * filled.getStep() + 20], 255);
    EXPECT_EQ(filled.getData()[20 * filled.getStep() + 38], 255);
    EXPECT_EQ(filled.getData()[2 * filled.getStep() + 2], 0);

    set(Sievra::TypeBorders, 10);
    const VnImage borders = run(frame);
    EXPECT_EQ(separationValues(borders), (std::set<uchar>{0, 255}));
    // The line through the neck is white, the insides black.
    EXPECT_EQ(borders.getData()[20 * borders.getStep() + 29], 255);
    EXPECT_EQ(borders.getData()[20 * borders.getStep() + 20], 0);
    // Every white pixel of the borders is black in the filled result, and no pixel is white in both.
    const Bytes b = bytesOf(borders), f = bytesOf(filled);
    for (size_t i = 0; i < b.size(); ++i)
        ASSERT_FALSE(b[i] == 255 && f[i] == 255) << i;
}

TEST_F(SievraSeparation, TheLevelOfDetailDecidesTheSplit)
{
    const VnImage frame = separationFrame(56, 40, kSeparationPair);
    const struct Case
    {
        int details, regions;
    } cases[] = {
        {10, 2},
        {30, 2},
        {100, 2},
        // t beyond the highest peak: one marker for everything, nothing split.
        {1, 1},
        {2, 1},
        // Stored below 1: counts as 1.
        {0, 1},
        {-7, 1},
        {INT_MIN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        set(Sievra::TypeFilled, c.details);
        EXPECT_EQ(separationRegions(run(frame)), c.regions);
    }
}

TEST_F(SievraSeparation, FourHundredPairsAreAllSplit)
{
    // Far more objects than 8-bit labels could tell apart.
    std::vector<SeparationDisc> discs;
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            const QPoint corner(column * 30, row * 16);
            discs.push_back({corner + QPoint(8, 8), 6});
            discs.push_back({corner + QPoint(20, 8), 6});
        }
    }
    const VnImage frame = separationFrame(600, 320, discs);
    set(Sievra::TypeFilled, 10);
    EXPECT_EQ(separationRegions(run(frame)), 800);
}

TEST_F(SievraSeparation, GreyAndColourObjectsSplitAsWhiteOnes)
{
    set(Sievra::TypeFilled, 10);
    const Bytes white = bytesOf(run(separationFrame(56, 40, kSeparationPair)));
    EXPECT_EQ(bytesOf(run(separationFrame(56, 40, kSeparationPair, 200))), white);
    EXPECT_EQ(bytesOf(run(separationFrame(56, 40, kSeparationPair, 1))), white);
    EXPECT_EQ(bytesOf(run(separationFrame(56, 40, kSeparationPair, 255, 3))), white);
    EXPECT_EQ(bytesOf(run(separationFrame(56, 40, kSeparationPair, 90, 4))), white);
}

TEST_F(SievraSeparation, EmptyAndFullFrames)
{
    const struct Case
    {
        const char* name;
        uchar value;
        int type;
        uchar expected;
    } cases[] = {
        {"black, filled", 0, Sievra::TypeFilled, 0},
        {"black, borders", 0, Sievra::TypeBorders, 0},
        // One object filling the frame: no border inside it, and the frame's edge is no border.
        {"white, filled", 255, Sievra::TypeFilled, 255},
        {"white, borders", 255, Sievra::TypeBorders, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(c.type, 10);
        EXPECT_EQ(separationValues(run(filledImage(13, 7, 1, c.value))), std::set<uchar>{c.expected});
    }
}

TEST_F(SievraSeparation, OnlyTheRegionIsSeparated)
{
    set(Sievra::TypeFilled, 10);
    VnImage frame = separationFrame(70, 50, {{{27, 25}, 10}, {{45, 25}, 10}, {{5, 5}, 4}});
    const QRect region(7, 5, 56, 40);
    frame.setQRoi(region);
    const VnImage out = run(frame);
    EXPECT_EQ(out.getQRoi(), region);
    VnImage cut(56, 40, 1, nullptr, 4);
    VnRastrel::getInstance(nullptr)->copy(&frame, &cut);
    EXPECT_EQ(bytesOf(out, region), bytesOf(run(cut)));
    // Outside the region everything is black, the small disc too.
    VnImage outside = out;
    outside.fillColor(0, 0, 0, false);
    outside.setQRoi(QRect());
    EXPECT_EQ(separationValues(outside), std::set<uchar>{0});
}

TEST_F(SievraSeparation, AStreamOfOneSizeAllocatesOnlyOnce)
{
    set(Sievra::TypeFilled, 10);
    const VnImage frame = separationFrame(56, 40, kSeparationPair);
    run(frame);
    const int first = filter()->allocations();
    for (int i = 0; i < 3; ++i)
        run(frame);
    EXPECT_EQ(filter()->allocations(), first);
    run(separationFrame(60, 40, kSeparationPair));
    EXPECT_GT(filter()->allocations(), first);
}
