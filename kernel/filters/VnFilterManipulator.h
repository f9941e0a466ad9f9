#pragma once

#include "VnKernelTypes.h"

#include <QIcon>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

class QDomElement;
class QToolBox;
class QUndoStack;
class SfGuiImageFilter;
class VnImageFilter;
class VnKernelObjectData;
class VnKernelObjectDataDescr;
class VnParamKeyframeVector;
class VnScEditor;
class VnSFKernelData;
class VnSFSignalCenter;

// The filter as the user sees it: one per filter type, created by its plug-in and alive for the
// whole program. It registers the type and its descriptor, creates filters of its type (image
// filter, panel and kernel object, tied by one filter index), shows one panel per filter as a
// page of the filter tool box, turns the user's actions into undo commands and keeps the panels in
// step with the kernel when undo, redo, loading or playback change the filters.
class VnFilterManipulator : public QObject
{
    Q_OBJECT

public:
    // Filter indexes run from 0 to this. Presets and image files are outside input: an index near
    // the top of int would make the next filter's (the largest plus one) overflow.
    static constexpr int MaxFilterIndex = 1000000;

    explicit VnFilterManipulator(QObject* aParent = nullptr);
    ~VnFilterManipulator() override;

    virtual void initManipulator(QToolBox* aToolBox);
    virtual void setUndoStack(QUndoStack* aStack);
    virtual void setScEditor(VnScEditor* anEditor);
    // The translated long display name of the filter type.
    virtual QString getFilterTitle() = 0;
    virtual const QIcon& getFilterIconSet() const;
    virtual QString getFilterName(const VnImageFilter* aFilter);
    virtual QString getFilterName(int aFilterIndex);
    virtual SfGuiImageFilter* getFilterGui(int aFilterIndex);
    // Reads the panel's controls into a key-frame vector and pushes a change of the object.
    virtual void applyGuiToData(int aFilterIndex) = 0;
    virtual void removeFilter(SfGuiImageFilter* aPanel);
    virtual void moveFilter(SfGuiImageFilter* aPanel, SfGuiImageFilter* anAfter);
    virtual void enableFilter(int aFilterIndex, bool anOn);
    virtual void changeFilterAnimationState(int aFilterIndex, bool anAnimated, bool aReset);
    // Builds a filter of this type from its XML element and appends it to the chain. An index that
    // is in use or outside 0 ... MaxFilterIndex is refused, logged.
    virtual void constructDataObject(const QDomElement& anElement);
    virtual VnImageFilter* createImageFilter(int aFilterIndex) = 0;
    // The type's controls, a child of aPanel, their changes connected to the panel's
    // slotGuiControlsChanged(); null refuses the filter.
    virtual QWidget* createFilterGui(SfGuiImageFilter* aPanel) = 0;
    virtual bool setDefaultValues(const VnKernelObjectDataDescr* aDescr, VnParamKeyframeVector& aValues,
                                  int aPosition) = 0;
    virtual void updateGuiFromData(int aFilterIndex, const VnKernelObjectData* aData) = 0;

    bool createFilter(int aPosition);
    int getFilterIdx(const SfGuiImageFilter* aPanel) const;
    int getFilterType() const { return theFilterType; }
    bool isRegistered() const { return theRegistered; }

public slots:
    void slotObjectRemovedInKernel(int aType, int aIdx);
    void slotFilterInsertedInKernel(const VnImageFilter* aFilter, int aPosition);
    void slotObjectChangedInKernel(int aType, int aIdx, const VnKernelObjectData* aData);
    void slotObjectCreatedInKernel(int aType, int aIdx, const VnKernelObjectData* aData);
    void slotFilterRemovedInKernel(const VnImageFilter* aFilter, int aPosition);
    void slotFilterMovedInKernel(const VnImageFilter* aFilter, int aFrom, int aTo);
    void slotFrameReadyStopInKernel(Int64 aFrame);

protected:
    void blockKernelSlots(bool aBlock) { theKernelSlotsBlocked = aBlock; }
    bool slotsBlocked() const { return theKernelSlotsBlocked; }

    bool theRegistered = true;
    // The main window's tool box and the panels shown in it go with the window, which may close
    // before the manipulator: both are watched rather than trusted.
    QPointer<QToolBox> theToolBox;
    QUndoStack* theUndoStack = nullptr;
    VnSFSignalCenter* theSignalCenter;
    VnSFKernelData* theKernelData;
    VnScEditor* theScEditor = nullptr;
    QIcon theIcon;
    int theFilterType = -1;
    QMap<int, QPointer<SfGuiImageFilter>> thePanels;

private:
    bool createInitialKeyframes(int aFilterIndex, const VnKernelObjectData* aData);
    // The page title of a filter: its name and its index in parentheses.
    QString pageTitle(int aFilterIndex);
    // Shows the panel of aFilterIndex as tool box page aPosition and makes it current.
    void insertPage(int aPosition, int aFilterIndex);
    void removePage(SfGuiImageFilter* aPanel);
    // A new panel with the type's controls, attached to this manipulator; null when the type
    // gives no controls.
    SfGuiImageFilter* makePanel(int aFilterIndex);
    // Sets the panel's two check boxes (aValues[0] is "on"), without commands following.
    void showState(SfGuiImageFilter* aPanel, bool anAnimated, const VnParamKeyframeVector& aValues);

    bool theKernelSlotsBlocked = false; // while the manipulator pushes its own commands
};
