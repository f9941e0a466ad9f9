#pragma once

#include "QtwColor.h"
#include "TintaraEyedropper.h"
#include "VnScEditor.h"
#include "ui_VnGuiColorSelectData.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class VnImageFilter;

// The controls of a colour threshold filter: the colour model (grey, RGB, HSL) and one range line
// per channel of it, automatic thresholding, the destination and background colours, opening or
// closing and smoothing of the selection, and two eyedroppers: one takes the source range from the
// image as it enters this filter, the other the destination colour from the image shown.
//
// Every committed change emits signalColorSelect(); values shown from the filter emit nothing.
class VnGuiColorSelect : public QWidget, public Ui::VnGuiColorSelectData
{
    Q_OBJECT

public:
    explicit VnGuiColorSelect(QWidget* aParent = nullptr, const char* aName = nullptr,
                              Qt::WindowFlags aFlags = Qt::WindowFlags());
    ~VnGuiColorSelect() override;

    // The image view the eyedroppers watch.
    void setScEditor(VnScEditor* anEditor) { theScEditor = anEditor; }
    // This panel's own image filter in the pipeline; null when it has none.
    VnImageFilter* ownImageFilter() const;

    // Sets every line's range (and its marker in the middle of it) without a signal: the value,
    // saturation and hue lines from the HSV colours, the red, green, blue and grey lines from the
    // RGB colours. Bounds beyond a scale are clamped to it.
    void setSourceRanges(const QtwColor& aHsvMin, const QtwColor& aHsvMax, const QtwColor& aRgbMin,
                         const QtwColor& aRgbMax);
    // The HSL ranges 0 .. 4095 and the RGB and grey ranges of that colour, a black source colour,
    // a white destination unless aKeepDestColor, no background; with aNotify the change goes to
    // the filter.
    void resetRanges(bool aKeepDestColor, bool aNotify);

    // A range line, the component it shows and the parameters (indexes of the filter's values)
    // that its colour and its two bounds stand for.
    struct RangeLine
    {
        QtwColorLine* theLine;
        int (QtwColor::*theGet)() const;
        void (QtwColor::*theSet)(int);
        int theSource;
        int theLow;
        int theHigh;
    };
    // The seven lines: grey, red, green, blue, then the HSL page's value, saturation and hue.
    QList<RangeLine> rangeLines() const;
    // The values a line stands for: as last shown from the filter or set by the panel, or as the
    // user left the line. A line keeps its range as gaps in pixels beside its marker, so reading
    // it back would change a range the user never touched: a page never shown has lines of some
    // other length, and a range narrower than the marker reads at the marker's edges.
    struct LineRange
    {
        int theSource;
        int theLow;
        int theHigh;
    };
    LineRange rangeOf(const RangeLine& aLine) const;
    // Sets aLine's colour to aSource in its component, then its bounds to aLow and aHigh, without
    // a signal: the bounds are placed relative to the colour, so the colour comes first.
    void showRange(const RangeLine& aLine, int aSource, int aLow, int aHigh);

    // Shows the page of model aModel, and the range controls enabled unless anAuto, without a
    // signal: what the model buttons and the automatic box do, for values shown from the filter.
    void showModel(int aModel);
    void showAutoThreshold(bool anAuto);

    QButtonGroup* theBgModel;

signals:
    void signalColorSelect();

public slots:
    void slotResetAdjust();
    void slotSourceColorPickerChanged(QColor aColor);
    void slotSourceColorLineChanged(QtwColor aColor);
    void slotSourceColorLineReleased();
    void slotSourceEyeToggled(bool anOn);
    void slotDestEyeToggled(bool anOn);
    void slotModelSelected(int aModel);
    void slotAutoThresh(bool anOn);

protected:
    bool eventFilter(QObject* anObject, QEvent* anEvent) override;

private:
    void startSourceMode();
    void endSourceMode();
    void endDestMode();
    // A press starts a new sample range at the colour; a move widens it.
    void sample(const QColor& aColor, bool aPress);
    // A line the user has just left: its values as it shows them now.
    void keepRangeOf(const QtwColorLine* aLine);
    // A line that changed its length shows its kept values again.
    void showKeptRange(QtwColorLine* aLine);

    QPointer<VnScEditor> theScEditor;
    TintaraEyedropper theEyedropper;
    bool theSourceModeOn = false;
    bool theDestModeOn = false;
    bool theSavedUseBkgr = false;
    // The smallest and largest hue, saturation, value, red, green and blue sampled in the source
    // mode, on QtwColor's scales.
    int theSampleMin[6];
    int theSampleMax[6];
    QHash<const QtwColorLine*, LineRange> theKeptRanges;
};
