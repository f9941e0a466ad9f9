/*
 * Base of the view tools. Each tool mirrors one kernel object type (theObjectType) as a map from
 * kernel index to VnScObject and has a checkable tool button. Edits made through a tool update its
 * objects directly and push undo commands with the tool's kernel slots blocked. Kernel changes
 * from elsewhere reach the objects through the slots at the end of the file. setScEditor joins a
 * tool to the editor; checking its button makes it the editor's current tool and unchecks the
 * other tool buttons in the same bar. Many of the methods here return empty values or do nothing.
 */
#include "VnScManipulator.h"

#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnRastrel.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScObject.h"
#include "VnViewGeometry.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

// Filled by copyAnimKeyframes. It is static, so an animation copied from one tool's object can be
// pasted through any tool.
QList<VnParamKeyframe> VnScManipulator::theClipboardKeyframes;
// Set by slotCurrentViewInKernel from the current view object; static, so every tool sees the same
// value.
bool VnScManipulator::theCurrentViewAnimated = false;
QString VnScManipulator::theLastUsedValueName;

namespace {

// Parameter indexes in a kernel object's key-frame vector, as read by currentValue: visibility,
// colour, and the name of the value to display.
constexpr int kVisibleParam = 0;
constexpr int kColorParam = 1;
constexpr int kValueNameParam = 2;
// Every tool button gets this object name, and switchByButton finds the other tools' buttons in
// the tool bar by it.
const char* const kButtonName = "manipulator button";

} // namespace

// Fetches both kernel singletons once. No button is made here; initManipulator does that.
VnScManipulator::VnScManipulator(QObject* aParent)
    : QObject(aParent), theSignalCenter(VnSFSignalCenter::getInstance()), theKernelData(VnSFKernelData::getInstance()),
      theCursor(Qt::ArrowCursor)
{
}

VnScManipulator::VnScManipulator(QToolBar* aToolBar, QObject* aParent) : VnScManipulator(aParent)
{
    theToolBar = aToolBar;
    // The qualified call names the base version, which is also what a virtual call would reach
    // during construction.
    VnScManipulator::initManipulator(aToolBar);
}

VnScManipulator::~VnScManipulator()
{
    // A button placed in a tool bar belongs to the bar. Only a button made without a bar is
    // deleted here, and only if it still exists.
    delete theOrphanButton.data();
}

void VnScManipulator::initManipulator(QToolBar* aToolBar)
{
    theToolBar = aToolBar;
    theToolButton = makeToolButton(36);
    if (aToolBar) {
        aToolBar->addWidget(theToolButton);
        // The tool bar raises its buttons automatically; tool buttons stay flat.
        theToolButton->setAutoRaise(false);
    } else {
        theOrphanButton = theToolButton;
    }
}

// Builds a fixed aSide x aSide checkable button with a 32-pixel icon and no focus policy, so
// clicking it leaves keyboard focus where it was.
QToolButton* VnScManipulator::makeToolButton(int aSide)
{
    auto* button = new QToolButton();
    button->setObjectName(QLatin1String(kButtonName));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMinimumSize(aSide, aSide);
    button->setMaximumSize(aSide, aSide);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(true);
    button->setChecked(false);
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(false);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    return button;
}

void VnScManipulator::setUndoStack(QUndoStack* aStack)
{
    theUndoStack = aStack;
}

// 0 by default: the tool names no switch key.
int VnScManipulator::getSwitchModifier()
{
    return 0;
}

int VnScManipulator::getScObjectFlags(VnScObject*)
{
    return 157;
}

QList<QPair<QString, int>> VnScManipulator::getCustomActions()
{
    return {};
}

QStringList VnScManipulator::getAnimatedValueNames()
{
    return theValueNames;
}

QStringList VnScManipulator::getObjectTypeNames()
{
    return {};
}

const QIcon& VnScManipulator::getIconSet(const QString&)
{
    return theIcon;
}

const QIcon& VnScManipulator::getAutoCreationIconSet(const QString&)
{
    return theIcon;
}

QVariant VnScManipulator::getValue(const QString&, const VnScObject*, QString&)
{
    return QVariant();
}

// Default: one null value and one empty unit per name. aUnits is cleared first, so both lists end
// up with aNames.size() entries.
QList<QVariant> VnScManipulator::getValues(const QStringList& aNames, const VnKernelObjectData*, QStringList& aUnits)
{
    aUnits.clear();
    QList<QVariant> values;
    for (int i = 0; i < aNames.size(); ++i) {
        values << QVariant();
        aUnits << QString();
    }
    return values;
}

// Finds the kernel object at anIndex and hands it to the overload above. If there is none, it
// returns an empty list and leaves aUnits untouched.
QList<QVariant> VnScManipulator::getValues(const QStringList& aNames, int anIndex, QStringList& aUnits)
{
    const VnKernelObjectData* object = theKernelData->getObject(theObjectType, anIndex);
    if (!object)
        return {};
    return getValues(aNames, object, aUnits);
}

QList<VnParamKeyframe> VnScManipulator::getAnimation(const QString&, int, QString&)
{
    return {};
}

bool VnScManipulator::allObjectsNeedRecalc()
{
    return false;
}

QString VnScManipulator::getObjectName(const VnScObject*)
{
    return QString();
}

QString VnScManipulator::getObjectName(int)
{
    return QString();
}

// Null for an index the tool does not hold.
VnScObject* VnScManipulator::getScObject(int anIndex)
{
    return theScObjects.value(anIndex, nullptr);
}

// The button is connected, and the tool registered, only when both a button and an editor exist.
// theHadScEditor records whether an editor was given at all.
void VnScManipulator::setScEditor(VnScEditor* anEditor)
{
    theScEditor = anEditor;
    theHadScEditor = anEditor != nullptr;
    if (theToolButton && anEditor) {
        connect(theToolButton, &QToolButton::toggled, this, &VnScManipulator::slotToolToggled);
        anEditor->registerManipulator(this);
    }
}

// Clicks the button as the user would, so the switch runs through slotToolToggled and
// switchByButton. animateClick releases the button a moment later, so the switch has not happened
// when this returns.
void VnScManipulator::makeCurrent()
{
    if (theToolButton)
        theToolButton->animateClick();
}

void VnScManipulator::mouseLeaveEvent(QEvent*)
{
}

// The default handlers ignore the event, which tells the editor that the tool did not take it.
void VnScManipulator::mousePressEvent(QMouseEvent* anEvent)
{
    anEvent->ignore();
}

void VnScManipulator::mouseReleaseEvent(QMouseEvent* anEvent)
{
    anEvent->ignore();
}

void VnScManipulator::mouseMoveEvent(QMouseEvent* anEvent)
{
    anEvent->ignore();
}

void VnScManipulator::contextMenuEvent(QContextMenuEvent* anEvent)
{
    anEvent->ignore();
}

void VnScManipulator::mouseDoubleClickEvent(QMouseEvent* anEvent)
{
    anEvent->ignore();
}

// Accepts only a lone Alt or a lone Control modifier. Combinations such as Alt+Control are left as
// they arrive.
void VnScManipulator::keyPressEvent(QKeyEvent* anEvent)
{
    if (anEvent->modifiers() == Qt::AltModifier || anEvent->modifiers() == Qt::ControlModifier)
        anEvent->accept();
}

// Any release with Alt or Control held is taken at once. Only Delete goes further, and only with
// an editor.
void VnScManipulator::keyReleaseEvent(QKeyEvent* anEvent)
{
    if (anEvent->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        anEvent->accept();
        return;
    }
    if (anEvent->key() != Qt::Key_Delete || !theScEditor)
        return;
    const QList<VnScObject*> selected = theScEditor->getSelectedTracks();
    // A single selected object belongs to whichever tool owns it. Another tool gets the event
    // through its own keyReleaseEvent. An object with no owner is left in place, but the event is
    // still accepted.
    if (selected.size() == 1) {
        VnScObject* object = selected.first();
        VnScManipulator* owner = object->getParentManipulator();
        if (owner && owner != this) {
            owner->keyReleaseEvent(anEvent);
            return;
        }
        if (owner == this)
            removeScObject(object);
        anEvent->accept();
        return;
    }
    // Several objects are removed as one undo step. An empty selection gives an empty macro.
    if (theUndoStack)
        theUndoStack->beginMacro(tr("Delete objects"));
    for (VnScObject* object : selected) {
        // A removal may take other objects with it; only what is still selected is removed.
        if (!theScEditor->getSelectedTracks().contains(object))
            continue;
        if (VnScManipulator* owner = object->getParentManipulator())
            owner->removeScObject(object);
    }
    if (theUndoStack)
        theUndoStack->endMacro();
    anEvent->accept();
}

// The default takes no drops.
bool VnScManipulator::drop(QDropEvent*)
{
    return false;
}

void VnScManipulator::recreateCanvasObjects(QPoint, qint64, bool)
{
}

// Sets the object's value text and redraws on request. aFromKernel reads the value from the kernel
// by the object's index; otherwise getValue supplies it. Example: 3.14159 with unit "mm" shows
// "3.14mm", and 7 with no unit shows "7".
void VnScManipulator::updateDisplayValue(VnScObject* anObject, const QString& aName, bool aFromKernel, bool aRedraw)
{
    if (!anObject)
        return;
    // No name and no text already shown leaves nothing to change. An empty name while text is
    // shown goes on to the lookup.
    if (aName.isEmpty() && anObject->getDisplayValue().isEmpty()) {
        if (aRedraw)
            updateCanvas();
        return;
    }
    QVariant value;
    QString unit;
    if (aFromKernel) {
        QStringList units;
        const QList<QVariant> values = getValues(QStringList{aName}, getObjectIdx(anObject), units);
        if (!values.isEmpty()) {
            value = values.first();
            unit = units.value(0);
        }
    } else {
        value = getValue(aName, anObject, unit);
    }
    QString text;
    if (!VnParamKeyframe::isNullValue(value)) {
        // Only int, unsigned and double values get digits. Other types show only the unit, and a
        // null value clears the text.
        switch (value.typeId()) {
        case QMetaType::Int:
            text = QString::number(value.toInt());
            break;
        case QMetaType::UInt:
            text = QString::number(value.toUInt());
            break;
        case QMetaType::Double:
            text = QString::number(value.toDouble(), 'f', 2);
            break;
        default:
            break;
        }
        text += unit;
    }
    anObject->setDisplayValue(text);
    if (aRedraw)
        updateCanvas();
}

// Does nothing for an object that is not of this tool's type or is not held by it. Otherwise the
// object is deleted, so callers must drop their pointer.
void VnScManipulator::removeScObject(VnScObject* anObject)
{
    int index = -1;
    kernelObjectOf(anObject, &index);
    if (index < 0)
        return;
    // Pushed with the slots blocked, so slotObjectRemovedInKernel does not also take and delete
    // the object.
    pushBlocked(new CmdRemoveObject(theObjectType, index));
    theScObjects.remove(index);
    delete anObject;
    updateCanvas();
}

void VnScManipulator::setColorScObject(VnScObject* anObject, QColor aColor)
{
    int index = -1;
    const VnKernelObjectData* data = kernelObjectOf(anObject, &index);
    if (!data)
        return;
    // The current frame's colour is compared by rgb() alone, so a request that differs only in
    // alpha changes nothing.
    if (currentValue(data, kColorParam).value<QColor>().rgb() == aColor.rgb())
        return;
    anObject->setColor(aColor);
    // rgb() drops alpha, so the command gets an opaque colour.
    pushBlocked(new CmdChangeObjectColor(theObjectType, index, QColor::fromRgb(aColor.rgb())));
    updateCanvas();
}

void VnScManipulator::showScObject(VnScObject* anObject, bool aShow)
{
    int index = -1;
    const VnKernelObjectData* data = kernelObjectOf(anObject, &index);
    if (!data)
        return;
    // Read before the command is pushed.
    const bool wasCurrent = theScEditor && theScEditor->getCurrentTrack() == anObject;
    if (currentValue(data, kVisibleParam).toBool() == aShow)
        return;
    pushBlocked(new CmdShowObject(theObjectType, index, aShow));
    // A hidden object is not left current: it is deactivated and the editor's current object is
    // cleared.
    if (wasCurrent && !aShow) {
        anObject->setActive(false);
        theScEditor->setCurrentTrack(nullptr, false);
    }
    anObject->setVisible(aShow);
    updateCanvas();
}

void VnScManipulator::changeAnimationScObject(VnScObject* anObject, bool anAnimated, bool aPathVisible, bool aReset)
{
    int index = -1;
    const VnKernelObjectData* data = kernelObjectOf(anObject, &index);
    // Without an undo stack nothing is changed. The commands here are pushed directly, not through
    // pushBlocked.
    if (!data || !theUndoStack)
        return;
    if (data->isAnimated() != anAnimated) {
        theUndoStack->beginMacro(tr("Initialize animation"));
        theUndoStack->push(new CmdSwitchAnimation(theObjectType, index, anAnimated));
        // Switching animation on also seeds key frames for parameters that have none.
        if (anAnimated)
            createInitialKeyframes(index, data);
        theUndoStack->endMacro();
    }
    if (data->isAnimationVisible() != aPathVisible)
        theUndoStack->push(new CmdShowAnimation(theObjectType, index, aPathVisible));
    // Reset keeps only the first key frame of each parameter, as the comment below explains, then
    // seeds key frames again.
    if (aReset) {
        theUndoStack->beginMacro(tr("Reset animation"));
        // Every key frame goes but the default value: a parameter without it would have no value
        // at all, and the object would lose its position, colour and visibility.
        for (int param = 0; param < data->getSize(); ++param) {
            QList<VnParamKeyframe> defaultOnly;
            if (!data->getAnimationKeyframes(param).isEmpty())
                defaultOnly << data->getAnimationKeyframes(param).first();
            theUndoStack->push(new CmdSetAnimation(theObjectType, index, param, defaultOnly));
        }
        createInitialKeyframes(index, data);
        theUndoStack->endMacro();
    }
}

// Returns false, pushing nothing, without a descriptor, or when there are no default key frames,
// or when no parameter's animation is empty.
bool VnScManipulator::createInitialKeyframes(int anIndex, const VnKernelObjectData* anObject)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theObjectType);
    if (!anObject || !descr)
        return false;
    const VnParamKeyframeVector defaults = anObject->getDefaultKeyframes();
    const int count = int(defaults.getSize());
    bool anyEmpty = false;
    // Stops at the first parameter whose animation is empty.
    for (int param = 0; param < count && !anyEmpty; ++param)
        anyEmpty = anObject->isAnimationEmpty(param);
    if (count == 0 || !anyEmpty)
        return false;
    VnParamKeyframeVector values = descr->createKeyframeVector();
    const qint64 frame = theKernelData->getCurrentFrame();
    for (int param = 0; param < count; ++param) {
        // Each empty parameter with a non-null default gets that default as a key frame at the
        // current frame. Other parameters stay unset in the vector.
        if (anObject->isAnimationEmpty(param) && !defaults[uint(param)].isNull())
            descr->setKeyframe(values, descr->getParamName(param), frame, defaults[uint(param)].getValue());
    }
    pushBlocked(new CmdChangeObject(theObjectType, anIndex, values, false));
    return true;
}

void VnScManipulator::editScObject(VnScObject*, QPoint)
{
}

void VnScManipulator::actionOnScObject(VnScObject*, QPoint, int)
{
}

// Needs a QPoint parameter named "pos"; without one it returns an empty vector.
VnParamKeyframeVector VnScManipulator::createKeyframesFromContour(VnScObject* anObject, const VnSCSequence& aContour,
                                                                  qint64 aFrame)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theObjectType);
    ParamDescr pos;
    if (!descr || !descr->getParamDescr(QStringLiteral("pos"), pos) || pos.theType != QMetaType::QPoint)
        return VnParamKeyframeVector();
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // For an object the tool does not hold, the vector from the descriptor comes back unset, with
    // no frame number.
    if (getObjectIdx(anObject) >= 0) {
        // The contour's points are relative to its origin (the corner of its bounding box in the
        // image); its reference point is the middle of that box.
        const QRect box = aContour.calculateBoundingRect();
        // Integer halves round down. Example: origin (100,50), box at (10,20) of size 31x40 gives
        // centre (25,40) and pos (125,90).
        const QPoint centre(box.left() + box.width() / 2, box.top() + box.height() / 2);
        descr->setValue(values, QStringLiteral("pos"), aContour.getOrigin() + centre);
        values.setFrameNumber(aFrame);
    }
    return values;
}

int VnScManipulator::createObjectFromContour(const VnSCSequence&, QString)
{
    return -1;
}

void VnScManipulator::modifyObjectFromContour(const VnSCSequence&, int)
{
}

void VnScManipulator::constructDataObject(const QDomElement&, QProgressDialog*)
{
}

// The clipboard is cleared as soon as the "pos" parameter is found. The point argument is not
// used.
void VnScManipulator::copyAnimKeyframes(const VnScObject* anObject, const QPoint&)
{
    const VnKernelObjectData* data = theKernelData->getObject(theObjectType, getObjectIdx(anObject));
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theObjectType);
    ParamDescr pos;
    if (!data || !descr || !descr->getParamDescr(QStringLiteral("pos"), pos))
        return;
    theClipboardKeyframes.clear();
    const QList<VnParamKeyframe>& keyframes = data->getAnimationKeyframes(int(pos.theIndex));
    // A "pos" parameter with fewer than two key frames leaves the clipboard empty.
    if (keyframes.size() < 2)
        return;
    for (const VnParamKeyframe& keyframe : keyframes) {
        if (!keyframe.isNull())
            theClipboardKeyframes << keyframe;
    }
}

// Replaces the object's "pos" key frames with the clipboard and switches animation on if needed,
// as one undo step.
void VnScManipulator::pasteAnimKeyframes(const VnScObject* anObject, const QPoint&)
{
    const int index = getObjectIdx(anObject);
    const VnKernelObjectData* data = theKernelData->getObject(theObjectType, index);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theObjectType);
    ParamDescr pos;
    if (index < 0 || !data || !descr || !descr->getParamDescr(QStringLiteral("pos"), pos) || !theUndoStack)
        return;
    const QList<VnParamKeyframe> keyframes = theClipboardKeyframes;
    theUndoStack->beginMacro(tr("Setting animation"));
    theUndoStack->push(new CmdSetAnimation(theObjectType, index, int(pos.theIndex), keyframes));
    if (!data->isAnimated())
        theUndoStack->push(new CmdSwitchAnimation(theObjectType, index, true));
    theUndoStack->endMacro();
}

const QCursor& VnScManipulator::getCursor() const
{
    return theCursor;
}

// --- non-virtual operations ---------------------------------------------------------------------

int VnScManipulator::getObjectIdx(const VnScObject* anObject) const
{
    // A linear search over the map's values. Null, or an object the tool does not hold, gives -1.
    if (!anObject)
        return -1;
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        if (it.value() == anObject)
            return it.key();
    }
    return -1;
}

// On every failure *anIndex is -1. It can still be set while the result is null, when the kernel
// lacks the object at that index.
VnKernelObjectData* VnScManipulator::kernelObjectOf(const VnScObject* anObject, int* anIndex, bool aCheckType) const
{
    if (anIndex)
        *anIndex = -1;
    // With aCheckType the object's rtti() must equal the tool's kernel object type.
    if (!anObject || (aCheckType && anObject->rtti() != theObjectType))
        return nullptr;
    const int index = getObjectIdx(anObject);
    if (index < 0)
        return nullptr;
    if (anIndex)
        *anIndex = index;
    return theKernelData->getObject(theObjectType, index);
}

// The value of parameter aParam at the kernel's current frame.
QVariant VnScManipulator::currentValue(const VnKernelObjectData* anObject, int aParam) const
{
    if (!anObject)
        return QVariant();
    const VnParamKeyframeVector values = anObject->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    // An index outside the vector, or a null key frame there, gives a null QVariant.
    if (aParam < 0 || uint(aParam) >= values.getSize() || values[uint(aParam)].isNull())
        return QVariant();
    return values[uint(aParam)].getValue();
}

// The type check is off here, so any object held in the map is read by its index.
QString VnScManipulator::getValueNameToDisplay(const VnScObject* anObject)
{
    return currentValue(kernelObjectOf(anObject, nullptr, false), kValueNameParam).toString();
}

// Nothing happens when the name is already the current one.
void VnScManipulator::setValueNameToDisplay(VnScObject* anObject, const QString& aName)
{
    int index = -1;
    const VnKernelObjectData* data = kernelObjectOf(anObject, &index, false);
    if (!data || currentValue(data, kValueNameParam).toString() == aName)
        return;
    // The text is updated before the command is pushed. The push is blocked, so
    // slotObjectShowValueInKernel does not repeat the update.
    updateDisplayValue(anObject, aName, true, true);
    pushBlocked(new CmdShowObjectValue(theObjectType, index, aName));
}

bool VnScManipulator::isObjectAnimated(const VnScObject* anObject)
{
    const VnKernelObjectData* data = kernelObjectOf(anObject, nullptr);
    return data && data->isAnimated();
}

bool VnScManipulator::isObjectAnimationVisible(const VnScObject* anObject)
{
    const VnKernelObjectData* data = kernelObjectOf(anObject, nullptr);
    return data && data->isAnimationVisible();
}

// Flood-fills the shown image from aPoint and returns the contour found, or an empty contour on
// any failure. aLower and aUpper are passed to the fill.
VnSCSequence VnScManipulator::createContourSequence(QPoint aPoint, int* aLower, int* aUpper)
{
    VnSCSequence contour;
    // In segmented or overlay preview, the segmented image is used, since that is what is shown.
    const VnImage* shown = theKernelData->isSegmentedPreview() || theKernelData->isOverlayPreview()
                               ? theKernelData->getImageSegmented()
                               : theKernelData->getImage();
    if (!shown || shown->isNull() || shown->getRoiSize().isEmpty())
        return contour;
    // The canvas shows the region of interest, so canvas points are region points: the copy is of
    // the region, and the fill may do what it likes with it.
    VnImage copy(shown->getRoiSize().width(), shown->getRoiSize().height(), shown->getChannelNum(), nullptr, 4);
    VnRastrel* rastrel = VnRastrel::getInstance();
    if (copy.isNull() || rastrel->copy(shown, &copy) != VnRastrel::StsOk)
        return contour;
    if (rastrel->findFloodFillSeq(contour, &copy, aPoint, 5, copy.getWidth(), aLower, aUpper, false) !=
        VnRastrel::StsOk)
        contour.clear();
    return contour;
}

// An empty contour does nothing. aModify chooses between changing object anIndex and creating a
// new one named aName.
void VnScManipulator::findAndCreate(QPoint aPoint, bool aModify, int anIndex, int* aLower, int* aUpper, QString aName)
{
    const VnSCSequence contour = createContourSequence(aPoint, aLower, aUpper);
    if (contour.isEmpty())
        return;
    if (aModify)
        modifyObjectFromContour(contour, anIndex);
    else
        createObjectFromContour(contour, aName);
}

// Pushing runs the command. Meanwhile the tool's kernel slots are blocked and return early,
// because the tool has already changed its own objects.
void VnScManipulator::pushBlocked(QUndoCommand* aCommand)
{
    // Without an undo stack the command is deleted unrun, so the kernel is not changed.
    if (!theUndoStack) {
        delete aCommand;
        return;
    }
    blockKernelSlots(true);
    theUndoStack->push(aCommand);
    blockKernelSlots(false);
}

void VnScManipulator::updateCanvas()
{
    if (theScEditor && theScEditor->getCanvas())
        theScEditor->getCanvas()->update();
}

// Top left of the image's region of interest; (0,0) without an image.
QPoint VnScManipulator::regionOrigin() const
{
    const VnImage* image = theKernelData->getImage();
    return image && !image->isNull() ? image->getQRoi().topLeft() : QPoint(0, 0);
}

// One past the largest key, and never below 1. Example: keys {1,4} give 5; keys {-3} give 1; an
// empty map gives 1.
int VnScManipulator::nextIndex() const
{
    return theScObjects.isEmpty() ? 1 : std::max(theScObjects.lastKey(), 0) + 1;
}

// Uses the kernel's current image width and zoom.
double VnScManipulator::calibrationStep(const VnCalibData& aData) const
{
    return calibrationStep(aData.theScale, theKernelData->getCurrentImageSize().width(),
                           theKernelData->getCurrentZoom());
}

// The calibration's name is not used.
void VnScManipulator::setMeasuringStep(VnScObject* anObject) const
{
    QString name;
    const VnCalibData calibration = theKernelData->getCurrentCalibData(name);
    anObject->setStep(calibrationStep(calibration), calibration.theUnit);
}

// anItem must not be null. The previous current object is deactivated first, so only one object
// stays active; passing the current object deactivates and then reactivates it.
void VnScManipulator::makeCurrentItem(VnScObject* anItem)
{
    if (!theScEditor)
        return;
    if (VnScObject* previous = theScEditor->getCurrentTrack())
        previous->setActive(false);
    theScEditor->setCurrentTrack(anItem, false);
    anItem->setActive(true);
}

// --- slots ----------------------------------------------------------------------------------------

void VnScManipulator::slotToolToggled(bool aToggled)
{
    switchByButton(theToolButton, aToggled);
}

// Returns true only when this tool became the editor's current tool.
bool VnScManipulator::switchByButton(QToolButton* aButton, bool aToggled)
{
    if (!aButton)
        return false;
    // Signals are blocked while the button is re-checked, so the toggle does not come back here.
    if (!aToggled) {
        // A tool is switched off by switching another one on, never by its own button.
        const QSignalBlocker block(aButton);
        aButton->setChecked(true);
        return false;
    }
    if (!theScEditor)
        return false;
    // No switch while a tool grabs the mouse; the button the user checked is unchecked again.
    if (theScEditor->getMouseGrabber()) {
        const QSignalBlocker block(aButton);
        aButton->setChecked(false);
        return false;
    }
    if (theToolBar) {
        // Signals are blocked while the other buttons are unchecked, so their tools do not run the
        // re-check above. Without a tool bar, no other button is touched.
        for (QToolButton* button : theToolBar->findChildren<QToolButton*>(QLatin1String(kButtonName))) {
            if (button == aButton)
                continue;
            const QSignalBlocker block(button);
            button->setChecked(false);
        }
    }
    // The viewport takes the new tool's cursor at once.
    theScEditor->setManipulator(this);
    theScEditor->viewport()->setCursor(getCursor());
    return true;
}

// Pixels per calibration unit: width x zoom / scale. Example: 1000 x 2 / 50 = 40. A scale at or
// below 0.001 gives 0, avoiding a division by a near-zero number.
double VnScManipulator::calibrationStep(double aScale, int anImageWidth, double aZoom)
{
    return aScale > 0.001 ? anImageWidth * aZoom / aScale : 0.0;
}

// Not guarded by the block: every object gets the new step and recomputes its value text from the
// kernel, using its stored value name.
void VnScManipulator::slotCalibrationChangedInKernel(QString, VnCalibData aData)
{
    const double step = calibrationStep(aData);
    // Iterates over a copy, so changes to the map during the updates cannot disturb the loop.
    const QMap<int, VnScObject*> objects = theScObjects;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const VnKernelObjectData* data = theKernelData->getObject(theObjectType, it.key());
        if (!data || !it.value())
            continue;
        it.value()->setStep(step, aData.theUnit);
        updateDisplayValue(it.value(), currentValue(data, kValueNameParam).toString(), true, true);
    }
}

void VnScManipulator::slotObjectRemovedInKernel(int aType, int aIdx)
{
    // Ignored while blocked, for another type, or for an index the tool does not hold.
    if (slotsBlocked() || aType != theObjectType || !theScObjects.contains(aIdx))
        return;
    VnScObject* object = theScObjects.take(aIdx);
    if (object && theScEditor && theScEditor->getCurrentTrack() == object)
        theScEditor->setCurrentTrack(nullptr, false);
    delete object;
    updateCanvas();
}

// Like the two slots below, this mirrors a kernel change onto the object at aIdx; an index the
// tool does not hold is ignored.
void VnScManipulator::slotObjectShowValueInKernel(int aType, int aIdx, QString aName)
{
    if (slotsBlocked() || aType != theObjectType)
        return;
    if (VnScObject* object = theScObjects.value(aIdx, nullptr))
        updateDisplayValue(object, aName, true, true);
}

void VnScManipulator::slotObjectShowInKernel(int aType, int aIdx, bool aShow)
{
    if (slotsBlocked() || aType != theObjectType)
        return;
    if (VnScObject* object = theScObjects.value(aIdx, nullptr)) {
        object->setVisible(aShow);
        updateCanvas();
    }
}

void VnScManipulator::slotObjectColorChangedInKernel(int aType, int aIdx, QColor aColor)
{
    if (slotsBlocked() || aType != theObjectType)
        return;
    if (VnScObject* object = theScObjects.value(aIdx, nullptr)) {
        object->setColor(aColor);
        updateCanvas();
    }
}

void VnScManipulator::slotCurrentViewInKernel(int aType, int aIdx)
{
    // The signal names the viewport's type, not this tool's: only the block applies.
    if (slotsBlocked())
        return;
    // Reset first, so a missing view leaves it false for every tool.
    theCurrentViewAnimated = false;
    // Negative type or index means no view; the region then falls back to the whole image at
    // (0,0).
    const VnKernelObjectData* view = aType >= 0 && aIdx >= 0 ? theKernelData->getObject(aType, aIdx) : nullptr;
    if (view)
        theCurrentViewAnimated = view->isAnimated();
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    recreateCanvasObjects(viewRegionOf(view, aType, frame).topLeft(), frame, true);
}

QRect VnScManipulator::viewRegionOf(const VnKernelObjectData* aView, int aType, qint64 aFrame) const
{
    const VnImage* image = theKernelData->getImage();
    const QSize imageSize = image && !image->isNull() ? QSize(image->getWidth(), image->getHeight()) : QSize(0, 0);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(aType);
    // Without a view or descriptor, the region is the whole image, or empty when there is no
    // image. Otherwise the view's pos, width and height at aFrame are handed to
    // VnViewGeometry::viewRegion.
    if (!aView || !descr)
        return QRect(QPoint(0, 0), imageSize);
    const VnParamKeyframeVector values = aView->getKeyframesAt(aFrame);
    return VnViewGeometry::viewRegion(imageSize, descr->getValue(values, QStringLiteral("pos")).toPoint(),
                                      descr->getValue(values, QStringLiteral("width")).toInt(),
                                      descr->getValue(values, QStringLiteral("height")).toInt());
}
