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
    const double limit = VnScElipse::kMaxExtent;
    return roundHalfUp(std::clamp(aValue * aRatio, -limit, limit));
}

// The middle of an item's main axis, halves rounded up: the object's "pos" in canvas coordinates.
QPoint axisMiddle(const VnScElipse* anItem)
{
    const QPoint a = anItem->getAxisStart();
    const QPoint b = anItem->getAxisEnd();
    return QPoint(roundHalfUp((a.x() + b.x()) / 2.0), roundHalfUp((a.y() + b.y()) / 2.0));
}

} // namespace

VnScManipElipse::VnScManipElipse(QObject* aParent) : VnScManipulator(aParent)
{
    MarkelResources::init();
    theEllipseCursor = QCursor(QPixmap(QStringLiteral(":/EllipseCursor.png")), 7, 24);
    theRectangleCursor = QCursor(QPixmap(QStringLiteral(":/RectangleCursor.png")), 7, 24);
    theObjectType = EllipseObjectType;
}

VnScManipElipse::~VnScManipElipse()
{
    delete theOrphanRectangleButton.data();
    // An item being drawn belongs to nobody yet; an item that never reached a canvas has no
    // other owner either. Items on a canvas go with it.
    delete theDrawnObject;
    for (VnScObject* item : std::as_const(theScObjects)) {
        if (item && !item->scene())
            delete item;
    }
}

// --- set-up ----------------------------------------------------------------------------------------

void VnScManipElipse::initManipulator(QToolBar* aToolBar)
{
    VnScManipulator::initManipulator(aToolBar);
    theRegistered = theKernelData->registerObjectType(this, EllipseObjectType);
    if (!theRegistered)
        return;
    auto descriptor = std::make_unique<VnKernelObjectDataDescr>(EllipseObjectType, int(Count));
    descriptor->addParamDescr(Visible, kVis, QMetaType::Bool, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(Color, kCol, QMetaType::QColor, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(ValueName, kDispv, QMetaType::QString, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(Pos, kPos, QMetaType::QPoint, ParamDescr::KeyframeLinear);
    descriptor->addParamDescr(End, kEp, QMetaType::QPoint, ParamDescr::KeyframeLinear);
    descriptor->addParamDescr(Extent, kH, QMetaType::Double, ParamDescr::KeyframeLinear);
    descriptor->addParamDescr(Shape, kSh, QMetaType::Int, ParamDescr::KeyframeConstant);
    theRegistered = theKernelData->registerDataDescriptor(descriptor.get(), EllipseObjectType);
    if (!theRegistered)
        return;
    // The store keeps the descriptor for the rest of the process.
    descriptor.release();

    VnSFSignalCenter* center = theSignalCenter;
    connect(center, &VnSFSignalCenter::signalCalibrationChanged, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnScManipulator::slotObjectShowInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShowValue, this, &VnScManipulator::slotObjectShowValueInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipulator::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectColorChanged, this,
            &VnScManipulator::slotObjectColorChangedInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyPlayout, this, &VnScManipElipse::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnScManipElipse::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentResChangedByCamera, this,
            &VnScManipElipse::slotCurrentResChangedByCameraInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentView, this, &VnScManipulator::slotCurrentViewInKernel);
    // Before the base's own toggle slot, which setScEditor() connects later: the mode must be set
    // when that slot takes the cursor.
    connect(theToolButton, &QToolButton::toggled, this, &VnScManipElipse::slotToolButtonToggled);
    connect(center, &VnSFSignalCenter::signalObjectCreated, this, &VnScManipElipse::slotObjectCreatedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnScManipElipse::slotObjectChangedInKernel);

    theEllipseIcon.addFile(QStringLiteral(":/Ellipse.svg"), QSize(), QIcon::Normal, QIcon::Off);
    theToolButton->setIcon(theEllipseIcon);
    theToolButton->setAutoRaise(true);
    theToolButton->setToolTip(tr("Ellipse tool"));
    theToolButton->setWhatsThis(tr("Tool for create ellipses on the image view"));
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
    if (aToolBar)
        aToolBar->addWidget(theRectangleButton);
    else
        theOrphanRectangleButton = theRectangleButton;

    theValueNames << tr("Width") << tr("Height") << tr("Length/Perim.") << tr("Area") << tr("Angle");
}

void VnScManipElipse::setScEditor(VnScEditor* anEditor)
{
    VnScManipulator::setScEditor(anEditor);
    if (anEditor)
        connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &VnScManipElipse::slotCanvasObjectChanged,
                Qt::UniqueConnection);
}

int VnScManipElipse::getScObjectFlags(VnScObject*)
{
    return kObjectFlags;
}

const QIcon& VnScManipElipse::getIconSet(const QString& aName)
{
    return aName == tr("Ellipse") ? theEllipseIcon : theRectangleIcon;
}

const QIcon& VnScManipElipse::getAutoCreationIconSet(const QString& aName)
{
    return aName == tr("Ellipse") ? theEllipseAutoIcon : theRectangleAutoIcon;
}

QString VnScManipElipse::getObjectName(const VnScObject* anObject)
{
    const auto* item = dynamic_cast<const VnScElipse*>(anObject);
    if (!item || item->rtti() != EllipseObjectType)
        return QString();
    return item->getShape() != 0 ? tr("Rectangle") : tr("Ellipse");
}

QString VnScManipElipse::getObjectName(int anIndex)
{
    const VnKernelObjectData* data = theKernelData->getObject(EllipseObjectType, anIndex);
    if (!data)
        return QString();
    return currentValue(data, Shape).toUInt() != 0 ? tr("Rectangle") : tr("Ellipse");
}

const QCursor& VnScManipElipse::getCursor() const
{
    return theRectangleMode == 1 ? theRectangleCursor : theEllipseCursor;
}

// --- buttons ---------------------------------------------------------------------------------------

void VnScManipElipse::makeCurrent()
{
    if (theRectangleMode != 0 && theRectangleButton)
        theRectangleButton->animateClick();
    else
        VnScManipulator::makeCurrent();
}

void VnScManipElipse::slotToolButtonToggled(bool)
{
    theRectangleMode = 0;
}

void VnScManipElipse::slotToolButtonRToggled(bool aToggled)
{
    const int previousMode = theRectangleMode;
    theRectangleMode = 1;
    // A switch refused because some tool grabs the mouse leaves the shape of the button still
    // checked for the next drawing.
    if (!switchByButton(theRectangleButton, aToggled) && aToggled && theScEditor)
        theRectangleMode = previousMode;
}

// --- shared helpers --------------------------------------------------------------------------------

QPoint VnScManipElipse::viewOrigin() const
{
    const VnImage* image = theKernelData->getImage();
    if (!image || image->isNull())
        return QPoint();
    // A viewport reaching out of the image is clipped to it; one wholly outside leaves an empty
    // region, and the whole image counts.
    const QRect roi = image->getQRoi();
    return roi.isEmpty() ? QPoint() : roi.topLeft();
}

int VnScManipElipse::nextIndex() const
{
    int largest = 0;
    if (!theScObjects.isEmpty())
        largest = qMax(0, theScObjects.lastKey());
    return largest + 1;
}

double VnScManipElipse::calibrationStep(QString* aUnit, bool aForItem) const
{
    QString name;
    const VnCalibData calibration = theKernelData->getCurrentCalibData(name);
    if (aUnit)
        *aUnit = calibration.theUnit;
    int width = theKernelData->getCurrentImageSize().width();
    if (aForItem) {
        // An item is measured on the image it is drawn over.
        const VnImage* image = theKernelData->getImage();
        width = image && !image->isNull() ? image->getWidth() : 0;
    }
    return VnScManipulator::calibrationStep(calibration.theScale, width, theKernelData->getCurrentZoom());
}

VnScElipse* VnScManipElipse::createItem(int anIndex)
{
    auto* item =
        new VnScElipse(this, theScEditor ? theScEditor->getCanvas() : nullptr, QString::number(anIndex), theScEditor);
    QString unit;
    const double step = calibrationStep(&unit);
    item->setStep(step, unit);
    if (theScEditor)
        item->adjustScale(theScEditor->worldMatrix());
    return item;
}

void VnScManipElipse::setItemFromValues(VnScElipse* anItem, const VnParamKeyframeVector& aValues,
                                        const QPoint& anOrigin)
{
    const QPoint pos = valueAt(aValues, Pos).toPoint();
    const QPoint end = valueAt(aValues, End).toPoint();
    anItem->setShape(valueAt(aValues, Shape).toInt());
    anItem->setAxisPoints(pos - end - anOrigin, pos + end - anOrigin, valueAt(aValues, Extent).toDouble());
}

bool VnScManipElipse::setGeometryValues(VnParamKeyframeVector& aValues, const VnScElipse* anItem, const QPoint& aCentre)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    return descr && descr->setValue(aValues, kPos, aCentre + viewOrigin()) &&
           descr->setValue(aValues, kEp, anItem->getAxisEnd() - aCentre) &&
           descr->setValue(aValues, kH, anItem->getExtent());
}

// --- drawing ---------------------------------------------------------------------------------------

void VnScManipElipse::discardDrawnObject()
{
    if (!theDrawnObject)
        return;
    if (theScEditor && theScEditor->getCurrentTrack() == theDrawnObject)
        theScEditor->setCurrentTrack(nullptr, false);
    delete theDrawnObject;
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
    thePressPos = anEvent->position().toPoint();
    theDrawnObject = createItem(nextIndex());
    if (theRectangleMode == 1)
        theDrawnObject->setShape(1);
    theDrawnObject->setAxisPoints(thePressPos, thePressPos, 1.0);
    theDrawnObject->setColor(VnAppSettings::theGridColor);
    if (VnScObject* current = theScEditor->getCurrentTrack())
        current->setActive(false);
    theScEditor->setCurrentTrack(theDrawnObject, false);
    theDrawnObject->setActive(true);
    theDrawnObject->show();
    anEvent->accept();
}

void VnScManipElipse::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (!theDrawnObject) {
        anEvent->accept();
        return;
    }
    const QPoint offset = anEvent->position().toPoint() - thePressPos;
    const bool ellipse = theDrawnObject->getShape() == 0;
    int across = std::abs(offset.x());
    if (ellipse)
        across *= 2;
    int down = std::abs(offset.y());
    if (anEvent->modifiers() & Qt::AltModifier)
        across = down = qMax(across, down);
    // An ellipse is centred on the press point horizontally and reaches the pointer on one side; a
    // rectangle spans from the press point to the pointer. Vertically both lie between the two.
    const double x = thePressPos.x();
    double x1 = 0.0;
    double x2 = 0.0;
    if (ellipse) {
        x1 = offset.x() >= 0 ? x - across / 2.0 : x + across / 2.0;
        x2 = offset.x() >= 0 ? x1 + across : x1 - across;
    } else {
        x1 = offset.x() >= 0 ? x : x - across;
        x2 = offset.x() >= 0 ? x + across : x;
    }
    const double y = offset.y() >= 0 ? thePressPos.y() + down / 2.0 : thePressPos.y() - down / 2.0;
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
    const double axis = std::hypot(double(item->getAxisEnd().x() - item->getAxisStart().x()),
                                   double(item->getAxisEnd().y() - item->getAxisStart().y()));
    // A click, or a drag too short for a shape, makes nothing.
    if (axis < VnScElipse::kMinAxisLength || !descr) {
        discardDrawnObject();
        return;
    }
    const int index = nextIndex();
    item->setName(QString::number(index));
    theScObjects.insert(index, item);
    theDrawnObject = nullptr;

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

// --- editing ---------------------------------------------------------------------------------------

void VnScManipElipse::slotCanvasObjectChanged(VnScObject* anObject)
{
    if (!anObject || anObject->rtti() != EllipseObjectType)
        return;
    const int index = getObjectIdx(anObject);
    auto* item = dynamic_cast<VnScElipse*>(anObject);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    const VnKernelObjectData* data = theKernelData->getObject(EllipseObjectType, index);
    if (index < 0 || !item || !descr || !data)
        return;
    const QString valueName = currentValue(data, ValueName).toString();
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // Visibility and shape stay as they are.
    (void)(descr->setValue(values, kCol, item->getColor()) && descr->setValue(values, kDispv, valueName) &&
           setGeometryValues(values, item, axisMiddle(item)));
    // An animated object gets key frames where it is shown; a static one new values.
    if (data->isAnimated())
        values.setFrameNumber(qint64(theKernelData->getCurrentFrame()));
    pushBlocked(new CmdChangeObject(EllipseObjectType, index, values, false));
    updateDisplayValue(item, valueName, true, true);
}

// --- items from kernel values ----------------------------------------------------------------------

void VnScManipElipse::slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    if (slotsBlocked() || aType != EllipseObjectType || theScObjects.contains(anIdx) || !aData)
        return;
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    if (!descr)
        return;
    const VnParamKeyframeVector values = aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    VnScElipse* item = createItem(anIdx);
    setItemFromValues(item, values, viewOrigin());
    item->setColor(valueAt(values, Color).value<QColor>());
    // An object comes back (a creation redone, a removal undone) as it was: hidden ones hidden,
    // with their displayed value.
    item->setVisible(valueAt(values, Visible).toBool());
    theScObjects.insert(anIdx, item);
    updateDisplayValue(item, valueAt(values, ValueName).toString(), true, false);
    updateCanvas();
}

void VnScManipElipse::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    if (slotsBlocked() || aType != EllipseObjectType || !aData)
        return;
    auto* item = dynamic_cast<VnScElipse*>(theScObjects.value(anIdx, nullptr));
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    if (!item || !descr)
        return;
    const VnParamKeyframeVector values = aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    setItemFromValues(item, values, viewOrigin());
    updateDisplayValue(item, valueAt(values, ValueName).toString(), true, true);
}

void VnScManipElipse::recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool anAll)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    if (!descr)
        return;
    const bool labelsDue =
        aFrame == qint64(theKernelData->getCurrentFrame()) || aFrame == VnParamKeyframe::DefaultFrame;
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        const VnKernelObjectData* data = theKernelData->getObject(EllipseObjectType, it.key());
        auto* item = dynamic_cast<VnScElipse*>(it.value());
        if (!data || !item || !(anAll || data->isAnimated()))
            continue;
        const VnParamKeyframeVector values = data->getKeyframesAt(aFrame);
        setItemFromValues(item, values, anOrigin);
        // The item has just taken the frame's values and measures as the object does; asking the
        // item spares looking the object up again for every label.
        if (labelsDue)
            updateDisplayValue(item, valueAt(values, ValueName).toString(), false, false);
    }
    updateCanvas();
}

void VnScManipElipse::slotFrameReadyStopInKernel(Int64 aFrame)
{
    if (slotsBlocked())
        return;
    // With an animated viewport the origin moves with the frames: every item follows it.
    recreateCanvasObjects(viewOrigin(), aFrame, theCurrentViewAnimated);
}

void VnScManipElipse::slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize)
{
    // Without two real widths there is no ratio: the objects stay as they are.
    if (anOldSize.width() <= 0 || aNewSize.width() <= 0)
        return;
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    if (!descr)
        return;
    const double ratio = double(aNewSize.width()) / double(anOldSize.width());
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        VnKernelObjectData* data = theKernelData->getObject(EllipseObjectType, it.key());
        if (!data)
            continue;
        const VnParamKeyframeVector defaults = data->getDefaultKeyframes();
        const QPoint pos = valueAt(defaults, Pos).toPoint();
        const QPoint end = valueAt(defaults, End).toPoint();
        VnParamKeyframeVector scaled = descr->createKeyframeVector();
        descr->setValue(scaled, kPos, QPoint(scaledCoordinate(pos.x(), ratio), scaledCoordinate(pos.y(), ratio)));
        descr->setValue(scaled, kEp, QPoint(scaledCoordinate(end.x(), ratio), scaledCoordinate(end.y(), ratio)));
        descr->setValue(scaled, kH, valueAt(defaults, Extent).toDouble() * ratio);
        // Not an edit of the user's but the same objects in the camera's new pixels: no undo step,
        // no signal. The frame pipeline's workers read only mask objects, never these.
        data->update(scaled);
    }
    recreateCanvasObjects(viewOrigin(), VnParamKeyframe::DefaultFrame, true);
}

// --- stored objects --------------------------------------------------------------------------------

QString VnScManipElipse::checkStoredObject(const VnKernelObjectDataDescr& aDescr, const VnKernelObjectData& anObject)
{
    for (auto it = aDescr.getParams().cbegin(); it != aDescr.getParams().cend(); ++it) {
        const QList<VnParamKeyframe>& keyframes = anObject.getAnimationKeyframes(int(it.value().theIndex));
        if (keyframes.isEmpty() || keyframes.first().isNull() ||
            VnParamKeyframe::isNullValue(keyframes.first().getValue()))
            return tr("the value \"%1\" is missing").arg(it.key());
    }
    ParamDescr extent;
    aDescr.getParamDescr(kH, extent);
    for (const VnParamKeyframe& keyframe : anObject.getAnimationKeyframes(int(extent.theIndex))) {
        if (keyframe.isNull())
            continue;
        const double h = keyframe.getValue().toDouble();
        if (!std::isfinite(h) || h < 0.0 || h > VnScElipse::kMaxExtent)
            return tr("the extent \"h\" is %1, not a size from 0 to %2")
                .arg(keyframe.getValue().toString())
                .arg(VnScElipse::kMaxExtent, 0, 'f', 0);
    }
    return QString();
}

void VnScManipElipse::constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(EllipseObjectType);
    if (!descr)
        return;
    int storedIndex = 0;
    std::unique_ptr<VnKernelObjectData> data(descr->createObjectDataFromXML(anElement, storedIndex, aProgress));
    const QString damage = checkStoredObject(*descr, *data);
    if (!damage.isEmpty()) {
        VnAppError error;
        error.setError(VnAppError::CatGeneral, 0, 0, nullptr, QStringLiteral("constructDataObject()"),
                       QStringLiteral("VnScManipElipse"),
                       tr("Stored ellipse or rectangle %1 not loaded: %2.").arg(storedIndex).arg(damage));
        return;
    }
    const int index = nextIndex();
    const VnParamKeyframeVector defaults = data->getDefaultKeyframes();
    VnScElipse* item = createItem(index);
    setItemFromValues(item, defaults, viewOrigin());
    item->setColor(valueAt(defaults, Color).value<QColor>());
    item->setVisible(valueAt(defaults, Visible).toBool());
    theScObjects.insert(index, item);
    pushBlocked(new CmdCreateObject(EllipseObjectType, index, data.release()));
    updateDisplayValue(item, valueAt(defaults, ValueName).toString(), true, false);
    updateCanvas();
}
