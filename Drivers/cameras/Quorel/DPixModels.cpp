/*
 * Looks up DeltaPix facts in fixed tables and switches. Camera ids map to names and to whether the
 * driver accepts them. Mode codes map to frame sizes and names. Per model, the code gives the
 * listed modes, the mode to activate, the binning and sensor area of a readout, and the full
 * frame. A reported format maps back to a mode code, and each mode has a frame queue length.
 * Unknown inputs get fallbacks: "Unknown", false, an empty size or string, 0, the current code, or
 * a queue length of 10.
 */
#include "DPixModels.h"

#include <iterator>

namespace {
struct DPixModelEntry
{
    quint32 id;
    const char* name;
    bool accepted;
};
// Searched linearly; entries marked false are named but not accepted.
constexpr DPixModelEntry DPixModelTable[] = {
    {160, "Infinity X", false},      {177, "DP 200", false},        {179, "DP 300", false},
    {181, "DP 252", false},          {186, "DP 253", false},        {425, "Infinity X32", false},
    {439, "DP 450", false},          {792, "Invenio 3S", true},     {1304, "Invenio 5S", true},
    {1424, "Invenio 5D", true},      {12688, "Invenio 3SII", true}, {20880, "Invenio 5SII", true},
    {20881, "Invenio 5MSII", false},
};

struct DPixCodeEntry
{
    int code;
    int width, height;
    const char* name;
};
constexpr DPixCodeEntry DPixCodeTable[] = {
    {1, 800, 600, "800x600 ROI"},  {2, 1280, 1024, "1280x1024 ROI"}, {3, 1024, 768, "1024x768"},
    {4, 640, 480, "640x480"},      {5, 512, 384, "512x384"},         {6, 1296, 960, "1296x960"},
    {7, 1280, 960, "1280x960"},    {8, 2048, 1536, "2048x1536"},     {9, 2592, 1920, "2592x1920"},
    {10, 2592, 1936, "2592x1936"},
};

// Returns a pointer into the static table, valid for the program's lifetime, or null for an
// unknown code.
const DPixCodeEntry* dpixCode(int aCode)
{
    for (const DPixCodeEntry& entry : DPixCodeTable)
        if (entry.code == aCode)
            return &entry;
    return nullptr;
}
} // namespace

QString DPixModels::modelName(quint32 anId)
{
    for (const DPixModelEntry& entry : DPixModelTable)
        if (entry.id == anId)
            return QString::fromLatin1(entry.name);
    return QStringLiteral("Unknown");
}

bool DPixModels::isAccepted(quint32 anId)
{
    for (const DPixModelEntry& entry : DPixModelTable)
        if (entry.id == anId)
            return entry.accepted;
    return false;
}

QSize DPixModels::codeSize(int aCode)
{
    const DPixCodeEntry* entry = dpixCode(aCode);
    return entry ? QSize(entry->width, entry->height) : QSize();
}

QString DPixModels::codeName(int aCode)
{
    const DPixCodeEntry* entry = dpixCode(aCode);
    return entry ? QString::fromLatin1(entry->name) : QString();
}

QList<int> DPixModels::codesOf(int aModel)
{
    switch (aModel) {
    case Invenio3S:
        return {8, 2, 3, 1};
    case TestDevice:
    case Invenio5S:
        // The test device offers the same modes as the Invenio 5S.
        return {9, 2, 6, 1};
    case Invenio5D:
        return {9, 6};
    case Invenio3SII:
        return {8, 3, 5};
    case Invenio5SII:
        return {10, 7, 4};
    default:
        return {};
    }
}

int DPixModels::activationCode(int aModel)
{
    switch (aModel) {
    case Invenio3S:
    case Invenio3SII:
        return 8;
    case Invenio5S:
    case Invenio5D:
        return 9;
    case Invenio5SII:
        return 10;
    default:
        return 0;
    }
}

DPixModels::Readout DPixModels::readoutFor(int aModel, int aCode, const QSize& aFrame)
{
    Readout readout;
    switch (aCode) {
    case 3:
    case 6:
    case 7:
        // Area is the frame scaled up by 2 for these codes even where the binning is 3, e.g. code
        // 6 on the Invenio 5D with 1296 x 960 gives binning 3 and an area of 2592 x 1920.
        readout.binning = aModel == Invenio5D ? 3 : 2;
        readout.area = aFrame * 2;
        break;
    case 4:
    case 5:
        readout.binning = 4;
        readout.area = aFrame * 4;
        break;
    default:
        // Other codes keep the Readout's default binning and read the frame as it is.
        readout.area = aFrame;
        break;
    }
    return readout;
}

QSize DPixModels::fullFrameOf(int aModel)
{
    switch (aModel) {
    case Invenio5S:
    case Invenio5D:
        return QSize(2592, 1920);
    case Invenio5SII:
        return QSize(2592, 1936);
    default:
        return QSize(2048, 1536);
    }
}

int DPixModels::codeFromFormat(int aModel, int aWidth, int aHeight, int aBinningX, int aCurrent)
{
    // Width picks the family and horizontal binning picks the code within it, e.g. 2592 x 1920
    // with binning 3 gives 6 on the Invenio 5D and 9 on any other model. Widths 2560 and 2592 x
    // 1936 map the same way, and an unknown width keeps aCurrent.
    switch (aWidth) {
    case 2048:
        return aBinningX == 2 ? 3 : (aBinningX == 4 ? 5 : 8);
    case 800:
        return 1;
    case 1280:
        return 2;
    case 2560:
        return aBinningX == 2 ? 7 : (aBinningX == 4 ? 4 : 10);
    case 2592:
        if (aHeight == 1936)
            return aBinningX == 2 ? 7 : (aBinningX == 4 ? 4 : 10);
        return aBinningX == 2 || (aModel == Invenio5D && aBinningX == 3) ? 6 : 9;
    default:
        return aCurrent;
    }
}

int DPixModels::queueLength(int aCode)
{
    // The largest frames get the fewest queued buffers: 2 for codes 9 and 10, 4 for code 8, 6 for
    // codes 2, 6 and 7, and 10 for any other code.
    switch (aCode) {
    case 9:
    case 10:
        return 2;
    case 8:
        return 4;
    case 2:
    case 6:
    case 7:
        return 6;
    default:
        return 10;
    }
}
