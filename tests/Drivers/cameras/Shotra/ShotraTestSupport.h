#pragma once

// The Shotra driver's tests: a driver over the simulated PRSDK cameras of a stepped device world, a
// hand-moved clock for its release time-out, the error log as lines, and a settings folder of the
// test's own.

#include "PrsdkSimulation.h"
#include "ViewTestSupport.h"
#include "VnCnPSDevice.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace ShotraTest {

// The default camera's name.
inline const QString kCamera = QStringLiteral("Canon PowerShot G7");

// The driver, with the receiver's side of live view: the camera panel's facade clears the flag
// once it has shown a frame.
class TestDriver : public VnCnPSDevice
{
public:
    using VnCnPSDevice::VnCnPSDevice;
    void frameShown() { previewIsProcessing = false; }
};

// Where live frames go: decodes each one, keeps the last and counts them.
class LiveReceiver : public QWidget
{
public:
    int frames() const { return theFrames; }
    QImage last() const { return theLast; }

protected:
    void customEvent(QEvent* anEvent) override;

private:
    int theFrames = 0;
    QImage theLast;
};

// A pure-red picture, as far as JPEG keeps it.
bool isRed(const QImage& anImage);

class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The world with these "prsdk" cameras (a JSON list; empty: the default camera), a stepped
    // clock, no noise and a pure red specimen (or a stained tissue section).
    static void configure(const QByteArray& aCameras = QByteArray(), bool aTissue = false);
    // "ScCameras.ini" in the settings folder.
    void writeSettings(const QByteArray& aText);
    TestDriver& driver();
    QMap<QString, int> enumerate() { return driver().enumeratePhotoDevices(); }
    // The default camera listed and activated, what was written to it forgotten.
    void open();

    // The error log since the test began.
    static QStringList log();
    static bool logged(const QString& aText);
    // Lets the events that the library's threads post reach their receivers, until aDone holds
    // (at most five seconds of real time).
    static bool deliverUntil(const std::function<bool()>& aDone);
    // Property writes the camera received with this code.
    static QList<quint32> written(quint16 aCode, const QString& aCamera = kCamera);

    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    std::unique_ptr<TestDriver> theDriver;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
};

} // namespace ShotraTest
