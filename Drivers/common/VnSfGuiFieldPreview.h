#pragma once

#include <QLabel>
#include <QPoint>
#include <QRect>

// The small picture of the whole sensor in the cameras' output dialogs, with the rectangle of the
// part of the sensor that the camera reads out. The user drags the rectangle with the mouse,
// in both directions or, in drag mode 1, only sideways; it never leaves the label. The dialogs
// read the rectangle back when the user confirms.
//
// Coordinates are the label's own pixels (the dialogs make it 160 x 120). The picture is the
// label's pixmap, scaled to the label; the rectangle's outline is drawn over it in red.
class VnSfGuiFieldPreview : public QLabel
{
    Q_OBJECT

public:
    enum DragMode
    {
        DragBoth = 0,
        DragHorizontal = 1 // any value but 0
    };

    VnSfGuiFieldPreview(const QString& anObjectName, QWidget* aParent = nullptr);
    ~VnSfGuiFieldPreview() override;

    // Places the rectangle: a rectangle reaching past the right or bottom edge is shifted back
    // so that it ends on the last column or row.
    void setRect(const QRect& aRect, int aDragMode);
    QRect getRect() const { return theRect; }
    int getDragMode() const { return theDragMode; }

protected:
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void paintEvent(QPaintEvent* anEvent) override;

private:
    void releaseCursor();

    int theDragMode = DragBoth;
    QRect theRect; // null at first
    QPoint theLastPos;
    bool theCursorSet = false; // the size-all cursor this label put up
};
