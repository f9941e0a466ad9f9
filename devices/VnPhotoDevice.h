#pragma once

#include "VnImage.h"
#include "VnPhotoDeviceDriver.h"
#include "VnVideoCompressor.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

class QImage;
class QWidget;

// The camera facade: one device index of one driver, as the camera panel and the automation
// see it. Every operation calls the driver's operation of the same name with the device index;
// without a driver it gives the value noted beside it. The director builds and deletes facades;
// a facade never deletes its driver.
//
// Pictures: every facade of a driver receives each transfer of that driver and emits
// signalPhotoDeviceTransferComplete(image, formatKnown); the listener owns the image. Each
// facade that has a listener emits an image of its own, so two listeners never free one image
// twice; a facade without a listener makes no image. A facade is meant for one listener at a
// time (the camera holder).
class VnPhotoDevice : public QObject
{
    Q_OBJECT

public:
    ~VnPhotoDevice() override;

    bool setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor); // false
    bool activateDevice(bool on);                                                   // false
    int getDevicePossibilities();                                                   // 0
    bool setFlashMode(int aMode);                                                   // false
    int getFlashMode();                                                             // -1
    bool setFocusMode(int aMode);                                                   // false
    int getFocusMode();                                                             // -1
    bool setISO(int anIso);                                                         // false
    int getISO();                                                                   // -1
    bool setExpTime(double aTime);                                                  // false
    double getExpTime();                                                            // 0.0
    bool setQualityMode(int aMode);                                                 // false
    int getQualityMode();                                                           // -1
    int getBatteryStatus();                                                         // -1
    bool setZoom(int aZoom);                                                        // false
    int getZoom();                                                                  // -1
    int getZoomRange();                                                             // -1
    bool setResolution(int aCode);                                                  // false
    int getResolution();                                                            // -1
    QSize getImageSize();                                                           // QSize(0, 0)
    QMap<QString, int> getResolutionTypes();                                        // empty
    QMap<QString, int> getFlashModes();                                             // empty
    QMap<QString, int> getFocusModes();                                             // empty
    QMap<QString, int> getISOValues();                                              // empty
    QMap<QString, int> getQualityModes();                                           // empty
    bool takePicture(bool aStoreOnCard);                                            // false
    void dummyShot();                                                               // nothing
    bool setLiveVideo(bool on, QWidget* aReceiver, QWidget* aCanvas);               // false
    bool holdLiveVideo(bool aHold);                                                 // false
    bool startVideoRecording();                                                     // false
    bool switchLCD(bool on);                                                        // false
    bool switchVideo(bool on);                                                      // false
    bool isLCDOn();                                                                 // false
    bool execCrossbarPropertyDialog(QWidget* aParent);                              // false
    bool execFilterPropertyDialog(QWidget* aParent);                                // false
    bool execCapturePropertyDialog(QWidget* aParent);                               // false
    bool isRecording();                                                             // false
    QString getRecordingError();                                                    // empty
    bool isVideoDevice();                                                           // false
    void canvasWindowResized(int aWidth, int aHeight);                              // nothing
    // Without a driver: aText = "No driver", false.
    bool isError(QString& aText);
    // The live-view receiver sets it while it handles a frame and clears it afterwards.
    void setPreviewIsProcessing(bool on);

    // The device name given at construction (not the display name).
    const QString& getName() const { return theName; }
    void setName(const QString& aName) { theName = aName; }
    int getDeviceIndex() const { return theIndex; }

signals:
    void signalPhotoDeviceTransferProgress(int aProgress);
    void signalPhotoDeviceTransferStatus(const QString& aStatus);
    // (image, true): a picture, owned by the receiver; (null, true): nothing could be read;
    // (null, false): the data's format is not supported.
    void signalPhotoDeviceTransferComplete(VnImage* aImage, bool aFormatKnown);
    void signalShutterReleaseReady();
    // After an accepted setExpTime: the exposure time the camera now works with, which may differ
    // from the one asked for.
    void signalExposureSetReady(double aTime);

protected:
    friend class VnDeviceDirector;
    explicit VnPhotoDevice(VnPhotoDeviceDriver* aDriver = nullptr, int anIndex = -1, const QString& aName = QString());

    // Decodes encoded picture bytes: through the document's memory loader, else through Qt's
    // decoders. Null when neither can read them.
    static VnImage* decodePicture(const unsigned char* aBuffer, unsigned int aSize);
    // A Qt image as an image of the image library in the document's byte order (blue, green,
    // red[, alpha]); grey images keep one channel.
    static VnImage* imageFromQImage(const QImage& anImage);

protected slots:
    void slotTransferComplete(const unsigned char* aBuffer, unsigned int aSize);

private:
    bool hasTransferListener() const;
    void passOnImage(VnImage* anImage);

    QPointer<VnPhotoDeviceDriver> theDriver;
    int theIndex;
    QString theName;
};
