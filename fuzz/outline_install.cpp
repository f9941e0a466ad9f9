// Installs a mask outline as it comes from a file ("pos", "pts" and "nst") into a mask item and an
// animation path item, then exercises every reader and editor of the outline on it.
//
// Input: byte 0 flags (bit 0 closed, 1 active, 2 node editing, 3 controls editable, 4-5 zoom
// 0.25 / 0.5 / 1 / 4, 6 Shift and 7 Alt held at the press); bytes 1-4 "pos" as a stored point; bytes
// 5-6 the length of "nst" (little-endian); then "nst"; the rest is "pts", four bytes a point as
// stored (x in the low half, y in the high half, each a signed 16-bit number).
#include "VnScAnimPath.h"
#include "VnScMask.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QPoint unpack(const uint8_t* aData)
{
    const quint32 packed =
        quint32(aData[0]) | quint32(aData[1]) << 8 | quint32(aData[2]) << 16 | quint32(aData[3]) << 24;
    return QPoint(qint16(quint16(packed & 0xFFFF)), qint16(quint16(packed >> 16)));
}

void mouse(VnScNodeOutline& anOutline, QEvent::Type aType, const QPoint& aPoint, Qt::KeyboardModifiers aModifiers)
{
    QMouseEvent event(aType, QPointF(aPoint), QPointF(aPoint), Qt::LeftButton,
                      aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, aModifiers);
    if (aType == QEvent::MouseButtonPress)
        anOutline.mousePressOnObject(&event, aPoint);
    else if (aType == QEvent::MouseMove)
        anOutline.mouseMoveOnObject(&event, aPoint);
    else
        anOutline.mouseReleaseOnObject(&event, aPoint);
}

void exercise(VnScNodeOutline& anOutline, uint8_t aFlags, const QPoint& aProbe)
{
    static const double zooms[] = {0.25, 0.5, 1.0, 4.0};
    const double zoom = zooms[(aFlags >> 4) & 3];
    anOutline.setClosed(aFlags & 1);
    anOutline.setNodeEditing(aFlags & 4);
    anOutline.setControlsEditable(aFlags & 8);
    anOutline.adjustScale(QTransform::fromScale(zoom, zoom));
    anOutline.show();
    anOutline.setActive(aFlags & 2);

    const int count = anOutline.nodeCount();
    if (anOutline.getNodeStates().size() != count || anOutline.getPoints().size() != 3 * count)
        std::abort();
    for (int i = -1; i <= count; ++i)
        anOutline.getNode(i);
    const QPoint first = count > 0 ? anOutline.getNode(0).anchor() : QPoint();
    for (const QPoint& at : {first, aProbe, QPoint()}) {
        int which = -1;
        int segment = -1;
        anOutline.nodeAt(at);
        anOutline.controlAt(at, which);
        anOutline.isPointOnObject(at, &segment, 4);
        anOutline.isRectContainsObject(QRect(at, QSize(40, 30)));
    }
    anOutline.areaPoints();
    anOutline.getSelectedNodes();

    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setWorldTransform(QTransform::fromScale(zoom, zoom));
        QStyleOptionGraphicsItem option;
        anOutline.paint(&painter, &option, nullptr);
    }

    Qt::KeyboardModifiers modifiers;
    if (aFlags & 64)
        modifiers |= Qt::ShiftModifier;
    if (aFlags & 128)
        modifiers |= Qt::AltModifier;
    mouse(anOutline, QEvent::MouseButtonPress, first, modifiers);
    mouse(anOutline, QEvent::MouseMove, first + QPoint(3, -2), modifiers);
    mouse(anOutline, QEvent::MouseMove, aProbe, modifiers);
    mouse(anOutline, QEvent::MouseButtonRelease, aProbe, modifiers);

    anOutline.selectNodes(aProbe, QSize(-50, 40));
    const QVector<NodeState> stored =
        VnScNodeOutline::byteArrayToNodes(VnScNodeOutline::nodesToByteArray(anOutline.getNodeStates()));
    if (stored.size() != anOutline.nodeCount())
        std::abort();
    anOutline.deleteSelectedNodes();
    anOutline.appendNode(aProbe, aFlags & 1);
    anOutline.appendNode(first, !(aFlags & 1));
    anOutline.moveObjectBy(QPoint(-7, 5));
    if (anOutline.getNodeStates().size() != anOutline.nodeCount())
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 7)
        return 0;
    const uint8_t flags = aData[0];
    const QPoint pos = unpack(aData + 1);
    size_t nstSize = size_t(aData[5]) | size_t(aData[6]) << 8;
    size_t at = 7;
    nstSize = std::min(nstSize, aSize - at);
    const QByteArray nst(reinterpret_cast<const char*>(aData + at), qsizetype(nstSize));
    at += nstSize;
    QPolygon pts;
    for (; at + 4 <= aSize; at += 4)
        pts << unpack(aData + at);

    const QVector<NodeState> states = VnScNodeOutline::byteArrayToNodes(nst);
    VnScMask mask(nullptr, nullptr, "1", nullptr);
    mask.setGeometry(pos, pts, states);
    exercise(mask, flags, pos);
    VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
    path.setPoints(pts, states);
    exercise(path, flags, pos);
    return 0;
}
