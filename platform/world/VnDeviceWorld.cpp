/*
 * Runs the single, process-wide simulated device world. On first use it reads an optional JSON
 * configuration named by an environment variable, checks every value against a range, and applies
 * it by replacing the clock mode, the stand and the cameras of each library. Cameras are kept per
 * library with a plugged flag; plugging and unplugging notify the listeners of that library. In
 * the stepped clock, pump advances time and waits for frames. Named faults are counted down as
 * calls take them, and frame buffers come from a size-keyed pool.
 */
#include "VnDeviceWorld.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace {
// The place given to every error raised here.
const QString PLACE = QStringLiteral("device world");

// Released frame buffers kept for the next frame of the same size, so a stream does not fault in
// fresh pages for every frame.
class BufferPool
{
public:
    // Hands back a pooled buffer of exactly this size when one is free, else allocates; a size of
    // zero or less allocates one byte, so malloc is never asked for zero bytes.
    uchar* take(qint64 aSize)
    {
        std::lock_guard lock(theLock);
        auto it = theFree.find(aSize);
        if (it != theFree.end() && !it->second.empty()) {
            uchar* data = it->second.back();
            it->second.pop_back();
            return data;
        }
        return static_cast<uchar*>(std::malloc(size_t(std::max<qint64>(aSize, 1))));
    }
    // The buffer must come back with the size it was taken with, since that size is the pool key;
    // at most four buffers are kept per size and the rest are freed.
    void give(uchar* aData, qint64 aSize)
    {
        std::lock_guard lock(theLock);
        std::vector<uchar*>& free = theFree[aSize];
        if (free.size() < 4) {
            free.push_back(aData);
            return;
        }
        std::free(aData);
    }
    // Frees only the pooled buffers; buffers still held by VnWorldBuffer objects are not touched.
    ~BufferPool()
    {
        for (auto& [size, buffers] : theFree)
            for (uchar* data : buffers)
                std::free(data);
    }

private:
    std::mutex theLock;
    std::map<qint64, std::vector<uchar*>> theFree;
};

// A function-local static, built on first use.
BufferPool& pool()
{
    static BufferPool buffers;
    return buffers;
}

// --- Reading the configuration: every value is checked against the range a real device has. ---
class Reader
{
public:
    // Only the first error is kept: fail leaves an earlier error in place and always returns
    // false, so callers can return its result directly.
    explicit Reader(VnAppError& anError) : theError(anError) {}

    bool fail(const QString& aWhat)
    {
        if (!theError.isError())
            theError.setError(VnAppError::CatGeneral, 10, 0, nullptr, QStringLiteral("configure()"), PLACE,
                              QStringLiteral("Device world configuration: ") + aWhat);
        return false;
    }
    // An absent key succeeds and leaves aValue as it was, which keeps the default. A present value
    // must be a JSON number, finite and within [aMin, aMax]; for example "noise": 1.5 against 0 to
    // 1 fails.
    bool number(const QJsonObject& anObject, const char* aKey, double aMin, double aMax, double& aValue)
    {
        const QJsonValue value = anObject.value(QLatin1String(aKey));
        if (value.isUndefined())
            return true;
        const double number = value.toDouble(std::nan(""));
        if (!value.isDouble() || !std::isfinite(number) || number < aMin || number > aMax)
            return fail(
                QStringLiteral("\"%1\" must be a number from %2 to %3.").arg(QLatin1String(aKey)).arg(aMin).arg(aMax));
        aValue = number;
        return true;
    }
    // Starts from aValue so an absent key keeps the default, then rejects fractions: 2.5 fails and
    // 3.0 gives 3.
    bool integer(const QJsonObject& anObject, const char* aKey, int aMin, int aMax, int& aValue)
    {
        double value = aValue;
        if (!number(anObject, aKey, aMin, aMax, value))
            return false;
        if (value != std::floor(value))
            return fail(QStringLiteral("\"%1\" must be a whole number.").arg(QLatin1String(aKey)));
        aValue = int(value);
        return true;
    }
    // Needs exactly three JSON numbers, each from 0 to 1. The negated test also rejects NaN, and
    // the -1 fallback makes any non-number fail.
    bool colour(const QJsonValue& aValue, const char* aKey, QVector3D& aColour)
    {
        const QJsonArray array = aValue.toArray();
        if (!aValue.isArray() || array.size() != 3)
            return fail(QStringLiteral("\"%1\" must be three numbers from 0 to 1.").arg(QLatin1String(aKey)));
        float rgb[3];
        for (int i = 0; i < 3; ++i) {
            const double v = array[i].toDouble(-1.0);
            if (!array[i].isDouble() || !(v >= 0.0 && v <= 1.0))
                return fail(QStringLiteral("\"%1\" must be three numbers from 0 to 1.").arg(QLatin1String(aKey)));
            rgb[i] = float(v);
        }
        aColour = QVector3D(rgb[0], rgb[1], rgb[2]);
        return true;
    }

private:
    VnAppError& theError;
};

// The kind defaults to tissue when absent. The seed is checked as a number from 0 to 4294967295
// before it is converted, and the colour is read only when the key is present. The last three
// numbers are chained with &&, so the first failure stops the rest.
bool readSpecimen(Reader& aReader, const QJsonObject& anObject, VnWorldSpecimenConfig& aSpecimen)
{
    const QString kind = anObject.value(QStringLiteral("kind")).toString(QStringLiteral("tissue"));
    if (kind == QStringLiteral("tissue"))
        aSpecimen.kind = VnWorldSpecimenConfig::Tissue;
    else if (kind == QStringLiteral("solid"))
        aSpecimen.kind = VnWorldSpecimenConfig::Solid;
    else if (kind == QStringLiteral("bars"))
        aSpecimen.kind = VnWorldSpecimenConfig::Bars;
    else
        return aReader.fail(QStringLiteral("specimen \"kind\" must be \"tissue\", \"solid\" or \"bars\"."));
    double seed = double(aSpecimen.seed);
    if (!aReader.number(anObject, "seed", 0.0, 4294967295.0, seed))
        return false;
    aSpecimen.seed = quint64(seed);
    if (anObject.contains(QStringLiteral("colour")) &&
        !aReader.colour(anObject.value(QStringLiteral("colour")), "colour", aSpecimen.colour))
        return false;
    return aReader.number(anObject, "depth", -1e6, 1e6, aSpecimen.depth) &&
           aReader.number(anObject, "depthRange", 0.0, 1000.0, aSpecimen.depthRange) &&
           aReader.number(anObject, "defocusBlur", 0.0, 10.0, aSpecimen.defocusBlur);
}

// The ranges come first, then the cross checks: filter may not exceed filterCount, and there may
// be no more filter transmissions than filterCount. Filters are cleared before reading, so an
// absent "filters" gives an empty list, and absent properties give an empty map.
bool readStand(Reader& aReader, const QJsonObject& anObject, VnWorldStandConfig& aStand)
{
    if (!aReader.number(anObject, "x", -1e6, 1e6, aStand.x) || !aReader.number(anObject, "y", -1e6, 1e6, aStand.y) ||
        !aReader.number(anObject, "z", -1e6, 1e6, aStand.z) ||
        !aReader.number(anObject, "xySpeed", 0.0, 1e7, aStand.xySpeed) ||
        !aReader.number(anObject, "zSpeed", 0.0, 1e7, aStand.zSpeed) ||
        !aReader.integer(anObject, "filterCount", 1, 64, aStand.filterCount) ||
        !aReader.integer(anObject, "filter", 1, 64, aStand.filter) ||
        !aReader.integer(anObject, "shutterCount", 0, 64, aStand.shutterCount) ||
        !aReader.integer(anObject, "lightShutter", 0, 64, aStand.lightShutter))
        return false;
    if (aStand.filter > aStand.filterCount)
        return aReader.fail(QStringLiteral("\"filter\" lies beyond \"filterCount\"."));
    const QJsonArray filters = anObject.value(QStringLiteral("filters")).toArray();
    if (filters.size() > aStand.filterCount)
        return aReader.fail(QStringLiteral("more \"filters\" than \"filterCount\"."));
    aStand.filters.clear();
    for (const QJsonValue& filter : filters) {
        QVector3D transmission;
        if (!aReader.colour(filter, "filters", transmission))
            return false;
        aStand.filters.append(transmission);
    }
    const QJsonValue properties = anObject.value(QStringLiteral("properties"));
    if (!properties.isUndefined() && !properties.isObject())
        return aReader.fail(QStringLiteral("stand \"properties\" must be an object."));
    aStand.properties = properties.toObject().toVariantMap();
    return true;
}

// A name of 1 to 128 characters is required. A present sensor must be two whole numbers from 1 to
// 16384. A present "colour" that is not a boolean reads as true.
bool readCamera(Reader& aReader, const QString& aSdk, const QJsonObject& anObject, VnWorldCameraConfig& aCamera)
{
    aCamera.sdk = aSdk;
    aCamera.name = anObject.value(QStringLiteral("name")).toString();
    if (aCamera.name.isEmpty() || aCamera.name.size() > 128)
        return aReader.fail(QStringLiteral("every camera needs a \"name\" of 1 to 128 characters."));
    const QJsonArray sensor = anObject.value(QStringLiteral("sensor")).toArray();
    if (anObject.contains(QStringLiteral("sensor"))) {
        if (sensor.size() != 2 || !sensor[0].isDouble() || !sensor[1].isDouble())
            return aReader.fail(QStringLiteral("\"sensor\" must be [width, height]."));
        const double width = sensor[0].toDouble();
        const double height = sensor[1].toDouble();
        if (!(width >= 1 && width <= 16384 && height >= 1 && height <= 16384) || width != std::floor(width) ||
            height != std::floor(height))
            return aReader.fail(QStringLiteral("\"sensor\" sides must be whole numbers from 1 to 16384."));
        aCamera.sensorWidth = int(width);
        aCamera.sensorHeight = int(height);
    }
    if (anObject.contains(QStringLiteral("colour")))
        aCamera.colour = anObject.value(QStringLiteral("colour")).toBool(true);
    if (!aReader.integer(anObject, "bits", 8, 16, aCamera.bits) ||
        !aReader.number(anObject, "pixelSize", 0.01, 100.0, aCamera.pixelSize) ||
        !aReader.number(anObject, "referenceExposure", 0.001, 1e6, aCamera.referenceExposureMs) ||
        !aReader.number(anObject, "minInterval", 0.1, 1e6, aCamera.minIntervalMs))
        return false;
    const QJsonValue properties = anObject.value(QStringLiteral("properties"));
    if (!properties.isUndefined() && !properties.isObject())
        return aReader.fail(QStringLiteral("\"properties\" must be an object."));
    aCamera.properties = properties.toObject().toVariantMap();
    return true;
}
} // namespace

// Counts the buffer as out until its destructor returns it to the pool; buffersOut reports that
// count.
VnWorldBuffer::VnWorldBuffer(qint64 aSize) : theData(pool().take(aSize)), theSize(aSize)
{
    ++VnDeviceWorld::instance().theBuffersOut;
}

VnWorldBuffer::~VnWorldBuffer()
{
    pool().give(theData, theSize);
    --VnDeviceWorld::instance().theBuffersOut;
}

// The world is never deleted, so VnWorldBuffer destructors that run late still reach
// theBuffersOut.
VnDeviceWorld& VnDeviceWorld::instance()
{
    static VnDeviceWorld* world = new VnDeviceWorld(); // lives to the end of the process
    return *world;
}

// With no configuration variable the world keeps its defaults. An unreadable file, one over 1 MiB
// or an invalid configuration is only logged and leaves the defaults; nothing is thrown.
VnDeviceWorld::VnDeviceWorld() : theStand(theClock)
{
    const QByteArray path = qgetenv(ConfigVariable);
    if (path.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(path));
    VnAppError error;
    constexpr qint64 MaxConfigSize = 1024 * 1024;
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxConfigSize) {
        error.setError(
            VnAppError::CatGeneral, 11, 0, nullptr, QStringLiteral("configure()"), PLACE,
            QStringLiteral("Cannot read the device world configuration '%1'.").arg(QString::fromLocal8Bit(path)));
        VnAppError::logError(error.errMsg(true, false));
        return;
    }
    // The left cap still holds if the file grew after its size was checked.
    if (!configure(file.readAll().left(MaxConfigSize), error))
        VnAppError::logError(error.errMsg(true, false));
}

// Resets aConfig first, so a failure can leave it partly filled; configure does not apply it in
// that case. Empty or whitespace-only input gives the defaults and succeeds.
bool VnDeviceWorld::parseConfig(const QByteArray& aJson, VnWorldConfig& aConfig, VnAppError& anError)
{
    aConfig = VnWorldConfig();
    if (aJson.trimmed().isEmpty())
        return true;
    Reader reader(anError);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(aJson, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return reader.fail(
            QStringLiteral("not a JSON object (%1 at %2).").arg(parseError.errorString()).arg(parseError.offset));
    const QJsonObject root = document.object();
    // An absent clock means "free".
    const QString clock = root.value(QStringLiteral("clock")).toString(QStringLiteral("free"));
    if (clock == QStringLiteral("free"))
        aConfig.clock = VnWorldClock::FreeRunning;
    else if (clock == QStringLiteral("stepped"))
        aConfig.clock = VnWorldClock::Stepped;
    else
        return reader.fail(QStringLiteral("\"clock\" must be \"free\" or \"stepped\"."));
    if (!reader.number(root, "noise", 0.0, 1.0, aConfig.noise))
        return false;
    if (!readSpecimen(reader, root.value(QStringLiteral("specimen")).toObject(), aConfig.specimen) ||
        !readStand(reader, root.value(QStringLiteral("stand")).toObject(), aConfig.stand))
        return false;
    const QJsonObject cameras = root.value(QStringLiteral("cameras")).toObject();
    // Allows at most 32 libraries and at most 16 cameras a library.
    if (cameras.size() > 32)
        return reader.fail(QStringLiteral("more than 32 camera libraries."));
    for (auto it = cameras.begin(); it != cameras.end(); ++it) {
        const QJsonArray list = it.value().toArray();
        if (!it.value().isArray() || list.size() > 16)
            return reader.fail(QStringLiteral("\"%1\" must list at most 16 cameras.").arg(it.key()));
        QList<VnWorldCameraConfig>& configs = aConfig.cameras[it.key()];
        for (const QJsonValue& entry : list) {
            VnWorldCameraConfig camera;
            // When readCamera fails, its own message stands, because fail keeps the first error;
            // this message reaches the caller only for entries that are not objects.
            if (!entry.isObject() || !readCamera(reader, it.key(), entry.toObject(), camera))
                return reader.fail(QStringLiteral("a camera of \"%1\" is not an object.").arg(it.key()));
            configs.append(camera);
        }
    }
    return true;
}

// Parses into a local config, so an invalid one changes nothing in the world.
bool VnDeviceWorld::configure(const QByteArray& aJson, VnAppError& anError)
{
    VnWorldConfig config;
    if (!parseConfig(aJson, config, anError))
        return false;
    apply(config);
    return true;
}

// Afterwards no camera from a configuration remains and no fault is armed.
void VnDeviceWorld::reset()
{
    apply(VnWorldConfig());
    clearFaults();
}

// Takes the old cameras out under the lock but stops their streams without holding it. Objects
// still held elsewhere through shared pointers stay alive, yet are no longer listed. The new
// cameras are built from the configuration under the lock.
void VnDeviceWorld::apply(const VnWorldConfig& aConfig)
{
    QMap<QString, QList<std::shared_ptr<VnWorldCamera>>> old;
    {
        std::lock_guard lock(theLock);
        old.swap(theCameras);
    }
    for (const auto& list : std::as_const(old))
        for (const auto& camera : list)
            camera->stopStream();
    old.clear();

    theClock.setMode(aConfig.clock);
    theStand.configure(aConfig.stand);
    std::lock_guard lock(theLock);
    theConfig = aConfig;
    // Each apply increments the generation, so a value read before and after a replacement
    // differs.
    ++theGeneration;
    for (auto it = aConfig.cameras.begin(); it != aConfig.cameras.end(); ++it) {
        // Every configured library gets an entry even when its list is empty; for example
        // "cameras": {"u2": []} stops cameras from adding a default camera for u2.
        QList<std::shared_ptr<VnWorldCamera>>& list = theCameras[it.key()];
        for (const VnWorldCameraConfig& camera : it.value())
            list.append(std::make_shared<VnWorldCamera>(*this, camera));
    }
}

VnWorldConfig VnDeviceWorld::getConfig() const
{
    std::lock_guard lock(theLock);
    return theConfig;
}

VnWorldSpecimen VnDeviceWorld::specimen() const
{
    std::lock_guard lock(theLock);
    return VnWorldSpecimen(theConfig.specimen);
}

double VnDeviceWorld::getNoise() const
{
    std::lock_guard lock(theLock);
    return theConfig.noise;
}

quint64 VnDeviceWorld::getGeneration() const
{
    std::lock_guard lock(theLock);
    return theGeneration;
}

// The first request for a library with no entry creates one camera from aDefault, with its library
// forced to aSdk. Only plugged cameras are returned.
QList<std::shared_ptr<VnWorldCamera>> VnDeviceWorld::cameras(const QString& aSdk, const VnWorldCameraConfig& aDefault)
{
    std::lock_guard lock(theLock);
    if (!theCameras.contains(aSdk)) {
        VnWorldCameraConfig config = aDefault;
        config.sdk = aSdk;
        theCameras[aSdk].append(std::make_shared<VnWorldCamera>(*this, config));
    }
    QList<std::shared_ptr<VnWorldCamera>> plugged;
    for (const auto& camera : theCameras.value(aSdk))
        if (camera->isPlugged())
            plugged.append(camera);
    return plugged;
}

// Unlike cameras, it includes unplugged cameras and never creates a default.
QList<std::shared_ptr<VnWorldCamera>> VnDeviceWorld::knownCameras(const QString& aSdk) const
{
    std::lock_guard lock(theLock);
    return theCameras.value(aSdk);
}

// Reuses a known camera of the same library and name (the last match), keeping its state, so
// aConfig is then not applied to it. Listeners are called after the lock is released, so they may
// call back into the world.
std::shared_ptr<VnWorldCamera> VnDeviceWorld::plugCamera(const VnWorldCameraConfig& aConfig)
{
    std::shared_ptr<VnWorldCamera> result;
    {
        std::lock_guard lock(theLock);
        QList<std::shared_ptr<VnWorldCamera>>& list = theCameras[aConfig.sdk];
        for (const auto& camera : list)
            if (camera->getConfig().name == aConfig.name)
                result = camera;
        if (!result) {
            result = std::make_shared<VnWorldCamera>(*this, aConfig);
            list.append(result);
        }
        result->setPlugged(true);
    }
    notifyPlug(aConfig.sdk, aConfig.name, true);
    return result;
}

// Returns false when no plugged camera of that name exists. Stopping the stream and notifying both
// happen outside the lock.
bool VnDeviceWorld::unplugCamera(const QString& aSdk, const QString& aName)
{
    std::shared_ptr<VnWorldCamera> found;
    {
        std::lock_guard lock(theLock);
        for (const auto& camera : theCameras.value(aSdk))
            if (camera->getConfig().name == aName && camera->isPlugged())
                found = camera;
        if (!found)
            return false;
        found->setPlugged(false);
    }
    found->stopStream();
    notifyPlug(aSdk, aName, false);
    return true;
}

// Ids only grow and are never reused.
int VnDeviceWorld::addPlugListener(const QString& aSdk, PlugListener aListener)
{
    std::lock_guard lock(theLock);
    const int id = theNextListener++;
    theListeners.insert(id, {aSdk, std::move(aListener)});
    return id;
}

void VnDeviceWorld::removePlugListener(int anId)
{
    std::lock_guard lock(theLock);
    theListeners.remove(anId);
}

// The listeners are copied under the lock and called without it, so a listener removed during the
// loop may still be called this time.
void VnDeviceWorld::notifyPlug(const QString& aSdk, const QString& aName, bool aPlugged)
{
    QList<PlugListener> listeners;
    {
        std::lock_guard lock(theLock);
        for (const auto& [sdk, listener] : std::as_const(theListeners))
            if (sdk == aSdk)
                listeners.append(listener);
    }
    for (const PlugListener& listener : listeners)
        listener(aName, aPlugged);
}

// Acts only in the stepped clock while a camera streams, and stops early otherwise. Each round
// advances the clock by the longest frame interval, in milliseconds times 1000; for intervals of
// 33.3 and 50 that is 50000. Each streaming camera then gets one credit and is awaited until it
// has delivered one more frame, for up to aTimeoutMs per camera. The result counts the frames
// delivered in time across all rounds.
int VnDeviceWorld::pump(int aCount, int aTimeoutMs)
{
    int delivered = 0;
    for (int round = 0; round < aCount; ++round) {
        QList<std::shared_ptr<VnWorldCamera>> streaming;
        {
            std::lock_guard lock(theLock);
            for (const auto& list : std::as_const(theCameras))
                for (const auto& camera : list)
                    if (camera->isStreaming())
                        streaming.append(camera);
        }
        if (streaming.isEmpty() || theClock.getMode() != VnWorldClock::Stepped)
            break;
        double interval = 0.0;
        for (const auto& camera : streaming)
            interval = std::max(interval, camera->getFrameIntervalMs());
        theClock.advance(qint64(std::llround(interval * 1000.0)));
        QList<qint64> targets;
        for (const auto& camera : streaming) {
            targets.append(camera->getFramesDelivered() + 1);
            camera->addCredit();
        }
        for (int i = 0; i < streaming.size(); ++i)
            if (streaming[i]->waitDelivered(targets[i], aTimeoutMs))
                ++delivered;
    }
    return delivered;
}

// A count of 0 disarms the fault. Any other count replaces an earlier one.
void VnDeviceWorld::injectFault(const QString& aName, int aTimes)
{
    std::lock_guard lock(theLock);
    if (aTimes == 0)
        theFaults.remove(aName);
    else
        theFaults.insert(aName, aTimes);
}

// A positive count is used up: after injectFault("u2.open", 2) the next two takes return true, and
// then the fault is gone. A negative count never runs out.
bool VnDeviceWorld::takeFault(const QString& aName)
{
    std::lock_guard lock(theLock);
    auto it = theFaults.find(aName);
    if (it == theFaults.end())
        return false;
    if (it.value() > 0 && --it.value() == 0)
        theFaults.erase(it);
    return true;
}

void VnDeviceWorld::clearFaults()
{
    std::lock_guard lock(theLock);
    theFaults.clear();
}

// The buffer goes back to the pool when its last holder drops it.
std::shared_ptr<VnWorldBuffer> VnDeviceWorld::acquireBuffer(qint64 aSize)
{
    return std::make_shared<VnWorldBuffer>(aSize);
}

// Counts buffers alive across all threads.
int VnDeviceWorld::buffersOut() const
{
    return theBuffersOut.load();
}
