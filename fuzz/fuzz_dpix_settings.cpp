// "ScCameras.ini" as a damaged or hostile file for the DeltaPix driver: the "DeltaPix" element of
// the open camera's model is read into the record and applied to the simulated camera, then the
// record is written back.
#include "VnAppSettings.h"
#include "VnDPixDevice.h"
#include "VnDeviceWorld.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {
QString dpixFuzzFolder()
{
    // Rewrites are flushed to disk; a memory file system keeps the runs fast.
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/fuzz_dpix_settings-XXXXXX"));
    return folder.path();
}

VnDPixDevice* dpixFuzzDriver()
{
    static VnDPixDevice* driver = [] {
        auto* made = new VnDPixDevice();
        made->enumeratePhotoDevices();
        made->activateDevice(1, true);
        return made;
    }();
    return driver;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* anArgc, char*** anArgv)
{
    static QCoreApplication application(*anArgc, *anArgv);
    VnAppSettings::theAppSettingsPath = dpixFuzzFolder();
    VnAppError error;
    VnDeviceWorld::instance().configure(
        R"({"clock": "stepped", "cameras": {"dpcam": [{"name": "A", "sensor": [64, 48], "properties": {"model": 12688}}]}})",
        error);
    dpixFuzzDriver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    {
        QFile file(QDir(dpixFuzzFolder()).filePath(QStringLiteral("ScCameras.ini")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(aData), qint64(aSize));
    }
    VnDPixDevice* driver = dpixFuzzDriver();
    driver->getInitialData(QStringLiteral("Invenio 3SII"));
    driver->applySettings();
    driver->storeData(QStringLiteral("Invenio 3SII"));
    return 0;
}
