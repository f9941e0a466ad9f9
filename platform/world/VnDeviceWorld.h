#pragma once

#include "VnAppError.h"
#include "VnWorldCamera.h"
#include "VnWorldClock.h"
#include "VnWorldSpecimen.h"
#include "VnWorldStand.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// A frame buffer lent by the world; VnDeviceWorld::buffersOut counts those still held.
class VnWorldBuffer
{
public:
    explicit VnWorldBuffer(qint64 aSize);
    ~VnWorldBuffer();
    VnWorldBuffer(const VnWorldBuffer&) = delete;
    VnWorldBuffer& operator=(const VnWorldBuffer&) = delete;
    uchar* data() { return theData; }
    qint64 size() const { return theSize; }

private:
    uchar* theData;
    qint64 theSize;
};

// The whole configuration of the world (see README.md for its file form).
struct VnWorldConfig
{
    VnWorldClock::Mode clock = VnWorldClock::FreeRunning;
    VnWorldSpecimenConfig specimen;
    VnWorldStandConfig stand;
    double noise = 0.004; // standard deviation of sensor noise, fraction of full scale
    // Cameras per simulated library; a library that is not named here gets its own default camera.
    QMap<QString, QList<VnWorldCameraConfig>> cameras;
};

// The device world: one per process, shared by every simulated camera library, the simulated
// stand and the tests. It holds the specimen under the objective, the stand, the clock, the
// cameras of every library (with hot-plug), the injected faults and the frame buffers lent out.
//
// It configures itself on first use from the JSON file named by the environment variable
// TAVREL_DEVICE_WORLD; without one (or with one that does not parse, which is logged) it is the
// default world: a stained tissue section in focus, the stand at the origin with every shutter
// open, a free-running clock, and one default camera per library.
class VnDeviceWorld
{
public:
    static VnDeviceWorld& instance();
    // The environment variable that names the configuration file.
    static constexpr const char* ConfigVariable = "TAVREL_DEVICE_WORLD";

    // --- Configuration ---------------------------------------------------------------------------
    // Replaces the world by the one aJson describes (an empty text: the default world); false,
    // with the world unchanged, for a text that does not describe one. Streams stop; cameras,
    // faults and listeners of plugs stay only where the new world keeps them (cameras do not).
    bool configure(const QByteArray& aJson, VnAppError& anError);
    // Back to the default world (tests call it between cases).
    void reset();
    static bool parseConfig(const QByteArray& aJson, VnWorldConfig& aConfig, VnAppError& anError);
    VnWorldConfig getConfig() const;

    VnWorldClock& clock() { return theClock; }
    VnWorldStand& stand() { return theStand; }
    // The specimen in place now (a copy: the world may be configured anew meanwhile).
    VnWorldSpecimen specimen() const;
    double getNoise() const;
    // Counts every change of specimen or configuration; rendered fields of an older one are
    // not reused.
    quint64 getGeneration() const;

    // --- Cameras ------------------------------------------------------------------------------
    // The cameras of a library that are plugged in. A library the configuration does not name
    // gets aDefault (its sdk set to aSdk) on the first call.
    QList<std::shared_ptr<VnWorldCamera>> cameras(const QString& aSdk, const VnWorldCameraConfig& aDefault);
    // Every camera of a library known now, plugged or not (no default is made).
    QList<std::shared_ptr<VnWorldCamera>> knownCameras(const QString& aSdk) const;
    // Hot-plug: adds a camera, or plugs a known one back; unplugging stops its stream. Listeners
    // of the library hear of it on the calling thread.
    std::shared_ptr<VnWorldCamera> plugCamera(const VnWorldCameraConfig& aConfig);
    bool unplugCamera(const QString& aSdk, const QString& aName);
    using PlugListener = std::function<void(const QString& aName, bool aPlugged)>;
    int addPlugListener(const QString& aSdk, PlugListener aListener);
    void removePlugListener(int anId);

    // --- Step mode ----------------------------------------------------------------------------
    // Every streaming camera delivers aCount more frames: the clock moves on by the longest
    // frame interval among them per frame, and pump returns when each has delivered (or
    // aTimeoutMs passed). Returns the frames delivered. Needs the stepped clock.
    int pump(int aCount = 1, int aTimeoutMs = 10000);

    // --- Faults -------------------------------------------------------------------------------
    // A library asks takeFault("<library>.<call>") before each call that can fail; an injected
    // fault answers true aTimes times (-1: until cleared).
    void injectFault(const QString& aName, int aTimes = 1);
    bool takeFault(const QString& aName);
    void clearFaults();

    // --- Buffers ------------------------------------------------------------------------------
    std::shared_ptr<VnWorldBuffer> acquireBuffer(qint64 aSize);
    // Frame buffers lent out and not yet given back: a library that loses one shows here.
    int buffersOut() const;

private:
    VnDeviceWorld();
    void apply(const VnWorldConfig& aConfig);
    void notifyPlug(const QString& aSdk, const QString& aName, bool aPlugged);
    friend class VnWorldBuffer;

    VnWorldClock theClock;
    VnWorldStand theStand;
    mutable std::mutex theLock;
    VnWorldConfig theConfig;
    quint64 theGeneration = 1;
    QMap<QString, QList<std::shared_ptr<VnWorldCamera>>> theCameras;
    QMap<int, std::pair<QString, PlugListener>> theListeners;
    int theNextListener = 1;
    QHash<QString, int> theFaults;
    std::atomic<int> theBuffersOut{0};
};
