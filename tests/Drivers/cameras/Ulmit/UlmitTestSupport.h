#pragma once

#include "CameraDriverTestSupport.h"
#include "DeviceFixtures.h"
#include "ViewTestSupport.h"
#include "VnDeviceWorld.h"
#include "VnPhotoDevice.h"

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class VnDs3Device;
class VnImage;

namespace UlmitTest {

VnDeviceWorld& world();

using CameraDriverTest::Receiver;

// What the device director makes for each camera: the facade through which the panel reaches the
// driver (also the one that hands pictures on).
class Facade : public VnPhotoDevice
{
public:
    Facade(VnPhotoDeviceDriver* aDriver, int anIndex) : VnPhotoDevice(aDriver, anIndex, QStringLiteral("camera")) {}
};

// Collects the lines handed to the error log (the device tests' capture) and looks for a text in them.
class LogCapture : public DeviceFixtures::LogCapture
{
public:
    bool contains(const QString& aText) const;
};

// A driver on a stepped world with the test's settings folder, its dialogs on a manual clock and
// its live frames numbered by the world clock.
class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The world: stepped, no noise, the cameras given (JSON list of the "snicam" cameras), and the
    // specimen given.
    void configure(const QByteArray& aCameras, const QByteArray& aSpecimen = QByteArray());
    // Discovers and activates the first camera; its id.
    int activateFirst();
    // Starts live view to the receiver.
    void startLive();
    // Lets the camera deliver aCount frames, then waits until the receiver holds aTotal.
    void deliver(int aCount, size_t aTotal);
    // The settings folder's "ScCameras.ini" with this text.
    void writeSettingsFile(const QByteArray& aText);
    QByteArray readSettingsFile() const;
    // The value the open camera uses.
    int cameraValue(const QString& aName, bool anApplied = true) const;

    QTemporaryDir theSettingsFolder;
    VnDs3Device* theDriver = nullptr;
    std::shared_ptr<ViewTest::ManualClock> theClock;
    Receiver theReceiver;
    std::unique_ptr<Facade> theFacade;
    int theCamera = -1;
};

using CameraDriverTest::whenModal;
using CameraDriverTest::whenModalWidget;

} // namespace UlmitTest
