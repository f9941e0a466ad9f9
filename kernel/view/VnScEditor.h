#pragma once

#include "MyQCanvas.h"
#include "QtwRuler.h"
#include "VnCalibData.h"
#include "VnViewClock.h"

#include <QCursor>
#include <QGraphicsView>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QTransform>
#include <QUndoStack>

#include <memory>

class QToolButton;
class VnPanWindow;
class VnScManipulator;
class VnScObject;

// The workspace view: shows the document's canvas (the image item and every view object) and
// carries everything the user does with mouse and keyboard over the image.
//
// - Zoom is the view's world matrix (transform()), a uniform scale: the wheel changes it by 0.04
//   per notch up to 32.0, fitToMainWindow() fits the image, setWorldMatrix() sets it directly.
// - Contents coordinates are canvas coordinates mapped by the world matrix; the scroll position
//   (contentsX(), contentsY()) is the contents point at the viewport's top left corner.
// - Mouse, wheel, key, context-menu and double-click events go to the current view tool, or to
//   the tool that grabs the mouse, with positions in canvas coordinates.
// - Holding a tool's switch key makes that tool current until the key is released.
// - Control+Space with the mouse pans; holding the button shows a pan window.
// - Two rulers and a unit label follow the scroll position, the zoom and the calibration.
// - The view keeps the selection and the current object, and accepts filters dropped from the
//   filter library.
//
// The view owns none of the tools or objects. The document sets the image on the canvas (a
// VnCanvasImage) and calls fitToMainWindow() after a new image; the main window gives the view
// its canvas, undo stack, rulers, unit label and zoom buttons; tools attach themselves through
// VnScManipulator::setScEditor().
class VnScEditor : public QGraphicsView
{
    Q_OBJECT

public:
    // The largest pan window.
    static const QSize kPanMaxSize;
    // The largest zoom (the wheel stops there); every zoom is above 0.
    static constexpr double kMaxZoom = 32.0;

    explicit VnScEditor(QWidget* aParent = nullptr);
    VnScEditor(MyQCanvas* aCanvas, QWidget* aParent);
    ~VnScEditor() override;

    // --- set-up ------------------------------------------------------------------------------------
    void setCanvas(MyQCanvas* aCanvas);
    MyQCanvas* getCanvas() const { return theCanvas; }
    MyQCanvas* canvas() const { return theCanvas; }
    void setUndoStack(QUndoStack* aStack) { theUndoStack = aStack; }
    // The main window's four zoom buttons, kept for the tools.
    void setZoomButtons(QToolButton* aFirst, QToolButton* aSecond, QToolButton* aThird, QToolButton* aFourth);
    void getZoomButtons(QToolButton** aFirst, QToolButton** aSecond, QToolButton** aThird, QToolButton** aFourth) const;
    void setHorizontalRuler(QtwRuler* aRuler);
    void setVerticalRuler(QtwRuler* aRuler);
    void setUnitLabel(QLabel* aLabel);
    void setRulersVisible(bool aVisible);
    void setMaximumAllowedSize(const QSize& aSize) { theMaximumAllowedSize = aSize; }
    QSize getMaximumAllowedSize() const { return theMaximumAllowedSize; }
    // The time source of the pan window's delays; the system clock unless a test puts in another.
    void setClock(std::shared_ptr<VnViewClock> aClock);

    // --- size, scroll position and zoom -------------------------------------------------------------
    // Caps the view's maximum size at aWidth x aHeight (and at the maximum allowed size), so that
    // the view shrinks to an image smaller than the window; the minimum size is left alone.
    void setFixedSize(int aWidth, int aHeight);
    void setFixedSize(const QSize& aSize) { setFixedSize(aSize.width(), aSize.height()); }
    // False, with nothing changed, for a matrix that cannot be inverted. View objects get
    // adjustScale() with the new matrix.
    bool setWorldMatrix(const QTransform& aMatrix);
    QTransform worldMatrix() const { return transform(); }
    QTransform inverseWorldMatrix() const { return transform().inverted(); }
    // Scales the canvas to fit the view, in two passes: first to the primary screen, so that the
    // window layout can settle, then to the viewport's room without scroll bars.
    void fitToMainWindow();
    // The screen position of a canvas point.
    QPoint getGlobalPos(const QPoint& aCanvasPoint) const;
    int contentsX() const;
    int contentsY() const;
    int contentsWidth() const;
    int contentsHeight() const;
    int visibleWidth() const;
    int visibleHeight() const;
    // A canvas point (rounded half up) from a viewport position.
    QPoint toCanvas(const QPointF& aViewportPos) const;
    VnPanWindow* getPanWindow() const { return thePanWindow; }
    bool isPanMode() const { return thePanMode; }

    // --- tools ---------------------------------------------------------------------------------------
    void registerManipulator(VnScManipulator* aTool) { theTools.append(aTool); }
    const QList<VnScManipulator*>& getManipulators() const { return theTools; }
    VnScManipulator* getManipulator() const { return theManipulator; }
    void setManipulator(VnScManipulator* aTool) { theManipulator = aTool; }
    VnScManipulator* getMouseGrabber() const { return theMouseGrabber; }
    // With aGrab the tool receives every mouse event, moves without a pressed button included;
    // without, the grab ends whatever tool is passed.
    void setMouseGrabber(VnScManipulator* aTool, bool aGrab);
    // The tool to return to when the held switch key is released; null when no switch is active.
    VnScManipulator* getSwitchedFromManipulator() const { return theSwitchedFrom; }

    // --- selection -----------------------------------------------------------------------------------
    // An object is exclusive when its tool's flags hold 0x400 or it has no tool: it is only ever
    // selected alone.
    VnScObject* getCurrentTrack() const { return theCurrentTrack; }
    void setCurrentTrack(VnScObject* anObject, bool aKeepSelection);
    const QList<VnScObject*>& getSelectedTracks() const { return theSelection; }
    void addToSelection(VnScObject* anObject);
    void addToSelection(const QList<VnScObject*>& anObjects);
    void removeFromSelection(VnScObject* anObject);
    void removeFromSelection(const QList<VnScObject*>& anObjects);
    void clearSelection();
    // Tools call it after changing an object interactively.
    void emitSignalCanvasObjectChanged(VnScObject* anObject) { emit signalCanvasObjectChanged(anObject); }

signals:
    void signalEditorClosed();
    void signalCanvasObjectChanged(VnScObject* anObject);
    void signalCurrentObjectChanged(VnScObject* anObject);
    void signalCanvasWindowResized(int aWidth, int aHeight);
    // A pan drag went past the scroll range; the overshoot in canvas units (negative: left or up).
    void signalCanvasWindowScrolledOff(QPoint anOvershoot);
    // Before the wheel zooms; a listener that sets aHandled takes the wheel instead.
    void signalCanvasWindowWheelEvent(int aDelta, bool& aHandled);

public slots:
    void slotUpdateRulersPos();
    void slotUpdateRulersUnits();
    // Called when the contents change size (new canvas size or zoom).
    virtual void resizeContents(int aWidth, int aHeight);
    virtual void setContentsPos(int aX, int aY);
    virtual void scrollBy(int aDx, int aDy);
    void slotShowAllScItems();
    void slotHideAllScItems();
    void slotDeleteAllScItems();
    void slotCanvasResized();
    void slotCalibrationChangedInKernel(QString aName, VnCalibData aData);
    void slotShowPanWindow();
    void slotHidePanWindow();

protected:
    bool event(QEvent* anEvent) override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* anEvent) override;
    void contextMenuEvent(QContextMenuEvent* anEvent) override;
    void wheelEvent(QWheelEvent* anEvent) override;
    void dragEnterEvent(QDragEnterEvent* anEvent) override;
    void dragMoveEvent(QDragMoveEvent* anEvent) override;
    void dragLeaveEvent(QDragLeaveEvent* anEvent) override;
    void dropEvent(QDropEvent* anEvent) override;
    void keyPressEvent(QKeyEvent* anEvent) override;
    void keyReleaseEvent(QKeyEvent* anEvent) override;
    void enterEvent(QEnterEvent* anEvent) override;
    void leaveEvent(QEvent* anEvent) override;
    void closeEvent(QCloseEvent* anEvent) override;
    void resizeEvent(QResizeEvent* anEvent) override;

private:
    // Gives the tool that a held switch key replaced its place back.
    void endTemporarySwitch();
    void init();
    // Shows or hides every view object through its tool, as one undo step.
    void showAllScItems(bool aShow);
    // The tool that receives mouse events: the grabber, else the current tool.
    VnScManipulator* mouseTarget() const { return theMouseGrabber ? theMouseGrabber : theManipulator; }
    bool isExclusive(VnScObject* anObject) const;
    // The view objects of the canvas (items above 1025), front-most first.
    QList<VnScObject*> viewObjects() const;
    // Routes a shortcut-override or key-release event to the tools; true when one accepted it.
    bool routeKey(QKeyEvent* anEvent, bool aPress);
    // Hands the mouse tool anEvent at the canvas point aPoint; true when the tool accepted it.
    bool routeMouse(QMouseEvent* anEvent, const QPointF& aPoint, void (VnScManipulator::*aHandler)(QMouseEvent*));
    void updateCanvas();
    void panPress(QMouseEvent* anEvent);
    void panMove(QMouseEvent* anEvent);
    void panRelease(QMouseEvent* anEvent);
    void placePanWindow();
    void updateMaximumFromContents();
    void applyRulerUnits(QtwRuler* aRuler, double aPixelsPerUnit);

    std::shared_ptr<VnViewClock> theClock;
    std::unique_ptr<VnViewClock::Timer> theShowPanTimer;
    std::unique_ptr<VnViewClock::Timer> theHidePanTimer;
    VnScManipulator* theManipulator = nullptr;
    VnScObject* theCurrentTrack = nullptr;
    QList<VnScObject*> theSelection;
    QList<VnScManipulator*> theTools;
    VnScManipulator* theMouseGrabber = nullptr;
    VnScManipulator* theSwitchedFrom = nullptr;
    bool thePanMode = false;
    bool theDropAccepted = false;
    QPoint thePanPos;
    // Wheel deltas not yet worth a zoom step (a touchpad sends many small ones), in the direction
    // of the last delta.
    int theWheelRemainder = 0;
    QCursor theSavedCursor;
    QToolButton* theZoomButtons[4] = {nullptr, nullptr, nullptr, nullptr};
    QPointer<QtwRuler> theHorizontalRuler;
    QPointer<QtwRuler> theVerticalRuler;
    QPointer<QLabel> theUnitLabel;
    VnCalibData theCalibration;
    QSize theMaximumAllowedSize{32767, 32767};
    QPointer<MyQCanvas> theCanvas;
    QPointer<QUndoStack> theUndoStack;
    VnPanWindow* thePanWindow = nullptr;
};
