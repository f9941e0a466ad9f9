/*
 * Tests VnDeviceDirector, the singleton that getInstance builds from the driver plug-ins in a test
 * folder and release destroys. Each test sets up the test plug-ins before getInstance, because the
 * devices are made while the director is built; releasing it lets a case build again with new
 * settings. The cases cover display names and their counters, the order in which accessories are
 * made and who owns them, which plug-ins are accepted and what is logged, the fall-back folder,
 * and rebuilding a driver's cameras on connect, disconnect and refresh. They also cover the
 * compressor list and the video preview's inputs.
 */
#include "DeviceFixtures.h"
#include "VnDeviceDirector.h"
#include "VnFilterDevice.h"
#include "VnPhotoDevice.h"
#include "VnPhotoDeviceDriver.h"
#include "VnShutterDevice.h"
#include "VnVideoPreview.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QPluginLoader>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace DeviceFixtures;

namespace {
// Display name -> device name, as the director keeps them.
QMap<QString, QString> deviceNames(VnDeviceDirector* aDirector)
{
    // QMap keeps keys sorted, so the expected maps compare whole, whatever order the devices were
    // made in.
    QMap<QString, QString> names;
    const QMap<QString, VnPhotoDevice*>& devices = aDirector->getPhotoDeviceMap();
    for (auto it = devices.constBegin(); it != devices.constEnd(); ++it)
        names.insert(it.key(), it.value()->getName());
    return names;
}

// For example, letters("Microscope Cam ", 3) gives "Microscope Cam A", "Microscope Cam B" and
// "Microscope Cam C".
QStringList letters(const QString& aPrefix, int aCount)
{
    QStringList names;
    for (int i = 0; i < aCount; ++i)
        names.append(aPrefix + QChar('A' + i));
    return names;
}
} // namespace

using DeviceDirector = DirectorTest;

TEST_F(DeviceDirector, CameraDisplayNames)
{
    // "Microscope Cam" has 14 characters, so every "Microscope Cam X" is cut to the same text.
    const QString cut = QStringLiteral("Microscope Cam... (TestCam)");
    struct Case
    {
        const char* what;
        QStringList cameras;
        QMap<QString, QString> expected; // display name -> device name
    } cases[] = {
        {"short name", {"Camera"}, {{"Camera (TestCam)", "Camera"}}},
        {"exactly 14 characters stay whole", {"Microscope Cam"}, {{"Microscope Cam (TestCam)", "Microscope Cam"}}},
        {"two 20-character names alike in their first 14",
         {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNopqrst"},
         {{"ABCDEFGHIJKLMN... (TestCam)", "ABCDEFGHIJKLMNOPQRST"},
          {"ABCDEFGHIJKLMN... (TestCam)_1", "ABCDEFGHIJKLMNopqrst"}}},
        {"three equal names",
         letters("Microscope Cam ", 3),
         {{cut, "Microscope Cam A"}, {cut + "_1", "Microscope Cam B"}, {cut + "_2", "Microscope Cam C"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before getInstance, and released at the end of each case, so that every case builds
        // its own director.
        cameraPlugin()->setCameraNames(c.cameras);
        VnDeviceDirector* director = VnDeviceDirector::getInstance();
        EXPECT_EQ(deviceNames(director), c.expected);
        // The name list matches the sorted keys of the map.
        EXPECT_EQ(director->getPhotoDeviceNameList(), c.expected.keys());
        VnDeviceDirector::release();
    }
}

TEST_F(DeviceDirector, CountersOfElevenAndTwelveEqualNames)
{
    const QString cut = QStringLiteral("Microscope Cam... (TestCam)");
    QMap<QString, QString> expected{{cut, "Microscope Cam A"}};
    // The second to eleventh cameras (B to K) get counters _1 to _10.
    for (int n = 1; n <= 10; ++n)
        expected.insert(cut + "_" + QString::number(n), QStringLiteral("Microscope Cam ") + QChar('A' + n));

    cameraPlugin()->setCameraNames(letters("Microscope Cam ", 11));
    EXPECT_EQ(deviceNames(VnDeviceDirector::getInstance()), expected);
    VnDeviceDirector::release();

    // "_10" is not taken for a counter (its second-to-last character is a digit): append again.
    cameraPlugin()->setCameraNames(letters("Microscope Cam ", 12));
    // The twelfth camera, L, gets "_10_11" rather than "_11".
    expected.insert(cut + "_10_11", "Microscope Cam L");
    EXPECT_EQ(deviceNames(VnDeviceDirector::getInstance()), expected);
}

TEST_F(DeviceDirector, AccessoriesByDisplayNameInCreationOrder)
{
    // The creation order builds up over every director made, so only the entries after `before`
    // belong to this one.
    const int before = standPlugin()->creationOrder().size();
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    EXPECT_EQ(standPlugin()->creationOrder().mid(before), QStringList({"XY", "Filter", "Z", "Shutter"}));
    EXPECT_EQ(director->getXYDeviceMap().keys(), QStringList{"XY Stage (TestStand)"});
    EXPECT_EQ(director->getFilterDeviceMap().keys(), QStringList{"Filter Wheel (TestStand)"});
    EXPECT_EQ(director->getZDeviceMap().keys(), QStringList{"Z Drive (TestStand)"});
    EXPECT_EQ(director->getShutterDeviceMap().keys(), QStringList{"Shutters (TestStand)"});
    // The map key is the device name with the stand's name in brackets.
    EXPECT_EQ(director->getXYDeviceMap().first()->getDeviceName(), "XY Stage");
    VnDeviceDirector::release();

    // A stand without some devices: every creator is still asked, in the same order.
    standPlugin()->setAvailable({"Z"});
    const int again = standPlugin()->creationOrder().size();
    director = VnDeviceDirector::getInstance();
    EXPECT_EQ(standPlugin()->creationOrder().mid(again), QStringList({"XY", "Filter", "Z", "Shutter"}));
    EXPECT_TRUE(director->getXYDeviceMap().isEmpty());
    EXPECT_TRUE(director->getFilterDeviceMap().isEmpty());
    EXPECT_EQ(director->getZDeviceMap().keys(), QStringList{"Z Drive (TestStand)"});
    EXPECT_TRUE(director->getShutterDeviceMap().isEmpty());
}

TEST_F(DeviceDirector, AccessoryReplacedWhileInstallingIsDeletedTheOthersOutliveTheDirector)
{
    // Two keys: the second set of devices takes the names of the first.
    standPlugin()->setKeys({"Stand A", "Stand B"});
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    // The last eight devices made, four for each key in the order XY, Filter, Z, Shutter. The
    // index checks below depend on that order.
    const QList<QPointer<QObject>> made = standPlugin()->devices().mid(standPlugin()->devices().size() - 8);
    ASSERT_EQ(made.size(), 8);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(made[i].isNull()) << "replaced device " << i << " was deleted";
    const QList<QObject*> kept{director->getXYDeviceMap().first(), director->getFilterDeviceMap().first(),
                               director->getZDeviceMap().first(), director->getShutterDeviceMap().first()};
    // The second key's devices are the ones the director keeps under each display name.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(made[4 + i].data(), kept[i]);

    // Its holders may still use a device: the director's end deletes none.
    VnDeviceDirector::release();
    for (int i = 4; i < 8; ++i)
        EXPECT_FALSE(made[i].isNull()) << "device " << i << " outlives the director";
}

TEST_F(DeviceDirector, PluginsAcceptedByInterfaceIdentifierOnly)
{
    // The other plug-in is a sound Qt plug-in, just not of a driver interface.
    QPluginLoader other(builtDriver("test_other_plugin"));
    // Loading it first shows that it is a valid plug-in, so an empty log means the director
    // skipped it quietly.
    ASSERT_NE(other.instance(), nullptr);

    LogCapture log;
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    EXPECT_EQ(director->getPhotoDeviceNameList(), QStringList({"Still Cam (TestCam)", "Video Cam (TestCam)"}));
    EXPECT_EQ(director->getXYDeviceMap().size(), 1);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_NE(director->getVideoPreview(), nullptr);
    ASSERT_NE(director->getPhotoDevice("Video Cam (TestCam)"), nullptr);
    EXPECT_TRUE(director->getPhotoDevice("Video Cam (TestCam)")->isVideoDevice());
    // Lookups need the full display name with the driver in brackets.
    EXPECT_EQ(director->getPhotoDevice("Video Cam"), nullptr);
}

TEST_F(DeviceDirector, BrokenPluginFileGivesOneRecordPerWalk)
{
    theFolder.addBrokenDriver("libbroken.so");
    LogCapture log;
    VnDeviceDirector* director = VnDeviceDirector::getInstance();

    const QStringList lines = log.lines();
    // The broken file is met once by each of the two walks, so there is one line for each.
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("[VnDeviceDirector::installPhotoDeviceDrivers(), code 0/-1]"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains("[VnDeviceDirector::installAutoDevices(), code 0/-1]")) << lines[1].toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains("libbroken.so")) << line.toStdString();
    // The other files were still loaded.
    EXPECT_EQ(director->getPhotoDeviceNameList().size(), 2);
    EXPECT_EQ(director->getShutterDeviceMap().size(), 1);
}

TEST(DeviceDirectorFolder, WithoutDriversFolderTheProgramFolderIsWalked)
{
    cameraPlugin()->setDriverNames({"TestCam"});
    cameraPlugin()->setCameraNames({"Only Cam"});
    // No DirectorTest fixture here; the folder is reset to an empty string at the end so that
    // later directors use the usual place.
    ProgramFolder folder(false);
    folder.addDriver("test_camera_driver");
    VnDeviceDirector::setProgramFolder(folder.path());
    EXPECT_EQ(VnDeviceDirector::getInstance()->getPhotoDeviceNameList(), QStringList{"Only Cam (TestCam)"});
    VnDeviceDirector::release();
    VnDeviceDirector::setProgramFolder(QString());
}

TEST_F(DeviceDirector, DriversThatRefuseOrRepeatANameGiveNoDevices)
{
    // create() refuses the first key; the second and third drivers share one name, so the
    // third one's cameras are not created.
    cameraPlugin()->setDriverNames({"", "Dup", "Dup"});
    LogCapture log;
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    EXPECT_EQ(director->getPhotoDeviceNameList(), QStringList({"Still Cam (Dup)", "Video Cam (Dup)"}));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DeviceDirector, ConnectAndDisconnectRebuildTheDriversDevices)
{
    cameraPlugin()->setDriverNames({"TestCam", "Other"});
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    VnTestCameraControl* control = cameraControl("TestCam");
    ASSERT_NE(control, nullptr);
    QSignalSpy connected(director, &VnDeviceDirector::signalNewPhotoDeviceConnected);
    QSignalSpy disconnected(director, &VnDeviceDirector::signalPhotoDeviceDisconnected);

    QPointer<VnPhotoDevice> still = director->getPhotoDevice("Still Cam (TestCam)");
    QPointer<VnPhotoDevice> otherDriver = director->getPhotoDevice("Still Cam (Other)");
    const int released = control->releaseCount();

    // Plugging a camera rebuilds all of this driver's facades and releases the driver's cameras
    // once more; the other driver is left alone.
    control->plugCamera("Zoom Cam");
    EXPECT_EQ(connected.count(), 1);
    EXPECT_EQ(disconnected.count(), 0);
    EXPECT_EQ(control->releaseCount(), released + 1);
    EXPECT_TRUE(still.isNull()) << "the driver's facades are built anew";
    EXPECT_FALSE(otherDriver.isNull()) << "another driver's facades stay";
    EXPECT_EQ(director->getPhotoDeviceNameList(),
              QStringList({"Still Cam (Other)", "Still Cam (TestCam)", "Video Cam (Other)", "Video Cam (TestCam)",
                           "Zoom Cam (TestCam)"}));

    VnPhotoDevice* video = director->getPhotoDevice("Video Cam (TestCam)");
    const int videoIndex = video->getDeviceIndex();
    // The signal names the removed facade and its device name; the raw pointer is only compared,
    // never used.
    control->unplugCamera(videoIndex);
    ASSERT_EQ(disconnected.count(), 1);
    EXPECT_EQ(disconnected[0][0].value<VnPhotoDevice*>(), video);
    EXPECT_EQ(disconnected[0][1].toString(), "Video Cam");
    EXPECT_EQ(director->getPhotoDevice("Video Cam (TestCam)"), nullptr);
    EXPECT_NE(director->getPhotoDevice("Zoom Cam (TestCam)"), nullptr);
    EXPECT_EQ(control->releaseCount(), released + 2);

    // An index none of the facades had: the devices are rebuilt all the same, and listeners are
    // told that something of the driver went, without a device to name.
    QPointer<VnPhotoDevice> zoom = director->getPhotoDevice("Zoom Cam (TestCam)");
    // Even an unknown index rebuilds the driver's facades, so the Zoom Cam facade is replaced, and
    // the connected count stays at 1.
    control->unplugCamera(42);
    ASSERT_EQ(disconnected.count(), 2);
    EXPECT_EQ(disconnected[1][0].value<VnPhotoDevice*>(), nullptr);
    EXPECT_TRUE(disconnected[1][1].toString().isEmpty());
    EXPECT_TRUE(zoom.isNull());
    EXPECT_EQ(connected.count(), 1);
}

TEST_F(DeviceDirector, RefreshRebuildsByDriverName)
{
    cameraPlugin()->setDriverNames({"First", "Second"});
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    QPointer<VnPhotoDevice> first = director->getPhotoDevice("Still Cam (First)");
    QPointer<VnPhotoDevice> second = director->getPhotoDevice("Still Cam (Second)");
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());

    // A driver name that matches nothing leaves every facade in place.
    director->refreshPhotoDevices("Nobody");
    EXPECT_FALSE(first.isNull());
    EXPECT_FALSE(second.isNull());

    director->refreshPhotoDevices("Second");
    EXPECT_FALSE(first.isNull());
    EXPECT_TRUE(second.isNull());
    // The rebuilt driver has the same two cameras, so there are still four names.
    EXPECT_EQ(director->getPhotoDeviceNameList().size(), 4);

    // Rebuilding every driver replaces the First driver's facades as well, again with four names.
    director->refreshAllPhotoDevices();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(director->getPhotoDeviceNameList().size(), 4);
}

TEST_F(DeviceDirector, CompressorListIsTheSameOnEveryCall)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    const QMap<QString, VnVideoCompressor> first = director->getVideoCompressorList();
    const QMap<QString, VnVideoCompressor> second = director->getVideoCompressorList();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first, second);
    bool hasMotionJpeg = false;
    // Each key is the compressor's friendly name, and at least one entry uses the mjpeg encoder.
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        EXPECT_FALSE(it.value().isNull());
        EXPECT_EQ(it.key(), it.value().getFriendlyName());
        hasMotionJpeg = hasMotionJpeg || it.value().getEncoderName() == "mjpeg";
    }
    EXPECT_TRUE(hasMotionJpeg);
}

TEST_F(DeviceDirector, VideoPreviewOverTheVideoInputsItIsGiven)
{
    installSyntheticVideoInputs({"Capture Card", "Microscope"});
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    // Inputs are numbered from 0 in the order they were given.
    EXPECT_EQ(director->getVideoPreview()->enumerateVideoDevices(),
              (QMap<QString, int>{{"Capture Card", 0}, {"Microscope", 1}}));
    VnDeviceDirector::release();

    // The setting holds for every director built afterwards, until it is taken back.
    setSyntheticVideoInputs({});
    EXPECT_TRUE(VnDeviceDirector::getInstance()->getVideoPreview()->enumerateVideoDevices().isEmpty());
    VnDeviceDirector::release();
    // Uninstalling at the end keeps the synthetic inputs from reaching later tests.
    uninstallSyntheticVideoInputs();
}
