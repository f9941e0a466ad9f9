/*
 * Drives the filter-chain panel: the preview style and overlay colour, the preset combo box, and
 * the chain editor that takes the place of the form's tool box. User edits become commands on the
 * undo stack given to setUndoStack, and until that stack is set the preview and preset slots do
 * nothing. Kernel notifications arrive through the signal centre and are copied back into the
 * widgets. thePushing and theColorUpdating mark the spans in which the panel caused the change
 * itself, so that its own echo neither re-selects "Current" nor pushes a second command. Presets
 * are files in SfFilterPreset::folder(), listed after the fixed "Current" entry.
 */
#include "SfGuiFilterPipeCtrl.h"

#include "SfFilterPreset.h"
#include "SfGuiFilterPipe.h"
#include "SfGuiImageFilter.h"
#include "VnAppError.h"
#include "VnFilterManipulator.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnPrompt.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnSafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QUndoStack>

namespace {
// Source name passed with every error this file reports.
const QString PLACE = QStringLiteral("SfGuiFilterPipeCtrl");

void reportError(const QString& anOperation, const QString& aMessage)
{
    // Each failure reported here is a general-category error with code 0, named by the operation
    // and PLACE.
    const VnAppError error(VnAppError::CatGeneral, 0, -1, nullptr, anOperation, PLACE, aMessage);
    error.errMsg(true, true);
}
} // namespace

SfGuiFilterPipeCtrl::SfGuiFilterPipeCtrl(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags)
    : QWidget(aParent, aFlags)
{
    if (aName)
        setObjectName(QLatin1String(aName));
    setupUi(this);
    theBGPreviewStyle->setId(theRBPreviewOff, PreviewPlain);
    theBGPreviewStyle->setId(theRBPreviewOn, PreviewSegmented);
    theBGPreviewStyle->setId(theRBPreviewOvr, PreviewOverlay);

    // The form's size policy is read before its tool box is deleted, so the editor keeps only its
    // height-for-width setting while it grows horizontally.
    const QSizePolicy formPolicy = theTBFilters->sizePolicy();
    delete theTBFilters;
    auto* editor = new SfGuiFilterPipe(this);
    // theTBFilters now points at the editor, and filterPipe() casts it back, so anything that
    // assigns theTBFilters must keep an SfGuiFilterPipe there.
    theTBFilters = editor;
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(formPolicy.hasHeightForWidth());
    editor->setSizePolicy(policy);
    if (editor->layout())
        editor->layout()->setSpacing(0);
    // Row 2, column 0 of the form's grid, the cell the deleted tool box held.
    gridLayout->addWidget(editor, 2, 0);
    editor->setCurrentIndex(0);

    // Before the connections: building the panel pushes nothing.
    theCPOvrColor->setCurrentColor(QColor(QStringLiteral("Red")));
    theCPOvrColor->setStandardColors();

    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    // The style buttons and the colour button lead to one slot, which reads every control afresh,
    // so each command carries both the style and the colour.
    connect(theBGPreviewStyle, &QButtonGroup::idClicked, this, &SfGuiFilterPipeCtrl::slotPreviewSettingsChanged);
    connect(theCPOvrColor, &QtwColorButton::colorChanged, this, &SfGuiFilterPipeCtrl::slotPreviewSettingsChanged);
    connect(theCBPreset, &QComboBox::activated, this, &SfGuiFilterPipeCtrl::slotPresetSelected);
    connect(thePBSave, &QToolButton::clicked, this, &SfGuiFilterPipeCtrl::slotPresetSave);
    connect(center, &VnSFSignalCenter::signalPreviewSettingsChanged, this,
            &SfGuiFilterPipeCtrl::slotPreviewSettingsChangedInKernel);
    // Insert, remove and move all mean the chain no longer matches a named preset.
    connect(center, &VnSFSignalCenter::signalFilterInserted, this, &SfGuiFilterPipeCtrl::slotFilterPosChangedInKernel);
    connect(center, &VnSFSignalCenter::signalFilterRemoved, this, &SfGuiFilterPipeCtrl::slotFilterPosChangedInKernel);
    connect(center, &VnSFSignalCenter::signalFilterMoved, this, &SfGuiFilterPipeCtrl::slotFilterPosChangedInKernel);
    connect(center, &VnSFSignalCenter::signalMediaLoaded, this, &SfGuiFilterPipeCtrl::slotMediaLoadedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &SfGuiFilterPipeCtrl::slotObjectChangedInKernel);
    connect(VnSFKernelData::getInstance()->getImageFilterPipe(), &VnImageFilterPipe::signalThreadProcessingStarted,
            this, &SfGuiFilterPipeCtrl::slotThreadProcessingStarted);

    theGBAll->setEnabled(true);
    theGBPreset->setEnabled(true);
    // Fills the combo with "Current" first, so it starts on index 0.
    updatePresetList();
}

void SfGuiFilterPipeCtrl::setUndoStack(QUndoStack* aStack)
{
    theUndoStack = aStack;
    // The editor gets the same stack, so its own edits and this panel's commands share one
    // history.
    filterPipe()->theUndoStack = aStack;
}

SfGuiFilterPipe* SfGuiFilterPipeCtrl::filterPipe() const
{
    // The static_cast holds because the constructor stored an SfGuiFilterPipe in theTBFilters.
    return static_cast<SfGuiFilterPipe*>(theTBFilters);
}

// --- preview ------------------------------------------------------------------------------------

void SfGuiFilterPipeCtrl::slotPreviewSettingsChanged()
{
    // theColorUpdating is set while the kernel's colour is copied into the button, whose
    // colorChanged would otherwise push a command that repeats the kernel's state.
    if (theColorUpdating || !theUndoStack)
        return;
    // Off is the fallback when neither of the other two exclusive buttons is checked.
    PreviewStyle style = PreviewPlain;
    if (theRBPreviewOn->isChecked())
        style = PreviewSegmented;
    else if (theRBPreviewOvr->isChecked())
        style = PreviewOverlay;
    // The command's own notification comes back while it is pushed; the buttons already show it.
    thePushing = true;
    // Example: clicking Overlay with a red button pushes (PreviewOverlay, red); the kernel's
    // notification during the push finds thePushing set and returns.
    theUndoStack->push(new CmdChangePreviewSettings(style, theCPOvrColor->currentColor()));
    thePushing = false;
}

void SfGuiFilterPipeCtrl::slotPreviewSettingsChangedInKernel(PreviewStyle aStyle, const QColor& aColor)
{
    if (thePushing)
        return;
    // Checking one button of the exclusive group unchecks the others; checking from code does
    // not emit the group's click.
    if (aStyle == PreviewSegmented)
        theRBPreviewOn->setChecked(true);
    else if (aStyle == PreviewOverlay)
        theRBPreviewOvr->setChecked(true);
    else
        theRBPreviewOff->setChecked(true);
    // Setting the colour emits colorChanged, which reaches slotPreviewSettingsChanged; the flag
    // makes that slot return.
    theColorUpdating = true;
    theCPOvrColor->setCurrentColor(aColor);
    theColorUpdating = false;
}

void SfGuiFilterPipeCtrl::slotThreadProcessingStarted(int anOn)
{
    // Only the window colour of the frame's palette changes: amber while anOn is non-zero,
    // otherwise the panel's own active window colour.
    QPalette palette = theFrLed->palette();
    palette.setColor(QPalette::Window,
                     anOn ? QColor(255, 180, 0) : this->palette().color(QPalette::Active, QPalette::Window));
    theFrLed->setPalette(palette);
    // Without auto-fill the frame would not paint the window colour.
    theFrLed->setAutoFillBackground(true);
}

// --- "Current" ----------------------------------------------------------------------------------

void SfGuiFilterPipeCtrl::slotMediaLoadedInKernel()
{
    // Loading media enables the preset group again; the chain itself is not touched here.
    theGBPreset->setEnabled(true);
}

void SfGuiFilterPipeCtrl::selectCurrent()
{
    // The blocker keeps the combo's signals quiet while the index changes.
    const QSignalBlocker blocker(theCBPreset);
    // findText gives -1 if "Current" is missing, which leaves the combo with no selection.
    theCBPreset->setCurrentIndex(theCBPreset->findText(tr("Current")));
}

void SfGuiFilterPipeCtrl::slotFilterPosChangedInKernel()
{
    // While a preset is being loaded, its own removals and inserts do not count as a departure
    // from it.
    if (!thePushing)
        selectCurrent();
}

void SfGuiFilterPipeCtrl::slotObjectChangedInKernel(int aType, int, const VnKernelObjectData*)
{
    // Already on "Current" means there is nothing to change; only aType is used, the index and the
    // data are ignored.
    if (thePushing || theCBPreset->currentText() == tr("Current"))
        return;
    // Only a change of a filter leaves the chain different from the preset.
    if (VnSFKernelData::getInstance()->getFilterManipulator(aType))
        selectCurrent();
}

// --- presets ------------------------------------------------------------------------------------

void SfGuiFilterPipeCtrl::updatePresetList()
{
    // Index 0 is always "Current"; preset names follow in directory order, because QDir::Unsorted
    // is asked for.
    theCBPreset->clear();
    theCBPreset->addItem(tr("Current"));
    // Listed by complete base name: a preset "a.b.fset" is "a.b", and loads from that file again.
    // Case-sensitive, so that a file the list shows is one the load opens.
    const QDir folder(SfFilterPreset::folder());
    const QFileInfoList files = folder.entryInfoList({QStringLiteral("*.") + SfFilterPreset::theExtension},
                                                     QDir::Files | QDir::CaseSensitive, QDir::Unsorted);
    for (const QFileInfo& file : files)
        theCBPreset->addItem(file.completeBaseName());
}

void SfGuiFilterPipeCtrl::presetLoadFailed(const QString& aText, int anIndex)
{
    VnPrompt::get()->message(QMessageBox::Warning, this, tr("Load failed"), aText, QMessageBox::Ok);
    const QSignalBlocker blocker(theCBPreset);
    // Only the list entry goes; the next updatePresetList lists the file again.
    theCBPreset->removeItem(anIndex);
    theCBPreset->setCurrentIndex(theCBPreset->findText(tr("Current")));
}

void SfGuiFilterPipeCtrl::slotPresetSelected(int anIndex)
{
    const QString name = theCBPreset->itemText(anIndex);
    // Selecting "Current", or having no undo stack, loads nothing.
    if (name == tr("Current") || !theUndoStack)
        return;
    // The path is rebuilt from the listed name plus the extension, the reverse of the complete
    // base name updatePresetList shows.
    QFile file(
        QFileInfo(SfFilterPreset::folder() + QLatin1Char('/') + name + QLatin1Char('.') + SfFilterPreset::theExtension)
            .absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        reportError(QStringLiteral("slotPresetSelected()"), QStringLiteral("File open error."));
        presetLoadFailed(tr("File open error"), anIndex);
        return;
    }
    // The size is known before anything is read: a huge file is no preset.
    if (file.size() > SfFilterPreset::kMaxBytes) {
        presetLoadFailed(tr("Invalid file"), anIndex);
        return;
    }
    // Reads at most one byte more than the limit, so a file that grew after the size check cannot
    // make this read unbounded.
    const QByteArray bytes = file.read(SfFilterPreset::kMaxBytes + 1);
    // A read error is shown to the user as an open error too.
    if (file.error() != QFileDevice::NoError) {
        reportError(QStringLiteral("slotPresetSelected()"), QStringLiteral("File open error."));
        presetLoadFailed(tr("File open error"), anIndex);
        return;
    }
    QDomDocument document;
    QList<SfFilterPreset::Entry> filters;
    // The whole preset is parsed before the chain is touched, so a bad file leaves the current
    // chain unchanged.
    if (!SfFilterPreset::read(bytes, document, filters)) {
        presetLoadFailed(tr("Invalid file"), anIndex);
        return;
    }

    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    VnImageFilterPipe* pipe = kernel->getImageFilterPipe();
    SfGuiFilterPipe* editor = filterPipe();
    // From here every removal and creation goes into one macro, a single undo step, and thePushing
    // keeps the kernel's echoes from selecting "Current".
    thePushing = true;
    theUndoStack->beginMacro(tr("Change filter set"));
    // pages is counted once; each pass reads page 0, whatever the previous removal left at the
    // front.
    const int pages = editor->count();
    for (int i = 0; i < pages; ++i) {
        // A page that is not a filter page, or has no manipulator, is skipped by that pass.
        if (auto* page = qobject_cast<SfGuiImageFilter*>(editor->widget(0)); page && page->getManipulator())
            page->getManipulator()->removeFilter(page);
    }
    // Filters still in the pipe are logged and then removed straight from it, always taking the
    // one at position 0.
    const int left = pipe->getFilterCount();
    if (left != 0) {
        reportError(QStringLiteral("slotPresetSelected()"), QStringLiteral("Not all filters removed!!!"));
        for (int i = 0; i < left; ++i)
            pipe->removeFilter(pipe->getFilter(0));
    }
    // Filters are created in file order from their XML elements.
    for (const SfFilterPreset::Entry& filter : std::as_const(filters))
        kernel->createObjectDataFromXML(filter.theType, filter.theElement, nullptr);
    // endMacro always follows beginMacro, even for a preset with no filters, in which case the
    // step only empties the chain.
    theUndoStack->endMacro();
    thePushing = false;
}

QString SfGuiFilterPipeCtrl::askSaveName()
{
    VnPrompt* prompt = VnPrompt::get();
    for (;;) {
        // The dialog opens in the presets folder with only the extension filled in as the name.
        QString name =
            prompt->saveFileName(this, tr("Save filter preset"), SfFilterPreset::folder() + QStringLiteral("/.fset"),
                                 tr("Filter preset file (*.fset)"));
        // An empty name means the dialog was cancelled.
        if (name.isEmpty())
            return QString();
        const QFileInfo info(name);
        // A name with no dot gets the extension appended in the same folder, so "look" becomes
        // "look." plus theExtension.
        if (info.completeSuffix().isEmpty()) {
            name = info.path() + QLatin1Char('/') + info.baseName() + QLatin1Char('.') + SfFilterPreset::theExtension;
        } else if (info.completeSuffix() != SfFilterPreset::theExtension) {
            if (prompt->message(QMessageBox::Warning, this, tr("Save failed"),
                                tr("Unknown file extension. Cannot save preset file."),
                                QMessageBox::Retry | QMessageBox::Abort) == QMessageBox::Retry)
                continue;
            return QString();
        }
        // The existence check runs on the final name, after the extension was added; declining to
        // overwrite opens the dialog again.
        if (QFile::exists(name) &&
            prompt->message(QMessageBox::Warning, this, tr("Save"), tr("File exists. Overwrite?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            continue;
        // Returned absolute, which slotPresetSave compares with the presets folder.
        return QFileInfo(name).absoluteFilePath();
    }
}

void SfGuiFilterPipeCtrl::slotPresetSave()
{
    // The dialog opens in the presets folder, which the first save makes.
    QDir().mkpath(SfFilterPreset::folder());
    const QString path = askSaveName();
    if (path.isEmpty())
        return;
    // A failed save leaves an old preset of that name as it was, and the user is told.
    QString why;
    // VnSafeFile::write fills why on failure; the text goes both to the log and to the user.
    if (!VnSafeFile::write(path, SfFilterPreset::toBytes(SfFilterPreset::build()), why)) {
        reportError(QStringLiteral("slotPresetSave()"), QStringLiteral("File write error. ") + why);
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Save failed"),
                                 tr("Cannot save preset file.") + QLatin1Char('\n') + why);
        return;
    }
    // The list is rebuilt so that a new preset appears, then the saved one is selected with
    // signals blocked, so it is not loaded again.
    updatePresetList();
    const QSignalBlocker blocker(theCBPreset);
    // Only a preset in the presets folder is in the list; one saved elsewhere leaves "Current".
    const QFileInfo saved(path);
    // Compares the saved file's folder with the presets folder through QFileInfo, so a file saved
    // anywhere else is not looked up.
    const bool listed = QFileInfo(saved.absolutePath()) == QFileInfo(SfFilterPreset::folder());
    const int entry = listed ? theCBPreset->findText(saved.completeBaseName()) : -1;
    // Example: saving "warm" plus the extension into the presets folder selects "warm"; saving
    // into another folder selects "Current".
    theCBPreset->setCurrentIndex(entry >= 0 ? entry : theCBPreset->findText(tr("Current")));
}
