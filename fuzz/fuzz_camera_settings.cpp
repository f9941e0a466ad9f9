// The camera settings file as a damaged or hostile "ScCameras.ini": read every matching element,
// rewrite the file, then check it as the start does (a damaged file is replaced).
#include "VnCameraSettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    // Rewrites are flushed to disk; a memory file system keeps the runs fast.
    static const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir folder(base + QStringLiteral("/fuzz_camera_settings-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("ScCameras.ini"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(aData), qint64(aSize));
    }
    const VnCameraSettingsFile settings(path, QStringLiteral("Nikon_Instruments"));
    int visits = 0;
    settings.read(VnCameraSettingsFile::modelPrefixOf(QStringLiteral("U3_DS-Fi3")),
                  {{QStringLiteral("Exp"), QStringLiteral("20000")}, {QStringLiteral("Gain"), QStringLiteral("10")}},
                  [&](const VnSettingsAttributes& aValues) { visits += int(aValues.size()); });
    settings.store(QStringLiteral("U3_DS-Fi3"), [] {
        return VnSettingsAttributes{{QStringLiteral("Exp"), QStringLiteral("500")}};
    });
    VnCameraSettingsFile::installInitialFile(path);
    return 0;
}
