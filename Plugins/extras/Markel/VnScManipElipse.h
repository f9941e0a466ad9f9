#pragma once

#include "VnKernelTypes.h"
#include "VnScManipNotavo.h"

#include <QCursor>
#include <QIcon>
#include <QPoint>
#include <QPointer>
#include <QSize>

class QToolButton;
class VnKernelObjectData;
class VnKernelObjectDataDescr;
class VnScElipse;

// The ellipse and rectangle tool: two buttons on the annotation tool bar, one per shape, that
// both draw objects of one kernel type (1104), told apart by their shape parameter "sh". The user
// drags a shape out on the image view; the tool turns the drag into a "Create object" step on the
// undo stack and keeps one canvas item per kernel object in step with the kernel: when objects are
// created, changed or loaded, when another frame of a clip is shown, when the viewport moves and
// when the camera changes its resolution.
//
// Kernel values are in frame coordinates, items in canvas coordinates; the two differ by the view
// origin, the top-left corner of the main image's region of interest. An object's parameters:
// "pos" the middle of the main axis, "ep" the vector from there to the axis end with the larger x,
// "h" the extent across the axis, "sh" 0 ellipse, 1 rectangle.
//
// The tool also answers the measurements of its objects (width, height, perimeter, area, angle),
// their values along a clip's key frames and the making of objects from image contours. What it
// shares with the annotation tools (registration, the kernel's signals, edits, stored objects,
// resolution changes) comes from their common base.
class VnScManipElipse : public VnScManipNotavo
{
    Q_OBJECT

public:
    static constexpr int EllipseObjectType = 1104;

    explicit VnScManipElipse(QObject* aParent = nullptr);
    // The items stay on the canvas, which owns them; the tool bar owns the rectangle button.
    ~VnScManipElipse() override;

    void initManipulator(QToolBar* aToolBar) override;
    QString typeName() const override;
    const QIcon& getIconSet(const QString& aName) override;
    const QIcon& getAutoCreationIconSet(const QString& aName) override;
    QString getObjectName(const VnScObject* anObject) override;
    QString getObjectName(int anIndex) override;
    void makeCurrent() override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool anAll) override;
    const QCursor& getCursor() const override;

    // --- measurements and contours ------------------------------------------------------------
    QStringList getAnimatedValueNames() override;
    QStringList getObjectTypeNames() override;
    QVariant getValue(const QString& aName, const VnScObject* anObject, QString& aUnit) override;
    QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                              QStringList& aUnits) override;
    using VnScManipulator::getValues;
    QList<VnParamKeyframe> getAnimation(const QString& aName, int anIndex, QString& aUnit) override;
    VnParamKeyframeVector createKeyframesFromContour(VnScObject* anObject, const VnSCSequence& aContour,
                                                     qint64 aFrame) override;
    int createObjectFromContour(const VnSCSequence& aContour, QString aTypeName) override;
    void modifyObjectFromContour(const VnSCSequence& aContour, int anIndex) override;

    QToolButton* getRectangleButton() const { return theRectangleButton; }
    // 1 while the rectangle button was the last switched, else 0: the shape of the next object.
    int getRectangleMode() const { return theRectangleMode; }

public slots:
    void slotToolButtonToggled(bool aToggled);
    void slotToolButtonRToggled(bool aToggled);

protected:
    VnScObject* newItem(const QString& aName) override;
    void placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin) override;
    bool setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const override;
    // The extent "h" scales with the axis.
    void scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                       double aFactor) const override;
    // An extent that is no size the item can draw.
    QString checkStoredValues(const VnKernelObjectDataDescr& aDescr, const VnKernelObjectData& anObject) const override;

    // Canvas pixels per calibration unit (0: no calibration) and the unit's name, for kernel
    // values (aForItem false) or a canvas item of the main image (true).
    double calibrationStep(QString* aUnit, bool aForItem = false) const;
    // A new item on the view's canvas, named with anIndex, in the calibration and at the zoom.
    VnScElipse* createItem(int anIndex);
    // Places anItem from an object's values at one frame.
    void setItemFromValues(VnScElipse* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin);
    // The item's values, as the tool stores them: "pos" and "ep" from its axis, "h" its extent.
    bool setGeometryValues(VnParamKeyframeVector& aValues, const VnScElipse* anItem, const QPoint& aCentre) const;
    // What an object measures: the main axis' length and vertical rise, the extent across it and
    // the shape.
    struct Extents
    {
        double theWidth = 0.0;
        double theHeight = 0.0;
        double theRise = 0.0;
        int theShape = 0;
    };
    Extents extentsOf(const VnParamKeyframeVector& aValues) const;
    // The value aName of a shape of anExtents, in the calibration aStep (0: pixels) of the unit
    // aUnitName; false, with the unit "wrong", for a name the tool does not measure.
    bool measure(const QString& aName, const Extents& anExtents, double aStep, const QString& aUnitName, double& aValue,
                 QString& aUnit) const;

    // A shape fitted to a contour: its centre, the end of its main axis the object's "ep" points
    // to, the two points to give setAxisPoints() and the extent across the axis.
    struct ContourFit
    {
        QPoint theCentre;
        QPoint theEnd;
        QPoint theFirst;
        QPoint theSecond;
        double theExtent = 0.0;
    };
    // The fit of aContour for the shape aShape (0 ellipse, else rectangle); false for an empty one.
    bool fitContour(const VnSCSequence& aContour, int aShape, ContourFit& aFit) const;
    // The values of an object made or refitted from a contour centred at aCentre.
    bool setContourValues(VnParamKeyframeVector& aValues, const VnScElipse* anItem, const QPoint& aCentre);

    QCursor theEllipseCursor;
    QCursor theRectangleCursor;
    VnScElipse* theDrawnObject = nullptr;
    QToolButton* theRectangleButton = nullptr;
    int theRectangleMode = 0;
    QIcon theEllipseIcon;
    QIcon theRectangleIcon;
    QIcon theEllipseAutoIcon;
    QIcon theRectangleAutoIcon;

private:
    // Drops the item being drawn.
    void discardDrawnObject();
    // The rectangle button when no tool bar took it.
    QPointer<QToolButton> theOrphanRectangleButton;
};
