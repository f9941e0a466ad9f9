#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtPlugin>

// How tests steer the test-only driver plug-ins. The plug-ins' root objects and drivers provide
// these interfaces besides the driver interfaces; tests reach them with qobject_cast.

// The camera plug-in's root object.
class VnTestCameraPluginControl
{
public:
    virtual ~VnTestCameraPluginControl() = default;
    // One key per name; each create() hands out the next name in turn. An empty name makes
    // create refuse.
    virtual void setDriverNames(const QStringList& aNames) = 0;
    // The cameras (index = position) that drivers created from now on report.
    virtual void setCameraNames(const QStringList& aNames) = 0;
    // The drivers created so far that still exist.
    virtual QList<QObject*> drivers() const = 0;
};

// What one test camera reports and how it answers; a camera without a setup of its own behaves as
// these defaults say.
struct VnTestCameraSetup
{
    // One list of choices: label -> code, the current code (-1: the camera has none), and how
    // the camera takes a new code.
    struct Modes
    {
        QMap<QString, int> entries;
        int current = 0;
        QMap<int, int> adjusted; // asked code -> code the camera really takes
        bool ignores = false;    // the camera keeps its code whatever is asked
    };
    // How live frames travel.
    enum FrameKind
    {
        FrameByKind,  // VnImages (size 0) from video devices, QImages (size 1) from still cameras
        FrameImage,   // a VnImage (size 0)
        FrameQImage,  // a QImage (size 1)
        FrameRaw,     // raw pixels, 3 bytes each in blue, green, red order, rows padded to 4 bytes
        FrameEncoded, // PNG bytes
        FrameBytes    // the bytes of frameBytes, whatever they are
    };

    int possibilities = 0x01 | 0x800;
    bool activates = true;
    Modes resolution{{{QStringLiteral("5 x 3"), 0}}, 0, {}, false};
    Modes flash{{}, 0, {}, false};
    Modes focus{{}, 0, {}, false};
    Modes iso{{{QStringLiteral("100"), 100}}, 100, {}, false};
    Modes quality{{}, 0, {}, false};
    QMap<int, QSize> sizeByResolution;  // the picture size of a resolution code; 5 x 3 otherwise
    QMap<int, int> resolutionByQuality; // a quality that brings its own resolution with it
    QMap<int, int> qualityByResolution; // and the other way round
    int zoom = 10;                      // tenths: 10 is x1.0
    int zoomRange = 0;
    int zoomStep = 0; // 0: setZoom refuses; else zooms are taken as multiples of it
    int battery = 100;
    bool takesPictures = true; // false: takePicture refuses at once
    bool holds = true;         // false: holdLiveVideo refuses
    bool takesRenderFile = true;
    bool startsRecording = true;
    QString recordingError;          // what getRecordingError says (why a start was refused, or a failure)
    int dialogs = 0;                 // bits: 1 input (crossbar), 2 filter, 4 output (capture)
    int outputDialogResolution = -2; // the output dialog switches to this code (-2: keeps it)
    FrameKind frameKind = FrameByKind;
    int frameLength = -1;  // bytes of raw or encoded frames; -1: all they need
    QByteArray frameBytes; // for FrameBytes (at least 2 bytes)
    float fps = 25.0f;     // the rate the driver measured; -1: leaves it to the receiver

    double exposure = 8.0;       // the exposure time in force
    double exposureOffset = 0.0; // added to every exposure time the camera is given
    bool takesExposure = true;   // false: setExpTime refuses
};

// Each test camera driver. Cameras whose name starts with "Video" are video devices: their live
// frames are VnImages (size 0); the others are still cameras, whose live frames are QImages
// (size 1). Every frame is a pure red picture of the camera's size (5 x 3 unless its setup says
// otherwise).
class VnTestCameraControl
{
public:
    enum PictureKind
    {
        PictureImage,   // a VnImage (size 0)
        PictureEncoded, // PNG bytes
        PictureFails,   // the camera fails after takePicture accepted the request
        PictureGarbage, // bytes that no decoder reads
        PictureSilent   // the camera accepts the request and never answers it
    };

    virtual ~VnTestCameraControl() = default;
    // A camera appears with the next free index; the driver emits signalPhotoDeviceConnected.
    virtual void plugCamera(const QString& aName) = 0;
    // The camera goes away; the driver emits signalPhotoDeviceDisconnected(anIndex).
    virtual void unplugCamera(int anIndex) = 0;
    // The driver's thread produces aCount live frames for the camera in live view and returns
    // how many it posted; frames are dropped while the receiver is busy, on hold or off.
    virtual int pumpFrames(int aCount) = 0;
    virtual void setPictureKind(PictureKind aKind) = 0;
    virtual int releaseCount() const = 0;

    // The setup of camera anIndex from now on; a camera without one has the defaults.
    virtual void setCameraSetup(int anIndex, const VnTestCameraSetup& aSetup) = 0;
    virtual VnTestCameraSetup cameraSetup(int anIndex) const = 0;
    // What the driver was asked since the last takeCalls, one line per request, e.g.
    // "activate 1 on", "setZoom 1 25", "setLiveVideo 0 off", "setRenderFile /tmp/a.avi mpeg4".
    virtual QStringList takeCalls() = 0;
};

// The stand plug-in's root object.
class VnTestStandControl
{
public:
    virtual ~VnTestStandControl() = default;
    // The kinds the stand has, of "XY", "Filter", "Z", "Shutter"; all four by default.
    virtual void setAvailable(const QStringList& aKinds) = 0;
    // The creators called so far, in order.
    virtual QStringList creationOrder() const = 0;
    // The plug-in's keys; the director asks for one set of devices per key, so keys beyond the
    // first make devices of names already taken. One key by default.
    virtual void setKeys(const QStringList& aKeys) = 0;
    // Every device made so far in creation order; null once deleted.
    virtual QList<QPointer<QObject>> devices() const = 0;
    // The shutters of shutter sets made from now on (2 by default); a set of none answers no
    // shutter's state.
    virtual void setShutterCount(int aCount) = 0;
    // While set, every move of the stage and the Z drive made from now on is refused.
    virtual void setRefusesMoves(bool aRefuses) = 0;
    // The motion commands the stage and the Z drive were given since the last call, accepted or
    // refused, one line each, e.g. "moveRelXY 2 0", "moveX -3", "moveToZ 40". Speed moves
    // (moveX, moveY, moveXY, moveZ) are noted and refused.
    virtual QStringList takeMoves() = 0;
};

#define VnTestCameraPluginControl_iid "com.Tavrel.test.CameraPluginControl/1.0"
#define VnTestCameraControl_iid "com.Tavrel.test.CameraControl/1.0"
#define VnTestStandControl_iid "com.Tavrel.test.StandControl/1.0"
Q_DECLARE_INTERFACE(VnTestCameraPluginControl, VnTestCameraPluginControl_iid)
Q_DECLARE_INTERFACE(VnTestCameraControl, VnTestCameraControl_iid)
Q_DECLARE_INTERFACE(VnTestStandControl, VnTestStandControl_iid)
