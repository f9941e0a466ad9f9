/*
 * Implements the dimension tool's stored geometry, its readings and its drawing gestures. A press
 * makes a new item with a zero-length height line, or, with Control held on the current dimension
 * while it has fewer than four lines, aims at that item's next width line. Moves set the line from
 * the press point to the pointer. A release either stores a new item through createObjectFromItem
 * or reports the widened item through slotCanvasObjectChanged. Stored points are image points
 * (canvas points plus the view origin), and measure derives every reading from the point pairs,
 * for a live item or for the kernel keyframe at the current frame.
 */
#include "VnScManipDim.h"

#include "NotavoResources.h"
#include "VnAppSettings.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnNotavoGeometry.h"
#include "VnSFKernelData.h"
#include "VnScDimension.h"
#include "VnScEditor.h"

#include <QMouseEvent>
#include <QPixmap>

#include <cmath>
#include <cstdint>
#include <cstdlib>

using VnNotavoGeometry::halvedHalfUp;

namespace {

// The distance is computed in double, so squaring large coordinate differences cannot overflow
// int; for example, (0,0) to (3,4) gives 5.
double dimLength(const QPoint& aFrom, const QPoint& aTo)
{
    const double dx = double(aTo.x()) - aFrom.x();
    const double dy = double(aTo.y()) - aFrom.y();
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

VnScManipDim::VnScManipDim(QObject* aParent) : VnScManipNotavo(DimensionObjectType, 732, aParent)
{
    // Resources are set up before the cursor pixmap is loaded from them.
    NotavoResources::init();
    theCursor = QCursor(QPixmap(QStringLiteral(":/DimCursor.png")), 7, 24);
}

VnScManipDim::VnScManipDim(QToolBar* aToolBar, QObject* aParent) : VnScManipDim(aParent)
{
    // The qualified call makes it explicit that this class's own setup runs.
    VnScManipDim::initManipulator(aToolBar);
}

void VnScManipDim::initManipulator(QToolBar* aToolBar)
{
    // The order of the value names matters: measure treats index 0 as the height and index 4 as
    // the average, and reads a width's line index from the digit at the end of its name.
    initNotavoTool(aToolBar,
                   {{QStringLiteral("pos"), QMetaType::QPoint, ParamDescr::KeyframeLinear},
                    {QStringLiteral("points"), QMetaType::QPolygon, ParamDescr::KeyframeLinear}},
                   QStringLiteral(":/Dimension.svg"), tr("Dimension tool"),
                   tr("Tool for create dimensions on the image view"),
                   {tr("Height"), tr("Width") + QLatin1Char('1'), tr("Width") + QLatin1Char('2'),
                    tr("Width") + QLatin1Char('3'), tr("Avg. Width")});
}

QString VnScManipDim::typeName() const
{
    return tr("Dimension");
}

// --- items and stored values -----------------------------------------------------------------------

VnScObject* VnScManipDim::newItem(const QString& aName)
{
    // The item gets a canvas only when an editor is set.
    return new VnScDimension(this, theScEditor ? theScEditor->getCanvas() : nullptr, aName, theScEditor);
}

void VnScManipDim::placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin)
{
    auto* item = dynamic_cast<VnScDimension*>(anItem);
    if (!item)
        return;
    // Stored image points become canvas points by subtracting the view origin.
    item->setPoints(valueAt(aValues, PointsParam).value<QPolygon>().translated(-anOrigin));
}

bool VnScManipDim::setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const
{
    const auto* item = dynamic_cast<const VnScDimension*>(anItem);
    const VnKernelObjectDataDescr* descr = descriptor();
    // Without two points there is no height line to store.
    if (!item || !descr || item->getPoints().size() < 2)
        return false;
    const QPoint origin = viewOrigin();
    const QPolygon& points = item->getPoints();
    // "pos" is the height line's middle, found by halving the sum of its ends; both values are
    // shifted by the origin, and because of && "points" is not written if "pos" fails.
    return descr->setValue(aValues, QStringLiteral("pos"), halvedHalfUp(points[0] + points[1]) + origin) &&
           descr->setValue(aValues, QStringLiteral("points"), QVariant::fromValue(points.translated(origin)));
}

void VnScManipDim::scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                                 double aFactor) const
{
    const VnKernelObjectDataDescr* descr = descriptor();
    // Scaling starts from the defaults; "pos" is scaled on its own rather than being recomputed
    // from the scaled points.
    QPolygon points = valueAt(aDefaults, PointsParam).value<QPolygon>();
    for (QPoint& point : points)
        point = scaledPoint(point, aFactor);
    descr->setValue(aScaled, QStringLiteral("pos"), scaledPoint(valueAt(aDefaults, PosParam).toPoint(), aFactor));
    descr->setValue(aScaled, QStringLiteral("points"), QVariant::fromValue(points));
}

QString VnScManipDim::checkStoredValues(const VnKernelObjectDataDescr&, const VnKernelObjectData& anObject) const
{
    // Every non-null keyframe is checked and the first problem is returned; 2, 4, 6 or 8 points
    // pass, while 3 fails for being odd and 10 fails for exceeding 2 * kMaxLines.
    for (const VnParamKeyframe& keyframe : anObject.getAnimationKeyframes(PointsParam)) {
        if (keyframe.isNull())
            continue;
        const QPolygon points = keyframe.getValue().value<QPolygon>();
        if (points.size() < 2 || points.size() > 2 * kMaxLines || points.size() % 2)
            return tr("%1 end points instead of two to eight in pairs").arg(points.size());
        for (const QPoint& point : points) {
            if (std::abs(point.x()) > kMaxCoordinate || std::abs(point.y()) > kMaxCoordinate)
                return tr("a point lies beyond %1").arg(kMaxCoordinate);
        }
    }
    return QString();
}

// --- values ----------------------------------------------------------------------------------------

QVariant VnScManipDim::measure(const QString& aName, const QPolygon& aPoints, double aStep) const
{
    if (aName.isEmpty() || aPoints.size() < 2)
        return QVariant();
    // A step of 0 means the reading stays in pixels.
    const double divisor = aStep != 0.0 ? aStep : 1.0;
    auto is = [&](int anIndex, const QString& aText) {
        // A name matches the configured value name at that index when the list is long enough, and
        // the fallback text otherwise.
        return anIndex < theValueNames.size() ? aName == theValueNames[anIndex] : aName == aText;
    };
    if (is(0, tr("Height")))
        return dimLength(aPoints[0], aPoints[1]) / divisor;
    if (is(4, tr("Avg. Width"))) {
        // Without a width there is nothing to average: no value, rather than a zero that would
        // count in a column's average.
        const int widths = int(aPoints.size() / 2) - 1;
        if (widths <= 0)
            return QVariant();
        // Each width is turned to run the way the first one does before the ends are averaged.
        const QPoint first = aPoints[3] - aPoints[2];
        std::int64_t startX = 0;
        std::int64_t startY = 0;
        std::int64_t endX = 0;
        std::int64_t endY = 0;
        for (int i = 1; i <= widths; ++i) {
            QPoint start = aPoints[2 * i];
            QPoint end = aPoints[2 * i + 1];
            const QPoint d = end - start;
            // A negative dot product with the first width means the line runs the other way. For
            // example, with a first width from (0,0) to (10,0) and a second from (10,5) to (0,5),
            // d is (-10,0) and the product is -100, so the ends are swapped. The averaged ends are
            // then (0,2) and (10,2), and the length is 10. The sums are 64-bit so they cannot
            // overflow.
            if (std::int64_t(d.x()) * first.x() + std::int64_t(d.y()) * first.y() < 0)
                std::swap(start, end);
            startX += start.x();
            startY += start.y();
            endX += end.x();
            endY += end.y();
        }
        // Integer division truncates the averaged ends toward zero.
        const QPoint a(int(startX / widths), int(startY / widths));
        const QPoint b(int(endX / widths), int(endY / widths));
        return dimLength(a, b) / divisor;
    }
    const QChar last = aName.back();
    if (!last.isDigit())
        return QVariant();
    // A width the dimension does not have is no value either.
    const int line = last.digitValue();
    if (aPoints.size() < 2 * line + 2)
        return QVariant();
    return dimLength(aPoints[2 * line], aPoints[2 * line + 1]) / divisor;
}

QVariant VnScManipDim::getValue(const QString& aName, const VnScObject* anObject, QString& aUnit)
{
    // The unit is cleared first, so an invalid value leaves it empty.
    aUnit.clear();
    const auto* item = dynamic_cast<const VnScDimension*>(anObject);
    if (!item || item->rtti() != DimensionObjectType)
        return QVariant();
    // calibrationStep fills in the unit that goes with the step.
    const double step = calibrationStep(&aUnit);
    return measure(aName, item->getPoints(), step);
}

QList<QVariant> VnScManipDim::getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                                        QStringList& aUnits)
{
    aUnits.clear();
    QList<QVariant> values;
    if (noValuesFor(aNames, anObject, values, aUnits))
        return values;
    const VnParamKeyframe keyframe = anObject->getKeyframe(uint(PointsParam), qint64(theKernelData->getCurrentFrame()));
    // A frame with no keyframe gives an empty polygon, so every name reads as invalid.
    const QPolygon points = keyframe.isNull() ? QPolygon() : keyframe.getValue().value<QPolygon>();
    QString unit;
    const double step = calibrationStep(&unit);
    for (const QString& name : aNames) {
        const QVariant value = measure(name, points, step);
        values << value;
        // Units stay aligned with values one to one, and are empty wherever a value is invalid.
        aUnits << (value.isValid() ? unit : QString());
    }
    return values;
}

void VnScManipDim::updateDisplayValue(VnScObject* anObject, const QString& aName, bool aFromKernel, bool aRedraw)
{
    if (!anObject)
        return;
    QVariant value;
    QString unit;
    // Kernel values come from the stored keyframe at the current frame, while the other branch
    // reads the item's live points.
    if (aFromKernel) {
        QStringList units;
        const QList<QVariant> values =
            getValues(QStringList{aName}, theKernelData->getObject(DimensionObjectType, getObjectIdx(anObject)), units);
        value = values.value(0);
        unit = units.value(0);
    } else {
        value = getValue(aName, anObject, unit);
    }
    // An invalid value, including the empty name used while drawing, clears the label.
    if (!value.isValid()) {
        anObject->setDisplayValue(QString());
        if (aRedraw)
            updateCanvas();
        return;
    }
    QString text;
    // Doubles get two decimals; any other type leaves only the unit in the text.
    if (value.typeId() == QMetaType::Int)
        text = QString::number(value.toInt());
    else if (value.typeId() == QMetaType::UInt)
        text = QString::number(value.toUInt());
    else if (value.typeId() == QMetaType::Double)
        text = QString::number(value.toDouble(), 'f', 2);
    text += unit;
    const QString digit = !aName.isEmpty() && aName.back().isDigit() ? QString(aName.back()) : QString();
    auto named = [&](const QString& aBase) {
        // A name matches its base exactly or with one extra trailing character, so "Width2" gives
        // "W2: 12.50" plus the unit and "Height" gives "H: ", while "Avg. Width" matches neither
        // and shows the bare value.
        return aName == aBase || (!aName.isEmpty() && aName.chopped(1) == aBase);
    };
    if (named(tr("Height")))
        text = QLatin1Char('H') + digit + QStringLiteral(": ") + text;
    else if (named(tr("Width")))
        text = QLatin1Char('W') + digit + QStringLiteral(": ") + text;
    anObject->setDisplayValue(text);
    if (aRedraw)
        updateCanvas();
}

// --- drawing ---------------------------------------------------------------------------------------

void VnScManipDim::mousePressEvent(QMouseEvent* anEvent)
{
    // Without registration or a canvas the press is ignored, so it can reach other handlers.
    if (!theRegistered || !theScEditor || !theScEditor->getCanvas()) {
        anEvent->ignore();
        return;
    }
    // A press while a line is still being drawn (another button) starts afresh.
    if (theCurrent) {
        // The editor's current track is cleared before the item is deleted, so it never points at
        // a deleted item.
        if (theScEditor->getCurrentTrack() == theCurrent)
            theScEditor->setCurrentTrack(nullptr, false);
        delete theCurrent;
        theCurrent = nullptr;
    }
    theDrawing = nullptr;
    thePressPos = anEvent->position().toPoint();
    auto* candidate = dynamic_cast<VnScDimension*>(theScEditor->getCurrentTrack());
    // Only a stored dimension with room for another line can be widened.
    if (candidate && (candidate->rtti() != DimensionObjectType || candidate->getPoints().size() >= 2 * kMaxLines ||
                      getObjectIdx(candidate) < 0))
        candidate = nullptr;
    if ((anEvent->modifiers() & Qt::ControlModifier) && candidate) {
        theDrawing = candidate;
        theCurrentLine = int(candidate->getPoints().size() / 2);
        anEvent->accept();
        return;
    }
    theCurrentLine = 0;
    auto* item = static_cast<VnScDimension*>(makeItem(nextIndex()));
    // Two equal points make a zero-length height line until the pointer moves.
    item->setPoints(QPolygon({thePressPos, thePressPos}));
    item->setColor(VnAppSettings::theGridColor);
    theCurrent = item;
    theDrawing = item;
    makeCurrentItem(item);
    item->show();
    anEvent->accept();
}

void VnScManipDim::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (!theDrawing) {
        anEvent->ignore();
        return;
    }
    QPoint point = anEvent->position().toPoint();
    if (anEvent->modifiers() & Qt::ShiftModifier)
        point = VnNotavoGeometry::snapDirection(thePressPos, point);
    QPolygon points = theDrawing->getPoints();
    if (points.size() < 2 * theCurrentLine + 2)
        points.resize(2 * theCurrentLine + 2);
    points[2 * theCurrentLine] = thePressPos;
    points[2 * theCurrentLine + 1] = point;
    theDrawing->setPoints(points);
    // No value while a line is drawn: the label would jump between the lines.
    updateDisplayValue(theDrawing, QString(), false, true);
    anEvent->accept();
}

void VnScManipDim::mouseReleaseEvent(QMouseEvent* anEvent)
{
    // A release without a gesture in progress does nothing.
    if (!theDrawing)
        return;
    VnScDimension* item = theDrawing;
    // The gesture ends before the calls below run.
    theDrawing = nullptr;
    if (theCurrentLine != 0) {
        // A width added to an object: one edit, after which the chosen value shows again.
        slotCanvasObjectChanged(item);
        anEvent->accept();
        return;
    }
    // theCurrent is cleared so that the next press does not delete the item that is now stored.
    theCurrent = nullptr;
    const int index = nextIndex();
    item->setName(QString::number(index));
    // A new dimension shows no value until one is chosen for it.
    createObjectFromItem(item, index, QString());
    anEvent->accept();
}
