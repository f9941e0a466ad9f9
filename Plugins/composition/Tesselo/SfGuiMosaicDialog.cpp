/*
 * Runs the mosaic dialog. The user picks image files into a sorted list; a preview thread loads
 * their thumbnails and the selected file's preview; a mosaic thread composes the list into one
 * picture. Every result comes back as a FrameTransferEvent, and customEvent dispatches on the
 * record's tag: the dialog's two tags for thumbnails and file previews, the mosaic maker's tags
 * for progress, pass boundaries and failures. The widgets push their settings straight into the
 * mosaic maker, and each update reads its preview back to refresh the picture, the crop frame and
 * the size label. Both threads share one load lock.
 */
#include "SfGuiMosaicDialog.h"

#include "FrameData.h"
#include "SfMosaicMaker.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnThreadHandOff.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>

#include <memory>

namespace {

// These tags share one switch with the mosaic maker's tags in customEvent, so no two may be equal.
constexpr int mosaicDialogThumbnailTag = 0;
constexpr int mosaicDialogFileTag = 1;
const QSize mosaicDialogThumbnailSize(64, 48);
const QSize mosaicDialogPreviewSize(SfMosaicMaker::kPreviewWidth, SfMosaicMaker::kPreviewHeight);

// A black picture with aText in white, inside aRect.
QImage mosaicDialogTextPicture(const QSize& aSize, const QRect& aRect, int aFlags, const QString& aText)
{
    // Filled black first, so the areas the text does not cover stay black.
    QImage picture(aSize, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.drawText(aRect, aFlags, aText);
    return picture;
}

QImage mosaicDialogWaitPicture(const QSize& aSize)
{
    // The text starts 10 pixels in from the top-left corner; the rectangle is as large as the
    // picture, so text running past the right or bottom edge is cut off.
    return mosaicDialogTextPicture(aSize, QRect(QPoint(10, 10), aSize), Qt::AlignLeft | Qt::AlignTop,
                                   QCoreApplication::translate("SfGuiMosaicDialog", "Wait..."));
}

} // namespace

SfGuiMosaicDialog::ImageItem::ImageItem(QTreeWidget* aList, const QFileInfo& aFileInfo, int anId)
    : QTreeWidgetItem(aList, QStringList{aFileInfo.fileName()}), theFileInfo(aFileInfo), theId(anId)
{
    // The wait picture stays until the thumbnail for anId arrives; customEvent finds the item
    // again by that id.
    setIcon(0, QPixmap::fromImage(mosaicDialogWaitPicture(mosaicDialogThumbnailSize)));
}

SfGuiMosaicDialog::SfGuiMosaicDialog(QWidget* aParent, const char* aName, bool aModal, Qt::WindowFlags aFlags,
                                     SfPreviewMaker::Loader aLoader)
    : QDialog(aParent, aFlags)
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setModal(aModal);
    setupUi(this);
    theLastDirectory = VnAppSettings::theLastImageDirectory;
    theLvImages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    theLvImages->viewport()->setUpdatesEnabled(true);
    // The list's sorted order is the order requestMosaic sends the files in.
    theLvImages->setSortingEnabled(true);
    theLvImages->sortByColumn(0, Qt::AscendingOrder);

    connect(thePbAdd, &QPushButton::clicked, this, &SfGuiMosaicDialog::slotAddImages);
    connect(thePbRemove, &QPushButton::clicked, this, &SfGuiMosaicDialog::slotRemoveImages);
    connect(theLvImages, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* aCurrent) { slotImageSelected(aCurrent); });
    connect(theRBReverse, &QRadioButton::toggled, this, &SfGuiMosaicDialog::slotReverseList);
    connect(theChBPreviewMosaic, &QCheckBox::toggled, this, &SfGuiMosaicDialog::slotMosaicToggled);
    connect(theOrderGB, &QGroupBox::toggled, this, &SfGuiMosaicDialog::slotOrderToggled);
    connect(theColumnsSB, &QSpinBox::valueChanged, this, &SfGuiMosaicDialog::slotOrderColumns);
    connect(theRowsSB, &QSpinBox::valueChanged, this, &SfGuiMosaicDialog::slotOrderRows);
    connect(theZScanRB, &QRadioButton::toggled, this, &SfGuiMosaicDialog::slotZScan);
    connect(theSScanRB, &QRadioButton::toggled, this, &SfGuiMosaicDialog::slotSScan);
    connect(theOverlapSB, &QSpinBox::valueChanged, this, &SfGuiMosaicDialog::slotOverlap);
    connect(thePreparePB, &QPushButton::clicked, this, &SfGuiMosaicDialog::slotStartPrepare);
    connect(theResizeSB, &QSpinBox::valueChanged, this, &SfGuiMosaicDialog::slotScale);
    connect(theResizeGB, &QGroupBox::toggled, this, &SfGuiMosaicDialog::slotScaleSet);
    for (QSpinBox* crop : {theULXSB, theULYSB, theBRXSB, theBRYSB})
        connect(crop, &QSpinBox::valueChanged, this, &SfGuiMosaicDialog::slotCrop);
    connect(theCropGB, &QGroupBox::toggled, this, &SfGuiMosaicDialog::slotCropSet);

    // Both threads get the same loader and the same lock, so the document loader is fetched here,
    // on the GUI thread, only once.
    if (!aLoader)
        aLoader = SfPreviewMaker::documentLoader();
    thePreviewMaker = new SfPreviewMaker(this, &theLoadLock, aLoader);
    theMosaicMaker = new SfMosaicMaker(this, &theLoadLock, aLoader);
    thePreviewMaker->start(QThread::InheritPriority);
    theMosaicMaker->start(QThread::InheritPriority);
    // The preview starts empty, with its background filled.
    clearPreview();
}

SfGuiMosaicDialog::~SfGuiMosaicDialog()
{
    stopThreads();
}

void SfGuiMosaicDialog::stopThreads()
{
    // wait(1) succeeds only once run has returned, so stopMaker is repeated until then; each call
    // adds another wake-up permit.
    while (!thePreviewMaker->wait(1))
        thePreviewMaker->stopMaker();
    // Matches the handedOff call the thread makes as its run ends, before the object is deleted.
    VnThreadHandOff::received(thePreviewMaker);
    delete std::exchange(thePreviewMaker, nullptr);
    // Closing does not wait for a whole pass: it is broken off.
    while (!theMosaicMaker->wait(1)) {
        theMosaicMaker->breakMaker();
        theMosaicMaker->stopMaker();
    }
    VnThreadHandOff::received(theMosaicMaker);
    delete std::exchange(theMosaicMaker, nullptr);
}

// --- pictures -------------------------------------------------------------------------------------

void SfGuiMosaicDialog::clearPreview()
{
    thePlPreview->setAutoFillBackground(true);
    thePlPreview->setPixmap(QPixmap());
}

void SfGuiMosaicDialog::showPreview(const QImage& anImage)
{
    thePlPreview->setPixmap(QPixmap::fromImage(anImage));
}

void SfGuiMosaicDialog::showWaitPreview()
{
    showPreview(mosaicDialogWaitPicture(mosaicDialogPreviewSize));
}

void SfGuiMosaicDialog::showPreviewText(const QString& aText)
{
    showPreview(mosaicDialogTextPicture(mosaicDialogPreviewSize, QRect(QPoint(10, 0), QPoint(309, 229)),
                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, aText));
}

void SfGuiMosaicDialog::setSizeLabel(int aWidth, int aHeight)
{
    // Both zero leave the label blank; updateSizeLabel passes that when there is no mosaic.
    theResizeLB->setText(aWidth == 0 && aHeight == 0 ? QString() : tr("%1 x %2").arg(aWidth).arg(aHeight));
}

void SfGuiMosaicDialog::updateSizeLabel()
{
    // The scale settings go to the mosaic maker before anything is checked, so accept later scales
    // with the values shown here.
    theMosaicMaker->setUseResize(theResizeGB->isChecked());
    theMosaicMaker->setResize(theResizeSB->value());
    // With scaling off the size counts as 100 percent.
    const int v = theResizeGB->isChecked() ? theResizeSB->value() : 100;
    if (!theMosaicMaker->checkMosaicImage()) {
        setSizeLabel(0, 0);
        return;
    }
    // For example, a 2000 x 1500 mosaic at 50 percent gives 1000 x 750; cropping 10 percent from
    // the left and 10 from the right then leaves a width of 800.
    float w = float(double(theMosaicMaker->getMosaicImageWidth() * v) / 100.0);
    float h = float(double(theMosaicMaker->getMosaicImageHeight() * v) / 100.0);
    if (theCropGB->isChecked()) {
        // The crop values are percentages taken from each edge, so the kept share is what remains
        // of 100.
        w *= float(100 - theBRXSB->value() - theULXSB->value()) / 100.0f;
        h *= float(100 - theULYSB->value() - theBRYSB->value()) / 100.0f;
    }
    // Truncated toward zero, like the crop frame in updatePreview.
    setSizeLabel(int(w), int(h));
}

void SfGuiMosaicDialog::updatePreview()
{
    // The crop settings are pushed before the preview is fetched; the returned preview is freed
    // here when this method ends.
    theMosaicMaker->setUseImageCrop(theCropGB->isChecked());
    theMosaicMaker->setCropUpperLeftX(theULXSB->value());
    theMosaicMaker->setCropUpperLeftY(theULYSB->value());
    theMosaicMaker->setCropBottomRightX(theBRXSB->value());
    theMosaicMaker->setCropBottomRightY(theBRYSB->value());
    std::unique_ptr<VnImage> preview(theMosaicMaker->getMosaicPreviewImage());
    // Without a preview the label is still refreshed, which blanks it when the mosaic maker has no
    // mosaic.
    if (!preview || preview->isNull()) {
        clearPreview();
        updateSizeLabel();
        return;
    }
    QImage picture = preview->getQImage().convertToFormat(QImage::Format_RGB32);
    if (theCropGB->isChecked()) {
        // The frame follows the crop on the 320 x 240 preview.
        const int left = int(float(theULXSB->value()) * 3.2f), top = int(float(theULYSB->value()) * 2.4f);
        // The factors just under 3.2 and 2.4, and the minus one, keep the far edges inside the
        // picture; BRX 10 gives right int(90 x 3.19) - 1 = 286.
        const int right = int(float(100 - theBRXSB->value()) * 3.19f) - 1;
        const int bottom = int(float(100 - theBRYSB->value()) * 2.39f) - 1;
        QPainter painter(&picture);
        painter.setPen(Qt::white);
        painter.drawLine(left, top, right, top);
        painter.drawLine(right, top, right, bottom);
        painter.drawLine(right, bottom, left, bottom);
        painter.drawLine(left, bottom, left, top);
    }
    showPreview(picture);
    updateSizeLabel();
}

// --- buttons --------------------------------------------------------------------------------------

void SfGuiMosaicDialog::disableButtons()
{
    thePbOk->setEnabled(false);
    thePreparePB->setEnabled(false);
    updatePreview();
    // The new button states and preview are painted before the caller goes on.
    QCoreApplication::processEvents();
}

void SfGuiMosaicDialog::enableButtons()
{
    thePbOk->setEnabled(true);
    thePreparePB->setEnabled(true);
    updatePreview();
    QCoreApplication::processEvents();
}

void SfGuiMosaicDialog::updateButtons()
{
    std::unique_ptr<VnImage> preview(theMosaicMaker->getMosaicPreviewImage());
    // OK is allowed only while the mosaic maker has a preview to deliver.
    thePbOk->setEnabled(preview != nullptr);
    // Prepare needs at least one file in the list.
    thePreparePB->setEnabled(theLvImages->topLevelItemCount() > 0);
    updatePreview();
    QCoreApplication::processEvents();
}

void SfGuiMosaicDialog::updateButtonsForEmptyList()
{
    std::unique_ptr<VnImage> preview(theMosaicMaker->getMosaicPreviewImage());
    thePbOk->setEnabled(preview != nullptr);
    thePreparePB->setEnabled(false);
    updatePreview();
    QCoreApplication::processEvents();
}

// --- slots ----------------------------------------------------------------------------------------

void SfGuiMosaicDialog::show()
{
    // The buttons stay off until a pass or a list change enables them.
    disableButtons();
    QDialog::show();
}

void SfGuiMosaicDialog::accept()
{
    // Replacing an unsaved document needs the user's Yes; any other answer keeps the dialog open.
    if (!VnSFKernelData::getInstance()->isSavedState() &&
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"),
                                 tr("Current image hasn't been saved. Create new anyway?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // A running pass is waited for while events are still served, so its progress and done events
    // keep arriving.
    while (theMosaicMaker->isProcessing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Then both threads are asked to break, and the GUI thread yields until neither reports a load
    // in progress.
    while (thePreviewMaker->isProcessing()) {
        thePreviewMaker->breakMaker();
        QThread::yieldCurrentThread();
    }
    while (theMosaicMaker->isProcessing()) {
        theMosaicMaker->breakMaker();
        QThread::yieldCurrentThread();
    }
    // Hidden first; the crop, the scaling and the hand-over below may take a while.
    hide();
    // Crop and scale use the settings that updatePreview and updateSizeLabel pushed into the
    // mosaic maker.
    theMosaicMaker->cropResultImage();
    theMosaicMaker->scaleResultImage();
    // Only a copy goes to the document as the new photo, so clearData below does not touch it.
    if (VnImage* copy = theMosaicMaker->getMosaicImageCopy())
        VnPhotoEditor::getInstance()->setCapturedPhoto(copy, 1.0, tr("Mosaic composition"));
    // The list, the preview, the mosaic data and the progress bar are all reset before the dialog
    // closes.
    theLvImages->clear();
    clearPreview();
    theMosaicMaker->clearData();
    thePbarPreview->setValue(0);
    QDialog::accept();
}

void SfGuiMosaicDialog::reject()
{
    while (thePreviewMaker->isProcessing()) {
        thePreviewMaker->breakMaker();
        QThread::yieldCurrentThread();
    }
    // The first Cancel during a pass only stops it; the next one closes.
    bool passRunning = false;
    if (theMosaicMaker->isProcessing()) {
        passRunning = true;
        while (theMosaicMaker->isProcessing()) {
            theMosaicMaker->breakMaker();
            QThread::yieldCurrentThread();
        }
    }
    // Events the threads have already posted are delivered before the list and the data are
    // cleared.
    QCoreApplication::processEvents();
    theLvImages->clear();
    clearPreview();
    thePbarPreview->setValue(0);
    theMosaicMaker->clearData();
    // A Cancel that broke off a pass keeps the dialog open, now emptied.
    if (!passRunning)
        QDialog::reject();
}

void SfGuiMosaicDialog::slotAddImages()
{
    const QStringList files = VnPrompt::get()->openFileNames(
        this, tr("Choose images"), theLastDirectory,
        tr("Images (*.jpg *.jp2 *.tif *.tiff *.png *.bmp *.exr *.hdr *.jpeg *.mng *.pbm *.pcd *.pcx *.pct *.pict "
           "*.pic *.ppm *.psd *.ras *.raw *.cr2 *.sgi *.rgb *.tga *.targa)"));
    if (files.isEmpty()) {
        updateButtonsForEmptyList();
        return;
    }
    for (const QString& path : files) {
        // Every chosen file sets the last directory, so it ends as the folder of the last file.
        const QFileInfo info(QDir::toNativeSeparators(path));
        theLastDirectory = info.absolutePath();
        // theItemCounter only grows, so an id stays unique even after items are removed.
        new ImageItem(theLvImages, info, theItemCounter++);
    }
    QCoreApplication::processEvents();
    // Every item in the list, old and new, is queued under its id without replacing; the preview
    // thread serves the last queued first.
    for (int i = 0; i < theLvImages->topLevelItemCount(); ++i) {
        const auto* item = static_cast<ImageItem*>(theLvImages->topLevelItem(i));
        thePreviewMaker->putFileForPreview(item->theFileInfo, mosaicDialogThumbnailSize, item->theId,
                                           mosaicDialogThumbnailTag, false);
    }
    updateButtons();
}

void SfGuiMosaicDialog::slotRemoveImages()
{
    // Deleting a tree item also takes it out of the list.
    qDeleteAll(theLvImages->selectedItems());
    if (theLvImages->topLevelItemCount() > 0) {
        updateButtons();
        return;
    }
    clearPreview();
    theMosaicMaker->clearData();
    thePbarPreview->setValue(0);
    // The list is empty now, so Prepare stays off.
    updateButtonsForEmptyList();
}

void SfGuiMosaicDialog::slotImageSelected(QTreeWidgetItem* anItem)
{
    // While the mosaic preview is shown, selecting a file does not replace it.
    if (theChBPreviewMosaic->isChecked())
        return;
    if (!anItem) {
        clearPreview();
        return;
    }
    showWaitPreview();
    const auto* item = static_cast<ImageItem*>(anItem);
    // Replacing drops the thumbnail-free file previews still queued, so only the latest selection
    // loads; a load already running still arrives and is shown.
    thePreviewMaker->putFileForPreview(item->theFileInfo, mosaicDialogPreviewSize, item->theId, mosaicDialogFileTag,
                                       true);
}

void SfGuiMosaicDialog::slotUpdateList()
{
    theLvImages->viewport()->update();
}

void SfGuiMosaicDialog::slotReverseList(bool aReverse)
{
    // Sorting the list also reverses the order in which requestMosaic later sends the files.
    theLvImages->sortItems(0, aReverse ? Qt::DescendingOrder : Qt::AscendingOrder);
    slotUpdateList();
    updateButtons();
}

void SfGuiMosaicDialog::slotMosaicToggled(bool aToggled)
{
    if (!aToggled) {
        // Turning the mosaic preview off returns to the selected file's preview.
        slotImageSelected(theLvImages->currentItem());
        return;
    }
    // During a pass the wait picture stands in until progress events bring pictures.
    if (theMosaicMaker->isProcessing()) {
        showWaitPreview();
        return;
    }
    std::unique_ptr<VnImage> preview(theMosaicMaker->getMosaicPreviewImage());
    if (preview && !preview->isNull())
        showPreview(preview->getQImage());
    else
        clearPreview();
}

void SfGuiMosaicDialog::slotMosaicParamsChanged()
{
}

void SfGuiMosaicDialog::slotOrderToggled(bool aValue)
{
    theMosaicMaker->setUseImagesInOrder(aValue);
    updateButtons();
}

void SfGuiMosaicDialog::slotOrderColumns(int aValue)
{
    theMosaicMaker->setImagesCols(aValue);
    updateButtons();
}

void SfGuiMosaicDialog::slotOrderRows(int aValue)
{
    theMosaicMaker->setImagesRows(aValue);
    updateButtons();
}

void SfGuiMosaicDialog::slotZScan(bool aValue)
{
    theMosaicMaker->setZScan(aValue);
    updateButtons();
}

void SfGuiMosaicDialog::slotSScan(bool aValue)
{
    theMosaicMaker->setSScan(aValue);
    updateButtons();
}

void SfGuiMosaicDialog::slotOverlap(int aValue)
{
    // The overlap spin box's value goes to setWidthPattertn as it stands.
    theMosaicMaker->setWidthPattertn(aValue);
    updateButtons();
}

void SfGuiMosaicDialog::slotStartPrepare()
{
    disableButtons();
    // The disabled buttons are painted before the request is queued.
    QCoreApplication::processEvents();
    requestMosaic();
}

void SfGuiMosaicDialog::slotScale(int)
{
    updateSizeLabel();
}

void SfGuiMosaicDialog::slotScaleSet(bool)
{
    updateSizeLabel();
}

void SfGuiMosaicDialog::slotCrop(int)
{
    updatePreview();
}

void SfGuiMosaicDialog::slotCropSet(bool)
{
    updatePreview();
}

void SfGuiMosaicDialog::requestMosaic()
{
    // Without the filled background, progress pictures replace each other without a flash.
    thePlPreview->setAutoFillBackground(false);
    QStringList paths;
    for (int i = 0; i < theLvImages->topLevelItemCount(); ++i)
        paths << static_cast<ImageItem*>(theLvImages->topLevelItem(i))->theFileInfo.absoluteFilePath();
    const int count = int(paths.size());
    // In grid order there is one step per file; otherwise one step per pair, so 5 files give 4 x 5
    // / 2 = 10 steps. A later merge-range event replaces this range.
    thePbarPreview->setRange(0, theOrderGB->isChecked() ? count : (count - 1) * count / 2);
    // An empty list sends nothing, so no pass and no events follow.
    if (!paths.isEmpty())
        theMosaicMaker->putFilesForMosaic(paths);
}

// --- the threads' results -------------------------------------------------------------------------

SfGuiMosaicDialog::ImageItem* SfGuiMosaicDialog::itemOf(int anId) const
{
    // Linear search by id; null when the item was removed while its thumbnail was loading.
    for (int i = 0; i < theLvImages->topLevelItemCount(); ++i) {
        auto* item = static_cast<ImageItem*>(theLvImages->topLevelItem(i));
        if (item->theId == anId)
            return item;
    }
    return nullptr;
}

void SfGuiMosaicDialog::customEvent(QEvent* anEvent)
{
    // Other event types are left alone and never marked as received.
    if (anEvent->type() != VnKernelEvents::FrameTransfer)
        return;
    // Marked as received before anything else, so every return below counts as handled.
    VnThreadHandOff::received(anEvent);
    auto* transfer = static_cast<FrameTransferEvent*>(anEvent);
    const FrameData* data = transfer->data();
    if (!data)
        return;
    // Every picture that arrives is the dialog's, whatever becomes of it.
    const std::unique_ptr<VnImage> image(transfer->takeImage());
    // A missing or empty picture still lets the progress and range cases below run.
    const bool hasPicture = image && !image->isNull();
    switch (data->theFlag) {
    case mosaicDialogThumbnailTag:
        // The item may have been removed while its thumbnail was on its way.
        if (ImageItem* item = itemOf(int(data->theFrame)); item && hasPicture) {
            item->setIcon(0, QPixmap::fromImage(image->getQImage()));
            theLvImages->viewport()->update();
        }
        break;
    case mosaicDialogFileTag:
        // A file preview arriving after the mosaic preview was turned on is dropped.
        if (!theChBPreviewMosaic->isChecked() && hasPicture)
            showPreview(image->getQImage());
        break;
    case SfMosaicMaker::TagProgress:
        if (theChBPreviewMosaic->isChecked() && hasPicture)
            showPreview(image->getQImage());
        // The bar is set one above the record's frame number.
        thePbarPreview->setValue(int(data->theFrame + 1));
        break;
    case SfMosaicMaker::TagMergeRange:
        // The maker's own count of merge steps replaces the range set in requestMosaic.
        thePbarPreview->setRange(0, int(data->theFrame));
        break;
    case SfMosaicMaker::TagPassStart:
        clearPreview();
        break;
    case SfMosaicMaker::TagPassDone:
        // Enabling the buttons also refreshes the preview and the size label.
        enableButtons();
        break;
    case SfMosaicMaker::TagNoGrid:
        updateButtons();
        break;
    case SfMosaicMaker::TagFailure:
        // The failure code comes in the frame field; the overlap is read from the spin box as it
        // is now.
        showPreviewText(failureText(int(data->theFrame), theOverlapSB->value()));
        break;
    default:
        break;
    }
}

QString SfGuiMosaicDialog::failureText(int aCode, int anOverlap)
{
    // Every failure text starts with this heading; codes not listed below get nothing else.
    QString text = tr("\n   Mosaic creation failed\n\n");
    const QString overlap = QString::number(anOverlap);
    // Each line is translated in the dialog's context, where QT_TR_NOOP marked it, and only the
    // exact text "%1" becomes the overlap, so lines such as the one with "10%" pass unchanged.
    const auto lines = [&](std::initializer_list<const char*> aLines) {
        for (const char* line : aLines)
            text += QCoreApplication::translate("SfGuiMosaicDialog", line).replace(QLatin1String("%1"), overlap);
    };
    switch (aCode) {
    // Free layout found no grid: overlap, overlap parameter and file count are the suggested
    // causes.
    case SfMosaicMaker::FreeNoGrid:
        lines({QT_TR_NOOP("   Possible reasons are:\n"), QT_TR_NOOP("   1. Images do not overlap.\n"),
               QT_TR_NOOP("      Make sure there is an overlap between\n"),
               QT_TR_NOOP("      adjacent images. Optimal overlap should be\n"),
               QT_TR_NOOP("      about 10% of image's width or height\n"),
               QT_TR_NOOP("   2. Some images have the overlap smaller than %1 %\n"),
               QT_TR_NOOP("      Change the overlap parameter to the correct value\n"),
               QT_TR_NOOP("   3. Number of images is incorrect.\n"),
               QT_TR_NOOP("      Make sure the list contains all needed tiles.\n")});
        break;
    case SfMosaicMaker::FreeLoadFailed:
    // Both layouts report load failures with the same text.
    case SfMosaicMaker::GridLoadFailed:
        lines({QT_TR_NOOP("   Possible reason is:\n"), QT_TR_NOOP("   1. File error(s) while loading images.\n"),
               QT_TR_NOOP("      Make sure the list contains all needed tiles.\n")});
        break;
    // A grid match failure lists the most causes, adding the scan order and the rows and columns.
    case SfMosaicMaker::GridNoMatch:
        lines({QT_TR_NOOP("   Possible reasons are:\n"), QT_TR_NOOP("   1. Images do not overlap.\n"),
               QT_TR_NOOP("      Make sure there is an overlap between\n"),
               QT_TR_NOOP("      adjacent images. Optimal overlap should be\n"),
               QT_TR_NOOP("      about 10% of image's width or height\n"),
               QT_TR_NOOP("   2. Some images have the overlap smaller than %1 %\n"),
               QT_TR_NOOP("      Decrease the overlap parameter.\n"),
               QT_TR_NOOP("   3. Number of images is incorrect.\n"),
               QT_TR_NOOP("      Make sure the list contains all needed tiles.\n"),
               QT_TR_NOOP("   4. Images are in the wrong order\n"),
               QT_TR_NOOP("      Check if the right order (Z-scan or S-scan) is used.\n"),
               QT_TR_NOOP("   5. The product of rows and colums\n"),
               QT_TR_NOOP("      doesn't match the number of images.\n"),
               QT_TR_NOOP("      Check the number of rows and columns.\n")});
        break;
    case SfMosaicMaker::GridOneByOne:
        lines({QT_TR_NOOP("   Possible reason is:\n"), QT_TR_NOOP("   1. The dimension 1x1 makes no sense.\n"),
               QT_TR_NOOP("      Change number of rows and columns.\n")});
        break;
    case SfMosaicMaker::GridTooFewFiles:
    // Too few files and an empty grid share the rows-and-columns text.
    case SfMosaicMaker::GridEmpty:
        lines({QT_TR_NOOP("   Possible reason is:\n"), QT_TR_NOOP("   1. The product of rows and colums\n"),
               QT_TR_NOOP("      doesn't match the number of images.\n"),
               QT_TR_NOOP("      Check the number of rows and columns.\n")});
        break;
    default:
        break;
    }
    return text;
}
