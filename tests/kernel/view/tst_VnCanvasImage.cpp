#include "ViewTestSupport.h"
#include "VnCanvasImage.h"
#include "VnImage.h"
#include "VnRastrel.h"

#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

// A view of 300 x 200 viewport pixels, without frame or scroll bars, on a canvas that shows an
// image item of its own.
class CanvasImage : public PlainView
{
protected:
    void show(const VnImage& anImage)
    {
        canvas.resize(anImage.getRoiSize().width(), anImage.getRoiSize().height());
        item = std::make_unique<VnCanvasImage>(VnCanvasImage::OwnImage, &canvas, &view, &anImage);
        item->setZValue(-110);
        item->show();
        view.setCanvas(&canvas);
        view.setMaximumSize(1000, 1000);
        view.resize(300, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_EQ(view.viewport()->size(), QSize(300, 200));
    }

    QImage grab(const QRect& aRect = QRect(QPoint(0, 0), QSize(-1, -1)))
    {
        return view.viewport()->grab(aRect).toImage();
    }

    std::unique_ptr<VnCanvasImage> item;
};

// Every pixel a different colour, stored blue, green, red.
VnImage pattern(int aWidth, int aHeight)
{
    VnImage image(aWidth, aHeight, 3);
    for (int y = 0; y < aHeight; ++y) {
        uchar* row = image.getData() + y * image.getStep();
        for (int x = 0; x < aWidth; ++x) {
            row[3 * x] = uchar(x * 37 + y * 11);
            row[3 * x + 1] = uchar(x * 5 + y * 53);
            row[3 * x + 2] = uchar(255 - x * 13 - y * 29);
        }
    }
    return image;
}

} // namespace

TEST_F(CanvasImage, RenditionIsReusedUntilZoomViewportOrScrollChange)
{
    show(pattern(400, 300));
    const struct
    {
        const char* step;
        std::function<void()> action;
        bool rebuilt;
    } steps[] = {
        {"first paint", [] {}, true},
        {"paint again", [] {}, false},
        {"small dirty rectangle", [&] { grab(QRect(10, 10, 20, 20)); }, false},
        {"zoom 1.005", [&] { view.setWorldMatrix(QTransform::fromScale(1.005, 1.005)); }, false},
        {"zoom 1.01", [&] { view.setWorldMatrix(QTransform::fromScale(1.01, 1.01)); }, true},
        {"zoom 1.01 again", [&] { view.setWorldMatrix(QTransform::fromScale(1.01, 1.01)); }, false},
        {"viewport resized", [&] { view.resize(280, 200); }, true},
        {"scrolled while partly visible", [&] { view.setContentsPos(5, 0); }, true},
        {"whole image visible", [&] { view.setWorldMatrix(QTransform::fromScale(0.5, 0.5)); }, true},
        {"whole image visible again", [] {}, false},
    };
    int count = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.action();
        grab();
        EXPECT_EQ(item->getRenditionCount(), count + (s.rebuilt ? 1 : 0));
        count = item->getRenditionCount();
    }
}

TEST_F(CanvasImage, PixelsAtZoomTwoAreTheImageScaledTwice)
{
    const VnImage source = pattern(5, 3);
    show(source);
    view.setWorldMatrix(QTransform::fromScale(2.0, 2.0));
    const QImage shown = grab();

    VnImage reference(10, 6, 3);
    ASSERT_EQ(VnRastrel::getInstance()->resize(&source, &reference, VnRastrel::ScaleSmooth), 0);
    const QImage expected = reference.getQImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(QString("%1,%2").arg(x).arg(y).toStdString());
            EXPECT_EQ(QColor(shown.pixel(x, y)), QColor(expected.pixel(x, y)));
        }
    }
    // A repaint of a part of the view cuts the same pixels out of the rendition.
    const QImage part = grab(QRect(3, 2, 5, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(QColor(part.pixel(x, y)), QColor(shown.pixel(x + 3, y + 2)));
    }
    // The corners are the image's corner pixels, in their own colours.
    const uchar* first = source.getData();
    EXPECT_EQ(QColor(shown.pixel(0, 0)), QColor(first[2], first[1], first[0]));
}

TEST_F(CanvasImage, RedStaysRed)
{
    VnImage red(4, 4, 3);
    red.fillColor(0, 0, 255, true);
    show(red);
    EXPECT_EQ(QColor(grab().pixel(1, 1)), QColor(Qt::red));
}

TEST_F(CanvasImage, ImageStaysUnderTheObjectsAtHighZoom)
{
    // A white pixel at (10, 5) in a black image, zoom 4, scrolled to (13, 7): the view maps the
    // pixel onto viewport pixels 27 to 30 across and 13 to 16 down, so the enlarged (smoothed) spot
    // is centred between 28 and 29 across and between 14 and 15 down.
    VnImage image(100, 80, 3);
    image.fillColor(0, 0, 0, true);
    image.setQRoi(QRect(10, 5, 1, 1));
    image.fillColor(255, 255, 255, false);
    image.setQRoi(QRect());
    show(image);
    view.setWorldMatrix(QTransform::fromScale(4.0, 4.0));
    view.setContentsPos(13, 7);
    ASSERT_EQ(view.mapFromScene(QPointF(10, 5)), QPoint(27, 13));
    const QImage shown = grab();
    auto across = [&](int aX) { return qGray(shown.pixel(aX, 14)); };
    auto down = [&](int aY) { return qGray(shown.pixel(28, aY)); };
    EXPECT_GT(across(28), 128);
    for (int d = 0; d <= 4; ++d) {
        SCOPED_TRACE(d);
        EXPECT_EQ(across(28 - d), across(29 + d));
        EXPECT_EQ(down(14 - d), down(15 + d));
        if (d > 0) {
            EXPECT_LE(across(28 - d), across(28 - d + 1));
            EXPECT_LE(down(14 - d), down(14 - d + 1));
        }
    }
    EXPECT_EQ(across(22), 0);
    EXPECT_EQ(across(35), 0);
}

TEST_F(CanvasImage, ItemWithoutImagePaintsNothingAndMeetsNothing)
{
    VnImage image(50, 40, 3);
    image.fillColor(0, 255, 0, true);
    show(image);
    VnCanvasImage empty(VnCanvasImage::OwnImage, &canvas, &view, nullptr);
    empty.setZValue(0);
    empty.show();
    EXPECT_TRUE(empty.boundingRect().isEmpty());
    EXPECT_FALSE(empty.collidesWith(item.get()));
    EXPECT_TRUE(item->collidesWith(item.get()));
    EXPECT_EQ(QColor(grab().pixel(5, 5)), QColor(Qt::green));
    EXPECT_EQ(empty.getRenditionCount(), 0);

    // A new image of the same size drops the rendition and shows the new pixels.
    const int renditions = item->getRenditionCount();
    VnImage blue(50, 40, 3);
    blue.fillColor(255, 0, 0, true);
    item->setImage(VnCanvasImage::OwnImage, &blue);
    EXPECT_EQ(QColor(grab().pixel(5, 5)), QColor(Qt::blue));
    EXPECT_EQ(item->getRenditionCount(), renditions + 1);
    // So does one of another channel count.
    VnImage grey(50, 40, 1);
    grey.fillColor(255, 255, 255, true);
    item->setImage(VnCanvasImage::OwnImage, &grey);
    EXPECT_EQ(QColor(grab().pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(item->getRenditionCount(), renditions + 2);
    // The item shows its own copy: the given image may change or go afterwards.
    grey.fillColor(0, 0, 0, true);
    ASSERT_NE(item->getShownImage(), nullptr);
    EXPECT_EQ(item->getShownImage()->getData()[0], 255);
    // Its own image given back to it stays.
    item->setImage(VnCanvasImage::OwnImage, item->getShownImage());
    EXPECT_EQ(QColor(grab().pixel(5, 5)), QColor(Qt::white));
    EXPECT_EQ(item->rtti(), 1024);
}
