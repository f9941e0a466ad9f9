#pragma once

#include "SfBuiltinTools.h"
#include "VnKernelTypes.h"
#include "VnMediaInfo.h"
#include "VnScManipulator.h"

#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class MyQCanvas;
class VnKernelObjectDataDescr;
class VnScView;

// The positions of a viewport's parameters; stored files and the pipeline's region follow them.
namespace ViewParams {
enum : int
{
    Visible = 0,  // "vis", bool
    Color = 1,    // "col", QColor
    Position = 2, // "pos", QPoint: the rectangle's centre in image coordinates, the only animated value
    Width = 3,    // "width", int
    Height = 4,   // "height", int
    Offset = 5,   // "offset", QPoint: kept in the descriptor for stored files, otherwise unused
    Count = 6
};
} // namespace ViewParams

// The viewport tool: the user draws named rectangles over the image and makes one of them the
// current view. The current view is the main image's region of interest: the document shows and
// filters only that part of every frame, and every tool places its objects from the region's
// top-left corner. An animated viewport pans the region through a clip, frame by frame; the reset
// button gives the whole image back.
//
// A viewport is drawn from the press point right and down, at least 128 x 64 pixels, its width a
// multiple of 32; Alt makes it square. Every change reaches the kernel as one undo command, and the
// items follow the kernel's object signals (undo, redo, loading, clip frames).
//
// A viewport's region is always clipped to the image; a viewport that misses the image (drawn,
// loaded, animated or scaled by a camera) shows the whole image and keeps its own values.
// GUI thread only.
class VnScManipView : public VnScManipulator
{
    Q_OBJECT

public:
    static constexpr int ViewObjectType = VnKernelTypeIds::Viewport;

    // The button goes on aToolBar at once. When another tool holds the viewport type already, the
    // tool stays inert: no descriptor, no connections, no icon.
    VnScManipView(QToolBar* aToolBar, QObject* aParent);
    // Takes its items off the canvas when the canvas is still there.
    ~VnScManipView() override;

    // The tool's entry in the program's built-in tools.
    static SfToolEntry toolEntry();
    // The parameter descriptor of viewports, as the tool registers it (the caller owns it).
    static VnKernelObjectDataDescr* createDataDescriptor();

    void initManipulator(QToolBar* aToolBar) override;
    // 189: properties, colour, hiding, deletion, the custom action and animation.
    int getScObjectFlags(VnScObject* anObject) override;
    // "Set as current view" (0).
    QList<QPair<QString, int>> getCustomActions() override;
    QStringList getObjectTypeNames() override;
    const QIcon& getIconSet(const QString& aName) override;
    const QIcon& getAutoCreationIconSet(const QString& aName) override;
    QString getObjectName(const VnScObject* anObject) override;
    QString getObjectName(int anIndex) override;
    void setScEditor(VnScEditor* anEditor) override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    // Places the items of animated objects (every item with aForce) from their values at aFrame
    // (the current frame when negative), anOrigin being the region's top-left corner.
    void recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool aForce) override;
    // The current viewport cannot be deleted: reset the view first.
    void removeScObject(VnScObject* anObject) override;
    // "Properties" makes a viewport current.
    void editScObject(VnScObject* anObject, QPoint aGlobalPos) override;
    void actionOnScObject(VnScObject* anObject, QPoint aGlobalPos, int anAction) override;
    VnParamKeyframeVector createKeyframesFromContour(VnScObject* anObject, const VnSCSequence& aContour,
                                                     qint64 aFrame) override;
    int createObjectFromContour(const VnSCSequence& aContour, QString aName) override;
    void modifyObjectFromContour(const VnSCSequence& aContour, int anIndex) override;
    // A viewport from stored metadata, under the next free index (the stored index is not used).
    void constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress) override;

    VnScView* getView(int anIndex) const;
    VnScView* getCurrentView() const { return theCurrentView; }
    VnScView* getNewView() const { return theNewView; }

public slots:
    void slotResetView();
    // The user moved or resized an item: one change command.
    void slotCanvasObjectChanged(VnScObject* anObject);
    void slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize);
    void slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotFrameReadyStopInKernel(Int64 aFrame);
    void slotFrameArrivedInKernel(Int64 aFrame);
    void slotCurrentViewInKernel(int aType, int anIdx);
    void slotNewMediaReadyInKernel(VnMediaInfo anInfo, bool& aCleanedUp);

private:
    // A new item on the view's canvas named after anIndex, in the grid colour, with the calibration's
    // step and the view's scale; not yet shown, current or in the item map.
    VnScView* createItem(int anIndex);
    // A new item under anIndex from stored values: placed, coloured, shown as "vis" says, in the map.
    void addItem(int anIndex, const VnParamKeyframeVector& aValues);
    // The values of a viewport made from a contour's canvas rectangle aRect and centre aCentre.
    static VnParamKeyframeVector contourValues(const VnKernelObjectDataDescr& aDescr, const QRect& aRect,
                                               const QPoint& aCentre);
    // The item's rectangle from stored values, anOrigin being the region's corner.
    static void placeItem(VnScView* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin);
    static void placeItem(VnScView* anItem, const QPoint& aPos, int aWidth, int aHeight, const QPoint& anOrigin);
    // "pos", "width" and "height" of a canvas rectangle (left, top, right, bottom) in image
    // coordinates; the height counts both edges, the width does not.
    static void setRectValues(const VnKernelObjectDataDescr& aDescr, VnParamKeyframeVector& aValues, const QRect& aRect,
                              const QPoint& anOrigin);
    // Sets the main image's region to what aView shows at aFrame (clipped to the image, the whole
    // image when it misses it); the region's corner.
    QPoint applyRegion(const VnKernelObjectData* aView, qint64 aFrame);
    // The whole image as the region.
    void clearRegion();
    // Shows or hides anItem when its object's default "vis" is true: the current viewport's item is
    // hidden while it is current, a viewport the user hid stays hidden.
    void setItemShown(VnScView* anItem, bool aShown);
    // The contour's canvas rectangle and its centre in image coordinates.
    void contourGeometry(const VnSCSequence& aContour, QRect& aRect, QPoint& aCentre) const;
    qint64 currentFrame() const;

    VnScView* theNewView = nullptr;     // the item map owns it once it is released
    VnScView* theCurrentView = nullptr; // in the item map
    int theCurrentIndex = -1;           // its object's index
    QPoint thePressPos;
    QIcon theAutoIcon;
    // The canvas of the items; the canvas deletes whatever is on it when it goes first.
    QPointer<MyQCanvas> theCanvas;
};
