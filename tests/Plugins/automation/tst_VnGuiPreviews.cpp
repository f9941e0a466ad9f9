/*
 * Checks the XY and Z stage preview widgets by driving their public fields directly and reading
 * back both their geometry and their pixels. Each test sets a size, calls setRange, and then reads
 * theTransform and theRange, or maps a press back through toStage. For drawing, the test sets the
 * target, current and scan fields and grabs the widget into a picture. The expected colours are
 * red at the target, white at the current position, blue for planned tiles or slices, and black
 * travel. In scan display red follows the current position and white is not drawn.
 */
#include "VnGuiStagePreview.h"
#include "VnGuiZPreview.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Converting to RGB32 stores every pixel as 0xffRRGGBB, so QImage::pixel can be compared directly
// with QColor::rgb().
QImage previewTestPicture(QWidget& aPreview)
{
    return aPreview.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels of the picture have exactly aColour.
int previewTestCount(const QImage& aPicture, QColor aColour)
{
    // Only exact matches are counted, so a blended edge pixel counts for no colour.
    int count = 0;
    for (int y = 0; y < aPicture.height(); ++y)
        for (int x = 0; x < aPicture.width(); ++x)
            count += aPicture.pixel(x, y) == aColour.rgb();
    return count;
}

} // namespace

// The travel is scaled uniformly by the tighter axis and centred on the other.
TEST(VnGuiStagePreview, RangeFitsUniformlyAndCentred)
{
    struct Case
    {
        const char* what;
        int width, height;
        double xMin, xMax, yMin, yMax;
        double scale, dx, dy;
    };
    // Worked case 2: the x scale is 185 / 2000 = 0.0925 and the y scale is 150 / 1000 = 0.15, so
    // 0.0925 wins. dx is 1000 × 0.0925 = 92.5. The band is 92.5 high, which leaves (150 − 92.5) /
    // 2 = 28.75 above it. So dy is 28.75 + 500 × 0.0925 = 75. Case 3: the y scale of 1 is the
    // tighter one, and the 50 wide band is centred with 25 on each side, giving dx = 25 − 10 = 15.
    const Case cases[] = {
        {"twice as wide as high, square widget", 100, 100, 0, 200, 0, 100, 0.5, 0, 25},
        {"centred on the origin, the panel's size", 185, 150, -1000, 1000, -500, 500, 0.0925, 92.5, 75},
        {"taller than wide", 100, 100, 10, 60, 0, 100, 1.0, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnGuiStagePreview preview;
        preview.resize(c.width, c.height);
        preview.setRange(c.xMin, c.xMax, c.yMin, c.yMax);
        EXPECT_TRUE(preview.hasExtent());
        EXPECT_DOUBLE_EQ(preview.theTransform.m11(), c.scale);
        EXPECT_DOUBLE_EQ(preview.theTransform.m22(), c.scale);
        EXPECT_DOUBLE_EQ(preview.theTransform.m12(), 0.0);
        EXPECT_DOUBLE_EQ(preview.theTransform.dx(), c.dx);
        EXPECT_DOUBLE_EQ(preview.theTransform.dy(), c.dy);
        // theRange keeps the travel as an integer rectangle, with its corners cut to int.
        EXPECT_EQ(preview.theRange, QRect(QPoint(int(c.xMin), int(c.yMin)), QPoint(int(c.xMax), int(c.yMax))));
    }
}

// A press on the preview goes back to the stage point under it.
TEST(VnGuiStagePreview, PressMapsBackToTheStagePoint)
{
    VnGuiStagePreview preview;
    preview.resize(185, 150);
    preview.setRange(-1000, 1000, -500, 500);
    // The widget centre (92.5, 75) comes back to the origin. The corners of the centred band, (0,
    // 28.75) and (185, 121.25), come back to the ends of travel.
    EXPECT_EQ(preview.toStage(QPointF(92.5, 75)), QPoint(0, 0));
    EXPECT_EQ(preview.toStage(QPointF(0, 28.75)), QPoint(-1000, -500));
    EXPECT_EQ(preview.toStage(QPointF(185, 121.25)), QPoint(1000, 500));
}

// A stage that reports no travel must not divide by zero, and the press mapping stays usable.
TEST(VnGuiStagePreview, RangeWithoutExtentDrawsOnlyTheRange)
{
    VnGuiStagePreview preview;
    preview.resize(40, 40);
    // The x travel is zero wide, so no scale can be taken from it.
    preview.setRange(5, 5, 0, 10);
    EXPECT_FALSE(preview.hasExtent());
    EXPECT_TRUE(preview.theTransform.isInvertible());
    // The widget centre (20, 20) comes back as (5, 5).
    EXPECT_EQ(preview.toStage(QPointF(20, 20)), QPoint(5, 5));
    preview.theTargetPosition = QPointF(5, 5);
    preview.theCurrentPosition = QPointF(5, 5);
    const QImage picture = previewTestPicture(preview);
    // With no extent, neither the red target nor the white current marker is drawn.
    EXPECT_EQ(previewTestCount(picture, Qt::red), 0);
    EXPECT_EQ(previewTestCount(picture, Qt::white), 0);
}

TEST(VnGuiStagePreview, PaintsPositionsOrTilesOnlyWhileEnabled)
{
    VnGuiStagePreview preview;
    preview.resize(40, 40);
    // A 40 × 40 travel on a 40 × 40 widget gives a scale of 1 and no offset, so stage coordinates
    // are pixel coordinates below.
    preview.setRange(0, 40, 0, 40);
    preview.theTargetPosition = QPointF(10, 20);
    preview.theCurrentPosition = QPointF(30, 20);

    QImage picture = previewTestPicture(preview);
    EXPECT_EQ(picture.pixel(10, 20), QColor(Qt::red).rgb());
    EXPECT_EQ(picture.pixel(30, 20), QColor(Qt::white).rgb());

    // A disabled preview is the black travel alone.
    preview.setEnabled(false);
    picture = previewTestPicture(preview);
    // Disabled, every one of the 1600 pixels is black: no marker is drawn.
    EXPECT_EQ(previewTestCount(picture, Qt::black), 40 * 40);
    preview.setEnabled(true);

    // One planned tile around the first tile centre, and the red tile follows the stage.
    preview.theScanDisplay = true;
    preview.theFirstTileX = 20;
    preview.theFirstTileY = 20;
    preview.theCurrentPosition = QPointF(10, 30);
    picture = previewTestPicture(preview);
    EXPECT_EQ(picture.pixel(15, 20), QColor(Qt::blue).rgb());
    EXPECT_EQ(picture.pixel(25, 20), QColor(Qt::blue).rgb());
    EXPECT_EQ(picture.pixel(20, 15), QColor(Qt::blue).rgb());
    EXPECT_EQ(picture.pixel(5, 30), QColor(Qt::red).rgb());
    // Blue lies 5 pixels either side of the tile centre and black lies at the centre, so the tile
    // is drawn as an outline. The red tile at (5, 30) sits around the current position (10, 30).
    EXPECT_EQ(picture.pixel(20, 20), QColor(Qt::black).rgb());
    EXPECT_EQ(previewTestCount(picture, Qt::white), 0);
}

// zMin on the top edge, zMax on the bottom edge, and a press in the middle is the middle of travel.
TEST(VnGuiZPreview, RangeSpansTheHeightAndPressesMapBack)
{
    VnGuiZPreview preview;
    preview.resize(20, 120);
    preview.setRange(-5000, 5000);
    // 120 pixels over 10000 of travel gives a scale of 0.012, so the middle press at y 60 maps
    // back to 0.
    EXPECT_DOUBLE_EQ(preview.theTransform.map(QPointF(0, -5000)).y(), 0.0);
    EXPECT_DOUBLE_EQ(preview.theTransform.map(QPointF(0, 5000)).y(), 120.0);
    EXPECT_EQ(preview.toStage(QPointF(10, 60)), 0);
    EXPECT_EQ(preview.toStage(QPointF(10, 0)), -5000);
    // For Z the range's x side spans the widget width, 0 .. 20.
    EXPECT_EQ(preview.theRange, QRect(QPoint(0, -5000), QPoint(20, 5000)));

    // With no extent every press returns the one position, 7.
    preview.setRange(7, 7);
    EXPECT_FALSE(preview.hasExtent());
    EXPECT_EQ(preview.toStage(QPointF(10, 60)), 7);
}

TEST(VnGuiZPreview, PaintsPositionsOrSlicesOnlyWhileEnabled)
{
    VnGuiZPreview preview;
    preview.resize(20, 40);
    preview.setRange(0, 40);
    preview.theTargetPosition = 10;
    preview.theCurrentPosition = 30;

    QImage picture = previewTestPicture(preview);
    EXPECT_EQ(picture.pixel(5, 10), QColor(Qt::red).rgb());
    EXPECT_EQ(picture.pixel(5, 30), QColor(Qt::white).rgb());

    preview.setEnabled(false);
    EXPECT_EQ(previewTestCount(previewTestPicture(preview), Qt::black), 20 * 40);
    preview.setEnabled(true);

    preview.theScanDisplay = true;
    preview.theFirstSlice = 5;
    preview.theSliceStep = 10;
    preview.theSlices = 3;
    picture = previewTestPicture(preview);
    // Scale 1 again: the slices start at 5 and step by 10 three times, landing on y 5, 15 and 25.
    for (int y : {5, 15, 25})
        EXPECT_EQ(picture.pixel(5, y), QColor(Qt::blue).rgb()) << y;
    EXPECT_EQ(picture.pixel(5, 30), QColor(Qt::red).rgb());
    EXPECT_EQ(previewTestCount(picture, Qt::white), 0);

    preview.setRange(7, 7);
    // Without an extent no slice is drawn.
    EXPECT_EQ(previewTestCount(previewTestPicture(preview), Qt::blue), 0);
}
