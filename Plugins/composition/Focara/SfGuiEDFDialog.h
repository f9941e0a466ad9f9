#pragma once

#include "SfPreviewMaker.h"
#include "ui_SfGuiEDFDialogData.h"

#include <QDialog>
#include <QFileInfo>
#include <QMutex>
#include <QString>
#include <QTreeWidgetItem>

class QImage;
class QProgressDialog;
class SfEdfMaker;

// "Extended focus composition": the user lists the pictures of a focus series, watches their
// composition grow on a 320 x 240 preview while choosing "Details" (the focus window, 2 x Details + 1
// pixels) and "Smoothness" (the blur of the selection), and with OK composes the files at full size
// into the document as "EDF composition". The dialog owns a preview thread (thumbnails and the
// selected file) and the composition worker; both report through posted events, and both load files
// under one lock. Modeless and kept for the main window's life: the list stays as the user left it
// until OK or Cancel empties it. GUI thread only.
class SfGuiEDFDialog : public QDialog, public Ui_SfGuiEDFDialogData
{
    Q_OBJECT

public:
    // A listed file: its name, thumbnail, file and an id that is never given twice in the dialog's
    // life, so a late thumbnail never lands on a newer item.
    class ImageItem : public QTreeWidgetItem
    {
    public:
        ImageItem(QTreeWidget* aList, const QString& aLabel, const QPixmap& aPixmap, const QFileInfo& aFile, int anId);
        ~ImageItem() override;

        QFileInfo theFileInfo;
        int theId;
    };

    // Without aLoader both threads load files through the document's loader.
    SfGuiEDFDialog(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
                   Qt::WindowFlags aFlags = {}, SfPreviewMaker::Loader aLoader = {});
    ~SfGuiEDFDialog() override;

    SfEdfMaker* edfMaker() const { return theEdfMaker; }
    SfPreviewMaker* previewMaker() const { return thePreviewMaker; }
    // Exists only while a full-size composition runs.
    QProgressDialog* progressDialog() const { return theProgressDialog; }
    // The items from the top of the list down: the composition order.
    QList<ImageItem*> items() const;

public slots:
    void accept() override;
    void reject() override;
    int exec() override;
    void slotAddImages();
    void slotRemoveImages();
    void slotImageSelected(QTreeWidgetItem* anItem);
    void slotUpdateList();
    void slotReverseList(bool aReverse);
    void slotEdfToggled(bool aToggled);
    void slotEdfParamsChanged();

protected:
    void customEvent(QEvent* anEvent) override;

private:
    void clearPreview();
    void showPreview(const QImage& anImage);
    void showWaitPreview();
    // Asks for a composition of the listed files at aSize (0 x 0: their own size); the request's
    // number, 0 when the list is empty and nothing was asked.
    quint64 requestEdf(const QSize& aSize);
    // Asks both threads to break off and waits until neither works.
    void breakThreads();
    void breakComposition();

    SfPreviewMaker* thePreviewMaker = nullptr; // owned
    SfEdfMaker* theEdfMaker = nullptr;         // owned
    int theItemCounter = 0;
    QMutex theLoadLock;
    QProgressDialog* theProgressDialog = nullptr; // owned while it exists
    QString theLastDirectory;
};
