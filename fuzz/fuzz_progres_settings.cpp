// "ScCameras.ini" as a damaged or hostile file for the ProgRes driver: its "ProgRes" element is
// applied to the open simulated camera and the record, then written back from the camera.
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"
#include "VnProgresDevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QString progresFuzzFolder()
{
    // Rewrites are flushed to disk; a memory file system keeps the runs fast.
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/fuzz_progres_settings-XXXXXX"));
    return folder.path();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* anArgc, char*** anArgv)
{
    static QCoreApplication application(*anArgc, *anArgv);
    VnAppSettings::theAppSettingsPath = progresFuzzFolder();
    VnAppError error;
    VnDeviceWorld::instance().configure(
        R"({"clock": "stepped", "cameras": {"mexjcam": [{"name": "ProgRes C5", "sensor": [64, 48]}]}})", error);
    VnProgresDevice* driver = VnProgresDevice::getInstance();
    driver->enumeratePhotoDevices();
    driver->activateDevice(1, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    {
        QFile file(QDir(progresFuzzFolder()).filePath(QStringLiteral("ScCameras.ini")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(aData), qint64(aSize));
    }
    VnProgresDevice* driver = VnProgresDevice::getInstance();
    driver->getInitialData(QStringLiteral("ProgRes C5"));
    driver->storeData(QStringLiteral("ProgRes C5"));
    return 0;
}
