#pragma once

#include <QRect>
#include <QTransform>
#include <QWidget>

// The narrow picture of the focus drive's travel: zMin on the top edge, zMax on the bottom edge.
// In manual display a red line where the drive is sent and a white one where it reports to be; in
// scan display the planned slices (blue) and the current position (red). Its owners write the
// public values and repaint.
class VnGuiZPreview : public QWidget
{
    Q_OBJECT

public:
    explicit VnGuiZPreview(QWidget* aParent = nullptr, Qt::WindowFlags aFlags = {});

    // Stores the travel and fits it to the widget's height. A travel without extent keeps a scale
    // of 1 around the widget's middle; only the range is painted then.
    void setRange(double aZMin, double aZMax);
    // The drive position under a widget position (whole number).
    int toStage(const QPointF& aWidgetPos) const;
    bool hasExtent() const { return theHasExtent; }

    QRect theRange;
    double theTargetPosition = 0.0;
    double theCurrentPosition = 0.0;
    double theFirstSlice = 0.0;
    double theSliceStep = 1.0;
    int theSlices = 1;
    QTransform theTransform;
    bool theScanDisplay = false;

protected:
    void paintEvent(QPaintEvent* anEvent) override;

private:
    bool theHasExtent = false;
};
