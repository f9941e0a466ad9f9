// Installs a region outline as it comes from a file ("pos", "pts" and "nst") into a region item,
// exercises its readers and editors, and hands it to the pencil's smoothing and shape recognition.
//
// Input: byte 0 flags (bit 0 closed, 1 active, 2 nodes shown, 3 control points enabled, 4-5 zoom
// 0.25 / 0.5 / 1 / 4, 6 Shift and 7 Alt held at the press); bytes 1-4 "pos" as a stored point; bytes
// 5-6 the length of "nst" (little-endian); then "nst"; the rest is "pts", a point in two bytes: its
// step from the point before (the first one's from 0, 0), x and y each a signed byte. The step
// -128, -128 instead takes the next four bytes as a stored point (x in the low half, y in the high
// half, each a signed 16-bit number), anywhere; the first such step does. Of any other step byte
// only its low six bits count, a signed number from -32 to 31.
//
// Reading, smoothing and recognising an outline costs as much as the outline is long, and the shape
// recognition the square of that: short steps keep inputs about as cheap as strokes drawn a few
// hundred pixels across, while a stored point still puts a node anywhere, however far from the
// others (steps wrap around the 16-bit range as stored points do), and makes the longest segments.
#include "SplineOptymize.h"
#include "VnScRegion.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Sixteen nodes make every case of the fitting and the recognition; more only make them slow.
constexpr int kRegionFuzzMaxPoints = 3 * 16;
constexpr int8_t kRegionFuzzStored = INT8_MIN;
constexpr int kRegionFuzzMaxStored = 1;

int regionFuzzStep(int8_t aByte)
{
    return int8_t(uint8_t(aByte) << 2) >> 2;
}

QPoint regionFuzzUnpack(const uint8_t* aData)
{
    const quint32 packed =
        quint32(aData[0]) | quint32(aData[1]) << 8 | quint32(aData[2]) << 16 | quint32(aData[3]) << 24;
    return QPoint(qint16(quint16(packed & 0xFFFF)), qint16(quint16(packed >> 16)));
}

// The points of "pts" from their steps; like stored points, each coordinate a 16-bit number.
QPolygon regionFuzzPoints(const uint8_t* aData, size_t aSize)
{
    QPolygon points;
    QPoint point;
    int stored = 0;
    for (size_t at = 0; at + 2 <= aSize && points.size() < kRegionFuzzMaxPoints;) {
        const int8_t dx = int8_t(aData[at]), dy = int8_t(aData[at + 1]);
        at += 2;
        if (dx == kRegionFuzzStored && dy == kRegionFuzzStored && stored < kRegionFuzzMaxStored && at + 4 <= aSize) {
            point = regionFuzzUnpack(aData + at);
            at += 4;
            ++stored;
        } else {
            point = QPoint(qint16(point.x() + regionFuzzStep(dx)), qint16(point.y() + regionFuzzStep(dy)));
        }
        points << point;
    }
    return points;
}

void regionFuzzMouse(VnScRegion& aRegion, QEvent::Type aType, const QPoint& aPoint, Qt::KeyboardModifiers aModifiers)
{
    QMouseEvent event(aType, QPointF(aPoint), QPointF(aPoint), Qt::LeftButton,
                      aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, aModifiers);
    QPoint point = aPoint;
    if (aType == QEvent::MouseButtonPress)
        aRegion.mousePressOnObject(&event, point);
    else if (aType == QEvent::MouseMove)
        aRegion.mouseMoveOnObject(&event, point);
    else
        aRegion.mouseReleaseOnObject(&event, point);
}

void regionFuzzCheck(const VnScRegion& aRegion)
{
    if (aRegion.getNodeStates().size() != aRegion.nodeCount() || aRegion.getPoints().size() != 3 * aRegion.nodeCount())
        std::abort();
}

} // namespace

// Fontconfig keeps a few allocations of its own to the end of the process; they are not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: destroyed among the exit handlers, it would outlive the
    // Qt statics it needs.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    // The fitting's messages are not the fuzzer's.
    std::freopen("/dev/null", "w", stdout);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 7)
        return 0;
    const uint8_t flags = aData[0];
    const QPoint pos = regionFuzzUnpack(aData + 1);
    size_t nstSize = size_t(aData[5]) | size_t(aData[6]) << 8;
    size_t at = 7;
    nstSize = std::min(nstSize, aSize - at);
    const QByteArray nst(reinterpret_cast<const char*>(aData + at), qsizetype(nstSize));
    at += nstSize;
    const QPolygon pts = regionFuzzPoints(aData + at, aSize - at);

    VnScRegion region(nullptr, nullptr, "1", nullptr);
    region.setPoints(pos, pts, VnScNodeRules::decodeNodeStates(nst));
    regionFuzzCheck(region);
    static const double zooms[] = {0.25, 0.5, 1.0, 4.0};
    const double zoom = zooms[(flags >> 4) & 3];
    region.setClosed(flags & 1);
    region.setNodesVisible(flags & 4);
    region.setHandlesEnabled(flags & 8);
    region.adjustScale(QTransform::fromScale(zoom, zoom));
    region.show();
    region.setActive(flags & 2);

    const int count = region.nodeCount();
    const QPoint first = count > 0 ? region.getNode(0).anchor() : QPoint();
    for (const QPoint& probe : {first, pos, QPoint()}) {
        int part = -1;
        int segment = -1;
        region.getNodeAt(probe);
        region.getHandleAt(probe, part);
        region.isPointOnObject(probe, &segment, 4);
        region.isRectContainsObject(QRect(probe, QSize(40, 30)));
    }
    region.areaPoints();
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setWorldTransform(QTransform::fromScale(zoom, zoom));
        QStyleOptionGraphicsItem option;
        region.paint(&painter, &option, nullptr);
    }

    Qt::KeyboardModifiers modifiers;
    if (flags & 64)
        modifiers |= Qt::ShiftModifier;
    if (flags & 128)
        modifiers |= Qt::AltModifier;
    regionFuzzMouse(region, QEvent::MouseButtonPress, first, modifiers);
    regionFuzzMouse(region, QEvent::MouseMove, first + QPoint(3, -2), modifiers);
    regionFuzzMouse(region, QEvent::MouseMove, pos, modifiers);
    regionFuzzMouse(region, QEvent::MouseButtonRelease, pos, modifiers);
    region.selectNodes(pos, QSize(-50, 40));
    region.removeSelectedNodes();
    region.addPoint(pos, flags & 1);
    region.addPoint(first, !(flags & 1));
    regionFuzzCheck(region);

    VnScRegion copy(nullptr, nullptr, "2", nullptr);
    copy.setPoints(region.getPoints(), region.getNodeStates());
    copy.setClosed(region.isClosed());
    SplineOptymize::optymizeSpline(&region, 0.5f, 5.0f);
    regionFuzzCheck(region);
    SplineOptymize::recognizeShape(&copy);
    regionFuzzCheck(copy);
    return 0;
}
