/*
 * Drives the HDRI dialog. Adding files asks the preview thread for a thumbnail per item and asks
 * the maker for a 320 x 240 composition; a slider change asks the maker again and reuses its
 * reduced copies. Both threads answer only through posted events, which customEvent sorts by type.
 * Busy and idle events balance a count of override cursors, a pass end replays a setting change
 * that came mid-pass, and frame transfers go by their tag to a list icon, the single-file preview
 * or the composed preview. OK waits in a local event loop for a full-size pass and hands the
 * result to the photo editor; OK and Cancel both break off the threads' work and empty the list.
 */
#include "SfGuiHDRIDialog.h"

#include "FrameData.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include <memory>

namespace {

// Every preview request from the dialog, to either thread, uses the second size; the first is used
// only for list icons.
const QSize hdriThumbnailSize(64, 48);
const QSize hdriPreviewSize(320, 240);

// Tags of the frames the dialog receives.
constexpr int hdriThumbnailTag = 0;
constexpr int hdriFilePreviewTag = 1;
// Must match the third argument the maker gives FrameData for its composed picture, which is 2.
constexpr int hdriComposedTag = 2;

// What shows until a picture arrives: black with "Wait..." in white.
QPixmap hdriWaitPixmap(const QSize& aSize)
{
    QPixmap pixmap(aSize);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(10, 10), QCoreApplication::translate("SfGuiHDRIDialog", "Wait..."));
    return pixmap;
}

// Runs until aThread has ended, calling aStop each time round: a stop may find the thread still
// busy with a request and is given again until it is seen.
template <typename Thread, typename Stop> void hdriJoin(Thread* aThread, Stop aStop)
{
    // wait(10) gives up after 10 ms, so aStop is repeated about every 10 ms until run() has
    // returned.
    do {
        aStop();
    } while (!aThread->wait(10));
    VnThreadHandOff::received(aThread);
}

} // namespace

// The tree takes the new item as its last top-level entry and owns it; the wait picture stays
// until a thumbnail event with this id sets the icon.
SfGuiHDRIDialog::ImageItem::ImageItem(QTreeWidget* aList, const QFileInfo& aFile, int anId)
    : QTreeWidgetItem(aList), theFileInfo(aFile), theId(anId)
{
    setText(0, aFile.fileName());
    setIcon(0, QIcon(hdriWaitPixmap(hdriThumbnailSize)));
}

SfGuiHDRIDialog::SfGuiHDRIDialog(QWidget* aParent, SfPreviewMaker::Loader aLoader)
    : QDialog(aParent), theLastDirectory(VnAppSettings::theLastImageDirectory)
{
    setupUi(this);
    // An empty loader is replaced once here, so both threads get the same one.
    if (!aLoader)
        aLoader = SfPreviewMaker::documentLoader();

    connect(thePbOk, &QPushButton::clicked, this, &SfGuiHDRIDialog::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &SfGuiHDRIDialog::reject);
    connect(theSlGamma, &QSlider::valueChanged, this, &SfGuiHDRIDialog::slotHDRIGammaChanged);
    connect(theSlExposure, &QSlider::valueChanged, this, &SfGuiHDRIDialog::slotHDRIExposureChanged);
    connect(theSlSaturation, &QSlider::valueChanged, this, &SfGuiHDRIDialog::slotHDRISaturationChanged);
    connect(thePbAdd, &QPushButton::clicked, this, &SfGuiHDRIDialog::slotAddImages);
    connect(thePbRemove, &QPushButton::clicked, this, &SfGuiHDRIDialog::slotRemoveImages);
    connect(theLvImages, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* aCurrent) { slotImageSelected(aCurrent); });
    connect(theChBPreviewHDRI, &QCheckBox::toggled, this, &SfGuiHDRIDialog::slotHDRIToggled);

    // Both threads get the same lock; the maker holds it around each file load. The threads keep
    // pointers to this dialog and its lock, so they must be gone before the dialog is.
    thePreviewMaker = new SfHDRIPreviewMaker(this, &theLoadLock, aLoader);
    thePreviewMaker->start();
    theHDRIMaker = new SfHDRIMaker(this, this, &theLoadLock, aLoader);
    theHDRIMaker->start();
}

SfGuiHDRIDialog::~SfGuiHDRIDialog()
{
    // The preview thread is joined and deleted before the maker is stopped.
    hdriJoin(thePreviewMaker, [this] { thePreviewMaker->stopMaker(); });
    delete thePreviewMaker;
    // A running pass is broken off first: the stop waits for it.
    hdriJoin(theHDRIMaker, [this] {
        theHDRIMaker->breakMaker();
        theHDRIMaker->stopMaker();
    });
    delete theHDRIMaker;
    delete theProgressDialog;
    // Cursors pushed on busy events whose idle event never arrived are popped here, so the
    // application's cursor stack ends balanced.
    for (; theWaitCursors > 0; --theWaitCursors)
        QApplication::restoreOverrideCursor();
}

// Casts without a check: every top-level item is expected to be an ImageItem, as slotAddImages
// makes them.
QList<SfGuiHDRIDialog::ImageItem*> SfGuiHDRIDialog::items() const
{
    QList<ImageItem*> list;
    for (int i = 0; i < theLvImages->topLevelItemCount(); ++i)
        list.append(static_cast<ImageItem*>(theLvImages->topLevelItem(i)));
    return list;
}

// Linear search; null when the item was removed, as ids are never reused.
SfGuiHDRIDialog::ImageItem* SfGuiHDRIDialog::itemOf(int anId) const
{
    for (ImageItem* item : items())
        if (item->theId == anId)
            return item;
    return nullptr;
}

void SfGuiHDRIDialog::warnThreeFiles()
{
    VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"),
                             tr("Only 3 images should be on the list.") + QLatin1Char('\n') +
                                 tr("-2 EV \\0 EV \\+2 EV are expected.") + QLatin1Char('\n') +
                                 tr("Order on the list is meaningless."),
                             QMessageBox::Ok);
}

void SfGuiHDRIDialog::requestHDRI(int aWidth, int aHeight)
{
    // Undoes the background fill that clearPreview turns on.
    thePlPreview->setAutoFillBackground(false);
    QStringList paths;
    for (ImageItem* item : items())
        paths.append(item->theFileInfo.absoluteFilePath());
    // An empty list sends nothing, so the maker keeps whatever it had.
    if (paths.isEmpty())
        return;
    // Only a longer list warns; two files reach the maker silently, and the maker then only
    // releases its prepared copies.
    if (paths.size() > 3)
        warnThreeFiles();
    theHDRIMaker->putFilesForHDRI(paths, QSize(aWidth, aHeight), theReuseImages);
}

void SfGuiHDRIDialog::slotAddImages()
{
    const QStringList chosen = VnPrompt::get()->openFileNames(
        this, tr("Choose images"), theLastDirectory,
        tr("Images (*.jpg *.jp2 *.tif *.tiff *.png *.bmp *.exr *.hdr *.jpeg *.mng *.pbm *.pcd *.pcx *.pct *.pict "
           "*.pic *.ppm *.psd *.ras *.raw *.cr2 *.sgi *.rgb *.tga *.targa)"));
    if (chosen.isEmpty())
        return;
    for (const QString& path : chosen) {
        const QFileInfo file(QDir::toNativeSeparators(path));
        // The last chosen file's folder is where the next file chooser opens.
        theLastDirectory = file.absolutePath();
        new ImageItem(theLvImages, file, theItemCounter);
        ++theItemCounter;
    }
    // Lets the new rows paint before the thumbnail and preview requests are made.
    QCoreApplication::processEvents();
    // Every item, the earlier ones too, gets its thumbnail asked for again.
    for (ImageItem* item : items())
        thePreviewMaker->putFileForPreview(item->theFileInfo, hdriThumbnailSize, item->theId, hdriThumbnailTag, false);
    // The file list changed, so the maker must load and reduce the files again instead of reusing
    // its copies.
    theReuseImages = false;
    requestHDRI(hdriPreviewSize.width(), hdriPreviewSize.height());
}

void SfGuiHDRIDialog::slotRemoveImages()
{
    // Deleting an item removes it from the tree; its late thumbnail then finds no item in
    // customEvent.
    qDeleteAll(theLvImages->selectedItems());
    if (theLvImages->topLevelItemCount() == 0) {
        clearPreview();
        // With no files left, the maker drops its result and its reduced copies.
        theHDRIMaker->clear();
    } else {
        theReuseImages = false;
        requestHDRI(hdriPreviewSize.width(), hdriPreviewSize.height());
    }
}

void SfGuiHDRIDialog::slotImageSelected(QTreeWidgetItem* anItem)
{
    // While the composed preview is shown, selecting a file leaves the preview area alone.
    if (theChBPreviewHDRI->isChecked())
        return;
    if (!anItem) {
        clearPreview();
        return;
    }
    showWaitPreview();
    const auto* item = static_cast<ImageItem*>(anItem);
    thePreviewMaker->putFileForPreview(item->theFileInfo, hdriPreviewSize, item->theId, hdriFilePreviewTag, true);
}

void SfGuiHDRIDialog::slotHDRIToggled(bool aToggled)
{
    if (!aToggled) {
        slotImageSelected(theLvImages->currentItem());
        return;
    }
    if (theHDRIMaker->isProcessing()) {
        showWaitPreview();
        return;
    }
    // Without a result the preview area keeps what it shows.
    const std::unique_ptr<VnImage> result(theHDRIMaker->getHDRIImage());
    if (result && !result->isNull())
        showPreview(result->getQImage());
}

void SfGuiHDRIDialog::slotHDRIGammaChanged()
{
    // The slider holds tenths: a value of 22 gives a gamma of 2.2, shown as "2.2".
    theGamma = theSlGamma->value() / 10.0;
    theLbGamma->setText(QString::number(theGamma.load(), 'f', 1));
    slotHDRIParamsChanged();
}

void SfGuiHDRIDialog::slotHDRIExposureChanged()
{
    theExposure = theSlExposure->value() / 10.0;
    theLbExposure->setText(QString::number(theExposure.load(), 'f', 1));
    slotHDRIParamsChanged();
}

void SfGuiHDRIDialog::slotHDRISaturationChanged()
{
    theSaturation = theSlSaturation->value() / 10.0;
    theLbSaturation->setText(QString::number(theSaturation.load(), 'f', 1));
    slotHDRIParamsChanged();
}

void SfGuiHDRIDialog::slotHDRIParamsChanged()
{
    // A pass in progress may have read the settings already: the preview is made again with these
    // once it has ended.
    if (theHDRIMaker->isProcessing()) {
        // Replayed by customEvent when the maker posts that its pass has ended.
        theParamsPending = true;
        return;
    }
    clearPreview();
    // Only the settings changed, so the maker's reduced copies are reused without reading a file.
    theReuseImages = true;
    requestHDRI(hdriPreviewSize.width(), hdriPreviewSize.height());
}

void SfGuiHDRIDialog::slotUpdateList()
{
    theLvImages->viewport()->update();
}

void SfGuiHDRIDialog::showPreview(const QImage& anImage)
{
    thePlPreview->setPixmap(QPixmap::fromImage(anImage));
}

void SfGuiHDRIDialog::showWaitPreview()
{
    thePlPreview->setPixmap(hdriWaitPixmap(hdriPreviewSize));
}

void SfGuiHDRIDialog::clearPreview()
{
    thePlPreview->setAutoFillBackground(true);
    thePlPreview->setPixmap(QPixmap());
}

void SfGuiHDRIDialog::customEvent(QEvent* anEvent)
{
    VnThreadHandOff::received(anEvent);
    if (anEvent->type() == SfHDRIMaker::BusyEvent) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Counted so the matching idle event, or the destructor, can pop exactly as many cursors
        // as were pushed.
        ++theWaitCursors;
        return;
    }
    if (anEvent->type() == SfHDRIMaker::PassEndedEvent) {
        // Not during the full-size run, whose request a preview request would replace.
        if (theParamsPending && !theProgressDialog) {
            theParamsPending = false;
            slotHDRIParamsChanged();
        }
        return;
    }
    if (anEvent->type() == SfHDRIMaker::IdleEvent) {
        // Guards against an idle event without a matching busy event, which would otherwise pop a
        // cursor someone else pushed.
        if (theWaitCursors > 0) {
            QApplication::restoreOverrideCursor();
            --theWaitCursors;
        }
        return;
    }
    if (anEvent->type() != VnKernelEvents::FrameTransfer)
        return; // progress values and ranges among them: the dialog shows no progress of its threads
    auto* transfer = static_cast<FrameTransferEvent*>(anEvent);
    // The dialog takes the image and frees it when this function returns.
    const std::unique_ptr<VnImage> image(transfer->takeImage());
    const FrameData* frame = transfer->data();
    if (!image || !frame)
        return;
    switch (frame->theFlag) {
    case hdriThumbnailTag:
        // No item: it was removed while its thumbnail was being made.
        if (ImageItem* item = itemOf(int(frame->theFrame))) {
            item->setIcon(0, QIcon(QPixmap::fromImage(image->getQImage())));
            slotUpdateList();
        }
        break;
    case hdriFilePreviewTag:
        // A single-file preview that arrives after the composed preview was switched on is
        // dropped.
        if (!theChBPreviewHDRI->isChecked())
            showPreview(image->getQImage());
        break;
    case hdriComposedTag:
        if (theChBPreviewHDRI->isChecked())
            showPreview(image->getQImage());
        break;
    default:
        break;
    }
}

void SfGuiHDRIDialog::waitForIdleThreads()
{
    // Each round breaks again, because a break is only recorded while the thread is processing.
    while (thePreviewMaker->isProcessing()) {
        thePreviewMaker->breakMaker();
        QThread::yieldCurrentThread();
    }
    while (theHDRIMaker->isProcessing()) {
        theHDRIMaker->breakMaker();
        QThread::yieldCurrentThread();
    }
}

void SfGuiHDRIDialog::emptyDialog()
{
    // A pending setting change must not start a pass on the next showing.
    theParamsPending = false;
    theLvImages->clear();
    clearPreview();
    theHDRIMaker->clear();
}

void SfGuiHDRIDialog::accept()
{
    // The menu entry can show the dialog again while a full-size run waits in its event loop; a
    // second OK would start a run inside the first and take its progress dialog away from it.
    if (theProgressDialog)
        return;
    // The maker makes nothing of another number of files, so there would be nothing to wait for:
    // the user is told and the dialog stays open.
    if (theLvImages->topLevelItemCount() != 3) {
        warnThreeFiles();
        return;
    }
    if (!VnSFKernelData::getInstance()->isSavedState() &&
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"),
                                 tr("Current image hasn't been saved. Create new anyway?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // Both threads are idle before the dialog hides and the full-size request replaces any preview
    // request.
    waitForIdleThreads();
    hide();

    // A range of 0 to 0 makes the bar show a busy indicator, not a percentage.
    theProgressDialog = new QProgressDialog(tr("Full size HDRI creation.\nPlease wait..."), tr("Cancel"), 0, 0);
    auto* bar = new QProgressBar(theProgressDialog);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    theProgressDialog->setBar(bar);
    theProgressDialog->setWindowTitle(tr("HDRI creation"));
    theProgressDialog->show();

    theReuseImages = false;
    // A width of 0 asks for a full-size pass from the files themselves; the maker prepares no
    // reduced copies for it.
    requestHDRI(0, 0);

    // The event loop runs (the maker's events arrive, the progress dialog answers) until the pass
    // has ended or the user cancels it.
    QEventLoop wait;
    QTimer poll;
    poll.setInterval(10);
    // Polling through hasWork() also catches a pass that ended before exec() started, or one that
    // is still queued and not yet begun.
    connect(&poll, &QTimer::timeout, &wait, [&] {
        if (!theHDRIMaker->hasWork() || theProgressDialog->wasCanceled())
            wait.quit();
    });
    connect(theProgressDialog, &QProgressDialog::canceled, &wait, &QEventLoop::quit);
    poll.start();
    // Skips the loop when the maker has already finished or took no request.
    if (theHDRIMaker->hasWork())
        wait.exec();
    poll.stop();
    const bool cancelled = theProgressDialog->wasCanceled();
    // After a cancel, the running pass is broken off and awaited before the result is read.
    while (theHDRIMaker->isProcessing()) {
        theHDRIMaker->breakMaker();
        QThread::yieldCurrentThread();
    }
    // What the pass posted (its picture, the cursor's return) is dealt with before the dialog
    // is emptied.
    QCoreApplication::sendPostedEvents(this);

    if (!cancelled) {
        // On a break the copy is skipped, so a cancelled run adds nothing to the document.
        if (VnImage* composed = theHDRIMaker->getHDRIImage())
            VnPhotoEditor::getInstance()->setCapturedPhoto(composed, 1.0, QStringLiteral("HDRI composition"));
    }
    emptyDialog();
    delete theProgressDialog;
    theProgressDialog = nullptr;
    QDialog::accept();
}

void SfGuiHDRIDialog::reject()
{
    waitForIdleThreads();
    // Delivers events the threads have already posted before the list and the maker are emptied.
    QCoreApplication::processEvents();
    emptyDialog();
    QDialog::reject();
}
