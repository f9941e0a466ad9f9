#pragma once

#include "VnAppError.h"
#include "VnVideoPreview.h"

#include <QMap>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class VnVideoInputBackend;
class VnVideoInputStream;
class VnVideoView;

// The video preview over the system's video-input devices. While it runs, a reader thread of
// its own takes frames from the device and posts them to this object, which shows the latest in
// a VnVideoView placed over the window it was given. A frame arriving while the previous one is
// still waiting to be shown is dropped, so a slow screen never queues frames.
class VnWDMVideo : public VnVideoPreview
{
    Q_OBJECT

public:
    // Over the system's V4L2 devices.
    VnWDMVideo(QObject* aParent = nullptr, const char* aName = nullptr);
    // Over the devices of aBackend (tests present synthetic devices this way).
    explicit VnWDMVideo(std::unique_ptr<VnVideoInputBackend> aBackend, QObject* aParent = nullptr);
    ~VnWDMVideo() override;

    QMap<QString, int> enumerateVideoDevices() override;
    void releaseVideoDevices() override;
    // False for an index that the last enumeration did not give, when the device cannot be
    // opened and when aWindow is null at the start. Switching on while running and switching
    // off while stopped change nothing and return true.
    bool setLiveVideo(int anIndex, bool on, QWidget* aWindow) override;

    bool isRunning() const { return theRunning; }
    // What the last failing call met; cleared by every setLiveVideo.
    const VnAppError& getLastError() const { return theLastError; }

protected:
    bool event(QEvent* anEvent) override;

private:
    void bindDevice(const QString& anId);
    bool startPreview(QWidget* aWindow);
    void stopPreview();
    void readFrames(VnVideoInputStream* aStream, int aGeneration);

    std::unique_ptr<VnVideoInputBackend> theBackend;
    VnAppError theLastError;
    QMap<int, QString> theDeviceIds;
    QMap<int, QString> theDeviceNames;
    QString theCurrentId;
    std::unique_ptr<VnVideoInputStream> theStream;
    std::thread theReader;
    std::atomic<bool> theFramePending{false};
    int theGeneration = 0;
    QPointer<VnVideoView> theView;
    bool theRunning = false;
};
