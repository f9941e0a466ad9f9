/*
 * Links the colour threshold filter to its VnGuiColorSelect panel: it creates the image filter and
 * the panel, writes the panel's state into keyframe values by parameter name and shows stored
 * values on it again. The range lines come from rangeLines(), and each one names the parameter
 * indices of its source, low and high values, so writing and showing walk the same list. Showing
 * ends with showModel() and showAutoThreshold(), once every value is in place.
 */
#include "SfFilterManipColorSelect.h"

#include "SfFilterValues.h"
#include "SfGuiImageFilter.h"
#include "SfImageFilterColorSelect.h"
#include "TintaraFilters.h"
#include "VnGuiColorSelect.h"
#include "VnKernelObjectDataDescr.h"

#include <QButtonGroup>
#include <QSignalBlocker>

using namespace Tintara;

namespace {

QString selectParamName(int anIndex)
{
    // Names come from the threshold filter's parameter table, so anIndex is an index into that
    // table, as the Select constants are.
    return QString::fromLatin1(filterDescr(ColorThresholdFilterType).theParams[anIndex].theName);
}

int selectShownInt(const VnParamKeyframeVector& aValues, int anIndex)
{
    // Stored values are rounded, not truncated, before they reach integer controls.
    return SfFilterValues::roundedInt(SfFilterValues::at(aValues, anIndex));
}

} // namespace

SfFilterManipColorSelect::SfFilterManipColorSelect(QObject* aParent)
    : SfFilterManipBase(filterDescr(ColorThresholdFilterType), aParent)
{
}

VnImageFilter* SfFilterManipColorSelect::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterColorSelect(aFilterIndex);
}

QWidget* SfFilterManipColorSelect::createFilterGui(SfGuiImageFilter* aPanel)
{
    // The panel finds its own image filter through its page when it needs it: an image filter
    // handed over here could belong to another filter, after undo or a preset.
    auto* controls = new VnGuiColorSelect(aPanel);
    controls->setScEditor(theScEditor);
    connect(controls, &VnGuiColorSelect::signalColorSelect, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    return controls;
}

void SfFilterManipColorSelect::writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                                             VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<VnGuiColorSelect*>(aControls);
    if (!controls)
        return;
    // The values each line stands for, not its pixels: a commit keeps every range the user did
    // not touch exactly as it was.
    for (const VnGuiColorSelect::RangeLine& line : controls->rangeLines()) {
        // All three values of a line come from rangeOf() and go under that line's own parameter
        // indices.
        const VnGuiColorSelect::LineRange range = controls->rangeOf(line);
        aDescr.setValue(aValues, selectParamName(line.theSource), range.theSource);
        aDescr.setValue(aValues, selectParamName(line.theLow), range.theLow);
        aDescr.setValue(aValues, selectParamName(line.theHigh), range.theHigh);
    }
    aDescr.setValue(aValues, selectParamName(SelectDestColor), controls->theCpDestColor->currentColor());
    aDescr.setValue(aValues, selectParamName(SelectUseBkgr), controls->theChBUseBkgr->isChecked());
    aDescr.setValue(aValues, selectParamName(SelectBkgrColor), controls->theCpBkgrColor->currentColor());
    aDescr.setValue(aValues, selectParamName(SelectSmooth), controls->theSlSmooth->value());
    aDescr.setValue(aValues, selectParamName(SelectOpen), controls->theSlOpen->value());
    aDescr.setValue(aValues, selectParamName(SelectAThr), controls->theChbAutoThresh->isChecked());
    // checkedId() gives -1 when no model button is checked.
    aDescr.setValue(aValues, selectParamName(SelectModel), controls->theBgModel->checkedId());
}

void SfFilterManipColorSelect::showValues(QWidget* aControls, const VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<VnGuiColorSelect*>(aControls);
    if (!controls)
        return;
    // Every range line gets its three stored values before the model is applied.
    for (const VnGuiColorSelect::RangeLine& line : controls->rangeLines())
        controls->showRange(line, selectShownInt(aValues, line.theSource), selectShownInt(aValues, line.theLow),
                            selectShownInt(aValues, line.theHigh));
    // The source colour is shown in HSV whatever the model.
    controls->theCpSourceColor->setCurrentColor(QtwColor(selectShownInt(aValues, SelectHSource),
                                                         selectShownInt(aValues, SelectSSource),
                                                         selectShownInt(aValues, SelectLSource))
                                                    .toQColor());
    // A stored value that is not a colour gives a default, invalid QColor.
    controls->theCpDestColor->setCurrentColor(SfFilterValues::at(aValues, SelectDestColor).value<QColor>());
    showValue(controls->theChBUseBkgr, SfFilterValues::at(aValues, SelectUseBkgr).toBool());
    controls->theCpBkgrColor->setCurrentColor(SfFilterValues::at(aValues, SelectBkgrColor).value<QColor>());
    showValue(controls->theSlSmooth, selectShownInt(aValues, SelectSmooth));
    showValue(controls->theSlOpen, selectShownInt(aValues, SelectOpen));
    const bool automatic = SfFilterValues::at(aValues, SelectAThr).toBool();
    showValue(controls->theChbAutoThresh, automatic);
    const int model = selectShownInt(aValues, SelectModel);
    // A stored model with no matching button checks nothing. While a button is checked, the
    // group's signals are blocked, so no model change is emitted.
    if (QAbstractButton* button = controls->theBgModel->button(model)) {
        const QSignalBlocker block(controls->theBgModel);
        showValue(button, true);
    }
    // Called even when no button matched, with the stored model as it is.
    controls->showModel(model);
    controls->showAutoThreshold(automatic);
}
