/*
 * Runs the angle tool: it builds VnScAngle items from a two-stage mouse gesture, converts item
 * geometry to and from stored keyframe values, computes the angle shown on labels, and copies and
 * pastes animation paths by the part of the angle clicked. Stored values keep the vertex in image
 * coordinates and each arm end as an offset from the vertex, so every conversion adds or subtracts
 * the vertex and the view origin. A gesture runs press, drag with both arms together, release into
 * stage 1 with the mouse grabbed, moves of the first arm only, then a press and release that hand
 * the item to createObjectFromItem. theCurrent holds the item being laid between those events.
 */
#include "VnScManipAngle.h"

#include "NotavoResources.h"
#include "VnAppSettings.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnNotavoGeometry.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScAngle.h"
#include "VnScEditor.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QUndoStack>

#include <cmath>
#include <numbers>

namespace {

// An arm's direction in radians, [0, 2 pi), counter-clockwise on the screen.
double angleArmRadians(const QPoint& aPos, const QPoint& anEnd, double aLength)
{
    const double dx = double(anEnd.x()) - aPos.x();
    const double dy = double(anEnd.y()) - aPos.y();
    // Screen y grows downwards, so the negated arcsine measures upwards; left-pointing arms are
    // mirrored to pi minus it and negative right-pointing ones wrapped by 2 pi. Up is pi/2, left
    // pi, down-left 5pi/4, down-right 7pi/4. aLength must be the arm's positive length.
    double a = -std::asin(dy / aLength);
    if (dx < 0.0)
        a = std::numbers::pi - a;
    else if (a < 0.0)
        a += 2.0 * std::numbers::pi;
    return a;
}

double angleArmLength(const QPoint& aPos, const QPoint& anEnd)
{
    const double dx = double(anEnd.x()) - aPos.x();
    const double dy = double(anEnd.y()) - aPos.y();
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

VnScManipAngle::VnScManipAngle(QObject* aParent) : VnScManipNotavo(AngleObjectType, 732, aParent)
{
    // The resources are initialised before the cursor pixmap is loaded from them; (7,24) is the
    // cursor's hot spot.
    NotavoResources::init();
    theCursor = QCursor(QPixmap(QStringLiteral(":/AngleCursor.png")), 7, 24);
}

VnScManipAngle::VnScManipAngle(QToolBar* aToolBar, QObject* aParent) : VnScManipAngle(aParent)
{
    VnScManipAngle::initManipulator(aToolBar);
}

void VnScManipAngle::initManipulator(QToolBar* aToolBar)
{
    initNotavoTool(aToolBar,
                   {{QStringLiteral("pos"), QMetaType::QPoint, ParamDescr::KeyframeLinear},
                    {QStringLiteral("ep1"), QMetaType::QPoint, ParamDescr::KeyframeLinear},
                    {QStringLiteral("ep2"), QMetaType::QPoint, ParamDescr::KeyframeLinear}},
                   QStringLiteral(":/Angle.svg"), tr("Angle tool"), tr("Tool for create angles on the image view"),
                   {tr("Angle")});
}

QString VnScManipAngle::typeName() const
{
    return tr("Angle");
}

// --- items and stored values -----------------------------------------------------------------------

VnScObject* VnScManipAngle::newItem(const QString& aName)
{
    // Without an editor the item gets no canvas.
    return new VnScAngle(this, theScEditor ? theScEditor->getCanvas() : nullptr, aName, theScEditor);
}

void VnScManipAngle::placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin)
{
    auto* item = dynamic_cast<VnScAngle*>(anItem);
    if (!item)
        return;
    // Subtracting anOrigin takes the stored vertex into view coordinates; the ends are stored
    // relative to the vertex and are added to it.
    const QPoint pos = valueAt(aValues, PosParam).toPoint() - anOrigin;
    item->setPoints(pos, pos + valueAt(aValues, End1Param).toPoint(), pos + valueAt(aValues, End2Param).toPoint());
}

bool VnScManipAngle::setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const
{
    const auto* item = dynamic_cast<const VnScAngle*>(anItem);
    const VnKernelObjectDataDescr* descr = descriptor();
    if (!item || !descr)
        return false;
    // The inverse of placeItem; the chain stops at the first value the descriptor refuses and
    // reports false.
    return descr->setValue(aValues, QStringLiteral("pos"), item->getPos() + viewOrigin()) &&
           descr->setValue(aValues, QStringLiteral("ep1"), item->getEnd1() - item->getPos()) &&
           descr->setValue(aValues, QStringLiteral("ep2"), item->getEnd2() - item->getPos());
}

void VnScManipAngle::scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                                   double aFactor) const
{
    const VnKernelObjectDataDescr* descr = descriptor();
    // The vertex and both end offsets pass through scaledPoint with the same factor, so the
    // offsets stay relative to the vertex.
    descr->setValue(aScaled, QStringLiteral("pos"), scaledPoint(valueAt(aDefaults, PosParam).toPoint(), aFactor));
    descr->setValue(aScaled, QStringLiteral("ep1"), scaledPoint(valueAt(aDefaults, End1Param).toPoint(), aFactor));
    descr->setValue(aScaled, QStringLiteral("ep2"), scaledPoint(valueAt(aDefaults, End2Param).toPoint(), aFactor));
}

// --- values ----------------------------------------------------------------------------------------

QVariant VnScManipAngle::angleValue(const QPoint& aPos, const QPoint& anEnd1, const QPoint& anEnd2)
{
    const double length1 = angleArmLength(aPos, anEnd1);
    const double length2 = angleArmLength(aPos, anEnd2);
    // An arm on its vertex points nowhere: no angle, rather than "nan" on the label.
    if (!(length1 > 0.0) || !(length2 > 0.0))
        return QVariant();
    // The counter-clockwise turn from the second arm to the first, wrapped into [0, 2 pi): first
    // arm up (pi/2) and second right (0) give pi/2; swapped they give -pi/2, wrapped to 3pi/2.
    double theta = angleArmRadians(aPos, anEnd1, length1) - angleArmRadians(aPos, anEnd2, length2);
    if (theta < 0.0)
        theta += 2.0 * std::numbers::pi;
    return VnNotavoGeometry::flooredDegrees(theta);
}

QVariant VnScManipAngle::getValue(const QString& aName, const VnScObject* anObject, QString& aUnit)
{
    // The unit is cleared first and set only with a valid value, so a refused request leaves it
    // empty.
    aUnit.clear();
    const auto* item = dynamic_cast<const VnScAngle*>(anObject);
    if (!item || item->rtti() != AngleObjectType || aName != tr("Angle"))
        return QVariant();
    const QVariant value = angleValue(item->getPos(), item->getEnd1(), item->getEnd2());
    if (value.isValid())
        aUnit = QStringLiteral("°");
    return value;
}

QList<QVariant> VnScManipAngle::getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                                          QStringList& aUnits)
{
    aUnits.clear();
    QList<QVariant> values;
    if (noValuesFor(aNames, anObject, values, aUnits))
        return values;
    // Values are read at the current frame; a missing keyframe counts as (0,0), which for an end
    // offset puts that end on the vertex and so yields no angle.
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    auto pointAt = [&](int aParam) {
        const VnParamKeyframe keyframe = anObject->getKeyframe(uint(aParam), frame);
        return keyframe.isNull() ? QPoint() : keyframe.getValue().toPoint();
    };
    const QPoint pos = pointAt(PosParam);
    const QVariant angle = angleValue(pos, pos + pointAt(End1Param), pos + pointAt(End2Param));
    // One value and one unit per requested name, in order; names other than Angle, or an angle
    // that cannot be computed, get an invalid value and an empty unit.
    for (const QString& name : aNames) {
        const bool known = name == tr("Angle") && angle.isValid();
        values << (known ? angle : QVariant());
        aUnits << (known ? QStringLiteral("°") : QString());
    }
    return values;
}

// --- drawing ---------------------------------------------------------------------------------------

void VnScManipAngle::mousePressEvent(QMouseEvent* anEvent)
{
    if (!theRegistered || !theScEditor || !theScEditor->getCanvas()) {
        anEvent->ignore();
        return;
    }
    // The click that ends the second stage: the release makes the object.
    if (theStage == 1 && theCurrent) {
        anEvent->accept();
        return;
    }
    // A press while the arms are still being laid (another button) starts afresh.
    if (theCurrent) {
        // The editor's current track is cleared before the delete, so it is not left holding the
        // deleted item.
        if (theScEditor->getCurrentTrack() == theCurrent)
            theScEditor->setCurrentTrack(nullptr, false);
        delete theCurrent;
        theCurrent = nullptr;
    }
    theStage = 0;
    thePressPos = anEvent->position().toPoint();
    auto* item = static_cast<VnScAngle*>(makeItem(nextIndex()));
    // The ends start 10 pixels off the press so both arms have length and angleValue gives a value
    // from the start; with both ends on one point it is 0.
    const QPoint ends = thePressPos + QPoint(10, 10);
    item->setPoints(thePressPos, ends, ends);
    item->setColor(VnAppSettings::theGridColor);
    theCurrent = item;
    makeCurrentItem(item);
    item->show();
    anEvent->accept();
}

void VnScManipAngle::mouseMoveEvent(QMouseEvent* anEvent)
{
    auto* item = static_cast<VnScAngle*>(theCurrent);
    if (!item) {
        anEvent->ignore();
        return;
    }
    QPoint point = anEvent->position().toPoint();
    if (anEvent->modifiers() & Qt::ShiftModifier)
        point = VnNotavoGeometry::snapDirection(thePressPos, point);
    // In stage 0 both ends follow the mouse, so the arms coincide; in stage 1 only the first end
    // follows and the second stays where the release left it.
    item->setPoints(thePressPos, point, theStage == 0 ? point : item->getEnd2());
    updateDisplayValue(item, theLastUsedValueName, false, true);
    anEvent->accept();
}

void VnScManipAngle::mouseReleaseEvent(QMouseEvent* anEvent)
{
    if (!theCurrent)
        return;
    if (theStage == 0) {
        // The second arm stays; the view sends every mouse event here until the first is placed.
        if (theScEditor)
            theScEditor->setMouseGrabber(this, true);
        theStage = 1;
        anEvent->accept();
        return;
    }
    // theCurrent is cleared and the stage reset before the object is made, so the next press
    // starts a new angle instead of deleting this item.
    VnScObject* item = theCurrent;
    theCurrent = nullptr;
    theStage = 0;
    const int index = nextIndex();
    item->setName(QString::number(index));
    createObjectFromItem(item, index);
    if (theScEditor)
        theScEditor->setMouseGrabber(this, false);
    anEvent->accept();
}

// --- key frames ------------------------------------------------------------------------------------

void VnScManipAngle::copyAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint)
{
    const auto* item = dynamic_cast<const VnScAngle*>(anObject);
    const VnKernelObjectData* data = theKernelData->getObject(AngleObjectType, getObjectIdx(anObject));
    if (!item || item->rtti() != AngleObjectType || !data)
        return;
    QPoint end;
    int node = 0;
    // A head is tested first, with size 8, then the arms and the label, with 4; a click on none of
    // them leaves the clipboard as it was.
    if (item->isPointOnEndMark(aPoint, &end, 8)) {
        const int arm = end == item->getEnd1() ? End1Param : End2Param;
        theClipboardKeyframes.clear();
        const QList<VnParamKeyframe>& ends = data->getAnimationKeyframes(arm);
        // An arm with fewer than two keyframes has no path to copy and leaves the clipboard empty,
        // as it was cleared above.
        if (ends.size() < 2)
            return;
        // The arm end's own path, in image points.
        for (const VnParamKeyframe& keyframe : ends) {
            if (keyframe.isNull())
                continue;
            // Each end offset is added to the vertex at the same frame, so the clipboard holds
            // image points any part can be pasted onto.
            const QPoint pos = data->getKeyframe(PosParam, keyframe.getFrame()).getValue().toPoint();
            theClipboardKeyframes << VnParamKeyframe(keyframe.getFrame(), pos + keyframe.getValue().toPoint());
        }
    } else if (const_cast<VnScAngle*>(item)->isPointOnObject(aPoint, &node, 4) || item->isPointOnLabel(aPoint)) {
        theClipboardKeyframes.clear();
        for (const VnParamKeyframe& keyframe : data->getAnimationKeyframes(PosParam)) {
            if (!keyframe.isNull())
                theClipboardKeyframes << keyframe;
        }
    }
}

void VnScManipAngle::pasteAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint)
{
    const auto* item = dynamic_cast<const VnScAngle*>(anObject);
    const int index = getObjectIdx(anObject);
    const VnKernelObjectData* data = theKernelData->getObject(AngleObjectType, index);
    if (!item || item->rtti() != AngleObjectType || index < 0 || !data || !theUndoStack)
        return;
    enum PasteMode
    {
        Vertex = 0,
        FirstEnd = 1,
        SecondEnd = 2,
        Whole = 3
    };
    QPoint end;
    // A head picks that end, the label the vertex, any other point the whole angle.
    PasteMode mode = Whole;
    if (item->isPointOnEndMark(aPoint, &end, 8))
        mode = end == item->getEnd1() ? FirstEnd : SecondEnd;
    else if (item->isPointOnLabel(aPoint))
        mode = Vertex;
    QList<VnParamKeyframe> positions;
    QList<VnParamKeyframe> ends1;
    QList<VnParamKeyframe> ends2;
    for (const VnParamKeyframe& keyframe : std::as_const(theClipboardKeyframes)) {
        const qint64 frame = keyframe.getFrame();
        const QPoint target = keyframe.getValue().toPoint();
        const QPoint pos = data->getKeyframe(PosParam, frame).getValue().toPoint();
        const QPoint end1 = pos + data->getKeyframe(End1Param, frame).getValue().toPoint();
        const QPoint end2 = pos + data->getKeyframe(End2Param, frame).getValue().toPoint();
        // Example: vertex (100,100), first end offset (50,0), target (120,90): Vertex mode stores
        // vertex (120,90) and offset (30,10), so that end stays at (150,100); Whole moves only the
        // vertex, taking the end to (170,90).
        switch (mode) {
        case Vertex:
            positions << VnParamKeyframe(frame, target);
            ends1 << VnParamKeyframe(frame, end1 - target);
            ends2 << VnParamKeyframe(frame, end2 - target);
            break;
        case FirstEnd:
            ends1 << VnParamKeyframe(frame, target - pos);
            break;
        case SecondEnd:
            ends2 << VnParamKeyframe(frame, target - pos);
            break;
        case Whole:
            positions << VnParamKeyframe(frame, target);
            break;
        }
    }
    // All pushes share one macro, so a single undo reverts the whole paste, including switching
    // animation on.
    theUndoStack->beginMacro(tr("Setting animation"));
    if (!positions.isEmpty())
        theUndoStack->push(new CmdSetAnimation(AngleObjectType, index, PosParam, positions));
    if (!ends1.isEmpty())
        theUndoStack->push(new CmdSetAnimation(AngleObjectType, index, End1Param, ends1));
    if (!ends2.isEmpty())
        theUndoStack->push(new CmdSetAnimation(AngleObjectType, index, End2Param, ends2));
    if (!data->isAnimated())
        theUndoStack->push(new CmdSwitchAnimation(AngleObjectType, index, true));
    theUndoStack->endMacro();
}
