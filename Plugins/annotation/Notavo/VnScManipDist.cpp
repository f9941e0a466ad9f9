/*
 * Implements the distance tool, which draws a line by press, drag and release and stores it as its
 * middle plus the end's offset from that middle. A press makes a zero-length item through
 * makeItem. Each move sets its far end, and a release turns it into an object through
 * createObjectFromItem. placeItem and setGeometryValues convert between a view item's two points
 * and the stored pos/ep values. getValue and getValues both derive Distance, DX, DY and Angle
 * through measure. Copy and paste of keyframes share theClipboardKeyframes, and a paste pushes its
 * undo commands as one macro.
 */
#include "VnScManipDist.h"

#include "NotavoResources.h"
#include "VnAppSettings.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnNotavoGeometry.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScDistance.h"
#include "VnScEditor.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QUndoStack>

#include <cmath>

using VnNotavoGeometry::halvedHalfUp;

VnScManipDist::VnScManipDist(QObject* aParent) : VnScManipNotavo(DistanceObjectType, 732, aParent)
{
    // NotavoResources::init is called before the cursor pixmap is loaded from its resource path;
    // the cursor's hot spot is at pixel (7,24) of that pixmap.
    NotavoResources::init();
    theCursor = QCursor(QPixmap(QStringLiteral(":/DimCursor.png")), 7, 24);
}

VnScManipDist::VnScManipDist(QToolBar* aToolBar, QObject* aParent) : VnScManipDist(aParent)
{
    // Qualified, so the call names this class's initManipulator explicitly rather than going
    // through the virtual table during construction.
    VnScManipDist::initManipulator(aToolBar);
}

void VnScManipDist::initManipulator(QToolBar* aToolBar)
{
    // Both values are points interpolated linearly between keyframes; measure identifies a value
    // by its index in the name list, so Distance, DX, DY, Angle must stay in this order.
    initNotavoTool(aToolBar,
                   {{QStringLiteral("pos"), QMetaType::QPoint, ParamDescr::KeyframeLinear},
                    {QStringLiteral("ep"), QMetaType::QPoint, ParamDescr::KeyframeLinear}},
                   QStringLiteral(":/Dist.svg"), tr("Distance tool"),
                   tr("Tool for measuring distances on the image view"),
                   {tr("Distance"), tr("DX"), tr("DY"), tr("Angle")});
}

QString VnScManipDist::typeName() const
{
    return tr("Distance");
}

// --- items and stored values -----------------------------------------------------------------------

VnScObject* VnScManipDist::newItem(const QString& aName)
{
    // Without an editor the item gets no canvas.
    return new VnScDistance(this, theScEditor ? theScEditor->getCanvas() : nullptr, aName, theScEditor);
}

void VnScManipDist::placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin)
{
    auto* item = dynamic_cast<VnScDistance*>(anItem);
    if (!item)
        return;
    // Only the middle is shifted by the origin, since ep is relative; e.g. pos (100,50), origin
    // (10,10), ep (20,-5) give middle (90,40) and ends (70,45) and (110,35).
    const QPoint middle = valueAt(aValues, PosParam).toPoint() - anOrigin;
    const QPoint end = valueAt(aValues, EndParam).toPoint();
    item->setPoints(middle - end, middle + end);
}

bool VnScManipDist::setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const
{
    const auto* item = dynamic_cast<const VnScDistance*>(anItem);
    const VnKernelObjectDataDescr* descr = descriptor();
    if (!item || !descr)
        return false;
    // E.g. start (0,0), end (3,1): the sum (3,1) halves up to middle (2,1) and ep (1,0), which
    // place back as (1,1) to (3,1); the && stops ep from being written if pos fails.
    const QPoint middle = halvedHalfUp(item->getStart() + item->getEnd());
    return descr->setValue(aValues, QStringLiteral("pos"), middle + viewOrigin()) &&
           descr->setValue(aValues, QStringLiteral("ep"), item->getEnd() - middle);
}

void VnScManipDist::scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                                  double aFactor) const
{
    const VnKernelObjectDataDescr* descr = descriptor();
    // Both values are derived from aDefaults, not from whatever aScaled already holds.
    descr->setValue(aScaled, QStringLiteral("pos"), scaledPoint(valueAt(aDefaults, PosParam).toPoint(), aFactor));
    descr->setValue(aScaled, QStringLiteral("ep"), scaledPoint(valueAt(aDefaults, EndParam).toPoint(), aFactor));
}

// --- values ----------------------------------------------------------------------------------------

bool VnScManipDist::measure(const QString& aName, const QPoint& aStart, const QPoint& anEnd, double aStep,
                            const QString& aUnitName, QVariant& aValue, QString& aUnit) const
{
    const double step = aStep;
    const QString& unit = aUnitName;
    // The subtraction is done in double, so coordinates far apart cannot overflow an int.
    const double dx = double(anEnd.x()) - aStart.x();
    const double dy = double(anEnd.y()) - aStart.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    // A zero step means pixels; e.g. a 50-pixel line with step 2.5 measures 20.
    const double divisor = step != 0.0 ? step : 1.0;
    // The names as registered, translated once: labels ask for a value at every shown frame.
    auto is = [&](int anIndex, const char* aText) {
        return anIndex < theValueNames.size() ? aName == theValueNames[anIndex] : aName == tr(aText);
    };
    // An unknown name leaves an invalid value but still returns the calibration's unit.
    aValue = QVariant();
    aUnit = unit;
    if (is(0, "Distance")) {
        aValue = length / divisor;
    } else if (is(1, "DX")) {
        // DX and DY are absolute, so the line's direction does not change them.
        aValue = std::abs(dx) / divisor;
    } else if (is(2, "DY")) {
        aValue = std::abs(dy) / divisor;
    } else if (is(3, "Angle")) {
        // A line without length points nowhere: no angle, rather than "nan" on the label and in
        // the statistics.
        if (length > 0.0) {
            // Image y grows downwards, hence start minus end; asin only spans -90..90 degrees, so
            // (0,0)→(3,-4) and (0,0)→(-3,-4) both give asin(4/5), about 53.13 degrees.
            aValue = VnNotavoGeometry::flooredDegrees(std::asin((aStart.y() - double(anEnd.y())) / length));
            aUnit = QStringLiteral("°");
        } else {
            // No unit either, so neither "°" nor the calibration unit stands next to the missing
            // angle.
            aUnit.clear();
        }
    } else {
        return false;
    }
    return true;
}

QVariant VnScManipDist::getValue(const QString& aName, const VnScObject* anObject, QString& aUnit)
{
    // Cleared first, so each early return leaves an empty unit.
    aUnit.clear();
    const auto* item = dynamic_cast<const VnScDistance*>(anObject);
    if (!item || item->rtti() != DistanceObjectType)
        return QVariant();
    QVariant value;
    QString unitName;
    // calibrationStep also fills in the unit name that measure reports.
    const double step = calibrationStep(&unitName);
    // A name the tool does not know leaves the calibration's unit, with no value.
    measure(aName, item->getStart(), item->getEnd(), step, unitName, value, aUnit);
    return value;
}

QList<QVariant> VnScManipDist::getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                                         QStringList& aUnits)
{
    aUnits.clear();
    QList<QVariant> values;
    // When noValuesFor reports the request handled, its filled lists are returned unchanged.
    if (noValuesFor(aNames, anObject, values, aUnits))
        return values;
    // Only the two points: the window asks for every object at every calibration change.
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    QVariant scratch;
    // Stored values are read at the current frame; scratch is the buffer getValue is given.
    auto pointAt = [&](int aParam) { return anObject->getValue(uint(aParam), frame, scratch).toPoint(); };
    const QPoint middle = pointAt(PosParam);
    const QPoint end = pointAt(EndParam);
    QString unitName;
    const double step = calibrationStep(&unitName);
    values.reserve(aNames.size());
    aUnits.reserve(aNames.size());
    for (const QString& name : aNames) {
        QVariant value;
        QString unit;
        // The ends are rebuilt as in placeItem, but without an origin because stored values are
        // image points; an unknown name still appends an invalid value and an empty unit, keeping
        // both lists aligned with aNames.
        if (!measure(name, middle - end, middle + end, step, unitName, value, unit))
            unit.clear();
        values << value;
        aUnits << unit;
    }
    return values;
}

// --- drawing ---------------------------------------------------------------------------------------

void VnScManipDist::mousePressEvent(QMouseEvent* anEvent)
{
    // Without its own type the tool would write into objects of the tool that owns it.
    if (!theRegistered || !theScEditor || !theScEditor->getCanvas()) {
        anEvent->ignore();
        return;
    }
    // A press while a line is still being drawn (another button) starts afresh.
    if (theCurrent) {
        // The editor stops pointing at the item before it is deleted.
        if (theScEditor->getCurrentTrack() == theCurrent)
            theScEditor->setCurrentTrack(nullptr, false);
        delete theCurrent;
        theCurrent = nullptr;
    }
    // The release asks nextIndex again for the index and name the object finally gets.
    const int index = nextIndex();
    thePressPos = anEvent->position().toPoint();
    auto* item = static_cast<VnScDistance*>(makeItem(index));
    // The line starts with zero length at the press point, in the grid colour.
    item->setPoints(thePressPos, thePressPos);
    item->setColor(VnAppSettings::theGridColor);
    theCurrent = item;
    makeCurrentItem(item);
    item->show();
    anEvent->accept();
}

void VnScManipDist::mouseMoveEvent(QMouseEvent* anEvent)
{
    // theCurrent is only set by the press, from makeItem, which is what the cast relies on.
    auto* item = static_cast<VnScDistance*>(theCurrent);
    if (!item) {
        anEvent->ignore();
        return;
    }
    QPoint point = anEvent->position().toPoint();
    // Shift snaps the direction relative to the press point.
    if (anEvent->modifiers() & Qt::ShiftModifier)
        point = VnNotavoGeometry::snapDirection(thePressPos, point);
    item->setPoints(thePressPos, point);
    updateDisplayValue(item, theLastUsedValueName, false, true);
    anEvent->accept();
}

void VnScManipDist::mouseReleaseEvent(QMouseEvent* anEvent)
{
    // A release with no line started, e.g. after an ignored press, does nothing.
    if (!theCurrent)
        return;
    VnScObject* item = theCurrent;
    // Cleared before the object is made, so later moves find no line to change.
    theCurrent = nullptr;
    const int index = nextIndex();
    item->setName(QString::number(index));
    createObjectFromItem(item, index);
    anEvent->accept();
}

// --- key frames ------------------------------------------------------------------------------------

void VnScManipDist::copyAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint)
{
    const auto* item = dynamic_cast<const VnScDistance*>(anObject);
    const VnKernelObjectData* data = theKernelData->getObject(DistanceObjectType, getObjectIdx(anObject));
    if (!item || item->rtti() != DistanceObjectType || !data)
        return;
    QPoint end;
    int node = 0;
    // An arrowhead is hit within 8 pixels, the line itself within 4; atEnd tells the end point
    // from the start point.
    if (item->isPointOnEndMark(aPoint, &end, 8)) {
        const bool atEnd = end != item->getStart();
        // The clipboard is emptied before the size check, so an end with fewer than two keyframes
        // leaves nothing to paste.
        theClipboardKeyframes.clear();
        const QList<VnParamKeyframe>& ends = data->getAnimationKeyframes(EndParam);
        if (ends.size() < 2)
            return;
        // The clicked end's own path, in image points.
        for (const VnParamKeyframe& keyframe : ends) {
            if (keyframe.isNull())
                continue;
            const QPoint middle = data->getKeyframe(PosParam, keyframe.getFrame()).getValue().toPoint();
            const QPoint offset = keyframe.getValue().toPoint();
            // E.g. middle (100,100) and offset (20,0) give (120,100) for the end and (80,100) for
            // the start.
            theClipboardKeyframes << VnParamKeyframe(keyframe.getFrame(), atEnd ? middle + offset : middle - offset);
        }
    } else if (const_cast<VnScDistance*>(item)->isPointOnObject(aPoint, &node, 4)) {
        theClipboardKeyframes.clear();
        // Only the middle's keyframes are copied, so a line pasted onto keeps its own length and
        // direction.
        for (const VnParamKeyframe& keyframe : data->getAnimationKeyframes(PosParam)) {
            if (!keyframe.isNull())
                theClipboardKeyframes << keyframe;
        }
    }
}

void VnScManipDist::pasteAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint)
{
    const auto* item = dynamic_cast<const VnScDistance*>(anObject);
    const int index = getObjectIdx(anObject);
    const VnKernelObjectData* data = theKernelData->getObject(DistanceObjectType, index);
    if (!item || item->rtti() != DistanceObjectType || index < 0 || !data || !theUndoStack)
        return;
    QPoint end;
    int node = 0;
    if (item->isPointOnEndMark(aPoint, &end, 8)) {
        const bool atEnd = end != item->getStart();
        QList<VnParamKeyframe> middles;
        QList<VnParamKeyframe> ends;
        // The clicked end follows the path; the other keeps its own motion.
        for (const VnParamKeyframe& keyframe : std::as_const(theClipboardKeyframes)) {
            const qint64 frame = keyframe.getFrame();
            const QPoint target = keyframe.getValue().toPoint();
            const QPoint middle = data->getKeyframe(PosParam, frame).getValue().toPoint();
            const QPoint offset = data->getKeyframe(EndParam, frame).getValue().toPoint();
            // The end that was not clicked keeps its position at each frame.
            const QPoint other = atEnd ? middle - offset : middle + offset;
            // E.g. middle (100,100), offset (20,0), end clicked, target (140,110): other (80,100),
            // new middle (110,105), ep (30,5), which rebuild as (80,100) and (140,110).
            const QPoint newMiddle = halvedHalfUp(other + target);
            middles << VnParamKeyframe(frame, newMiddle);
            ends << VnParamKeyframe(frame, atEnd ? target - newMiddle : other - newMiddle);
        }
        // One macro, so a single undo reverts both paths and the animation switch together.
        theUndoStack->beginMacro(tr("Setting animation"));
        theUndoStack->push(new CmdSetAnimation(DistanceObjectType, index, PosParam, middles));
        theUndoStack->push(new CmdSetAnimation(DistanceObjectType, index, EndParam, ends));
        // Animation is switched on only when it is off.
        if (!data->isAnimated())
            theUndoStack->push(new CmdSwitchAnimation(DistanceObjectType, index, true));
        theUndoStack->endMacro();
    } else if (const_cast<VnScDistance*>(item)->isPointOnObject(aPoint, &node, 4)) {
        theUndoStack->beginMacro(tr("Setting animation"));
        // The clipboard becomes the middle's path unchanged; ep keeps its own keyframes.
        theUndoStack->push(new CmdSetAnimation(DistanceObjectType, index, PosParam, theClipboardKeyframes));
        if (!data->isAnimated())
            theUndoStack->push(new CmdSwitchAnimation(DistanceObjectType, index, true));
        theUndoStack->endMacro();
    }
}
