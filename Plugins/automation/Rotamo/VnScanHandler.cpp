/*
 * Plans and runs an automated microscope scan, a grid of stage positions, focus slices and
 * exposure brackets, and assembles the pictures into one mosaic image. The Scan tab's widgets feed
 * updateScanSettings and slotRefreshGui, which read the chosen devices and limit the grid to the
 * stage's travel. slotRunScan builds a queue of owned commands and runs them one at a time. Each
 * command is advanced by a device report slot or by the time-out, and a failure leads to a retry
 * or a question to the user. Pictures go through composePicture, which tone-maps brackets and
 * stacks slices, and then through placeTile, which stitches each tile into the mosaic in
 * serpentine order.
 */
#include "VnScanHandler.h"

#include "VnAutomationUnits.h"
#include "VnCalibData.h"
#include "VnDeviceDirector.h"
#include "VnGuiAdvScan.h"
#include "VnGuiAutomation.h"
#include "VnGuiStagePreview.h"
#include "VnGuiZPreview.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScanCommand.h"
#include "VnShutterDevice.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include "SfEdfCreator.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The precise exposure control bit of a camera's possibilities.
constexpr int scanHandlerPreciseExposure = 2048;
// Pixels above which the user is asked before the mosaic is made.
constexpr qint64 scanHandlerBigPicture = 100000000;

// Time allowed for a started command before slotTimeout asks the user, passed to the clock timer's
// start; moves get the longest and any type not listed gets the shortest.
int scanHandlerTimeout(int aType)
{
    switch (aType) {
    case VnScanCommand::MoveXY:
        return 10000;
    case VnScanCommand::MoveZ:
        return 5000;
    case VnScanCommand::Snapshot:
    case VnScanCommand::Shutter:
        return 3000;
    default:
        return 1000;
    }
}

// Limit of a count of steps from the reference towards the travel's ends: towards the upper end
// alone, or twice the smaller side when centred.
int scanHandlerLimit(double aMin, double aMax, double aStart, double aStep, bool aCentred)
{
    // Steps that fit from the start to the upper end, counting the start position itself; e.g. max
    // 10000, start 0, step 512 gives trunc(19.53 + 1) = 20.
    const double up = std::trunc((aMax - aStart) / aStep + 1);
    if (!aCentred)
        return int(std::clamp(up, -1e9, 1e9));
    // Centred grids spread both ways, so the smaller side sets the count; e.g. start 5000 in
    // 0..10000 with step 512 gives up 10 and down 10.77, so 2 * 10 = 20.
    const double down = (aStart - aMin) / aStep + 1;
    // The clamp keeps the int conversion defined when the step is zero or the travel is huge.
    return int(std::clamp(2 * (up <= down ? up : std::trunc(down)), -1e9, 1e9));
}

// The focus stacker a scan uses unless told otherwise: the extended-focus composer, working on the
// GUI thread inside the picture slot as the rest of the composition does.
class ScanHandlerEdfStacker : public VnScanFocusStacker
{
public:
    ScanHandlerEdfStacker(int aDetails, int aSmooth) : theCreator(aDetails, aSmooth) {}
    void addImage(const VnImage* aSlice) override { theCreator.addImage(aSlice); }
    VnImage* createEdf() override { return theCreator.createEdf(); }
    void reset() override { theCreator.reset(); }

private:
    // Forwards each call unchanged, so the composer keeps all stacking state between reset calls.
    SfEdfCreator theCreator;
};

} // namespace

// Without a clock the system clock is used, and the default stacker factory builds the
// extended-focus composer from the detail and smoothing settings.
VnScanHandler::VnScanHandler(VnScEditor* anEditor, VnGuiAutomation* aPanel, std::shared_ptr<VnViewClock> aClock)
    : theEditor(anEditor), thePanel(aPanel), theClock(aClock ? std::move(aClock) : VnViewClock::createSystem()),
      theStackerFactory([](int aDetails, int aSmooth) -> std::unique_ptr<VnScanFocusStacker> {
          return std::make_unique<ScanHandlerEdfStacker>(aDetails, aSmooth);
      })
{
    // The time-out timer belongs to the clock, which is why setClock has to rebuild it.
    theTimeoutTimer = theClock->createTimer([this] { slotTimeout(); });
    VnGuiAutomation* p = thePanel;
    p->theRbXYTopleft->setChecked(true);
    p->theRbZTop->setChecked(true);
    // Z step in the same units as the Z travel, from 10 to 5000 in steps of 10, starting at 500.
    p->theSbZStep->setSingleStep(10);
    p->theSbZStep->setRange(10, 5000);
    p->theSbZStep->setValue(500);
    // Entering the Scan tab reloads devices and limits through slotPageChanged.
    connect(p->theTabs, &QTabWidget::currentChanged, this,
            [this](int anIndex) { slotPageChanged(thePanel->theTabs->widget(anIndex)); });
    // Any change to the grid's anchor, enabled groups or counts recomputes the limits and the
    // previews.
    for (QRadioButton* button : {p->theRbXYCenter, p->theRbXYTopleft, p->theRbZCenter, p->theRbZTop})
        connect(button, &QRadioButton::toggled, this, &VnScanHandler::slotRefreshGui);
    for (QGroupBox* group : {p->theBgXY, p->theBgZ, p->theBgExp, p->theBgActiveShutter})
        connect(group, &QGroupBox::toggled, this, &VnScanHandler::slotRefreshGui);
    for (QSpinBox* box : {p->theSbCols, p->theSbRows, p->theSbZSlices, p->theSbZStep})
        connect(box, &QSpinBox::valueChanged, this, &VnScanHandler::slotRefreshGui);
    connect(p->thePbRun, &QPushButton::clicked, this, &VnScanHandler::slotRunScan);
    connect(p->thePbAdvanced, &QPushButton::clicked, this, &VnScanHandler::slotAdvancedParams);
    connect(p->thePbStartFromCur, &QPushButton::clicked, this, &VnScanHandler::slotFromCurrentPosClicked);
    connect(p->theCbActiveShutter, &QComboBox::textActivated, this, &VnScanHandler::slotActiveShutterSelected);
    VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
    // Both a new current calibration and an edited one change the field size, so both rerun the
    // settings.
    connect(centre, &VnSFSignalCenter::signalCalibrationCurrent, this, &VnScanHandler::slotCalibrationChangedInKernel);
    connect(centre, &VnSFSignalCenter::signalCalibrationChanged, this, &VnScanHandler::slotCalibrationChangedInKernel);
    // Shows the initial start point before any device has reported a position.
    p->thePlXY2->theCurrentPosition = QPointF(theStartX, theStartY);
    p->thePlZ2->theCurrentPosition = theStartZ;
}

void VnScanHandler::setClock(std::shared_ptr<VnViewClock> aClock)
{
    // The old timer goes first, because it was made by the clock that is about to be replaced.
    theTimeoutTimer.reset();
    theClock = std::move(aClock);
    theTimeoutTimer = theClock->createTimer([this] { slotTimeout(); });
}

// A running scan is stopped first so the camera is released and device connections are cut before
// the queue and images go.
VnScanHandler::~VnScanHandler()
{
    if (isRunning())
        stopScan();
    clearQueue();
    releaseWorkImages();
    delete theCurrentCommand;
}

bool VnScanHandler::isRunning() const
{
    // Whether a scan runs is kept only in the Run button's label, which slotRunScan sets to Stop
    // and stopScan sets back to Run.
    return thePanel->thePbRun->text() == tr("Stop");
}

double VnScanHandler::stepX() const
{
    // Distance between tile centres: the field less the overlap fraction; e.g. width 640 and
    // overlap 0.2 give 512.
    return theFieldWidth - theFieldWidth * theOverlap;
}

double VnScanHandler::stepY() const
{
    return theFieldHeight - theFieldHeight * theOverlap;
}

QPointF VnScanHandler::firstTile(int aRows, int aColumns) const
{
    // Top-left anchoring starts the grid at the start point, and centred anchoring shifts it back
    // by half the grid's span; e.g. 3 columns with step 512 start at startX - 512.
    if (thePanel->theRbXYTopleft->isChecked())
        return QPointF(theStartX, theStartY);
    if (thePanel->theRbXYCenter->isChecked())
        return QPointF(theStartX - stepX() * (aColumns - 1) * 0.5, theStartY - stepY() * (aRows - 1) * 0.5);
    // With neither radio button checked the grid starts at the origin.
    return QPointF(0, 0);
}

double VnScanHandler::firstSlice(int aSlices) const
{
    if (thePanel->theRbZTop->isChecked())
        return theStartZ;
    // Centred stacks start half the stack below the start; e.g. 5 slices of step 500 start at
    // startZ - 1000.
    if (thePanel->theRbZCenter->isChecked())
        return theStartZ - thePanel->theSbZStep->value() * (aSlices - 1) * 0.5;
    return 0.0;
}

// --- Scan tab ------------------------------------------------------------------------------------

void VnScanHandler::updateScanSettings()
{
    // Everything is disabled and reset to defaults first, then re-enabled only as far as the
    // camera, calibration and each device allow, so an early return leaves the panel in its
    // unusable state.
    VnGuiAutomation* p = thePanel;
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    theCamera = director->getPhotoDevice(p->theCbCameras->currentText());
    for (QWidget* widget : std::initializer_list<QWidget*>{p->theBgXY, p->theBgZ, p->theBgExp, p->thePlXY2, p->thePlZ2,
                                                           p->theBgActiveShutter, p->thePbAdvanced})
        widget->setEnabled(false);
    // A running scan keeps its Stop button whatever changes meanwhile.
    p->thePbRun->setEnabled(isRunning());
    // Default travel and field size keep the limit computation finite when no stage or Z drive is
    // selected.
    theXMin = theYMin = theZMin = 0.0;
    theXMax = theYMax = theZMax = 10000.0;
    theFieldWidth = 640.0;
    theFieldHeight = 480.0;

    // The reasons are told only to a user looking at the Scan tab: a calibration changed in the
    // main window while the panel shows another tab must not raise boxes.
    const auto warn = [p](const QString& aText) {
        // Warnings go to the user only while the panel shows the tab at index 2.
        if (p->theTabs->currentIndex() == 2)
            VnPrompt::get()->message(QMessageBox::Warning, p, tr("Wrong scan parameter"), aText);
    };
    if (!theCamera) {
        warn(tr("No camera selected or the camera not activated."));
        return;
    }
    const QSize size = theCamera->getImageSize();
    theImageWidth = size.width();
    theImageHeight = size.height();
    if (theImageWidth <= 0 || theImageHeight <= 0) {
        // A size of no pixels on either side plans no mosaic.
        warn(tr("Cannot get current image size from the camera."));
        return;
    }
    QString calibName = QStringLiteral(" ");
    // The calibration must convert pixels to real units, otherwise the field size on the stage is
    // unknown and planning stops here.
    const VnCalibData calib = VnSFKernelData::getInstance()->getCurrentCalibData(calibName);
    if (!VnAutomationUnits::isCalibrated(calib)) {
        warn(tr("Current calibration unit is wrong (pixels). Change calibration set or calibrate."));
        return;
    }
    // Exposure bracketing is offered only for cameras whose possibilities include the precise
    // exposure bit.
    if (theCamera->getDevicePossibilities() & scanHandlerPreciseExposure)
        p->theBgExp->setEnabled(true);
    p->thePbRun->setEnabled(true);
    p->thePbAdvanced->setEnabled(true);

    VnXYDevice* stage = director->getXYDeviceMap().value(p->theCbStages->currentText());
    // A changed or missing stage drops the old position connection, so reports from a stage no
    // longer selected stop moving the preview.
    if (theStage != stage || !stage) {
        disconnect(theStagePosition);
        theStage = nullptr;
    }
    if (stage) {
        theStage = stage;
        p->theBgXY->setEnabled(true);
        p->thePlXY2->setEnabled(true);
        // Connects once per selected stage, so repeated refreshes do not add duplicate position
        // connections.
        if (!theStagePosition)
            theStagePosition = connect(stage, &VnXYDevice::signalXYPosition, this, &VnScanHandler::slotXYPosition);
        stage->getXYRange(theXMin, theXMax, theYMin, theYMax);
        const QRectF range =
            VnAutomationUnits::compensatedTravel(theXMin, theXMax, theYMin, theYMax, calib.theFrameWidth);
        p->thePlXY2->setRange(range.left(), range.right(), range.top(), range.bottom());
        double x = 0, y = 0;
        stage->getXYPosition(x, y);
        p->thePlXY2->theCurrentPosition = QPointF(x, y);
        p->thePlXY2->theTargetPosition = QPointF(theStartX, theStartY);
        theFieldWidth = VnAutomationUnits::frameWidthMicrometres(calib);
        // Field height follows the image's aspect ratio; e.g. a 640 x 480 image with a field width
        // of 800 gives a height of 600.
        theFieldHeight = theImageHeight * theFieldWidth / theImageWidth;
        p->theSbCols->setMinimum(1);
        p->theSbRows->setMinimum(1);
    }

    VnZDevice* drive = director->getZDeviceMap().value(p->theCbZAxis->currentText());
    // Same rule as for the stage: a changed or missing Z drive loses its position connection.
    if (theZDrive != drive || !drive) {
        disconnect(theZPosition);
        theZDrive = nullptr;
    }
    if (drive) {
        theZDrive = drive;
        p->theBgZ->setEnabled(true);
        p->thePlZ2->setEnabled(true);
        if (!theZPosition)
            theZPosition = connect(drive, &VnZDevice::signalZPosition, this, &VnScanHandler::slotZPosition);
        drive->getZRange(theZMin, theZMax);
        p->thePlZ2->setRange(theZMin, theZMax);
        double z = 0;
        drive->getZPosition(z);
        p->thePlZ2->theCurrentPosition = z;
        p->thePlZ2->theTargetPosition = theStartZ;
        p->theSbZSlices->setMinimum(1);
    }

    VnShutterDevice* shutters = director->getShutterDeviceMap().value(p->theCbShutters->currentText());
    if (!shutters) {
        theShutters = nullptr;
        p->theCbActiveShutter->clear();
        p->theBgActiveShutter->setEnabled(false);
        theActiveShutter = -1;
    } else {
        theShutters = shutters;
        // The shutter list is filled only while empty, so a refresh keeps the user's choice; each
        // entry's text is the shutter's number.
        if (p->theCbActiveShutter->count() == 0) {
            int count = 0;
            shutters->getNumOfShutters(count);
            // A device may report any count; the box lists the shutters a stand can have.
            count = std::clamp(count, 0, 64);
            for (int i = 0; i < count; ++i)
                p->theCbActiveShutter->addItem(QString::number(i));
            // A freshly filled list starts at shutter 0.
            theActiveShutter = 0;
        }
        p->theBgActiveShutter->setEnabled(true);
    }
    p->thePlXY2->update();
    p->thePlZ2->update();
}

void VnScanHandler::slotRefreshGui()
{
    VnGuiAutomation* p = thePanel;
    const bool centredXY = p->theRbXYCenter->isChecked();
    // Limits depend on the anchor: from the start towards the upper end only, or on both sides
    // when centred.
    const int columns = scanHandlerLimit(theXMin, theXMax, theStartX, stepX(), centredXY);
    const int rows = scanHandlerLimit(theYMin, theYMax, theStartY, stepY(), centredXY);
    {
        // Changing a maximum can clamp a box's value and emit valueChanged, which would call this
        // slot again; the blockers prevent that.
        const QSignalBlocker blockCols(p->theSbCols);
        const QSignalBlocker blockRows(p->theSbRows);
        // The grid is capped at 20 by 20 tiles even when the travel allows more.
        p->theSbCols->setMaximum(std::min(columns, 20));
        p->theSbRows->setMaximum(std::min(rows, 20));
    }
    const int step = p->theSbZStep->value();
    const int slices = scanHandlerLimit(theZMin, theZMax, theStartZ, step, p->theRbZCenter->isChecked());
    {
        const QSignalBlocker blockSlices(p->theSbZSlices);
        // A stack is capped at 10 slices.
        p->theSbZSlices->setMaximum(std::min(slices, 10));
    }
    const QPointF first = firstTile(p->theSbRows->value(), p->theSbCols->value());
    if (p->theBgXY->isEnabled()) {
        VnGuiStagePreview* preview = p->thePlXY2;
        preview->theTileWidth = theFieldWidth;
        preview->theTileHeight = theFieldHeight;
        preview->theFirstTileX = first.x();
        preview->theFirstTileY = first.y();
        preview->theStepX = stepX();
        preview->theStepY = stepY();
        preview->theRows = p->theSbRows->value();
        preview->theColumns = p->theSbCols->value();
        preview->update();
    }
    if (p->theBgZ->isEnabled()) {
        VnGuiZPreview* preview = p->thePlZ2;
        preview->theFirstSlice = firstSlice(p->theSbZSlices->value());
        preview->theSlices = p->theSbZSlices->value();
        preview->theSliceStep = step;
        preview->update();
    }
    bool run = false;
    // Run is possible only when at least one of XY, Z or exposure is both enabled and checked,
    // while a running scan always keeps its Stop button.
    for (QGroupBox* group : {p->theBgXY, p->theBgZ, p->theBgExp})
        run = run || (group->isEnabled() && group->isChecked());
    p->thePbRun->setEnabled(run || isRunning());
}

void VnScanHandler::slotPageChanged(QWidget* aPage)
{
    // Only the Scan tab triggers a reload, so switching between other tabs costs no device
    // queries.
    if (aPage && aPage == thePanel->theTabs->widget(2)) {
        updateScanSettings();
        slotRefreshGui();
    }
}

void VnScanHandler::slotCalibrationChangedInKernel(const QString&, const VnCalibData&)
{
    updateScanSettings();
    slotRefreshGui();
}

void VnScanHandler::slotFromCurrentPosClicked()
{
    // The devices' current positions become the new start, and the refresh then recomputes limits
    // around it.
    if (theStage)
        theStage->getXYPosition(theStartX, theStartY);
    if (theZDrive)
        theZDrive->getZPosition(theStartZ);
    updateScanSettings();
    slotRefreshGui();
}

void VnScanHandler::slotActiveShutterSelected(const QString& aName)
{
    bool ok = false;
    const int number = aName.toInt(&ok);
    // A name that is not a number leaves no active shutter (-1).
    theActiveShutter = ok ? number : -1;
}

void VnScanHandler::slotXYPosition(double aX, double aY)
{
    thePanel->thePlXY2->theCurrentPosition = QPointF(aX, aY);
    thePanel->thePlXY2->update();
}

void VnScanHandler::slotZPosition(double aZ)
{
    thePanel->thePlZ2->theCurrentPosition = aZ;
    thePanel->thePlZ2->update();
}

void VnScanHandler::slotAdvancedParams()
{
    VnGuiAdvScan dialog;
    // Overlap is kept as a fraction but shown as a whole percent, truncated by the int conversion.
    dialog.theSbMargin->setValue(int(theOverlap * 100));
    dialog.theSbDetails->setValue(theEdfDetails);
    dialog.theSbSmooth->setValue(theEdfSmooth);
    dialog.theChbSmoothSeams->setChecked(theSmoothSeams);
    dialog.theSlGamma->setValue(theGamma);
    dialog.theSlExposure->setValue(theExposure);
    dialog.theSlSaturation->setValue(theSaturation);
    // A cancelled dialog leaves every setting as it was.
    if (VnPrompt::get()->dialog(&dialog) != QDialog::Accepted)
        return;
    theOverlap = dialog.theSbMargin->value() / 100.0;
    theEdfDetails = dialog.theSbDetails->value();
    theEdfSmooth = dialog.theSbSmooth->value();
    theSmoothSeams = dialog.theChbSmoothSeams->isChecked();
    theGamma = dialog.theSlGamma->value();
    theExposure = dialog.theSlExposure->value();
    theSaturation = dialog.theSlSaturation->value();
    // The new overlap changes the steps, so the grid limits and the previews are recomputed.
    thePanel->guiWidgetsChanged();
    slotRefreshGui();
}

// --- plan ----------------------------------------------------------------------------------------

void VnScanHandler::clearQueue()
{
    // The queue owns its commands, so they are deleted before the list is emptied.
    qDeleteAll(theScanQueue);
    theScanQueue.clear();
}

void VnScanHandler::buildScanQueue(int& aWidth, int& aHeight)
{
    // Without a camera the queue is left as it was and the size outputs are untouched, which
    // slotRunScan treats as a failure through its zero width and height.
    if (!theCamera)
        return;
    VnGuiAutomation* p = thePanel;
    clearQueue();
    int columns = 1;
    int rows = 1;
    theSlices = 1;
    theMinPower = theMaxPower = 0;
    QPointF first(0, 0);
    double slice0 = 0.0;
    double zStep = 0.0;
    if (theStage) {
        columns = p->theSbCols->value();
        rows = p->theSbRows->value();
        first = firstTile(rows, columns);
    }
    if (theZDrive) {
        theSlices = p->theSbZSlices->value();
        zStep = p->theSbZStep->value();
        slice0 = firstSlice(theSlices);
    }
    const bool xy = p->theBgXY->isChecked() && p->theBgXY->isEnabled();
    const bool z = p->theBgZ->isChecked() && p->theBgZ->isEnabled();
    // Devices that are present but whose group is unchecked still count as a single tile or slice,
    // so one picture is always planned.
    if (!xy)
        columns = rows = 1;
    if (!z)
        theSlices = 1;
    if (p->theBgExp->isChecked() && p->theBgExp->isEnabled()) {
        // Bracketing uses the powers -2 and 2 around the current exposure; equal powers mean a
        // single exposure.
        theMinPower = -2;
        theMaxPower = 2;
    }
    const double base = theCamera->getExpTime();
    const bool shutter = theShutters && p->theBgActiveShutter->isChecked();
    // The queue starts with one shutter command before the grid, and each slice's pictures are
    // wrapped in another pair.
    if (shutter)
        theScanQueue.append(new VnScanCommandShutter(theShutters, theActiveShutter, true));
    // Mosaic size is the tiles' steps plus one overlap band; e.g. width 640, overlap 0.2 and 3
    // columns give 512 * 3 + 128 = 1664.
    aWidth = int((theImageWidth - theImageWidth * theOverlap) * columns + theImageWidth * theOverlap);
    aHeight = int((theImageHeight - theImageHeight * theOverlap) * rows + theImageHeight * theOverlap);
    theColumns = columns;
    // One rectangle per tile, filled by placeTile as tiles land, so a later row can find the tile
    // above.
    theTileRects = QVector<QRect>(columns * rows);

    for (int r = 0; r < rows; ++r) {
        const double y = stepY() * r + first.y();
        for (int i = 0; i < columns; ++i) {
            // Serpentine order: even rows run left to right and odd rows right to left; e.g. with
            // 3 columns row 1 visits columns 2, 1, 0.
            const int c = r % 2 == 0 ? i : columns - 1 - i;
            const double x = stepX() * c + first.x();
            if (theStage && xy)
                theScanQueue.append(new VnScanCommandMoveXY(x, y, theStage));
            for (int u = 0; u < theSlices; ++u) {
                if (theZDrive && z)
                    theScanQueue.append(new VnScanCommandMoveZ(u * zStep + slice0, theZDrive));
                if (shutter)
                    theScanQueue.append(new VnScanCommandShutter(theShutters, theActiveShutter, false));
                // A slice of -1 tells composePicture that the tile has no stack to merge.
                const int slice = theSlices == 1 ? -1 : u;
                if (theMinPower == theMaxPower) {
                    // Power -100 marks a single, unbracketed picture.
                    theScanQueue.append(new VnScanCommandSnapshot(theCamera, r, c, slice, -100));
                } else {
                    // The powers step -2, 0, 2 and the exposure multiplies by 4 each time; e.g. a
                    // base of 40 gives 10, 40 and 160, three pictures per position that
                    // composePicture merges.
                    double e = std::pow(2.0, theMinPower) * base;
                    for (int power = theMinPower; power <= theMaxPower; power += theMaxPower) {
                        theScanQueue.append(new VnScanCommandSetExp(e, theCamera));
                        e *= std::pow(2.0, theMaxPower);
                        theScanQueue.append(new VnScanCommandSnapshot(theCamera, r, c, slice, power));
                    }
                }
                if (shutter)
                    theScanQueue.append(new VnScanCommandShutter(theShutters, theActiveShutter, true));
            }
        }
    }
    // After bracketing the camera is returned to the exposure it had before the scan.
    if (theMinPower != theMaxPower)
        theScanQueue.append(new VnScanCommandSetExp(base, theCamera));
    // One progress step per command, since runNext advances the bar for each command it takes.
    p->thePbrScanProgress->setRange(0, int(theScanQueue.size()));
    p->thePbrScanProgress->setValue(0);
}

// --- runner --------------------------------------------------------------------------------------

void VnScanHandler::slotRunScan()
{
    // The same button starts and stops a scan.
    if (isRunning()) {
        stopScan();
        return;
    }
    delete theCurrentCommand;
    theCurrentCommand = nullptr;
    // Exclusive camera access is claimed before planning, and every early exit below goes through
    // stopScan, which gives it back.
    VnSFSignalCenter::getInstance()->emitSignalExclusiveCameraAccess(this, true);
    int width = 0;
    int height = 0;
    buildScanQueue(width, height);
    if (!theCamera || width <= 0 || height <= 0) {
        stopScan();
        return;
    }
    // 64-bit product, since a 20 by 20 grid of large fields exceeds int; e.g. 20000 x 6000 is 120
    // MPix and triggers the question.
    const qint64 pixels = qint64(width) * qint64(height);
    if (pixels > scanHandlerBigPicture) {
        const QString text = tr("Result picture size will be ") + QString::number(pixels / 1000000) +
                             tr(" MPix.\nThis can cause memory problems. Proceed?");
        if (VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Big picture"), text,
                                     QMessageBox::Ok | QMessageBox::No) == QMessageBox::No) {
            stopScan();
            return;
        }
    }
    auto* mosaic = new VnImage(width, height, 3, nullptr, 4);
    if (mosaic->isNull()) {
        // Larger than an image can be (or than memory holds): nothing to draw the scan into.
        delete mosaic;
        VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Big picture"),
                                 tr("The result picture cannot be created."));
        stopScan();
        return;
    }
    // Starts white, so places no tile has reached stay white.
    mosaic->fillColor(255, 255, 255, false);
    theMosaic = mosaic;
    // The editor receives the mosaic with the ratio of one field's width to the mosaic's width.
    VnPhotoEditor::getInstance()->setCapturedPhoto(mosaic, double(theImageWidth) / width, tr("Scanned mosaic"));
    // Device reports are connected only for the run, and disconnectDevices cuts exactly these.
    connectDevices();
    thePanel->thePbRun->setText(tr("Stop"));
    thePanel->thePbRun->setEnabled(true);
    thePanel->thePbAdvanced->setEnabled(false);
    thePanel->thePbStartFromCur->setEnabled(false);
    // The first command starts at once; each later one starts from a device report or the
    // time-out.
    theRepeatCount = 0;
    runNext();
}

void VnScanHandler::connectDevices()
{
    if (theCamera) {
        theRunConnections << connect(theCamera, &VnPhotoDevice::signalPhotoDeviceTransferComplete, this,
                                     &VnScanHandler::slotPictureTaken);
        theRunConnections << connect(theCamera, &VnPhotoDevice::signalExposureSetReady, this,
                                     &VnScanHandler::slotExposureSetReady);
    }
    if (theStage)
        theRunConnections << connect(theStage, &VnXYDevice::signalXYMoveFinished, this,
                                     &VnScanHandler::slotXYMoveFinished);
    if (theZDrive)
        theRunConnections << connect(theZDrive, &VnZDevice::signalZMoveFinished, this,
                                     &VnScanHandler::slotZMoveFinished);
    if (theShutters)
        theRunConnections << connect(theShutters, &VnShutterDevice::signalMoveFinished, this,
                                     &VnScanHandler::slotShutterMoveFinished);
}

void VnScanHandler::disconnectDevices()
{
    // Only the run's own connections are cut; the position connections made by updateScanSettings
    // stay.
    for (const QMetaObject::Connection& connection : std::as_const(theRunConnections))
        disconnect(connection);
    theRunConnections.clear();
}

void VnScanHandler::runNext()
{
    // The previous command's time-out must not fire while the next one starts.
    theTimeoutTimer->stop();
    if (theScanQueue.isEmpty()) {
        stopScan();
        return;
    }
    delete theCurrentCommand;
    // The command taken from the queue is owned through theCurrentCommand until the next one
    // replaces it or the scan stops.
    theCurrentCommand = theScanQueue.takeFirst();
    const bool started = executeCommand(theCurrentCommand);
    // The bar advances even when the command failed to start, so retries do not count twice.
    thePanel->thePbrScanProgress->setValue(thePanel->thePbrScanProgress->value() + 1);
    if (!started)
        restartCurrent();
}

bool VnScanHandler::executeCommand(VnScanCommand* aCommand)
{
    // A command that fails to start gets no time-out, and the caller decides whether to retry.
    if (!aCommand || !aCommand->execute())
        return false;
    theTimeoutTimer->start(scanHandlerTimeout(aCommand->theType));
    return true;
}

void VnScanHandler::restartCurrent()
{
    // One silent retry, and the user is asked only after it fails.
    if (theCurrentCommand && executeCommand(theCurrentCommand))
        return;
    // Asks again after each failed retry until the command starts, the user cancels, or a stop
    // during the question clears the current command.
    while (theCurrentCommand) {
        const QString text =
            tr("Command: '") + theCurrentCommand->theName + tr("' returned error. Repeat the command?");
        if (VnPrompt::get()->message(QMessageBox::Question, thePanel, tr("Error"), text,
                                     QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes) {
            stopScan();
            return;
        }
        if (theCurrentCommand && executeCommand(theCurrentCommand))
            return;
    }
}

void VnScanHandler::askRepeat(const QString& aTitle, const QString& aText, int anOther,
                              const std::function<void()>& anOnOther)
{
    // Out of reach while the question is open: a report arriving meanwhile is ignored, so the
    // answer still applies to the command it was asked about.
    VnScanCommand* command = std::exchange(theCurrentCommand, nullptr);
    // The second button is the caller's choice: Cancel or No, with anOnOther deciding what it
    // means.
    const auto answer = VnPrompt::get()->message(QMessageBox::Question, thePanel, aTitle, aText,
                                                 QMessageBox::Yes | QMessageBox::StandardButton(anOther));
    // The scan may have been stopped while the box was open, for example by the destructor or the
    // Stop button, and then the command it asked about is deleted rather than restored.
    if (!isRunning()) {
        delete command;
        return;
    }
    theCurrentCommand = command;
    if (answer == QMessageBox::Yes)
        restartCurrent();
    else
        anOnOther();
}

void VnScanHandler::slotTimeout()
{
    // Stopped before asking, so no second time-out fires while the question is open.
    theTimeoutTimer->stop();
    if (!theCurrentCommand)
        return;
    // Cancel at a time-out ends the scan.
    askRepeat(tr("Timeout"),
              tr("Command: '") + theCurrentCommand->theName +
                  tr("' hasn't been completed in time.\nRepeat the command?"),
              QMessageBox::Cancel, [this] { stopScan(); });
}

// A report of another kind than the running command's (the stage moved by hand during a picture, a
// late picture during a move) is no completion of it: its time-out runs on untouched, so that a
// completion that never comes is still asked about.

void VnScanHandler::slotXYMoveFinished(double aX, double aY)
{
    // Only a running XY move is completed by this report.
    auto* move = dynamic_cast<VnScanCommandMoveXY*>(theCurrentCommand);
    if (!move)
        return;
    theTimeoutTimer->stop();
    // Arrival means within 1 of the commanded position on each axis.
    checkMove(std::abs(move->theX - aX) < 1 && std::abs(move->theY - aY) < 1);
}

void VnScanHandler::slotZMoveFinished(double aZ)
{
    auto* move = dynamic_cast<VnScanCommandMoveZ*>(theCurrentCommand);
    if (!move)
        return;
    theTimeoutTimer->stop();
    checkMove(std::abs(move->theZ - aZ) < 1);
}

void VnScanHandler::checkMove(bool anArrived)
{
    if (anArrived) {
        // The repeat count is per move, so it starts again after any arrival.
        theRepeatCount = 0;
        runNext();
        return;
    }
    // A stage that stops short is sent again twice before the user is troubled.
    if (theRepeatCount < 2) {
        ++theRepeatCount;
        restartCurrent();
        return;
    }
    // No at this question accepts the position reached and goes on with the next command.
    askRepeat(tr("Wrong position"), tr("The stage stopped in wrong position. Repeat the command?"), QMessageBox::No,
              [this] {
                  theRepeatCount = 0;
                  runNext();
              });
}

void VnScanHandler::slotExposureSetReady(double aTime)
{
    auto* setExp = dynamic_cast<VnScanCommandSetExp*>(theCurrentCommand);
    if (!setExp)
        return;
    theTimeoutTimer->stop();
    // The exposure counts as set when within 0.5 of the value asked for.
    if (std::abs(setExp->theExposure - aTime) <= 0.5) {
        runNext();
        return;
    }
    // No at this question keeps the exposure the camera reports and goes on.
    askRepeat(tr("Wrong exposure"), tr("The camera returned wrong exposure time. Repeat the command?"), QMessageBox::No,
              [this] { runNext(); });
}

void VnScanHandler::slotShutterMoveFinished(int, bool anOpen)
{
    auto* shutter = dynamic_cast<VnScanCommandShutter*>(theCurrentCommand);
    if (!shutter)
        return;
    theTimeoutTimer->stop();
    // The shutter reached the requested state when its open flag differs from the command's close
    // flag.
    if (anOpen != shutter->theClose) {
        runNext();
        return;
    }
    askRepeat(tr("Wrong position"), tr("The shutter stopped in wrong position. Repeat the command?"), QMessageBox::No,
              [this] { runNext(); });
}

void VnScanHandler::slotPictureTaken(VnImage* anImage, bool aFormatKnown)
{
    // An empty picture is turned into a missing one, so the read-failure question below covers it.
    if (anImage && anImage->isNull()) {
        // A picture without pixels is no picture.
        delete anImage;
        anImage = nullptr;
    }
    auto* snapshot = dynamic_cast<VnScanCommandSnapshot*>(theCurrentCommand);
    // A picture that failed is asked about whatever runs; a good one that no snapshot waits for (a
    // late one, or one taken by someone else) is dropped. While a question is open no command is
    // current and nothing is asked on top of it.
    if (!theCurrentCommand || (!snapshot && aFormatKnown && anImage)) {
        delete anImage;
        return;
    }
    // From here on this report answers the current command, so its time-out is stopped before any
    // question.
    theTimeoutTimer->stop();
    // No at a picture question ends the scan, keeping the mosaic composed so far: the scan cannot
    // go on without this picture.
    if (!aFormatKnown) {
        delete anImage;
        askRepeat(tr("Decode failed"), tr("Image format unsupported. Cannot decode image. Repeat the command?"),
                  QMessageBox::No, [this] { stopScan(); });
        return;
    }
    if (!anImage) {
        askRepeat(tr("Take picture failed"), tr("Take picture failed. Cannot read image. Repeat the command?"),
                  QMessageBox::No, [this] { stopScan(); });
        return;
    }
    // Ownership of the picture passes to composePicture.
    composePicture(anImage, snapshot->theRow, snapshot->theColumn, snapshot->theSlice, snapshot->thePower);
}

void VnScanHandler::releaseWorkImages()
{
    // Every working image of the current tile is freed, together with the bracket set and the tile
    // rectangles, so a new run starts with none.
    delete thePicture;
    thePicture = nullptr;
    delete theTile;
    theTile = nullptr;
    delete thePreviousTile;
    thePreviousTile = nullptr;
    theBrackets.clear();
    theTileRects.clear();
}

void VnScanHandler::stopScan()
{
    // The mosaic itself is not freed here, so the part composed so far stays with the editor.
    theTimeoutTimer->stop();
    clearQueue();
    releaseWorkImages();
    delete theCurrentCommand;
    theCurrentCommand = nullptr;
    disconnectDevices();
    VnGuiAutomation* p = thePanel;
    p->thePbrScanProgress->reset();
    p->thePbRun->setText(tr("Run"));
    p->thePbStartFromCur->setEnabled(true);
    p->thePbAdvanced->setEnabled(true);
    // Gives back the exclusive camera access claimed in slotRunScan.
    VnSFSignalCenter::getInstance()->emitSignalExclusiveCameraAccess(this, false);
}

// --- composition ---------------------------------------------------------------------------------

void VnScanHandler::composePicture(VnImage* anImage, int aRow, int aColumn, int aSlice, int aPower)
{
    VnRastrel* rastrel = VnRastrel::getInstance();
    // Owns the incoming picture, so every early return below frees it.
    std::unique_ptr<VnImage> picture(anImage);
    // The mosaic is laid out for the size the camera gave when the scan was planned: a picture of
    // another size (a still larger than the live view) is brought to it, in three channels.
    if (picture->getChannelNum() != 3)
        rastrel->convertChannelNum(picture.get(), 3);
    if (picture->getWidth() != theImageWidth || picture->getHeight() != theImageHeight) {
        auto scaled = std::make_unique<VnImage>(theImageWidth, theImageHeight, 3, nullptr, 4);
        rastrel->resize(picture.get(), scaled.get(), VnRastrel::ScaleSmooth);
        picture = std::move(scaled);
    }

    // Exposures.
    if (aPower == -100) {
        // A single exposure becomes the picture for this slice directly.
        delete thePicture;
        thePicture = picture.release();
    } else {
        // The lowest power starts a new bracket set, dropping any partial set left from a failed
        // earlier attempt.
        if (aPower == theMinPower)
            theBrackets.clear();
        theBrackets.append(*picture);
        picture.reset();
        // Until the three brackets -2, 0 and 2 are in, the scan goes on to the next exposure.
        if (theBrackets.size() < 3) {
            runNext();
            return;
        }
        VnImage* mapped =
            rastrel->applyToneMapping(&theBrackets[0], &theBrackets[1], &theBrackets[2], theSaturation / 10.0f + 4.0f,
                                      theGamma / 10.0f, theExposure / 10.0f);
        theBrackets.clear();
        if (!mapped) {
            // Nothing to place; the mosaic so far stays.
            stopScan();
            return;
        }
        delete thePicture;
        thePicture = mapped;
    }

    // Slices.
    if (!theTile) {
        // The first picture of a tile becomes the tile, and a fresh stacker is made for it, so no
        // slices of the previous tile are carried over.
        theTile = thePicture;
        thePicture = nullptr;
        theEdfCreator.reset();
        if (theStackerFactory)
            theEdfCreator = theStackerFactory(theEdfDetails, theEdfSmooth);
        if (theEdfCreator)
            theEdfCreator->reset();
    }
    // Slices before the last are added to the stacker, and the tile is not placed yet.
    if (aSlice >= 0 && aSlice < theSlices - 1) {
        // For slice 0 the picture has already become the tile above, so only later slices replace
        // it.
        if (aSlice > 0 && thePicture) {
            delete theTile;
            theTile = thePicture;
            thePicture = nullptr;
        }
        if (theEdfCreator)
            theEdfCreator->addImage(theTile);
        runNext();
        return;
    }
    // The last slice is added, and the stacked result replaces the tile when the stacker gives
    // one; a tile with slice -1 skips stacking.
    if (aSlice >= 0) {
        if (thePicture) {
            delete theTile;
            theTile = thePicture;
            thePicture = nullptr;
        }
        if (theEdfCreator) {
            theEdfCreator->addImage(theTile);
            if (VnImage* stacked = theEdfCreator->createEdf()) {
                delete theTile;
                theTile = stacked;
            }
            theEdfCreator->reset();
        }
    }
    placeTile(aRow, aColumn);
}

void VnScanHandler::placeTile(int aRow, int aColumn)
{
    VnRastrel* rastrel = VnRastrel::getInstance();
    // The editor's current image must still be the mosaic created for this run.
    VnImage* mosaic = VnSFKernelData::getInstance()->getImage();
    if (mosaic != theMosaic) {
        // The document shows another image now: drawing tiles into it would spoil it.
        delete theTile;
        theTile = nullptr;
        stopScan();
        return;
    }
    const int w = theImageWidth;
    const int h = theImageHeight;
    // Tiles are indexed by their grid place, not their visit order; e.g. row 1, column 2 of 3
    // columns is index 5.
    const int index = aRow * theColumns + aColumn;
    // A tile with nothing to place is skipped and the scan goes on.
    if (!mosaic || !theTile || index < 0 || index >= theTileRects.size()) {
        delete theTile;
        theTile = nullptr;
        runNext();
        return;
    }
    if (theTile->getWidth() != w || theTile->getHeight() != h || theTile->getChannelNum() != 3) {
        // A stacker's result of another size: placed as the camera's field.
        auto scaled = std::make_unique<VnImage>(w, h, 3, nullptr, 4);
        if (theTile->getChannelNum() != 3)
            rastrel->convertChannelNum(theTile, 3);
        rastrel->resize(theTile, scaled.get(), VnRastrel::ScaleSmooth);
        delete theTile;
        theTile = scaled.release();
    }

    QPoint position(0, 0);
    int flags = 0;
    int bandW = 0;
    int bandH = 0;
    // The first tile goes at the origin with no seam.
    if (aRow == 0 && aColumn == 0) {
        if (!thePreviousTile)
            thePreviousTile = new VnImage(w, h, theTile->getChannelNum(), nullptr, 4);
        // Buffer that holds the previous tile's pixels as read back from the mosaic, made once per
        // run with the tile's size.
        theStitchSide = theColumns > 1 ? VnRastrel::StitchLeft : VnRastrel::StitchTop;
    } else {
        if (!thePreviousTile)
            thePreviousTile = new VnImage(w, h, theTile->getChannelNum(), nullptr, 4);
        // The previous tile is read back from the mosaic through a region of interest, which is
        // cleared again so later operations use the whole image.
        mosaic->setQRoi(thePreviousRect);
        rastrel->copy(mosaic, thePreviousTile);
        mosaic->setQRoi(QRect());
        flags = theStitchSide;
        QPoint point;
        // The stitch point is the new tile's offset from the previous tile's corner, searched on
        // the given side with the overlap as a percent.
        rastrel->findStitchPoint(thePreviousTile, theTile, theStitchSide, int(theOverlap * 100), point);
        // The seam band is where the shifted tile still overlaps the previous one; e.g. a 640 x
        // 480 tile at point (512, 0) gives a band 128 wide.
        const QRect overlap = QRect(0, 0, w, h) & QRect(point, QSize(w, h));
        bandW = overlap.width();
        bandH = overlap.height();
        // Positions accumulate from tile to tile, so each one builds on where the previous tile
        // landed.
        position = thePreviousRect.topLeft() + point;
        // In later rows a tile placed beside its neighbour also meets the row above, so its top
        // edge is blended too, with a square band no larger than that meeting.
        if ((theStitchSide == VnRastrel::StitchLeft || theStitchSide == VnRastrel::StitchRight) && aRow > 0) {
            const QRect above = theTileRects.value((aRow - 1) * theColumns + aColumn);
            const QRect meet = above & QRect(position, QSize(w, h));
            if (!meet.isEmpty()) {
                flags |= VnRastrel::StitchTop;
                bandW = bandH = std::min(bandW, meet.height());
            }
        }
    }
    // The next tile's side from where it lies in the serpentine order.
    const int inRow = aRow % 2 == 0 ? aColumn : theColumns - 1 - aColumn;
    // After the last tile of a row the next tile lies below, so it is stitched on its top; within
    // a row it is stitched on the side the row comes from.
    if (inRow == theColumns - 1)
        theStitchSide = VnRastrel::StitchTop;
    else
        theStitchSide = aRow % 2 == 0 ? VnRastrel::StitchLeft : VnRastrel::StitchRight;

    // Seams are smoothed only when the user asked for it and the tile actually overlaps a
    // neighbour.
    if (theSmoothSeams && flags != 0 && bandW > 0 && bandH > 0) {
        // One-channel mask, fully opaque except for ramps across the seam bands.
        VnImage mask(w, h, 1, nullptr, 4);
        mask.fillColor(255, 255, 255, false);
        // Each flagged side gets a ramp from 0 at the tile's edge to 255 across the band.
        if (flags & VnRastrel::StitchLeft) {
            mask.setInnerRoi(0, 0, bandW, h);
            rastrel->paintGradient(&mask, 0, 255, VnRastrel::GradientRight, false, VnRastrel::GradientCorner);
        }
        if (flags & VnRastrel::StitchRight) {
            mask.setInnerRoi(w - bandW, 0, bandW, h);
            rastrel->paintGradient(&mask, 255, 0, VnRastrel::GradientRight, false, VnRastrel::GradientCorner);
        }
        if (flags & VnRastrel::StitchTop) {
            mask.setInnerRoi(0, 0, w, bandH);
            rastrel->paintGradient(&mask, 0, 255, VnRastrel::GradientDown, false, VnRastrel::GradientCorner);
        }
        // Where two ramps meet at a corner, a corner gradient is painted over that square.
        if (flags == (VnRastrel::StitchLeft | VnRastrel::StitchTop)) {
            mask.setInnerRoi(0, 0, bandW, bandH);
            rastrel->paintGradient(&mask, 0, 255, VnRastrel::GradientCorner, false, VnRastrel::GradientCorner);
        }
        if (flags == (VnRastrel::StitchRight | VnRastrel::StitchTop)) {
            mask.setInnerRoi(w - bandW, 0, bandW, bandH);
            rastrel->paintGradient(&mask, 0, 255, VnRastrel::GradientCorner, true, VnRastrel::GradientDown);
        }
        mask.setQRoi(QRect());
        // The mask becomes the tile's fourth channel before the tile is copied into the mosaic.
        rastrel->convertChannelNum(theTile, 4);
        rastrel->copyChannel(&mask, 0, theTile, 3);
    }
    // The rectangle is kept both as the next tile's reference and for the row below.
    const QRect placed(position, QSize(w, h));
    thePreviousRect = placed;
    theTileRects[index] = placed;
    rastrel->copyTo(theTile, mosaic, position.x(), position.y());
    delete theTile;
    theTile = nullptr;
    // Shows the updated mosaic before the next command runs.
    VnPhotoEditor::getInstance()->processMainImage(0, true);
    runNext();
}
