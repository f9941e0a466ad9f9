// The camera's images to frames: 8-bit grey and planar colour at odd widths, 16-bit brought to full
// range by the largest sample, odd-width grey unsheared, colour order kept through automatic
// contrast and tone mapping, and records no camera gives.
#include "ProgresImages.h"
#include "ProgresSettings.h"
#include "VnImage.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {
// A snapshot record over a buffer the test keeps: grey rows packed, or planes blue, green, red.
struct Snapshot
{
    // Only the vector that matches the sample size is filled; image points into it, so a Snapshot
    // must outlive any conversion of its image.
    std::vector<quint16> samples16;
    std::vector<uchar> samples8;
    MexImage image;

    // aValue(c, x, y) gives each sample. The grey data or each plane is packed row after row with
    // no padding.
    Snapshot(int aWidth, int aHeight, int aChannels, int aBytes, const std::function<int(int, int, int)>& aValue)
    {
        image.width = aWidth;
        image.height = aHeight;
        image.channels = aChannels;
        image.bytesPerSample = aBytes;
        const size_t plane = size_t(aWidth) * aHeight;
        if (aBytes == 2)
            samples16.resize(plane * aChannels);
        else
            samples8.resize(plane * aChannels);
        for (int c = 0; c < aChannels; ++c)
            for (int y = 0; y < aHeight; ++y)
                for (int x = 0; x < aWidth; ++x) {
                    // The plane comes first, then the row, then the column, so plane c starts at c
                    // × width × height samples.
                    const size_t i = c * plane + size_t(y) * aWidth + x;
                    const int value = aValue(c, x, y);
                    if (aBytes == 2) {
                        samples16[i] = quint16(value);
                        // The largest sample is tracked only for 16-bit data, and the conversion
                        // scales by it.
                        image.maxSample = std::max<quint32>(image.maxSample, quint32(value));
                    } else {
                        samples8[i] = uchar(value);
                    }
                }
        // Plane offsets are counted in bytes, so 16-bit planes lie 2 × plane bytes apart.
        uchar* base = aBytes == 2 ? reinterpret_cast<uchar*>(samples16.data()) : samples8.data();
        // The size is exactly the samples written, so the damage cases that take away one byte
        // make it short.
        image.bufferSize = quint32(plane * aChannels * aBytes);
        // Colour snapshots are given through planes; grey ones through data.
        if (aChannels == 3)
            for (int c = 0; c < 3; ++c)
                image.planes[c] = base + c * plane * aBytes;
        else
            image.data = base;
    }
};

// The frame as red, green, blue.
QImage rgb(const VnImage* anImage)
{
    // A failed conversion gives a null image here rather than a crash, so tests can assert on
    // isNull.
    return anImage ? anImage->getQImage().convertToFormat(QImage::Format_RGB888) : QImage();
}

// The 16-bit or 8-bit path is chosen by sample size, and the unique_ptr takes ownership of the
// frame either path returns.
std::unique_ptr<VnImage> convert(const MexImage& anImage, int aPost)
{
    return std::unique_ptr<VnImage>(anImage.bytesPerSample == 2 ? progresConvert16Bit(anImage, aPost)
                                                                : progresConvert8Bit(anImage, aPost));
}
} // namespace

TEST(ProgresImages, SnapshotsToFrames)
{
    struct Case
    {
        const char* what;
        int width, height, channels, bytes, post;
        std::function<int(int, int, int)> value;
        std::function<QColor(int, int)> expected;
    };
    // Worked 16-bit numbers: with 4095 the largest sample, 256 × x shifted right by 4 is 16 × x.
    // With 65535 present, 4096 × x shifted right by 8 is 16 × x, and 65535 gives 255. In the 8-bit
    // planes, plane 2 (red) gives the 200.
    const Case cases[] = {
        {"8-bit grey, odd width", 5, 3, 1, 1, 0, [](int, int x, int y) { return 10 * x + 50 * y; },
         [](int x, int y) { return QColor(10 * x + 50 * y, 10 * x + 50 * y, 10 * x + 50 * y); }},
        {"8-bit planes blue, green, red, odd width", 5, 3, 3, 1, 0,
         [](int c, int x, int y) { return c == 2 ? 200 : (c == 1 ? 10 * x : 5 * y); },
         [](int x, int y) { return QColor(200, 10 * x, 5 * y); }},
        {"16-bit grey, 12 bits by its largest sample (4095: shifted by 4)", 5, 3, 1, 2, 0,
         [](int, int x, int y) { return x == 4 && y == 2 ? 4095 : 256 * x; },
         [](int x, int y) { return x == 4 && y == 2 ? QColor(255, 255, 255) : QColor(16 * x, 16 * x, 16 * x); }},
        {"16-bit grey, odd width unsheared", 3, 4, 1, 2, 0, [](int, int x, int) { return x == 1 ? 65535 : 0; },
         [](int x, int) { return x == 1 ? QColor(255, 255, 255) : QColor(0, 0, 0); }},
        {"16-bit planes, full 16 bits", 5, 3, 3, 2, 0,
         [](int c, int x, int) { return c == 2 ? 65535 : (c == 1 ? 4096 * x : 0); },
         [](int x, int) { return QColor(255, 16 * x, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Snapshot snapshot(c.width, c.height, c.channels, c.bytes, c.value);
        const std::unique_ptr<VnImage> image = convert(snapshot.image, c.post);
        ASSERT_TRUE(image);
        // Grey snapshots come out as three-channel frames as well.
        EXPECT_EQ(image->getChannelNum(), 3);
        const QImage picture = rgb(image.get());
        ASSERT_EQ(picture.size(), QSize(c.width, c.height));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const QColor want = c.expected(x, y);
                const QColor got = picture.pixelColor(x, y);
                // A tolerance of one step allows for rounding in scaling and format conversion.
                EXPECT_NEAR(got.red(), want.red(), 1) << x << "," << y;
                EXPECT_NEAR(got.green(), want.green(), 1) << x << "," << y;
                EXPECT_NEAR(got.blue(), want.blue(), 1) << x << "," << y;
            }
    }
}

// Red must stay red where colour is worked on: the luminance stretch, the L*u*v* tone mapping, and
// the live image.
TEST(ProgresImages, RedStaysRed)
{
    // Reds of rising strength on a dark grey ground.
    auto reds8 = [](int c, int x, int) { return c == 2 ? 60 + 30 * x : 20; };
    // At x = 6 the red plane is 800 + 3600 = 4400 against a ground of 200 (8-bit: 240 against 20);
    // the pixel read below is that column.
    auto reds16 = [](int c, int x, int) { return c == 2 ? 800 + 600 * x : 200; };
    struct Case
    {
        const char* what;
        int bytes;
        int post;
        std::function<int(int, int, int)> value;
    };
    const Case cases[] = {
        {"8 bits with automatic contrast", 1, ProgresSettings::AutoContrast, reds8},
        {"16 bits linear", 2, 0, reds16},
        {"16 bits tone-mapped", 2, ProgresSettings::ToneMapping, reds16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Snapshot snapshot(7, 3, 3, c.bytes, c.value);
        const QImage picture = rgb(convert(snapshot.image, c.post).get());
        ASSERT_FALSE(picture.isNull());
        const QColor right = picture.pixelColor(6, 1);
        EXPECT_GT(right.red(), right.green() + 40);
        EXPECT_GT(right.red(), right.blue() + 40);
    }

    // Live: blue, green, red interleaved, rows padded to 4 bytes (width 5: 15 bytes + 1).
    std::vector<uchar> rows(16 * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            rows[y * 16 + 3 * x] = 20;
            rows[y * 16 + 3 * x + 1] = 20;
            // The third byte of each pixel is red; at x = 4 it is 60 + 120 = 180, which is the
            // colour expected unchanged without post-processing.
            rows[y * 16 + 3 * x + 2] = uchar(60 + 30 * x);
        }
    MexImage live;
    live.width = 5;
    live.height = 3;
    live.channels = 3;
    live.bytesPerSample = 1;
    live.data = rows.data();
    live.bufferSize = quint32(rows.size());
    for (int post : {0, int(ProgresSettings::AutoContrast)}) {
        SCOPED_TRACE(post);
        const QImage picture = rgb(std::unique_ptr<VnImage>(progresLiveImage(live, post)).get());
        ASSERT_EQ(picture.size(), QSize(5, 3));
        const QColor right = picture.pixelColor(4, 2);
        EXPECT_GT(right.red(), right.blue() + 40);
        if (post == 0) {
            EXPECT_EQ(right, QColor(180, 20, 20));
        }
    }
}

TEST(ProgresImages, RecordsNoCameraGivesMakeNoFrame)
{
    struct Case
    {
        const char* what;
        std::function<void(MexImage&)> damage;
    };
    // Each damage is applied to an otherwise valid 5 by 3 colour snapshot, at both sample sizes,
    // and every one must give no frame.
    const Case cases[] = {
        {"buffer shorter than the planes", [](MexImage& anImage) { anImage.bufferSize -= 1; }},
        {"a missing plane", [](MexImage& anImage) { anImage.planes[1] = nullptr; }},
        {"no width", [](MexImage& anImage) { anImage.width = 0; }},
        {"negative height", [](MexImage& anImage) { anImage.height = -3; }},
        {"two channels", [](MexImage& anImage) { anImage.channels = 2; }},
        {"bytes per sample not the path's", [](MexImage& anImage) { anImage.bytesPerSample = 3; }},
        {"a width beyond any sensor", [](MexImage& anImage) { anImage.width = 1 << 20; }},
    };
    for (int bytes : {1, 2})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(bytes) + " bytes, " + c.what);
            Snapshot snapshot(5, 3, 3, bytes, [](int, int, int) { return 7; });
            c.damage(snapshot.image);
            EXPECT_EQ(bytes == 2 ? progresConvert16Bit(snapshot.image, 0) : progresConvert8Bit(snapshot.image, 0),
                      nullptr);
        }
    Snapshot grey(5, 3, 1, 2, [](int, int, int) { return 7; });
    // A largest sample beyond 16 bits cannot come from 16-bit data, and it is rejected rather than
    // used to scale.
    grey.image.maxSample = 1u << 20; // no 16-bit sample is that large
    EXPECT_EQ(progresConvert16Bit(grey.image, 0), nullptr);
    MexImage live;
    live.width = 5;
    live.height = 3;
    live.channels = 3;
    live.bytesPerSample = 1;
    // 47 bytes: three 16-byte rows with one byte short.
    std::vector<uchar> rows(16 * 3 - 1);
    live.data = rows.data();
    live.bufferSize = quint32(rows.size()); // the last row's padding missing
    EXPECT_EQ(progresLiveImage(live, 0), nullptr);
}
