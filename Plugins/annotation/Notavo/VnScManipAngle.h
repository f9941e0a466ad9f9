#pragma once

#include "VnScManipNotavo.h"

class VnScAngle;

// The angle tool: the user draws an angle as two arms from one vertex in two stages. A press
// puts the vertex and a drag lays both arms; the release leaves the second arm where it is and
// keeps the view's mouse for the tool, so that the next move swings the first arm alone and the
// next click ends it. The value is the angle swept counter-clockwise on the screen from the
// second arm to the first. An object stores the vertex ("pos", image point) and each arm's end
// relative to it ("ep1", "ep2"), so that moving the vertex alone moves the whole angle.
class VnScManipAngle : public VnScManipNotavo
{
    Q_OBJECT

public:
    static constexpr int AngleObjectType = 1106;
    enum OwnParam
    {
        PosParam = FirstOwnParam, // "pos": the vertex, image point
        End1Param,                // "ep1": the first arm's end minus the vertex
        End2Param                 // "ep2": the second arm's end minus the vertex
    };

    explicit VnScManipAngle(QObject* aParent);
    // Sets the tool up on aToolBar at once.
    VnScManipAngle(QToolBar* aToolBar, QObject* aParent);

    void initManipulator(QToolBar* aToolBar) override;
    QString typeName() const override;
    // "Angle" in degrees; invalid, with no unit, while an arm has no length.
    QVariant getValue(const QString& aName, const VnScObject* anObject, QString& aUnit) override;
    QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                              QStringList& aUnits) override;
    using VnScManipulator::getValues;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    // From an arm's end its path in image points; from the angle or its label the vertex's path.
    void copyAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint) override;
    // Onto an arm's end that end follows the path; onto the label the vertex alone, the arm ends
    // keeping their own paths; anywhere else the whole angle.
    void pasteAnimKeyframes(const VnScObject* anObject, const QPoint& aPoint) override;

    // The angle at aPos from anEnd2 counter-clockwise to anEnd1 in degrees, to a tenth; invalid
    // when an arm has no length.
    static QVariant angleValue(const QPoint& aPos, const QPoint& anEnd1, const QPoint& anEnd2);
    // The stage of the drawing gesture: 0 placing both arms, 1 swinging the first arm.
    int stage() const { return theStage; }

protected:
    VnScObject* newItem(const QString& aName) override;
    void placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin) override;
    bool setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const override;
    void scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                       double aFactor) const override;

private:
    int theStage = 0;
};
