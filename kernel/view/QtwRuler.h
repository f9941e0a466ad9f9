#pragma once

#include <QFrame>
#include <QList>
#include <QPoint>
#include <QString>

class QPaintEvent;
class QPainter;

// The ruler strip along the top or the left edge of the image view: a unit scale with marks and
// number labels and a dotted pointer at the mouse position. The view sets its range, scale, mark
// spacing and label decimals; the ruler only stores the values and paints. Where marks and labels
// go is worked out by layout(), a pure function, and painting only draws what it returns.
class QtwRuler : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int value READ value WRITE setValue)
    Q_PROPERTY(bool showTinyMarks READ showTinyMarks WRITE setShowTinyMarks)
    Q_PROPERTY(bool showLittleMarks READ showLittleMarks WRITE setShowLittleMarks)
    Q_PROPERTY(bool showMediumMarks READ showMediumMarks WRITE setShowMediumMarks)
    Q_PROPERTY(bool showBigMarks READ showBigMarks WRITE setShowBigMarks)
    Q_PROPERTY(bool showPointer READ showPointer WRITE setShowPointer)
    Q_PROPERTY(bool showEndLabel READ showEndLabel WRITE setShowEndLabel)
    Q_PROPERTY(int tinyMarkDistance READ tinyMarkDistance WRITE setTinyMarkDistance)
    Q_PROPERTY(int littleMarkDistance READ littleMarkDistance WRITE setLittleMarkDistance)
    Q_PROPERTY(int mediumMarkDistance READ mediumMarkDistance WRITE setMediumMarkDistance)
    Q_PROPERTY(int bigMarkDistance READ bigMarkDistance WRITE setBigMarkDistance)
    Q_PROPERTY(double pixelPerMark READ pixelPerMark WRITE setPixelPerMark)
    Q_PROPERTY(bool lengthFixed READ lengthFixed WRITE setLengthFixed)
    Q_PROPERTY(QString endLabel READ endLabel WRITE setEndLabel)
    Q_PROPERTY(Qt::Orientation dir READ dir WRITE setDir)
    Q_PROPERTY(double scale READ scale WRITE setScale)

public:
    enum MarkKind
    {
        TinyMark,
        LittleMark,
        MediumMark,
        BigMark,
        EndMark,
        PointerMark
    };

    // A line across the ruler at thePos along its length, from theFrom to theTo across it
    // (widget pixels).
    struct Mark
    {
        MarkKind theKind;
        int thePos;
        int theFrom;
        int theTo;
        bool operator==(const Mark&) const = default;
    };

    // A number label, drawn at thePos: for a horizontal ruler in widget pixels, for a vertical one
    // in the painter rotated by 90 degrees.
    struct Label
    {
        MarkKind theKind;
        QString theText;
        QPoint thePos;
        bool operator==(const Label&) const = default;
    };

    // Everything layout() needs; currentLayout() fills it from the widget.
    struct LayoutInput
    {
        Qt::Orientation theDir = Qt::Horizontal;
        int theWidth = 0;
        int theHeight = 20;
        int theMin = 0;
        int theMax = 100;
        int theValue = 0;
        int theOffset = -20;
        int theEndOffsetLength = 0;
        bool theLengthFixed = true;
        bool theShowTinyMarks = false;
        bool theShowLittleMarks = true;
        bool theShowMediumMarks = true;
        bool theShowBigMarks = true;
        bool theShowPointer = true;
        bool theShowEndLabel = true;
        int theLittleMarkDistance = 5;
        int theMediumMarkDistance = 10;
        int theBigMarkDistance = 50;
        double thePixelPerMark = 10.0;
        double theScale = 1.0;
        int theLabelDecimals = 0;
        QString theEndLabel;
        int theEndLabelWidth = 0;
    };

    struct Layout
    {
        int theStart = 0;
        int theEnd = 0;
        int theLabelOrigin = 0;
        bool theShowEndLabel = false;
        // The end label is drawn at (4, 10) after rotating the painter by theEndLabelRotation
        // degrees and then translating it by theEndLabelTranslation.
        QString theEndLabel;
        double theEndLabelRotation = 0.0;
        QPoint theEndLabelTranslation;
        QList<Mark> theMarks;   // in painting order
        QList<Label> theLabels; // in painting order
    };

    static Layout layout(const LayoutInput& anInput);

    explicit QtwRuler(QWidget* aParent = nullptr);
    ~QtwRuler() override;

    int minValue() const { return theInput.theMin; }
    void setMinValue(int aValue);
    int maxValue() const { return theInput.theMax; }
    void setMaxValue(int aValue);
    int value() const { return theInput.theValue; }
    void setValue(int aValue);
    bool showTinyMarks() const { return theInput.theShowTinyMarks; }
    void setShowTinyMarks(bool aShow);
    bool showLittleMarks() const { return theInput.theShowLittleMarks; }
    void setShowLittleMarks(bool aShow);
    bool showMediumMarks() const { return theInput.theShowMediumMarks; }
    void setShowMediumMarks(bool aShow);
    bool showBigMarks() const { return theInput.theShowBigMarks; }
    void setShowBigMarks(bool aShow);
    bool showPointer() const { return theInput.theShowPointer; }
    void setShowPointer(bool aShow);
    bool showEndLabel() const { return theInput.theShowEndLabel; }
    void setShowEndLabel(bool aShow);
    // Stored only: the tiny marks are every pixelPerMark pixels.
    int tinyMarkDistance() const { return theTinyMarkDistance; }
    void setTinyMarkDistance(int aDistance);
    int littleMarkDistance() const { return theInput.theLittleMarkDistance; }
    void setLittleMarkDistance(int aDistance);
    int mediumMarkDistance() const { return theInput.theMediumMarkDistance; }
    void setMediumMarkDistance(int aDistance);
    int bigMarkDistance() const { return theInput.theBigMarkDistance; }
    void setBigMarkDistance(int aDistance);
    double pixelPerMark() const { return theInput.thePixelPerMark; }
    void setPixelPerMark(double aPixels);
    bool lengthFixed() const { return theInput.theLengthFixed; }
    void setLengthFixed(bool aFixed);
    QString endLabel() const { return theInput.theEndLabel; }
    void setEndLabel(const QString& aLabel);
    Qt::Orientation dir() const { return theInput.theDir; }
    void setDir(Qt::Orientation aDir);
    double scale() const { return theInput.theScale; }
    // A scale of 0 or less stores 1.0.
    void setScale(double aScale);

    int labelDecimals() const { return theInput.theLabelDecimals; }
    void setLabelDecimals(int aDecimals);
    int offset() const { return theInput.theOffset; }
    int endOffsetLength() const { return theInput.theEndOffsetLength; }
    int endLabelWidth() const { return theInput.theEndLabelWidth; }

    // The layout of the ruler as it is now.
    Layout currentLayout() const;

public slots:
    // Moves the pointer; the view passes -1 to take it away. Only the strips around the old and
    // the new position are repainted.
    void slotNewValue(int aValue);
    void slotNewOffset(int anOffset);
    void slotEndOffset(int anOffset);

protected:
    void paintEvent(QPaintEvent* anEvent) override;
    virtual void drawContents(QPainter* aPainter);

private:
    int bounded(int aValue) const { return qBound(theInput.theMin, aValue, qMax(theInput.theMin, theInput.theMax)); }
    void repaintContents();
    // The 11-pixel strip across the ruler around aPos.
    QRect pointerStrip(int aPos) const;

    // The ruler's state is what layout() needs; currentLayout() adds only the widget's size.
    LayoutInput theInput;
    int theTinyMarkDistance = 1;
};
