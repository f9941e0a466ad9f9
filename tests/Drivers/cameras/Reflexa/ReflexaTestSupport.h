#pragma once

// The Reflexa driver's tests: a driver over the simulated EOS cameras of a stepped device world, a
// hand-moved clock for the release wait, the error log as lines, and a settings folder of its own.

#include "CameraDriverTestSupport.h"
#include "EdsSimulation.h"
#include "ViewTestSupport.h"
#include "VnCnEDDevice.h"

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ReflexaTest {

// The default camera's name.
inline const QString kCamera = QStringLiteral("Canon EOS 450D");

// Where live frames go: decodes each (the camera's JPEG bytes) and counts them, and counts the
// announcements that live view ended by itself (with the frames that came before the last one).
class LiveReceiver : public QWidget
{
public:
    int frames() const { return theFrames; }
    QImage last() const { return theLast; }
    int ends() const { return theEnds; }
    int framesBeforeEnd() const { return theEndedAfter; }

protected:
    void customEvent(QEvent* anEvent) override;

private:
    int theFrames = 0;
    int theEnds = 0;
    int theEndedAfter = -1;
    QImage theLast;
};

using CameraDriverTest::isRed;

class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The world with these "edsdk" cameras (a JSON list; empty: the default camera), a stepped
    // clock, no noise and a pure red specimen.
    static void configure(const QByteArray& aCameras = QByteArray());
    // "ScCameras.ini" in the settings folder with these attributes on the "Data" of model "Canon EOS".
    void writeSettings(const QByteArray& aDataAttributes);
    VnCnEDDevice& driver();
    // The default camera listed and activated, its commands and writes forgotten.
    void open();
    // Lets the library's handlers run and the driver's posted events happen.
    static void deliver();
    // Runs anAction from the event loop, as a camera's posted event would arrive.
    static void later(std::function<void()> anAction);

public:
    static QStringList log();
    static void clearLog();
    static bool logged(const QString& aText);

protected:
    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    std::unique_ptr<VnCnEDDevice> theDriver;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
    int theConcurrentCalls = 0;
};

} // namespace ReflexaTest
