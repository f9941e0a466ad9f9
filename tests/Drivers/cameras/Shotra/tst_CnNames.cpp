/*
 * Table-driven checks of the CnNames helpers. They cover turning a property's listed values into a
 * name-to-code map through a code-to-name table, and the image-size variant that keeps one code
 * per name. They also cover the battery status to percentage mapping and the conversions between
 * zoom positions and tenths of optical zoom.
 */
#include "CnNames.h"

#include <gtest/gtest.h>

namespace {

using Names = QMap<QString, int>;

TEST(CnNames, DescribedValuesAreListedByName)
{
    struct Case
    {
        const char* name;
        QList<QVariant> values;
        // A pointer to a CnNames accessor that returns its code-to-name table by reference; the
        // loop calls it once per case.
        const QMap<int, QString>& (*table)();
        Names expected;
    };
    // Values the table does not name are left out of each expected map: 9 for flash, 0x49 for ISO
    // and 2 for focus.
    const Case cases[] = {
        {"flash without unknown codes", {0, 1, 2, 9}, &CnNames::flashModes, {{"Off", 0}, {"Auto", 1}, {"On", 2}}},
        // A range 1 to 5 step 1: the step maps to "Economy" again.
        {"quality range", {1, 5, 1}, &CnNames::qualities, {{"Economy", 1}, {"Superfine", 5}}},
        {"iso", {0x00, 0x48, 0x78, 0x49}, &CnNames::isoSpeeds, {{"Auto", 0}, {"100", 0x48}, {"6400", 0x78}}},
        {"focus", {3, 2}, &CnNames::focusModes, {{"Close Up", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CnNames::byName(c.values, c.table()), c.expected);
    }
}

// The expected maps show that the first occurrence in list order wins. In {7, 3, 7} the second 7
// adds nothing, and 4 and 5 have no name.
TEST(CnNames, ImageSizesKeepTheFirstCodeOfEachName)
{
    struct Case
    {
        QList<QVariant> values;
        Names expected;
    };
    const Case cases[] = {
        {{0, 4, 1}, {{"Large", 0}, {"Medium1", 1}}},
        {{5, 0}, {{"Large", 0}}},
        {{7, 3, 7}, {{"Medium3", 7}, {"Medium2", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.values.size()));
        EXPECT_EQ(CnNames::imageSizesByName(c.values), c.expected);
    }
}

TEST(CnNames, BatteryStatusAsPercentage)
{
    // Statuses 1 to 4 map to 100, 30, 10 and 0 per cent, and any other status, here 7 and 0, gives
    // -1.
    const std::pair<qint64, int> cases[] = {{1, 100}, {2, 30}, {3, 10}, {4, 0}, {7, -1}, {0, -1}};
    for (const auto& [status, percent] : cases) {
        SCOPED_TRACE(status);
        EXPECT_EQ(CnNames::batteryPercent(status), percent);
    }
}

TEST(CnNames, ZoomPositionsSpanTheOpticalRange)
{
    // These numbers fit step = (maximum − 1) / highest position and zoom = 10 × (1 + position ×
    // step). So (3.0 − 1) / 8 = 0.25, position 4 gives 10 × 2.0 = 20, and 25 tenths gives (2.5 −
    // 1) / 0.25 = 6.
    const double step = CnNames::zoomStep(3.0, 8);
    EXPECT_DOUBLE_EQ(step, 0.25);
    EXPECT_EQ(CnNames::zoomRange(3.0), 30);
    EXPECT_EQ(CnNames::zoomOfPosition(4, step), 20);
    EXPECT_EQ(CnNames::positionOfZoom(25, step), 6);
    // No highest position: no division, positions stay tenths.
    const double none = CnNames::zoomStep(3.0, 0);
    EXPECT_DOUBLE_EQ(none, 1.0);
    EXPECT_EQ(CnNames::zoomOfPosition(2, none), 30);
    EXPECT_EQ(CnNames::positionOfZoom(30, none), 2);
}

} // namespace
