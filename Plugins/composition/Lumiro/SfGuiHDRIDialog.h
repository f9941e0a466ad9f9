#pragma once

#include "SfHDRIMaker.h"
#include "SfHDRIPreviewMaker.h"
#include "ui_SfGuiHDRIDialogData.h"

#include <QDialog>
#include <QFileInfo>
#include <QMutex>
#include <QString>
#include <QTreeWidgetItem>

#include <atomic>

class QImage;
class QProgressDialog;

// The high-dynamic-range dialog: the user lists three exposures of one scene (-2, 0 and +2 EV in
// any order), tunes gamma, exposure and saturation on a 320 x 240 preview that follows every
// change, and confirms to have the full-size composition become the document's captured image.
// Not modal; it keeps its list between showings until OK or Cancel. Its preview thread makes the
// thumbnails and single-file previews, its maker the tone-mapped pictures; both run as long as the
// dialog lives and hand everything over as posted events.
class SfGuiHDRIDialog : public QDialog, public Ui_SfGuiHDRIDialogData, public SfHDRIParameters
{
    Q_OBJECT

public:
    // One file of the list. theId is the dialog's count of added files when it was added: ids
    // are never reused, so a thumbnail that comes late for a removed file finds no item.
    class ImageItem : public QTreeWidgetItem
    {
    public:
        ImageItem(QTreeWidget* aList, const QFileInfo& aFile, int anId);
        QFileInfo theFileInfo;
        int theId;
    };

    // Both threads read files through aLoader (the document's loader when empty).
    explicit SfGuiHDRIDialog(QWidget* aParent = nullptr, SfPreviewMaker::Loader aLoader = {});
    ~SfGuiHDRIDialog() override;

    // The settings of the next tone mapping, read by the maker on its own thread.
    double getGamma() const override { return theGamma.load(); }
    double getExposure() const override { return theExposure.load(); }
    double getSaturation() const override { return theSaturation.load(); }
    // The maker, for whoever waits for its passes to end.
    const SfHDRIMaker* hdriMaker() const { return theHDRIMaker; }

public slots:
    // The full-size composition into the document (OK).
    void accept() override;
    // Cancel, Escape or closing the window: the list is emptied.
    void reject() override;
    void slotAddImages();
    void slotRemoveImages();
    void slotImageSelected(QTreeWidgetItem* anItem);
    void slotHDRIToggled(bool aToggled);
    void slotHDRIParamsChanged();
    void slotHDRIGammaChanged();
    void slotHDRIExposureChanged();
    void slotHDRISaturationChanged();
    void slotUpdateList();

protected:
    void customEvent(QEvent* anEvent) override;

private:
    // Hands the list to the maker; a width of 0 asks for the full-size picture.
    void requestHDRI(int aWidth, int aHeight);
    void warnThreeFiles();
    void showPreview(const QImage& anImage);
    void showWaitPreview();
    void clearPreview();
    // Breaks off both threads' work and waits until neither is busy.
    void waitForIdleThreads();
    // Empties the list, the preview and the maker (after OK and Cancel).
    void emptyDialog();
    ImageItem* itemOf(int anId) const;
    QList<ImageItem*> items() const;

    SfHDRIPreviewMaker* thePreviewMaker = nullptr; // owned
    SfHDRIMaker* theHDRIMaker = nullptr;           // owned
    int theItemCounter = 0;
    QMutex theLoadLock;
    QProgressDialog* theProgressDialog = nullptr; // owned; only during a full-size run
    QString theLastDirectory;
    bool theReuseImages = false;
    // A setting changed while a preview pass ran, which may have read the earlier values: another
    // pass follows when that one has ended.
    bool theParamsPending = false;
    // Written here, read by the maker's thread.
    std::atomic<double> theGamma{2.2};
    std::atomic<double> theExposure{0.0};
    std::atomic<double> theSaturation{0.0};
    // Wait cursors set for the maker and not yet restored.
    int theWaitCursors = 0;
};
