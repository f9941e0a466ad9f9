// Installs a region outline as it comes from a file ("pos", "pts" and "nst") into a region item,
// exercises its readers and editors, and hands it to the pencil's smoothing and shape recognition.
//
// Input: byte 0 flags (bit 0 closed, 1 active, 2 nodes shown, 3 control points enabled, 4-5 zoom
// 0.25 / 0.5 / 1 / 4, 6 Shift and 7 Alt held at the press); bytes 1-4 "pos" as a stored point; bytes
// 5-6 the length of "nst" (little-endian); then "nst"; the rest is "pts", four bytes a point (x in the
// low half, y in the high half, each a signed 16-bit number).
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

// The pencil draws a few hundred points; more only makes the fitting slow, not different.
constexpr int kRegionFuzzMaxPoints = 3 * 150;

QPoint regionFuzzUnpack(const uint8_t* aData)
{
    const quint32 packed =
        quint32(aData[0]) | quint32(aData[1]) << 8 | quint32(aData[2]) << 16 | quint32(aData[3]) << 24;
    return QPoint(qint16(quint16(packed & 0xFFFF)), qint16(quint16(packed >> 16)));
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
    QPolygon pts;
    for (; at + 4 <= aSize && pts.size() < kRegionFuzzMaxPoints; at += 4)
        pts << regionFuzzUnpack(aData + at);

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
