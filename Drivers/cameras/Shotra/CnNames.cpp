/*
 * Holds the fixed code-to-name tables of the camera settings and turns lists of allowed codes into
 * name-to-code maps for the panel. It also maps the battery status to a percentage and converts
 * between zoom positions and tenths of magnification. The tables are function-local statics, built
 * on first use and returned by reference. The zoom helpers share one step from zoomStep, which the
 * caller passes to the other two conversions.
 */
#include "CnNames.h"

#include <cmath>

namespace CnNames {

const QMap<int, QString>& imageSizes()
{
    static const QMap<int, QString> names{{0, QStringLiteral("Large")},
                                          {1, QStringLiteral("Medium1")},
                                          {2, QStringLiteral("Small")},
                                          {3, QStringLiteral("Medium2")},
                                          {7, QStringLiteral("Medium3")}};
    return names;
}

const QMap<int, QString>& qualities()
{
    static const QMap<int, QString> names{{1, QStringLiteral("Economy")},
                                          {2, QStringLiteral("Normal")},
                                          {3, QStringLiteral("Fine")},
                                          {4, QStringLiteral("Loseless")},
                                          {5, QStringLiteral("Superfine")}};
    return names;
}

const QMap<int, QString>& flashModes()
{
    static const QMap<int, QString> names{
        {0, QStringLiteral("Off")},      {1, QStringLiteral("Auto")},           {2, QStringLiteral("On")},
        {3, QStringLiteral("Redeye")},   {4, QStringLiteral("LowSpeed sync.")}, {5, QStringLiteral("Auto+Redeye")},
        {6, QStringLiteral("On+Redeye")}};
    return names;
}

const QMap<int, QString>& focusModes()
{
    static const QMap<int, QString> names{{0, QStringLiteral("Manual")},   {1, QStringLiteral("Auto")},
                                          {3, QStringLiteral("Close Up")}, {4, QStringLiteral("Very close")},
                                          {5, QStringLiteral("Close")},    {6, QStringLiteral("Medium")},
                                          {7, QStringLiteral("Far")}};
    return names;
}

const QMap<int, QString>& isoSpeeds()
{
    static const QMap<int, QString> names{
        {0x00, QStringLiteral("Auto")}, {0x28, QStringLiteral("6")},    {0x30, QStringLiteral("12")},
        {0x38, QStringLiteral("25")},   {0x40, QStringLiteral("50")},   {0x43, QStringLiteral("64")},
        {0x48, QStringLiteral("100")},  {0x50, QStringLiteral("200")},  {0x58, QStringLiteral("400")},
        {0x60, QStringLiteral("800")},  {0x68, QStringLiteral("1600")}, {0x70, QStringLiteral("3200")},
        {0x78, QStringLiteral("6400")}};
    return names;
}

// Codes are read with toInt, so a value that is not a number counts as code 0; with the flash
// table, the values 0, 9 and 2 give Off:0 and On:2, since 9 has no name.
QMap<QString, int> byName(const QList<QVariant>& aValues, const QMap<int, QString>& aNames)
{
    QMap<QString, int> result;
    for (const QVariant& value : aValues) {
        const int code = value.toInt();
        const auto name = aNames.constFind(code);
        if (name != aNames.constEnd())
            result.insert(*name, code);
    }
    return result;
}

// current keeps the last name seen, so codes before the first named one are dropped; a name enters
// the map on the code that sets it, so a later code without a name finds it present and adds
// nothing. Example: 1, 6, 1, 2 give Medium1:1 and Small:2.
QMap<QString, int> imageSizesByName(const QList<QVariant>& aValues)
{
    QMap<QString, int> result;
    QString current;
    for (const QVariant& value : aValues) {
        const int code = value.toInt();
        const auto name = imageSizes().constFind(code);
        if (name != imageSizes().constEnd())
            current = *name;
        if (!current.isEmpty() && !result.contains(current))
            result.insert(current, code);
    }
    return result;
}

int batteryPercent(qint64 aStatus)
{
    switch (aStatus) {
    case 1:
        return 100;
    case 2:
        return 30;
    case 3:
        return 10;
    case 4:
        return 0;
    default:
        return -1;
    }
}

// Example: a factor of 3.0 over positions 0 to 4 gives a step of 0.5, so zoomRange is 30, position
// 4 is zoom int(4 * 10 * 0.5 + 10) = 30, and positionOfZoom(30, 0.5) turns (3.0 - 1.0) / 0.5 = 4
// back into position 4.
double zoomStep(double aFactor, int aHighest)
{
    // Without a highest position there is nothing to spread the range over.
    return aHighest > 0 ? (aFactor - 1.0) / aHighest : 1.0;
}

int zoomRange(double aFactor)
{
    return int(aFactor * 10);
}

int zoomOfPosition(int aPosition, double aStep)
{
    return int(aPosition * 10 * aStep + 10);
}

quint16 positionOfZoom(int aZoom, double aStep)
{
    // Adding 0.5 before floor rounds to the nearest position, so a zoom between two positions
    // snaps to the closer one: zoom 28 with step 0.5 gives floor(3.6 + 0.5) = 4.
    return quint16(qint64(std::floor((aZoom / 10.0 - 1.0) / aStep + 0.5)));
}

} // namespace CnNames
