/*
 * Tests the VnPhotoDevice facade on its own and attached to the test driver. Facade has no driver
 * and exposes the protected imageFromQImage and slotTransferComplete, so a test can feed a
 * transfer directly. The result is then read from signalPhotoDeviceTransferComplete, whose
 * arguments are a VnImage pointer and a bool. The cases cover default results with no driver,
 * decoding of byte buffers through the photo editor's loader or Qt, conversion of Qt images into
 * the blue-green-red byte order, the loader's error records, and how one driver transfer is split
 * among several listening facades.
 */
#include "DeviceFixtures.h"
#include "VnDeviceDirector.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"

#include <QImageReader>
#include <QSignalSpy>

#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace DeviceFixtures;

namespace {
// A facade built by the test itself (the director's are built by the director).
class Facade : public VnPhotoDevice
{
public:
    // A default-built facade has no driver attached, which the first test relies on.
    Facade() = default;
    using VnPhotoDevice::imageFromQImage;
    // The tests read the spy right after this call, so they depend on the slot emitting before it
    // returns.
    void transfer(const unsigned char* aBuffer, unsigned aSize) { slotTransferComplete(aBuffer, aSize); }
};

// Heap bytes of exactly the given length, so that a read past the end is caught.
std::unique_ptr<unsigned char[]> exactCopy(const QByteArray& aBytes)
{
    // make_unique of a zero length still gives a usable pointer, and memcpy then copies nothing;
    // the loader test passes nullptr itself for empty input.
    auto bytes = std::make_unique<unsigned char[]>(size_t(aBytes.size()));
    std::memcpy(bytes.get(), aBytes.constData(), size_t(aBytes.size()));
    return bytes;
}

// Pixel (0, 0) in memory order.
std::tuple<int, int, int> firstPixel(const VnImage& anImage)
{
    // Reads only the first three bytes, so it fits images with three or more channels; a red pixel
    // reads (0, 0, 255).
    const uchar* p = anImage.getData();
    return {p[0], p[1], p[2]};
}

using Received = std::pair<VnImage*, bool>;

// Consumes the emission, so the next call sees only later ones; anything other than exactly one
// emission gives {nullptr, false}.
Received takeOne(QSignalSpy& aSpy)
{
    if (aSpy.count() != 1)
        return {nullptr, false};
    const QList<QVariant> args = aSpy.takeFirst();
    return {args[0].value<VnImage*>(), args[1].toBool()};
}
} // namespace

TEST(PhotoDevice, WithoutDriverEveryOperationGivesItsDefault)
{
    // Every call's result is wrapped in a QVariant, so one table can hold bool, int, double and
    // QSize results; list getters are compared by their size.
    Facade f;
    QWidget widget;
    struct Case
    {
        const char* operation;
        std::function<QVariant()> call;
        QVariant expected;
    } cases[] = {
        {"setRenderFile", [&] { return f.setRenderFile("clip.avi", VnVideoCompressor()); }, false},
        {"activateDevice", [&] { return f.activateDevice(true); }, false},
        {"getDevicePossibilities", [&] { return f.getDevicePossibilities(); }, 0},
        {"setFlashMode", [&] { return f.setFlashMode(1); }, false},
        {"getFlashMode", [&] { return f.getFlashMode(); }, -1},
        {"setFocusMode", [&] { return f.setFocusMode(1); }, false},
        {"getFocusMode", [&] { return f.getFocusMode(); }, -1},
        {"setISO", [&] { return f.setISO(100); }, false},
        {"getISO", [&] { return f.getISO(); }, -1},
        {"setExpTime", [&] { return f.setExpTime(0.5); }, false},
        {"getExpTime", [&] { return f.getExpTime(); }, 0.0},
        {"setQualityMode", [&] { return f.setQualityMode(1); }, false},
        {"getQualityMode", [&] { return f.getQualityMode(); }, -1},
        {"getBatteryStatus", [&] { return f.getBatteryStatus(); }, -1},
        {"setZoom", [&] { return f.setZoom(10); }, false},
        {"getZoom", [&] { return f.getZoom(); }, -1},
        {"getZoomRange", [&] { return f.getZoomRange(); }, -1},
        {"setResolution", [&] { return f.setResolution(1); }, false},
        {"getResolution", [&] { return f.getResolution(); }, -1},
        {"getImageSize", [&] { return f.getImageSize(); }, QSize(0, 0)},
        {"getResolutionTypes", [&] { return f.getResolutionTypes().size(); }, 0},
        {"getFlashModes", [&] { return f.getFlashModes().size(); }, 0},
        {"getFocusModes", [&] { return f.getFocusModes().size(); }, 0},
        {"getISOValues", [&] { return f.getISOValues().size(); }, 0},
        {"getQualityModes", [&] { return f.getQualityModes().size(); }, 0},
        {"takePicture", [&] { return f.takePicture(false); }, false},
        {"setLiveVideo", [&] { return f.setLiveVideo(true, &widget, &widget); }, false},
        {"holdLiveVideo", [&] { return f.holdLiveVideo(true); }, false},
        {"startVideoRecording", [&] { return f.startVideoRecording(); }, false},
        {"switchLCD", [&] { return f.switchLCD(true); }, false},
        {"switchVideo", [&] { return f.switchVideo(true); }, false},
        {"isLCDOn", [&] { return f.isLCDOn(); }, false},
        {"execCrossbarPropertyDialog", [&] { return f.execCrossbarPropertyDialog(&widget); }, false},
        {"execFilterPropertyDialog", [&] { return f.execFilterPropertyDialog(&widget); }, false},
        {"execCapturePropertyDialog", [&] { return f.execCapturePropertyDialog(&widget); }, false},
        {"isRecording", [&] { return f.isRecording(); }, false},
        {"isVideoDevice", [&] { return f.isVideoDevice(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(c.call(), c.expected);
    }
    // These calls return nothing and are only expected to return without failing.
    f.dummyShot();
    f.canvasWindowResized(640, 480);
    f.setPreviewIsProcessing(true);
    QString text = "pending";
    // isError returns false yet still overwrites the text it is given.
    EXPECT_FALSE(f.isError(text));
    EXPECT_EQ(text, "No driver");
    EXPECT_EQ(f.getDeviceIndex(), -1);
    EXPECT_TRUE(f.getName().isEmpty());
}

TEST(PhotoDevice, TransferDecodedThroughTheDocumentWithItsLength)
{
    Facade facade;
    QSignalSpy spy(&facade, &VnPhotoDevice::signalPhotoDeviceTransferComplete);

    // A red PNG in a buffer of exactly its length: the document's loader reads it into three
    // channels, blue-green-red, and nothing beyond its end.
    const QByteArray png = encodedPicture(5, 3, Qt::red);
    auto bytes = exactCopy(png);
    // png.size() is passed as the length, so the decoder must stop at the buffer's end.
    facade.transfer(bytes.get(), unsigned(png.size()));
    auto [image, known] = takeOne(spy);
    ASSERT_NE(image, nullptr);
    std::unique_ptr<VnImage> owned(image);
    EXPECT_TRUE(known);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getHeight(), 3);
    EXPECT_EQ(image->getChannelNum(), 3);
    // Blue, green, red in memory, so red is (0, 0, 255).
    EXPECT_EQ(firstPixel(*image), std::make_tuple(0, 0, 255));

    // Cut short or not an image at all: neither decoder reads it.
    struct Case
    {
        const char* what;
        QByteArray bytes;
    } unreadable[] = {{"first half of the PNG", png.left(png.size() / 2)},
                      {"text", QByteArray("not a picture at all")},
                      {"two bytes", QByteArray("\x89P")}};
    // Each unreadable buffer must give a null image with false; the bool is false only here, where
    // bytes were given but could not be decoded.
    for (const Case& c : unreadable) {
        SCOPED_TRACE(c.what);
        auto cut = exactCopy(c.bytes);
        facade.transfer(cut.get(), unsigned(c.bytes.size()));
        EXPECT_EQ(takeOne(spy), Received(nullptr, false));
    }
}

TEST(PhotoDevice, TransferOfNoDataOrOfAReadyImage)
{
    Facade facade;
    QSignalSpy spy(&facade, &VnPhotoDevice::signalPhotoDeviceTransferComplete);

    // A null buffer gives a null image with true whatever the size, here 100 and then 0.
    facade.transfer(nullptr, 100);
    EXPECT_EQ(takeOne(spy), Received(nullptr, true));
    facade.transfer(nullptr, 0);
    EXPECT_EQ(takeOne(spy), Received(nullptr, true));

    auto* image = new VnImage(5, 3, 3);
    // A non-null pointer with size 0 is taken as a ready VnImage, and the single listener gets
    // that same pointer back.
    facade.transfer(reinterpret_cast<unsigned char*>(image), 0);
    EXPECT_EQ(takeOne(spy), Received(image, true)) << "a single listener gets the image itself";
    delete image;
}

TEST(PhotoDevice, BytesOnlyQtReadsAreDecodedByQt)
{
    // Only Qt's plug-in reads SVG, so without it there is nothing to test.
    if (!QImageReader::supportedImageFormats().contains("svg"))
        GTEST_SKIP() << "no SVG image format plug-in";
    Facade facade;
    QSignalSpy spy(&facade, &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='5' height='3'>"
                           "<rect width='5' height='3' fill='#ff0000'/></svg>";
    auto bytes = exactCopy(svg);
    facade.transfer(bytes.get(), unsigned(svg.size()));
    auto [image, known] = takeOne(spy);
    ASSERT_NE(image, nullptr);
    std::unique_ptr<VnImage> owned(image);
    EXPECT_TRUE(known);
    EXPECT_EQ(image->getWidth(), 5);
    EXPECT_EQ(image->getChannelNum(), 4);
    EXPECT_EQ(firstPixel(*image), std::make_tuple(0, 0, 255));
}

TEST(PhotoDevice, QtImagesInTheDocumentsByteOrder)
{
    // Each source format has a red pixel everywhere: the palette and one-bit images point every
    // pixel at a red table entry, and grey is filled with 200.
    QImage rgb888(5, 3, QImage::Format_RGB888);
    rgb888.fill(Qt::red);
    QImage indexed(5, 3, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 0)});
    indexed.fill(1);
    QImage mono(5, 3, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 0, 0), qRgb(0, 0, 0)});
    mono.fill(0);
    QImage argb(5, 3, QImage::Format_ARGB32_Premultiplied);
    argb.fill(Qt::red);
    QImage grey(5, 3, QImage::Format_Grayscale8);
    grey.fill(200);

    struct Case
    {
        const char* what;
        QImage image;
        int channels;
        std::tuple<int, int, int> first;
    } cases[] = {{"24-bit red-first", rgb888, 4, {0, 0, 255}},
                 {"palette", indexed, 4, {0, 0, 255}},
                 {"one bit", mono, 4, {0, 0, 255}},
                 {"premultiplied alpha", argb, 4, {0, 0, 255}},
                 {"grey", grey, 1, {200, 200, 200}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every colour format becomes four channels and grey becomes one; reading the last pixel
        // (4, 2) also checks the row layout, not just the first bytes.
        std::unique_ptr<VnImage> image(Facade::imageFromQImage(c.image));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getWidth(), 5);
        EXPECT_EQ(image->getHeight(), 3);
        EXPECT_EQ(image->getChannelNum(), c.channels);
        uchar b = 0, g = 0, r = 0;
        // For the one-channel grey image, b, g and r each come back as 200.
        ASSERT_TRUE(image->getDataAt(4, 2, b, g, r, 1));
        EXPECT_EQ(std::make_tuple(int(b), int(g), int(r)), c.first);
    }
}

TEST(PhotoEditor, MemoryLoaderErrorRecords)
{
    // The capture is shared by all cases, so each case compares only the lines added after its own
    // start.
    LogCapture log;
    QByteArray narrow = encodedPicture(3, 8, Qt::red);
    // A 5 x 3 picture whose header claims 704 million rows: decoded, it would take gigabytes.
    QByteArray tall = encodedPicture(5, 3, Qt::red, "BMP");
    // Written at byte 22, the height field of a BMP header, so the loader reports 5 x 704643075
    // without decoding anything.
    const qint32 rows = 0x2a000003;
    std::memcpy(tall.data() + 22, &rows, sizeof(rows));
    // One pixel: FreeImage reads GIF pictures only whole, so their size cannot be checked first.
    const QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00"
                         "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                         35);
    // A 5 x 3 run-length Targa whose name claims to run 200 bytes past its end.
    const QByteArray cutTarga("\xc8\x00\x0a\x00\x00\x00\x00\x00\x00\x00\x00\x00\x05\x00\x03\x00\x18\x20"
                              "\x84\x10\x20\x30\x84\x10\x20\x30\x84\x10\x20\x30",
                              30);
    struct Case
    {
        const char* what;
        QByteArray bytes;
        QString message;
        bool logged;
    } cases[] = {{"unknown format", "plain text, no picture", "Unknow image format", true},
                 {"empty", QByteArray(), "Unknow image format", true},
                 {"three pixels wide", narrow, "Image too narrow (less than 4 pixels)", false},
                 {"header claims gigabytes", tall, "Image too big (5 x 704643075 pixels)", false},
                 {"size readable only by decoding", gif, "Image size cannot be read from its header", false},
                 {"Targa name past the end", cutTarga, "File read error", true}};
    // The VnAppError fields are the same for every case, and only the message tells the causes
    // apart. A line is logged only where FreeImage_Load itself ran and failed, which here means
    // unknown or empty input and the cut Targa.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = log.lines().size();
        VnAppError error;
        auto bytes = exactCopy(c.bytes);
        EXPECT_EQ(
            VnPhotoEditor::getInstance()->loadPhoto(c.bytes.isEmpty() ? nullptr : bytes.get(), c.bytes.size(), error),
            nullptr);
        EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
        EXPECT_EQ(error.getCode(), 0);
        EXPECT_EQ(error.getSubCode(), 0);
        EXPECT_EQ(error.getOperation(), "loadImageBuffer()");
        EXPECT_EQ(error.getWhere(), "VnPhotoEditor");
        EXPECT_EQ(error.getMessage(), c.message);
        EXPECT_EQ(log.lines().mid(before).contains("FreeImage_Load() failed."), c.logged);
    }
}

using PhotoDeviceOfDriver = DirectorTest;

// Every facade of a driver receives each transfer; two listeners must not get one image.
TEST_F(PhotoDeviceOfDriver, EachListeningFacadeEmitsAnImageOfItsOwn)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    VnPhotoDeviceDriver* driver = cameraDriver("TestCam");
    ASSERT_NE(driver, nullptr);
    VnPhotoDevice* still = director->getPhotoDevice("Still Cam (TestCam)");
    VnPhotoDevice* video = director->getPhotoDevice("Video Cam (TestCam)");
    ASSERT_TRUE(still && video);

    // Held by a unique_ptr so that it can be destroyed later, leaving the video facade as the only
    // listener.
    auto stillSpy = std::make_unique<QSignalSpy>(still, &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    QSignalSpy videoSpy(video, &VnPhotoDevice::signalPhotoDeviceTransferComplete);

    auto* image = new VnImage(5, 3, 3);
    image->fillColor(0, 0, 255, true);
    // Size 0 marks the pointer as a VnImage; each facade with a listener emits its own image.
    emit driver->signalPhotoDeviceTransferComplete(reinterpret_cast<unsigned char*>(image), 0);
    auto first = takeOne(*stillSpy);
    auto second = takeOne(videoSpy);
    ASSERT_TRUE(first.first && second.first);
    // One facade gets the driver's image and the other a copy, and which one gets which is not
    // fixed, so both are checked and both deleted here.
    EXPECT_NE(first.first, second.first);
    EXPECT_TRUE(first.first == image || second.first == image);
    for (VnImage* received : {first.first, second.first}) {
        EXPECT_EQ(firstPixel(*received), std::make_tuple(0, 0, 255));
        delete received;
    }

    const QByteArray png = encodedPicture(5, 3, Qt::red);
    auto bytes = exactCopy(png);
    // Encoded bytes are decoded separately for each facade, so again two distinct images arrive.
    emit driver->signalPhotoDeviceTransferComplete(bytes.get(), unsigned(png.size()));
    first = takeOne(*stillSpy);
    second = takeOne(videoSpy);
    ASSERT_TRUE(first.first && second.first);
    EXPECT_NE(first.first, second.first);
    delete first.first;
    delete second.first;

    // With one listener left, it gets the driver's image itself.
    stillSpy.reset();
    image = new VnImage(5, 3, 3);
    emit driver->signalPhotoDeviceTransferComplete(reinterpret_cast<unsigned char*>(image), 0);
    // The video facade now gets the driver's own pointer, so the test deletes it.
    EXPECT_EQ(takeOne(videoSpy), Received(image, true));
    delete image;
}
