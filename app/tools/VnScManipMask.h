#pragma once

#include "SfBuiltinTools.h"
#include "VnKernelTypes.h"
#include "VnScManipulator.h"
#include "VnScNode.h"

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QPolygon>
#include <QSize>
#include <QVector>

#include <memory>

class MyQCanvas;
class QGraphicsLineItem;
class VnCanvasImage;
class VnImage;
class VnKernelObjectDataDescr;
class VnScMask;

// The positions of a mask's parameters. The pipeline's mask filter reads "col", "pts" and "pos"
// by position, so positions, names, types and key-frame kinds never change.
namespace MaskParams {
enum : int
{
    Visible = 0,   // "vis", bool
    Color = 1,     // "col", QColor: all masks share one colour
    ValueName = 2, // "dispv", QString
    Closed = 3,    // "cl", bool
    Points = 4,    // "pts", QPolygon: three points a node, relative to "pos"
    States = 5,    // "nst", QByteArray: three bytes a node
    Position = 6,  // "pos", QPoint: the outline's centre in image coordinates
    Count = 7
};
} // namespace MaskParams

// The mask tool: the user paints masks over the image, closed polygons that the frame pipeline's
// mask filter uses to keep or blank parts of every frame, on still images and live frames alike.
//
// Drawing is click by click, or free-hand while the left button is held; a dotted rubber line runs
// from the end node to the pointer, and Shift snaps it to the horizontal, the vertical or a
// diagonal. A mask is finished on the node at its other end, by a right click or by leaving the
// view; a press on an end node of the current mask resumes it there, a press with Control draws
// the current mask anew. Every change reaches the kernel as one undo command, and the items follow
// the kernel's object signals (undo, redo, loading, clip frames).
//
// After every change the main image is run through the pipeline again and a half-transparent
// overlay in the mask colour marks the masked area over the raw image. The tool alone writes the
// kernel's mask flags (visible, inverted, animated).
//
// Canvas points are image points less the origin of the main image's region of interest; the
// kernel stores image points. GUI thread only.
class VnScManipMask : public VnScManipulator
{
    Q_OBJECT

public:
    static constexpr int MaskObjectType = VnKernelTypeIds::Mask;

    // The button goes on aToolBar at once. When another tool holds the mask type already, the
    // tool stays inert: no descriptor, no connections, no icon, and it draws nothing.
    VnScManipMask(QToolBar* aToolBar, QObject* aParent);
    // Takes its items and the overlay off the canvas when the canvas is still there.
    ~VnScManipMask() override;

    // The tool's entry in the program's built-in tools.
    static SfToolEntry toolEntry();
    // The parameter descriptor of masks, as the tool registers it (the caller owns it).
    static VnKernelObjectDataDescr* createDataDescriptor();
    // The stored form of node states (three bytes a node) and back.
    static QByteArray nodesToByteArray(const QVector<NodeState>& aStates);
    static QVector<NodeState> byteArrayToNodes(const QByteArray& aBytes);

    void initManipulator(QToolBar* aToolBar) override;
    // 404: colour, deletion, animation and creation from contours.
    int getScObjectFlags(VnScObject* anObject) override;
    QStringList getObjectTypeNames() override;
    const QIcon& getIconSet(const QString& aName) override;
    const QIcon& getAutoCreationIconSet(const QString& aName) override;
    QString getObjectName(const VnScObject* anObject) override;
    QString getObjectName(int anIndex) override;
    void setScEditor(VnScEditor* anEditor) override;
    void mouseLeaveEvent(QEvent* anEvent) override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    // Delete removes the selected nodes of the current mask, or the whole mask when none or all
    // of its nodes are selected.
    void keyReleaseEvent(QKeyEvent* anEvent) override;
    // Places every item from its object's values at aFrame (the current frame when negative)
    // with anOrigin as the region's origin, and rebuilds the overlay.
    void recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool aForce) override;
    void removeScObject(VnScObject* anObject) override;
    // Recolours every mask, as one undo step.
    void setColorScObject(VnScObject* anObject, QColor aColor) override;
    // Masks are never hidden one by one.
    void showScObject(VnScObject* anObject, bool aShow) override;
    VnParamKeyframeVector createKeyframesFromContour(VnScObject* anObject, const VnSCSequence& aContour,
                                                     qint64 aFrame) override;
    int createObjectFromContour(const VnSCSequence& aContour, QString aName) override;
    void modifyObjectFromContour(const VnSCSequence& aContour, int anIndex) override;
    // A mask from an image's stored metadata, under the next free index (the stored index is not
    // used); one undo step.
    void constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress) override;

    // The tool made current when the preview style changes while the mask tool is.
    void setPointerManipulator(VnScManipulator* aPointer) { thePointerTool = aPointer; }
    VnScManipulator* getPointerManipulator() const { return thePointerTool; }

    void showRubberLine(bool anOn, const QPoint& anAt);
    // Shows or hides every mask item; a hidden current item stops being current.
    void setMaskItemsVisible(bool aVisible);
    // Rebuilds and shows the overlay, or hides it.
    void updateMaskImage();
    // Runs a copy of the main image's region through the frame pipeline again.
    void reprocessMainImage();

    const QColor& getMaskColor() const { return theMaskColor; }
    VnScMask* getDrawnMask() const { return theDrawnMask; }
    bool isDrawingFinished() const { return theDrawingFinished; }
    QGraphicsLineItem* getRubberLine() const { return theRubberLine; }
    // The overlay as shown (the overlay item's own image), null while none is shown.
    const VnImage* getOverlayImage() const;
    VnCanvasImage* getOverlayItem() const { return theOverlayItem; }
    VnScMask* getMask(int anIndex) const;

public slots:
    void slotShowMasks(bool aShow);
    void slotInvertMasks(bool anInvert);
    // Turns an item's state into one change command (nothing when it changes nothing).
    void slotCanvasObjectChanged(VnScObject* anObject);
    void slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize);
    void slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotObjectRemovedInKernel(int aType, int anIdx);
    void slotObjectColorChangedInKernel(int aType, int anIdx, QColor aColor);
    void slotPreviewSettingsChangedInKernel(PreviewStyle aStyle, QColor aColor);
    void slotToolButtonToggled(bool aToggled);
    void slotFrameReadyStopInKernel(Int64 aFrame);

private:
    // The centre of a mask's canvas points: the centre of gravity of more than one node, else the
    // anchor of the only node.
    static QPoint centreOf(const QPolygon& aPoints);
    // A new mask of one node at aPoint (canvas), created in the kernel as one undo step.
    void startMask(const QPoint& aPoint);
    // A new item on the view's canvas, named after anIndex, in the mask colour and at z -100, with
    // the calibration's step and the view's scale; not yet shown, current or in the item map.
    VnScMask* createItem(int anIndex);
    // Outline, node states and closed flag from stored values at one frame.
    void setItemFromValues(VnScMask* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin);
    // The contour as a mask: points relative to its centre c (canvas), default node states.
    static void contourGeometry(const VnSCSequence& aContour, QPoint& aCentre, QPolygon& aPoints,
                                QVector<NodeState>& aStates);
    // Every value of a mask made from a contour: closed with aClosed, in the mask colour.
    VnParamKeyframeVector contourValues(const VnKernelObjectDataDescr& aDescr, const QPolygon& aPoints,
                                        const QVector<NodeState>& aStates, const QPoint& aCentre, bool aClosed) const;
    // Whether mask items are to be seen now: masks shown and the raw image in the view.
    bool itemsShown() const;
    // The new mask colour: the overlay and the mask filter's cached mask take it too.
    void adoptMaskColor(const QColor& aColor);
    void updateMaskAnimated();
    // Leaves drawing: no rubber line, no mask being drawn.
    void finishDrawing();
    // An item on its way out: the drawing ends with it when it was being drawn.
    void forgetItem(VnScObject* anItem);
    // Pushes aCommand with the kernel slots blocked; nothing without an undo stack.
    void pushCommand(QUndoCommand* aCommand);
    void beginMacro(const QString& aText);
    void endMacro();
    MyQCanvas* canvas() const;

    VnScMask* theDrawnMask = nullptr; // the item map owns it
    bool theDrawingFinished = false;
    QPoint thePressPos;
    bool theAppendAtEnd = true;
    QIcon theAutoIcon;
    QGraphicsLineItem* theRubberLine = nullptr; // on the canvas, deleted by the tool
    // The overlay is the overlay item's own image, composed there in place: no update copies
    // the whole four-channel image.
    VnCanvasImage* theOverlayItem = nullptr; // on the canvas, deleted by the tool while it lives
    QColor theMaskColor;
    VnScManipulator* thePointerTool = nullptr;
    // The canvas of the items; the canvas deletes whatever is on it when it goes first.
    QPointer<MyQCanvas> theCanvas;
};
