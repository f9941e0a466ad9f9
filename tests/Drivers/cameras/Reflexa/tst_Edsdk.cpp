// The simulated EOS camera library itself: counted references, streams, its RAW files, and the
// check that catches two threads calling one camera at once.
#include "EdsRaw.h"
#include "EdsSdk.h"
#include "ReflexaTestSupport.h"

#include <thread>

namespace {

using ReflexaTest::DriverTest;

class EdsLibrary : public DriverTest
{
protected:
    // Brings up the library and opens a session on camera 0; the list is released once the camera
    // reference is taken, and TearDown closes and releases in reverse order.
    void SetUp() override
    {
        DriverTest::SetUp();
        ASSERT_EQ(EdsInitializeSDK(), EdsResult::Ok);
        EdsCameraListRef list = nullptr;
        ASSERT_EQ(EdsGetCameraList(&list), EdsResult::Ok);
        ASSERT_EQ(EdsGetChildAtIndex(list, 0, &theCamera), EdsResult::Ok);
        EXPECT_EQ(EdsRelease(list), EdsResult::Ok);
        ASSERT_EQ(EdsOpenSession(theCamera), EdsResult::Ok);
    }
    void TearDown() override
    {
        EXPECT_EQ(EdsCloseSession(theCamera), EdsResult::Ok);
        EXPECT_EQ(EdsRelease(theCamera), EdsResult::Ok);
        EXPECT_EQ(EdsTerminateSDK(), EdsResult::Ok);
        DriverTest::TearDown();
    }

    EdsCameraRef theCamera = nullptr;
};

TEST_F(EdsLibrary, AReferenceLivesUntilItsLastRelease)
{
    // Counts are measured against the start, since the fixture's own camera reference is already
    // live.
    const int before = EdsSimulation::liveReferences();
    EdsStreamRef stream = nullptr;
    ASSERT_EQ(EdsCreateMemoryStream(0, &stream), EdsResult::Ok);
    EdsEvfImageRef image = nullptr;
    // The live-view image holds its stream, so releasing the stream alone leaves both counted
    // until the image goes.
    ASSERT_EQ(EdsCreateEvfImageRef(stream, &image), EdsResult::Ok);
    EXPECT_EQ(EdsSimulation::liveReferences(), before + 2);
    EXPECT_EQ(EdsRelease(stream), EdsResult::Ok) << "the live-view image still holds the stream";
    EXPECT_EQ(EdsSimulation::liveReferences(), before + 2);
    EXPECT_EQ(EdsRelease(image), EdsResult::Ok);
    EXPECT_EQ(EdsSimulation::liveReferences(), before);
    EXPECT_EQ(EdsRelease(image), EdsResult::InvalidHandle) << "a reference released twice is refused";
    // A null out pointer is answered with InvalidPointer, and a real one with InvalidHandle, for a
    // handle that is no camera.
    EXPECT_EQ(EdsGetDeviceInfo(stream, nullptr), EdsResult::InvalidPointer);
    EdsDeviceInfo info{};
    EXPECT_EQ(EdsGetDeviceInfo(stream, &info), EdsResult::InvalidHandle) << "a stream is no camera";
}

TEST_F(EdsLibrary, StreamsGrowOrStopAtTheirBuffer)
{
    char bytes[4] = {};
    EdsStreamRef fixed = nullptr;
    // A stream over a 4-byte buffer starts with length 0; length and read are seeded with 1 and 9
    // so the checks show that the calls overwrite them.
    ASSERT_EQ(EdsCreateMemoryStreamFromPointer(bytes, sizeof(bytes), &fixed), EdsResult::Ok);
    EdsImageRef image = nullptr;
    EXPECT_EQ(EdsCreateImageRef(fixed, &image), EdsResult::NotSupported) << "an empty stream is no RAW file";
    quint32 length = 1;
    EXPECT_EQ(EdsGetLength(fixed, &length), EdsResult::Ok);
    EXPECT_EQ(length, 0u);
    quint64 read = 9;
    // Reading from the empty stream ends at once with nothing read.
    EXPECT_EQ(EdsRead(fixed, 4, bytes, &read), EdsResult::StreamEnd);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(EdsSeek(fixed, 1, 1), EdsResult::InvalidParameter) << "past the end";
    EXPECT_EQ(EdsRelease(fixed), EdsResult::Ok);
}

TEST(EdsRawFile, DecodesItsOwnFilesAndRefusesDamagedOnes)
{
    const uchar rgb[2 * 3 * 2] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    // Two pixels of three bytes each give a row length of 6; the file decodes back to the same
    // size and bytes.
    const QByteArray file = EdsRaw::encode(rgb, 2, 2, 6);
    EdsRaw::Picture picture;
    ASSERT_TRUE(EdsRaw::decode(reinterpret_cast<const uchar*>(file.constData()), file.size(), picture));
    EXPECT_EQ(picture.width, 2u);
    EXPECT_EQ(picture.height, 2u);
    EXPECT_EQ(std::vector<uchar>(rgb, rgb + sizeof(rgb)), picture.rgb);

    struct Case
    {
        const char* name;
        int at;     // byte changed (-1: none)
        char value; // its new value
        int keep;   // bytes kept
    };
    // Each row either cuts the file short or changes one byte of it; the row's name says which
    // header field the byte breaks.
    const Case cases[] = {
        {"cut short", -1, 0, int(file.size()) - 1},
        {"header only", -1, 0, EdsRaw::HeaderSize},
        {"wrong magic", 0, 'X', int(file.size())},
        {"width 0", 8, 0, int(file.size())},
        {"width beyond the samples", 8, 3, int(file.size())},
        {"height of 2^24", 15, 1, int(file.size())},
        {"7 bits", 16, 7, int(file.size())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = file.left(c.keep);
        if (c.at >= 0)
            damaged[c.at] = c.value;
        EXPECT_FALSE(EdsRaw::decode(reinterpret_cast<const uchar*>(damaged.constData()), damaged.size(), picture));
        // picture still holds the good decode from above, so an empty rgb shows that a failed
        // decode clears it.
        EXPECT_TRUE(picture.rgb.empty());
    }
}

TEST_F(EdsLibrary, TwoThreadsCallingOneCameraAtOnceAreSeen)
{
    const int before = EdsSimulation::concurrentCalls();
    // Both threads read the same property 40 times each with no locking, so the simulation's
    // overlap counter should rise.
    auto reads = [this] {
        for (int i = 0; i < 40; ++i) {
            quint32 value = 0;
            EdsGetPropertyData(theCamera, 0x100, 0, 4, &value);
        }
    };
    std::thread other(reads);
    reads();
    other.join();
    EXPECT_GT(EdsSimulation::concurrentCalls(), before);
    theConcurrentCalls = EdsSimulation::concurrentCalls(); // wanted here
}

} // namespace
