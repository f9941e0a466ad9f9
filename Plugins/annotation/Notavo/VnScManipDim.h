#pragma once

#include "VnScManipNotavo.h"

#include <QPolygon>

class VnScDimension;

// The dimension tool: the user draws a height line by pressing, dragging and releasing, and with
// Control held adds up to three width lines to the dimension that is the view's current object.
// It reads the height, each width and their average in the current calibration; the label shows
// the chosen one with "H:" or "W" and the width's number before it, and sits on that line. An
// object stores all end points in pairs ("points", image points, the height line first) and the
// middle of the height line ("pos") for those who follow an object's position over time.
class VnScManipDim : public VnScManipNotavo
{
    Q_OBJECT

public:
    static constexpr int DimensionObjectType = 1112;
    // The most lines a dimension has: its height and three widths.
    static constexpr int kMaxLines = 4;
    enum OwnParam
    {
        PosParam = FirstOwnParam, // "pos": the middle of the height line, image point
        PointsParam               // "points": every end point, in pairs
    };

    explicit VnScManipDim(QObject* aParent);
    // Sets the tool up on aToolBar at once.
    VnScManipDim(QToolBar* aToolBar, QObject* aParent);

    void initManipulator(QToolBar* aToolBar) override;
    QString typeName() const override;
    QVariant getValue(const QString& aName, const VnScObject* anObject, QString& aUnit) override;
    QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                              QStringList& aUnits) override;
    using VnScManipulator::getValues;
    // The label's text gets "H: " or "W<n>: " before the value, so that it sits on that line.
    void updateDisplayValue(VnScObject* anObject, const QString& aName, bool aFromKernel, bool aRedraw) override;
    // The tool never takes the view's mouse grab: a press starts a line, a release ends it.
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;

    // Value aName of a dimension with the end points aPoints, in canvas pixels per unit aStep (0:
    // pixels); invalid for a name the tool does not know, a width the dimension does not have (the
    // average too, without any width) or fewer than two points. "Avg. Width" is
    // the length between the averaged ends of the width lines, each turned first to run the way
    // the first width runs, so that widths drawn in opposite directions do not cancel.
    QVariant measure(const QString& aName, const QPolygon& aPoints, double aStep) const;

protected:
    VnScObject* newItem(const QString& aName) override;
    void placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin) override;
    bool setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const override;
    void scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                       double aFactor) const override;
    // A stored dimension has one to four lines, as the tool makes them, within kMaxCoordinate.
    QString checkStoredValues(const VnKernelObjectDataDescr& aDescr, const VnKernelObjectData& anObject) const override;

    // The dimension being drawn or widened, null between gestures: theCurrent when it is new, an
    // object's own item while a width line is added to it.
    VnScDimension* theDrawing = nullptr;
    // The line being drawn: 0 the height of a new dimension, 1 to 3 a width.
    int theCurrentLine = 0;
};
