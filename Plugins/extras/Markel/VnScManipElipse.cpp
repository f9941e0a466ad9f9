/*
 * Draws ellipses and rectangles on the image view and keeps them as kernel objects of one type,
 * the item's shape telling them apart (0 an ellipse, anything else a rectangle). A press makes a
 * VnScElipse that the tool owns in theDrawnObject; moves set its main axis and extent; the release
 * moves it into theScObjects and pushes one create command built from its values.
 * theRectangleMode, set by the two buttons' toggle slots, picks the cursor, the shape of a new
 * item and which button makeCurrent() clicks. Kernel values go back onto items through
 * setItemFromValues(), the inverse of setGeometryValues(): "pos" is the axis middle in frame
 * coordinates, "ep" the vector from it to the axis end, "h" the extent.
 */
#include "VnScManipElipse.h"

#include "EllipseParams.h"
#include "MarkelResources.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScElipse.h"
#include "VnViewGeometry.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

using VnViewGeometry::roundHalfUp;
using namespace EllipseParams;

namespace {

constexpr int kObjectFlags = 988;
// A scaled coordinate, rounded half up; kept within what the item can place.
int scaledCoordinate(int aValue, double aRatio)
{
    // The product is clamped before rounding, so it stays within plus or minus kMaxExtent; e.g. 7
    // at ratio 1.5 is 10.5, which rounds to 11.
    const double limit = VnScElipse::kMaxExtent;
    return roundHalfUp(std::clamp(aValue * aRatio, -limit, limit));
}

// The middle of an item's main axis, halves rounded up: the object's "pos" in canvas coordinates.
QPoint axisMiddle(const VnScElipse* anItem)
{
    const QPoint a = anItem->getAxisStart();
    const QPoint b = anItem->getAxisEnd();
    // Each coordinate is averaged and then rounded: an axis from (70, 60) to (131, 60) has its
    // middle at (100.5, 60), stored as (101, 60).
    return QPoint(roundHalfUp((a.x() + b.x()) / 2.0), roundHalfUp((a.y() + b.y()) / 2.0));
}

} // namespace

VnScManipElipse::VnScManipElipse(QObject* aParent) : VnScManipNotavo(EllipseObjectType, kObjectFlags, aParent)
{
    MarkelResources::init();
    // The hot spot (7, 24) marks the point in each pixmap where a press lands.
    theEllipseCursor = QCursor(QPixmap(QStringLiteral(":/EllipseCursor.png")), 7, 24);
    theRectangleCursor = QCursor(QPixmap(QStringLiteral(":/RectangleCursor.png")), 7, 24);
}

VnScManipElipse::~VnScManipElipse()
{
    // The QPointer is null when the tool bar took the button or the button has gone, and deleting
    // null does nothing.
    delete theOrphanRectangleButton.data();
    // An item being drawn belongs to nobody yet.
    delete theDrawnObject;
}

// --- set-up ----------------------------------------------------------------------------------------

void VnScManipElipse::initManipulator(QToolBar* aToolBar)
{
    // When the base set-up fails, the tool gets no rectangle button and no icons of its own.
    // "pos", "ep" and "h" interpolate between keyframes while the shape "sh" holds constant; the
    // last list names the values an item can show.
    if (!initNotavoTool(aToolBar,
                        {{kPos, QMetaType::QPoint, ParamDescr::KeyframeLinear},
                         {kEp, QMetaType::QPoint, ParamDescr::KeyframeLinear},
                         {kH, QMetaType::Double, ParamDescr::KeyframeLinear},
                         {kSh, QMetaType::Int, ParamDescr::KeyframeConstant}},
                        QStringLiteral(":/Ellipse.svg"), tr("Ellipse tool"),
                        tr("Tool for create ellipses on the image view"),
                        {tr("Width"), tr("Height"), tr("Length/Perim."), tr("Area"), tr("Angle")}))
        return;
    // theIcon is set by the base from the ellipse image above, so it serves as the ellipse icon.
    theEllipseIcon = theIcon;

    // Before the base's own toggle slot, which setScEditor() connects later: the mode must be set
    // when that slot takes the cursor.
    connect(theToolButton, &QToolButton::toggled, this, &VnScManipElipse::slotToolButtonToggled);
    theEllipseAutoIcon.addFile(QStringLiteral(":/Ellipse auto.svg"), QSize(), QIcon::Normal, QIcon::Off);
    theRectangleAutoIcon.addFile(QStringLiteral(":/Rectangle auto.svg"), QSize(), QIcon::Normal, QIcon::Off);

    // One pixel smaller than the main button.
    theRectangleButton = makeToolButton(35);
    connect(theRectangleButton, &QToolButton::toggled, this, &VnScManipElipse::slotToolButtonRToggled);
    theRectangleIcon.addFile(QStringLiteral(":/Rectangle.svg"), QSize(), QIcon::Normal, QIcon::Off);
    theRectangleButton->setIcon(theRectangleIcon);
    theRectangleButton->setAutoRaise(true);
    theRectangleButton->setToolTip(tr("Rectangle tool"));
    theRectangleButton->setWhatsThis(tr("Tool for create rectangles on the image view"));
    // Without a tool bar, the QPointer keeps the button so that the destructor can delete it.
    if (aToolBar)
        aToolBar->addWidget(theRectangleButton);
    else
        theOrphanRectangleButton = theRectangleButton;
}

QString VnScManipElipse::typeName() const
{
    return tr("ellipse or rectangle");
}

const QIcon& VnScManipElipse::getIconSet(const QString& aName)
{
    // Any name other than the translated "Ellipse" gets the rectangle icons; the auto-creation
    // icons below follow the same rule.
    return aName == tr("Ellipse") ? theEllipseIcon : theRectangleIcon;
}

const QIcon& VnScManipElipse::getAutoCreationIconSet(const QString& aName)
{
    return aName == tr("Ellipse") ? theEllipseAutoIcon : theRectangleAutoIcon;
}

QString VnScManipElipse::getObjectName(const VnScObject* anObject)
{
    const auto* item = dynamic_cast<const VnScElipse*>(anObject);
    // Items of other classes, or of another type, get no name from this tool.
    if (!item || item->rtti() != EllipseObjectType)
        return QString();
    return item->getShape() != 0 ? tr("Rectangle") : tr("Ellipse");
}

QString VnScManipElipse::getObjectName(int anIndex)
{
    const VnKernelObjectData* data = theKernelData->getObject(EllipseObjectType, anIndex);
    if (!data)
        return QString();
    // The name is read from the kernel's current shape value, so no item is needed.
    return currentValue(data, Shape).toUInt() != 0 ? tr("Rectangle") : tr("Ellipse");
}

const QCursor& VnScManipElipse::getCursor() const
{
    // Only mode 1 gives the rectangle cursor; 0 and any other value give the ellipse one.
    return theRectangleMode == 1 ? theRectangleCursor : theEllipseCursor;
}

// --- buttons ---------------------------------------------------------------------------------------

void VnScManipElipse::makeCurrent()
{
    // In rectangle mode the rectangle button is clicked, so its toggle slot runs the switch just
    // as a user click would; otherwise the base's makeCurrent() runs.
    if (theRectangleMode != 0 && theRectangleButton)
        theRectangleButton->animateClick();
    else
        VnScManipulator::makeCurrent();
}

void VnScManipElipse::slotToolButtonToggled(bool)
{
    // Any toggle of the main button, on or off, returns the tool to ellipse mode.
    theRectangleMode = 0;
}

void VnScManipElipse::slotToolButtonRToggled(bool aToggled)
{
    const int previousMode = theRectangleMode;
    // The mode is set before the switch, so the switch runs in rectangle mode.
    theRectangleMode = 1;
    // A switch refused because some tool grabs the mouse leaves the shape of the button still
    // checked for the next drawing.
    if (!switchByButton(theRectangleButton, aToggled) && aToggled && theScEditor)
        theRectangleMode = previousMode;
}

// --- shared helpers --------------------------------------------------------------------------------

double VnScManipElipse::calibrationStep(QString* aUnit, bool aForItem) const
{
    QString name;
    const VnCalibData calibration = theKernelData->getCurrentCalibData(name);
    // The unit is filled in only when a place for it is given.
    if (aUnit)
        *aUnit = calibration.theUnit;
    int width = theKernelData->getCurrentImageSize().width();
    if (aForItem) {
        // An item is measured on the image it is drawn over.
        const VnImage* image = theKernelData->getImage();
        // Without an image, or with a null one, the width is 0.
        width = image && !image->isNull() ? image->getWidth() : 0;
    }
    // By default the width is that of the current image size; for an item it is that of the image
    // under it.
    return VnScManipulator::calibrationStep(calibration.theScale, width, theKernelData->getCurrentZoom());
}

VnScObject* VnScManipElipse::newItem(const QString& aName)
{
    // Without an editor, the item is made with no canvas.
    return new VnScElipse(this, theScEditor ? theScEditor->getCanvas() : nullptr, aName, theScEditor);
}

VnScElipse* VnScManipElipse::createItem(int anIndex)
{
    return static_cast<VnScElipse*>(makeItem(anIndex));
}

void VnScManipElipse::placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin)
{
    // Items of another class are left unchanged.
    if (auto* item = dynamic_cast<VnScElipse*>(anItem))
        setItemFromValues(item, aValues, anOrigin);
}

void VnScManipElipse::setItemFromValues(VnScElipse* anItem, const VnParamKeyframeVector& aValues,
                                        const QPoint& anOrigin)
{
    const QPoint pos = valueAt(aValues, Pos).toPoint();
    const QPoint end = valueAt(aValues, End).toPoint();
    anItem->setShape(valueAt(aValues, Shape).toInt());
    // The axis runs from pos - ep to pos + ep, shifted by the origin into canvas coordinates: pos
    // (110, 65), ep (30, 0) and origin (10, 5) give an axis from (70, 60) to (130, 60).
    anItem->setAxisPoints(pos - end - anOrigin, pos + end - anOrigin, valueAt(aValues, Extent).toDouble());
}

bool VnScManipElipse::setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const
{
    const auto* item = dynamic_cast<const VnScElipse*>(anItem);
    // The answer is false for an item of another class; the centre used is the axis middle.
    return item && setGeometryValues(aValues, item, axisMiddle(item));
}

bool VnScManipElipse::setGeometryValues(VnParamKeyframeVector& aValues, const VnScElipse* anItem,
                                        const QPoint& aCentre) const
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    // Setting stops at the first value the descriptor refuses, and the answer is then false.
    // Adding the view origin undoes the shift in setItemFromValues(): with a view origin of (10,
    // 5), the axis above stores as pos (110, 65) and ep (30, 0) again.
    return descr && descr->setValue(aValues, kPos, aCentre + viewOrigin()) &&
           descr->setValue(aValues, kEp, anItem->getAxisEnd() - aCentre) &&
           descr->setValue(aValues, kH, anItem->getExtent());
}

// --- drawing ---------------------------------------------------------------------------------------

void VnScManipElipse::discardDrawnObject()
{
    if (!theDrawnObject)
        return;
    // The editor's current track is cleared first, so that it never points at the deleted item.
    if (theScEditor && theScEditor->getCurrentTrack() == theDrawnObject)
        theScEditor->setCurrentTrack(nullptr, false);
    delete theDrawnObject;
    // Cleared so that a later call, a release or the destructor finds nothing to delete.
    theDrawnObject = nullptr;
}

void VnScManipElipse::mousePressEvent(QMouseEvent* anEvent)
{
    // Without its own type the tool would write into objects of the tool that owns it.
    if (!theRegistered || !theScEditor || !theScEditor->getCanvas()) {
        anEvent->ignore();
        return;
    }
    // A press while a shape is still being drawn (another button) starts afresh.
    discardDrawnObject();
    // Every move measures the drag from this point.
    thePressPos = anEvent->position().toPoint();
    // The item stays outside theScObjects until the release, which takes nextIndex() again for its
    // name and map key.
    theDrawnObject = createItem(nextIndex());
    if (theRectangleMode == 1)
        theDrawnObject->setShape(1);
    // The axis has zero length and extent 1 until the first move.
    theDrawnObject->setAxisPoints(thePressPos, thePressPos, 1.0);
    theDrawnObject->setColor(VnAppSettings::theGridColor);
    makeCurrentItem(theDrawnObject);
    theDrawnObject->show();
    anEvent->accept();
}

void VnScManipElipse::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (!theDrawnObject) {
        anEvent->accept();
        return;
    }
    // Example: a press at (100, 50) with the pointer at (130, 70) gives offset (30, 20), so across
    // is 60 for an ellipse and 30 for a rectangle, and down is 20.
    const QPoint offset = anEvent->position().toPoint() - thePressPos;
    const bool ellipse = theDrawnObject->getShape() == 0;
    int across = std::abs(offset.x());
    if (ellipse)
        across *= 2;
    int down = std::abs(offset.y());
    // With Alt, both sizes take the larger one, which gives a circle or a square.
    if (anEvent->modifiers() & Qt::AltModifier)
        across = down = qMax(across, down);
    // An ellipse is centred on the press point horizontally and reaches the pointer on one side; a
    // rectangle spans from the press point to the pointer. Vertically both lie between the two.
    const double x = thePressPos.x();
    double x1 = 0.0;
    double x2 = 0.0;
    if (ellipse) {
        // In the example the ellipse's axis runs from x 70 to 130. With the pointer left of the
        // press, the start is the right end, so the axis end is always on the pointer's side.
        x1 = offset.x() >= 0 ? x - across / 2.0 : x + across / 2.0;
        x2 = offset.x() >= 0 ? x1 + across : x1 - across;
    } else {
        // In the example the rectangle's axis runs from x 100 to 130, always left to right.
        x1 = offset.x() >= 0 ? x : x - across;
        x2 = offset.x() >= 0 ? x + across : x;
    }
    // The axis lies halfway down the drag, 50 + 20 / 2 = 60 in the example, with "down" as the
    // full height.
    const double y = offset.y() >= 0 ? thePressPos.y() + down / 2.0 : thePressPos.y() - down / 2.0;
    // The int casts cut the coordinates to whole pixels.
    theDrawnObject->setAxisPoints(QPoint(int(x1), int(y)), QPoint(int(x2), int(y)), down);
    updateDisplayValue(theDrawnObject, theLastUsedValueName, false, true);
    anEvent->accept();
}

void VnScManipElipse::mouseReleaseEvent(QMouseEvent* anEvent)
{
    if (!theDrawnObject)
        return;
    VnScElipse* item = theDrawnObject;
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    // Only the main axis length is checked, so a flat shape with a long enough axis is kept.
    const double axis = std::hypot(double(item->getAxisEnd().x() - item->getAxisStart().x()),
                                   double(item->getAxisEnd().y() - item->getAxisStart().y()));
    // A click, or a drag too short for a shape, makes nothing.
    if (axis < VnScElipse::kMinAxisLength || !descr) {
        discardDrawnObject();
        return;
    }
    // The index is taken afresh at release and becomes both the item's name and its key in the
    // map.
    const int index = nextIndex();
    item->setName(QString::number(index));
    theScObjects.insert(index, item);
    // The map now holds the item, so discardDrawnObject() and the destructor must not delete it.
    theDrawnObject = nullptr;

    // The chain of settings stops at the first one the descriptor refuses; the object is created
    // with the values set up to that point.
    VnParamKeyframeVector values = descr->createKeyframeVector();
    (void)(descr->setValue(values, kVis, true) && descr->setValue(values, kCol, VnAppSettings::theGridColor) &&
           descr->setValue(values, kDispv, theLastUsedValueName) && setGeometryValues(values, item, axisMiddle(item)) &&
           descr->setValue(values, kSh, item->getShape()));
    // A drawn object is static: the values hold at every frame until it is animated.
    pushBlocked(
        new CmdCreateObject(EllipseObjectType, index, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
    updateDisplayValue(item, theLastUsedValueName, true, true);
    anEvent->accept();
}

// --- items from kernel values ----------------------------------------------------------------------

void VnScManipElipse::recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool anAll)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    if (!descr)
        return;
    // Labels are updated only for the frame on show or for the default values, not for any other
    // frame asked for.
    const bool labelsDue =
        aFrame == qint64(theKernelData->getCurrentFrame()) || aFrame == VnParamKeyframe::DefaultFrame;
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        const VnKernelObjectData* data = theKernelData->getObject(EllipseObjectType, it.key());
        auto* item = dynamic_cast<VnScElipse*>(it.value());
        // Unless anAll is set, only animated objects are placed again, since a static object's
        // values hold at every frame.
        if (!data || !item || !(anAll || data->isAnimated()))
            continue;
        const VnParamKeyframeVector values = data->getKeyframesAt(aFrame);
        setItemFromValues(item, values, anOrigin);
        // The item has just taken the frame's values and measures as the object does; asking the
        // item spares looking the object up again for every label.
        if (labelsDue)
            updateDisplayValue(item, valueAt(values, ValueName).toString(), false, false);
    }
    // The canvas is updated once, after all items are placed.
    updateCanvas();
}

void VnScManipElipse::scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                                    double aFactor) const
{
    const VnKernelObjectDataDescr* descr = descriptor();
    const QPoint pos = valueAt(aDefaults, Pos).toPoint();
    const QPoint end = valueAt(aDefaults, End).toPoint();
    // Positions and the axis vector are scaled from the default values and clamped; e.g. "ep" (30,
    // 0) at factor 1.5 becomes (45, 0).
    descr->setValue(aScaled, kPos, QPoint(scaledCoordinate(pos.x(), aFactor), scaledCoordinate(pos.y(), aFactor)));
    descr->setValue(aScaled, kEp, QPoint(scaledCoordinate(end.x(), aFactor), scaledCoordinate(end.y(), aFactor)));
    // The extent is scaled with neither clamping nor rounding.
    descr->setValue(aScaled, kH, valueAt(aDefaults, Extent).toDouble() * aFactor);
}

// --- stored objects --------------------------------------------------------------------------------

QString VnScManipElipse::checkStoredValues(const VnKernelObjectDataDescr& aDescr,
                                           const VnKernelObjectData& anObject) const
{
    ParamDescr extent;
    // The keyframes of "h" are found through its index in the descriptor.
    aDescr.getParamDescr(kH, extent);
    for (const VnParamKeyframe& keyframe : anObject.getAnimationKeyframes(int(extent.theIndex))) {
        // Null keyframes carry no value to check.
        if (keyframe.isNull())
            continue;
        const double h = keyframe.getValue().toDouble();
        // NaN, an infinite value, a negative one such as -3, or one above kMaxExtent rejects the
        // object; only "h" is checked here.
        if (!std::isfinite(h) || h < 0.0 || h > VnScElipse::kMaxExtent)
            return tr("the extent \"h\" is %1, not a size from 0 to %2")
                .arg(keyframe.getValue().toString())
                .arg(VnScElipse::kMaxExtent, 0, 'f', 0);
    }
    // An empty string means nothing was found wrong.
    return QString();
}
