// One tracked frame on tiny frames: grey crops clipped to the frame, the mismatch scale of each
// match method, and the boxes following a square that moves.
#include "RastrelTestImages.h"
#include "VnRastrel.h"
#include "VnTrackStep.h"

#include <gtest/gtest.h>

using namespace RastrelTest;

namespace {

// Corners are inclusive: QRect(QPoint, QPoint) sets right() to aX2, so trackBox(1, 1, 3, 2) is 3 x
// 2 and trackBox(4, 2, 6, 4) reaches one pixel past a 6 x 4 frame.
QRect trackBox(int aX1, int aY1, int aX2, int aY2)
{
    return QRect(QPoint(aX1, aY1), QPoint(aX2, aY2));
}

// Every VnTrackStep call here takes the library object that VnRastrel::getInstance returns for a
// null argument.
const VnRastrel& trackLib()
{
    return *VnRastrel::getInstance(nullptr);
}

// A 6 x 4 grey frame whose pixel (x, y) holds 10 y + x.
VnImage trackCounting()
{
    // Rows go top to bottom with one byte per pixel, so (3, 2) sits at index 2 * 6 + 3 = 15 and
    // holds 23; a crop's bytes thus show which pixels it read.
    Bytes px;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            px.push_back(uchar(10 * y + x));
    return makeImage(6, 4, 1, px);
}

// A dark 40 x 30 frame with a bright 6 x 6 square at aCorner; aChannels copies of the grey.
VnImage trackSquareFrame(QPoint aCorner, int aChannels = 1)
{
    Bytes px;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The test is half-open, so a square at (10, 10) covers columns and rows 10 to 15.
            const bool in = x >= aCorner.x() && x < aCorner.x() + 6 && y >= aCorner.y() && y < aCorner.y() + 6;
            // Every channel gets the same byte, and the weights 0.299 + 0.587 + 0.114 sum to 1, so
            // a colour frame's luminance is the same 200 and 10.
            for (int c = 0; c < aChannels; ++c)
                px.push_back(in ? uchar(200) : uchar(10));
        }
    return makeImage(40, 30, aChannels, px);
}

} // namespace

TEST(TrackCrop, ReadsOnlyThePartOfTheBoxOnTheFrame)
{
    // Each box is paired with the expected region, its intersection with (0, 0, 6, 4): (-2,
    // -1)-(1, 1) keeps (0, 0)-(1, 1), and a box wholly right of column 5 keeps nothing.
    const struct
    {
        const char* what;
        QRect box, region;
    } cases[] = {
        {"inside", trackBox(1, 1, 3, 2), trackBox(1, 1, 3, 2)},
        {"left of 0 and above", trackBox(-2, -1, 1, 1), trackBox(0, 0, 1, 1)},
        {"one past the right and bottom edges", trackBox(4, 2, 6, 4), trackBox(4, 2, 5, 3)},
        {"off the frame", trackBox(7, 0, 9, 3), QRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VnImage frame = trackCounting();
        VnImage crop;
        EXPECT_EQ(VnTrackStep::cropGrey(trackLib(), frame, c.box, VnTrackStep::LumaOfThree, crop), c.region);
        EXPECT_EQ(frame.getQRoi(), QRect(0, 0, 6, 4)); // handed back whole
        // An empty region means nothing was read, and the crop is left without data.
        if (c.region.isEmpty()) {
            EXPECT_EQ(crop.getData(), nullptr);
            continue;
        }
        ASSERT_EQ(crop.getChannelNum(), 1);
        // Comparing with the expected region of a fresh counting frame checks both which pixels
        // were read and their order.
        EXPECT_EQ(bytesOf(crop), bytesOf(trackCounting(), c.region));
    }
}

TEST(TrackCrop, ColourBecomesLuminanceOrItsFirstChannel)
{
    // One orange pixel: R 200, G 100, B 50 (and 255 of alpha): Y = 0.299 R + 0.587 G + 0.114 B.
    const uchar y = uchar(0.299 * 200 + 0.587 * 100 + 0.114 * 50 + 0.5);
    // The expected luminance is 59.8 + 58.7 + 5.7 = 124.2, which the + 0.5 rounds to 124. With
    // LumaOfThree a four-channel frame gives its first channel, 200; LumaOfThreeOrMore converts it
    // too; a single channel passes through.
    const struct
    {
        const char* what;
        int channels;
        VnTrackStep::LumaFrom luma;
        uchar grey;
    } cases[] = {
        {"three channels", 3, VnTrackStep::LumaOfThree, y},
        {"four channels, luminance from three only", 4, VnTrackStep::LumaOfThree, 200},
        {"four channels, luminance from three or more", 4, VnTrackStep::LumaOfThreeOrMore, y},
        {"one channel", 1, VnTrackStep::LumaOfThreeOrMore, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uchar all[] = {200, 100, 50, 255};
        // The pixel takes the first c.channels bytes of all, so three channels drop the alpha and
        // one channel holds only the 200.
        const Bytes px(all, all + c.channels);
        VnImage frame = makeImage(1, 1, c.channels, px);
        VnImage crop;
        ASSERT_FALSE(VnTrackStep::cropGrey(trackLib(), frame, trackBox(0, 0, 0, 0), c.luma, crop).isEmpty());
        EXPECT_NEAR(int(bytesOf(crop)[0]), int(c.grey), 1);
    }
}

TEST(TrackMismatch, ReadsEachMethodsScaleAsPerCentFromAPerfectMatch)
{
    // The percentages trace as: square difference reads score * 100 (0.25 gives 25), the two
    // correlations read (1 - score) * 100 (0.75 gives 25, 0.9 gives 10), and anything past 100 is
    // held at 100, as 1.5 and 1 - (-0.5) = 1.5 show.
    const struct
    {
        int method;
        float score;
        double percent;
    } cases[] = {
        {VnRastrel::MatchSquareDiffNormed, 0.0f, 0.0},
        {VnRastrel::MatchSquareDiffNormed, 0.25f, 25.0},
        {VnRastrel::MatchSquareDiffNormed, 1.5f, 100.0},
        {VnRastrel::MatchCrossNormed, 1.0f, 0.0},
        {VnRastrel::MatchCrossNormed, 0.75f, 25.0},
        {VnRastrel::MatchZeroMeanNormed, 0.9f, 10.0},
        // An anti-correlated patch is as far from the pattern as the scale reaches.
        {VnRastrel::MatchZeroMeanNormed, -0.5f, 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << ", score " << c.score);
        // The 1e-4 margin covers floats such as 0.9f that binary cannot hold exactly.
        EXPECT_NEAR(VnTrackStep::mismatchPercent(c.method, c.score), c.percent, 1e-4);
    }
}

TEST(TrackMove, TheSearchBoxStopsAtTheFrameEdges)
{
    const QSize frame(100, 80);
    // A move stops where the box would pass (0, 0)-(100, 80): (60, 40)-(98, 78) moved by (5, 5)
    // goes only (2, 2), ending at 100, 80. A box already past an edge is not moved further out,
    // but moves inward freely: +6 takes x from -4 to 2.
    const struct
    {
        const char* what;
        QRect box;
        QPoint delta;
        QRect moved;
    } cases[] = {
        {"free", trackBox(10, 10, 40, 40), {5, -3}, trackBox(15, 7, 45, 37)},
        {"stops at the left and top", trackBox(3, 2, 33, 32), {-5, -5}, trackBox(0, 0, 30, 30)},
        {"stops at the right and bottom", trackBox(60, 40, 98, 78), {5, 5}, trackBox(62, 42, 100, 80)},
        {"already past an edge: held there, moved back freely",
         trackBox(-4, 10, 26, 40),
         {-3, 0},
         trackBox(-4, 10, 26, 40)},
        {"already past an edge, moving inward", trackBox(-4, 10, 26, 40), {6, 0}, trackBox(2, 10, 32, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(VnTrackStep::moveWithin(c.box, c.delta, frame), c.moved);
    }
}

TEST(TrackPattern, TheBoxesFollowAMovingSquare)
{
    // The pattern is cut around the square at (10, 10) in the first frame; the square then lies at
    // aNow in the next one.
    VnImage first = trackSquareFrame(QPoint(10, 10));
    // Inclusive corners give a 10 x 10 pattern holding the 6 x 6 square with a 2-pixel margin on
    // each side.
    const QRect patternBox = trackBox(8, 8, 17, 17);
    VnImage pattern;
    ASSERT_FALSE(VnTrackStep::cropGrey(trackLib(), first, patternBox, VnTrackStep::LumaOfThree, pattern).isEmpty());

    // When found, both boxes move by the square's shift from (10, 10): at (12, 13) the pattern
    // becomes (10, 11)-(19, 20) and the search (4, 5)-(29, 30), its bottom reaching the height 30.
    // A search box already at the frame edge it moves toward stays put while the pattern still
    // follows. When not found, both come back unchanged.
    const struct
    {
        const char* what;
        QPoint now;
        int channels;
        QRect search;
        int method, tolerance;
        bool found;
        QRect searchAfter, patternAfter;
    } cases[] = {
        {"moved 2 px right",
         {12, 10},
         1,
         trackBox(2, 2, 27, 27),
         2,
         50,
         true,
         trackBox(4, 2, 29, 27),
         trackBox(10, 8, 19, 17)},
        {"colour frame, square difference",
         {12, 13},
         3,
         trackBox(2, 2, 27, 27),
         0,
         10,
         true,
         trackBox(4, 5, 29, 30),
         trackBox(10, 11, 19, 20)},
        {"cross correlation, moved up-left",
         {8, 9},
         1,
         trackBox(2, 2, 27, 27),
         1,
         10,
         true,
         trackBox(0, 1, 25, 26),
         trackBox(6, 7, 15, 16)},
        {"search box one past the frame: held at the edge, the pattern follows",
         {30, 10},
         1,
         trackBox(14, 2, 40, 27),
         2,
         50,
         true,
         trackBox(14, 2, 40, 27),
         trackBox(28, 8, 37, 17)},
        {"search box left of 0: the match counts from the frame's edge",
         {4, 10},
         1,
         trackBox(-6, 2, 19, 27),
         2,
         50,
         true,
         trackBox(-6, 2, 19, 27),
         trackBox(2, 8, 11, 17)},
        {"pressed against the right edge that cut the search box: leaving",
         {32, 10},
         1,
         trackBox(14, 2, 40, 27),
         2,
         50,
         false,
         trackBox(14, 2, 40, 27),
         patternBox},
        {"pressed against the left edge that cut the search box: leaving",
         {2, 10},
         1,
         trackBox(-6, 2, 19, 27),
         2,
         50,
         false,
         trackBox(-6, 2, 19, 27),
         patternBox},
        {"at the search box's own edge inside the frame: followed",
         {18, 10},
         1,
         trackBox(2, 2, 25, 27),
         2,
         50,
         true,
         trackBox(10, 2, 33, 27),
         trackBox(16, 8, 25, 17)},
        {"pattern no longer fits the part on the frame",
         {36, 10},
         1,
         trackBox(33, 2, 60, 27),
         2,
         100,
         false,
         trackBox(33, 2, 60, 27),
         patternBox},
        {"no square in the search box: beyond tolerance",
         {30, 20},
         1,
         trackBox(0, 0, 20, 15),
         2,
         50,
         false,
         trackBox(0, 0, 20, 15),
         patternBox},
    };
    // A match pressed against a search edge the frame cut (column 39 or 0) counts as leaving,
    // while one against the search box's own edge inside the frame is followed. A part on the
    // frame narrower than the pattern, as 33 to 39 (7 columns) against 10, finds nothing even at
    // tolerance 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VnImage next = trackSquareFrame(c.now, c.channels);
        // The size passed is trackSquareFrame's 40 x 30, the bounds the search box keeps to.
        const VnTrackStep::PatternResult r = VnTrackStep::trackPattern(trackLib(), next, pattern, c.search, patternBox,
                                                                       c.method, c.tolerance, QSize(40, 30));
        EXPECT_EQ(r.found, c.found);
        EXPECT_EQ(r.search, c.searchAfter);
        EXPECT_EQ(r.pattern, c.patternAfter);
        // trackPattern must hand the frame back with its region of interest whole, as cropGrey
        // does.
        EXPECT_EQ(next.getQRoi(), QRect(0, 0, 40, 30));
    }
}

TEST(TrackPattern, AToleranceOfNoneStopsAtTheFirstImperfectMatch)
{
    VnImage first = trackSquareFrame(QPoint(10, 10));
    const QRect patternBox = trackBox(8, 8, 17, 17);
    VnImage pattern;
    ASSERT_FALSE(VnTrackStep::cropGrey(trackLib(), first, patternBox, VnTrackStep::LumaOfThree, pattern).isEmpty());
    // The square dimmed a little: the shape matches, the values do not quite.
    Bytes px = bytesOf(trackSquareFrame(QPoint(12, 10)));
    // Only square pixels hold 200, so only the square dims; the background stays at 10.
    for (uchar& b : px)
        if (b == 200)
            b = 190;
    const VnImage dimmed = makeImage(40, 30, 1, px);
    // Each of methods 0 and 1 must locate the shifted square with a mismatch above zero yet within
    // 5 per cent.
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        VnImage next = dimmed;
        const auto strict = VnTrackStep::trackPattern(trackLib(), next, pattern, trackBox(2, 2, 27, 27), patternBox,
                                                      method, 0, QSize(40, 30));
        EXPECT_FALSE(strict.found);
        // A positive mismatch shows the best match was located but imperfect, so the refusal comes
        // from the zero tolerance.
        EXPECT_GT(strict.mismatch, 0.0);
        const auto loose = VnTrackStep::trackPattern(trackLib(), next, pattern, trackBox(2, 2, 27, 27), patternBox,
                                                     method, 5, QSize(40, 30));
        EXPECT_TRUE(loose.found);
        // The square moved 2 pixels right, and so does the 10 x 10 pattern box.
        EXPECT_EQ(loose.pattern, trackBox(10, 8, 19, 17));
    }
}
