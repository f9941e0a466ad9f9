#pragma once

#include "VnAppError.h"
#include "ui_SfGuiReportEditorData.h"

#include <QButtonGroup>
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>

class QCloseEvent;
class QPrinter;
class VnPhotoEditor;

// The window in which reports and templates are made and edited.
//
// A template is HTML with placeholders: the image slot (an image marked TEMPLATE_IMG), "#DATE" and
// "#NAME". Load makes a report of a template: the document's current image is exported as a JPEG
// into the report's folder, the slots refer to it and the placeholders get today's date and the
// image's file path. The text is edited here, saved as HTML, printed with page numbers, and unsaved
// work is guarded when the window closes. GUI thread only.
class SfGuiReportEditor : public QDialog, public Ui_SfGuiReportEditorData
{
    Q_OBJECT

public:
    SfGuiReportEditor(VnPhotoEditor* aPhotoEditor, QWidget* aParent = nullptr, const char* aName = nullptr,
                      bool aModal = false, Qt::WindowFlags aFlags = {});
    ~SfGuiReportEditor() override;

    // Makes the content for the file aTarget from aSource (a template, a report, or nothing):
    // - aTarget a template (".sctpl"): aSource is copied as it is; with no source the area keeps
    //   its text and only the file it saves to changes;
    // - aTarget a new report (aSource differs): its folder is made, the current image exported into
    //   it and aSource's placeholders filled; with no source the area keeps its text;
    // - aSource equal to aTarget: the report is opened.
    // With aWriteOnly the result is written to aTarget and the area is left alone. On failure the
    // reason is logged (the record's code tells which) and false returned.
    bool Load(const QString& aSource, const QString& aTarget, bool aWriteOnly);

    // Prints the whole text on aPrinter, 2 cm margins, page numbers at the bottom right.
    void printTo(QPrinter& aPrinter);

    const QString& filePath() const { return theFilePath; }
    bool isTemplate() const { return theIsTemplate; }
    bool isModified() const { return theModified; }
    // The last failure of Load.
    const VnAppError& lastError() const { return theError; }

public slots:
    void fileSave();
    void filePrint();
    void editUndo();
    void editRedo();
    void editCut();
    void editCopy();
    void editPaste();
    void textBold();
    void textUnderline();
    void textItalic();
    void textFamily(const QString& aFamily);
    void textSize(const QString& aPointSize);
    void textColor();
    void textAlign(int anId);
    void fontChanged(const QFont& aFont);
    void colorChanged(const QColor& aColor);
    void alignmentChanged(int anAlignment);
    void slotModificationChanged(bool aModified);
    void slotInsertFeature(int aFeature);
    void slotInsertCurrentPicture();

protected:
    void closeEvent(QCloseEvent* anEvent) override;

private:
    void fileSaveAs();
    // Puts an image paragraph at the cursor: before the cursor's paragraph at its start, after it at
    // its end, between the halves of the split paragraph in its middle. aCurrent: the report's own
    // picture (the slot in a template); else a JPEG file the user picks.
    void insertPicture(bool aCurrent);
    // The area shows aHtml, relative pictures resolved in aFolder.
    void setContent(const QString& aHtml, const QString& aFolder);
    // Records and logs a failure of Load; always false.
    bool loadFailed(int aCode, const QString& aMessage);
    // Writes aText to theFilePath in one piece: the old file stays whole when writing fails.
    bool writeFile(const QString& aText, QString& aWhy) const;
    // The area's and the editor's modified state together.
    void setModifiedState(bool aModified);
    QString todayText() const;
    QString mediaPath() const;

    QString theFilePath;
    VnPhotoEditor* thePhotoEditor; // the document, not owned
    bool theIsTemplate = false;
    bool theModified = false;
    VnAppError theError;
    QButtonGroup* theBgParagraph;
};
