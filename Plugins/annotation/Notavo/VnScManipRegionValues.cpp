// What a region measures (its outline's size, the image's lightness and saturation inside it, its
// motion over a clip) and regions made from image contours.
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnRastrel.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScManipRegion.h"
#include "VnScRegion.h"

#include <cmath>
#include <cstring>

namespace {

// The flattened outline follows each Bezier segment with this many straight pieces.
constexpr int kRegionValuesDivisions = 10;

} // namespace

// --- values ----------------------------------------------------------------------------------------

VnScManipRegion::Flattened VnScManipRegion::flatten(const VnParamKeyframeVector& aValues)
{
    Flattened outline;
    outline.theClosed = valueAt(aValues, ClosedParam).toBool();
    QPolygon polygon = VnRastrel::divideBezierCurve(valueAt(aValues, PointsParam).value<QPolygon>(),
                                                    kRegionValuesDivisions, outline.theClosed);
    polygon.translate(valueAt(aValues, PosParam).toPoint());
    outline.theBounds = polygon.boundingRect();
    polygon.translate(-outline.theBounds.topLeft());
    outline.theSequence = VnSCSequence(int(polygon.size()), 8);
    for (int i = 0; i < polygon.size(); ++i)
        outline.theSequence.putPoint(i, polygon[i].x(), polygon[i].y());
    outline.theArea = outline.theSequence.calculateArea();
    outline.theLength = outline.theSequence.calculatePerimeter(outline.theClosed);
    return outline;
}

double VnScManipRegion::Flattened::measure(SizeValue aKind, double aDivisor) const
{
    // An open outline encloses nothing: only its length counts.
    switch (aKind) {
    case WidthValue:
        return theClosed ? theBounds.width() / aDivisor : 0.0;
    case HeightValue:
        return theClosed ? theBounds.height() / aDivisor : 0.0;
    case LengthValue:
        return theLength / aDivisor;
    case AreaValue:
        return theClosed ? theArea / (aDivisor * aDivisor) : 0.0;
    }
    return 0.0;
}

bool VnScManipRegion::averageHls(const Flattened& anOutline, double* aLightness, double* aSaturation) const
{
    const VnImage* image = theKernelData->getImage();
    if (!image || image->isNull() || anOutline.theBounds.isEmpty())
        return false;
    // Only the part of the outline's box that lies on the image is read, copied out row by row: the
    // image itself, which others show and process meanwhile, keeps its region of interest.
    const QRect box = anOutline.theBounds & QRect(0, 0, image->getWidth(), image->getHeight());
    if (box.isEmpty())
        return false;
    const int channels = image->getChannelNum();
    VnImage sub(box.width(), box.height(), channels, nullptr, 4);
    if (sub.isNull())
        return false;
    const size_t rowBytes = size_t(box.width()) * size_t(channels);
    for (int y = 0; y < box.height(); ++y)
        std::memcpy(sub.getData() + qsizetype(y) * sub.getStep(),
                    image->getData() + qsizetype(box.y() + y) * image->getStep() + qsizetype(box.x()) * channels,
                    rowBytes);
    // The outline's points are relative to its box; the copy starts where the box meets the image.
    VnSCSequence outline = anOutline.theSequence;
    outline.setOrigin(anOutline.theBounds.topLeft() - box.topLeft());

    const VnRastrel* rastrel = VnRastrel::getInstance();
    // A grey image has no colour: its lightness and its saturation are both its grey level.
    if (channels >= 3 && rastrel->RGBtoHLS(&sub) != VnRastrel::StsOk)
        return false;
    double means[4] = {};
    if (rastrel->meanInOutline(means, &sub, outline) != VnRastrel::StsOk)
        return false;
    // Both from one pass: the measurement window asks for every value of a region at once.
    if (aLightness)
        *aLightness = (channels >= 3 ? means[1] : means[0]) / 2.55;
    if (aSaturation)
        *aSaturation = (channels >= 3 ? means[2] : means[0]) / 2.55;
    return true;
}

QList<QVariant> VnScManipRegion::getValues(const QStringList& aNames, const VnKernelObjectData* aData,
                                           QStringList& aUnits)
{
    aUnits.clear();
    QList<QVariant> values;
    if (noValuesFor(aNames, aData, values, aUnits))
        return values;
    QString unitName;
    const double step = calibrationStep(&unitName);
    const double divisor = step != 0.0 ? step : 1.0;
    const Flattened outline = flatten(aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame())));
    const bool closed = outline.theClosed;
    // The names as registered, translated once: labels ask at every shown frame.
    auto is = [&](const QString& aName, int anIndex, const char* aText) {
        return anIndex < theValueNames.size() ? aName == theValueNames[anIndex] : aName == tr(aText);
    };
    // Both colour values come from one conversion of the image under the region.
    double lightness = 0.0;
    double saturation = 0.0;
    bool colourDone = false;
    bool colourValid = false;
    values.reserve(aNames.size());
    aUnits.reserve(aNames.size());
    // An open outline encloses nothing: only its length is a value; the others are no value, not
    // zeros that would stand in the measurement table as if measured.
    for (const QString& name : aNames) {
        const bool length = is(name, 2, "Length/Perim.");
        if (!closed && !length) {
            values << QVariant();
            aUnits << QString();
        } else if (is(name, 0, "Width") || is(name, 1, "Height") || length) {
            const SizeValue kind = is(name, 0, "Width")    ? WidthValue
                                   : is(name, 1, "Height") ? HeightValue
                                                           : LengthValue;
            values << outline.measure(kind, divisor);
            aUnits << unitName;
        } else if (is(name, 3, "Area")) {
            values << outline.measure(AreaValue, divisor);
            aUnits << unitName + QStringLiteral("²");
        } else if (is(name, 4, "Avg. lightness") || is(name, 5, "Avg. saturation")) {
            const bool light = is(name, 4, "Avg. lightness");
            if (!colourDone) {
                colourValid = averageHls(outline, &lightness, &saturation);
                colourDone = true;
            }
            // A region wholly off the image has no colour to report.
            values << (colourValid ? QVariant(light ? lightness : saturation) : QVariant());
            aUnits << (colourValid ? QStringLiteral("%") : QString());
        } else {
            values << QVariant();
            aUnits << QString();
        }
    }
    return values;
}

QStringList VnScManipRegion::getAnimatedValueNames()
{
    return QStringList{tr("Position"), tr("Way dist."), tr("Width"), tr("Height"), tr("Length/Perim."), tr("Area")};
}

QList<VnParamKeyframe> VnScManipRegion::getAnimation(const QString& aName, int anIndex, QString& aUnit)
{
    aUnit.clear();
    QList<VnParamKeyframe> animation;
    const VnKernelObjectData* data = theKernelData->getObject(theObjectType, anIndex);
    const QStringList names = getAnimatedValueNames();
    if (!data || !names.contains(aName))
        return animation;
    const QList<qint64> frames = data->getKeyframedFrames();
    if (frames.isEmpty())
        return animation;
    QString unitName;
    const double step = calibrationStep(&unitName);
    const double divisor = step != 0.0 ? step : 1.0;
    aUnit = aName == names[5] ? unitName + QStringLiteral("²") : unitName;
    animation.reserve(frames.size());
    if (aName == names[0] || aName == names[1]) {
        QList<QPoint> positions;
        for (qint64 frame : frames)
            positions << valueAt(data->getKeyframesAt(frame), PosParam).toPoint();
        const QList<double> motion = motionAlong(positions, aName == names[1], divisor);
        for (qsizetype i = 0; i < frames.size(); ++i)
            animation << VnParamKeyframe(frames[i], QVariant(motion[i]));
        return animation;
    }
    const SizeValue kind = SizeValue(names.indexOf(aName) - 2);
    for (qint64 frame : frames)
        animation << VnParamKeyframe(frame, QVariant(flatten(data->getKeyframesAt(frame)).measure(kind, divisor)));
    return animation;
}

// --- contours --------------------------------------------------------------------------------------

bool VnScManipRegion::contourValues(const VnSCSequence& aContour, QPolygon& aPoints, QVector<NodeState>& aStates,
                                    QPoint& aCentre) const
{
    const int count = aContour.getPointNum();
    if (count <= 0)
        return false;
    const QPoint origin = aContour.getOrigin();
    aCentre = origin + aContour.calculateCoG();
    aPoints.clear();
    aPoints.reserve(3 * qsizetype(count));
    for (int i = 0; i < count; ++i) {
        int x = 0;
        int y = 0;
        aContour.getPoint(i, x, y);
        // A corner on every contour point: both control points on the anchor.
        const QPoint p = QPoint(x, y) + origin - aCentre;
        aPoints << p << p << p;
    }
    aStates = QVector<NodeState>(count, NodeState());
    return true;
}

bool VnScManipRegion::setContourRecord(VnParamKeyframeVector& aValues, const QPolygon& aPoints,
                                       const QVector<NodeState>& aStates, const QPoint& aCentre) const
{
    const VnKernelObjectDataDescr* descr = descriptor();
    return descr && descr->setValue(aValues, QStringLiteral("pts"), QVariant::fromValue(aPoints)) &&
           descr->setValue(aValues, QStringLiteral("nst"), encodeNodeStates(aStates)) &&
           descr->setValue(aValues, QStringLiteral("cl"), true) &&
           descr->setValue(aValues, QStringLiteral("dispv"), theLastUsedValueName) &&
           descr->setValue(aValues, QStringLiteral("col"), VnAppSettings::theGridColor) &&
           descr->setValue(aValues, QStringLiteral("vis"), true) &&
           descr->setValue(aValues, QStringLiteral("pos"), viewOrigin() + aCentre);
}

VnParamKeyframeVector VnScManipRegion::createKeyframesFromContour(VnScObject*, const VnSCSequence& aContour,
                                                                  qint64 aFrame)
{
    const VnKernelObjectDataDescr* descr = descriptor();
    if (!descr)
        return VnParamKeyframeVector();
    VnParamKeyframeVector values = descr->createKeyframeVector();
    QPolygon points;
    QVector<NodeState> states;
    QPoint centre;
    if (!contourValues(aContour, points, states, centre))
        return values;
    // Only the outline: whoever stores these keeps the region's closing, colour and label.
    (void)(descr->setValue(values, QStringLiteral("pts"), QVariant::fromValue(points)) &&
           descr->setValue(values, QStringLiteral("nst"), encodeNodeStates(states)) &&
           descr->setValue(values, QStringLiteral("pos"), viewOrigin() + centre));
    values.setFrameNumber(aFrame);
    return values;
}

int VnScManipRegion::createObjectFromContour(const VnSCSequence& aContour, QString)
{
    const VnKernelObjectDataDescr* descr = descriptor();
    QPolygon points;
    QVector<NodeState> states;
    QPoint centre;
    if (!theRegistered || !descr || !theScEditor || !contourValues(aContour, points, states, centre))
        return -1;
    const int index = nextIndex();
    auto* region = static_cast<VnScRegion*>(makeItem(index));
    region->setPoints(centre, points, states);
    region->setClosed(true);
    region->setColor(VnAppSettings::theGridColor);
    makeCurrentItem(region);
    region->show();
    theScObjects.insert(index, region);
    updateCanvas();

    VnParamKeyframeVector values = descr->createKeyframeVector();
    (void)setContourRecord(values, points, states, centre);
    // No undo step of its own: a caller making several regions groups them.
    pushBlocked(
        new CmdCreateObject(theObjectType, index, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
    region->setChanged(false);
    updateDisplayValue(region, theLastUsedValueName, true, true);
    return index;
}

void VnScManipRegion::modifyObjectFromContour(const VnSCSequence& aContour, int anIndex)
{
    auto* region = dynamic_cast<VnScRegion*>(theScObjects.value(anIndex, nullptr));
    const VnKernelObjectDataDescr* descr = descriptor();
    const VnKernelObjectData* data = theKernelData->getObject(theObjectType, anIndex);
    QPolygon points;
    QVector<NodeState> states;
    QPoint centre;
    if (!region || !descr || !data || !contourValues(aContour, points, states, centre))
        return;
    region->setPoints(centre, points, states);
    region->setClosed(true);
    updateCanvas();

    VnParamKeyframeVector values = descr->createKeyframeVector();
    (void)setContourRecord(values, points, states, centre);
    if (data->isAnimated())
        values.setFrameNumber(qint64(theKernelData->getCurrentFrame()));
    pushBlocked(new CmdChangeObject(theObjectType, anIndex, values, false));
    region->setChanged(false);
    updateDisplayValue(region, theLastUsedValueName, true, true);
}
