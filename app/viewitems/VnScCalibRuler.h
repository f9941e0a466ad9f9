#pragma once

#include "VnScObject.h"

#include <QFont>
#include <QRect>
#include <QString>

// The calibration ruler: a scale bar 1, 2, 5 or 10 times a power of ten calibration units long,
// about 83 to 250 screen pixels at any zoom, with the unit left of it, "0" over its left end and
// its length over the right one; optionally with a mark for every power-of-ten unit. Its
// position (x(), y()) is the bar's left end; the user drags it anywhere. Marks, pen and font keep
// their screen size when the view zooms. It is no kernel object: the calibration tool owns it.
//
// A step of 0 (uncalibrated) keeps it undrawn and inert.
class VnScCalibRuler : public VnScObject
{
public:
    static constexpr int RulerObjectType = 1027;
    // Screen pixels of the bar's reference length.
    static constexpr double kReferenceLength = 100.0;
    // Screen lengths of the major, middle and minor marks.
    static constexpr int kMajorMark = 10;
    static constexpr int kMiddleMark = 5;
    static constexpr int kMinorMark = 3;
    // Point size of the labels on screen, and the smallest point size in canvas units.
    static constexpr int kFontSize = 8;
    static constexpr int kMinFontSize = 3;

    // The bar for a step (canvas pixels per unit) at a zoom.
    struct Bar
    {
        int units = 0;              // 1, 2, 5 or 10 times the power of ten; 0: no bar
        double length = 0.0;        // canvas pixels
        double minorSpacing = 0.0;  // canvas pixels between power-of-ten marks
        double middleSpacing = 0.0; // canvas pixels between labelled marks
        double labelStep = 0.0;     // units per minor spacing (the power of ten)
    };
    static Bar barFor(double aStep, double aZoom);
    // The labels' font for a zoom, and the mark lengths (major, middle, minor) in canvas pixels.
    static int fontSizeFor(double aZoom);
    static QList<int> markLengthsFor(double aZoom);
    // A label's text: up to six significant digits.
    static QString labelText(double aValue);

    VnScCalibRuler(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScCalibRuler() override;

    int rtti() const override { return RulerObjectType; }
    QPolygon areaPoints() const override;
    // aStep canvas pixels per unit aUnit; a non-zero step also puts the ruler back in its place.
    void setStep(double aStep, const QString& aUnit) override;
    void adjustScale(const QTransform& aMatrix) override;
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int aTolerance) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    bool isBeingChanged() override { return false; }
    // Measures the unit text and the reference text "0000" in the ruler's font.
    void updateLabel() override;

    // Back to the bottom right of the canvas: the unit, the bar and half a label fit in, 20 pixels
    // above the bottom.
    void resetPosition();
    void setMarksVisible(bool aVisible);
    bool isMarksVisible() const { return theMarksVisible; }

    const Bar& getBar() const { return theBar; }
    double getZoom() const { return theZoom; }
    const QFont& getFont() const { return theFont; }
    QList<int> getMarkLengths() const { return {theMajor, theMiddle, theMinor}; }
    QRect getUnitRect() const { return theUnitRect; }
    QRect getReferenceRect() const { return theReferenceRect; }
    bool isDragging() const { return theDragging; }

protected:
    void drawShape(QPainter& aPainter) override;

private:
    void updateScale();
    // The rectangle of aRect's size centred on (aX, aBaseline), its bottom aBottom.
    static QRect labelRect(const QRect& aRect, int aX, int aBaseline, int aBottom);

    int theLastX = 0;
    int theLastY = 0;
    bool theDragging = false;
    Bar theBar{0, 100.0, 10.0, 50.0, 0.0};
    int theMajor = kMajorMark;
    int theMiddle = kMiddleMark;
    int theMinor = kMinorMark;
    QFont theFont;
    QRect theUnitRect;
    QRect theReferenceRect;
    int theEndLabelWidth = 0; // the widest label's width, for the outline
    bool theMarksVisible = true;
    double theZoom = 1.0;
};
