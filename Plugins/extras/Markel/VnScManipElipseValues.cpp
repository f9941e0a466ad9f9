// The measurements of ellipse and rectangle objects, their values along a clip's key frames, and
// objects fitted to image contours.
#include "EllipseParams.h"
#include "VnAppSettings.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnNotavoGeometry.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScElipse.h"
#include "VnScManipElipse.h"
#include "VnViewGeometry.h"

#include <algorithm>
#include <cmath>

using VnViewGeometry::roundHalfUp;
using namespace EllipseParams;

namespace {

// The unit measure() reports for a name it does not measure; getValue() and getValues() never pass
// it on, giving an empty unit instead.
const QString kUnknownUnit = QStringLiteral("wrong");
// Pi over 180; turns the angle calculateEllipse() reports in degrees into radians for std::cos and
// std::sin.
constexpr double kRadiansPerDegree = 0.017453292519943295;
// A fitted ellipse follows the contour's inner edge; the object is drawn a fifth larger so that it
// encloses what was found.
constexpr double kContourWidening = 1.2;

// The length of a vector, taken in double. For example, (30, 40) gives 50.
double distance(const QPoint& aVector)
{
    return std::hypot(double(aVector.x()), double(aVector.y()));
}

} // namespace

// "ep" runs from the middle of the axis to its end, so the full axis is twice its length and the
// rise twice its y. The rise over the width is then the sine of the axis' slope: ep (30, 40) gives
// width 100, rise 80, sine 0.8.
VnScManipElipse::Extents VnScManipElipse::extentsOf(const VnParamKeyframeVector& aValues) const
{
    Extents extents;
    // "ep" is half the axis.
    const QPoint end = valueAt(aValues, End).toPoint();
    extents.theWidth = 2.0 * distance(end);
    extents.theHeight = valueAt(aValues, Extent).toDouble();
    extents.theRise = 2.0 * end.y();
    extents.theShape = valueAt(aValues, Shape).toInt();
    return extents;
}

bool VnScManipElipse::measure(const QString& aName, const Extents& anExtents, double aStep, const QString& aUnitName,
                              double& aValue, QString& aUnit) const
{
    // aStep is canvas pixels per unit, so lengths divide by it once and areas by its square. A
    // step of 0 (no calibration) counts as 1, giving pixels.
    const double w = anExtents.theWidth;
    const double h = anExtents.theHeight;
    const bool ellipse = anExtents.theShape == 0;
    const double step = aStep != 0.0 ? aStep : 1.0;
    aUnit = aUnitName;
    // The names as registered, translated once; labels ask for a value at every shown frame.
    auto is = [&](int anIndex, const char* aText) {
        // Each name is matched by its index in the registered list (0 Width, 1 Height, 2
        // Length/Perim., 3 Area, 4 Angle). The translated text is the fallback only when that
        // index is not registered.
        return anIndex < theValueNames.size() ? aName == theValueNames[anIndex] : aName == tr(aText);
    };
    if (is(0, "Width")) {
        aValue = w / step;
    } else if (is(1, "Height")) {
        aValue = h / step;
    } else if (is(4, "Angle")) {
        // One decimal; an axis of no length has no slope to measure.
        const double sine = w > 0.0 ? std::clamp(anExtents.theRise / w, -1.0, 1.0) : 0.0;
        aValue = VnNotavoGeometry::flooredDegrees(std::asin(sine));
        aUnit = QStringLiteral("°");
    } else if (is(3, "Area")) {
        // 0.785… is pi/4, so the ellipse area is pi times the two half-axes. For w 100, h 50 and
        // step 2, the area is 3927 / 4, about 981.7 square units.
        aValue = (ellipse ? w * h * 0.78539816339744 : w * h) / (step * step);
        aUnit = aUnitName + QStringLiteral("²");
    } else if (is(2, "Length/Perim.")) {
        // The ellipse perimeter is approximated as pi times the root mean square of the full axes.
        // For w 100 and h 50 that is pi × sqrt(6250), about 248.4 pixels. A rectangle's perimeter
        // is the sum of its four sides.
        aValue = (ellipse ? 3.14159265358979 * std::sqrt((w * w + h * h) * 0.5) : 2.0 * w + 2.0 * h) / step;
    } else {
        aValue = 0.0;
        aUnit = kUnknownUnit;
        return false;
    }
    return true;
}

// The two motion names are answered only by getAnimation(); measure() does not know them, so
// getValue() returns an invalid value for them.
QStringList VnScManipElipse::getAnimatedValueNames()
{
    return QStringList(theValueNames) << tr("Position") << tr("Way dist.");
}

QStringList VnScManipElipse::getObjectTypeNames()
{
    return QStringList{tr("Rectangle"), tr("Ellipse")};
}

// Measures the live canvas item rather than the kernel values. The axis comes from the item's
// start and end points, with the item calibration (aForItem true). Anything but an ellipse-tool
// item, or an unmeasured name, yields an invalid value and an empty unit.
QVariant VnScManipElipse::getValue(const QString& aName, const VnScObject* anObject, QString& aUnit)
{
    aUnit.clear();
    const auto* item = dynamic_cast<const VnScElipse*>(anObject);
    if (!item || item->rtti() != EllipseObjectType)
        return QVariant();
    Extents extents;
    extents.theWidth = distance(item->getAxisEnd() - item->getAxisStart());
    extents.theHeight = item->getExtent();
    extents.theRise = item->getAxisEnd().y() - item->getAxisStart().y();
    extents.theShape = item->getShape();
    QString unitName;
    const double step = calibrationStep(&unitName, true);
    double value = 0.0;
    QString unit;
    if (!measure(aName, extents, step, unitName, value, unit))
        return QVariant();
    aUnit = unit;
    return value;
}

QList<QVariant> VnScManipElipse::getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                                           QStringList& aUnits)
{
    aUnits.clear();
    QList<QVariant> values;
    // No names, or a single empty name, still answers one entry: an invalid value with an empty
    // unit.
    if (aNames.isEmpty() || (aNames.size() == 1 && aNames.first().isEmpty())) {
        values << QVariant();
        aUnits << QString();
        return values;
    }
    if (!anObject)
        return VnScManipulator::getValues(aNames, anObject, aUnits);
    // Kernel values are read at the frame currently shown, so an animated object measures as it
    // stands at that frame.
    const Extents extents = extentsOf(anObject->getKeyframesAt(qint64(theKernelData->getCurrentFrame())));
    QString unitName;
    const double step = calibrationStep(&unitName);
    for (const QString& name : aNames) {
        double value = 0.0;
        QString unit;
        if (measure(name, extents, step, unitName, value, unit)) {
            values << value;
            aUnits << unit;
        } else {
            // A name the object does not have gives no value: a zero would stand in the
            // measurement table and its export as if measured, and count in a column's average.
            values << QVariant();
            aUnits << QString();
        }
    }
    return values;
}

QList<VnParamKeyframe> VnScManipElipse::getAnimation(const QString& aName, int anIndex, QString& aUnit)
{
    aUnit.clear();
    QList<VnParamKeyframe> animation;
    const VnKernelObjectData* data = theKernelData->getObject(EllipseObjectType, anIndex);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    // An unknown name, a missing object or descriptor, or an object without keyframes gives an
    // empty list.
    if (!data || !descr || !getAnimatedValueNames().contains(aName))
        return animation;
    const QList<qint64> frames = data->getKeyframedFrames();
    if (frames.isEmpty())
        return animation;

    QString unitName;
    const double step = calibrationStep(&unitName);
    const double divisor = step != 0.0 ? step : 1.0;
    // The positions of all keyframes go to motionAlong() together; its flag is set only for "Way
    // dist.". The results are paired with the frames by index.
    if (aName == tr("Position") || aName == tr("Way dist.")) {
        QList<QPoint> positions;
        for (qint64 frame : frames)
            positions << valueAt(data->getKeyframesAt(frame), Pos).toPoint();
        const QList<double> motion = motionAlong(positions, aName == tr("Way dist."), divisor);
        aUnit = unitName;
        for (qsizetype i = 0; i < frames.size(); ++i)
            animation << VnParamKeyframe(frames[i], QVariant(motion[i]));
        return animation;
    }
    // Each keyframe gives one entry. A frame whose measurement fails keeps an invalid value, and
    // the unit is the one from the last frame that succeeded.
    for (qint64 frame : frames) {
        QVariant value;
        double measured = 0.0;
        QString unit;
        if (measure(aName, extentsOf(data->getKeyframesAt(frame)), step, unitName, measured, unit)) {
            value = measured;
            aUnit = unit;
        }
        animation << VnParamKeyframe(frame, value);
    }
    return animation;
}

// --- contours ---------------------------------------------------------------------------------------

bool VnScManipElipse::fitContour(const VnSCSequence& aContour, int aShape, ContourFit& aFit) const
{
    // Positions from the contour are relative to its origin, which is added to every point
    // returned.
    if (aContour.isEmpty())
        return false;
    const QPoint origin = aContour.getOrigin();
    // The box is inclusive, so a box from x 10 to 29 is 20 wide. The centre is 20 past the origin,
    // the first point 10 and the end 30, giving an axis exactly as long as the box is wide.
    if (aShape != 0) {
        // A rectangle is the contour's bounding box, laid horizontally.
        const QRect box = aContour.calculateBoundingRect();
        const int w = box.right() - box.left() + 1;
        const int h = box.bottom() - box.top() + 1;
        aFit.theCentre = QPoint(origin.x() + box.left() + w / 2, origin.y() + box.top() + h / 2);
        aFit.theEnd = QPoint(origin.x() + box.left() + w, aFit.theCentre.y());
        aFit.theFirst = QPoint(origin.x() + box.left(), aFit.theCentre.y());
        aFit.theSecond = aFit.theEnd;
        aFit.theExtent = h;
        return true;
    }
    QPoint centre;
    QSize axes;
    double angle = 0.0;
    if (!aContour.calculateEllipse(centre, axes, angle))
        return false;
    // The axes are widened by a fifth and rounded: 50 × 20 becomes 60 × 24. The end lies half the
    // width from the centre along the angle, truncated toward zero. The second point mirrors it
    // through the centre, so the axis stays centred.
    const int w = roundHalfUp(axes.width() * kContourWidening);
    const int h = roundHalfUp(axes.height() * kContourWidening);
    const double a = angle * kRadiansPerDegree;
    aFit.theCentre = origin + centre;
    aFit.theEnd =
        QPoint(int(std::cos(a) * w * 0.5 + aFit.theCentre.x()), int(std::sin(a) * w * 0.5 + aFit.theCentre.y()));
    aFit.theFirst = aFit.theEnd;
    aFit.theSecond = 2 * aFit.theCentre - aFit.theEnd;
    aFit.theExtent = h;
    return true;
}

// Returns the descriptor's default values, without a frame number, when anObject is not one of the
// tool's registered items or the contour does not fit. Any shape other than 0 is fitted as a
// rectangle.
VnParamKeyframeVector VnScManipElipse::createKeyframesFromContour(VnScObject* anObject, const VnSCSequence& aContour,
                                                                  qint64 aFrame)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    if (!descr)
        return VnParamKeyframeVector();
    VnParamKeyframeVector values = descr->createKeyframeVector();
    const auto* item = dynamic_cast<const VnScElipse*>(anObject);
    ContourFit fit;
    if (getObjectIdx(anObject) < 0 || !item || !fitContour(aContour, item->getShape() == 0 ? 0 : 1, fit))
        return values;
    (void)(descr->setValue(values, kPos, fit.theCentre + viewOrigin()) &&
           descr->setValue(values, kEp, fit.theEnd - fit.theCentre) && descr->setValue(values, kH, fit.theExtent));
    // "pos" gets the view origin added to turn canvas into frame coordinates; "ep" stays a
    // relative vector. The && chain stops at the first value the descriptor refuses, yet the frame
    // number is set either way.
    values.setFrameNumber(aFrame);
    return values;
}

// The && chain stops at the first value that cannot be set, leaving later values at their
// defaults. Visibility, grid colour, the last shown value name, the geometry and the shape are set
// in that order.
bool VnScManipElipse::setContourValues(VnParamKeyframeVector& aValues, const VnScElipse* anItem, const QPoint& aCentre)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    return descr && descr->setValue(aValues, kVis, true) &&
           descr->setValue(aValues, kCol, VnAppSettings::theGridColor) &&
           descr->setValue(aValues, kDispv, theLastUsedValueName) && setGeometryValues(aValues, anItem, aCentre) &&
           descr->setValue(aValues, kSh, anItem->getShape());
}

int VnScManipElipse::createObjectFromContour(const VnSCSequence& aContour, QString aTypeName)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    // Any type name other than the translated "Rectangle" makes an ellipse.
    const int shape = aTypeName == tr("Rectangle") ? 1 : 0;
    ContourFit fit;
    if (!theRegistered || !descr || !theScEditor || !fitContour(aContour, shape, fit))
        return -1;
    // An axis shorter than the item's minimum makes no object and returns -1, as a failed fit
    // does.
    if (distance(fit.theSecond - fit.theFirst) < VnScElipse::kMinAxisLength)
        return -1;
    const int index = nextIndex();
    // The item is drawn, made current and recorded under the new index before the create command
    // goes onto the undo stack.
    VnScElipse* item = createItem(index);
    item->setShape(shape);
    item->setAxisPoints(fit.theFirst, fit.theSecond, fit.theExtent);
    item->setColor(VnAppSettings::theGridColor);
    makeCurrentItem(item);
    item->show();
    theScObjects.insert(index, item);
    updateCanvas();

    VnParamKeyframeVector values = descr->createKeyframeVector();
    (void)setContourValues(values, item, fit.theCentre);
    pushBlocked(
        new CmdCreateObject(EllipseObjectType, index, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
    updateDisplayValue(item, theLastUsedValueName, true, true);
    return index;
}

void VnScManipElipse::modifyObjectFromContour(const VnSCSequence& aContour, int anIndex)
{
    auto* item = dynamic_cast<VnScElipse*>(theScObjects.value(anIndex, nullptr));
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    const VnKernelObjectData* data = theKernelData->getObject(EllipseObjectType, anIndex);
    // Only shapes 0 and 1 can be refitted; any other stored shape leaves the object untouched.
    if (!item || !descr || !data || (item->getShape() != 0 && item->getShape() != 1))
        return;
    ContourFit fit;
    if (!fitContour(aContour, item->getShape(), fit))
        return;
    // A contour too small for a shape leaves the object as it is: the item could not follow it,
    // and the kernel would store a centre that does not belong to the item's axis.
    if (distance(fit.theSecond - fit.theFirst) < VnScElipse::kMinAxisLength)
        return;
    item->setAxisPoints(fit.theFirst, fit.theSecond, fit.theExtent);
    item->show();
    updateCanvas();

    VnParamKeyframeVector values = descr->createKeyframeVector();
    (void)setContourValues(values, item, fit.theCentre);
    // For an animated object the change is keyed at the current frame. Otherwise the values carry
    // no frame number.
    if (data->isAnimated())
        values.setFrameNumber(qint64(theKernelData->getCurrentFrame()));
    pushBlocked(new CmdChangeObject(EllipseObjectType, anIndex, values, false));
    updateDisplayValue(item, theLastUsedValueName, true, true);
}
