/*
 * Ties one annotation object type to the kernel. initNotavoTool registers the type and its
 * descriptor (visibility, colour and displayed value name, then the type's own parameters) and
 * connects the kernel's signals, so it must run before the other members are of use. Canvas items
 * live in theScObjects under their kernel index. Canvas edits go to the kernel as commands through
 * pushBlocked, and kernel signals, frame changes and camera resolution changes come back to the
 * items through placeItem and updateDisplayValue; geometry is written by setGeometryValues and
 * rescaled by scaleGeometry.
 */
#include "VnScManipNotavo.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScObject.h"
#include "VnViewGeometry.h"

#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

VnScManipNotavo::VnScManipNotavo(int anObjectType, int anObjectFlags, QObject* aParent)
    : VnScManipulator(aParent), theObjectFlags(anObjectFlags)
{
    theObjectType = anObjectType;
}

VnScManipNotavo::~VnScManipNotavo()
{
    delete theCurrent;
    for (VnScObject* item : std::as_const(theScObjects)) {
        if (item && !item->scene())
            delete item;
    }
}

// --- set-up ----------------------------------------------------------------------------------------

bool VnScManipNotavo::initNotavoTool(QToolBar* aToolBar, const QList<Param>& anOwnParams, const QString& anIconFile,
                                     const QString& aToolTip, const QString& aWhatsThis, const QStringList& aValueNames)
{
    VnScManipulator::initManipulator(aToolBar);
    // A failed registration returns false before any descriptor is built or any signal connected,
    // and the button gets no icon.
    theRegistered = theKernelData->registerObjectType(this, theObjectType);
    if (!theRegistered)
        return false;
    // The three shared parameters come first, then the own ones numbered from FirstOwnParam in
    // list order, FirstOwnParam + n parameters in all.
    auto descr = std::make_unique<VnKernelObjectDataDescr>(theObjectType, int(FirstOwnParam + anOwnParams.size()));
    descr->addParamDescr(VisibleParam, QStringLiteral("vis"), QMetaType::Bool, ParamDescr::KeyframeConstant);
    descr->addParamDescr(ColorParam, QStringLiteral("col"), QMetaType::QColor, ParamDescr::KeyframeConstant);
    descr->addParamDescr(ValueNameParam, QStringLiteral("dispv"), QMetaType::QString, ParamDescr::KeyframeConstant);
    uint index = FirstOwnParam;
    for (const Param& param : anOwnParams)
        descr->addParamDescr(index++, param.theName, param.theType, param.theKind);
    // Until the store takes the descriptor the unique_ptr owns it, so a refused registration
    // deletes it on return.
    theRegistered = theKernelData->registerDataDescriptor(descr.get(), theObjectType);
    if (!theRegistered)
        return false;
    // The store keeps the descriptor for the rest of the process.
    descr.release();

    VnSFSignalCenter* center = theSignalCenter;
    connect(center, &VnSFSignalCenter::signalCalibrationChanged, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnScManipulator::slotObjectShowInKernel);
    // The pointer tool's choice of the displayed value comes back this way on undo and redo.
    connect(center, &VnSFSignalCenter::signalObjectShowValue, this, &VnScManipulator::slotObjectShowValueInKernel);
    connect(center, &VnSFSignalCenter::signalObjectCreated, this, &VnScManipNotavo::slotObjectCreatedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipulator::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnScManipNotavo::slotObjectChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectColorChanged, this,
            &VnScManipulator::slotObjectColorChangedInKernel);
    // A stopped frame and a frame during playout are handled alike.
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnScManipNotavo::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyPlayout, this, &VnScManipNotavo::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentResChangedByCamera, this,
            &VnScManipNotavo::slotCurrentResChangedByCameraInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentView, this, &VnScManipulator::slotCurrentViewInKernel);

    theIcon.addFile(anIconFile, QSize(), QIcon::Normal, QIcon::Off);
    theToolButton->setIcon(theIcon);
    theToolButton->setAutoRaise(true);
    theToolButton->setToolTip(aToolTip);
    theToolButton->setWhatsThis(aWhatsThis);
    theValueNames << aValueNames;
    return true;
}

void VnScManipNotavo::setScEditor(VnScEditor* anEditor)
{
    VnScManipulator::setScEditor(anEditor);
    // UniqueConnection keeps a second call with the same editor from connecting the slot twice.
    if (anEditor)
        connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &VnScManipNotavo::slotCanvasObjectChanged,
                Qt::UniqueConnection);
}

int VnScManipNotavo::getScObjectFlags(VnScObject*)
{
    return theObjectFlags;
}

QStringList VnScManipNotavo::getObjectTypeNames()
{
    // Every item and every index share the one type name, whatever the argument.
    return QStringList{typeName()};
}

const QIcon& VnScManipNotavo::getIconSet(const QString&)
{
    return theIcon;
}

QString VnScManipNotavo::getObjectName(const VnScObject*)
{
    return typeName();
}

QString VnScManipNotavo::getObjectName(int)
{
    return typeName();
}

// --- shared helpers --------------------------------------------------------------------------------

const VnKernelObjectDataDescr* VnScManipNotavo::descriptor() const
{
    return theKernelData->getDataDescriptor(theObjectType);
}

QPoint VnScManipNotavo::viewOrigin() const
{
    const VnImage* image = theKernelData->getImage();
    if (!image || image->isNull())
        return QPoint();
    // A viewport reaching out of the image is clipped to it; one wholly outside leaves an empty
    // region, and the whole image counts.
    const QRect roi = image->getQRoi();
    return roi.isEmpty() ? QPoint() : roi.topLeft();
}

double VnScManipNotavo::calibrationStep(QString* aUnit) const
{
    QString name;
    const VnCalibData calibration = theKernelData->getCurrentCalibData(name);
    if (aUnit)
        *aUnit = calibration.theUnit;
    // The step comes from the current calibration's scale and the current image width and zoom;
    // the calibration's name is read and dropped.
    return VnScManipulator::calibrationStep(calibration.theScale, theKernelData->getCurrentImageSize().width(),
                                            theKernelData->getCurrentZoom());
}

VnScObject* VnScManipNotavo::makeItem(int anIndex)
{
    // The item's name is its index as text, so 7 gives "7". It takes the calibration step and the
    // editor's present zoom at once, so a new item matches the ones already shown.
    VnScObject* item = newItem(QString::number(anIndex));
    QString unit;
    const double step = calibrationStep(&unit);
    item->setStep(step, unit);
    if (theScEditor)
        item->adjustScale(theScEditor->worldMatrix());
    return item;
}

QVariant VnScManipNotavo::valueAt(const VnParamKeyframeVector& aValues, int anIndex)
{
    // An index out of range or a null key frame gives an invalid QVariant, which the callers turn
    // into an invalid colour, false (hidden) or an empty name.
    if (anIndex < 0 || uint(anIndex) >= aValues.getSize() || aValues[uint(anIndex)].isNull())
        return QVariant();
    return aValues[uint(anIndex)].getValue();
}

bool VnScManipNotavo::noValuesFor(const QStringList& aNames, const VnKernelObjectData* anObject,
                                  QList<QVariant>& aValues, QStringList& aUnits)
{
    // The lists are filled only for no names, a single empty name or a missing object; otherwise
    // the method returns false and leaves both lists untouched. For example, two names and no
    // object give two empty values and two empty units.
    if (!aNames.isEmpty() && !(aNames.size() == 1 && aNames.first().isEmpty()) && anObject)
        return false;
    for (qsizetype i = 0; i < qMax<qsizetype>(1, aNames.size()); ++i) {
        aValues << QVariant();
        aUnits << QString();
    }
    return true;
}

QList<double> VnScManipNotavo::motionAlong(const QList<QPoint>& aPositions, bool aWay, double aDivisor)
{
    QList<double> motion;
    motion.reserve(aPositions.size());
    double way = 0.0;
    for (qsizetype i = 0; i < aPositions.size(); ++i) {
        // The position is the displacement from the first key frame, not from the one before.
        const QPoint from = aWay && i > 0 ? aPositions[i - 1] : aPositions.value(0);
        const double dx = double(aPositions[i].x()) - from.x();
        const double dy = double(aPositions[i].y()) - from.y();
        const double step = std::sqrt(dx * dx + dy * dy);
        // Positions (0, 0), (3, 4) and (6, 0) give a way of 0, 5, 10 and a displacement of 0, 5,
        // 6, each then divided by aDivisor.
        way = aWay ? way + step : step;
        motion << way / aDivisor;
    }
    return motion;
}

QPoint VnScManipNotavo::scaledPoint(const QPoint& aPoint, double aFactor)
{
    const double limit = kMaxCoordinate;
    // Clamping before rounding keeps the product within int's range. (3, 5) at factor 1.5 gives
    // (4.5, 7.5), which rounds half up to (5, 8).
    return QPoint(VnViewGeometry::roundHalfUp(std::clamp(aPoint.x() * aFactor, -limit, limit)),
                  VnViewGeometry::roundHalfUp(std::clamp(aPoint.y() * aFactor, -limit, limit)));
}

void VnScManipNotavo::createObjectFromItem(VnScObject* anItem, int anIndex)
{
    // Uses the value name chosen last.
    createObjectFromItem(anItem, anIndex, theLastUsedValueName);
}

void VnScManipNotavo::createObjectFromItem(VnScObject* anItem, int anIndex, const QString& aValueName)
{
    const VnKernelObjectDataDescr* descr = descriptor();
    // Without a descriptor the item is not stored and no object is made.
    if (!descr)
        return;
    theScObjects.insert(anIndex, anItem);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // A value that cannot be set leaves the later ones empty; the object is made all the same.
    (void)(setGeometryValues(values, anItem) && descr->setValue(values, QStringLiteral("dispv"), aValueName) &&
           descr->setValue(values, QStringLiteral("col"), VnAppSettings::theGridColor) &&
           descr->setValue(values, QStringLiteral("vis"), true));
    // The kernel's signal of the new object finds the item already in place.
    pushBlocked(
        new CmdCreateObject(theObjectType, anIndex, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
    updateDisplayValue(anItem, aValueName, true, true);
}

// --- edits -----------------------------------------------------------------------------------------

void VnScManipNotavo::slotCanvasObjectChanged(VnScObject* anObject)
{
    if (!anObject || anObject->rtti() != theObjectType)
        return;
    const int index = getObjectIdx(anObject);
    const VnKernelObjectDataDescr* descr = descriptor();
    const VnKernelObjectData* data = theKernelData->getObject(theObjectType, index);
    // A missing index, descriptor or object ends the edit without a command.
    if (index < 0 || !descr || !data)
        return;
    // The displayed value name is read from the kernel and written back unchanged; only the
    // geometry and colour come from the item.
    const QString valueName = currentValue(data, ValueNameParam).toString();
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // Visibility stays as it is: an empty value changes nothing.
    (void)(setGeometryValues(values, anObject) &&
           descr->setValue(values, QStringLiteral("col"), anObject->getColor()) &&
           descr->setValue(values, QStringLiteral("dispv"), valueName));
    // An animated object gets a key frame where it is shown; a static one new values.
    if (data->isAnimated())
        values.setFrameNumber(qint64(theKernelData->getCurrentFrame()));
    pushBlocked(new CmdChangeObject(theObjectType, index, values, false));
    updateDisplayValue(anObject, valueName, true, true);
}

// --- from the kernel to the canvas -----------------------------------------------------------------

void VnScManipNotavo::slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    // An index already in the map means the item came from this manipulator's own creation, which
    // stored it before pushing the command.
    if (slotsBlocked() || aType != theObjectType || theScObjects.contains(anIdx) || !aData)
        return;
    const VnParamKeyframeVector values = aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    VnScObject* item = makeItem(anIdx);
    placeItem(item, values, viewOrigin());
    item->setColor(valueAt(values, ColorParam).value<QColor>());
    // An object comes back (a creation redone, a removal undone) as it was: hidden ones hidden,
    // with their displayed value.
    item->setVisible(valueAt(values, VisibleParam).toBool());
    theScObjects.insert(anIdx, item);
    updateDisplayValue(item, valueAt(values, ValueNameParam).toString(), true, false);
    updateCanvas();
}

void VnScManipNotavo::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    if (slotsBlocked() || aType != theObjectType || !aData)
        return;
    VnScObject* item = theScObjects.value(anIdx, nullptr);
    if (!item)
        return;
    const VnParamKeyframeVector values = aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    placeItem(item, values, viewOrigin());
    updateDisplayValue(item, valueAt(values, ValueNameParam).toString(), true, true);
}

void VnScManipNotavo::recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool aForce)
{
    // Labels are refreshed only when the frame shown is the current one or the default one.
    const bool labelsDue =
        aFrame == qint64(theKernelData->getCurrentFrame()) || aFrame == VnParamKeyframe::DefaultFrame;
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        const VnKernelObjectData* data = theKernelData->getObject(theObjectType, it.key());
        // Without aForce only animated objects are placed again; static ones look the same in
        // every frame.
        if (!data || !it.value() || !(aForce || data->isAnimated()))
            continue;
        const VnParamKeyframeVector values = data->getKeyframesAt(aFrame);
        placeItem(it.value(), values, anOrigin);
        if (labelsDue)
            updateDisplayValue(it.value(), valueAt(values, ValueNameParam).toString(), true, false);
    }
    updateCanvas();
}

void VnScManipNotavo::slotFrameReadyStopInKernel(Int64 aFrame)
{
    if (slotsBlocked())
        return;
    // With an animated viewport the origin moves with the frames: every item follows it.
    recreateCanvasObjects(viewOrigin(), aFrame, theCurrentViewAnimated);
}

void VnScManipNotavo::slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize)
{
    // Without two real widths there is no ratio (from width 0 it would be infinite): the objects
    // stay as they are.
    if (anOldSize.width() <= 0 || aNewSize.width() <= 0)
        return;
    const VnKernelObjectDataDescr* descr = descriptor();
    if (!descr)
        return;
    // From width 640 to 1280 the factor is 2, and every stored point doubles.
    const double factor = double(aNewSize.width()) / double(anOldSize.width());
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        VnKernelObjectData* data = theKernelData->getObject(theObjectType, it.key());
        if (!data)
            continue;
        VnParamKeyframeVector scaled = descr->createKeyframeVector();
        // Only the default key frames are scaled, into a fresh vector.
        scaleGeometry(scaled, data->getDefaultKeyframes(), factor);
        // Not an edit of the user's but the same objects in the camera's new pixels: no undo step,
        // no signal.
        data->update(scaled);
    }
    // Every item is then placed again from the default frame, static or not.
    recreateCanvasObjects(viewOrigin(), VnParamKeyframe::DefaultFrame, true);
}

// --- stored objects --------------------------------------------------------------------------------

QString VnScManipNotavo::checkStoredObject(const VnKernelObjectDataDescr& aDescr,
                                           const VnKernelObjectData& anObject) const
{
    // Each parameter's first key frame must exist and hold a value; the first that fails names the
    // damage. Only a complete object goes on to checkStoredValues.
    for (int index = 0; index < aDescr.getParamCount(); ++index) {
        const QList<VnParamKeyframe>& keyframes = anObject.getAnimationKeyframes(index);
        if (keyframes.isEmpty() || keyframes.first().isNull() ||
            VnParamKeyframe::isNullValue(keyframes.first().getValue()))
            return tr("the value \"%1\" is missing").arg(aDescr.getParamName(index));
    }
    return checkStoredValues(aDescr, anObject);
}

QString VnScManipNotavo::checkStoredValues(const VnKernelObjectDataDescr&, const VnKernelObjectData&) const
{
    // No checks of its own: any object that passed the first test is accepted.
    return QString();
}

std::unique_ptr<VnKernelObjectData> VnScManipNotavo::readStoredObject(const QDomElement& anElement,
                                                                      QProgressDialog* aProgress)
{
    const VnKernelObjectDataDescr* descr = descriptor();
    if (!descr)
        return nullptr;
    int storedIndex = 0;
    // storedIndex receives the index the object had when stored, which is used only in the
    // message.
    std::unique_ptr<VnKernelObjectData> data(descr->createObjectDataFromXML(anElement, storedIndex, aProgress));
    const QString damage = checkStoredObject(*descr, *data);
    if (damage.isEmpty())
        return data;
    VnAppError error;
    error.setError(VnAppError::CatGeneral, 0, 0, nullptr, QStringLiteral("constructDataObject()"),
                   QString::fromLatin1(metaObject()->className()),
                   tr("Stored %1 %2 not loaded: %3.").arg(typeName()).arg(storedIndex).arg(damage));
    return nullptr;
}

void VnScManipNotavo::constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress)
{
    std::unique_ptr<VnKernelObjectData> data = readStoredObject(anElement, aProgress);
    if (!data)
        return;
    // A loaded object takes nextIndex(), not the index it was stored with.
    const int index = nextIndex();
    const VnParamKeyframeVector defaults = data->getDefaultKeyframes();
    VnScObject* item = makeItem(index);
    placeItem(item, defaults, viewOrigin());
    item->setColor(valueAt(defaults, ColorParam).value<QColor>());
    item->setVisible(valueAt(defaults, VisibleParam).toBool());
    // The item is stored before the command is pushed, as in createObjectFromItem, so the creation
    // signal finds it in place.
    theScObjects.insert(index, item);
    // The command takes the kernel data out of the unique_ptr.
    pushBlocked(new CmdCreateObject(theObjectType, index, data.release()));
    updateDisplayValue(item, valueAt(defaults, ValueNameParam).toString(), true, false);
    updateCanvas();
}
