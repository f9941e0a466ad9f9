/*
 * Implements the extended-focus dialog: the file list, the preview label and the full-size run.
 * Adding, removing or reordering files, or releasing a slider, asks the composition worker for a
 * new 320 x 240 pass through requestEdf, and adding files also asks the preview thread for 64 x 48
 * thumbnails. Both threads answer with FrameTransfer events, which customEvent sorts by the
 * record's flag: 0 and 1 come from the preview thread and 2 to 4 from the worker. OK breaks both
 * threads, runs a full-size pass behind a progress dialog and hands the result to the photo
 * editor; OK and Cancel both empty the list and free the composition.
 */
#include "SfGuiEDFDialog.h"

#include "FrameData.h"
#include "SfEdfMaker.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QPainter>
#include <QProgressDialog>

#include <memory>

namespace {

// A positive size, so the worker scales every file to it rather than keeping each file's own size.
const QSize kEdfPreviewSize(320, 240);
const QSize kEdfThumbnailSize(64, 48);

enum EdfPreviewKind
{
    // The flags 0 and 1 tell the preview thread's replies apart and stay below the worker's kinds
    // 2 to 4, so one switch in customEvent sorts every event.
    EdfThumbnail = 0,
    EdfSelectedFile = 1
};

// A black picture with "Wait..." in white: what stands where a picture is still being made.
QPixmap edfWaitPicture(const QSize& aSize)
{
    QPixmap picture(aSize);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 10, aSize.width() - 10, aSize.height() - 10), Qt::AlignLeft | Qt::AlignTop,
                     QCoreApplication::translate("SfGuiEDFDialog", "Wait..."));
    return picture;
}

} // namespace

SfGuiEDFDialog::ImageItem::ImageItem(QTreeWidget* aList, const QString& aLabel, const QPixmap& aPixmap,
                                     const QFileInfo& aFile, int anId)
    : QTreeWidgetItem(aList, QStringList(aLabel)), theFileInfo(aFile), theId(anId)
{
    // A null pixmap leaves the item without an icon.
    if (!aPixmap.isNull())
        setIcon(0, QIcon(aPixmap));
}

SfGuiEDFDialog::ImageItem::~ImageItem() = default;

SfGuiEDFDialog::SfGuiEDFDialog(QWidget* aParent, const char* aName, bool aModal, Qt::WindowFlags aFlags,
                               SfPreviewMaker::Loader aLoader)
    : QDialog(aParent, aFlags), theLastDirectory(VnAppSettings::theLastImageDirectory)
{
    setupUi(this);
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setModal(aModal);
    theLvImages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    theLvImages->header()->setSectionsClickable(true);
    theLvImages->header()->setSectionResizeMode(QHeaderView::Interactive);
    // Sorting by name fixes the composition order, which items() reads from the top down;
    // slotReverseList flips it.
    theLvImages->setSortingEnabled(true);
    theLvImages->sortItems(0, Qt::AscendingOrder);

    connect(thePbAdd, &QPushButton::clicked, this, &SfGuiEDFDialog::slotAddImages);
    connect(thePbRemove, &QPushButton::clicked, this, &SfGuiEDFDialog::slotRemoveImages);
    connect(theLvImages, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* aCurrent, QTreeWidgetItem*) { slotImageSelected(aCurrent); });
    connect(theChBPreviewEDF, &QCheckBox::toggled, this, &SfGuiEDFDialog::slotEdfToggled);
    connect(theSlDetails, &QSlider::sliderReleased, this, &SfGuiEDFDialog::slotEdfParamsChanged);
    connect(theSlSmooth, &QSlider::sliderReleased, this, &SfGuiEDFDialog::slotEdfParamsChanged);
    connect(theRBReverse, &QRadioButton::toggled, this, &SfGuiEDFDialog::slotReverseList);
    connect(thePbOk, &QPushButton::clicked, this, &SfGuiEDFDialog::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &SfGuiEDFDialog::reject);

    thePreviewMaker = new SfPreviewMaker(this, &theLoadLock, aLoader);
    theEdfMaker = new SfEdfMaker(this, &theLoadLock, aLoader);
    // Both threads start here and are stopped only in the destructor, so they live as long as the
    // dialog.
    thePreviewMaker->start(QThread::InheritPriority);
    theEdfMaker->start(QThread::InheritPriority);
    clearPreview();
}

SfGuiEDFDialog::~SfGuiEDFDialog()
{
    // stopMaker is repeated every 5 ms until wait() succeeds, so a stop that was missed is sent
    // again.
    while (!thePreviewMaker->wait(5))
        thePreviewMaker->stopMaker();
    VnThreadHandOff::received(thePreviewMaker);
    while (!theEdfMaker->wait(5))
        theEdfMaker->stopMaker();
    VnThreadHandOff::received(theEdfMaker);
    // What the threads posted last is freed with the events when this object goes.
    QCoreApplication::removePostedEvents(this, VnKernelEvents::FrameTransfer);
    // Deleted only after both threads have ended and their pending events are gone.
    delete thePreviewMaker;
    delete theEdfMaker;
    delete theProgressDialog;
}

QList<SfGuiEDFDialog::ImageItem*> SfGuiEDFDialog::items() const
{
    QList<ImageItem*> list;
    for (int i = 0; i < theLvImages->topLevelItemCount(); ++i)
        list.append(static_cast<ImageItem*>(theLvImages->topLevelItem(i)));
    return list;
}

int SfGuiEDFDialog::exec()
{
    return QDialog::exec();
}

void SfGuiEDFDialog::clearPreview()
{
    thePlPreview->setPixmap(QPixmap());
    thePlPreview->setAutoFillBackground(true);
    thePlPreview->update();
}

void SfGuiEDFDialog::showPreview(const QImage& anImage)
{
    thePlPreview->setPixmap(QPixmap::fromImage(anImage));
}

void SfGuiEDFDialog::showWaitPreview()
{
    thePlPreview->setPixmap(edfWaitPicture(kEdfPreviewSize));
}

quint64 SfGuiEDFDialog::requestEdf(const QSize& aSize)
{
    // Pictures cover the label from now on.
    thePlPreview->setAutoFillBackground(false);
    QStringList paths;
    for (const ImageItem* item : items())
        paths.append(item->theFileInfo.absoluteFilePath());
    // The bar runs from 0 to the file count, for example 0 to 5 for five files, and each preview
    // step sets it to frame + 1.
    thePbarPreview->setRange(0, int(paths.size()));
    if (paths.isEmpty())
        return 0;
    // The Details slider gives an odd window: a value of 3 becomes 7.
    return theEdfMaker->putFilesForEdf(paths, aSize, 2 * theSlDetails->value() + 1, theSlSmooth->value());
}

void SfGuiEDFDialog::breakComposition()
{
    // Repeats the break and yields until isProcessing is false, so on return no pass is running.
    while (theEdfMaker->isProcessing()) {
        theEdfMaker->breakMaker();
        QThread::yieldCurrentThread();
    }
}

void SfGuiEDFDialog::breakThreads()
{
    while (thePreviewMaker->isProcessing()) {
        thePreviewMaker->breakMaker();
        QThread::yieldCurrentThread();
    }
    breakComposition();
}

void SfGuiEDFDialog::slotAddImages()
{
    const QString filter = tr("Images (*.jpg *.jp2 *.tif *.tiff *.png *.bmp *.exr *.hdr *.jpeg *.mng *.pbm *.pcd *.pcx "
                              "*.pct *.pict *.pic *.ppm *.psd *.ras *.raw *.cr2 *.sgi *.rgb *.tga *.targa)");
    const QStringList chosen = VnPrompt::get()->openFileNames(this, tr("Choose images"), theLastDirectory, filter);
    if (chosen.isEmpty())
        return;
    const QPixmap placeholder = edfWaitPicture(kEdfThumbnailSize);
    for (const QString& path : chosen) {
        const QFileInfo file(QDir::toNativeSeparators(path));
        // The folder is taken from each chosen file in turn, so the last file's folder opens next
        // time.
        theLastDirectory = file.absolutePath();
        new ImageItem(theLvImages, file.fileName(), placeholder, file, theItemCounter++);
    }
    // Lets the list show the new items with their Wait pictures before any requests are placed.
    QCoreApplication::processEvents();
    // Thumbnails are asked for every listed file, not only the new ones.
    for (const ImageItem* item : items())
        thePreviewMaker->putFileForPreview(item->theFileInfo, kEdfThumbnailSize, item->theId, EdfThumbnail, false);
    requestEdf(kEdfPreviewSize);
}

void SfGuiEDFDialog::slotImageSelected(QTreeWidgetItem* anItem)
{
    // While the composed preview is shown, a change of selection does not replace it.
    if (theChBPreviewEDF->isChecked())
        return;
    if (!anItem) {
        clearPreview();
        return;
    }
    showWaitPreview();
    const auto* item = static_cast<ImageItem*>(anItem);
    thePreviewMaker->putFileForPreview(item->theFileInfo, kEdfPreviewSize, item->theId, EdfSelectedFile, true);
}

void SfGuiEDFDialog::slotRemoveImages()
{
    qDeleteAll(theLvImages->selectedItems());
    // With files left a new pass is asked for. With none, the running pass is broken before
    // clear(), so clear() does not wait out a whole pass, and the bar goes back to 0.
    if (theLvImages->topLevelItemCount() > 0) {
        requestEdf(kEdfPreviewSize);
        return;
    }
    clearPreview();
    breakComposition();
    theEdfMaker->clear();
    thePbarPreview->setValue(0);
}

void SfGuiEDFDialog::slotUpdateList()
{
    theLvImages->viewport()->update();
}

void SfGuiEDFDialog::slotReverseList(bool aReverse)
{
    theLvImages->sortItems(0, aReverse ? Qt::DescendingOrder : Qt::AscendingOrder);
    slotUpdateList();
    // Reversing changes the composition order, so a new preview pass is placed.
    slotEdfParamsChanged();
}

void SfGuiEDFDialog::slotEdfParamsChanged()
{
    requestEdf(kEdfPreviewSize);
}

void SfGuiEDFDialog::slotEdfToggled(bool aToggled)
{
    // When turned off, the selected file's preview returns. When turned on, a running pass shows
    // Wait until its next step posts a picture, a stored result is shown at once, and with neither
    // a new pass is asked for.
    if (!aToggled) {
        slotImageSelected(theLvImages->currentItem());
        return;
    }
    if (theEdfMaker->isProcessing()) {
        showWaitPreview();
        return;
    }
    // The copy belongs to this method and is freed when the block ends.
    const std::unique_ptr<VnImage> result(theEdfMaker->getEdfImage());
    if (result) {
        showPreview(result->getQImage());
        return;
    }
    clearPreview();
    requestEdf(kEdfPreviewSize);
}

void SfGuiEDFDialog::customEvent(QEvent* anEvent)
{
    if (anEvent->type() != VnKernelEvents::FrameTransfer)
        return;
    VnThreadHandOff::received(anEvent);
    auto* transfer = static_cast<FrameTransferEvent*>(anEvent);
    const FrameData* data = transfer->data();
    if (!data)
        return;
    // Every picture an event carries is the dialog's, shown or not.
    const std::unique_ptr<VnImage> image(transfer->takeImage());
    const qint64 frame = data->theFrame;
    switch (data->theFlag) {
    case EdfThumbnail:
        for (ImageItem* item : items()) {
            // Items are matched by id, not by position, so a thumbnail for a removed item finds
            // nothing and is dropped.
            if (qint64(item->theId) == frame) {
                if (image)
                    item->setIcon(0, QIcon(QPixmap::fromImage(image->getQImage())));
                theLvImages->viewport()->update();
                break;
            }
        }
        break;
    case EdfSelectedFile:
        if (image && !theChBPreviewEDF->isChecked())
            showPreview(image->getQImage());
        break;
    case 2: // SfEdfMaker::PreviewComposed
        if (image && theChBPreviewEDF->isChecked())
            showPreview(image->getQImage());
        // The frame is the file's place in the list, so the bar counts files done: frame 0 sets it
        // to 1.
        thePbarPreview->setValue(int(frame) + 1);
        break;
    case 3: // SfEdfMaker::FullSizeComposed
        if (theProgressDialog)
            theProgressDialog->setValue(int(frame) + 1);
        break;
    case 4: { // SfEdfMaker::SizeSkipped
        const QList<ImageItem*> list = items();
        // Checked against the current list, which may have changed since the worker posted the
        // event.
        if (frame < 0 || frame >= list.size())
            break;
        const QMessageBox::StandardButton answer = VnPrompt::get()->message(
            QMessageBox::Warning, this, tr("Incorrect image size"),
            tr("Image %1 has size different than first flie on the list\nImage will be skiped...")
                .arg(list.at(int(frame))->text(0)),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        // Cancel breaks the whole pass; OK lets it go on without that file.
        if (answer == QMessageBox::Cancel)
            breakComposition();
        break;
    }
    default:
        break;
    }
}

void SfGuiEDFDialog::accept()
{
    // An unsaved document is replaced only after a Yes.
    if (!VnSFKernelData::getInstance()->isSavedState() &&
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"),
                                 tr("Current image hasn't been saved. Create new anyway?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Both threads are broken first, so no preview load holds the shared lock and no preview pass
    // is left running when the full-size request is placed.
    breakThreads();
    hide();

    theProgressDialog = new QProgressDialog;
    theProgressDialog->setLabelText(QString());
    theProgressDialog->setCancelButtonText(tr("Cancel"));
    // The range is the file count, matching the frame + 1 values that kind 3 events set.
    theProgressDialog->setRange(0, theLvImages->topLevelItemCount());
    // The last slice's progress must not reset the dialog: a reset clears a Cancel pressed just
    // before it, and the cancelled composition would reach the document.
    theProgressDialog->setAutoReset(false);
    theProgressDialog->setWindowTitle(tr("EDF"));
    theProgressDialog->setLabelText(tr("Full size EDF creation. Please wait..."));
    theProgressDialog->show();

    // Waits for this request's pass by its number: a pass that is over before the first look, or
    // one never asked for (an empty list), cannot leave the dialog waiting.
    const quint64 request = requestEdf(QSize(0, 0));
    // Waits in 10 ms slices and processes events between them, so the progress dialog's bar and
    // Cancel button respond.
    while (request != 0 && !theProgressDialog->wasCanceled() && !theEdfMaker->waitForRequest(request, 10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool cancelled = theProgressDialog->wasCanceled();
    // Ends a pass that Cancel left running; after a normal end it returns at once.
    breakComposition();
    // Only a pass that was asked for and not cancelled reaches the photo editor.
    if (!cancelled && request != 0) {
        if (VnImage* image = theEdfMaker->getEdfImage())
            VnPhotoEditor::getInstance()->setCapturedPhoto(image, 1.0, QStringLiteral("EDF composition"));
    }

    // After OK the list and the composition are emptied, just as after Cancel.
    theLvImages->clear();
    clearPreview();
    theEdfMaker->clear();
    thePbarPreview->setValue(0);
    delete theProgressDialog;
    theProgressDialog = nullptr;
    QDialog::accept();
}

void SfGuiEDFDialog::reject()
{
    breakThreads();
    // Handles events the threads have already posted before the list they refer to is cleared.
    QCoreApplication::processEvents();
    theLvImages->clear();
    clearPreview();
    thePbarPreview->setValue(0);
    theEdfMaker->clear();
    QDialog::reject();
}
