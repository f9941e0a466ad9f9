/*
 * Builds a filter manipulator from an SfFilterDescr. It registers the filter type and a data
 * descriptor made from the parameter list, fills defaults, and shows or pushes panel values.
 * applyGuiToData turns the controls into a keyframe vector through writeControls and pushes an
 * undoable change command. updateGuiFromData hands the values at the current frame to showValues.
 */
#include "SfFilterManipBase.h"

#include "SfGuiImageFilter.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QSignalBlocker>
#include <QSlider>
#include <QUndoStack>

SfFilterManipBase::SfFilterManipBase(const SfFilterDescr& aDescr, QObject* aParent)
    : VnFilterManipulator(aParent), theDescr(aDescr)
{
    theFilterType = aDescr.theType;
    theIcon.addFile(QString::fromLatin1(aDescr.theIcon));
}

void SfFilterManipBase::initManipulator(QToolBox* aToolBox)
{
    VnFilterManipulator::initManipulator(aToolBox);
    // The descriptor is registered only after the type is accepted. A refused type leaves
    // theRegistered false and no descriptor is made.
    theRegistered = theKernelData->registerFilterType(this, theFilterType);
    if (!theRegistered)
        return;
    VnKernelObjectDataDescr* descr = makeDataDescr(theDescr);
    theRegistered = theKernelData->registerDataDescriptor(descr, theFilterType);
    // The store keeps only what it accepts.
    if (!theRegistered)
        delete descr;
}

VnKernelObjectDataDescr* SfFilterManipBase::makeDataDescr(const SfFilterDescr& aDescr)
{
    // Each parameter's index is its position in the descriptor, which is why that order is
    // binding.
    auto* descr = new VnKernelObjectDataDescr(aDescr.theType, int(aDescr.theParams.size()));
    for (int i = 0; i < aDescr.theParams.size(); ++i) {
        const SfFilterParam& param = aDescr.theParams[i];
        descr->addParamDescr(uint(i), QString::fromLatin1(param.theName), param.theType, param.theKeyframes);
    }
    return descr;
}

QString SfFilterManipBase::getFilterTitle()
{
    return QCoreApplication::translate(theDescr.theContext, theDescr.theTitle);
}

QString SfFilterManipBase::getFilterName(const VnImageFilter*)
{
    return QCoreApplication::translate(theDescr.theContext, theDescr.theShortName);
}

QString SfFilterManipBase::getFilterName(int)
{
    return QCoreApplication::translate(theDescr.theContext, theDescr.theShortName);
}

bool SfFilterManipBase::setDefaultValues(const VnKernelObjectDataDescr* aDescr, VnParamKeyframeVector& aValues, int)
{
    if (!aDescr)
        return false;
    // Filling stops at the first value the descriptor refuses. A descriptor with no parameters
    // gives false, because nothing was set.
    bool set = false;
    for (const SfFilterParam& param : theDescr.theParams) {
        set = aDescr->setValue(aValues, QString::fromLatin1(param.theName), param.theDefault);
        if (!set)
            return false;
    }
    return set;
}

QWidget* SfFilterManipBase::controlsOf(int aFilterIndex)
{
    SfGuiImageFilter* panel = getFilterGui(aFilterIndex);
    // Gives null when the filter has no panel.
    return panel ? panel->getControlsWidget() : nullptr;
}

void SfFilterManipBase::applyGuiToData(int aFilterIndex)
{
    QWidget* controls = controlsOf(aFilterIndex);
    const VnKernelObjectData* object = theKernelData->getObject(theFilterType, aFilterIndex);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theFilterType);
    // A change of nothing would only leave an undo step that does nothing.
    if (!controls || !object || !descr || !theUndoStack)
        return;
    VnParamKeyframeVector values = descr->createKeyframeVector();
    writeControls(controls, *descr, values);
    // Only an animated object gets a frame number, so its change lands on a keyframe at the
    // current frame.
    if (object->isAnimated())
        values.setFrameNumber(qint64(theKernelData->getCurrentFrame()));
    blockKernelSlots(true);
    // QUndoStack::push runs the command's redo at once, so the kernel changes while kernel slots
    // are blocked, and they are unblocked right after.
    theUndoStack->push(new CmdChangeObject(theFilterType, aFilterIndex, values, theDescr.theMergeChanges));
    blockKernelSlots(false);
}

void SfFilterManipBase::updateGuiFromData(int aFilterIndex, const VnKernelObjectData* aData)
{
    QWidget* controls = controlsOf(aFilterIndex);
    if (!controls || !aData)
        return;
    // The values shown are the ones at the current frame, so an animated filter's panel follows
    // the frame.
    showValues(controls, aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame())));
}

void SfFilterManipBase::showValue(QSlider* aSlider, int aValue)
{
    // The blocker keeps the slider from emitting, so showing a stored value sends nothing back.
    const QSignalBlocker block(aSlider);
    aSlider->setValue(aValue);
}

void SfFilterManipBase::showValue(QAbstractButton* aButton, bool aChecked)
{
    // Just as for sliders, showing a stored checked state emits no toggled signal.
    const QSignalBlocker block(aButton);
    aButton->setChecked(aChecked);
}
