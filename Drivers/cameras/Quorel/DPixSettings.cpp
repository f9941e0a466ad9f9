/*
 * Converts the DeltaPix picture settings between the struct's fields, the camera's numbered
 * properties and the attribute texts of one "Data" element in the settings file. field pairs each
 * position in Properties with the float that holds it, so the driver can loop over all seven
 * properties. readAttributes and toAttributes use the same attribute names, and fileAttributes
 * lists those names with their defaults in reading order.
 */
#include "DPixSettings.h"

#include <QCoreApplication>

#include <cmath>

// Index i pairs Properties[i] with its field: 0 exposure (20), 1 gamma (5), 2 saturation (3), 3
// gain (40), 4 redGain (41), 5 greenGain (43), 6 blueGain (42). This array must keep the order of
// Properties, and anIndex must lie in 0 .. 6.
float& DPixSettings::field(int anIndex)
{
    float* fields[7] = {&exposure, &gamma, &saturation, &gain, &redGain, &greenGain, &blueGain};
    return *fields[anIndex];
}

float DPixSettings::field(int anIndex) const
{
    // Reuses the writable overload; the reference it returns is only read and copied out.
    return const_cast<DPixSettings*>(this)->field(anIndex);
}

VnSettingsAttributes DPixSettings::fileAttributes()
{
    return {{QStringLiteral("Exp"), QStringLiteral("10")},    {QStringLiteral("AutoExp"), QStringLiteral("0")},
            {QStringLiteral("Gain"), QStringLiteral("2")},    {QStringLiteral("RGain"), QStringLiteral("2.5")},
            {QStringLiteral("GGain"), QStringLiteral("2.5")}, {QStringLiteral("BGain"), QStringLiteral("2.5")},
            {QStringLiteral("Gamma"), QStringLiteral("1.0")}, {QStringLiteral("Sat"), QStringLiteral("0.5")}};
}

VnCameraSettingsTexts DPixSettings::fileTexts()
{
    VnCameraSettingsTexts texts;
    texts.domError =
        QCoreApplication::translate("VnPhotoDeviceDriver", "Cannot read 'ScCameras.ini' file. DOM error in line ");
    return texts;
}

void DPixSettings::readAttributes(const VnSettingsAttributes& aValues)
{
    // Writes aField only when the text converts to a finite number, so an empty or malformed
    // attribute keeps the value the field already had.
    auto toFloat = [](const QString& aText, float& aField) {
        bool ok = false;
        const float value = aText.toFloat(&ok);
        // "nan" and "inf" convert, yet are no setting a camera takes.
        if (ok && std::isfinite(value))
            aField = value;
    };
    // Attributes are matched by name, so their order in the element does not matter. Unknown names
    // are skipped, and for a repeated name the last readable value wins.
    for (const auto& [name, text] : aValues) {
        if (name == QLatin1String("Exp"))
            toFloat(text, exposure);
        else if (name == QLatin1String("AutoExp")) {
            // Any nonzero integer turns automatic exposure on; text such as "true" does not
            // convert and leaves the flag as it was.
            bool ok = false;
            const int value = text.toInt(&ok);
            if (ok)
                autoExposure = value != 0;
        } else if (name == QLatin1String("Gain"))
            toFloat(text, gain);
        else if (name == QLatin1String("RGain"))
            toFloat(text, redGain);
        else if (name == QLatin1String("GGain"))
            toFloat(text, greenGain);
        else if (name == QLatin1String("BGain"))
            toFloat(text, blueGain);
        else if (name == QLatin1String("Gamma"))
            toFloat(text, gamma);
        else if (name == QLatin1String("Sat"))
            toFloat(text, saturation);
    }
}

VnSettingsAttributes DPixSettings::toAttributes() const
{
    // Six significant digits means 12.3456789 is written as "12.3457", so reading the file back
    // may not restore the exact float.
    auto text = [](float aValue) { return QString::number(double(aValue), 'g', 6); };
    return {{QStringLiteral("Exp"), text(exposure)},
            {QStringLiteral("AutoExp"), autoExposure ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("Gain"), text(gain)},
            {QStringLiteral("RGain"), text(redGain)},
            {QStringLiteral("GGain"), text(greenGain)},
            {QStringLiteral("BGain"), text(blueGain)},
            {QStringLiteral("Gamma"), text(gamma)},
            {QStringLiteral("Sat"), text(saturation)}};
}
