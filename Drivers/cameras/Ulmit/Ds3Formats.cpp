/*
 * Splits DS-U3 decimal format codes into their parts and frame sizes, and keeps the name lists the
 * dialogs show for the open camera. The resolution table and the known camera types are read-only
 * statics. An instance is filled by clear and then addFormatsOfType or addFormat. After that,
 * positions in its lists map back to codes through the get...At and get...Position pairs.
 */
#include "Ds3Formats.h"

#include <QCoreApplication>

namespace {
struct Resolution
{
    int index, width, height;
};
// Resolution indices are sparse: an index missing here, such as 4, has no size, and every code
// that uses it fails decodeFormat.
constexpr Resolution Resolutions[] = {{1, 400, 300},  {2, 800, 600},  {3, 1600, 1200}, {11, 400, 280},
                                      {12, 800, 560}, {21, 320, 256}, {22, 640, 512},  {23, 1280, 1024},
                                      {31, 320, 240}, {32, 640, 480}, {33, 1280, 960}, {34, 2560, 1920},
                                      {43, 1280, 720}};

// A sizing code not listed here gets an empty name.
QString sizingName(int aCode)
{
    switch (aCode) {
    case 0:
        return ds3DriverText("None");
    case 100:
        return ds3DriverText("ROI 3/4");
    case 200:
        return ds3DriverText("ROI 1/2");
    case 300:
        return ds3DriverText("Binning 2x2");
    case 400:
        return ds3DriverText("Binning 4x4");
    case 500:
        return ds3DriverText("Reduction 2x2");
    case 600:
        return ds3DriverText("Reduction 2x2 + ROI");
    default:
        return QString();
    }
}

QString scalingName(int aCode)
{
    // Every non-zero scaling code gets the same name.
    return aCode == 0 ? ds3DriverText("None") : ds3DriverText("Downscaling");
}

constexpr int D = 100000; // downscaling

const QList<Ds3CameraType>& cameraTypes()
{
    // Shared by types 16 and 32. A code such as 32 + 300 + D is 100332: resolution 32 (640x480),
    // sizing 300 (Binning 2x2), downscaled.
    static const QList<int> large = {34,       33 + D,       32 + D,   31 + 400 + D, 33 + 300,
                                     33 + 200, 32 + 300 + D, 32 + 400, 32 + 200 + D, 31 + 200 + D};
    // Type 21 is the only monochrome entry. Several lists repeat a resolution with different
    // sizings, and setResolution picks the first code it finds for that resolution.
    static const QList<Ds3CameraType> types = {
        {16, true, QSize(2560, 1920), 100032, 4, 34, 4, 6, large},
        {32, true, QSize(2560, 1920), 100032, 4, 34, 4, 6, large},
        {21,
         false,
         QSize(1280, 1024),
         100022,
         1,
         23,
         1,
         3,
         {23, 22 + D, 32 + 300, 21 + D, 31 + 300 + D, 32 + 200, 31 + 400, 31 + 200 + D}},
        {22, true, QSize(1280, 1024), 100022, 4, 23, 4, 6, {23, 22 + D, 32 + 200, 21 + D, 31 + 200 + D}},
        {23, true, QSize(1600, 1200), 100002, 4, 3, 4, 6, {3, 2 + D, 1 + D, 2 + 300, 2 + 200, 1 + 300 + D}},
    };
    // A function-local static, so the pointers cameraType hands out stay valid for the rest of the
    // program.
    return types;
}
} // namespace

// Example: for 100332, 100332 % 100 = 32, 332 - 32 = 300 and 100332 - 332 = 100000. The thousands
// and ten-thousands digits belong to no part.
void Ds3FormatLists::splitFormat(int aCode, int& aResolution, int& aSizing, int& aScaling)
{
    aResolution = aCode % 100;
    aSizing = aCode % 1000 - aCode % 100;
    aScaling = aCode % 1000000 - aCode % 100000;
}

bool Ds3FormatLists::decodeFormat(int aCode, Decoded& aDecoded)
{
    splitFormat(aCode, aDecoded.resolution, aDecoded.sizing, aDecoded.scaling);
    aDecoded.millions = aCode % 10000000 - aCode % 1000000;
    // The range checks come before the table lookup: a millions part of 2000000 or a sizing of 700
    // fails here even when the resolution exists.
    if (aDecoded.resolution >= 44 || aDecoded.sizing > 600 || aDecoded.scaling > 200000 || aDecoded.millions > 1000000)
        return false;
    aDecoded.size = resolutionSize(aDecoded.resolution);
    if (!aDecoded.size.isValid())
        return false;
    aDecoded.name = QStringLiteral("%1x%2").arg(aDecoded.size.width()).arg(aDecoded.size.height());
    return true;
}

QSize Ds3FormatLists::resolutionSize(int anIndex)
{
    for (const Resolution& resolution : Resolutions)
        if (resolution.index == anIndex)
            return QSize(resolution.width, resolution.height);
    return QSize();
}

const Ds3CameraType* Ds3FormatLists::cameraType(int aType)
{
    for (const Ds3CameraType& type : cameraTypes())
        if (type.type == aType)
            return &type;
    return nullptr;
}

void Ds3FormatLists::clear()
{
    theResolutions.clear();
    theSizings.clear();
    theScalings.clear();
    theSupported.clear();
}

void Ds3FormatLists::addFormat(int aResolution, int aSizing, int aScaling)
{
    // The code goes into the supported list even when its resolution has no size, so that list can
    // hold codes the name lists do not name.
    theSupported.append(aResolution + aSizing + aScaling);
    const QSize size = resolutionSize(aResolution);
    if (!size.isValid())
        return;
    // Each name list stays free of duplicates and keeps first-seen order, which fixes the
    // positions the dialogs use.
    if (position(theResolutions, aResolution) < 0)
        theResolutions.append({aResolution, QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    if (position(theSizings, aSizing) < 0)
        theSizings.append({aSizing, sizingName(aSizing)});
    if (position(theScalings, aScaling) < 0)
        theScalings.append({aScaling, scalingName(aScaling)});
}

void Ds3FormatLists::addFormatsOfType(int aType)
{
    const Ds3CameraType* type = cameraType(aType);
    if (!type)
        return;
    for (int code : type->supported) {
        int resolution = 0;
        int sizing = 0;
        int scaling = 0;
        splitFormat(code, resolution, sizing, scaling);
        addFormat(resolution, sizing, scaling);
    }
}

QSize Ds3FormatLists::getResolutionSizeAt(int aPosition) const
{
    // An out-of-range position yields code -1, which the table lacks, so the result is QSize(-1,
    // -1).
    const QSize size = resolutionSize(getResolutionAt(aPosition));
    return size.isValid() ? size : QSize(-1, -1);
}

// The map keys are positions in the list, not codes.
QMap<int, QString> Ds3FormatLists::names(const NameList& aList)
{
    QMap<int, QString> result;
    for (qsizetype i = 0; i < aList.size(); ++i)
        result.insert(int(i), aList[i].second);
    return result;
}

int Ds3FormatLists::position(const NameList& aList, int aCode)
{
    for (qsizetype i = 0; i < aList.size(); ++i)
        if (aList[i].first == aCode)
            return int(i);
    return -1;
}

// -1 for any position outside the list.
int Ds3FormatLists::codeAt(const NameList& aList, int aPosition)
{
    return aPosition >= 0 && aPosition < aList.size() ? aList[aPosition].first : -1;
}

QString ds3DriverText(const char* aText)
{
    return QCoreApplication::translate("VnPhotoDeviceDriver", aText);
}
