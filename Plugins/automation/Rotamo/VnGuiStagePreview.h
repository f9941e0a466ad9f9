#pragma once

#include <QPointF>
#include <QRect>
#include <QTransform>
#include <QWidget>

// The small picture of the XY stage's travel. In manual display it shows where the stage is sent
// (red) and where it reports to be (white), with the position printed; in scan display the grid of
// planned tiles (blue) and the tile under the current position (red). Its owners write the public
// values and repaint; the widget holds no device and emits nothing.
class VnGuiStagePreview : public QWidget
{
    Q_OBJECT

public:
    explicit VnGuiStagePreview(QWidget* aParent = nullptr, Qt::WindowFlags aFlags = {});

    // Stores the travel (whole-number corners) and fits it, centred and uniformly scaled, into the
    // widget's current size. A travel without extent keeps a scale of 1 around its centre, so the
    // press mapping stays invertible; only the range is painted then.
    void setRange(double aXMin, double aXMax, double aYMin, double aYMax);
    // The stage point under a widget position (whole numbers, as the destination boxes hold).
    QPoint toStage(const QPointF& aWidgetPos) const;
    // Whether the travel has an extent on both axes, so that positions can be drawn into it.
    bool hasExtent() const { return theHasExtent; }

    QRect theRange;
    QPointF theTargetPosition;
    QPointF theCurrentPosition;
    QTransform theTransform;
    bool theScanDisplay = false;
    int theRows = 1;
    int theColumns = 1;
    double theFirstTileX = 0.0;
    double theFirstTileY = 0.0;
    double theTileWidth = 10.0;
    double theTileHeight = 10.0;
    double theStepX = 0.0;
    double theStepY = 0.0;

protected:
    void paintEvent(QPaintEvent* anEvent) override;

private:
    bool theHasExtent = false;
};
