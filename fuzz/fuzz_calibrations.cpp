// The settings store's values as a damaged or hostile settings file may hold them: the text is
// stored as the calibration list and as the grid colour, the settings are read, the list is
// parsed, and the table is flattened again as it is at the end of a run.
#include "FuzzSupport.h"
#include "VnAppSettings.h"

#include <QSettings>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {
// The same store the settings object reads; in one process both see each change at once, and
// without an event loop nothing is written to disk while inputs run.
QSettings& store()
{
    static QSettings* settings = new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                               QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel"));
    return *settings;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    store();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));
    store().setValue(QStringLiteral("Calibrations"), text);
    store().setValue(QStringLiteral("2.0/Prefs/GridColor"), text);
    getAppSettings()->readSettings();
    VnAppSettings::setCalibrations(VnAppSettings::getCalibrations());
    return 0;
}
