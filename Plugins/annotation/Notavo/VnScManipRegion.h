#pragma once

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
