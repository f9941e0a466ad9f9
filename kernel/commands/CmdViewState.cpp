/*
 * Undo commands for the view state: the current view object, the preview style with its overlay
 * colour, and the current frame. Each constructor records the state it will replace, and redo and
 * undo write either the new or the recorded state through the base class's setters. Each then
 * emits the matching signal-centre signal so listeners follow.
 */
#include "CmdViewState.h"

#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

CmdSetCurrentView::CmdSetCurrentView(int aType, int anIdx)
    : VnSFKernelCommand(commandText("CmdSetCurrentView", "Set current view"), false),
      theType(aType),
      theIdx(anIdx)
{
    // A negative type or index means the whole image and is always accepted; otherwise the object
    // must exist. The old view is recorded only for an accepted command.
    theCommandOk = aType < 0 || anIdx < 0 || theKernelData->getObject(aType, anIdx) != nullptr;
    if (theCommandOk)
        theKernelData->getCurrentView(theOldType, theOldIdx);
}

void CmdSetCurrentView::apply(int aType, int anIdx)
{
    // A rejected command leaves the view alone and emits nothing, in redo and in undo.
    if (!theCommandOk)
        return;
    setCurrentView(aType, anIdx);
    theSignalCenter->emitSignalCurrentView(aType, anIdx);
}

void CmdSetCurrentView::redo()
{
    apply(theType, theIdx);
}

void CmdSetCurrentView::undo()
{
    apply(theOldType, theOldIdx);
}

CmdChangePreviewSettings::CmdChangePreviewSettings(PreviewStyle aStyle, const QColor& aColor)
    : VnSFKernelCommand(commandText("CmdChangePreviewSettings", "Preview settings"), false),
      theStyle(aStyle),
      theColor(aColor)
{
    const PreviewStyle current = theKernelData->getPreviewStyle();
    // Only Segmented and Overlay are kept as the old style; any other current style is recorded as
    // Plain, so undo restores Plain.
    theOldStyle = (current == PreviewSegmented || current == PreviewOverlay) ? current : PreviewPlain;
    theOldColor = theKernelData->getOverlayColor();
}

void CmdChangePreviewSettings::apply(PreviewStyle aStyle, const QColor& aColor)
{
    setPreview(aStyle, aColor);
    theSignalCenter->emitSignalPreviewSettingsChanged(aStyle, aColor);
}

void CmdChangePreviewSettings::redo()
{
    apply(theStyle, theColor);
}

void CmdChangePreviewSettings::undo()
{
    apply(theOldStyle, theOldColor);
}

CmdChangeFrame::CmdChangeFrame(qint64 aFrame)
    : VnSFKernelCommand(commandText("CmdChangeFrame", "Change frame"), true),
      theFrame(aFrame),
      theOldFrame(qint64(theKernelData->getCurrentFrame()))
{
}

void CmdChangeFrame::redo()
{
    // The store keeps the low 32 bits; the signal carries the whole number.
    setCurrentFrame(static_cast<unsigned int>(quint64(theFrame) & 0xFFFFFFFFu));
    theSignalCenter->emitSignalFrameChanged(theFrame);
}

void CmdChangeFrame::undo()
{
    setCurrentFrame(static_cast<unsigned int>(quint64(theOldFrame) & 0xFFFFFFFFu));
    theSignalCenter->emitSignalFrameChanged(theOldFrame);
}

// Only this command's own target moves, and its start frame stays. For example, 5→8 merged with
// 8→12 leaves theFrame 12 and theOldFrame 5, so one undo returns to 5.
bool CmdChangeFrame::mergeMeWith(QUndoCommand* anOther)
{
    auto* other = dynamic_cast<CmdChangeFrame*>(anOther);
    if (!other)
        return false;
    theFrame = other->theFrame;
    return true;
}
