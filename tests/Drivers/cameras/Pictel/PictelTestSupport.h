#pragma once

// The Pictel driver's tests: a driver over the simulated PTP cameras of a stepped device world, a
// clock the driver's waits run on, the error log as lines, and a settings folder of the test's own.

#include "CameraDriverTestSupport.h"
#include "VnNkDevice.h"
#include "VnPtpSimulation.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace PictelTest {

// The default camera's name.
inline const QString kCamera = QStringLiteral("COOLPIX P6000");

// The driver's clock in tests: each pause moves it on by the time asked for (and lets real time
// pass for a millisecond, so that other threads get on), so a 3000 ms wait takes no real seconds.
class SteppedClock : public VnNkClock
{
public:
    qint64 nowMs() const override { return theNow.load(); }
    void pause(int aMs, const std::atomic<bool>* aCancel) override;

private:
    std::atomic<qint64> theNow{0};
};

// Where live frames go: keeps the last one and counts them.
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

using CameraDriverTest::isRed;

class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The world with these "ptp" cameras (a JSON list; empty: the default camera), a stepped
    // clock, no noise and a pure red specimen.
    static void configure(const QByteArray& aCameras = QByteArray());
    // "ScCameras.ini" in the settings folder.
    void writeSettings(const QByteArray& aText);
    // The driver, made on first use with the stepped clock, and its cameras.
    VnNkDevice& driver();
    QMap<QString, int> enumerate() { return driver().enumeratePhotoDevices(); }
    // The default camera listed and activated with these "Data" attributes for "COOLPIX" models,
    // its requests forgotten.
    void open(const QByteArray& aSettings = QByteArray());

public:
    // The error log since the test began (or since clearLog).
    static QStringList log();
    static void clearLog();

protected:
    // The requests camera aName received, by operation code.
    static QList<VnPtpSimulation::Request> requests(quint16 anOperation,
                                                    const QString& aName = QStringLiteral("COOLPIX P6000"));
    // Lets the driver's posted events happen.
    static void deliver();

    std::shared_ptr<SteppedClock> theClock = std::make_shared<SteppedClock>();
    std::unique_ptr<VnNkDevice> theDriver;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
};

} // namespace PictelTest
