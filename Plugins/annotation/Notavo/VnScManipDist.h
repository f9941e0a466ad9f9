#pragma once

#include "VnScManipNotavo.h"

class VnScDistance;

// The distance tool: the user presses, drags and releases to draw a line, and reads its length,
// its extents across and down and its angle, in the current calibration. An object stores the
// line's middle ("pos", image point) and the end relative to it ("ep"); a middle that falls
// between two pixels is rounded up, so a line whose ends' coordinate sums are odd comes back a
// pixel shorter.
class VnScManipDist : public VnScManipNotavo
{
    Q_OBJECT

public:
    static constexpr int DistanceObjectType = 1102;
    enum OwnParam
    {
        PosParam = FirstOwnParam, // "pos": the middle of the line, image point
        EndParam                  // "ep": the end minus the middle
    };

    explicit VnScManipDist(QObject* aParent);
    // Sets the tool up on aToolBar at once.
    VnScManipDist(QToolBar* aToolBar, QObject* aParent);

    void initManipulator(QToolBar* aToolBar) override;
    QString typeName() const override;
    // Distance, DX and DY in the calibration's unit; Angle in degrees, rising lines positive. A
    // line without length has no angle: invalid, so that no label or statistic shows one.
    QVariant getValue(const QString& aName, const VnScObject* anObject, QString& aUnit) override;
    QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                              QStringList& aUnits) override;
    using VnScManipulator::getValues;
    // The tool never takes the view's mouse grab: a press starts a line, a release ends it.
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    // Copied from or pasted onto an arrowhead, the motion is that end's alone; onto the line, the
    // whole line's.
    void copyAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint) override;
    void pasteAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint) override;

protected:
    VnScObject* newItem(const QString& aName) override;
    void placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin) override;
    bool setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const override;
    void scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                       double aFactor) const override;

private:
    // The value aName of the line from aStart to anEnd in the calibration aStep (0: pixels) of the
    // unit aUnitName; false for a name the tool does not know.
    bool measure(const QString& aName, const QPoint& aStart, const QPoint& anEnd, double aStep,
                 const QString& aUnitName, QVariant& aValue, QString& aUnit) const;
};
