/*
 * Builds the device automation panel and wires its widgets. The constructor registers the icon
 * resources once, builds the form, swaps the placeholder labels for XY and Z previews, sets the
 * button icons and fills the device lists, and only then makes the five device parts and connects
 * the widgets. Any change to a tracked widget, or a calibration signal, makes the configuration
 * list show "Current" unless a configuration is loading. The calibration wizard is made on first
 * use after a camera and stage check, and preview-ready events posted to the panel go to the
 * camera part.
 */
#include "VnGuiAutomation.h"

#include "PreviewReadyEvent.h"
#include "VnCameraHandler.h"
#include "VnDeviceDirector.h"
#include "VnGuiCalibWizard.h"
#include "VnGuiStagePreview.h"
#include "VnGuiZPreview.h"
#include "VnPhotoDevice.h"
#include "VnPrompt.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScanHandler.h"
#include "VnShutterHandler.h"
#include "VnStageHandler.h"

#include <QGridLayout>

// Outside any namespace: the macro declares the generated registration function. The icons live
// in the static library, which the linker would otherwise leave out of the plug-in.
static void automationInitResources()
{
    // A function-local static is initialised once, so Q_INIT_RESOURCE runs only for the first
    // panel ever built, and C++ makes that initialisation thread-safe.
    static const bool registered = [] {
        Q_INIT_RESOURCE(Rotamo);
        return true;
    }();
    (void)registered;
}

namespace {

// A preview of kind Preview in the placeholder label's cell of its group box's grid (which may be
// a grid nested in the box's own); the placeholder goes.
template <typename Preview>
Preview* automationPlacePreview(QLabel*& aPlaceholder, const char* aName, int aRow, int aColumn, int aRowSpan,
                                int aColumnSpan, QSize aSize)
{
    // The preview becomes a child of the placeholder's group box. findChildren searches all
    // descendants, so a nested grid is found too, and the last grid holding the placeholder wins.
    // The grid must be found before the placeholder is deleted, because indexOf no longer finds it
    // afterwards. Without a grid the preview stays an unplaced child at its fixed size. Clearing
    // the reference leaves the form's field null rather than dangling.
    QWidget* box = aPlaceholder->parentWidget();
    auto* preview = new Preview(box);
    preview->setObjectName(QString::fromLatin1(aName));
    QGridLayout* grid = nullptr;
    for (QGridLayout* candidate : box->findChildren<QGridLayout*>())
        if (candidate->indexOf(aPlaceholder) >= 0)
            grid = candidate;
    delete aPlaceholder;
    aPlaceholder = nullptr;
    preview->setFixedSize(aSize);
    if (grid)
        grid->addWidget(preview, aRow, aColumn, aRowSpan, aColumnSpan);
    // A child added after its parent is shown stays hidden until shown, so this makes the preview
    // visible either way.
    preview->show();
    return preview;
}

} // namespace

VnGuiAutomation::VnGuiAutomation(QWidget* aParent, VnScEditor* anEditor, QUndoStack* anUndoStack,
                                 Qt::WindowFlags aFlags)
    : QWidget(aParent, aFlags), theUndoStack(anUndoStack), theEditor(anEditor)
{
    // Resources must be registered before any ":/" path is loaded, whether by the form or by the
    // icon code below.
    automationInitResources();
    setupUi(this);
    placePreviews();

    // Each icon gets a second file for the disabled state, so greyed-out buttons use their own
    // artwork.
    theTbPlay->setIcon([] {
        QIcon icon(QStringLiteral(":/PlayL.svg"));
        icon.addFile(QStringLiteral(":/PlayL_d.svg"), QSize(), QIcon::Disabled);
        return icon;
    }());
    QIcon pause(QStringLiteral(":/PauseL.svg"));
    pause.addFile(QStringLiteral(":/PauseL_d.svg"), QSize(), QIcon::Disabled);
    theTbPause->setIcon(pause);
    QIcon record(QStringLiteral(":/Record.svg"));
    record.addFile(QStringLiteral(":/Record_d.svg"), QSize(), QIcon::Disabled);
    theTbCaptureVideo->setIcon(record);
    theRbXYTopleft->setIcon(QIcon(QStringLiteral(":/Icon_TopLeft.svg")));
    theRbXYCenter->setIcon(QIcon(QStringLiteral(":/Icon_Center.svg")));
    theRbZTop->setIcon(QIcon(QStringLiteral(":/Icon_Top.svg")));
    theRbZCenter->setIcon(QIcon(QStringLiteral(":/Icon_Center_Z.svg")));

    // The device parts are made after the form and lists exist, and connectWidgets runs after
    // them.
    fillDeviceLists();
    theCameraHandler = std::make_unique<VnCameraHandler>(theEditor, this);
    theStageHandler = std::make_unique<VnStageHandler>(theEditor, this);
    theZHandler = std::make_unique<VnZHandler>(theEditor, this);
    theScanHandler = std::make_unique<VnScanHandler>(theEditor, this);
    theShutterHandler = std::make_unique<VnShutterHandler>(theEditor, this);
    connectWidgets();
    theTabs->setCurrentIndex(0);
    refreshConfigList();
}

VnGuiAutomation::~VnGuiAutomation()
{
    // The parts are destroyed in the body, before QWidget's destructor deletes the form's child
    // widgets, so each part goes while the widgets it drives still exist.
    theCameraHandler.reset();
    theStageHandler.reset();
    theZHandler.reset();
    theScanHandler.reset();
    theShutterHandler.reset();
}

// Translated with tr, so every comparison against these entries uses the same translated text.
QString VnGuiAutomation::noneEntry()
{
    return tr("None");
}

QString VnGuiAutomation::currentEntry()
{
    return tr("Current");
}

QStringList VnGuiAutomation::videoCameraNames()
{
    QStringList names;
    // Entries with a null device are skipped; names come out in the map's key order.
    const auto& cameras = VnDeviceDirector::getInstance()->getPhotoDeviceMap();
    for (auto it = cameras.cbegin(); it != cameras.cend(); ++it)
        if (it.value() && it.value()->isVideoDevice())
            names << it.key();
    return names;
}

void VnGuiAutomation::placePreviews()
{
    // The second XY and Z previews are switched to scan display and repainted at once.
    thePlXY = automationPlacePreview<VnGuiStagePreview>(thePlXYDummy, "thePlXY", 0, 0, 1, 1, QSize(185, 150));
    thePlZ = automationPlacePreview<VnGuiZPreview>(thePlZDummy, "thePlZ", 2, 0, 1, 1, QSize(20, 120));
    thePlXY2 = automationPlacePreview<VnGuiStagePreview>(thePlXYDummy2, "thePlXY2", 2, 0, 3, 3, QSize(180, 150));
    thePlZ2 = automationPlacePreview<VnGuiZPreview>(thePlZDummy2, "thePlZ2", 0, 0, 3, 1, QSize(20, 120));
    thePlXY2->theScanDisplay = true;
    thePlZ2->theScanDisplay = true;
    thePlXY2->update();
    thePlZ2->update();
}

void VnGuiAutomation::fillDeviceLists()
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    // Every list is cleared and starts with "None" at index 0, so it keeps one entry even when the
    // director has no devices. Only cameras that give video are offered.
    for (QComboBox* list : {theCbCameras, theCbStages, theCbZAxis, theCbFilters, theCbShutters}) {
        list->clear();
        list->addItem(noneEntry());
    }
    theCbCameras->addItems(videoCameraNames());
    theCbStages->addItems(director->getXYDeviceMap().keys());
    theCbZAxis->addItems(director->getZDeviceMap().keys());
    theCbFilters->addItems(director->getFilterDeviceMap().keys());
    theCbShutters->addItems(director->getShutterDeviceMap().keys());
}

void VnGuiAutomation::connectWidgets()
{
    // Speed sliders snap back to 0 when released.
    for (QSlider* slider : {theSlXSpeed, theSlYSpeed, theSlZSpeed})
        connect(slider, &QSlider::sliderReleased, this, &VnGuiAutomation::slotSpeedSliderReleased);
    connect(thePbCalibrate, &QPushButton::clicked, this, &VnGuiAutomation::slotCalibrationWizard);
    connect(thePbSaveConfig, &QPushButton::clicked, this, &VnGuiAutomation::slotConfigSave);
    connect(theCbConfig, &QComboBox::activated, this, &VnGuiAutomation::slotConfigSelected);
    for (QComboBox* list :
         {theCbCameras, theCbRes, theCbStages, theCbZAxis, theCbShutters, theCbFilters, theCbActiveShutter})
        connect(list, &QComboBox::textActivated, this, &VnGuiAutomation::guiWidgetsChanged);
    // The centre button is left out: choosing either one toggles the top-left button.
    for (QRadioButton* button : {theRbXYTopleft, theRbZCenter, theRbZTop})
        connect(button, &QRadioButton::toggled, this, &VnGuiAutomation::guiWidgetsChanged);
    for (QGroupBox* group : {theBgXY, theBgZ, theBgExp, theBgActiveShutter})
        connect(group, &QGroupBox::toggled, this, &VnGuiAutomation::guiWidgetsChanged);
    for (QSpinBox* box : {theSbCols, theSbRows, theSbZSlices, theSbZStep})
        connect(box, &QSpinBox::valueChanged, this, &VnGuiAutomation::guiWidgetsChanged);
    connect(thePbStartFromCur, &QPushButton::clicked, this, &VnGuiAutomation::guiWidgetsChanged);
    VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
    connect(centre, &VnSFSignalCenter::signalCalibrationCurrent, this, &VnGuiAutomation::guiWidgetsChanged);
    connect(centre, &VnSFSignalCenter::signalCalibrationChanged, this, &VnGuiAutomation::guiWidgetsChanged);
}

void VnGuiAutomation::guiWidgetsChanged()
{
    // While a configuration loads, its own changes are ignored. Otherwise "Current" is selected
    // and put back at the top if missing. setCurrentIndex does not emit activated, so this does
    // not start a load.
    if (theConfigLoading)
        return;
    int index = theCbConfig->findText(currentEntry());
    if (index < 0) {
        theCbConfig->insertItem(0, currentEntry());
        index = 0;
    }
    theCbConfig->setCurrentIndex(index);
}

void VnGuiAutomation::slotSpeedSliderReleased()
{
    // sender() is null on a direct call and the cast fails for a non-slider, and either way
    // nothing changes.
    if (auto* slider = qobject_cast<QSlider*>(sender()))
        slider->setValue(0);
}

void VnGuiAutomation::slotCalibrationWizard()
{
    // While the wizard is visible, another click does nothing rather than restart it.
    if (theCalibWizard && theCalibWizard->isVisible())
        return;
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    if (!director->getPhotoDevice(theCbCameras->currentText())) {
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Camera error"),
                                 tr("No camera selected or the camera not activated."));
        return;
    }
    if (!director->getXYDeviceMap().contains(theCbStages->currentText())) {
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("XY error"),
                                 tr("No XY stage selected or the stage not activated."));
        return;
    }
    // Made once as a child of the panel and reused by every later click.
    if (!theCalibWizard)
        theCalibWizard = new VnGuiCalibWizard(this, theEditor, theUndoStack);
    theCalibWizard->start();
}

void VnGuiAutomation::customEvent(QEvent* anEvent)
{
    // The static_cast rests on the type check. An event arriving after the camera part is reset in
    // the destructor is dropped.
    if (anEvent->type() == PreviewReadyEvent::EventType && theCameraHandler)
        theCameraHandler->processPreviewEvent(static_cast<PreviewReadyEvent*>(anEvent));
}
