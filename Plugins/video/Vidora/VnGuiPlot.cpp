/*
 * Draws one animated value of the kernel's objects over time, with one tab per value name and one
 * series per graphed object. It adds draggable value, frame and bound lines, floating labels,
 * zooming, and text or picture export. theSeries maps each (type, index) key to the control's
 * series position, and theLabels mirrors the control's labels by index; both are kept in step as
 * items come and go. theTimeFactor turns frame numbers into the chosen time unit, so marker
 * positions and exported times are frames times that factor. theOwnChange marks changes the graph
 * started itself.
 */
#include "VnGuiPlot.h"

#include "MyQCanvas.h"
#include "VnAppError.h"
#include "VnAxContainer.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPlotControl.h"
#include "VnPlotMarker.h"
#include "VnPlotSeries.h"
#include "VnPrompt.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnSafeFile.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"
#include "VnScObject.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

// theYMax before the first point of a rebuild: no point at all when it is still there afterwards.
constexpr double kNoPointYet = -2147483648.0;
// Series line widths: every series is drawn at 1 and the selected one at 3.
constexpr int kNormalWidth = 1;
constexpr int kSelectedWidth = 3;
// The opacity is passed with a series' colour. Lines are opaque, spectrum bars half see-through,
// and each bar is 15 pixels wide.
constexpr int kLineOpacity = 255;
constexpr int kBarOpacity = 128;
constexpr int kBarWidth = 15;
// Object flags a tool needs for its values to be graphed: animation (0x80) and value graphs (0x200).
constexpr int kAnimatedFlag = 0x80;
constexpr int kGraphFlag = 0x200;
// The markers' colour and the zoom rectangle's colour with its opacity.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kZoomYellow(255, 255, 0);
constexpr int kZoomOpacity = 128;
// Mouse tolerance around a marker, as a fraction of the box.
constexpr double kHitFraction = 1.0 / 150.0;
// Space the scroll area keeps around the control.
constexpr int kScrollMargin = 4;
// A label's place beside its anchor and its largest width, in pixels.
constexpr int kLabelDx = 20;
constexpr int kLabelDy = 20;
constexpr int kLabelWidth = 100;
// The items of the graph's context menu, kept as the actions' data.
enum PlotMenuItem
{
    PlotMenuInsertLabel = 0,
    PlotMenuRemoveLabel = 1,
    PlotMenuLabelProperties = 2
};

// How the control takes axis texts and label texts.
QString plotMarkup(const QString& aText)
{
    // For example, "Time" reaches the control as "<n>Time</>".
    return QStringLiteral("<n>") + aText + QStringLiteral("</>");
}

QString plotNumber(double aValue)
{
    // Six significant digits: 0.123456789 is written as 0.123457, and 1234567 as 1.23457e+06.
    return QString::number(aValue, 'g', 6);
}

QVariant defaultValue(const VnKernelObjectData* aData, uint aParam)
{
    // An index past the defaults, or a null key frame, yields an invalid QVariant. That reads as
    // false and as an invalid colour, so rebuild gives such an object no series.
    const VnParamKeyframeVector defaults = aData->getDefaultKeyframes();
    if (aParam >= defaults.getSize() || defaults[aParam].isNull())
        return QVariant();
    return defaults[aParam].getValue();
}

} // namespace

const QString VnGuiPlot::kControlClassId = QStringLiteral("{49ACC7FF-537F-47b7-AFD6-A053E6B6F934}");

VnGuiPlot::VnGuiPlot(QWidget* aParent) : QWidget(aParent)
{
    setupUi(this);
    theScrollArea = new QScrollArea(this);
    // The container has no parent until the scroll area takes it.
    theControl = new VnAxContainer();
    const bool created = theControl->setControl(kControlClassId);
    theScrollArea->setWidget(theControl);
    // Not resizable: the control keeps the size that the wheels and resizeEvent give it, rather
    // than the viewport's.
    theScrollArea->setWidgetResizable(false);
    // The form's placeholder gives up its grid cell to the scroll area.
    delete theEmpty;
    theEmpty = nullptr;
    gridLayout->addWidget(theScrollArea, 1, 0);

    theThbHSize->setOrientation(Qt::Horizontal);
    // Both size wheels run from 10 to 4000 pixels. showWheelSizes sets them from the container's
    // preferred size before they are connected.
    theThbHSize->setMinimum(10);
    theThbHSize->setMaximum(4000);
    theThbVSize->setOrientation(Qt::Vertical);
    theThbVSize->setMinimum(10);
    theThbVSize->setMaximum(4000);
    showWheelSizes();
    connect(theThbHSize, &QAbstractSlider::valueChanged, this, &VnGuiPlot::slotHSizeChanged);
    connect(theThbVSize, &QAbstractSlider::valueChanged, this, &VnGuiPlot::slotVSizeChanged);
    connect(theTbSizeFit, &QToolButton::clicked, this, &VnGuiPlot::slotSizeFit);
    // The form's placeholder page goes before the tabs are followed.
    theTabPlots->removeTab(theTabPlots->indexOf(theTabEmpty));
    delete theTabEmpty;
    theTabEmpty = nullptr;
    connect(theTabPlots, &QTabWidget::currentChanged, this,
            [this](int anIndex) { slotTabChanged(theTabPlots->widget(anIndex)); });

    // Without a control the panel stays inert: theControlReady stays false, no control or kernel
    // signal is connected and no marker is made.
    if (!created) {
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Graph"),
                                 tr("Cannot find proper ActiveX control. Make sure Plotix is installed.\nAnimation "
                                    "graph window will be unavailable."),
                                 QMessageBox::Ok);
        return;
    }
    theControlReady = true;

    VnPlotControl* plot = control();
    connect(plot, &VnPlotControl::ChangePosition, this, &VnGuiPlot::slotPositionChanged);
    connect(plot, &VnPlotControl::leftbuttondown, this, &VnGuiPlot::slotLMBPressed);
    connect(plot, &VnPlotControl::leftbuttonup, this, &VnGuiPlot::slotLMBReleased);
    connect(plot, &VnPlotControl::leftbuttondownOnLabel, this, &VnGuiPlot::slotLMBLabelPressed);
    connect(plot, &VnPlotControl::leftdblclkbuttonOnLabel, this, &VnGuiPlot::slotLMBLabelDblClicked);
    connect(plot, &VnPlotControl::rightbuttondown, this, &VnGuiPlot::slotRMBPressed);
    connect(plot, &VnPlotControl::rightbuttonup, this, &VnGuiPlot::slotRMBReleased);
    // Focus gained and focus lost both go to slotSeriesFocused, which reads the series the control
    // reports as hit.
    connect(plot, &VnPlotControl::setfocusseries, this, &VnGuiPlot::slotSeriesFocused);
    connect(plot, &VnPlotControl::killfocusseries, this, &VnGuiPlot::slotSeriesFocused);
    connect(theCbCalculation, &QComboBox::textActivated, this, &VnGuiPlot::slotCalculationChanged);
    connect(theCbTimeUnit, &QComboBox::textActivated, this, &VnGuiPlot::slotTimeUnitChanged);
    connect(theTbZoomMode, &QToolButton::clicked, this, &VnGuiPlot::slotZoomMode);
    connect(theTbVAutoFit, &QToolButton::clicked, this, &VnGuiPlot::slotAutoFit);
    connect(theTbSaveJpg, &QToolButton::clicked, this, &VnGuiPlot::slotSaveJpg);
    connect(theTbSaveTxt, &QToolButton::clicked, this, &VnGuiPlot::slotSaveTxt);

    // Kernel notifications are followed only when a control exists.
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    connect(center, &VnSFSignalCenter::signalManipulatorsLoaded, this, &VnGuiPlot::slotManipulatorsLoadedInKernel);
    connect(center, &VnSFSignalCenter::signalMediaLoaded, this, &VnGuiPlot::slotMediaLoadedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectCreated, this, &VnGuiPlot::slotObjectCreatedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnGuiPlot::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnGuiPlot::slotObjectShowInKernel);
    connect(center, &VnSFSignalCenter::signalObjectColorChanged, this, &VnGuiPlot::slotObjectColorChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnGuiPlot::slotObjectChangedInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnGuiPlot::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalAfterCalibrationChanged, this,
            &VnGuiPlot::slotAfterCalibrationChangedInKernel);

    createMarkers();
}

VnGuiPlot::~VnGuiPlot() = default;

void VnGuiPlot::attachToView(VnScEditor* aView, QUndoStack* anUndoStack)
{
    // Only the earlier view's signal is dropped. A null aView leaves the graph with no selection
    // link to a view. A null stack means frame marker drags change no frame.
    if (theScEditor)
        disconnect(theScEditor, &VnScEditor::signalCurrentObjectChanged, this, &VnGuiPlot::slotCanvasObjectCurrent);
    theScEditor = aView;
    theUndoStack = anUndoStack;
    if (aView)
        connect(aView, &VnScEditor::signalCurrentObjectChanged, this, &VnGuiPlot::slotCanvasObjectCurrent);
}

VnPlotControl* VnGuiPlot::control() const
{
    return theControl->control();
}

// --- helpers -------------------------------------------------------------------------------------------

VnGuiPlot::Calculation VnGuiPlot::calculation() const
{
    // The combo's positions are the Calculation values. Any other index, such as -1 for an empty
    // combo, counts as the plain value.
    switch (theCbCalculation->currentIndex()) {
    case CalcVelocity:
        return CalcVelocity;
    case CalcFrequency:
        return CalcFrequency;
    default:
        return CalcValue;
    }
}

double VnGuiPlot::timeFactorFor(const QString& aUnit) const
{
    // The factor turns a frame number into the unit of the x axis. At 25 frames per second, "ms"
    // gives 40 (frame 10 at x 400) and "s" gives 0.04. Position 0, or a text not in the combo,
    // gives 1.
    const double fps = VnSFKernelData::getInstance()->getMediaInfo().getFps();
    // Without a rate every time unit would be infinitely long: the graph stays in frames.
    if (!std::isfinite(fps) || fps <= 0.0)
        return 1.0;
    switch (theCbTimeUnit->findText(aUnit, Qt::MatchExactly | Qt::MatchCaseSensitive)) {
    case 1: // ms
        return 1000.0 / fps;
    case 2: // s
        return 1.0 / fps;
    case 3: // min
        return 0.01666666666 / fps;
    default:
        return 1.0;
    }
}

qint64 VnGuiPlot::mediaFrameCount() const
{
    return VnSFKernelData::getInstance()->getMediaInfo().getFrameCount();
}

qint64 VnGuiPlot::frameAt(double anX) const
{
    // An unusable factor or position means frame 0. The clamp below keeps the quotient under
    // qint64's limit, so the cast cannot overflow.
    if (!std::isfinite(theTimeFactor) || theTimeFactor <= 0.0 || !std::isfinite(anX))
        return 0;
    const double frames = anX / theTimeFactor;
    // A position snapped to a frame's multiple of the factor is that frame even when the division
    // falls a rounding error short of it.
    const double nearest = std::round(frames);
    // Example at factor 0.04: x 0.12 divides to just under 3, within the tolerance, so it is frame
    // 3. x 0.13 gives 3.25, which truncates to 3.
    const double whole =
        std::abs(frames - nearest) <= 1e-9 * std::max(1.0, std::abs(frames)) ? nearest : std::trunc(frames);
    // A marker dragged left of the origin means the first frame: the kernel keeps no negative frame.
    return qint64(std::clamp(whole, 0.0, 4.0e18));
}

double VnGuiPlot::wholeFrame(double anX) const
{
    // Snaps x down to the start of its frame in the current unit: at factor 40, x 415 gives 400.
    return double(frameAt(anX)) * theTimeFactor;
}

void VnGuiPlot::widenVertical(double aY)
{
    // rebuild starts theYMin at 0, so every range includes zero: values from 3 to 8 give a range
    // from 0 to 8.
    theYMax = std::max(theYMax, aY);
    theYMin = std::min(theYMin, aY);
}

bool VnGuiPlot::keyOfSeries(int anIndex, SeriesKey& aKey) const
{
    // theSeries maps keys to positions, so finding the key of a position scans every entry. A
    // position no object holds gives false.
    for (auto it = theSeries.cbegin(); it != theSeries.cend(); ++it) {
        if (it.value() == anIndex) {
            aKey = it.key();
            return true;
        }
    }
    return false;
}

void VnGuiPlot::setAllSeriesWidth(int aWidth)
{
    for (int series : theSeries)
        control()->SetWidth(series, aWidth);
}

void VnGuiPlot::setViewCurrent(VnScObject* anObject)
{
    if (!theScEditor)
        return;
    // Raised while the editor changes its current track. slotCanvasObjectCurrent returns while
    // theOwnChange is set, so it ignores any change signal the editor sends meanwhile.
    theOwnChange = true;
    theScEditor->setCurrentTrack(anObject, false);
    theOwnChange = false;
    if (MyQCanvas* canvas = theScEditor->getCanvas())
        canvas->update();
}

// --- markers -------------------------------------------------------------------------------------------

void VnGuiPlot::createMarkers()
{
    // Turned on before the markers are made. slotLMBPressed selects through the series that the
    // control reports as hit.
    control()->setTestSeriesHit(true);
    auto add = [this](VnPlotMarker::MarkerType aType, const QColor& aColor,
                      void (VnGuiPlot::*aSlot)(double&, double&)) {
        auto* marker = new VnPlotMarker(this, theControl, aType, aColor);
        connect(marker, &VnPlotMarker::signalPositionChanged, this, aSlot);
        theMarkers.append(marker);
    };
    // Appended in this order: a red horizontal value line, a red vertical frame line, then two
    // blue vertical bounds that share one slot. Each marker's moves reach the slot given with it.
    add(VnPlotMarker::HorizontalLine, kRed, &VnGuiPlot::slotValueMarkerChanged);
    add(VnPlotMarker::VerticalLine, kRed, &VnGuiPlot::slotFrameMarkerChanged);
    add(VnPlotMarker::VerticalLine, kBlue, &VnGuiPlot::slotBoundMarkerChanged);
    add(VnPlotMarker::VerticalLine, kBlue, &VnGuiPlot::slotBoundMarkerChanged);
    // Applies the current range, which also pulls the value marker inside it.
    refreshBox();
}

void VnGuiPlot::slotValueMarkerChanged(double&, double&)
{
    if (VnPlotMarker* value = marker(ValueMarker))
        theLeY->setText(QString::number(value->getY(), 'g', 6));
}

void VnGuiPlot::slotFrameMarkerChanged(double&, double&)
{
    VnPlotMarker* frameMarker = marker(FrameMarker);
    if (!frameMarker)
        return;
    // The marker's x becomes a whole frame before anything uses it.
    const qint64 frame = frameAt(frameMarker->getX());
    // Raised around the push, so that slots which check theOwnChange skip what the frame change
    // brings about.
    theOwnChange = true;
    // Without an undo stack the frame is not changed, but the read-out still shows the snapped
    // time.
    if (theUndoStack)
        theUndoStack->push(new CmdChangeFrame(frame));
    theOwnChange = false;
    // The read-out shows the frame's start, not the raw x: at factor 40, a marker at 415 reads
    // 400.
    theLeX->setText(QString::number(double(frame) * theTimeFactor, 'g', 6));
}

void VnGuiPlot::slotBoundMarkerChanged(double&, double&)
{
    VnPlotMarker* first = marker(FirstBound);
    VnPlotMarker* second = marker(SecondBound);
    if (!first || !second)
        return;
    // Either marker may be the left one. At factor 0.04, markers at 0.13 and 0.05 snap to 0.12 and
    // 0.04, so L reads 0.04 and R reads 0.12.
    const double a = wholeFrame(first->getX());
    const double b = wholeFrame(second->getX());
    theLeBoundL->setText(QString::number(std::min(a, b), 'g', 6));
    theLeBoundR->setText(QString::number(std::max(a, b), 'g', 6));
}

// --- box, tabs and series ------------------------------------------------------------------------------

void VnGuiPlot::refreshBox()
{
    // Before the control exists there is no box to set.
    if (!theControlReady)
        return;
    VnPlotControl* plot = control();
    // With auto-fit the box is exactly the data range. Otherwise it is 10% taller, leaving room
    // above: a range from 0 to 10 gives a box 11 high.
    if (theTbVAutoFit->isChecked()) {
        plot->SetAutoYScale(1);
        plot->SetBox(theXMin, theYMin, theXMax - theXMin, theYMax - theYMin);
    } else {
        plot->SetAutoYScale(0);
        plot->SetBox(theXMin, theYMin, theXMax - theXMin, (theYMax - theYMin) * 1.1);
    }
    plot->Shadow(1, 1, 2, 128, 0, 0, 0);
    VnPlotMarker* value = marker(ValueMarker);
    if (!value)
        return;
    // The value marker is kept inside the range. With a range from 0 to 10, a marker at -3 moves
    // to 0.5 and one at 12 moves to 9.5.
    const double y = value->getY();
    double kept = y;
    if (y < theYMin)
        kept = theYMin + 0.05 * (theYMax - theYMin);
    else if (y > theYMax)
        kept = theYMin + 0.95 * (theYMax - theYMin);
    if (kept != y) {
        value->setPosition(0.0, kept);
        // The read-out follows the marker, or it would show a value the marker no longer reads.
        theLeY->setText(QString::number(kept, 'g', 6));
    }
}

void VnGuiPlot::slotManipulatorsLoadedInKernel()
{
    for (VnScManipulator* tool : VnSFKernelData::getInstance()->getScManipulatorList()) {
        const int flags = tool->getScObjectFlags(nullptr);
        // Only tools with both the animation flag and the graph flag get tabs, one per animated
        // value name.
        if ((flags & kAnimatedFlag) && (flags & kGraphFlag)) {
            for (const QString& name : tool->getAnimatedValueNames())
                addValueTab(name);
        }
    }
}

void VnGuiPlot::addValueTab(const QString& aName)
{
    // A name already on a tab is skipped, so repeated loads add no duplicate tabs.
    for (int i = 0; i < theTabPlots->count(); ++i) {
        if (theTabPlots->tabText(i) == aName)
            return;
    }
    {
        // Blocked so that adding a tab does not switch the graph through currentChanged; the
        // graphed value name is set below instead.
        const QSignalBlocker blocker(theTabPlots);
        // Position and way distance are inserted at the front, index 0.
        if (aName == tr("Position") || aName == tr("Way dist."))
            theTabPlots->insertTab(0, new QWidget(), aName);
        else
            theTabPlots->addTab(new QWidget(), aName);
    }
    // The first tab becomes the graphed value only when none is set yet.
    if (theCurrentValueName.isEmpty())
        theCurrentValueName = theTabPlots->tabText(0);
}

void VnGuiPlot::slotTabChanged(QWidget* aPage)
{
    const int index = theTabPlots->indexOf(aPage);
    // A page that is not among the tabs changes nothing.
    if (index < 0)
        return;
    theCurrentValueName = theTabPlots->tabText(index);
    rebuild();
}

void VnGuiPlot::slotCalculationChanged(QString)
{
    if (!theControlReady)
        return;
    // Leaving the spectrum, whose bin step stood in for the time factor, returns to the time unit.
    if (calculation() != CalcFrequency)
        theTimeFactor = timeFactorFor(theCbTimeUnit->currentText());
    rebuild();
}

void VnGuiPlot::rebuild()
{
    if (!theControlReady)
        return;
    VnPlotControl* plot = control();
    // Each removal shifts the rest down, so removing position 0 as often as there were series
    // empties the control.
    const int count = plot->CountSeries();
    for (int i = 0; i < count; ++i)
        plot->RemoveSeries(0);
    theSeries.clear();
    theYMax = kNoPointYet;
    theYMin = 0.0;
    QString unit;

    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // The view's current track is drawn thick as soon as its series is made.
    const VnScObject* current = theScEditor ? theScEditor->getCurrentTrack() : nullptr;
    const QMap<int, QMap<int, VnKernelObjectData*>>& objects = kd->getObjects();
    for (auto type = objects.cbegin(); type != objects.cend(); ++type) {
        VnScManipulator* tool = kd->getScManipulator(type.key());
        // Only tools that animate the current tab's value contribute series.
        if (!tool || !tool->getAnimatedValueNames().contains(theCurrentValueName))
            continue;
        for (auto object = type->cbegin(); object != type->cend(); ++object) {
            const VnKernelObjectData* data = object.value();
            // An object that is not animated, or whose first default value is false, gets no
            // series.
            if (!data || !data->isAnimated() || !defaultValue(data, 0).toBool())
                continue;
            plot->CreateSeries();
            // The new series is the last one, so its position is the count less one. theSeries
            // records that position under (type, index).
            const int series = plot->CountSeries() - 1;
            theSeries.insert(SeriesKey(type.key(), object.key()), series);
            plot->SetPropertySeries(series, kLineOpacity, defaultValue(data, 1).value<QColor>());
            if (current && tool->getScObject(object.key()) == current)
                plot->SetWidth(series, kSelectedWidth);
            // Each series is filled as it is made, and the unit kept is the last one's. If no
            // series was made the unit stays a null string, which leaves the shown Y unit as it
            // was.
            unit = recalcSeries(type.key(), object.key());
        }
    }
    // An empty graph gets the range from 0 to 10, so the box still has height.
    if (theYMax == kNoPointYet && theYMin == 0.0)
        theYMax = 10.0;
    setAxisTexts(theCbTimeUnit->currentText(), tr("Time"), theCurrentValueName, unit);
    refreshBox();
}

QString VnGuiPlot::recalcSeries(int aType, int anIndex)
{
    const auto entry = theSeries.constFind(SeriesKey(aType, anIndex));
    if (entry == theSeries.cend())
        return QString();
    const int series = entry.value();
    VnPlotControl* plot = control();
    // Only series the graph holds get here. Their points are removed first, so the recalculation
    // replaces them rather than adding to them.
    plot->RemovePoints(series, 0, plot->NPoints(series));

    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnScManipulator* tool = kd->getScManipulator(aType);
    const VnKernelObjectData* data = kd->getObject(aType, anIndex);
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(aType);
    // With no tool or no object, the series stays empty and no unit is given.
    if (!tool || !data)
        return QString();
    QString unit;
    const QList<VnParamKeyframe> keyframes = tool->getAnimation(theCurrentValueName, anIndex, unit);
    const Calculation calc = calculation();
    // Velocity's unit is the value's unit per time unit: "um" with "s" gives "um/s".
    if (calc == CalcVelocity)
        unit = unit + QLatin1Char('/') + theCbTimeUnit->currentText();
    // The colour is the descriptor's "col" value for the object's defaults. Without a descriptor
    // it is an invalid QColor.
    const QColor color =
        descr ? descr->getValue(data->getDefaultKeyframes(), QStringLiteral("col")).value<QColor>() : QColor();

    if (calc != CalcFrequency) {
        plot->SetPropertySeries(series, kLineOpacity, color);
        plot->SetDrawBar(0);
        // VnPlotSeries turns the key frames into points whose x is in the time unit; each point
        // widens the y range.
        for (const QPointF& point : VnPlotSeries::values(keyframes, calc == CalcVelocity, theTimeFactor)) {
            widenVertical(point.y());
            plot->AddPointToSeries(series, point.x(), point.y());
        }
    } else {
        plot->SetPropertySeries(series, kBarOpacity, color);
        plot->SetWidthBar(kBarWidth);
        plot->SetDrawBar(1);
        QList<QPointF> bars;
        const VnPlotSeries::Spectrum result = VnPlotSeries::spectrum(keyframes, bars, theTimeFactor);
        // Too many frames for a spectrum is recorded as an error, and the bars that came back are
        // still added.
        if (result == VnPlotSeries::Spectrum::TooManyFrames) {
            VnAppError error;
            error.setError(VnAppError::CatGeneral, 0, 0, nullptr, QStringLiteral("recalcSeries()"),
                           QStringLiteral("VnGuiPlot"),
                           tr("The key frames of object %1 span more than %2 frames: no spectrum is drawn.")
                               .arg(anIndex)
                               .arg(VnPlotSeries::kMaxSpectrumFrames));
        }
        for (const QPointF& bar : bars) {
            widenVertical(bar.y());
            plot->AddPointToSeries(series, bar.x(), bar.y());
        }
        // An empty but non-null unit, so setAxisTexts clears the Y unit instead of keeping the
        // last one.
        unit = QLatin1String("");
    }
    // Every recalculation resets the x range to the clip's length in the current unit: 250 frames
    // at factor 0.04 give 10.
    theXMax = double(mediaFrameCount()) * theTimeFactor;
    return unit;
}

void VnGuiPlot::setAxisTexts(const QString& anXUnit, const QString& anXTitle, const QString& aYTitle,
                             const QString& aYUnit)
{
    const auto wrapped = plotMarkup;
    VnPlotControl* plot = control();
    // A null text leaves its part as it was; an empty non-null text clears it.
    if (!anXTitle.isNull()) {
        theTlXLabel->setText(anXTitle);
        plot->SetTitleXAxis(wrapped(anXTitle));
    }
    if (!anXUnit.isNull()) {
        // The bracketed x unit is shared by the axis label and both bound read-outs.
        const QString shown = QLatin1Char('[') + anXUnit + QLatin1Char(']');
        theTlXUnit->setText(shown);
        theTlLBoundUnit->setText(shown);
        theTlRBoundUnit->setText(shown);
        plot->SetXUnits(wrapped(anXUnit));
    }
    if (!aYTitle.isNull()) {
        theTlYTitle->setText(aYTitle);
        plot->SetTitleYAxis(wrapped(aYTitle));
    }
    if (!aYUnit.isNull()) {
        theTlYUnit->setText(QLatin1Char('[') + aYUnit + QLatin1Char(']'));
        plot->SetYUnits(wrapped(aYUnit));
    }
}

void VnGuiPlot::slotTimeUnitChanged(QString aText)
{
    if (!theControlReady)
        return;
    const double oldFactor = theTimeFactor;
    theTimeFactor = timeFactorFor(aText);
    rebuild();
    const double newFactor = theTimeFactor;
    // Frame and bound markers keep their frame because x is scaled by the new factor over the old.
    // Frame 10 at factor 40 sits at 400, and after a switch to factor 0.04 it sits at 0.4. The
    // value marker's y does not depend on time.
    for (int role : {FrameMarker, FirstBound, SecondBound}) {
        if (VnPlotMarker* m = marker(role))
            m->setPosition(oldFactor != 0.0 ? m->getX() * newFactor / oldFactor : 0.0, 0.0);
    }
    // A dragged marker snaps to whole frames in the new unit too (one frame is the new factor).
    for (VnPlotMarker* m : theMarkers)
        m->setStep(newFactor);
    // The changed-marker slots refresh the read-outs, and the frame slot also pushes a frame
    // change for the rescaled marker. Their double& arguments are not read.
    double x = 0.0, y = 0.0;
    slotFrameMarkerChanged(x, y);
    slotBoundMarkerChanged(x, y);
    slotBoundMarkerChanged(x, y);
    refreshBox();
}

void VnGuiPlot::slotAutoFit()
{
    refreshBox();
    rebuild();
    refreshBox();
}

// --- kernel and view notifications ----------------------------------------------------------------------

void VnGuiPlot::slotMediaLoadedInKernel()
{
    // Changes the graph started itself are ignored, as is any notice to a graph without a control.
    if (theOwnChange || !theControlReady)
        return;
    // The old clip's markers are deleted and made again after RemoveAll, and theSeries is emptied
    // along with the control's series.
    for (VnPlotMarker* old : theMarkers)
        delete old;
    theMarkers.clear();
    theSeries.clear();
    control()->RemoveAll();
    createMarkers();
    // The control forgets its labels with everything else; the records stay, so the labels are
    // drawn again and stay addressed by the same indices.
    const QList<VnPlotLabel> labels = std::exchange(theLabels, {});
    for (const VnPlotLabel& label : labels)
        addLabel(label);
    // No label drag or label hit survives the reload.
    theDraggedLabel = -1;
    theHitLabel = -1;
    // The factor of the unit the box shows, so that axis texts and positions agree.
    theTimeFactor = timeFactorFor(theCbTimeUnit->currentText());
    // The x range is the new clip's length in the shown unit.
    theXMax = double(mediaFrameCount()) * theTimeFactor;
    refreshBox();
    // Every marker snaps to whole frames in that unit and starts at the origin.
    for (VnPlotMarker* m : theMarkers) {
        m->setStep(theTimeFactor);
        m->setPosition(0.0, 0.0);
    }
    // A hidden graph is rebuilt by showEvent when it is next shown.
    if (isVisible())
        rebuild();
}

void VnGuiPlot::slotObjectCreatedInKernel(int aType, int anIndex, const VnKernelObjectData* aData)
{
    if (ignoresNotifications() || !theControlReady)
        return;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnScManipulator* tool = kd->getScManipulator(aType);
    if (!tool)
        return;
    const int flags = tool->getScObjectFlags(nullptr);
    if (!(flags & kAnimatedFlag) && !(flags & kGraphFlag))
        return;
    if (!tool->getValueNames().contains(theCurrentValueName))
        return;
    VnPlotControl* plot = control();
    // The series is appended last, as rebuild numbers them. It gets points only through
    // recalcSeries, as on the object's change notice.
    plot->CreateSeries();
    const int series = plot->CountSeries() - 1;
    theSeries.insert(SeriesKey(aType, anIndex), series);
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(aType);
    const QColor color = descr && aData
                             ? descr->getValue(aData->getDefaultKeyframes(), QStringLiteral("col")).value<QColor>()
                             : QColor();
    plot->SetPropertySeries(series, kLineOpacity, color);
    refreshBox();
}

void VnGuiPlot::slotObjectRemovedInKernel(int aType, int anIndex)
{
    if (ignoresNotifications() || !theControlReady)
        return;
    const auto entry = theSeries.find(SeriesKey(aType, anIndex));
    if (entry == theSeries.end())
        return;
    const int removed = entry.value();
    // Positions after the removed one shift down by one, as the control's do. With series 0, 1 and
    // 2, removing 1 makes the former 2 become 1.
    for (int& series : theSeries) {
        if (series > removed)
            --series;
    }
    control()->RemoveSeries(removed);
    theSeries.erase(entry);
    refreshBox();
}

void VnGuiPlot::slotObjectChangedInKernel(int aType, int anIndex, const VnKernelObjectData*)
{
    // Objects without a series are not graphed, so their changes are ignored.
    if (ignoresNotifications() || !theControlReady || !theSeries.contains(SeriesKey(aType, anIndex)))
        return;
    recalcSeries(aType, anIndex);
    refreshBox();
}

void VnGuiPlot::slotObjectShowInKernel(int, int, bool)
{
    if (ignoresNotifications())
        return;
    // The object's series may appear or vanish, so rebuild decides anew which objects get one.
    rebuild();
}

void VnGuiPlot::slotObjectColorChangedInKernel(int aType, int anIndex, QColor aColor)
{
    if (ignoresNotifications() || !theControlReady)
        return;
    const auto entry = theSeries.constFind(SeriesKey(aType, anIndex));
    if (entry == theSeries.cend())
        return;
    control()->SetPropertySeries(entry.value(), kLineOpacity, aColor);
    refreshBox();
}

void VnGuiPlot::slotFrameReadyStopInKernel(qint64 aFrame)
{
    if (ignoresNotifications())
        return;
    VnPlotMarker* frameMarker = marker(FrameMarker);
    if (!frameMarker)
        return;
    // The playback frame's time: frame 10 at factor 40 puts the marker at 400.
    const double x = double(aFrame) * theTimeFactor;
    frameMarker->setPosition(x, 0.0);
    theLeX->setText(QString::number(x, 'g', 6));
}

void VnGuiPlot::slotAfterCalibrationChangedInKernel(QString, VnCalibData)
{
    if (ignoresNotifications() || !theControlReady)
        return;
    // Markers are placed again at their own positions and given the current frame step. The series
    // are then rebuilt under the new calibration.
    for (VnPlotMarker* m : theMarkers) {
        m->setPosition(m->getX(), m->getY());
        m->setStep(theTimeFactor);
    }
    theXMax = double(mediaFrameCount()) * theTimeFactor;
    refreshBox();
    rebuild();
}

void VnGuiPlot::showEvent(QShowEvent* anEvent)
{
    QWidget::showEvent(anEvent);
    // Each show rebuilds, which catches up on a clip loaded while the graph was hidden.
    rebuild();
}

// --- selection -------------------------------------------------------------------------------------------

void VnGuiPlot::slotSeriesFocused()
{
    theHitSeries = -1;
    theHitSeries = control()->HittingSeries();
}

void VnGuiPlot::slotCanvasObjectCurrent(VnScObject* anObject)
{
    if (theOwnChange || !theControlReady)
        return;
    VnPlotControl* plot = control();
    // With no current object, every series goes back to the normal width.
    if (!anObject) {
        if (theSelectedSeries >= 0) {
            setAllSeriesWidth(kNormalWidth);
            theSelectedSeries = -1;
            refreshBox();
        }
        return;
    }
    // The earlier selection is thinned first, so an object with no series leaves no series thick.
    if (theSelectedSeries >= 0)
        plot->SetWidth(theSelectedSeries, kNormalWidth);
    VnScManipulator* tool = anObject->getParentManipulator();
    if (!tool)
        return;
    // The view object's series is found through its tool's type and the object's index within that
    // tool.
    const auto entry = theSeries.constFind(SeriesKey(tool->getObjectType(), tool->getObjectIdx(anObject)));
    if (entry == theSeries.cend())
        return;
    plot->SetWidth(entry.value(), kSelectedWidth);
    theSelectedSeries = entry.value();
    refreshBox();
}

// --- mouse on the graph ------------------------------------------------------------------------------------

void VnGuiPlot::slotLMBPressed()
{
    VnPlotControl* plot = control();
    // In zoom mode a press starts the yellow, half see-through zoom box instead of any selection.
    if (theZoomMode) {
        plot->BeginDrawZoomBox(VnPlotControl::colorRef(kZoomYellow), kZoomOpacity);
        return;
    }
    const double y = plot->Y();
    const double x = plot->X();
    // The hit tolerance is 1/150 of the box each way: x from 0 to 300 gives 2 units, and y from 0
    // to 10 gives about 0.067.
    const double dx = (theXMax - theXMin) * kHitFraction;
    const double dy = (theYMax - theYMin) * kHitFraction;
    // Markers are tried before labels, and labels before series; the first hit takes the press.
    for (VnPlotMarker* m : theMarkers) {
        if (!m->hitTest(x, y, dx, dy))
            continue;
        // The drag itself happens in slotPositionChanged; the cursor shows the direction the line
        // moves.
        theMarkerDragged = true;
        if (m->getType() == VnPlotMarker::VerticalLine)
            plot->SetUsersCursor(VnPlotControl::CursorSizeHorizontal);
        else if (m->getType() == VnPlotMarker::HorizontalLine)
            plot->SetUsersCursor(VnPlotControl::CursorSizeVertical);
        return;
    }
    for (int i = 0; i < theLabels.size(); ++i) {
        // Inclusive bounds: a press exactly at the tolerance still grabs the label.
        if (std::abs(x - theLabels[i].theX) <= dx && std::abs(y - theLabels[i].theY) <= dy) {
            theDraggedLabel = i;
            plot->SetUsersCursor(VnPlotControl::CursorSizeAll);
            return;
        }
    }

    // No marker and no label under the mouse: the press selects from the graph's side.
    if (theHitSeries >= 0 && theHitSeries != theSelectedSeries) {
        if (theSelectedSeries >= 0)
            plot->SetWidth(theSelectedSeries, kNormalWidth);
        plot->SetWidth(theHitSeries, kSelectedWidth);
        theSelectedSeries = theHitSeries;
        refreshBox();
        // The clicked series' object also becomes the view's current track. setViewCurrent raises
        // theOwnChange, so the view's answer does not come back here.
        SeriesKey key;
        if (keyOfSeries(theHitSeries, key)) {
            VnScManipulator* tool = VnSFKernelData::getInstance()->getScManipulator(key.first);
            if (VnScObject* object = tool ? tool->getScObject(key.second) : nullptr)
                setViewCurrent(object);
        }
    } else if (theHitSeries < 0 && theSelectedSeries >= 0) {
        // A press on no series clears the selection both in the graph and in the view.
        setAllSeriesWidth(kNormalWidth);
        theSelectedSeries = -1;
        setViewCurrent(nullptr);
        refreshBox();
    }
}

void VnGuiPlot::slotPositionChanged()
{
    VnPlotControl* plot = control();
    if (theZoomMode) {
        plot->DrawZoomBox();
        return;
    }
    const double x = plot->X();
    const double y = plot->Y();
    if (theMarkerDragged) {
        for (VnPlotMarker* m : theMarkers) {
            // The first marker that takes the drag ends the search, so one press moves one marker.
            if (m->dragTo(x, y))
                break;
        }
    } else if (theDraggedLabel >= 0 && theDraggedLabel < theLabels.size()) {
        // The control's anchor and the record move together, keeping theLabels in step for reloads
        // and edits.
        plot->SetAnchor(theDraggedLabel, x, y);
        theLabels[theDraggedLabel].theX = x;
        theLabels[theDraggedLabel].theY = y;
    }
}

void VnGuiPlot::slotLMBReleased()
{
    VnPlotControl* plot = control();
    plot->SetDefaultsCursors();
    if (theZoomMode) {
        plot->EndZoomAndRecalc();
        return;
    }
    for (VnPlotMarker* m : theMarkers) {
        // The dragged marker ends its drag, then all drag and label hit state is cleared.
        if (m->endDrag())
            break;
    }
    theMarkerDragged = false;
    theDraggedLabel = -1;
    theHitLabel = -1;
}

void VnGuiPlot::slotRMBReleased()
{
    // A right-button release in zoom mode steps back one zoom.
    if (theZoomMode)
        control()->UndoZoom(1);
}

void VnGuiPlot::slotZoomMode()
{
    const bool wasOn = theZoomMode;
    theZoomMode = theTbZoomMode->isChecked();
    // Leaving zoom mode restores the full range with 10% headroom, and refreshBox then applies the
    // auto-fit choice.
    if (wasOn && !theZoomMode && theControlReady) {
        control()->SetBox(theXMin, theYMin, theXMax - theXMin, (theYMax - theYMin) * 1.1);
        refreshBox();
    }
}

// --- size of the control -------------------------------------------------------------------------------------

void VnGuiPlot::showWheelSizes()
{
    const QSize preferred = theControl->getPreferredSize();
    // Blocked so that setting the wheels does not resize the control through slotHSizeChanged and
    // slotVSizeChanged.
    const QSignalBlocker blockH(theThbHSize);
    const QSignalBlocker blockV(theThbVSize);
    theThbHSize->setValue(preferred.width());
    theThbVSize->setValue(preferred.height());
}

void VnGuiPlot::resizeEvent(QResizeEvent* anEvent)
{
    QWidget::resizeEvent(anEvent);
    // The usable size is the scroll area less its margin: an area 804 wide lets a preferred width
    // of 400 grow to 800.
    const int width = theScrollArea->width() - kScrollMargin;
    const int height = theScrollArea->height() - kScrollMargin;
    QSize preferred = theControl->getPreferredSize();
    // The control grows with the window but never shrinks here: a graph made wider stays so.
    if (width > preferred.width()) {
        preferred.setWidth(width);
        theControl->resize(width, theControl->height());
    }
    if (height > preferred.height()) {
        preferred.setHeight(height);
        theControl->resize(theControl->width(), height);
    }
    theControl->setPreferredSize(preferred);
    theControl->adjustSize();
    showWheelSizes();
}

void VnGuiPlot::slotHSizeChanged(int aWidth)
{
    // The width is never less than the scroll area's frame width less 2: the wheel at 100 in a
    // 600-wide frame gives 598.
    const int width = std::max(aWidth, theScrollArea->frameRect().width() - 2);
    theControl->resize(width, theControl->height());
    theControl->setPreferredSize(QSize(width, theControl->getPreferredSize().height()));
    theControl->adjustSize();
}

void VnGuiPlot::slotVSizeChanged(int aHeight)
{
    // The height has the same floor, taken from the frame's height.
    const int height = std::max(aHeight, theScrollArea->frameRect().height() - 2);
    theControl->resize(theControl->width(), height);
    theControl->setPreferredSize(QSize(theControl->getPreferredSize().width(), height));
    theControl->adjustSize();
}

void VnGuiPlot::slotSizeFit()
{
    // Unlike resizeEvent, fitting also shrinks the control to the visible area.
    const QSize fitted(theScrollArea->width() - kScrollMargin, theScrollArea->height() - kScrollMargin);
    theControl->setPreferredSize(fitted);
    theControl->resize(fitted);
    theControl->adjustSize();
    showWheelSizes();
}

// --- floating labels -----------------------------------------------------------------------------------------

void VnGuiPlot::addLabel(const VnPlotLabel& aLabel)
{
    VnPlotControl* plot = control();
    // The new label's index is the count before it is made. Appending the record keeps
    // theLabels[i] paired with the control's label i.
    const int index = plot->CountLabel();
    plot->CreateFloatingLabel(plotMarkup(aLabel.theText));
    // The text sits 20 pixels right of and 20 below its anchor and is at most 100 pixels wide.
    plot->SetShelf(index, aLabel.theX, aLabel.theY, kLabelDx, kLabelDy, kLabelWidth, 0, 0);
    plot->ShowLabel(index, 1);
    theLabels.append(aLabel);
}

void VnGuiPlot::slotLMBLabelPressed()
{
    // Remembered for the double click that may follow.
    theHitLabel = control()->hittinglabel();
}

void VnGuiPlot::slotLMBLabelDblClicked()
{
    if (theHitLabel >= 0)
        editLabel(theHitLabel);
}

void VnGuiPlot::slotRMBPressed()
{
    if (theZoomMode || !theControlReady)
        return;
    VnPlotControl* plot = control();
    // The label and the position are read before the menu opens. An inserted label then goes where
    // the right button was pressed, whatever the mouse does during the menu.
    const int hit = plot->hittinglabel();
    const double y = plot->Y();
    const double x = plot->X();
    // A label the control knows but the records do not (they are kept in step) is treated as none.
    const bool onLabel = hit >= 0 && hit < theLabels.size();

    QMenu menu(this);
    menu.addAction(tr("Insert label"))->setData(PlotMenuInsertLabel);
    QAction* remove = menu.addAction(tr("Remove label"));
    remove->setData(PlotMenuRemoveLabel);
    remove->setEnabled(onLabel);
    QAction* properties = menu.addAction(tr("Label properties"));
    properties->setData(PlotMenuLabelProperties);
    properties->setEnabled(onLabel);
    QAction* chosen = VnPrompt::get()->menu(&menu, QCursor::pos());

    // A disabled item chooses nothing.
    if (chosen && chosen->isEnabled()) {
        switch (chosen->data().toInt()) {
        case PlotMenuInsertLabel: {
            bool accepted = false;
            const QString text =
                VnPrompt::get()->text(nullptr, tr("Insert label"), tr("Label text:"), QString(), &accepted);
            // A cancelled prompt inserts nothing; an accepted empty text still inserts a label.
            if (accepted)
                addLabel(VnPlotLabel{text, x, y});
            break;
        }
        case PlotMenuRemoveLabel:
            // The control's label and its record are removed at the same index, and later labels
            // move down in both lists.
            plot->RemoveLabel(hit);
            theLabels.removeAt(hit);
            theDraggedLabel = -1;
            break;
        case PlotMenuLabelProperties:
            editLabel(hit);
            break;
        default:
            break;
        }
    }
    refreshBox();
}

void VnGuiPlot::editLabel(int anIndex)
{
    if (!theControlReady || anIndex < 0 || anIndex >= theLabels.size())
        return;
    bool accepted = false;
    const QString text =
        VnPrompt::get()->text(nullptr, tr("Edit label"), tr("Label text:"), theLabels[anIndex].theText, &accepted);
    if (!accepted)
        return;
    // The label is removed and made again with the new text, so it moves to the end of both lists
    // and takes the last index.
    control()->RemoveLabel(anIndex);
    VnPlotLabel edited = theLabels.takeAt(anIndex);
    edited.theText = text;
    addLabel(edited);
    // The labels after it moved down: a drag begun before the edit would move another label.
    theDraggedLabel = -1;
    refreshBox();
}

// --- export ----------------------------------------------------------------------------------------------------

QString VnGuiPlot::chooseExportFile(const QString& aLastPath, const QString& anExtension, const QString& aCaption,
                                    const QString& aFilter)
{
    // Keeps the folder and the part of the name before its first dot, then adds anExtension:
    // "/data/a.b" becomes "/data/a.jpg".
    auto exportPath = [&anExtension](const QString& aPath) {
        const QFileInfo info(aPath);
        return info.absolutePath() + QLatin1Char('/') + info.baseName() + anExtension;
    };
    VnPrompt* prompt = VnPrompt::get();
    // The last file written seeds the dialog; with none, nothing is suggested.
    QString suggestion = aLastPath.isEmpty() ? QString() : exportPath(aLastPath);
    for (;;) {
        const QString chosen = prompt->saveFileName(this, aCaption, suggestion, aFilter);
        // An empty choice means the dialog was cancelled.
        if (chosen.isEmpty())
            return QString();
        // The question is about the file that will be written, not the name typed: "run.final.csv"
        // writes "run.txt", and that is the file an existing copy of which would be lost.
        const QString path = exportPath(chosen);
        if (!QFileInfo::exists(path) ||
            prompt->message(QMessageBox::Warning, this, tr("Save"), tr("File exists. Overwrite?"),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            return path;
        // A declined overwrite opens the dialog again at the refused path.
        suggestion = path;
    }
}

void VnGuiPlot::slotSaveTxt()
{
    const QString path =
        chooseExportFile(theLastTextFile, QStringLiteral(".txt"), tr("Save text file"), tr("text files (*.txt)"));
    if (path.isEmpty())
        return;
    // The path is remembered even when the write then fails.
    theLastTextFile = path;
    if (!saveToTextFile(path))
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Save error"),
                                 tr("The file cannot be opened for writing."), QMessageBox::Ok);
}

void VnGuiPlot::slotSaveJpg()
{
    if (!theControlReady)
        return;
    const QString path = chooseExportFile(theLastPictureFile, QStringLiteral(".jpg"), tr("Save picture file"),
                                          tr("JPEG picture files (*.jpg)"));
    if (path.isEmpty())
        return;
    theLastPictureFile = path;
    // A picture that was not written is said so, as a text file that was not is.
    if (!control()->SaveGraphToJPEG(path))
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Save error"),
                                 tr("The file cannot be opened for writing."), QMessageBox::Ok);
}

bool VnGuiPlot::saveToTextFile(const QString& aPath)
{
    QString why;
    // VnSafeFile::write reports why it failed, and that reason is logged before the caller shows
    // its message.
    if (VnSafeFile::write(aPath, textFileContents(), why))
        return true;
    VnAppError::logError(why);
    return false;
}

QByteArray VnGuiPlot::textFileContents()
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const Calculation calc = calculation();
    const QString timeUnit = theCbTimeUnit->currentText();
    const QString tab = QStringLiteral("\t");
    const QString feed = QStringLiteral("\n");

    // The two header lines give the clip's absolute path (empty with no clip) and what is listed,
    // with its unit.
    const QString mediaPath = kd->getMediaInfo().getMediaFilePath();
    QString text =
        tr("Media file:") + tab + (mediaPath.isEmpty() ? QString() : QFileInfo(mediaPath).absoluteFilePath()) + feed;
    QString calibrationName;
    // The unit comes from the current calibration, not from the series; for velocity it becomes,
    // for example, "um/s".
    QString unit = kd->getCurrentCalibData(calibrationName).theUnit;
    if (calc == CalcVelocity)
        unit += QLatin1Char('/') + timeUnit;
    text += theCbCalculation->currentText() + tr(" of ") + theCurrentValueName + QStringLiteral(" [") + unit +
            QStringLiteral("]") + feed;

    // Each series' values by frame; the rows are every frame any series has a key frame at.
    QList<QMap<qint64, double>> cells;
    // A set keeps each frame once, in ascending order, which is the row order below.
    std::set<qint64> frames;
    if (calc != CalcFrequency)
        text += tr("Time") + QStringLiteral(" [") + timeUnit + QStringLiteral("]") + tab;
    for (auto entry = theSeries.cbegin(); entry != theSeries.cend(); ++entry) {
        const int type = entry.key().first;
        const int index = entry.key().second;
        VnScManipulator* tool = kd->getScManipulator(type);
        // Each column is titled with the object's name followed by its index; with no tool, only
        // the index is used.
        const QString title = (tool ? tool->getObjectName(index) : QString()) + QString::number(index);
        if (calc == CalcFrequency)
            text += QStringLiteral(" [") + timeUnit + QStringLiteral("]") + tab;
        text += title + tab;
        QMap<qint64, double> values;
        if (tool) {
            QString valueUnit;
            const QList<VnParamKeyframe> keyframes = tool->getAnimation(theCurrentValueName, index, valueUnit);
            for (const auto& point : VnPlotSeries::framedValues(keyframes, calc == CalcVelocity, theTimeFactor)) {
                // A frame given twice keeps its first value, as the graph's line does.
                if (!values.contains(point.first))
                    values.insert(point.first, point.second);
                frames.insert(point.first);
            }
        }
        // One map per series, in theSeries order, which each row's cells follow.
        cells.append(values);
    }
    text += feed;

    // Series A with key frames at 0 and 5 and series B at 5 and 10 give rows 0, 5 and 10. A's cell
    // in row 10 is "-".
    for (const qint64 frame : frames) {
        if (calc != CalcFrequency)
            text += plotNumber(double(frame) * theTimeFactor);
        for (const QMap<qint64, double>& values : cells) {
            const auto cell = values.constFind(frame);
            text += tab + (cell == values.cend() ? QStringLiteral("-") : plotNumber(cell.value()));
        }
        text += feed;
    }
    // The whole export is written as UTF-8.
    return text.toUtf8();
}
