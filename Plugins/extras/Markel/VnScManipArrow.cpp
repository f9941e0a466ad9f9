#include "VnScManipArrow.h"

#include "MarkelResources.h"
#include "SfGuiArrowProperties.h"
#include "SfGuiInputBox.h"
#include "VnAppSettings.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScArrow.h"
#include "VnScEditor.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

constexpr int kArrowToolFlags = 157;
// Parameters of the tool's own, after "vis", "col" and "dispv".
enum ArrowToolParam
{
    kArrowPos = VnScManipNotavo::FirstOwnParam,
    kArrowEp,
    kArrowText,
    kArrowShowMode,
    kArrowFont
};
// How near a press must come to a shown arrow to open its label.
constexpr int kArrowLabelHitSize = 4;
// A new label's arrow points this far straight down from the label.
constexpr int kArrowLabelDrop = 10;

QString arrowParamName(int aParam)
{
    switch (aParam) {
    case kArrowPos:
        return QStringLiteral("pos");
    case kArrowEp:
        return QStringLiteral("ep");
    case kArrowText:
        return QStringLiteral("tx");
    case kArrowShowMode:
        return QStringLiteral("shm");
    default:
        return QStringLiteral("fnt");
    }
}

bool arrowPointInRange(const QPoint& aPoint)
{
    const int limit = VnScManipNotavo::kMaxCoordinate;
    return std::abs(aPoint.x()) <= limit && std::abs(aPoint.y()) <= limit;
}

} // namespace

VnScManipArrow::VnScManipArrow(QObject* aParent)
    : VnScManipNotavo(ArrowObjectType, kArrowToolFlags, aParent), theNewLabelFont(QStringLiteral("MS Shell Dlg"), 12)
{
    MarkelResources::init();
    theArrowCursor = QCursor(QPixmap(QStringLiteral(":/ArrowCursor.png")), 7, 24);
    theLabelCursor = QCursor(QPixmap(QStringLiteral(":/LabelCursor.png")), 18, 10);
}

VnScManipArrow::~VnScManipArrow()
{
    delete theOrphanLabelButton.data();
}

// --- set-up ----------------------------------------------------------------------------------------

void VnScManipArrow::initManipulator(QToolBar* aToolBar)
{
    if (!initNotavoTool(aToolBar,
                        {{arrowParamName(kArrowPos), QMetaType::QPoint, ParamDescr::KeyframeLinear},
                         {arrowParamName(kArrowEp), QMetaType::QPoint, ParamDescr::KeyframeLinear},
                         {arrowParamName(kArrowText), QMetaType::QString, ParamDescr::KeyframeHold},
                         {arrowParamName(kArrowShowMode), QMetaType::Int, ParamDescr::KeyframeConstant},
                         {arrowParamName(kArrowFont), QMetaType::QFont, ParamDescr::KeyframeConstant}},
                        QStringLiteral(":/Arrow.svg"), tr("Arrow tool"), tr("Tool for create arrows on the image view"),
                        {}))
        return;
    // Before the base's own toggle slot, which setScEditor() connects later: the mode must be set
    // when that slot takes the cursor.
    connect(theToolButton, &QToolButton::toggled, this, &VnScManipArrow::slotToolButtonToggled);
    // After the base's removal slot: the item has gone when this one looks.
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipArrow::slotObjectGoneInKernel);

    // One pixel smaller than the arrow button.
    theLabelButton = makeToolButton(35);
    connect(theLabelButton, &QToolButton::toggled, this, &VnScManipArrow::slotToolButtonTextToggled);
    QIcon labelIcon;
    labelIcon.addFile(QStringLiteral(":/Label.svg"), QSize(), QIcon::Normal, QIcon::Off);
    theLabelButton->setIcon(labelIcon);
    theLabelButton->setAutoRaise(true);
    theLabelButton->setToolTip(tr("Label tool"));
    theLabelButton->setWhatsThis(tr("Tool for create text labels on the image view"));
    if (aToolBar)
        aToolBar->addWidget(theLabelButton);
    else
        theOrphanLabelButton = theLabelButton;
}

void VnScManipArrow::setScEditor(VnScEditor* anEditor)
{
    VnScManipNotavo::setScEditor(anEditor);
    if (!anEditor || theInputBox)
        return;
    theInputBox = new SfGuiInputBox(anEditor, anEditor);
    connect(theInputBox, &SfGuiInputBox::signalEditFinished, this, &VnScManipArrow::slotEditBoxFinished);
    theInputBox->endEdit();
}

QString VnScManipArrow::typeName() const
{
    return tr("Label");
}

QStringList VnScManipArrow::getObjectTypeNames()
{
    return QStringList();
}

const QCursor& VnScManipArrow::getCursor() const
{
    return theToolMode == LabelMode ? theLabelCursor : theArrowCursor;
}

// --- buttons ---------------------------------------------------------------------------------------

void VnScManipArrow::makeCurrent()
{
    if (theToolMode == ArrowMode)
        VnScManipulator::makeCurrent();
    else if (theLabelButton)
        theLabelButton->animateClick();
}

void VnScManipArrow::slotToolButtonToggled(bool)
{
    theToolMode = ArrowMode;
}

void VnScManipArrow::slotToolButtonTextToggled(bool aToggled)
{
    theToolMode = LabelMode;
    switchByButton(theLabelButton, aToggled);
}

// --- items and values ------------------------------------------------------------------------------

VnScObject* VnScManipArrow::newItem(const QString&)
{
    return new VnScArrow(this, theScEditor ? theScEditor->getCanvas() : nullptr, QStringLiteral("Arrow"), theScEditor);
}

QFont VnScManipArrow::unscaledFont(const VnScArrow* anItem)
{
    QFont font = anItem->getLabelFont();
    font.setPointSize(anItem->getFontSize());
    return font;
}

void VnScManipArrow::placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin)
{
    auto* item = dynamic_cast<VnScArrow*>(anItem);
    if (!item)
        return;
    const QPoint tip = valueAt(aValues, kArrowPos).toPoint();
    item->setFont(valueAt(aValues, kArrowFont).value<QFont>());
    item->setText(valueAt(aValues, kArrowText).toString());
    item->setLabelPos(tip + valueAt(aValues, kArrowEp).toPoint() - anOrigin);
    item->setTip(tip - anOrigin);
    item->setShowMode(valueAt(aValues, kArrowShowMode).toInt());
}

bool VnScManipArrow::setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const
{
    const auto* item = dynamic_cast<const VnScArrow*>(anItem);
    const VnKernelObjectDataDescr* descr = descriptor();
    return item && descr && descr->setValue(aValues, arrowParamName(kArrowPos), item->getTip() + viewOrigin()) &&
           descr->setValue(aValues, arrowParamName(kArrowEp), item->getLabelPos() - item->getTip()) &&
           descr->setValue(aValues, arrowParamName(kArrowText), item->getText()) &&
           descr->setValue(aValues, arrowParamName(kArrowShowMode), item->getShowMode()) &&
           descr->setValue(aValues, arrowParamName(kArrowFont), unscaledFont(item));
}

void VnScManipArrow::scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                                   double aFactor) const
{
    // The font keeps its size: a label is read at the same size whatever the camera.
    const VnKernelObjectDataDescr* descr = descriptor();
    for (int param : {int(kArrowPos), int(kArrowEp)})
        descr->setValue(aScaled, arrowParamName(param), scaledPoint(valueAt(aDefaults, param).toPoint(), aFactor));
}

QString VnScManipArrow::checkStoredValues(const VnKernelObjectDataDescr&, const VnKernelObjectData& anObject) const
{
    for (const VnParamKeyframe& keyframe : anObject.getAnimationKeyframes(kArrowShowMode)) {
        const int mode = keyframe.getValue().toInt();
        if (!keyframe.isNull() && (mode < VnScArrow::ShowArrow || mode > (VnScArrow::ShowArrow | VnScArrow::ShowText)))
            return tr("the show mode \"shm\" is %1, not 1, 2 or 3").arg(keyframe.getValue().toString());
    }
    for (const VnParamKeyframe& keyframe : anObject.getAnimationKeyframes(kArrowText)) {
        if (!keyframe.isNull() && keyframe.getValue().toString().size() > kMaxTextLength)
            return tr("the text \"tx\" is longer than %1 characters").arg(kMaxTextLength);
    }
    for (int param : {int(kArrowPos), int(kArrowEp)}) {
        for (const VnParamKeyframe& keyframe : anObject.getAnimationKeyframes(param)) {
            if (!keyframe.isNull() && !arrowPointInRange(keyframe.getValue().toPoint()))
                return tr("the point \"%1\" lies further than %2 pixels out")
                    .arg(arrowParamName(param))
                    .arg(kMaxCoordinate);
        }
    }
    return QString();
}

// --- the label being retyped -----------------------------------------------------------------------

VnScArrow* VnScManipArrow::getEditedLabel() const
{
    if (!theEditedLabel || theScObjects.value(theEditedIndex, nullptr) != theEditedLabel)
        return nullptr;
    return theEditedLabel;
}

void VnScManipArrow::dropGoneEditedLabel()
{
    if (!theEditedLabel || getEditedLabel())
        return;
    theEditedLabel = nullptr;
    theEditedIndex = -1;
    // The text typed so far has no label left to go to.
    if (theInputBox && theInputBox->isVisible() && !theNewArrow)
        theInputBox->endEdit();
}

void VnScManipArrow::slotObjectGoneInKernel(int aType, int)
{
    if (aType == theObjectType)
        dropGoneEditedLabel();
}

void VnScManipArrow::removeScObject(VnScObject* anObject)
{
    VnScManipNotavo::removeScObject(anObject);
    dropGoneEditedLabel();
}

VnScArrow* VnScManipArrow::findLabelAt(const QPoint& aPoint) const
{
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        auto* item = dynamic_cast<VnScArrow*>(it.value());
        int node = 0;
        if (item && (item->getShowMode() & VnScArrow::ShowText) &&
            item->isPointOnObject(aPoint, &node, kArrowLabelHitSize))
            return item;
    }
    return nullptr;
}

void VnScManipArrow::setLabelText(VnScArrow* anItem, const QString& aText)
{
    anItem->setText(aText);
    const QRect r = anItem->getLabelRect();
    anItem->setLabelPos(QPoint(r.left() + (r.right() - r.left() + 1) / 2, anItem->getLabelPos().y()));
}

QPoint VnScManipArrow::viewPoint(const QPoint& aPoint) const
{
    return theScEditor->mapFromGlobal(theScEditor->getGlobalPos(aPoint));
}

// --- mouse and keys --------------------------------------------------------------------------------

void VnScManipArrow::mousePressEvent(QMouseEvent* anEvent)
{
    // The press ends the editing through the editor's watch on the view.
    if (theInputBox && theInputBox->isVisible()) {
        anEvent->ignore();
        return;
    }
    // Without its own type the tool would write into objects of the tool that owns it.
    if (!theRegistered || !theScEditor || !theScEditor->getCanvas() || !theInputBox) {
        anEvent->ignore();
        return;
    }
    const QPoint p = anEvent->position().toPoint();
    VnScArrow* hit = findLabelAt(p);
    theEditedLabel = hit;
    theEditedIndex = hit ? getObjectIdx(hit) : -1;
    const double zoom = theScEditor->worldMatrix().m11();

    if (theToolMode == LabelMode && hit) {
        // The editor shows the text as large as the label appears.
        QFont font = unscaledFont(hit);
        if (zoom > 1.0)
            font.setPointSizeF(zoom * hit->getFontSize());
        theInputBox->setEditFont(font);
        theInputBox->setTextColor(hit->getColor());
        theInputBox->setText(hit->getText());
        theInputBox->move(viewPoint(hit->getLabelRect().topLeft()));
        theInputBox->startEdit();
        // Taken here: passed on to the view, a press beside the label (on its arrow) would reach the
        // editor's watch outside the editor and end the retyping it has just begun.
        anEvent->accept();
        return;
    }

    thePressPos = p;
    // A press while an arrow is still being drawn (another button) starts afresh.
    theNewArrow.reset(static_cast<VnScArrow*>(makeItem(nextIndex())));
    VnScArrow* item = theNewArrow.get();
    item->setText(QString());
    item->setFont(theNewLabelFont);
    item->setLabelPos(p);
    item->setTip(p);
    item->setColor(VnAppSettings::theGridColor);
    if (theToolMode != LabelMode) {
        item->setLabelPos(QPoint(p.x() - 15, p.y() + 15));
        item->setShowMode(VnScArrow::ShowArrow);
        item->show();
        makeCurrentItem(item);
        anEvent->accept();
        return;
    }
    QFont font = theNewLabelFont;
    if (zoom > 1.0)
        font.setPointSizeF(font.pointSizeF() * zoom);
    theInputBox->setEditFont(font);
    theInputBox->setTextColor(VnAppSettings::theGridColor);
    theInputBox->setText(QString());
    theInputBox->setGeometry(QRect(viewPoint(p), QSize(50, 20)));
    theInputBox->startEdit();
    anEvent->accept();
}

void VnScManipArrow::mouseMoveEvent(QMouseEvent* anEvent)
{
    // A tool made current without its buttons draws arrows, as its press does.
    if (theToolMode == LabelMode) {
        anEvent->ignore();
        return;
    }
    // The tip stays at the press point; the label end follows the pointer.
    if (VnScArrow* item = theNewArrow.get()) {
        item->setLabelPos(anEvent->position().toPoint());
        item->setTip(item->getTip());
    }
    anEvent->accept();
}

void VnScManipArrow::mouseReleaseEvent(QMouseEvent* anEvent)
{
    if (theInputBox && theInputBox->isVisible()) {
        anEvent->accept();
        return;
    }
    if (!theNewArrow)
        return;
    storeNewArrow();
    anEvent->accept();
}

void VnScManipArrow::storeNewArrow()
{
    VnScArrow* item = theNewArrow.release();
    // The map owns the item from here; the object shows no value.
    createObjectFromItem(item, nextIndex(), QString());
}

void VnScManipArrow::keyPressEvent(QKeyEvent* anEvent)
{
    if (anEvent->modifiers() == Qt::AltModifier || anEvent->modifiers() == Qt::ControlModifier) {
        anEvent->accept();
        return;
    }
    if (anEvent->key() != Qt::Key_Delete || !theScEditor)
        return;
    // Counter marks are arrows too, of another tool: only the tool's own go.
    auto* item = dynamic_cast<VnScArrow*>(theScEditor->getCurrentTrack());
    if (!item || item->rtti() != ArrowObjectType || getObjectIdx(item) <= 0)
        return;
    removeScObject(item);
    theDeletedOnPress = true;
    anEvent->accept();
}

void VnScManipArrow::keyReleaseEvent(QKeyEvent* anEvent)
{
    // The press has removed the arrow: the release has nothing left to do, and would otherwise add
    // an empty deletion step for the selection that went with it.
    if (anEvent->key() == Qt::Key_Delete && theDeletedOnPress) {
        theDeletedOnPress = false;
        anEvent->accept();
        return;
    }
    theDeletedOnPress = false;
    VnScManipNotavo::keyReleaseEvent(anEvent);
}

// --- the end of typing -----------------------------------------------------------------------------

void VnScManipArrow::slotEditBoxFinished(QString aText)
{
    if (theInputBox)
        theInputBox->endEdit();
    if (VnScArrow* label = getEditedLabel()) {
        if (label->getText() == (aText.isEmpty() ? QStringLiteral("    ") : aText))
            return;
        setLabelText(label, aText);
        updateCanvas();
        // Stored at once, so that the next frame or a save keeps it; one undo step.
        slotCanvasObjectChanged(label);
        return;
    }
    if (!theNewArrow)
        return;
    if (aText.trimmed().isEmpty()) {
        theNewArrow.reset();
        return;
    }
    VnScArrow* item = theNewArrow.get();
    item->setText(aText);
    const double zoom = theScEditor ? theScEditor->worldMatrix().m11() : 1.0;
    const QPoint anchor = typedLabelAnchor(thePressPos, theInputBox ? theInputBox->textRect() : QRect(), zoom);
    // Its hidden arrow points down.
    item->setLabelPos(anchor);
    item->setTip(anchor + QPoint(0, kArrowLabelDrop));
    item->setShowMode(VnScArrow::ShowText);
    makeCurrentItem(item);
    item->show();
    storeNewArrow();
}

QPoint VnScManipArrow::typedLabelAnchor(const QPoint& aPress, const QRect& aText, double aZoom)
{
    // The anchor is the middle of the label's bottom edge; the editor's text is shown at the zoom.
    return aPress + QPoint(int(aText.width() * 0.5 / aZoom), int(aText.height() / aZoom));
}

// --- properties ------------------------------------------------------------------------------------

void VnScManipArrow::editScObject(VnScObject* anObject, QPoint aPosition)
{
    auto* item = dynamic_cast<VnScArrow*>(anObject);
    if (!item || item->rtti() != ArrowObjectType)
        return;
    SfGuiArrowProperties dialog(theScEditor);
    dialog.move(aPosition);
    dialog.theTeLabelText->setPlainText(item->getText());
    dialog.setLabelFont(unscaledFont(item));
    switch (item->getShowMode()) {
    case VnScArrow::ShowArrow:
        dialog.theRbArrow->setChecked(true);
        break;
    case VnScArrow::ShowText:
        dialog.theRbLabel->setChecked(true);
        break;
    case VnScArrow::ShowArrow | VnScArrow::ShowText:
        dialog.theRbBoth->setChecked(true);
        break;
    default:
        break;
    }
    if (VnPrompt::get()->dialog(&dialog) != QDialog::Accepted)
        return;
    theNewLabelFont = dialog.theFont;
    item->setFont(dialog.theFont);
    const QString text = dialog.theTeLabelText->toPlainText();
    setLabelText(item, text.trimmed().isEmpty() ? tr("Text") : text);
    if (dialog.theRbBoth->isChecked())
        item->setShowMode(VnScArrow::ShowArrow | VnScArrow::ShowText);
    else if (dialog.theRbLabel->isChecked())
        item->setShowMode(VnScArrow::ShowText);
    else if (dialog.theRbArrow->isChecked())
        item->setShowMode(VnScArrow::ShowArrow);
    // An item that is not the tool's changes alone; the tool's own become one undo step.
    if (getObjectIdx(item) > 0)
        slotCanvasObjectChanged(item);
    updateCanvas();
}
