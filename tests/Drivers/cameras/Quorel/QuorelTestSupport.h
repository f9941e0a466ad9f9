#pragma once

#include "DeviceFixtures.h"
#include "VnDeviceWorld.h"
#include "VnPhotoDevice.h"

#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class VnDPixDevice;
class VnImage;

namespace QuorelTest {

VnDeviceWorld& world();

// The world's DeltaPix cameras as JSON: one camera of a model, with a small world sensor (the
// model's sensor is laid over it) and optional extra properties.
QByteArray camera(int aModel, const QByteArray& anExtra = QByteArray());

// The camera panel's part: receives live frames (PreviewReadyEvent) and keeps them as pictures.
class Receiver : public QWidget
{
public:
    struct Frame
    {
        QImage image; // red, green, blue as the frame showed them
        float fps = -1.0f;
    };
    std::vector<Frame> frames;

protected:
    void customEvent(QEvent* anEvent) override;
};

// What the device director makes for each camera: the facade that hands pictures on.
class Facade : public VnPhotoDevice
{
public:
    Facade(VnPhotoDeviceDriver* aDriver, int anIndex) : VnPhotoDevice(aDriver, anIndex, QStringLiteral("camera")) {}
};

class LogCapture : public DeviceFixtures::LogCapture
{
public:
    bool contains(const QString& aText) const;
};

// A driver on a stepped world without noise, with the test's settings folder.
class DriverTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The world: stepped, no noise, the "dpcam" cameras given, the specimen given.
    void configure(const QByteArray& aCameras, const QByteArray& aSpecimen = QByteArray());
    // Lists the cameras, activates the one at aPosition and asks for its resolution list.
    void activate(int aPosition = 1);
    void startLive(Receiver& aReceiver);
    void startLive() { startLive(theReceiver); }
    // Lets the camera expose aCount frames, then waits until aReceiver holds aTotal.
    void deliver(int aCount, size_t aTotal, Receiver* aReceiver = nullptr);
    // Moves the stepped clock on (for the test device, which needs no camera).
    void advanceMs(int aMs);
    // One frame exposed ahead, for a grab on the GUI thread.
    void exposeAhead();
    void writeSettingsFile(const QByteArray& aText);
    QByteArray readSettingsFile() const;
    float property(quint32 aNumber) const;

    QTemporaryDir theSettingsFolder;
    VnDPixDevice* theDriver = nullptr;
    Receiver theReceiver;
    std::unique_ptr<Facade> theFacade;
    int theCamera = -1;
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

} // namespace QuorelTest
