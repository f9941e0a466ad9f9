// Pictures of the Canon EOS driver: where the camera keeps them, the live-view output around the
// release, the wait for the picture item on a hand-moved clock, JPEG bytes and converted RAW
// images, progress, failures, and the references a whole session leaves.
#include "ReflexaTestSupport.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

using ReflexaTest::DriverTest;
using ReflexaTest::isRed;
using ReflexaTest::kCamera;
using ReflexaTest::LiveReceiver;

// Fixture for the picture tests: take() runs one release and collects its completion, writes()
// reads back what was written to one property, and reopen() restarts the driver with given
// settings so each table row starts fresh.
class CnEDPictures : public DriverTest
{
protected:
    // What one completion carried: empty is set when the data pointer was null, bytes only for a
    // file, and image for a decoded file or a handed-over image.
    struct Picture
    {
        bool arrived = false;
        bool empty = false;
        unsigned size = 0;
        QByteArray bytes;
        QImage image;
    };

    // A picture through takePicture and its completion; arrived stays false when it was refused.
    Picture take(bool aStoreOnCard)
    {
        Picture picture;
        // The lambda captures picture by reference, so it is disconnected before take returns; a
        // later completion would otherwise write into a dead local.
        const auto connection = QObject::connect(
            &driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete,
            [&picture](const unsigned char* aData, unsigned int aSize) {
                picture.arrived = true;
                picture.size = aSize;
                if (!aData) {
                    picture.empty = true;
                } else if (aSize == 0) {
                    // A size of 0 means the pointer is a VnImage rather than file bytes; the
                    // unique_ptr deletes it when this branch ends, so copy() first gives
                    // picture.image pixels of its own.
                    const std::unique_ptr<VnImage> image(reinterpret_cast<VnImage*>(const_cast<uchar*>(aData)));
                    picture.image = image->getQImage().copy();
                } else {
                    // Any other size is a whole file: the bytes are kept as sent, and
                    // QImage::fromData decodes them by their format.
                    picture.bytes = QByteArray(reinterpret_cast<const char*>(aData), int(aSize));
                    picture.image = QImage::fromData(picture.bytes);
                }
            });
        // A refused release sends no completion, so the wait is skipped and arrived stays false;
        // otherwise qWaitFor runs the event loop for up to ten seconds until the completion
        // arrives.
        if (driver().takePicture(0, aStoreOnCard)) {
            EXPECT_TRUE(QTest::qWaitFor([&picture] { return picture.arrived; }, 10000));
        }
        QObject::disconnect(connection);
        return picture;
    }

    // The values written to a property, in order.
    static QList<quint32> writes(quint32 aProperty)
    {
        QList<quint32> values;
        // Every recorded write of aProperty is kept, repeats included, so a value switched away
        // and back shows up as two entries.
        for (const auto& [property, value] : EdsSimulation::propertyWrites(kCamera))
            if (property == aProperty)
                values.append(value);
        return values;
    }

    void reopen(const QByteArray& aSettings)
    {
        // The driver goes first, then its settings file, so open() sees only aSettings; an empty
        // aSettings leaves no file, and the driver starts from its defaults.
        theDriver.reset();
        QFile::remove(theSettings.filePath(QStringLiteral("ScCameras.ini")));
        if (!aSettings.isEmpty())
            writeSettings(aSettings);
        open();
    }
};

TEST_F(CnEDPictures, TheSaveTargetAndTheCardCopyFollowTheSettingsAndTheChoice)
{
    struct Case
    {
        bool viaCard, storeOnCard;
        quint32 target;
        int kept; // files the picture leaves on the card
    };
    // Traced from the rows: with the card setting on, 0xB is set to 1 whatever the choice; without
    // it the choice picks 2 or 3. Only storeOnCard leaves a file on the card.
    const Case cases[] = {{false, false, 2, 0}, {false, true, 3, 1}, {true, false, 1, 0}, {true, true, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("via card %1, store %2").arg(c.viaCard).arg(c.storeOnCard).toStdString());
        reopen(c.viaCard ? R"(TransferViaCard="1")" : "");
        // Card files and completed items are measured against this row's start, since earlier rows
        // may have added to them.
        const qsizetype before = EdsSimulation::cardFiles(kCamera).size();
        const int completed = EdsSimulation::completedItems(kCamera);
        const Picture picture = take(c.storeOnCard);
        ASSERT_TRUE(picture.arrived);
        EXPECT_FALSE(picture.empty);
        // Exactly one write of the target per picture: a second write, or none at all, fails the
        // comparison.
        EXPECT_EQ(writes(0xB), QList<quint32>{c.target});
        EXPECT_EQ(EdsSimulation::cardFiles(kCamera).size() - before, c.kept);
        EXPECT_FALSE(EdsSimulation::isLocked(kCamera)) << "the camera's controls are free again";
        EXPECT_EQ(EdsSimulation::completedItems(kCamera), completed + 1);
    }
}

TEST_F(CnEDPictures, TheLiveViewOutputIsSwitchedForTheReleaseAndBack)
{
    struct Case
    {
        const char* name;
        QByteArray settings;
        quint32 output; // before the picture
        QList<quint32> written;
    };
    // Traced: with LiveViewAF the output is switched to 1 and back to 2, unless it already reads
    // 1; TransferViaCard alone writes 2 once; with neither setting, nothing is written.
    const Case cases[] = {
        {"autofocus on the live image", R"(LiveViewAF="1")", 2, {1, 2}},
        {"live view already on the monitor", R"(LiveViewAF="1")", 1, {}},
        {"transfer via the card alone", R"(TransferViaCard="1")", 1, {2}},
        {"neither", "", 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reopen(c.settings);
        // The output is set through the simulation rather than the driver, so it is not among the
        // writes compared below; the row with no expected writes depends on that.
        EdsSimulation::setProperty(kCamera, 0x500, c.output);
        ASSERT_TRUE(take(false).arrived);
        EXPECT_EQ(writes(0x500), c.written);
    }
}

TEST_F(CnEDPictures, ThePictureItemIsWaitedForTenSeconds)
{
    open();
    // Held items keep the picture item from arriving, so the release below waits until the stepped
    // clock runs out.
    EdsSimulation::holdItems(true);
    // The queued step runs while the outer takePicture is still waiting: a second release is
    // refused, and the clock moves by 9999 ms and then, on a later turn, by the last 1 ms, so the
    // wait ends only at 10000 ms.
    later([this] {
        EXPECT_FALSE(driver().takePicture(0, false)) << "one picture at a time";
        theClock->advance(9999);
        later([this] { theClock->advance(1); });
    });
    EXPECT_FALSE(driver().takePicture(0, false));
    EXPECT_TRUE(logged(QStringLiteral("Device:Canon EOS 450D Shutter release timeout.")));

    // The picture comes after all: nobody waits for it any more.
    EdsSimulation::holdItems(false);
    // The late item is delivered after the timeout; the driver cancels it instead of passing it
    // on, and no transfer is left running.
    deliver();
    EXPECT_EQ(EdsSimulation::cancelledItems(kCamera), 1);
    EXPECT_FALSE(driver().isTransferRunning());
    EXPECT_TRUE(take(false).arrived) << "the camera takes pictures again";
}

TEST_F(CnEDPictures, OnlyACaptureErrorOtherThanZeroEndsTheWait)
{
    open();
    // A report of 0 while the release waits, then the picture.
    EdsSimulation::holdItems(true);
    // A capture state event 0x305 with value 0 arrives during the wait and is flushed before the
    // items are released two turns later, so the release still succeeds after it.
    later([] {
        EdsSimulation::sendStateEvent(kCamera, 0x305, 0);
        EdsSimulation::flushEvents();
        later([] { later([] { EdsSimulation::holdItems(false); }); });
    });
    EXPECT_TRUE(take(false).arrived);

    VnDeviceWorld::instance().injectFault(QStringLiteral("edsdk.capture"));
    EXPECT_FALSE(driver().takePicture(0, false));
    EXPECT_TRUE(logged(QStringLiteral("Shutter release error.")));
}

TEST_F(CnEDPictures, ARefusedReleaseLeavesTheCameraAsItWas)
{
    struct Case
    {
        const char* fault;
        const char* logged;
    };
    // Each row starts with LiveViewAF on and the output at 2, the value the release switches away
    // from, and checks that it reads 2 again and the controls are unlocked after the failure.
    const Case cases[] = {{"edsdk.setProperty.b", "EdsSetPropertyData failed."},
                          {"edsdk.command", "EdsSendCommand (TakePicture) failed."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        reopen(R"(LiveViewAF="1")");
        EdsSimulation::setProperty(kCamera, 0x500, 2);
        VnDeviceWorld::instance().injectFault(QLatin1String(c.fault));
        EXPECT_FALSE(driver().takePicture(0, false));
        EXPECT_TRUE(logged(QLatin1String(c.logged)));
        EXPECT_EQ(EdsSimulation::property(kCamera, 0x500), 2u) << "live view back on the computer";
        EXPECT_FALSE(EdsSimulation::isLocked(kCamera));
        // Faults are cleared per row, so the next row's release meets only its own fault.
        VnDeviceWorld::instance().clearFaults();
    }
    // Index 4 names no opened camera, so the release is refused.
    EXPECT_FALSE(driver().takePicture(4, false)) << "no camera";
}

TEST_F(CnEDPictures, JpegGivesTheFilesBytesRawAConvertedImage)
{
    struct Case
    {
        const char* name;
        quint32 quality;
        QSize size;
        QList<int> downloadSteps; // progress during the download
    };
    // Rows traced: 0x2130F0F gives a 320×240 JPEG whose download reports in steps of 10; 0x640F0F
    // gives a 1280×960 RAW whose download moves from 1 to 10, after which the conversion climbs by
    // 9 from 19 to 100.
    const Case cases[] = {
        {"small fine JPEG", 0x2130F0F, QSize(320, 240), {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {"Raw", 0x640F0F, QSize(1280, 960), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdsSimulation::setProperty(kCamera, 0x100, c.quality);
        // The spies are made per row, so their counts start at zero for each picture.
        QSignalSpy progress(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferProgress);
        QSignalSpy ready(&driver(), &VnPhotoDeviceDriver::signalShutterReleaseReady);
        const Picture picture = take(false);
        ASSERT_TRUE(picture.arrived);
        EXPECT_EQ(ready.count(), 1);
        EXPECT_EQ(picture.image.size(), c.size);
        EXPECT_TRUE(isRed(picture.image)) << "red arrives red";
        QList<int> steps;
        for (const QList<QVariant>& step : progress)
            steps.append(step[0].toInt());
        ASSERT_FALSE(steps.isEmpty());
        // The first progress report is 0; taking it off leaves the download steps at the front of
        // the list.
        EXPECT_EQ(steps.takeFirst(), 0);
        EXPECT_EQ(steps.mid(0, 10), c.downloadSteps);
        // A RAW completion has size 0 and hands over a converted image, so its progress carries
        // ten more conversion steps after the download.
        if (c.quality == 0x640F0F) {
            EXPECT_EQ(picture.size, 0u) << "an image, not bytes";
            EXPECT_EQ(steps.mid(10), (QList<int>{19, 28, 37, 46, 55, 64, 73, 82, 91, 100})) << "the conversion";
        } else {
            EXPECT_GT(picture.size, 1u);
            // FF D8 is the JPEG start-of-image marker, so the bytes are the camera's file, not a
            // re-encoded image.
            EXPECT_TRUE(picture.bytes.startsWith("\xFF\xD8")) << "the JPEG file itself";
            EXPECT_EQ(steps.size(), 10);
        }
    }
}

TEST_F(CnEDPictures, RawPicturesOfAnOddWidthKeepTheirRowsStraight)
{
    VnAppError error;
    // A 1281×961 sensor gives rows with an odd pixel count; the bars specimen is upright, so each
    // checked column must read the same in the top and bottom rows.
    ASSERT_TRUE(VnDeviceWorld::instance().configure(
        R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "bars"},
            "cameras": {"edsdk": [{"name": "Canon EOS 450D", "sensor": [1281, 961]}]}})",
        error));
    open();
    EdsSimulation::setProperty(kCamera, 0x100, 0x640F0F);
    const Picture picture = take(false);
    ASSERT_EQ(picture.image.size(), QSize(1281, 961));
    // Upright bars: the last row shows them where the first does.
    for (int x : {0, 159, 161, 640, 1121, 1280}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(picture.image.pixel(x, 0), picture.image.pixel(x, 960));
    }
}

TEST_F(CnEDPictures, AFailedTransferAnswersEmptyAndKeepsTheCardItem)
{
    struct Case
    {
        const char* fault;
        quint32 quality;
    };
    // One fault breaks the download of a JPEG, the other the reading of a RAW image; with
    // TransferViaCard the card file stays after the failure, one more than before.
    for (const Case& c : {Case{"edsdk.download", 0x130F0F}, Case{"edsdk.getImage", 0x640F0F}}) {
        SCOPED_TRACE(c.fault);
        reopen(R"(TransferViaCard="1")");
        EdsSimulation::setProperty(kCamera, 0x100, c.quality);
        const qsizetype before = EdsSimulation::cardFiles(kCamera).size();
        VnDeviceWorld::instance().injectFault(QLatin1String(c.fault));
        const Picture picture = take(false);
        ASSERT_TRUE(picture.arrived);
        EXPECT_TRUE(picture.empty);
        EXPECT_EQ(EdsSimulation::cardFiles(kCamera).size(), before + 1) << "the only copy stays on the card";
        EXPECT_TRUE(logged(QStringLiteral("A command issued in the transfer thread failed.")));
    }
}

TEST_F(CnEDPictures, APictureWhileTheLastOneDownloadsIsRefused)
{
    open();
    QSignalSpy transfer(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    // The second release comes before the first completion, while that transfer still counts as
    // running.
    ASSERT_TRUE(driver().takePicture(0, false));
    EXPECT_FALSE(driver().takePicture(0, false)) << "its completion has not arrived yet";
    ASSERT_TRUE(transfer.wait(10000));
    EXPECT_TRUE(take(false).arrived);
}

TEST_F(CnEDPictures, ASessionWithLiveViewAndTwoPicturesGivesEveryReferenceBack)
{
    open();
    LiveReceiver receiver;
    // One live frame is pumped and received before the first picture, so that release happens with
    // live view running.
    ASSERT_TRUE(driver().setLiveVideo(0, true, &receiver, nullptr));
    ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.frames() == 1; }, 5000));
    ASSERT_TRUE(take(true).arrived) << "a picture with live view running";
    // The second picture is RAW and taken after live view stops, so the session also covers the
    // converted-image path.
    EdsSimulation::setProperty(kCamera, 0x100, 0x640F0F);
    ASSERT_TRUE(driver().setLiveVideo(0, false, nullptr, nullptr));
    ASSERT_TRUE(take(false).arrived);
    // Deactivating the camera and releasing all devices must bring the simulation's live-reference
    // and initialisation counts back to zero.
    ASSERT_TRUE(driver().activateDevice(0, false));
    driver().releasePhotoDevices();
    EXPECT_EQ(EdsSimulation::liveReferences(), 0);
    EXPECT_EQ(EdsSimulation::initialisations(), 0);
}

} // namespace
