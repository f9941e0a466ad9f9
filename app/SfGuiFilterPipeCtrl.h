#pragma once

#include "VnKernelTypes.h"
#include "ui_SfGuiFilterPipeCtrlData.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QUndoStack;
class SfGuiFilterPipe;
class VnKernelObjectData;

// The panel of the filter chain in the "Image processing" dock, top to bottom:
// - the preview: off, on or overlay, the overlay colour and a light that is amber while a worker
//   of the frame pipeline processes a frame;
// - the presets: "Save..." writes the chain to a ".fset" file, the combo box loads one ("Current"
//   stands for the chain as it is);
// - the filter chain editor (theTBFilters).
// Preview changes and preset loads are undo steps on the main window's stack. GUI thread only.
class SfGuiFilterPipeCtrl : public QWidget, public Ui_SfGuiFilterPipeCtrlData
{
    Q_OBJECT

public:
    SfGuiFilterPipeCtrl(QWidget* aParent, const char* aName = nullptr, Qt::WindowFlags aFlags = {});

    void setUndoStack(QUndoStack* aStack);
    // The editor that took the form's tool box's place (theTBFilters).
    SfGuiFilterPipe* filterPipe() const;

public slots:
    void slotPreviewSettingsChanged();
    void slotPreviewSettingsChangedInKernel(PreviewStyle aStyle, const QColor& aColor);
    void slotFilterPosChangedInKernel();
    void slotMediaLoadedInKernel();
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotPresetSelected(int anIndex);
    void slotPresetSave();
    void slotThreadProcessingStarted(int anOn);

private:
    void updatePresetList();
    // Tells the user, then drops the entry at anIndex from the list (the file stays) and shows
    // "Current".
    void presetLoadFailed(const QString& aText, int anIndex);
    // Selects "Current" without the combo reporting it.
    void selectCurrent();
    // Asks for the file to save to until the answer is usable; empty when the user gave up.
    QString askSaveName();

    QUndoStack* theUndoStack = nullptr;
    bool theColorUpdating = false; // while the colour button follows the kernel
    bool thePushing = false;       // while the panel pushes its own command or loads a preset
};
