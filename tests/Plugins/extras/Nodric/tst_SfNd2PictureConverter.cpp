/*
 * Checks the two steps that turn an ND2 picture into a frame: convertPicture makes a VnImage from
 * a LimPicture, and toThreeChannels turns that image into three channels using the metadata's
 * plane colours. Each case builds a file from a FileSpec with Nd2Writer and reads it back through
 * ReadFile in the plug-in's order: attributes, then metadata, then pictures. pixels() drops row
 * padding so results compare as plain byte lists. Further tests cover images reused across
 * pictures, refused layouts that must leave the image untouched, and mergePlanes on its own.
 */
#include "Nd2TestFiles.h"
#include "SfNd2PictureConverter.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Nd2Test;
using Nd2Writer::FileSpec;

namespace {

using Values = std::vector<uint32_t>;

// A file of one picture whose components (reader order, row after row) are aValues.
FileSpec pictureSpec(uint32_t aWidth, uint32_t aHeight, uint32_t aComponents, uint32_t aBits, const Values& aValues)
{
    FileSpec spec;
    spec.theWidth = aWidth, spec.theHeight = aHeight, spec.theComponents = aComponents, spec.theBitsInMemory = aBits;
    // The values are copied into the lambda, so the spec outlives the caller's vector, and at()
    // throws if the spec asks for more values than were given. For width 3 and two components,
    // pixel (2, 0) component 1 is value 5.
    spec.theValue = [aValues, aWidth, aComponents](uint32_t, uint32_t x, uint32_t y, uint32_t c) {
        return aValues.at((size_t(y) * aWidth + x) * aComponents + c);
    };
    return spec;
}

// A file read as the ND2 plug-in reads it: attributes, metadata and picture aPicture.
struct ReadFile
{
    explicit ReadFile(const FileSpec& aSpec, uint32_t aPicture = 0)
    {
        // Writes the spec to a file in theFolder and opens it, as the plug-in does.
        LimFileHandle file(Lim_FileOpenForRead(theFolder.save(Nd2Writer::write(aSpec)).c_str()));
        EXPECT_TRUE(file);
        EXPECT_EQ(Lim_FileGetAttributes(file.get(), &theAttributes), LIM_OK);
        EXPECT_EQ(Lim_FileGetMetadata(file.get(), &theMetadata), LIM_OK);
        // initPicture sizes thePicture from the attributes before any picture is read into it.
        EXPECT_EQ(SfNd2PictureConverter::initPicture(&thePicture, theAttributes), LIM_OK);
        // Pictures 0 to aPicture are read in turn into the same LimPicture, so it ends up holding
        // picture aPicture.
        for (uint32_t k = 0; k <= aPicture; ++k)
            EXPECT_EQ(Lim_FileGetImageData(file.get(), k, &thePicture, nullptr), LIM_OK);
    }

    Folder theFolder;
    LimAttributes theAttributes;
    LimMetadataDesc theMetadata;
    LimPicture thePicture;
};

// The pixels of an image, row after row without padding.
Bytes pixels(const VnImage& anImage)
{
    Bytes out;
    // Only width times channels bytes are kept per row; getStep can be larger, as with three
    // 3-byte pixels stored in 12 bytes.
    const size_t row = size_t(anImage.getWidth()) * size_t(anImage.getChannelNum());
    for (int y = 0; y < anImage.getHeight(); ++y) {
        const uchar* data = anImage.getData() + size_t(y) * size_t(anImage.getStep());
        out.insert(out.end(), data, data + row);
    }
    return out;
}

} // namespace

TEST(SfNd2PictureConverter, PicturesBecomeThreeChannelImages)
{
    // Each case checks both steps. convertPicture gives one channel for one component, three for
    // two or three components, and four for four. toThreeChannels then spreads single-channel
    // images over the plane colours and drops a fourth channel.
    const struct Case
    {
        const char* name;
        FileSpec spec;
        Bytes converted; // the image of the conversion (its channel count follows the picture)
        Bytes frame;     // the three-channel image
    } cases[] = {
        {"two components, 8 bits, two planes",
         [] {
             FileSpec s = pictureSpec(3, 1, 2, 8, {10, 20, 30, 40, 250, 0});
             s.thePlanes = {{0xFF0000, u"red"}, {0x00FF00, u"green"}};
             return s;
         }(),
         {10, 20, 0, 30, 40, 0, 250, 0, 0},
         {10, 20, 0, 30, 40, 0, 250, 0, 0}},
        {"two components, 16 bits",
         [] {
             // 16-bit values keep their high byte: 0x1000 gives 16, 0x0080 gives 0 and 0x7FFF
             // gives 127. The missing third component is 0.
             FileSpec s = pictureSpec(3, 1, 2, 16, {0x1000, 0xFFFF, 0x0080, 0x0100, 0x8000, 0x7FFF});
             s.thePlanes = {{0xFF0000, u""}, {0x00FF00, u""}};
             return s;
         }(),
         {16, 255, 0, 0, 1, 0, 128, 127, 0},
         {16, 255, 0, 0, 1, 0, 128, 127, 0}},
        {"two components, rows of 7 bytes",
         [] {
             // Three pixels of two bytes fill 6 of the 7 bytes per row; the spare byte is skipped,
             // so the second row starts at value 7.
             FileSpec s = pictureSpec(3, 2, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
             s.theWidthBytes = 7, s.thePlanes = {{0xFF0000, u""}, {0x00FF00, u""}};
             return s;
         }(),
         {1, 2, 0, 3, 4, 0, 5, 6, 0, 7, 8, 0, 9, 10, 0, 11, 12, 0},
         {1, 2, 0, 3, 4, 0, 5, 6, 0, 7, 8, 0, 9, 10, 0, 11, 12, 0}},
        {"one component by its plane colour",
         [] {
             // Colour bits 16 to 23 feed channel 0, bits 8 to 15 channel 1, and bits 0 to 7
             // channel 2, each scaled by its byte over 255. Value 100 times 0x40 over 255 gives
             // 25, then 100, then 50.
             FileSpec s = pictureSpec(3, 1, 1, 8, {0, 100, 255});
             s.thePlanes = {{0x40FF80, u"mixed"}};
             return s;
         }(),
         {0, 100, 255},
         {0, 0, 0, 25, 100, 50, 64, 255, 128}},
        {"a plane colour of bits 8 to 15 only fills channel 1",
         [] {
             FileSpec s = pictureSpec(3, 1, 1, 8, {0, 100, 255});
             s.thePlanes = {{0x00FF00, u"FITC"}};
             return s;
         }(),
         {0, 100, 255},
         {0, 0, 0, 0, 100, 0, 0, 255, 0}},
        {"one component without planes stays black",
         pictureSpec(3, 1, 1, 8, {0, 100, 255}),
         {0, 100, 255},
         Bytes(9, 0)},
        {"12 significant bits in 16-bit storage",
         [] {
             // With 12 significant bits the values shift down by 4: 4095 gives 255, 2048 gives 128
             // and 16 gives 1.
             FileSpec s = pictureSpec(3, 1, 1, 16, {4095, 2048, 16});
             s.theBitsSignificant = 12, s.thePlanes = {{0xFFFFFF, u"grey"}};
             return s;
         }(),
         {255, 128, 1},
         {255, 255, 255, 128, 128, 128, 1, 1, 1}},
        {"16-bit grey with rows of 10 bytes",
         [] {
             // Rows of 6 pixel bytes carry 4 bytes of padding. High bytes are kept, so 0x0200
             // gives 2.
             FileSpec s = pictureSpec(3, 2, 1, 16, {0xFF00, 0x0100, 0, 0x8000, 0x4000, 0x0200});
             s.theWidthBytes = 10, s.thePlanes = {{0xFFFFFF, u""}};
             return s;
         }(),
         {255, 1, 0, 128, 64, 2},
         {255, 255, 255, 1, 1, 1, 0, 0, 0, 128, 128, 128, 64, 64, 64, 2, 2, 2}},
        {"three planes summed and saturated",
         [] {
             // Channel 0 takes only TRITC's top byte, giving 255. Channel 1 adds FITC's 100 to
             // TRITC's 0x80 share of 255, which is 128, for 228. Channel 2 takes DAPI's 200.
             FileSpec s = pictureSpec(1, 1, 3, 8, {200, 100, 255});
             s.thePlanes = {{0x0000FF, u"DAPI"}, {0x00FF00, u"FITC"}, {0xFF8000, u"TRITC"}};
             return s;
         }(),
         {200, 100, 255},
         {255, 228, 200}},
        {"four components converted",
         [] {
             // The fourth component is kept by convertPicture and dropped by toThreeChannels.
             FileSpec s = pictureSpec(2, 1, 4, 16, {0x0100, 0x0200, 0x0300, 0xFF00, 0x0400, 0x0500, 0x0600, 0xFF00});
             s.thePlanes = {{0xFFFFFF, u""}};
             return s;
         }(),
         {1, 2, 3, 255, 4, 5, 6, 255},
         {1, 2, 3, 4, 5, 6}},
        {"pure red stays red",
         pictureSpec(2, 1, 3, 8, {255, 0, 0, 255, 0, 0}),
         {255, 0, 0, 255, 0, 0},
         {255, 0, 0, 255, 0, 0}},
        {"16-bit colour red first", pictureSpec(1, 1, 3, 16, {0xFF00, 0x1000, 0}), {255, 16, 0}, {255, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadFile file(c.spec);
        VnImage image;
        ASSERT_TRUE(
            SfNd2PictureConverter::convertPicture(file.thePicture, file.theAttributes.theBitsSignificant, &image));
        EXPECT_EQ(pixels(image), c.converted);
        VnImage frame;
        ASSERT_TRUE(SfNd2PictureConverter::toThreeChannels(&image, file.theMetadata, &frame));
        EXPECT_EQ(frame.getChannelNum(), 3);
        EXPECT_EQ(pixels(frame), c.frame);
    }
}

// Three 3-byte pixels take 9 bytes, so the converted rows start at multiples of 12. The second row
// begins at byte 12 with 7, 8 and a zero third channel.
TEST(SfNd2PictureConverter, TwoComponentRowsArePaddedToFourBytes)
{
    FileSpec spec = pictureSpec(3, 2, 2, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    spec.thePlanes = {{0xFF0000, u""}, {0x00FF00, u""}};
    ReadFile file(spec);
    VnImage image;
    ASSERT_TRUE(SfNd2PictureConverter::convertPicture(file.thePicture, 8, &image));
    ASSERT_EQ(image.getStep(), 12) << "rows of three 3-byte pixels padded to 12";
    EXPECT_EQ(Bytes(image.getData() + 12, image.getData() + 21), (Bytes{7, 8, 0, 9, 10, 0, 11, 12, 0}));
}

// The exporter reuses its picture and frame images for every picture of a sequence.
TEST(SfNd2PictureConverter, ReusedImagesHoldOnlyTheLastPicture)
{
    // Both rounds use 10 of 16 bits. The first has one component and one plane, the second no
    // planes and three components, so both paths of toThreeChannels are covered.
    FileSpec spec;
    spec.theWidth = 4, spec.theHeight = 3, spec.thePictures = 3, spec.theBitsInMemory = 16;
    spec.theBitsSignificant = 10, spec.thePlanes = {{0xFF8000, u""}};
    for (const auto& planes : {spec.thePlanes, std::vector<FileSpec::Plane>{}}) {
        SCOPED_TRACE(planes.size());
        spec.thePlanes = planes;
        spec.theComponents = planes.empty() ? 3 : 1;
        ReadFile first(spec, 0);
        VnImage image, frame;
        ASSERT_TRUE(SfNd2PictureConverter::convertPicture(first.thePicture, 10, &image));
        ASSERT_TRUE(SfNd2PictureConverter::toThreeChannels(&image, first.theMetadata, &frame));
        ReadFile last(spec, 2);
        ASSERT_TRUE(SfNd2PictureConverter::convertPicture(last.thePicture, 10, &image));
        ASSERT_TRUE(SfNd2PictureConverter::toThreeChannels(&image, last.theMetadata, &frame));

        // Fresh images converted from the same last picture give the reference. The non-zero check
        // stops an all-black result from matching on both sides.
        VnImage freshImage, freshFrame;
        ASSERT_TRUE(SfNd2PictureConverter::convertPicture(last.thePicture, 10, &freshImage));
        ASSERT_TRUE(SfNd2PictureConverter::toThreeChannels(&freshImage, last.theMetadata, &freshFrame));
        EXPECT_EQ(pixels(frame), pixels(freshFrame));
        EXPECT_NE(pixels(frame), Bytes(36, 0));
    }
}

TEST(SfNd2PictureConverter, UnsupportedPicturesLeaveTheImage)
{
    // Every byte of the 2 by 2 three-channel image is set to one fixed byte, so any write by a
    // refused conversion would show.
    VnImage image(2, 2, 3, nullptr, 4);
    std::memset(image.getData(), 0x5A, size_t(image.getStep()) * 2);
    const Bytes before = pixels(image);
    const struct Case
    {
        const char* name;
        uint32_t width, bits, components, widthBytes;
    } cases[] = {
        {"32-bit components", 2, 32, 1, 8},
        {"five components", 2, 8, 5, 12},
        {"rows shorter than the pixels", 3, 8, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimPicture picture;
        // Row length and data size are set by hand after Lim_InitPicture, so each case presents
        // exactly its faulty layout. For example, 3 pixels of 2 bytes need 6 bytes per row, more
        // than the 4 given.
        ASSERT_EQ(Lim_InitPicture(&picture, c.width, 2, c.bits, c.components), LIM_OK);
        picture.theWidthBytes = c.widthBytes;
        picture.theImageData.resize(size_t(c.widthBytes) * 2);
        EXPECT_FALSE(SfNd2PictureConverter::convertPicture(picture, c.bits, &image));
        EXPECT_EQ(pixels(image), before);
    }
}

TEST(SfNd2PictureConverter, MergeFailsWhenPlanesOutnumberChannels)
{
    VnImage grey(2, 1, 1, nullptr, 4);
    grey.fillColor(100, 100, 100, true);
    LimMetadataDesc metadata;
    metadata.thePlanes = {{1, 0xFFFFFF, u""}, {1, 0xFFFFFF, u""}};
    metadata.thePlaneCount = 2;
    VnImage frame;
    // Two planes cannot be merged from a one-channel image, so the call returns false.
    EXPECT_FALSE(SfNd2PictureConverter::toThreeChannels(&grey, metadata, &frame));
    VnImage destination(2, 1, 3, nullptr, 4);
    destination.fillColor(0, 0, 0, true);
    // mergePlanes with no planes succeeds and leaves the zeroed destination as it was.
    EXPECT_TRUE(SfNd2PictureConverter::mergePlanes(&grey, &destination, {}));
    EXPECT_EQ(pixels(destination), Bytes(6, 0)) << "no plane adds nothing";
}
