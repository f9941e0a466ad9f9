/*
 * Drives the panel of a colour threshold filter: seven range lines, a source colour picker, a
 * destination colour, and two eyedroppers that sample the image view. Each line's source, low and
 * high values are kept in theKeptRanges, which showRange fills whenever the panel sets a line and
 * keepRangeOf fills when the user lets go of one. rangeOf and showKeptRange read these kept values
 * rather than the line's own display. The source eyedropper narrows the pipeline to the filters
 * before this one, then turns presses and moves over the view's viewport into ranges through
 * sample(). The destination eyedropper only sets the destination colour. Changes the user commits
 * end in signalColorSelect; values shown from outside emit nothing.
 */
#include "VnGuiColorSelect.h"

#include "SfFilterTypes.h"
#include "TintaraFilters.h"

#include <QButtonGroup>
#include <QIcon>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

using namespace Tintara;

namespace {

// The top of the hue scale: hue bounds are clamped to this value, and every other component is
// clamped to kSelectFull.
constexpr int kSelectHueTurn = 92160;
constexpr int kSelectFull = 65535;
// A click takes the clicked colour with this much on either side in every component.
constexpr int kSelectClickRange = 4095;

// Components of a sample, in the order of the sample ranges: hue, saturation, value, red, green,
// blue, on QtwColor's scales.
enum SelectSampleComponent
{
    SampleHue,
    SampleSaturation,
    SampleValue,
    SampleRed,
    SampleGreen,
    SampleBlue,
    SampleCount
};

// Sets the three components one at a time on a default QtwColor. It builds the RGB bounds and the
// RGB-model source colour.
QtwColor selectRgbColor(int aRed, int aGreen, int aBlue)
{
    QtwColor c;
    c.setRed(aRed);
    c.setGreen(aGreen);
    c.setBlue(aBlue);
    return c;
}

// Grey by the luma weights of the red, green and blue given, truncated.
int selectGreyOf(int aRed, int aGreen, int aBlue)
{
    // For example, red 10, green 20 and blue 30 give 2.99 + 11.74 + 3.42 = 18.15, which is stored
    // as 18. The result is not clamped here, so callers clamp it where they need to.
    return int(0.299 * aRed + 0.587 * aGreen + 0.114 * aBlue);
}

} // namespace

VnGuiColorSelect::VnGuiColorSelect(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags)
    : QWidget(aParent, aFlags)
{
    // setupUi must run first, because every widget used below is created by it.
    setupUi(this);
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    // The button ids are also the page indexes of theWsPanels: showModel uses the id from
    // idClicked as a page index, and slotSourceColorLineChanged switches on checkedId().
    theBgModel = new QButtonGroup(this);
    theBgModel->setExclusive(true);
    theBgModel->addButton(theTbGray, SelectModelGrey);
    theBgModel->addButton(theTbRGB, SelectModelRgb);
    theBgModel->addButton(theTbHSL, SelectModelHsl);

    theTbGray->setIcon(QIcon(QStringLiteral(":/BWThresh.svg")));
    theTbRGB->setIcon(QIcon(QStringLiteral(":/RGBThresh.svg")));
    theTbHSL->setIcon(QIcon(QStringLiteral(":/HSVThresh.svg")));
    theTbSourceEye->setIcon(QIcon(QStringLiteral(":/Eyedrop.svg")));
    theTbDestEye->setIcon(QIcon(QStringLiteral(":/Eyedrop.svg")));
    for (QtwColorButton* button : {theCpSourceColor, theCpDestColor, theCpBkgrColor})
        button->setStandardColors();

    // Gives each line the component it shows and the colour it starts with. This only sets the
    // look; the filter parameter of each line comes from rangeLines().
    const struct
    {
        QtwColorLine* theLine;
        QtwColorPicker::Component theComponent;
        QColor theColor;
    } looks[] = {
        {theClGray, QtwColorPicker::Value, QColor(255, 255, 255)},
        {theClR, QtwColorPicker::Red, QColor(255, 0, 0)},
        {theClG, QtwColorPicker::Green, QColor(0, 255, 0)},
        {theClB, QtwColorPicker::Blue, QColor(0, 0, 255)},
        {theClL, QtwColorPicker::Value, QColor(255, 255, 255)},
        {theClS, QtwColorPicker::Saturation, QColor(255, 171, 127)},
        {theClH, QtwColorPicker::Hue, QColor(0, 143, 255)},
    };
    for (const auto& look : looks) {
        look.theLine->setUseRange(true);
        look.theLine->slotShowComponent(look.theComponent);
        look.theLine->slotColor(look.theColor);
        // Dragging a line only updates the source colour picker. Nothing reaches the filter until
        // the user lets go of the line.
        connect(look.theLine, &QtwColorPicker::signalColorChanged, this, &VnGuiColorSelect::slotSourceColorLineChanged);
        QtwColorLine* line = look.theLine;
        // The range is recorded from the line before the commit, so the kept values match what the
        // user left on screen.
        connect(line, &QtwColorPicker::signalStopInteraction, this, [this, line] {
            keepRangeOf(line);
            slotSourceColorLineReleased();
        });
        // The filter catches each line's resize events so that showKeptRange can redraw the kept
        // range at the new length.
        look.theLine->installEventFilter(this);
    }

    // A new source colour moves every line. The destination colour, background colour, background
    // box and both sliders have no panel state of their own and go straight to the filter.
    connect(theCpSourceColor, &QtwColorButton::colorChanged, this, &VnGuiColorSelect::slotSourceColorPickerChanged);
    for (QtwColorButton* button : {theCpDestColor, theCpBkgrColor})
        connect(button, &QtwColorButton::colorChanged, this, &VnGuiColorSelect::signalColorSelect);
    connect(theChBUseBkgr, &QCheckBox::toggled, this, &VnGuiColorSelect::signalColorSelect);
    for (QSlider* slider : {theSlSmooth, theSlOpen})
        connect(slider, &QSlider::valueChanged, this, &VnGuiColorSelect::signalColorSelect);
    connect(theTbSourceEye, &QToolButton::toggled, this, &VnGuiColorSelect::slotSourceEyeToggled);
    connect(theTbDestEye, &QToolButton::toggled, this, &VnGuiColorSelect::slotDestEyeToggled);
    connect(theChbAutoThresh, &QCheckBox::toggled, this, &VnGuiColorSelect::slotAutoThresh);
    connect(theBgModel, &QButtonGroup::idClicked, this, &VnGuiColorSelect::slotModelSelected);

    // These stay disabled until showAutoThreshold(false) or the end of a destination mode enables
    // them.
    theTbSourceEye->setEnabled(false);
    theCpSourceColor->setEnabled(false);
    std::fill(std::begin(theSampleMin), std::end(theSampleMin), 0);
    std::fill(std::begin(theSampleMax), std::end(theSampleMax), 0);
    // Showing every line once gives each line an entry in theKeptRanges. The signal emitted here
    // has no receiver yet, because nothing is connected to the panel during construction.
    resetRanges(false, true);
}

VnGuiColorSelect::~VnGuiColorSelect()
{
    // The pipeline, the view's cursor and its viewport must not be left in an eyedropper mode by
    // a panel that is gone.
    const QSignalBlocker block(this);
    if (theSourceModeOn)
        endSourceMode();
    if (theDestModeOn)
        endDestMode();
}

// The order is binding: setSourceRanges addresses the lines by position, 0 to 3 for grey, red,
// green and blue, and 4 to 6 for value, saturation and hue. The list is built fresh on each call.
QList<VnGuiColorSelect::RangeLine> VnGuiColorSelect::rangeLines() const
{
    return {
        {theClGray, &QtwColor::value, &QtwColor::setValue, SelectGrSource, SelectGrLo, SelectGrHi},
        {theClR, &QtwColor::red, &QtwColor::setRed, SelectRSource, SelectRLo, SelectRHi},
        {theClG, &QtwColor::green, &QtwColor::setGreen, SelectGSource, SelectGLo, SelectGHi},
        {theClB, &QtwColor::blue, &QtwColor::setBlue, SelectBSource, SelectBLo, SelectBHi},
        {theClL, &QtwColor::value, &QtwColor::setValue, SelectLSource, SelectLLo, SelectLHi},
        {theClS, &QtwColor::saturation, &QtwColor::setSaturation, SelectSSource, SelectSLo, SelectSHi},
        {theClH, &QtwColor::hue, &QtwColor::setHue, SelectHSource, SelectHLo, SelectHHi},
    };
}

void VnGuiColorSelect::showRange(const RangeLine& aLine, int aSource, int aLow, int aHigh)
{
    // The range is recorded before the line is touched. This way theKeptRanges holds exactly what
    // was asked for, even if the line then shows it less precisely.
    theKeptRanges.insert(aLine.theLine, {aSource, aLow, aHigh});
    // With the line's signals blocked, slotSourceColorLineChanged does not run for these
    // programmatic changes.
    const QSignalBlocker block(aLine.theLine);
    // Only the line's own component is overwritten each time, so the line's other components stay
    // as they were.
    QtwColor c = aLine.theLine->getColor();
    (c.*aLine.theSet)(aSource);
    aLine.theLine->slotColor(c);
    (c.*aLine.theSet)(aHigh);
    aLine.theLine->slotHiRange(c);
    (c.*aLine.theSet)(aLow);
    aLine.theLine->slotLoRange(c);
}

VnImageFilter* VnGuiColorSelect::ownImageFilter() const
{
    return TintaraEyedropper::ownImageFilter(this, ColorThresholdFilterType);
}

void VnGuiColorSelect::setSourceRanges(const QtwColor& aHsvMin, const QtwColor& aHsvMax, const QtwColor& aRgbMin,
                                       const QtwColor& aRgbMax)
{
    // HSV and RGB bounds are clamped separately, so one call can give the two models different
    // ranges. Nothing checks that the low bound stays below the high bound.
    const QList<RangeLine> all = rangeLines();
    const int hLo = std::max(0, aHsvMin.hue()), sLo = std::max(0, aHsvMin.saturation());
    const int vLo = std::max(0, aHsvMin.value());
    const int hHi = std::min(kSelectHueTurn, aHsvMax.hue()), sHi = std::min(kSelectFull, aHsvMax.saturation());
    const int vHi = std::min(kSelectFull, aHsvMax.value());
    // Each marker sits at the integer mean of its bounds. For example, value 1000 to 2001 puts the
    // marker at 1500.
    showRange(all[4], (vLo + vHi) / 2, vLo, vHi);
    showRange(all[5], (sLo + sHi) / 2, sLo, sHi);
    showRange(all[6], (hLo + hHi) / 2, hLo, hHi);

    const int rLo = std::max(0, aRgbMin.red()), gLo = std::max(0, aRgbMin.green());
    const int bLo = std::max(0, aRgbMin.blue());
    const int rHi = std::min(kSelectFull, aRgbMax.red()), gHi = std::min(kSelectFull, aRgbMax.green());
    const int bHi = std::min(kSelectFull, aRgbMax.blue());
    // The grey bounds are the greys of the lowest and highest RGB corners. The grey marker is the
    // grey of the middle RGB colour, not the mean of the two grey bounds.
    const int greyLo = std::max(0, selectGreyOf(rLo, gLo, bLo));
    const int greyHi = std::min(kSelectFull, selectGreyOf(rHi, gHi, bHi));
    const QtwColor middle = selectRgbColor((rLo + rHi) / 2, (gLo + gHi) / 2, (bLo + bHi) / 2);
    showRange(all[0], selectGreyOf(middle.red(), middle.green(), middle.blue()), greyLo, greyHi);
    showRange(all[1], (rLo + rHi) / 2, rLo, rHi);
    showRange(all[2], (gLo + gHi) / 2, gLo, gHi);
    showRange(all[3], (bLo + bHi) / 2, bLo, bHi);
}

void VnGuiColorSelect::resetRanges(bool aKeepDestColor, bool aNotify)
{
    const QtwColor none(0, 0, 0);
    const QtwColor dark(kSelectClickRange, kSelectClickRange, kSelectClickRange);
    // setSourceRanges reads hue, saturation and value from the first pair of colours and red,
    // green and blue from the second. Passing the same two colours therefore sets both models from
    // one pair.
    setSourceRanges(none, dark, none, dark);
    theCpSourceColor->setCurrentColor(Qt::black);
    if (!aKeepDestColor)
        theCpDestColor->setCurrentColor(Qt::white);
    {
        // The box is cleared silently, so a reset sends at most one signal: the one below, and
        // only with aNotify.
        const QSignalBlocker block(theChBUseBkgr);
        theChBUseBkgr->setChecked(false);
    }
    if (aNotify)
        emit signalColorSelect();
}

void VnGuiColorSelect::showModel(int aModel)
{
    // Only stored data can hold another model: the page stays.
    if (aModel >= 0 && aModel < theWsPanels->count())
        theWsPanels->setCurrentIndex(aModel);
}

void VnGuiColorSelect::showAutoThreshold(bool anAuto)
{
    theWsPanels->setEnabled(!anAuto);
    // Each line is disabled on its own as well as through the disabled page stack.
    for (const RangeLine& line : rangeLines())
        line.theLine->setEnabled(!anAuto);
    theTbSourceEye->setEnabled(!anAuto);
    theCpSourceColor->setEnabled(!anAuto);
}

void VnGuiColorSelect::slotResetAdjust()
{
    resetRanges(false, true);
}

void VnGuiColorSelect::slotSourceColorPickerChanged(QColor aColor)
{
    QtwColor picked;
    picked.setRgb(aColor);
    // Every marker goes to the picked colour and takes its range along, as wide as it was.
    for (const RangeLine& line : rangeLines()) {
        // The kept values are used here, not the line's own readout, so untouched lines do not
        // drift.
        const LineRange range = rangeOf(line);
        const int source = (picked.*line.theGet)();
        const int shift = source - range.theSource;
        const int top = line.theGet == &QtwColor::hue ? kSelectHueTurn : kSelectFull;
        showRange(line, source, std::clamp(range.theLow + shift, 0, top), std::clamp(range.theHigh + shift, 0, top));
    }
    emit signalColorSelect();
}

// The argument is ignored; the colour is rebuilt from the lines of the checked model. When the
// grey button is checked, or no button is checked and checkedId() returns -1, only the grey line's
// value is used.
void VnGuiColorSelect::slotSourceColorLineChanged(QtwColor)
{
    QtwColor source;
    switch (theBgModel->checkedId()) {
    case SelectModelRgb:
        source = selectRgbColor(theClR->getColor().red(), theClG->getColor().green(), theClB->getColor().blue());
        break;
    case SelectModelHsl:
        source = QtwColor(theClH->getColor().hue(), theClS->getColor().saturation(), theClL->getColor().value());
        break;
    default:
        source = QtwColor(0, 0, theClGray->getColor().value());
        break;
    }
    theCpSourceColor->setCurrentColor(source.toQColor());
}

void VnGuiColorSelect::slotSourceColorLineReleased()
{
    // This refreshes the picker one last time, then commits the whole panel with a single signal.
    slotSourceColorLineChanged(QtwColor());
    emit signalColorSelect();
}

void VnGuiColorSelect::slotModelSelected(int aModel)
{
    showModel(aModel);
    emit signalColorSelect();
}

void VnGuiColorSelect::slotAutoThresh(bool anOn)
{
    showAutoThreshold(anOn);
    emit signalColorSelect();
}

void VnGuiColorSelect::slotSourceEyeToggled(bool anOn)
{
    // Only one eyedropper mode runs at a time. Starting a mode emits nothing; only ending a mode
    // commits what it sampled.
    if (anOn && !theSourceModeOn && !theDestModeOn) {
        startSourceMode();
    } else if (!anOn && theSourceModeOn) {
        endSourceMode();
        emit signalColorSelect();
    }
}

void VnGuiColorSelect::slotDestEyeToggled(bool anOn)
{
    if (anOn && !theDestModeOn && !theSourceModeOn) {
        theDestModeOn = true;
        // Unlike the source mode, the pipeline is left whole here, so the destination colour comes
        // from the image as shown.
        theEyedropper.watch(theScEditor, this);
        theTbSourceEye->setEnabled(false);
    } else if (!anOn && theDestModeOn) {
        endDestMode();
        emit signalColorSelect();
    }
}

void VnGuiColorSelect::startSourceMode()
{
    theSourceModeOn = true;
    // Stopping the pipeline in front of this filter means the sampled pixels are the ones that
    // enter this filter, not its output.
    TintaraEyedropper::stopInFrontOf(ownImageFilter());
    theEyedropper.watch(theScEditor, this);
    theTbDestEye->setEnabled(false);
    // The use-background box is saved because the reset below clears it. endSourceMode puts the
    // saved state back.
    theSavedUseBkgr = theChBUseBkgr->isChecked();
    // The destination colour is kept, and no signal is sent, because the range is only committed
    // when the mode ends.
    resetRanges(true, false);
    // Moves can come before the first press when the viewport reports them without a button.
    std::fill(std::begin(theSampleMin), std::end(theSampleMin), kSelectFull);
    // Each minimum starts at the top of its scale and each maximum at 0. The first sample of any
    // value c therefore sets both to c.
    theSampleMin[SampleHue] = kSelectHueTurn;
    std::fill(std::begin(theSampleMax), std::end(theSampleMax), 0);
}

void VnGuiColorSelect::endSourceMode()
{
    theSourceModeOn = false;
    // The whole chain runs again and the viewport is no longer watched. The caller, not this
    // method, sends the change.
    TintaraEyedropper::runWholeChain();
    theEyedropper.unwatch(this);
    theTbDestEye->setEnabled(true);
    // The saved box state comes back silently, so ending the mode sends no signal of its own.
    const QSignalBlocker block(theChBUseBkgr);
    theChBUseBkgr->setChecked(theSavedUseBkgr);
}

void VnGuiColorSelect::endDestMode()
{
    theDestModeOn = false;
    theEyedropper.unwatch(this);
    // With automatic thresholding the source range is not the user's to pick.
    theTbSourceEye->setEnabled(!theChbAutoThresh->isChecked());
}

VnGuiColorSelect::LineRange VnGuiColorSelect::rangeOf(const RangeLine& aLine) const
{
    // Every line is shown once by the constructor's reset, so each has its values here.
    return theKeptRanges.value(aLine.theLine, LineRange{0, 0, 0});
}

void VnGuiColorSelect::keepRangeOf(const QtwColorLine* aLine)
{
    for (const RangeLine& line : rangeLines()) {
        if (line.theLine == aLine)
            theKeptRanges.insert(line.theLine, {(line.theLine->getColor().*line.theGet)(),
                                                (line.theLine->lowBoundColor().*line.theGet)(),
                                                (line.theLine->highBoundColor().*line.theGet)()});
    }
}

void VnGuiColorSelect::showKeptRange(QtwColorLine* aLine)
{
    const auto kept = theKeptRanges.constFind(aLine);
    // A line without a kept entry keeps whatever it shows.
    if (kept == theKeptRanges.constEnd())
        return;
    const LineRange range = *kept;
    for (const RangeLine& line : rangeLines()) {
        if (line.theLine == aLine)
            showRange(line, range.theSource, range.theLow, range.theHigh);
    }
}

bool VnGuiColorSelect::eventFilter(QObject* anObject, QEvent* anEvent)
{
    if (anEvent->type() == QEvent::Resize) {
        if (auto* line = qobject_cast<QtwColorLine*>(anObject))
            showKeptRange(line);
        // The resize still goes on to the line itself, which lays itself out; the kept range is
        // then shown again.
        return QWidget::eventFilter(anObject, anEvent);
    }
    // Only the watched viewport gets eyedropper handling. Every other object is passed to the base
    // class.
    if (!theEyedropper.isWatched(anObject))
        return QWidget::eventFilter(anObject, anEvent);
    switch (anEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove: {
        QColor color;
        // The pixel alone, by one rule for presses and moves; outside the image nothing changes.
        if (TintaraEyedropper::sampleAt(theScEditor, static_cast<QMouseEvent*>(anEvent)->position(), color))
            sample(color, anEvent->type() == QEvent::MouseButtonPress);
        // Presses and moves over the view are consumed, so the view does not act on them while an
        // eyedropper is on.
        return true;
    }
    case QEvent::MouseButtonRelease:
        // Unchecking the active eye button makes its toggled slot end the mode and commit, so the
        // first release ends sampling.
        for (QToolButton* eye : {theTbSourceEye, theTbDestEye})
            if (eye->isChecked())
                eye->setChecked(false);
        return true;
    default:
        // Any other viewport event passes through untouched.
        return false;
    }
}

void VnGuiColorSelect::sample(const QColor& aColor, bool aPress)
{
    if (theDestModeOn) {
        theCpDestColor->setCurrentColor(aColor);
        return;
    }
    // Outside either mode, a sample does nothing.
    if (!theSourceModeOn)
        return;
    theCpSourceColor->setCurrentColor(aColor);
    QtwColor hsv;
    hsv.setRgb(aColor);
    // Red, green and blue are multiplied by 256 to reach the scale of the other components. For
    // example, 255 becomes 65280, so sampled RGB bounds never quite reach kSelectFull.
    const int at[SampleCount] = {hsv.hue(),          hsv.saturation(),     hsv.value(),
                                 256 * aColor.red(), 256 * aColor.green(), 256 * aColor.blue()};
    if (aPress) {
        // A click: the clicked colour with a margin on every side, which setHsv and the RGB
        // setters clamp (the hue does not wrap).
        QtwColor hsvMax, hsvMin;
        hsvMax.setHsv(at[SampleHue] + kSelectClickRange, at[SampleSaturation] + kSelectClickRange,
                      at[SampleValue] + kSelectClickRange);
        hsvMin.setHsv(at[SampleHue] - kSelectClickRange, at[SampleSaturation] - kSelectClickRange,
                      at[SampleValue] - kSelectClickRange);
        // For example, red 10 becomes 2560, so its bounds are asked for as -1535 and 6655.
        setSourceRanges(hsvMin, hsvMax,
                        selectRgbColor(at[SampleRed] - kSelectClickRange, at[SampleGreen] - kSelectClickRange,
                                       at[SampleBlue] - kSelectClickRange),
                        selectRgbColor(at[SampleRed] + kSelectClickRange, at[SampleGreen] + kSelectClickRange,
                                       at[SampleBlue] + kSelectClickRange));
        // A drag after this press widens the range from the pixels it passes.
        std::fill(std::begin(theSampleMin), std::end(theSampleMin), kSelectFull);
        theSampleMin[SampleHue] = kSelectHueTurn;
        std::fill(std::begin(theSampleMax), std::end(theSampleMax), 0);
        return;
    }
    for (int c = 0; c < SampleCount; ++c) {
        // Each component widens on its own. For example, moves over red 100 and then red 200 give
        // a red range of 25600 to 51200, with the marker at 38400.
        theSampleMin[c] = std::min(theSampleMin[c], at[c]);
        theSampleMax[c] = std::max(theSampleMax[c], at[c]);
    }
    setSourceRanges(QtwColor(theSampleMin[SampleHue], theSampleMin[SampleSaturation], theSampleMin[SampleValue]),
                    QtwColor(theSampleMax[SampleHue], theSampleMax[SampleSaturation], theSampleMax[SampleValue]),
                    selectRgbColor(theSampleMin[SampleRed], theSampleMin[SampleGreen], theSampleMin[SampleBlue]),
                    selectRgbColor(theSampleMax[SampleRed], theSampleMax[SampleGreen], theSampleMax[SampleBlue]));
}
