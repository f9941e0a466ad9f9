#pragma once

#include "CameraDriverTestSupport.h"
#include "MexJCamSimulation.h"
#include "ViewTestSupport.h"
#include "VnDeviceWorld.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class VnProgresDevice;

namespace PravikTest {

VnDeviceWorld& world();

using CameraDriverTest::Receiver;

// A picture as signalPhotoDeviceTransferComplete handed it over (red, green, blue; null when the
// answer held no image).
struct Pictures
{
    std::vector<QImage> received;
    // Connects to aDriver's transfer signal; the receiver takes the image over.
    void listen(VnProgresDevice* aDriver);
};

// The driver on a stepped world with the test's settings folder, its waits on a manual clock and
// its live frames numbered by the world clock. One camera "ProgRes C5", 64 x 48, id 2^32 + 1
// (device index 1) unless the test configures others.
class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The world: stepped, no noise, the "mexjcam" cameras given (a JSON list) and the specimen.
    void configure(const QByteArray& aCameras, const QByteArray& aSpecimen = QByteArray());
    // Lists the cameras and activates the first; its index.
    int activateFirst();
    void startLive();
    // Lets the camera deliver aCount frames, then waits until the receiver holds aTotal.
    void deliver(int aCount, size_t aTotal);
    // Lets the camera deliver the snapshot asked for and the answer reach the driver.
    void deliverSnapshot();
    void writeSettingsFile(const QByteArray& aText);
    QByteArray readSettingsFile() const;
    // What the open camera applies now.
    MexJCamSimulation::Values cameraValues() const;

    QTemporaryDir theSettingsFolder;
    VnProgresDevice* theDriver = nullptr;
    std::shared_ptr<ViewTest::ManualClock> theClock;
    Receiver theReceiver;
    int theCamera = -1;
};

using CameraDriverTest::whenModal;
using CameraDriverTest::whenModalWidget;

} // namespace PravikTest
