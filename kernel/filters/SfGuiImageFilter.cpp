/*
 * A tool box page for one filter that hosts the type's controls under the shared check boxes and
 * forwards toggles and reset to the manipulator under its filter index. Controls and manipulator
 * are attached once, after construction. Until attachManipulator runs, the buttons and kernel
 * signals are not connected and the slots that act check for a null manipulator. While a clip
 * plays with animation on, the page disables itself; the kernel's stop signal enables it again.
 */
#include "SfGuiImageFilter.h"

#include "VnFilterManipulator.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

namespace {
// The animation group is enabled only when this is true, both at construction and after each media
// load.
bool currentMediaIsClip()
{
    return VnSFKernelData::getInstance()->getMediaInfo().isMovie();
}
} // namespace

SfGuiImageFilter::SfGuiImageFilter(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags)
    : QWidget(aParent, aFlags)
{
    setupUi(this);
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    resize(minimumSizeHint().expandedTo(QSize(230, 188)));
    theGrBoxAnimation->setEnabled(currentMediaIsClip());
}

void SfGuiImageFilter::setControlsWidget(QWidget* aControls)
{
    if (theControls || !aControls)
        return;
    theControls = aControls;
    gridLayout->addWidget(aControls, 1, 0, 1, 3);
    resize(minimumSizeHint().expandedTo(QSize(288, 188)));
}

void SfGuiImageFilter::attachManipulator(VnFilterManipulator* aManipulator, int aFilterIndex)
{
    if (theManipulator || !aManipulator)
        return;
    theManipulator = aManipulator;
    theFilterIndex = aFilterIndex;
    // The check boxes and the reset button are connected only here, so a panel without a
    // manipulator does nothing when clicked.
    connect(theChBAnimOn, &QCheckBox::toggled, this, &SfGuiImageFilter::slotAnimOnToggled);
    connect(theChBFilterOn, &QCheckBox::toggled, this, &SfGuiImageFilter::slotFilterOnToggled);
    connect(thePbAnimReset, &QPushButton::clicked, this, &SfGuiImageFilter::slotAnimResetClicked);
    VnSFSignalCenter* sc = VnSFSignalCenter::getInstance();
    connect(sc, &VnSFSignalCenter::signalPlayoutStarted, this, &SfGuiImageFilter::slotPlayoutStartedInKernel);
    connect(sc, &VnSFSignalCenter::signalFrameReadyStop, this, &SfGuiImageFilter::slotFrameReadyStopInKernel);
    connect(sc, &VnSFSignalCenter::signalMediaLoaded, this, &SfGuiImageFilter::slotMediaLoadedInKernel);
}

void SfGuiImageFilter::slotGuiControlsChanged()
{
    // Every change of the type's controls is written back as a whole through the manipulator's
    // applyGuiToData.
    if (theManipulator)
        theManipulator->applyGuiToData(theFilterIndex);
}

void SfGuiImageFilter::languageChange()
{
    theChBFilterOn->setText(tr("Filter On"));
    theGrBoxAnimation->setTitle(tr("Animation"));
    theChBAnimOn->setText(tr("On"));
    thePbAnimReset->setText(tr("Reset"));
}

void SfGuiImageFilter::slotFilterOnToggled(bool aOn)
{
    if (theManipulator)
        theManipulator->enableFilter(theFilterIndex, aOn);
}

void SfGuiImageFilter::slotAnimOnToggled(bool aOn)
{
    if (theManipulator)
        theManipulator->changeFilterAnimationState(theFilterIndex, aOn, false);
}

void SfGuiImageFilter::slotAnimResetClicked()
{
    // Reset keeps the current animation state from the check box and only asks for the key frames
    // to be reset.
    if (theManipulator)
        theManipulator->changeFilterAnimationState(theFilterIndex, theChBAnimOn->isChecked(), true);
}

void SfGuiImageFilter::setPanelEnabled(bool anEnabled)
{
    setEnabled(anEnabled);
    if (theControls)
        theControls->setEnabled(anEnabled);
}

void SfGuiImageFilter::slotFrameReadyStopInKernel(Int64)
{
    // Stopping enables the page whatever the animation box says, which undoes what
    // slotPlayoutStartedInKernel did.
    setPanelEnabled(true);
}

void SfGuiImageFilter::slotPlayoutStartedInKernel(Int64)
{
    // While a clip plays, an animated filter's values follow the frames, not the panel.
    if (theChBAnimOn->isChecked())
        setPanelEnabled(false);
}

void SfGuiImageFilter::slotMediaLoadedInKernel()
{
    theGrBoxAnimation->setEnabled(currentMediaIsClip());
}
