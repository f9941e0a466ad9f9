#include "VnDeviceDirector.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnAutoDeviceDriverPluginInterface.h"
#include "VnFilterDevice.h"
#include "VnPhotoDevice.h"
#include "VnPhotoDeviceDriver.h"
#include "VnPhotoDeviceDriverPluginInterface.h"
#include "VnShutterDevice.h"
#include "VnVideoInputBackend.h"
#include "VnWDMVideo.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

namespace {
const QString PLACE = QStringLiteral("VnDeviceDirector");

QString accessoryName(VnAutoDevice* aDevice)
{
    return aDevice->getDeviceName() + QStringLiteral(" (") + aDevice->getDriverName() + QLatin1Char(')');
}

// Asks the plug-in for one kind of accessory and keeps what it makes under its display name. A
// later device of a name already taken replaces the earlier one, which is deleted (its driver
// stops and joins its thread): it was made moments ago, during this installation, so nothing
// else can hold it yet.
template <typename Device>
void takeAccessory(VnAutoDeviceDriverPluginInterface* aPlugin,
                   bool (VnAutoDeviceDriverPluginInterface::*aCreate)(Device*&, QString&),
                   QMap<QString, Device*>& aDevices)
{
    Device* device = nullptr;
    QString error;
    if (!(aPlugin->*aCreate)(device, error) || !device)
        return;
    // The automation holds and drives the accessories past the director's end; they go with the
    // application object, after every window that could hold one.
    if (!device->parent())
        device->setParent(QCoreApplication::instance());
    Device* replaced = aDevices.value(accessoryName(device), nullptr);
    aDevices.insert(accessoryName(device), device);
    if (replaced != device)
        delete replaced;
}

// Loads every plug-in file and hands the root objects that provide the interface to aUse;
// a file that does not load leaves an error record for anOperation.
template <typename Interface, typename Use>
void walkPlugins(const QStringList& aFiles, const QString& anOperation, Use aUse)
{
    for (const QString& file : aFiles) {
        // The loader is not kept and never unloads: plug-ins stay loaded to the end of the run.
        QPluginLoader loader(file);
        QObject* root = loader.instance();
        if (!root) {
            VnAppError error(VnAppError::CatGeneral, 0, -1, nullptr, anOperation, PLACE, loader.errorString());
            continue;
        }
        if (auto* plugin = qobject_cast<Interface*>(root))
            aUse(plugin);
    }
}
} // namespace

VnDeviceDirector* VnDeviceDirector::theInstance = nullptr;
QString VnDeviceDirector::theProgramFolder;
std::function<std::unique_ptr<VnVideoInputBackend>()> VnDeviceDirector::theVideoInputBackend;

VnDeviceDirector* VnDeviceDirector::getInstance()
{
    if (!theInstance)
        theInstance = new VnDeviceDirector();
    return theInstance;
}

void VnDeviceDirector::release()
{
    delete theInstance;
    theInstance = nullptr;
}

void VnDeviceDirector::setProgramFolder(const QString& aFolder)
{
    theProgramFolder = aFolder;
}

void VnDeviceDirector::setVideoInputBackend(std::function<std::unique_ptr<VnVideoInputBackend>()> aFactory)
{
    theVideoInputBackend = std::move(aFactory);
}

VnDeviceDirector::VnDeviceDirector() : QObject(nullptr)
{
    installPhotoDeviceDrivers();
    installAutoDevices();
    std::unique_ptr<VnVideoInputBackend> backend = theVideoInputBackend ? theVideoInputBackend() : nullptr;
    if (backend)
        theVideoPreview = std::make_unique<VnWDMVideo>(std::move(backend));
    else
        theVideoPreview = std::make_unique<VnWDMVideo>(nullptr, nullptr);
}

VnDeviceDirector::~VnDeviceDirector()
{
    for (VnPhotoDeviceDriver* driver : std::as_const(theDrivers)) {
        removePhotoDevicesOfDriver(driver);
        delete driver;
    }
    theDrivers.clear();
    theVideoCompressors.clear();
    theVideoPreview.reset();
    // The accessory devices are not deleted: the automation may still hold and drive them, and
    // whoever holds one deletes it.
}

QStringList VnDeviceDirector::driverFiles() const
{
    QDir folder(theProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : theProgramFolder);
    folder.cd(QStringLiteral("drivers"));
    folder.setNameFilters({QStringLiteral("*.so")});
    folder.setFilter(QDir::Files);
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    QStringList files;
    for (const QString& name : folder.entryList())
        files.append(folder.absoluteFilePath(name));
    return files;
}

void VnDeviceDirector::installPhotoDeviceDrivers()
{
    walkPlugins<VnPhotoDeviceDriverPluginInterface>(
        driverFiles(), QStringLiteral("installPhotoDeviceDrivers()"),
        [this](VnPhotoDeviceDriverPluginInterface* aPlugin) {
            const QStringList keys = aPlugin->keys();
            for (qsizetype k = 0; k < keys.size(); ++k) {
                VnPhotoDeviceDriver* driver = nullptr;
                QString error;
                if (!aPlugin->create(driver, error) || !driver)
                    continue;
                theDrivers.append(driver);
                driver->setDebugMessages(VnAppSettings::theDebugMessages);
                createPhotoDevicesOfDriver(driver);
                connect(driver, &VnPhotoDeviceDriver::signalPhotoDeviceConnected, this,
                        &VnDeviceDirector::slotPhotoDeviceConnected);
                connect(driver, &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected, this,
                        &VnDeviceDirector::slotPhotoDeviceDisconnected);
            }
        });
}

void VnDeviceDirector::installAutoDevices()
{
    walkPlugins<VnAutoDeviceDriverPluginInterface>(
        driverFiles(), QStringLiteral("installAutoDevices()"), [this](VnAutoDeviceDriverPluginInterface* aPlugin) {
            const QStringList keys = aPlugin->keys();
            for (qsizetype k = 0; k < keys.size(); ++k) {
                takeAccessory(aPlugin, &VnAutoDeviceDriverPluginInterface::createXYDevice, theXYDevices);
                takeAccessory(aPlugin, &VnAutoDeviceDriverPluginInterface::createFilterDevice, theFilterDevices);
                takeAccessory(aPlugin, &VnAutoDeviceDriverPluginInterface::createZDevice, theZDevices);
                takeAccessory(aPlugin, &VnAutoDeviceDriverPluginInterface::createShutterDevice, theShutterDevices);
            }
        });
}

QString VnDeviceDirector::uniquePhotoDeviceName(const QString& aDeviceName, const QString& aDriverName) const
{
    QString name = aDeviceName.size() > 14 ? aDeviceName.left(14) + QStringLiteral("...") : aDeviceName;
    name += QStringLiteral(" (") + aDriverName + QLatin1Char(')');
    // The counter replaces the last character only when the text ends in "_" and one more
    // character, so "_9" turns into "_10", while "_10" itself gets "_11" appended.
    for (int n = 1; thePhotoDevices.contains(name); ++n) {
        if (name.size() >= 2 && name.at(name.size() - 2) == QLatin1Char('_'))
            name = name.left(name.size() - 1) + QString::number(n);
        else
            name += QLatin1Char('_') + QString::number(n);
    }
    return name;
}

void VnDeviceDirector::createPhotoDevicesOfDriver(VnPhotoDeviceDriver* aDriver)
{
    const QString driverName = aDriver->getDriverName();
    if (theDevicesByDriver.contains(driverName))
        return;
    QList<VnPhotoDevice*> devices;
    const QMap<QString, int> cameras = aDriver->enumeratePhotoDevices();
    for (auto camera = cameras.constBegin(); camera != cameras.constEnd(); ++camera) {
        auto* device = new VnPhotoDevice(aDriver, camera.value(), camera.key());
        devices.append(device);
        thePhotoDevices.insert(uniquePhotoDeviceName(camera.key(), driverName), device);
    }
    theDevicesByDriver.insert(driverName, devices);
}

void VnDeviceDirector::removePhotoDevicesOfDriver(VnPhotoDeviceDriver* aDriver)
{
    const auto entry = theDevicesByDriver.constFind(aDriver->getDriverName());
    if (entry == theDevicesByDriver.constEnd())
        return;
    const QList<VnPhotoDevice*> devices = *entry;
    theDevicesByDriver.erase(entry);
    aDriver->releasePhotoDevices();
    thePhotoDevices.removeIf([&devices](const auto& anEntry) { return devices.contains(anEntry.value()); });
    qDeleteAll(devices);
}

QMap<QString, VnVideoCompressor> VnDeviceDirector::getVideoCompressorList()
{
    theVideoCompressors = VnVideoCompressor::listAviCompressors();
    return theVideoCompressors;
}

void VnDeviceDirector::refreshAllPhotoDevices()
{
    for (VnPhotoDeviceDriver* driver : std::as_const(theDrivers)) {
        removePhotoDevicesOfDriver(driver);
        createPhotoDevicesOfDriver(driver);
    }
}

void VnDeviceDirector::refreshPhotoDevices(const QString& aDriverName)
{
    for (VnPhotoDeviceDriver* driver : std::as_const(theDrivers)) {
        if (driver->getDriverName() == aDriverName) {
            removePhotoDevicesOfDriver(driver);
            createPhotoDevicesOfDriver(driver);
            return;
        }
    }
}

VnPhotoDevice* VnDeviceDirector::getPhotoDevice(const QString& aName)
{
    return thePhotoDevices.value(aName, nullptr);
}

QStringList VnDeviceDirector::getPhotoDeviceNameList()
{
    return thePhotoDevices.keys();
}

VnPhotoDeviceDriver* VnDeviceDirector::senderDriver() const
{
    auto* driver = qobject_cast<VnPhotoDeviceDriver*>(sender());
    return theDrivers.contains(driver) ? driver : nullptr;
}

void VnDeviceDirector::slotPhotoDeviceConnected()
{
    VnPhotoDeviceDriver* driver = senderDriver();
    if (!driver)
        return;
    removePhotoDevicesOfDriver(driver);
    createPhotoDevicesOfDriver(driver);
    emit signalNewPhotoDeviceConnected();
}

void VnDeviceDirector::slotPhotoDeviceDisconnected(int anID)
{
    VnPhotoDeviceDriver* driver = senderDriver();
    if (!driver)
        return;
    const auto entry = theDevicesByDriver.constFind(driver->getDriverName());
    if (entry == theDevicesByDriver.constEnd())
        return;
    VnPhotoDevice* lost = nullptr;
    QString lostName;
    for (VnPhotoDevice* device : *entry) {
        if (device->getDeviceIndex() == anID) {
            lost = device;
            lostName = device->getName();
            break;
        }
    }
    removePhotoDevicesOfDriver(driver);
    createPhotoDevicesOfDriver(driver);
    // Also for an index we did not know: every facade of the driver has been replaced, and
    // whoever holds one must learn it.
    emit signalPhotoDeviceDisconnected(lost, lostName);
}
