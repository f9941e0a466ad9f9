#pragma once

#include "VnCalibData.h"
#include "VnParamKeyframe.h"
#include "VnParamKeyframeVector.h"
#include "VnSCSequence.h"

#include <QCursor>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

class QContextMenuEvent;
class QDomElement;
class QDropEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QProgressDialog;
class QToolBar;
class QToolButton;
class QUndoCommand;
class QUndoStack;
class VnKernelObjectData;
class VnSFKernelData;
class VnSFSignalCenter;
class VnScEditor;
class VnScObject;

// Base of every view tool: the built-in tools and every tool a view-tool plug-in creates. A tool
// owns one kind of view object bound to one kernel object type, receives the mouse and key events
// the image view routes to it, and changes kernel data only by pushing undo commands on the main
// undo stack; it keeps its objects in step with the kernel through the signal centre.
//
// The base gives every tool its button, the registration with the view, the default reactions to
// kernel signals, the displayed values, show/hide, colour, removal and animation switching through
// undo commands, the key-frame clipboard that all tools share, and the making of objects from image
// contours.
//
// What a subclass provides: its object type (set in its constructor); an initManipulator() that
// calls the base one, registers the type with the kernel data store (storing the result in
// theRegistered) and its data descriptor, and connects the signal-centre signals to the base slots
// it wants; the mouse handlers and whichever other operations it needs. Objects it creates go into
// theScObjects under their kernel index. The descriptor of every type that uses the base's object
// operations holds the visibility ("vis", bool) at parameter 0, the colour ("col") at 1 and the
// name of the displayed value ("dispv", string) at 2.
//
// Calling order: construction (a tool constructed with a tool bar has its button at once); for a
// plug-in tool initManipulator(toolBar); setUndoStack(); setScEditor(); makeCurrent() for the
// initial tool.
class VnScManipulator : public QObject
{
    Q_OBJECT

public:
    explicit VnScManipulator(QObject* aParent = nullptr);
    // Builds the button on aToolBar at once (always the base initManipulator()).
    VnScManipulator(QToolBar* aToolBar, QObject* aParent);
    // Leaves the view objects alone: they belong to the tool's subclass.
    ~VnScManipulator() override;

    // Builds the tool button (named "manipulator button", checkable, 36 x 36) on aToolBar.
    virtual void initManipulator(QToolBar* aToolBar);
    virtual void setUndoStack(QUndoStack* aStack);
    // The key (a Qt key code) that, held down, makes this tool current for a while; 0: none.
    virtual int getSwitchModifier();
    // What may be done with an object: bit 0 properties, 2 colour, 3 hiding, 4 deletion, 5 the
    // tool's custom actions, 6 the displayed value, 7 animation, 10 (0x400) exclusive selection.
    // The base allows 157: properties, colour, hiding, deletion and animation.
    virtual int getScObjectFlags(VnScObject* anObject);
    // Extra actions (text, code) the tool offers for its objects.
    virtual QList<QPair<QString, int>> getCustomActions();
    virtual QStringList getAnimatedValueNames();
    virtual QStringList getObjectTypeNames();
    virtual const QIcon& getIconSet(const QString& aName);
    virtual const QIcon& getAutoCreationIconSet(const QString& aName);
    // A displayed value of an object and its unit; invalid when the tool has none by that name.
    virtual QVariant getValue(const QString& aName, const VnScObject* anObject, QString& aUnit);
    virtual QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData* aData, QStringList& aUnits);
    virtual QList<QVariant> getValues(const QStringList& aNames, int anIndex, QStringList& aUnits);
    virtual QList<VnParamKeyframe> getAnimation(const QString& aName, int anIndex, QString& aUnit);
    virtual bool allObjectsNeedRecalc();
    virtual QString getObjectName(const VnScObject* anObject);
    virtual QString getObjectName(int anIndex);
    virtual VnScObject* getScObject(int anIndex);
    // Attaches the tool to the view: a tool with a button joins the view's tools and becomes
    // current when its button is checked. A tool without a button never receives events.
    virtual void setScEditor(VnScEditor* anEditor);
    // Clicks the button (a 100 ms click animation), which makes the tool current.
    virtual void makeCurrent();
    virtual void mouseLeaveEvent(QEvent* anEvent);
    // The routed events carry canvas coordinates; a tool accepts an event to claim it.
    virtual void mousePressEvent(QMouseEvent* anEvent);
    virtual void mouseReleaseEvent(QMouseEvent* anEvent);
    virtual void mouseMoveEvent(QMouseEvent* anEvent);
    virtual void contextMenuEvent(QContextMenuEvent* anEvent);
    virtual void mouseDoubleClickEvent(QMouseEvent* anEvent);
    // Accepts keys whose modifiers are exactly Alt or exactly Control, so that they reach no other tool.
    virtual void keyPressEvent(QKeyEvent* anEvent);
    // Delete removes the selected objects (as one undo step when there are several).
    virtual void keyReleaseEvent(QKeyEvent* anEvent);
    virtual bool drop(QDropEvent* anEvent);
    // Rebuilds the tool's objects for aFrame, shifted by anOffset (the current viewport's origin).
    virtual void recreateCanvasObjects(QPoint anOffset, qint64 aFrame, bool aForce);
    // Sets an object's displayed text from the value aName: read by the object's kernel index with
    // aFromKernel, else from the object.
    virtual void updateDisplayValue(VnScObject* anObject, const QString& aName, bool aFromKernel, bool aRedraw);
    // The object operations push undo commands; each does nothing for an object that is not the
    // tool's, not in its map, or (except removal) whose kernel object is missing.
    virtual void removeScObject(VnScObject* anObject);
    virtual void setColorScObject(VnScObject* anObject, QColor aColor);
    virtual void showScObject(VnScObject* anObject, bool aShow);
    virtual void changeAnimationScObject(VnScObject* anObject, bool anAnimated, bool aPathVisible, bool aReset);
    virtual void editScObject(VnScObject* anObject, QPoint aGlobalPos);
    virtual void actionOnScObject(VnScObject* anObject, QPoint aGlobalPos, int anAction);
    // The values an image contour gives an object at aFrame: "pos" where the contour lies.
    virtual VnParamKeyframeVector createKeyframesFromContour(VnScObject* anObject, const VnSCSequence& aContour,
                                                             qint64 aFrame);
    // A new object from a contour; its index, or -1 when none was made.
    virtual int createObjectFromContour(const VnSCSequence& aContour, QString aName);
    virtual void modifyObjectFromContour(const VnSCSequence& aContour, int anIndex);
    // Builds an object of the tool's type from its XML element (the kernel calls it while it decodes
    // an image's metadata); the base builds nothing.
    virtual void constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress);
    // The object's "pos" key frames into the shared clipboard, and back onto an object.
    virtual void copyAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint);
    virtual void pasteAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint);
    virtual const QCursor& getCursor() const;

    QToolButton* getToolButton() const { return theToolButton; }
    int getObjectType() const { return theObjectType; }
    bool isRegistered() const { return theRegistered; }
    QStringList getValueNames() const { return theValueNames; }
    // The object's kernel index, -1 when it is not the tool's.
    int getObjectIdx(const VnScObject* anObject) const;
    // The name of the value the object displays (its "dispv").
    QString getValueNameToDisplay(const VnScObject* anObject);
    void setValueNameToDisplay(VnScObject* anObject, const QString& aName);
    bool isObjectAnimated(const VnScObject* anObject);
    bool isObjectAnimationVisible(const VnScObject* anObject);
    // Flood-fills the shown image from aPoint (canvas coordinates) with the per-channel tolerances
    // aLower and aUpper (three each) and hands the outline found to modifyObjectFromContour() with
    // aModify, else to createObjectFromContour(); nothing when no outline is found.
    void findAndCreate(QPoint aPoint, bool aModify, int anIndex, int* aLower, int* aUpper, QString aName);

    // The key-frame clipboard of all tools.
    static QList<VnParamKeyframe>& getClipboardKeyframes() { return theClipboardKeyframes; }
    static bool isClipboardKeyframes() { return !theClipboardKeyframes.isEmpty(); }
    static QString& getLastUsedValueName() { return theLastUsedValueName; }
    // Canvas pixels per calibration unit for a calibration of aScale units across anImageWidth
    // pixels shown at aZoom; 0 (measure in pixels) for a scale of 0.001 or less, which no real
    // calibration has.
    static double calibrationStep(double aScale, int anImageWidth, double aZoom);

    static QList<VnParamKeyframe> theClipboardKeyframes;
    // Whether the current viewport object is animated; the tools pass it as the force flag when
    // they re-place their objects for a frame.
    static bool theCurrentViewAnimated;
    // The value name last chosen for display; new objects show it.
    static QString theLastUsedValueName;

public slots:
    void slotToolToggled(bool aToggled);
    void slotCalibrationChangedInKernel(QString aName, VnCalibData aData);
    void slotObjectRemovedInKernel(int aType, int aIdx);
    void slotObjectShowValueInKernel(int aType, int aIdx, QString aName);
    void slotObjectShowInKernel(int aType, int aIdx, bool aShow);
    void slotObjectColorChangedInKernel(int aType, int aIdx, QColor aColor);
    void slotCurrentViewInKernel(int aType, int aIdx);

protected:
    // A tool button as every tool has: named "manipulator button", checkable, aSide pixels square,
    // a 32-pixel icon over its text; without parent.
    static QToolButton* makeToolButton(int aSide);
    // What a click on one of the tool's buttons does: checking aButton makes the tool current,
    // unless some tool grabs the mouse (then aButton is unchecked again); a checked button is not
    // switched off by clicking it. True when the tool became current.
    bool switchByButton(QToolButton* aButton, bool aToggled);
    // The outline around aPoint in the shown image (empty when none is found).
    VnSCSequence createContourSequence(QPoint aPoint, int* aLower, int* aUpper);
    bool slotsBlocked() const { return theKernelSlotsBlocked; }
    // The tool's own pushes are wrapped in this block, so that its kernel slots ignore the signals
    // its own commands emit.
    void blockKernelSlots(bool aBlock) { theKernelSlotsBlocked = aBlock; }
    // Whether the tool was last given a view, which may be gone since (theScEditor is null then).
    bool hadScEditor() const { return theHadScEditor; }
    // Pushes aCommand with the kernel slots blocked; the command goes to the undo stack (or is
    // deleted when there is none).
    void pushBlocked(QUndoCommand* aCommand);
    // Gives every parameter whose animation is empty a key frame at the current frame with its
    // default value (one command); false when there was nothing to do.
    bool createInitialKeyframes(int anIndex, const VnKernelObjectData* anObject);
    // The kernel object of one of the tool's objects (null when the object is not the tool's);
    // anIndex receives the object's index.
    VnKernelObjectData* kernelObjectOf(const VnScObject* anObject, int* anIndex, bool aCheckType = true) const;
    // Parameter aParam of anObject at the current frame; invalid when it has none.
    QVariant currentValue(const VnKernelObjectData* anObject, int aParam) const;
    void updateCanvas();
    // The top-left corner of the main image's region of interest ((0, 0) without an image): where
    // canvas coordinates start in the image.
    QPoint regionOrigin() const;
    // The index a new object of the tool gets: 1 + the largest index among its objects, 1 with none.
    int nextIndex() const;
    // Canvas pixels per calibration unit over the whole image width; 0 for a scale of 0.001 or less.
    double calibrationStep(const VnCalibData& aData) const;
    // Gives anObject the current calibration's step and unit.
    void setMeasuringStep(VnScObject* anObject) const;
    // Makes anItem the view's current, active object; the previous current object goes inactive.
    void makeCurrentItem(VnScObject* anItem);
    // The part of the main image that viewport aView (an object of aType) shows at aFrame: its
    // rectangle clipped to the image, the whole image when it misses it or when there is no viewport.
    // Its top-left corner is the origin every tool places its objects from.
    QRect viewRegionOf(const VnKernelObjectData* aView, int aType, qint64 aFrame) const;

    bool theRegistered = true;
    QToolButton* theToolButton = nullptr;
    QToolBar* theToolBar = nullptr;
    // Guarded: a window deletes its view (in its central widget) before the tools it owns, and a
    // tool must not reach into the view on its way out.
    QPointer<VnScEditor> theScEditor;
    QUndoStack* theUndoStack = nullptr;
    VnSFSignalCenter* theSignalCenter;
    VnSFKernelData* theKernelData;
    QStringList theValueNames;
    QIcon theIcon;
    int theObjectType = -1;
    QMap<int, VnScObject*> theScObjects;
    QCursor theCursor;

private:
    bool theKernelSlotsBlocked = false;
    bool theHadScEditor = false;
    // A button that has no tool bar to own it goes with the tool.
    QPointer<QToolButton> theOrphanButton;
};
