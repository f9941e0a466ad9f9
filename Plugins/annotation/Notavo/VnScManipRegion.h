#pragma once

#include "VnSCSequence.h"
#include "VnScManipNotavo.h"
#include "VnScNode.h"

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QPointer>
#include <QToolButton>
#include <QVector>

class QGraphicsLineItem;
class QMenu;
class VnScRegion;

// The region tool: the user outlines cells with Bezier regions. The pen adds a node per click and
// pulls out its control points while the button is held; the pencil adds nodes while the left
// button is dragged, previews straight segments between clicks with a dotted rubber band, and hands
// the finished stroke to smoothing or shape recognition ("Smooth", "Auto Shape" in its menu). A
// click on an end node of the current region continues it from there; Alt+click starts it afresh.
//
// An object stores its reference point ("pos", image point: the view origin plus the outline's
// centre of gravity), its points relative to it ("pts", three a node), the node kinds ("nst", three
// bytes a node) and whether it is closed ("cl").
class VnScManipRegion : public VnScManipNotavo
{
    Q_OBJECT

public:
    static constexpr int RegionObjectType = 1103;
    enum OwnParam
    {
        ClosedParam = FirstOwnParam, // "cl"
        PointsParam,                 // "pts"
        StatesParam,                 // "nst"
        PosParam                     // "pos"
    };

    explicit VnScManipRegion(QObject* aParent);
    ~VnScManipRegion() override;

    void initManipulator(QToolBar* aToolBar) override;
    QString typeName() const override;
    const QIcon& getAutoCreationIconSet(const QString& aName) override;
    void setScEditor(VnScEditor* anEditor) override;
    void makeCurrent() override;
    const QCursor& getCursor() const override;
    void mouseLeaveEvent(QEvent* anEvent) override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void keyReleaseEvent(QKeyEvent* anEvent) override;

    // A region's values at the kernel's current frame: its outline's size, and the mean lightness
    // and saturation of the current image inside it. Unknown names give invalid values, and so
    // does every value but the length of an open outline, which encloses nothing.
    QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData* aData, QStringList& aUnits) override;
    using VnScManipulator::getValues;
    // One value of region anIndex at each of its key frames; empty for an unknown name, a missing
    // or an unanimated region.
    QList<VnParamKeyframe> getAnimation(const QString& aName, int anIndex, QString& aUnit) override;
    QStringList getAnimatedValueNames() override;

    // A contour (points relative to its origin, in canvas points) becomes a closed outline with a
    // corner node on every point, stored under the contour's centre of gravity.
    VnParamKeyframeVector createKeyframesFromContour(VnScObject* anObject, const VnSCSequence& aContour,
                                                     qint64 aFrame) override;
    // -1 for a contour without points: a region needs a node.
    int createObjectFromContour(const VnSCSequence& aContour, QString aName) override;
    // Nothing for a contour without points or an index the tool does not hold.
    void modifyObjectFromContour(const VnSCSequence& aContour, int anIndex) override;

    void setRubberBand(bool anOn, const QPoint& aPoint);
    static QByteArray encodeNodeStates(const QVector<NodeState>& aStates);
    static QVector<NodeState> decodeNodeStates(const QByteArray& aBytes);

    QToolButton* getPencilButton() const { return thePencilButton; }
    QMenu* getPencilMenu() const { return thePencilMenu; }
    bool isPencilMode() const { return thePencilMode; }
    bool isOutlineFinished() const { return theOutlineFinished; }
    // The region being drawn or last drawn; null once it has left the canvas.
    VnScRegion* currentRegion();
    QGraphicsLineItem* rubberBand() const { return theRubberBand; }

public slots:
    // Writes a region's outline into its object as one undo step.
    void slotRegionChanged(VnScObject* anObject);
    void slotToolButtonToggled(bool aToggled);
    void slotToolButtonPToggled(bool aToggled);
    void slotMenuItemActivated(int anId);
    void slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData) override;
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData) override;

protected:
    VnScObject* newItem(const QString& aName) override;
    void placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin) override;
    bool setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const override;
    void scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                       double aFactor) const override;

private:
    // What a region's outline gives at one frame: the flattened polygon relative to the corner of
    // its bounding rectangle (image points) and the measures of Rastrel's sequence.
    // In the order of the animated sizes.
    enum SizeValue
    {
        WidthValue,
        HeightValue,
        LengthValue,
        AreaValue
    };
    struct Flattened
    {
        // aKind divided by aDivisor (by its square for the area).
        double measure(SizeValue aKind, double aDivisor) const;

        QRect theBounds;
        bool theClosed = false;
        double theArea = 0.0;
        double theLength = 0.0;
        VnSCSequence theSequence;
    };
    static Flattened flatten(const VnParamKeyframeVector& aValues);
    // The mean lightness (aChannel 1) and saturation (2) of the current image inside an outline, in
    // percent; false when the outline lies wholly outside the image or there is no image.
    bool averageHls(const Flattened& anOutline, double* aLightness, double* aSaturation) const;
    // The stored values a contour gives: "pts", "nst" and "pos" (centre in canvas points in aCentre).
    bool contourValues(const VnSCSequence& aContour, QPolygon& aPoints, QVector<NodeState>& aStates,
                       QPoint& aCentre) const;
    bool setContourRecord(VnParamKeyframeVector& aValues, const QPolygon& aPoints, const QVector<NodeState>& aStates,
                          const QPoint& aCentre) const;

    // The pencil's stroke has reached the other end, or was finished by hand: smoothed or
    // recognised as the menu says.
    void finishStroke(VnScRegion* aRegion, bool aRecognise);
    // Ends a drawing whose region is gone: no band, no grab, nothing current.
    void forgetCurrentRegion();
    // The frames around aFrame with the outlines they hold, to be kept as key frames when the node
    // count at aFrame becomes aPointCount / 3: the one after only when its count differs.
    QList<VnParamKeyframeVector> neighbourPins(const VnKernelObjectData* aData, qint64 aFrame,
                                               qsizetype aPointCount) const;

    QCursor theRegionCursor;
    QCursor thePencilCursor;
    VnScRegion* theCurrentRegion = nullptr;
    QPointer<QToolButton> thePencilButton;
    bool theOutlineFinished = false;
    bool thePencilMode = false;
    bool theAppendAtEnd = true;
    QIcon theAutoCreationIcon;
    QIcon thePencilIcon;
    QGraphicsLineItem* theRubberBand = nullptr;
    QMenu* thePencilMenu = nullptr;
    bool theSmooth = false;
    bool theAutoShape = false;
};
