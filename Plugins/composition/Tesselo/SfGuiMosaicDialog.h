#pragma once

#include "SfGuiMosaicDialogData.h"
#include "SfPreviewMaker.h"

#include <QDialog>
#include <QFileInfo>
#include <QMutex>
#include <QTreeWidgetItem>

class QImage;
class SfMosaicMaker;

// The mosaic dialog: the user lists the tiles, states their overlap and, when known, their grid
// order, prepares the mosaic while a 320 x 240 preview grows, sets a crop and a resize and puts
// the result into the document. Two threads work for it, the preview thread (thumbnails and the
// selected file) and the mosaic maker; both report only through posted events.
class SfGuiMosaicDialog : public QDialog, public Ui_SfGuiMosaicDialogData
{
    Q_OBJECT

public:
    // One file of the list: its name shown, its number given once and never reused.
    class ImageItem : public QTreeWidgetItem
    {
    public:
        ImageItem(QTreeWidget* aList, const QFileInfo& aFileInfo, int anId);
        QFileInfo theFileInfo;
        int theId;
    };

    // Without aLoader both threads read files through the document's loader.
    explicit SfGuiMosaicDialog(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
                               Qt::WindowFlags aFlags = {}, SfPreviewMaker::Loader aLoader = {});
    // Stops both threads and waits for them.
    ~SfGuiMosaicDialog() override;

    SfMosaicMaker* mosaicMaker() const { return theMosaicMaker; }
    // What the preview shows when the maker found no grid: the explanation of its failure code,
    // anOverlap being the overlap asked for, in percent.
    static QString failureText(int aCode, int anOverlap);

public slots:
    void show();
    void accept() override;
    void reject() override;
    void slotAddImages();
    void slotRemoveImages();
    void slotImageSelected(QTreeWidgetItem* anItem);
    void slotUpdateList();
    void slotReverseList(bool aReverse);
    void slotMosaicToggled(bool aToggled);
    void slotMosaicParamsChanged();
    void slotOrderToggled(bool aValue);
    void slotOrderColumns(int aValue);
    void slotOrderRows(int aValue);
    void slotZScan(bool aValue);
    void slotSScan(bool aValue);
    void slotOverlap(int aValue);
    void slotStartPrepare();
    void slotScale(int aValue);
    void slotScaleSet(bool aValue);
    void slotCrop(int aValue);
    void slotCropSet(bool aValue);

protected:
    void customEvent(QEvent* anEvent) override;

private:
    void clearPreview();
    void showPreview(const QImage& anImage);
    void showWaitPreview();
    void showPreviewText(const QString& aText);
    void setSizeLabel(int aWidth, int aHeight);
    void updateSizeLabel();
    void updatePreview();
    void requestMosaic();
    void disableButtons();
    void enableButtons();
    void updateButtons();
    void updateButtonsForEmptyList();
    ImageItem* itemOf(int anId) const;
    void stopThreads();

    SfPreviewMaker* thePreviewMaker = nullptr; // owned
    SfMosaicMaker* theMosaicMaker = nullptr;   // owned
    int theItemCounter = 0;
    QMutex theLoadLock;
    QString theLastDirectory;
};
