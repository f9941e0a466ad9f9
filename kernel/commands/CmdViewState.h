#pragma once

#include "VnSFKernelCommand.h"

#include <QColor>

// The current view object; (-1, -1) is the whole image.
class CmdSetCurrentView : public VnSFKernelCommand
{
public:
    CmdSetCurrentView(int aType, int anIdx);
    void redo() override;
    void undo() override;

private:
    void apply(int aType, int anIdx);
    int theType, theIdx;
    int theOldType = -1, theOldIdx = -1;
};

class CmdChangePreviewSettings : public VnSFKernelCommand
{
public:
    CmdChangePreviewSettings(PreviewStyle aStyle, const QColor& aColor);
    void redo() override;
    void undo() override;

private:
    void apply(PreviewStyle aStyle, const QColor& aColor);
    PreviewStyle theStyle, theOldStyle;
    QColor theColor, theOldColor;
};

// The only command that leaves the document's saved state alone.
class CmdChangeFrame : public VnSFKernelCommand
{
public:
    explicit CmdChangeFrame(qint64 aFrame);
    void redo() override;
    void undo() override;
    // Takes over another frame change's target, so one undo goes back to this command's start.
    virtual bool mergeMeWith(QUndoCommand* anOther);

private:
    qint64 theFrame;
    qint64 theOldFrame;
};
