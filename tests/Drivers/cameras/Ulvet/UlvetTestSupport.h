#pragma once

#include "DeviceFixtures.h"
#include "ViewTestSupport.h"
#include "VnDeviceWorld.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class VnDs2Device;

namespace UlvetTest {

VnDeviceWorld& world();

// The camera panel's part: receives live frames and keeps them as pictures (red, green, blue).
class Receiver : public QWidget
{
public:
    struct Frame
    {
        QImage image;
        bool compressed = false; // came as a decoded Qt image
    };
    std::vector<Frame> frames;

protected:
    void customEvent(QEvent* anEvent) override;
};

// Collects the error log's lines and looks for a text in them.
class LogCapture : public DeviceFixtures::LogCapture
{
public:
    bool contains(const QString& aText) const;
};

// A driver on a stepped world with the test's settings folder, its resize pause on a manual clock.
class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The world: stepped, no noise, the "u2" heads given as a JSON list, and the specimen given.
    void configure(const QByteArray& aHeads, const QByteArray& aSpecimen = QByteArray());
    // Discovers the heads and activates the first one (position 1); its index.
    int activateFirst();
    // Starts live view to the receiver on the canvas.
    bool startLive();
    // Lets the streaming head deliver aCount frames and hands their events on.
    void deliver(int aCount);
    void writeSettingsFile(const QByteArray& aText);
    // A value the open head uses.
    int headValue(const QString& aProperty, const QString& aHead = QStringLiteral("DS-Fi1")) const;

    QTemporaryDir theSettingsFolder;
    std::shared_ptr<ViewTest::ManualClock> theClock;
    std::unique_ptr<VnDs2Device> theDriver;
    Receiver theReceiver;
    QWidget theCanvas;
    int theIndex = -1;
};

// Runs anAction on the modal dialog of class T once it shows (from the event loop of exec()).
void whenModalWidget(const std::function<bool(QWidget*)>& anAction);
template <typename T> void whenModal(std::function<void(T*)> anAction)
{
    whenModalWidget([anAction](QWidget* aWidget) {
        auto* dialog = qobject_cast<T*>(aWidget);
        if (!dialog)
            return false;
        anAction(dialog);
        return true;
    });
}

} // namespace UlvetTest
