// "ScCameras.ini" as a damaged or hostile file for the DS-U3 driver: its element is applied to the
// open simulated camera and the record, then written back from the camera.
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"
#include "VnDs3Device.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QString settingsFolder()
{
    // Rewrites are flushed to disk; a memory file system keeps the runs fast.
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/fuzz_ds3_settings-XXXXXX"));
    return folder.path();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* anArgc, char*** anArgv)
{
    static QCoreApplication application(*anArgc, *anArgv);
    VnAppSettings::theAppSettingsPath = settingsFolder();
    VnAppError error;
    VnDeviceWorld::instance().configure(
        R"({"clock": "stepped", "cameras": {"snicam": [{"name": "DS-Fi2", "sensor": [64, 48], "properties": {"type": 16, "id": 1}}]}})",
        error);
    VnDs3Device* driver = VnDs3Device::getInstance();
    driver->enumeratePhotoDevices();
    driver->activateDevice(1, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    {
        QFile file(QDir(settingsFolder()).filePath(QStringLiteral("ScCameras.ini")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(aData), qint64(aSize));
    }
    VnDs3Device* driver = VnDs3Device::getInstance();
    driver->getInitialData(QStringLiteral("DS-Fi2"));
    driver->storeData(QStringLiteral("DS-Fi2"));
    return 0;
}
