#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class QWidget;

// A live picture of a video-input device (camera, capture card) shown directly inside a
// window, without passing frames through the rest of the system. GUI thread only.
class VnVideoPreview : public QObject
{
    Q_OBJECT

public:
    explicit VnVideoPreview(QObject* aParent = nullptr, const char* aName = nullptr);

    // Device name -> device index of every video-input device now present (of two devices with
    // one name, the later index). Forgets the devices listed before.
    virtual QMap<QString, int> enumerateVideoDevices() = 0;
    virtual void releaseVideoDevices() = 0;
    // Shows (on) or stops showing the picture of the device anIndex inside aWindow.
    virtual bool setLiveVideo(int anIndex, bool on, QWidget* aWindow) = 0;

signals:
    void signalVideoConnected();
    void signalVideoDisconnected(int anIndex);
};
