/*
 * Implements the shared part of one filter type. It creates filters whose image filter, kernel
 * object and panel share one index, maps indexes to panels in thePanels, and keeps tool box pages
 * in chain order. User actions become undo commands pushed while theKernelSlotsBlocked is set, so
 * the kernel slots ignore signals that arrive during those pushes. With the flag clear, the slots
 * create, update, move or drop panels when undo, redo or loading change the kernel. setUndoStack
 * must be called before any filter is created or changed, because theUndoStack is used directly.
 */
#include "VnFilterManipulator.h"

#include "SfGuiImageFilter.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QCheckBox>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolBox>
#include <QUndoStack>

#include <algorithm>

VnFilterManipulator::VnFilterManipulator(QObject* aParent)
    : QObject(aParent), theSignalCenter(VnSFSignalCenter::getInstance()), theKernelData(VnSFKernelData::getInstance())
{
}

VnFilterManipulator::~VnFilterManipulator() = default;

void VnFilterManipulator::initManipulator(QToolBox* aToolBox)
{
    theToolBox = aToolBox;
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectRemoved, this,
            &VnFilterManipulator::slotObjectRemovedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalFilterInserted, this,
            &VnFilterManipulator::slotFilterInsertedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectChanged, this,
            &VnFilterManipulator::slotObjectChangedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectCreated, this,
            &VnFilterManipulator::slotObjectCreatedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalFilterRemoved, this,
            &VnFilterManipulator::slotFilterRemovedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalFilterMoved, this, &VnFilterManipulator::slotFilterMovedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalFrameReadyStop, this,
            &VnFilterManipulator::slotFrameReadyStopInKernel);
}

void VnFilterManipulator::setUndoStack(QUndoStack* aStack)
{
    theUndoStack = aStack;
}

void VnFilterManipulator::setScEditor(VnScEditor* anEditor)
{
    theScEditor = anEditor;
}

const QIcon& VnFilterManipulator::getFilterIconSet() const
{
    return theIcon;
}

QString VnFilterManipulator::getFilterName(const VnImageFilter*)
{
    return QString();
}

QString VnFilterManipulator::getFilterName(int)
{
    return QString();
}

SfGuiImageFilter* VnFilterManipulator::getFilterGui(int aFilterIndex)
{
    // An unknown index, or a panel already destroyed with its window, gives null.
    return thePanels.value(aFilterIndex);
}

int VnFilterManipulator::getFilterIdx(const SfGuiImageFilter* aPanel) const
{
    // This is a linear search over the values; a panel not owned by this manipulator gives -1.
    for (auto it = thePanels.cbegin(); it != thePanels.cend(); ++it) {
        if (it.value() == aPanel)
            return it.key();
    }
    return -1;
}

QString VnFilterManipulator::pageTitle(int aFilterIndex)
{
    // For index 3 the title is the filter name followed by " (3)".
    return getFilterName(aFilterIndex) + QStringLiteral(" (") + QString::number(aFilterIndex) + QLatin1Char(')');
}

void VnFilterManipulator::insertPage(int aPosition, int aFilterIndex)
{
    SfGuiImageFilter* panel = thePanels.value(aFilterIndex);
    if (!panel || !theToolBox)
        return;
    // QToolBox appends an item whose position is out of range, so the index it returns is the one
    // made current.
    const int page = theToolBox->insertItem(aPosition, panel, getFilterIconSet(), pageTitle(aFilterIndex));
    theToolBox->setCurrentIndex(page);
}

void VnFilterManipulator::removePage(SfGuiImageFilter* aPanel)
{
    if (!theToolBox)
        return;
    const int page = theToolBox->indexOf(aPanel);
    if (page >= 0)
        theToolBox->removeItem(page);
}

SfGuiImageFilter* VnFilterManipulator::makePanel(int aFilterIndex)
{
    // With a tool box set, the panel is its child and goes with it; thePanels holds QPointers that
    // notice this.
    auto* panel = new SfGuiImageFilter(theToolBox, nullptr, Qt::WindowFlags());
    QWidget* controls = createFilterGui(panel);
    // Without controls the bare panel is deleted before attachManipulator, so it never connects to
    // the kernel.
    if (!controls) {
        delete panel;
        return nullptr;
    }
    panel->setControlsWidget(controls);
    panel->attachManipulator(this, aFilterIndex);
    return panel;
}

void VnFilterManipulator::showState(SfGuiImageFilter* aPanel, bool anAnimated, const VnParamKeyframeVector& aValues)
{
    // Blocking the boxes' signals keeps setChecked from reaching slotAnimOnToggled or
    // slotFilterOnToggled and pushing commands.
    const QSignalBlocker animBlock(aPanel->theChBAnimOn);
    const QSignalBlocker onBlock(aPanel->theChBFilterOn);
    aPanel->theChBAnimOn->setChecked(anAnimated);
    // The "on" box changes only when the first parameter has a value; otherwise it keeps its
    // state.
    if (aValues.getSize() > 0 && !aValues[0].isNull())
        aPanel->theChBFilterOn->setChecked(aValues[0].getValue().toBool());
}

bool VnFilterManipulator::createFilter(int aPosition)
{
    // The new index is one more than the largest in use, or 1 when there is none. With panels at 2
    // and 5 the new filter gets 6, and gaps left by removed filters are not reused.
    int index = 0;
    for (auto it = thePanels.cbegin(); it != thePanels.cend(); ++it)
        index = std::max(index, it.key());
    // Stopping at MaxFilterIndex keeps ++index inside the range that constructDataObject accepts.
    if (index >= MaxFilterIndex)
        return false;
    ++index;

    VnImageFilter* imageFilter = createImageFilter(index);
    if (!imageFilter)
        return false;
    SfGuiImageFilter* panel = makePanel(index);
    if (!panel) {
        delete imageFilter;
        return false;
    }
    // A missing descriptor or a refusal from setDefaultValues deletes everything made so far, so a
    // failed creation leaves nothing behind.
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theFilterType);
    VnParamKeyframeVector values = descr ? descr->createKeyframeVector() : VnParamKeyframeVector();
    if (!descr || !setDefaultValues(descr, values, aPosition)) {
        delete imageFilter;
        delete panel;
        return false;
    }
    // The panel is registered before the commands, so updateGuiFromData and insertPage can find it
    // by index.
    thePanels.insert(index, panel);
    auto* object = new VnKernelObjectData(values, descr->getKeyframeTypes(), 0);

    // The rollback restores the flag when the function returns.
    const QScopedValueRollback block(theKernelSlotsBlocked, true);
    // The macro makes object creation and chain insertion a single undo step.
    theUndoStack->beginMacro(tr("Insert filter"));
    theUndoStack->push(new CmdCreateObject(theFilterType, index, object));
    updateGuiFromData(index, object);
    insertPage(aPosition, index);
    theUndoStack->push(new CmdInsertFilter(imageFilter, aPosition));
    theUndoStack->endMacro();
    return true;
}

void VnFilterManipulator::constructDataObject(const QDomElement& anElement)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theFilterType);
    if (!descr)
        return;
    int index = 0;
    VnKernelObjectData* object = descr->createObjectDataFromXML(anElement, index, nullptr);
    // A damaged preset or document can name an index that a filter of this type already uses
    // (two chain filters must never share one kernel object) or one out of range.
    auto refuse = [&](const QString& aReason) {
        // The refusal is logged and the parsed object freed; no image filter or panel exists yet
        // at this point.
        VnAppError(VnAppError::CatGeneral, 0, 0, nullptr, QStringLiteral("constructDataObject()"),
                   QStringLiteral("VnFilterManipulator"),
                   QStringLiteral("Filter index %1 of type %2 %3; the filter is not loaded.")
                       .arg(index)
                       .arg(theFilterType)
                       .arg(aReason));
        delete object;
    };
    if (index < 0 || index > MaxFilterIndex)
        return refuse(QStringLiteral("is out of range"));
    // Both the panels and the kernel are checked, because the kernel may hold an object of this
    // type at an index that has no panel here.
    if (thePanels.contains(index) || theKernelData->getObject(theFilterType, index))
        return refuse(QStringLiteral("is already in use"));
    VnImageFilter* imageFilter = createImageFilter(index);
    if (!imageFilter) {
        delete object;
        return;
    }
    SfGuiImageFilter* panel = makePanel(index);
    if (!panel) {
        delete imageFilter;
        delete object;
        return;
    }
    thePanels.insert(index, panel);

    // Loading pushes its commands without a macro and appends: the page goes to the end of the
    // tool box, and the filter to the end of the chain at the pipe's current filter count.
    const QScopedValueRollback block(theKernelSlotsBlocked, true);
    theUndoStack->push(new CmdCreateObject(theFilterType, index, object));
    updateGuiFromData(index, object);
    // The loaded on and animation states are shown in the check boxes before the page appears.
    showState(panel, object->isAnimated(), object->getDefaultKeyframes());
    insertPage(theToolBox ? theToolBox->count() : 0, index);
    theUndoStack->push(new CmdInsertFilter(imageFilter, theKernelData->getImageFilterPipe()->getFilterCount()));
}

void VnFilterManipulator::removeFilter(SfGuiImageFilter* aPanel)
{
    const int index = getFilterIdx(aPanel);
    if (index < 0 || !theToolBox)
        return;
    const int page = theToolBox->indexOf(aPanel);
    const QScopedValueRollback block(theKernelSlotsBlocked, true);
    theUndoStack->beginMacro(tr("Remove filter"));
    // The tool box page index is passed as the chain position to remove.
    theUndoStack->push(new CmdRemoveFilter(page));
    if (page >= 0)
        theToolBox->removeItem(page);
    delete aPanel;
    // The panel is already deleted, so the entry is removed by index and not by looking up the
    // panel.
    thePanels.remove(index);
    theUndoStack->push(new CmdRemoveObject(theFilterType, index));
    theUndoStack->endMacro();
}

void VnFilterManipulator::moveFilter(SfGuiImageFilter* aPanel, SfGuiImageFilter* anAfter)
{
    const int index = getFilterIdx(aPanel);
    if (aPanel == anAfter || index < 0 || !theToolBox)
        return;
    const int from = theToolBox->indexOf(aPanel);
    // to is counted before the page is removed. With aPanel at 1 and anAfter at 3, from is 1 and
    // to is 4.
    const int to = anAfter ? theToolBox->indexOf(anAfter) + 1 : 0;
    const QScopedValueRollback block(theKernelSlotsBlocked, true);
    theUndoStack->push(new CmdMoveFilter(from, to));
    theToolBox->removeItem(from);
    // After the removal the later pages shift down by one, so anAfter is looked up again. In the
    // example it is now at 2, and the page goes to 3.
    insertPage(anAfter ? theToolBox->indexOf(anAfter) + 1 : 0, index);
}

void VnFilterManipulator::enableFilter(int aFilterIndex, bool anOn)
{
    if (aFilterIndex < 0)
        return;
    const VnKernelObjectData* object = theKernelData->getObject(theFilterType, aFilterIndex);
    if (!object)
        return;
    const VnParamKeyframeVector values = object->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    // Nothing is pushed when the first parameter at the current frame already equals anOn, so
    // setting the same value adds no undo step.
    if (values.getSize() > 0 && !values[0].isNull() && values[0].getValue() == QVariant(anOn))
        return;
    const QScopedValueRollback block(theKernelSlotsBlocked, true);
    theUndoStack->push(new CmdEnableFilter(theFilterType, aFilterIndex, anOn));
}

void VnFilterManipulator::changeFilterAnimationState(int aFilterIndex, bool anAnimated, bool aReset)
{
    if (aFilterIndex < 0)
        return;
    VnKernelObjectData* object = theKernelData->getObject(theFilterType, aFilterIndex);
    if (!object)
        return;
    // Switching animation and, when it is turned on, seeding key frames form one undo step.
    if (object->isAnimated() != anAnimated) {
        theUndoStack->beginMacro(tr("Initialize animation"));
        {
            const QScopedValueRollback block(theKernelSlotsBlocked, true);
            theUndoStack->push(new CmdSwitchAnimation(theFilterType, aFilterIndex, anAnimated));
        }
        if (anAnimated)
            createInitialKeyframes(aFilterIndex, object);
        updateGuiFromData(aFilterIndex, object);
        theUndoStack->endMacro();
    }
    if (aReset) {
        {
            const QScopedValueRollback block(theKernelSlotsBlocked, true);
            // This macro is closed at the end of the branch, after the block is lifted, so the
            // re-seeding below joins the same undo step.
            theUndoStack->beginMacro(tr("Reset animation"));
            // Every key frame goes but the default value: a parameter without it would have no
            // value at all, and the filter would stop working.
            for (int p = 0; p < object->getSize(); ++p) {
                QList<VnParamKeyframe> defaultOnly;
                if (!object->getAnimationKeyframes(p).isEmpty())
                    defaultOnly.append(object->getAnimationKeyframes(p).first());
                theUndoStack->push(new CmdSetAnimation(theFilterType, aFilterIndex, p, defaultOnly));
            }
        }
        // An animated filter gets fresh key frames at the current frame after the reset, just as
        // when animation is first switched on.
        if (object->isAnimated())
            createInitialKeyframes(aFilterIndex, object);
        updateGuiFromData(aFilterIndex, object);
        theUndoStack->endMacro();
    }
}

bool VnFilterManipulator::createInitialKeyframes(int aFilterIndex, const VnKernelObjectData* aData)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theFilterType);
    if (!descr)
        return false;
    // Only parameters with no animation key frames are seeded, each from its default value (null
    // when the default is null), all at the current frame.
    const VnParamKeyframeVector defaults = aData->getDefaultKeyframes();
    VnParamKeyframeVector values = descr->createKeyframeVector();
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    bool any = false;
    for (int p = 0; p < aData->getSize(); ++p) {
        if (!aData->isAnimationEmpty(p))
            continue;
        const QVariant value = defaults[uint(p)].isNull() ? QVariant() : defaults[uint(p)].getValue();
        // setKeyframe comes before "|| any" so it runs for every parameter even after an earlier
        // one has succeeded.
        any = descr->setKeyframe(values, descr->getParamName(p), frame, value) || any;
    }
    // When setKeyframe accepts no parameter, no command is pushed.
    if (!any)
        return false;
    const QScopedValueRollback block(theKernelSlotsBlocked, true);
    theUndoStack->push(new CmdChangeObject(theFilterType, aFilterIndex, values, false));
    return true;
}

void VnFilterManipulator::slotObjectRemovedInKernel(int aType, int aIdx)
{
    if (slotsBlocked() || aType != theFilterType)
        return;
    // take removes the entry and returns the panel, or null when the index has none.
    SfGuiImageFilter* panel = thePanels.take(aIdx);
    if (!panel)
        return;
    removePage(panel);
    delete panel;
}

void VnFilterManipulator::slotFilterInsertedInKernel(const VnImageFilter* aFilter, int aPosition)
{
    // These slots act only on filters of this manipulator's type, and only on changes that did not
    // come from its own pushes.
    if (slotsBlocked() || !aFilter || aFilter->getFilterType() != theFilterType)
        return;
    insertPage(aPosition, aFilter->getFilterIndex());
}

void VnFilterManipulator::slotObjectChangedInKernel(int aType, int aIdx, const VnKernelObjectData* aData)
{
    if (slotsBlocked() || aType != theFilterType || !aData)
        return;
    SfGuiImageFilter* panel = thePanels.value(aIdx);
    if (!panel)
        return;
    // The check boxes follow the values at the current frame.
    showState(panel, aData->isAnimated(), aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame())));
    updateGuiFromData(aIdx, aData);
}

void VnFilterManipulator::slotObjectCreatedInKernel(int aType, int aIdx, const VnKernelObjectData* aData)
{
    if (slotsBlocked() || aType != theFilterType || !aData)
        return;
    // An object created by undo or redo gets a new panel but no page; slotFilterInsertedInKernel
    // adds the page later by looking the panel up by index.
    SfGuiImageFilter* panel = makePanel(aIdx);
    if (!panel)
        return;
    thePanels.insert(aIdx, panel);
    showState(panel, aData->isAnimated(), aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame())));
    updateGuiFromData(aIdx, aData);
}

void VnFilterManipulator::slotFilterRemovedInKernel(const VnImageFilter* aFilter, int)
{
    if (slotsBlocked() || !aFilter || aFilter->getFilterType() != theFilterType)
        return;
    // The panel stays in thePanels with only its page removed, so a later insertion can show it
    // again; slotObjectRemovedInKernel deletes it.
    if (SfGuiImageFilter* panel = thePanels.value(aFilter->getFilterIndex()))
        removePage(panel);
}

void VnFilterManipulator::slotFilterMovedInKernel(const VnImageFilter* aFilter, int, int)
{
    if (slotsBlocked() || !aFilter || aFilter->getFilterType() != theFilterType)
        return;
    SfGuiImageFilter* panel = thePanels.value(aFilter->getFilterIndex());
    if (!panel)
        return;
    removePage(panel);
    // The page is inserted again at the filter's new position in the pipe.
    insertPage(theKernelData->getImageFilterPipe()->getFilterPosition(aFilter), aFilter->getFilterIndex());
}

void VnFilterManipulator::slotFrameReadyStopInKernel(Int64 aFrame)
{
    if (slotsBlocked())
        return;
    // After playback stops, each panel's "on" box and controls take the values at the stopped
    // frame, and indexes without a kernel object are skipped.
    for (auto it = thePanels.cbegin(); it != thePanels.cend(); ++it) {
        const VnKernelObjectData* object = theKernelData->getObject(theFilterType, it.key());
        if (!object)
            continue;
        const VnParamKeyframeVector values = object->getKeyframesAt(aFrame);
        if (values.getSize() > 0 && !values[0].isNull()) {
            const QSignalBlocker onBlock(it.value()->theChBFilterOn);
            it.value()->theChBFilterOn->setChecked(values[0].getValue().toBool());
        }
        updateGuiFromData(it.key(), object);
    }
}
