/*
 * Tests VnImage, an 8-bit image with aligned rows, a region of interest, and optionally pixels
 * adopted from another allocator that are released through a callback. Fixtures come from the
 * RastrelTest helpers, which copy packed bytes into aligned rows and read them back without
 * padding, so most checks compare bytesOf() with a ramp. The groups cover geometry and argument
 * checks, deep copies, adoption, the setImage family including 16-bit and float sources, region
 * clipping, QImage export, channel conversions, and filling and sampling pixels. A last group
 * checks the FreeImage format lookup by file name.
 */
#include "RastrelTestImages.h"
#include "VnImage.h"

#include <FreeImage.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace RastrelTest;

TEST(VnImageGeometry, RowsAreAlignedToTheRequestedBoundary)
{
    // The step is width × channels rounded up to a multiple of the alignment: 5 × 3 = 15 becomes
    // 16 at 4 and at 8 and stays 15 at 1, 7 × 3 = 21 becomes 24, and 5 × 1 at 2 becomes 6.
    struct Case
    {
        int width;
        int channels;
        uint alignment;
        int step;
    } cases[] = {
        {1, 1, 4, 4},  {3, 1, 4, 4},  {5, 1, 4, 8},  {5, 3, 4, 16}, {7, 3, 4, 24},
        {4, 3, 4, 12}, {5, 4, 4, 20}, {5, 3, 1, 15}, {5, 3, 8, 16}, {5, 1, 2, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 x %2 ch, alignment %3").arg(c.width).arg(c.channels).arg(c.alignment).toStdString());
        VnImage image(c.width, 3, c.channels, nullptr, c.alignment);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.getStep(), c.step);
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), 3);
        EXPECT_EQ(image.getChannelNum(), c.channels);
        EXPECT_EQ(image.getQRoi(), QRect(0, 0, c.width, 3));
    }
}

TEST(VnImageGeometry, InvalidArgumentsGiveANullImageAndLeaveAnExistingOneAlone)
{
    // Refused here are zero or negative sizes, 2 or 5 channels, and alignments of 3 or 0;
    // alignments of 1, 2, 4 and 8 are accepted elsewhere in these tests.
    struct Case
    {
        int width, height, channels;
        uint alignment;
    } cases[] = {{0, 3, 3, 4}, {5, 0, 3, 4}, {-5, 3, 3, 4}, {5, 3, 2, 4}, {5, 3, 5, 4}, {5, 3, 3, 3}, {5, 3, 3, 0}};
    const VnImage model = makeImage(5, 3, 3, ramp(5, 3, 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QString("%1 x %2 x %3 / %4").arg(c.width).arg(c.height).arg(c.channels).arg(c.alignment).toStdString());
        EXPECT_TRUE(VnImage(c.width, c.height, c.channels, nullptr, c.alignment).isNull());
        // Each case works on a fresh copy of the model, so a refused setImage can be checked
        // against untouched pixels.
        VnImage kept = model;
        EXPECT_FALSE(kept.setImage(c.width, c.height, c.channels, nullptr, c.alignment));
        EXPECT_EQ(bytesOf(kept), bytesOf(model));
    }
}

TEST(VnImageGeometry, ConstructionCopiesRowsAlignedLikeTheImage)
{
    // 5 pixels of 3 bytes: 15 bytes of pixels and 1 byte of padding per row in both.
    Bytes source(16 * 3, 0xEE);
    // Source rows are 16 bytes apart, matching alignment 4 for 15 bytes of pixels, and their 0xEE
    // padding must never show up in bytesOf.
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 15; ++i)
            source[y * 16 + i] = uchar(y * 15 + i);
    VnImage image(5, 3, 3, source.data(), 4);
    EXPECT_EQ(bytesOf(image), ramp(5, 3, 3));
    source.assign(source.size(), 0);
    EXPECT_EQ(bytesOf(image), ramp(5, 3, 3)) << "the image holds its own copy";
}

TEST(VnImageCopies, CopiesAreDeepAndIndependent)
{
    VnImage original = makeImage(5, 3, 3, ramp(5, 3, 3));
    // A region smaller than the image is set first, so the copies can be checked for carrying it.
    original.setQRoi(QRect(1, 1, 3, 2));

    VnImage constructed(original);
    // The target starts at another size and channel count, so assignment must replace the geometry
    // as well as the pixels.
    VnImage assigned = makeImage(2, 2, 1, Bytes(4, 9));
    assigned = original;
    for (VnImage* copy : {&constructed, &assigned}) {
        EXPECT_NE(copy->getData(), original.getData());
        EXPECT_EQ(copy->getQRoi(), QRect(1, 1, 3, 2)) << "a copy is the whole image with its region";
        // rawBytes includes the padding, so the copies match byte for byte beyond the pixels too.
        EXPECT_EQ(rawBytes(*copy), rawBytes(original));
    }
    // The final true fills the whole image rather than the region, so every byte the copies came
    // from changes.
    original.fillColor(0, 0, 0, true);
    EXPECT_EQ(bytesOf(constructed), ramp(5, 3, 3));
    EXPECT_EQ(bytesOf(assigned), ramp(5, 3, 3));

    // Assigning through a reference makes both sides of the assignment the same object.
    VnImage& alias = assigned;
    assigned = alias;
    EXPECT_EQ(bytesOf(assigned), ramp(5, 3, 3)) << "self-assignment keeps the pixels";
    assigned = VnImage();
    EXPECT_TRUE(assigned.isNull());
    EXPECT_EQ(assigned.getData(), nullptr);
}

TEST(VnImageCopies, ResetFreesThePixels)
{
    VnImage image = makeImage(5, 3, 1, ramp(5, 3, 1));
    image.reset();
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(image.getWidth(), 0);
    EXPECT_EQ(image.getRoiSize(), QSize(0, 0));
}

namespace {
// Pixels another library allocated: 5 x 3, three channels, rows of 16 bytes; counts its releases.
struct ForeignPixels
{
    // Holds 48 bytes: three rows of 16, each with 15 pixel bytes followed by 0xEE padding.
    Bytes theBytes;
    int theReleases = 0;

    ForeignPixels() : theBytes(16 * 3, 0xEE)
    {
        const Bytes packed = ramp(5, 3, 3);
        for (int y = 0; y < 3; ++y)
            std::copy_n(packed.begin() + y * 15, 15, theBytes.begin() + y * 16);
    }
    // The callback receives the context pointer handed to adoptPixels, here this ForeignPixels, so
    // it must outlive the image until release runs.
    static void release(void* aSelf) { ++static_cast<ForeignPixels*>(aSelf)->theReleases; }
    bool adoptInto(VnImage& anImage)
    {
        // Width 5, height 3, 3 channels and a 16-byte step; theBytes keeps owning the memory.
        return anImage.adoptPixels(5, 3, 3, 16, theBytes.data(), &ForeignPixels::release, this);
    }
};
} // namespace

TEST(VnImageAdoption, AdoptedPixelsAreShownWhereTheyLieAndReleasedOnceWhenLetGo)
{
    // Each way of letting go must call release exactly once; in the move case only the new holder
    // releases, and the moved-from image does not.
    const struct Case
    {
        const char* how;
        std::function<void(std::unique_ptr<VnImage>&)> letGo;
    } cases[] = {
        {"destruction", [](std::unique_ptr<VnImage>& anImage) { anImage.reset(); }},
        {"reset", [](std::unique_ptr<VnImage>& anImage) { anImage->reset(); }},
        {"another size", [](std::unique_ptr<VnImage>& anImage) { anImage->setImage(4, 3, 3, nullptr, 4); }},
        {"assigned another image", [](std::unique_ptr<VnImage>& anImage) { *anImage = makeImage(2, 2, 1, Bytes(4)); }},
        {"moved away, the new holder destroyed",
         [](std::unique_ptr<VnImage>& anImage) { VnImage holder(std::move(*anImage)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ForeignPixels pixels;
        // The image first holds its own 2 × 2 pixels and a 1 × 1 region, so adoption is seen
        // replacing both.
        auto image = std::make_unique<VnImage>(makeImage(2, 2, 1, Bytes(4)));
        image->setQRoi(QRect(0, 0, 1, 1));
        ASSERT_TRUE(pixels.adoptInto(*image));
        EXPECT_EQ(image->getData(), pixels.theBytes.data());
        EXPECT_EQ(image->getStep(), 16);
        // Adoption resets the region to the whole 5 × 3 image.
        EXPECT_EQ(image->getQRoi(), QRect(0, 0, 5, 3));
        EXPECT_EQ(bytesOf(*image), ramp(5, 3, 3));

        // A frame of the same size goes into the adopted pixels; a copy has pixels of its own.
        const Bytes frame = ramp(5, 3, 3, 7);
        // The frame's ramp starts at 7 so its bytes differ from the adopted ones, and its rows are
        // padded to the same 16-byte step.
        Bytes padded(16 * 3);
        for (int y = 0; y < 3; ++y)
            std::copy_n(frame.begin() + y * 15, 15, padded.begin() + y * 16);
        // The frame has the same 5 × 3 × 3 size, so setImage writes into the adopted buffer
        // instead of allocating a new one.
        ASSERT_TRUE(image->setImage(5, 3, 3, padded.data(), 4));
        EXPECT_EQ(image->getData(), pixels.theBytes.data());
        // The copy allocates its own pixels, so it stays readable after the release below.
        VnImage copy(*image);
        EXPECT_NE(copy.getData(), pixels.theBytes.data());
        EXPECT_EQ(bytesOf(copy), frame);
        EXPECT_EQ(pixels.theReleases, 0);

        c.letGo(image);
        EXPECT_EQ(pixels.theReleases, 1);
        // In the destruction case this reset does nothing; in every case it must not release a
        // second time.
        image.reset();
        EXPECT_EQ(pixels.theReleases, 1);
        EXPECT_EQ(bytesOf(copy), frame);
    }
}

TEST(VnImageAdoption, InvalidPixelsAreRefusedAndNotReleased)
{
    ForeignPixels pixels;
    VnImage image = makeImage(2, 2, 1, Bytes{1, 2, 3, 4});
    const uchar* own = image.getData();
    auto release = &ForeignPixels::release;
    uchar* data = pixels.theBytes.data();
    EXPECT_FALSE(image.adoptPixels(5, 3, 3, 14, data, release, &pixels)) << "rows shorter than the pixels";
    EXPECT_FALSE(image.adoptPixels(5, 3, 2, 16, data, release, &pixels)) << "two channels";
    EXPECT_FALSE(image.adoptPixels(0, 3, 3, 16, data, release, &pixels));
    EXPECT_FALSE(image.adoptPixels(5, 0, 3, 16, data, release, &pixels));
    EXPECT_FALSE(image.adoptPixels(5, 3, 3, 16, nullptr, release, &pixels));
    EXPECT_FALSE(image.adoptPixels(5, 3, 3, 16, data, nullptr, &pixels));
    // After every refusal the image still has its own buffer and bytes, and release was never
    // called.
    EXPECT_EQ(image.getData(), own);
    EXPECT_EQ(bytesOf(image), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(pixels.theReleases, 0);
}

TEST(VnImageSetImage, RegionSurvivesOnlyWhileTheSizeStays)
{
    VnImage image = makeImage(5, 3, 3, ramp(5, 3, 3));
    image.setQRoi(QRect(1, 0, 2, 2));
    // This ramp starts at 100, so the new frame's bytes are told apart from the original ramp that
    // starts at 0.
    const Bytes frame = ramp(5, 3, 3, 100);
    Bytes padded(16 * 3);
    for (int y = 0; y < 3; ++y)
        std::copy_n(frame.begin() + y * 15, 15, padded.begin() + y * 16);
    const uchar* buffer = image.getData();
    ASSERT_TRUE(image.setImage(5, 3, 3, padded.data(), 4));
    EXPECT_EQ(image.getQRoi(), QRect(1, 0, 2, 2)) << "a viewport stays on a live stream";
    EXPECT_EQ(image.getData(), buffer) << "a frame of the same size reuses the buffer";
    EXPECT_EQ(bytesOf(image), frame);

    // A different width resets the region to the whole new image.
    ASSERT_TRUE(image.setImage(4, 3, 3, nullptr, 4));
    EXPECT_EQ(image.getQRoi(), QRect(0, 0, 4, 3));
}

TEST(VnImageSetImage, OwnPixelsAsSourceAreSafe)
{
    // The first row of 8 bytes becomes a 4 x 2 image.
    VnImage image = makeImage(8, 3, 1, ramp(8, 3, 1));
    // The source is the image's own buffer, and the expected ramp 0..7 requires its first 8 bytes
    // to be read intact even though the image is being reshaped.
    ASSERT_TRUE(image.setImage(4, 2, 1, image.getData(), 4));
    EXPECT_EQ(bytesOf(image), ramp(4, 2, 1));
}

TEST(VnImageSetImage, RawBufferNeedsTheWholeImage)
{
    VnImage image = filledImage(5, 3, 3, 7);
    // step × height = 16 × 3 = 48 bytes, padding included.
    const uint size = uint(image.getStep() * image.getHeight());
    Bytes raw(size);
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = uchar(i);

    // A buffer length one byte short of step × height is refused.
    EXPECT_FALSE(image.setImage(size - 1, raw.data()));
    EXPECT_EQ(rawBytes(image), Bytes(size, 7)) << "a short buffer changes nothing";
    EXPECT_TRUE(image.setImage(size + 10, raw.data()));
    EXPECT_EQ(rawBytes(image), raw);
    // A null image has no size to fill, so it refuses the buffer.
    EXPECT_FALSE(VnImage().setImage(size, raw.data()));
}

TEST(VnImageSetImage, BufferCopyKeepsThePaddingAndRefusesShortBuffers)
{
    const VnImage image = makeImage(5, 3, 3, ramp(5, 3, 3));
    const uint size = uint(image.getStep() * image.getHeight());
    Bytes buffer(size + 1, 0xAB);
    // 5 × 3 × 3 = 45 bytes is less than the 48 needed.
    EXPECT_FALSE(image.getBufferCopy(buffer.data(), 5 * 3 * 3)) << "packed size is short of the padded rows";
    EXPECT_EQ(buffer, Bytes(size + 1, 0xAB));
    ASSERT_TRUE(image.getBufferCopy(buffer.data(), size));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - 1), rawBytes(image));
    // The extra byte past size keeps 0xAB, so exactly step × height bytes are written.
    EXPECT_EQ(buffer.back(), 0xAB);
    EXPECT_FALSE(VnImage().getBufferCopy(buffer.data(), size));
}

// With 0 bits the scale follows the largest pixel. In the first case that is 4095, 12 bits, so
// each value is divided by 16: 2048 → 128 and 4000 → 250. In the second the largest is 200, so
// values pass unchanged. With 16 bits asked, values are divided by 256, so 32768 → 128. The
// padding components 60000 and 65535 are not pixels and are skipped.
TEST(VnImageSetImage, SixteenBitValuesUseTheBitsTheyNeed)
{
    struct Case
    {
        const char* name;
        std::vector<ushort> values; // 3 x 2, rows padded to 4 components
        int significantBits;
        Bytes expected;
    } cases[] = {
        {"12-bit data fill the range", {4095, 2048, 16, 60000, 0, 1, 4000, 0}, 0, {255, 128, 1, 0, 0, 250}},
        {"8-bit content stays", {200, 17, 0, 65535, 255, 1, 2, 65535}, 0, {200, 17, 0, 255, 1, 2}},
        {"16 bits asked", {65535, 256, 255, 0, 32768, 0, 512, 0}, 16, {255, 1, 0, 128, 0, 2}},
        {"values above the bits asked clamp", {4095, 8000, 16, 0, 0, 0, 0, 0}, 12, {255, 255, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnImage image;
        ASSERT_TRUE(image.setImage16(3, 2, 1, c.values.data(), c.significantBits));
        EXPECT_EQ(bytesOf(image), c.expected);
    }
}

TEST(VnImageSetImage, SixteenBitRowsOfTheirOwnStep)
{
    // Rows of 3 components 10 bytes apart: 2 padding components each, which must not be read.
    const std::vector<ushort> rows = {4095, 0, 2048, 9999, 9999, 16, 32, 64, 9999, 9999};
    VnImage image;
    // The last argument is the row step in bytes. With 12 bits asked, 4095, 2048, 16, 32 and 64
    // divide by 16 into 255, 128, 1, 2 and 4; a 9999 read by mistake would clamp to 255.
    ASSERT_TRUE(image.setImage16(3, 2, 1, rows.data(), 12, 10));
    EXPECT_EQ(bytesOf(image), (Bytes{255, 0, 128, 1, 2, 4}));
    // With 0 bits the single row's largest value, 4095, again gives the 12-bit scale.
    ASSERT_TRUE(image.setImage16(3, 1, 1, rows.data(), 0, 6)) << "a step of exactly one row";
    EXPECT_EQ(bytesOf(image), (Bytes{255, 0, 128}));
    EXPECT_FALSE(image.setImage16(3, 2, 1, rows.data(), 12, 4)) << "a step shorter than a row";
    EXPECT_FALSE(image.setImage16(3, 2, 1, rows.data(), 12, 7)) << "a step between two components";
    EXPECT_EQ(bytesOf(image), (Bytes{255, 0, 128})) << "a refused call leaves the image";
}

TEST(VnImageSetImage, FloatsMapTheirRangeToBytes)
{
    // Over 0..255, 127.5 rounds to 128, -3 and 300 clamp to 0 and 255, and NaN gives 0.
    const float values[] = {0.0f, 127.5f, 255.0f, -3.0f, 300.0f, std::nanf("")};
    VnImage image;
    ASSERT_TRUE(image.setImage32f(3, 2, 1, values, 0.0f, 255.0f));
    EXPECT_EQ(bytesOf(image), (Bytes{0, 128, 255, 0, 255, 0}));

    ASSERT_TRUE(image.setImage32f(3, 2, 1, values, 0.0f, 0.0f));
    EXPECT_EQ(bytesOf(image), Bytes(6, 0)) << "an empty range gives 0";

    const float distances[] = {0.0f, 1.0f, 2.0f, 4.0f};
    // Over 0..4 each unit is 255 / 4 = 63.75, so 1 → 64 and 2 → 127.5 → 128.
    ASSERT_TRUE(image.setImage32f(2, 2, 1, distances, 0.0f, 4.0f));
    EXPECT_EQ(bytesOf(image), (Bytes{0, 64, 128, 255}));

    // Rows of a plane allocator: 32 bytes per row of which 3 floats are pixels.
    std::vector<float> padded(8 * 2, 999.0f);
    const float rows[2][3] = {{10.0f, 20.0f, 30.0f}, {40.0f, 50.0f, 60.0f}};
    std::copy_n(rows[0], 3, padded.begin());
    std::copy_n(rows[1], 3, padded.begin() + 8);
    // The step is in bytes: 32 bytes is 8 floats, so row 1 starts at float 8. A 999.0 padding
    // value read by mistake would clamp to 255.
    ASSERT_TRUE(image.setImage32f(3, 2, 1, padded.data(), 0.0f, 255.0f, 32));
    EXPECT_EQ(bytesOf(image), (Bytes{10, 20, 30, 40, 50, 60}));
    // 8 bytes hold only 2 floats, fewer than the row's 3.
    EXPECT_FALSE(image.setImage32f(3, 2, 1, padded.data(), 0.0f, 255.0f, 8)) << "a step shorter than a row";

    std::fill(padded.begin(), padded.end(), -1.0f);
    // Converting back uses the same 32-byte layout and writes only 3 floats per row.
    ASSERT_TRUE(image.getBufferCopy32f(padded.data(), 0.0f, 255.0f, 32));
    EXPECT_EQ(std::vector<float>(padded.begin(), padded.begin() + 3), (std::vector<float>{10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(padded[3], -1.0f) << "padding of the float rows is not written";
    EXPECT_EQ(padded[10], 60.0f);
    float scaled[6];
    // Without a step the output is packed, and the range 0..1 maps byte 60 to 60 / 255.
    ASSERT_TRUE(image.getBufferCopy32f(scaled, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(scaled[5], 60.0f / 255.0f);
    EXPECT_FALSE(VnImage().getBufferCopy32f(scaled, 0.0f, 1.0f));
}

TEST(VnImageRoi, RectanglesAreClippedToTheImage)
{
    struct Case
    {
        QRect asked;
        QRect roi;
        // Clipping intersects with 0..4 × 0..2: (3, 1, 5, 5) keeps 2 × 2, (-2, -1, 4, 3) keeps (0,
        // 0, 2, 2), and a rectangle wholly to the right shrinks to an empty one at x = 5. setQRoi
        // returns false whenever clipping changed the rectangle, and a null rectangle means the
        // whole image and counts as inside.
        bool inside;
    } cases[] = {
        {QRect(1, 1, 3, 2), QRect(1, 1, 3, 2), true},  {QRect(), QRect(0, 0, 5, 3), true},
        {QRect(3, 1, 5, 5), QRect(3, 1, 2, 2), false}, {QRect(-2, -1, 4, 3), QRect(0, 0, 2, 2), false},
        {QRect(7, 1, 2, 2), QRect(5, 1, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2 %3x%4")
                         .arg(c.asked.x())
                         .arg(c.asked.y())
                         .arg(c.asked.width())
                         .arg(c.asked.height())
                         .toStdString());
        VnImage image(5, 3, 1);
        EXPECT_EQ(image.setQRoi(c.asked), c.inside);
        EXPECT_EQ(image.getQRoi(), c.roi);
        EXPECT_EQ(image.getRoiSize(), c.roi.size());
        VnImage inner(5, 3, 1);
        // setInnerRoi takes plain coordinates, so the null case has no counterpart there and is
        // skipped.
        if (!c.asked.isNull()) {
            inner.setInnerRoi(c.asked.x(), c.asked.y(), c.asked.width(), c.asked.height());
            EXPECT_EQ(inner.getQRoi(), c.roi);
        }
    }
    VnImage image(5, 3, 1);
    EXPECT_TRUE(image.isRoiWhole());
    image.setInnerRoi(0, 0, 5, 2);
    EXPECT_FALSE(image.isRoiWhole());
}

// Three channels are laid out blue, green, red, so the bytes 10, 20, 250 show as red 250; a fourth
// byte is alpha.
TEST(VnImageQImage, ColoursFollowTheChannelCount)
{
    struct Case
    {
        int channels;
        Bytes pixel;
        QColor colour;
        QImage::Format format;
    } cases[] = {
        {1, {200}, QColor(200, 200, 200), QImage::Format_Grayscale8},
        {3, {10, 20, 250}, QColor(250, 20, 10), QImage::Format_BGR888},
        {4, {10, 20, 250, 128}, QColor(250, 20, 10, 128), QImage::Format_ARGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        // A 5 x 3 image of zeros with the test pixel at (3, 2).
        Bytes packed(5 * 3 * size_t(c.channels), 0);
        // (2 × 5 + 3) × channels is the packed offset of pixel (3, 2).
        std::copy(c.pixel.begin(), c.pixel.end(), packed.begin() + (2 * 5 + 3) * c.channels);
        QImage shown;
        {
            VnImage image = makeImage(5, 3, c.channels, packed);
            image.setQRoi(QRect(0, 0, 2, 2)); // ignored: the null rectangle is the whole image
            shown = image.getQImage(QRect());
        } // the QImage must not depend on the VnImage any more
        ASSERT_EQ(shown.size(), QSize(5, 3));
        EXPECT_EQ(shown.format(), c.format);
        EXPECT_EQ(shown.pixelColor(3, 2), c.colour);
        EXPECT_EQ(shown.pixelColor(0, 0).red(), 0);

        VnImage image = makeImage(5, 3, c.channels, packed);
        // (2, 1, 10, 10) clips to 3 × 2, so pixel (3, 2) lands at (1, 1) of the part.
        const QImage part = image.getQImage(QRect(2, 1, 10, 10));
        ASSERT_EQ(part.size(), QSize(3, 2)) << "clipped to the image";
        EXPECT_EQ(part.pixelColor(1, 1), c.colour);
    }
    EXPECT_TRUE(VnImage().getQImage().isNull());
}

TEST(VnImageChannels, SwapRBTwiceIsTheIdentity)
{
    for (int channels : {3, 4}) {
        SCOPED_TRACE(channels);
        VnImage image = makeImage(5, 3, channels, ramp(5, 3, channels));
        ASSERT_TRUE(image.swapRB());
        const Bytes once = bytesOf(image);
        // In the ramp every byte holds its own index, so after one swap byte 0 of pixel p holds
        // p·c + 2 and byte 2 holds p·c, with green and alpha in place.
        for (int p = 0; p < 15; ++p) {
            EXPECT_EQ(once[p * channels], uchar(p * channels + 2));
            EXPECT_EQ(once[p * channels + 1], uchar(p * channels + 1));
            EXPECT_EQ(once[p * channels + 2], uchar(p * channels));
            if (channels == 4) {
                EXPECT_EQ(once[p * 4 + 3], uchar(p * 4 + 3));
            }
        }
        ASSERT_TRUE(image.swapRB());
        EXPECT_EQ(bytesOf(image), ramp(5, 3, channels));
    }
    VnImage grey = makeImage(5, 3, 1, ramp(5, 3, 1));
    // A grey image has no red or blue to swap: the call succeeds and changes nothing.
    EXPECT_TRUE(grey.swapRB());
    EXPECT_EQ(bytesOf(grey), ramp(5, 3, 1));
    EXPECT_FALSE(VnImage().swapRB());
}

TEST(VnImageChannels, ConversionToThreeChannels)
{
    struct Case
    {
        const char* name;
        int channels;
        bool convertToRGB; // else grayToRGB
        bool error;
        // A failed conversion leaves the four-channel image as it was. A successful one gives
        // three channels, rows still aligned to 4, and the region kept.
        Bytes firstPixel;
    } cases[] = {
        {"grey to RGB", 1, false, false, {7, 7, 7}},      {"grey, convertToRGB", 1, true, false, {7, 7, 7}},
        {"colour stays", 3, false, false, {7, 8, 9}},     {"alpha dropped", 4, true, false, {7, 8, 9}},
        {"alpha is not grey", 4, false, true, {7, 8, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ramp starts at 7, so the first pixel reads 7, 8, 9 in colour and 7 in grey.
        VnImage image = makeImage(5, 3, c.channels, ramp(5, 3, c.channels, 7));
        image.setQRoi(QRect(1, 1, 2, 2));
        const VnAppError error = c.convertToRGB ? image.convertToRGB() : image.grayToRGB();
        EXPECT_EQ(error.isError(), c.error);
        EXPECT_EQ(image.getChannelNum(), c.error ? 4 : 3);
        EXPECT_EQ(image.getQRoi(), QRect(1, 1, 2, 2));
        if (!c.error) {
            const Bytes all = bytesOf(image);
            EXPECT_EQ(Bytes(all.begin(), all.begin() + 3), c.firstPixel);
            EXPECT_EQ(image.getStep() % 4, 0);
        }
    }
    // A null image reports an error instead of converting.
    EXPECT_TRUE(VnImage().grayToRGB().isError());
}

TEST(VnImagePixels, FillColorCoversTheRegionOrTheWholeImage)
{
    VnImage image = filledImage(5, 3, 4, 1);
    image.setQRoi(QRect(1, 1, 2, 1));
    // Components are clamped to 0..255 (300 → 255, -5 → 0), and pixel (x, 1) of the 5-wide image
    // starts at byte (5 + x) × 4.
    ASSERT_TRUE(image.fillColor(300, 20, -5, false));
    Bytes expected = bytesOf(filledImage(5, 3, 4, 1));
    for (int x = 1; x <= 2; ++x) {
        expected[size_t((5 + x) * 4)] = 255; // clamped
        expected[size_t((5 + x) * 4 + 1)] = 20;
        expected[size_t((5 + x) * 4 + 2)] = 0;
    }
    EXPECT_EQ(bytesOf(image), expected) << "alpha and everything outside the region stay";

    // A region of several rows is filled row by row at the image's step.
    VnImage tall = filledImage(3, 3, 4, 1);
    tall.setQRoi(QRect(1, 1, 2, 2));
    ASSERT_TRUE(tall.fillColor(7, 8, 9, false));
    Bytes tallExpected = bytesOf(filledImage(3, 3, 4, 1));
    // The expected index of component c of pixel (x, y) in the 3-wide packed bytes is (y × 3 + x)
    // × 4 + c.
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 2; ++x)
            for (int c = 0; c < 3; ++c)
                tallExpected[size_t((y * 3 + x) * 4 + c)] = uchar(7 + c);
    EXPECT_EQ(bytesOf(tall), tallExpected);

    VnImage grey = filledImage(5, 3, 1, 1);
    grey.setQRoi(QRect(0, 0, 1, 1));
    // With the whole-image flag a grey image takes the first component, 9, in every pixel and
    // ignores its 1 × 1 region.
    ASSERT_TRUE(grey.fillColor(9, 8, 7, true));
    EXPECT_EQ(bytesOf(grey), Bytes(15, 9));
    EXPECT_FALSE(VnImage().fillColor(0, 0, 0, false));
}

TEST(VnImagePixels, GetDataAtReadsAndAveragesInsideTheImage)
{
    // Channel 0 holds x + 10 y, channel 1 holds 100, channel 2 holds 200.
    Bytes packed;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            packed.insert(packed.end(), {uchar(x + 10 * y), 100, 200});
    const VnImage image = makeImage(5, 3, 3, packed);
    struct Case
    {
        int x, y, size;
        bool inside;
        // Sizes 0 and 1 read one pixel. Size n averages an n × n square centred on the pixel,
        // clipped to the image, with halves rounded up. A point outside the image returns false
        // and leaves the outputs as they were.
        Bytes read;
    } cases[] = {
        {3, 2, 0, true, {23, 100, 200}}, {3, 2, 1, true, {23, 100, 200}},
        {2, 1, 3, true, {12, 100, 200}}, // mean of 1..3, 11..13, 21..23
        {0, 0, 3, true, {6, 100, 200}},  // corner: 0, 1, 10, 11 -> 5.5 rounds up
        {4, 2, 5, true, {13, 100, 200}}, // clipped to 2..4 x 0..2
        {5, 0, 1, false, {1, 2, 3}},     {-1, 0, 1, false, {1, 2, 3}},
        {0, 3, 1, false, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("(%1, %2) size %3").arg(c.x).arg(c.y).arg(c.size).toStdString());
        uchar c0 = 1, c1 = 2, c2 = 3;
        EXPECT_EQ(image.getDataAt(c.x, c.y, c0, c1, c2, c.size), c.inside);
        EXPECT_EQ((Bytes{c0, c1, c2}), c.read);
    }
    const VnImage grey = makeImage(5, 3, 1, ramp(5, 3, 1));
    uchar c0 = 0, c1 = 0, c2 = 0;
    // A grey pixel fills all three outputs with its value: 4 + 5 × 1 = 9.
    ASSERT_TRUE(grey.getDataAt(4, 1, c0, c1, c2, 0));
    EXPECT_EQ((Bytes{c0, c1, c2}), (Bytes{9, 9, 9})) << "a grey image reads as grey";
}

TEST(VnImageFormats, FreeImageFormatComesFromTheFileName)
{
    struct Case
    {
        const char* path;
        // The lookup goes by the extension, in any case (JPG), whatever directory or non-ASCII
        // letters the name has; unknown or empty names give FIF_UNKNOWN.
        int format;
    } cases[] = {
        {"/data/cells.png", FIF_PNG}, {"Cells.JPG", FIF_JPEG},    {"stack.tif", FIF_TIFF},
        {"Zellen äöü.bmp", FIF_BMP},  {"notes.xyz", FIF_UNKNOWN}, {"", FIF_UNKNOWN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(VnImage::findImageFormat(QString::fromUtf8(c.path)), c.format);
    }
}
