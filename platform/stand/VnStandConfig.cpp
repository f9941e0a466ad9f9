/*
 * Reads the stand's settings from a property map decoded from JSON, checking each key's kind and
 * range before it reaches a VnStandConfig. A Reader wraps the map and the error record. Each of
 * its checks returns true when its key is absent or valid, and false after filling the error
 * through fail(). read() chains the checks with ||, so the first bad key stops the rest and is the
 * only one reported. The result is built in a local copy and handed out only when every check
 * passes.
 */
#include "VnStandConfig.h"

#include <QMetaType>

#include <cmath>

namespace {
const QString PLACE = QStringLiteral("stand object");

// Holds references to the map and the error record, so it lives only inside read().
class Reader
{
public:
    Reader(const QVariantMap& aProperties, VnAppError& anError) : theProperties(aProperties), theError(anError) {}

    // Records a general error with code 10 and returns false, so a check can simply return its
    // result.
    bool fail(const QString& aWhat)
    {
        theError.setError(VnAppError::CatGeneral, 10, 0, nullptr, QStringLiteral("configure()"), PLACE,
                          QStringLiteral("Stand configuration: ") + aWhat);
        return false;
    }
    // JSON numbers arrive as doubles; integers must be whole.
    static bool wholeNumber(const QVariant& aValue, double aMin, double aMax, int& anOut)
    {
        if (aValue.typeId() != QMetaType::Double && aValue.typeId() != QMetaType::Int &&
            aValue.typeId() != QMetaType::LongLong)
            return false;
        const double value = aValue.toDouble();
        // The range is tested on the double before the int conversion, so the cast cannot
        // overflow. Example: 3.0 gives 3, 3.5 fails the floor test, and NaN or infinity fail
        // isfinite.
        if (!std::isfinite(value) || value != std::floor(value) || value < aMin || value > aMax)
            return false;
        anOut = int(value);
        return true;
    }
    // An absent key succeeds and leaves anOut at its default.
    bool integer(const char* aKey, int aMin, int aMax, int& anOut)
    {
        const QVariant value = theProperties.value(QLatin1String(aKey));
        if (!value.isValid())
            return true;
        if (!wholeNumber(value, aMin, aMax, anOut))
            return fail(QStringLiteral("\"%1\" must be a whole number from %2 to %3.")
                            .arg(QLatin1String(aKey))
                            .arg(aMin)
                            .arg(aMax));
        return true;
    }
    // anOut must point at two doubles. They are written only when both entries pass, so a failure
    // leaves the default pair.
    bool limits(const char* aKey, double* anOut)
    {
        const QVariant value = theProperties.value(QLatin1String(aKey));
        if (!value.isValid())
            return true;
        const QVariantList list = value.toList();
        const auto bad = [&] {
            return fail(QStringLiteral("\"%1\" must be [lowest, highest] micrometres within %2 of 0, lowest first.")
                            .arg(QLatin1String(aKey))
                            .arg(VnStandConfig::MaxTravel));
        };
        // toList() of a non-list gives an empty list, so the kind is tested explicitly as well as
        // the size.
        if (value.typeId() != QMetaType::QVariantList || list.size() != 2)
            return bad();
        double limit[2];
        for (int i = 0; i < 2; ++i) {
            if (list[i].typeId() != QMetaType::Double && list[i].typeId() != QMetaType::Int &&
                list[i].typeId() != QMetaType::LongLong)
                return bad();
            limit[i] = list[i].toDouble();
            if (!std::isfinite(limit[i]) || std::abs(limit[i]) > VnStandConfig::MaxTravel)
                return bad();
        }
        // Written negated so that equal limits are refused too. Example: [-5, 5] passes, [100,
        // 100] and [5, -5] fail.
        if (!(limit[0] < limit[1]))
            return bad();
        anOut[0] = limit[0];
        anOut[1] = limit[1];
        return true;
    }
    // Entries are collected in a local list and assigned only after all of them pass. The given
    // order is kept: the list is neither sorted nor deduplicated.
    bool speeds(const char* aKey, QList<int>& anOut)
    {
        const QVariant value = theProperties.value(QLatin1String(aKey));
        if (!value.isValid())
            return true;
        const QVariantList list = value.toList();
        if (value.typeId() != QMetaType::QVariantList || list.isEmpty() || list.size() > VnStandConfig::MaxSpeeds)
            return fail(QStringLiteral("\"%1\" must list 1 to %2 speeds.")
                            .arg(QLatin1String(aKey))
                            .arg(VnStandConfig::MaxSpeeds));
        QList<int> speeds;
        for (const QVariant& entry : list) {
            int speed = 0;
            if (!wholeNumber(entry, 1, VnStandConfig::MaxSpeed, speed))
                return fail(QStringLiteral("\"%1\" speeds must be whole numbers from 1 to %2.")
                                .arg(QLatin1String(aKey))
                                .arg(VnStandConfig::MaxSpeed));
            speeds.append(speed);
        }
        anOut = speeds;
        return true;
    }
    // Each of the four flags is optional. A flag given with a non-boolean value fails the whole
    // read.
    bool mounted(VnStandConfig& aConfig)
    {
        const QVariant value = theProperties.value(QStringLiteral("mounted"));
        if (!value.isValid())
            return true;
        if (value.typeId() != QMetaType::QVariantMap)
            return fail(QStringLiteral("\"mounted\" must be an object."));
        const QVariantMap mounted = value.toMap();
        // Pairs each key with the field it sets, so one loop checks all four.
        const struct
        {
            const char* key;
            bool* flag;
        } flags[] = {{"x", &aConfig.xMounted},
                     {"y", &aConfig.yMounted},
                     {"z", &aConfig.zMounted},
                     {"filterWheel", &aConfig.filterWheelMounted}};
        for (const auto& entry : flags) {
            const QVariant flag = mounted.value(QLatin1String(entry.key));
            if (!flag.isValid())
                continue;
            if (flag.typeId() != QMetaType::Bool)
                return fail(QStringLiteral("\"mounted\" \"%1\" must be true or false.").arg(QLatin1String(entry.key)));
            *entry.flag = flag.toBool();
        }
        const QVariant shutters = mounted.value(QStringLiteral("shutters"));
        // Without "shutters", the shutter flags keep the defaults that read() derived from the
        // world's shutter count.
        if (!shutters.isValid())
            return true;
        const QVariantList list = shutters.toList();
        if (shutters.typeId() != QMetaType::QVariantList || list.size() != 3)
            return fail(QStringLiteral("\"mounted\" \"shutters\" must be three flags."));
        for (int i = 0; i < 3; ++i) {
            if (list[i].typeId() != QMetaType::Bool)
                return fail(QStringLiteral("\"mounted\" \"shutters\" must be three flags."));
            aConfig.shutterMounted[i] = list[i].toBool();
        }
        return true;
    }

private:
    const QVariantMap& theProperties;
    VnAppError& theError;
};
} // namespace

// Example: aWorldShutters 2 gives true, true, false; 0 or a negative count mounts none; 5 mounts
// all three.
bool VnStandConfig::read(const QVariantMap& aProperties, int aWorldShutters, VnStandConfig& aConfig,
                         VnAppError& anError)
{
    VnStandConfig config;
    for (int i = 0; i < 3; ++i)
        config.shutterMounted[i] = i < aWorldShutters;
    // Assigning the defaults before any check means a failed read leaves aConfig at them rather
    // than half read.
    aConfig = config;
    Reader reader(aProperties, anError);
    if (!reader.integer("microscopes", 0, MaxMicroscopes, config.microscopes) ||
        !reader.integer("xyResolution", 0, MaxResolution, config.xyResolution) ||
        !reader.integer("zResolution", 0, MaxResolution, config.zResolution) ||
        !reader.limits("xLimits", config.xLimits) || !reader.limits("yLimits", config.yLimits) ||
        !reader.limits("zLimits", config.zLimits) || !reader.speeds("xySpeeds", config.xySpeeds) ||
        !reader.speeds("zSpeeds", config.zSpeeds) || !reader.mounted(config) ||
        !reader.integer("shutterDelay", 0, MaxShutterDelayMs, config.shutterDelayMs))
        return false;
    aConfig = config;
    return true;
}
