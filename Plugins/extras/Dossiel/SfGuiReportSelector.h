#pragma once

#include "SfGuiReportEditor.h"
#include "ui_SfGuiReportSelectorData.h"

#include <QButtonGroup>
#include <QDialog>
#include <QPointer>
#include <QString>

class QListWidgetItem;
class VnPhotoEditor;

// The dialog that "Reports..." runs: the user makes a report from a template, opens a report or
// makes a template, picks the template or report from the list, names what is made and may open
// it in an outside HTML editor instead of the built-in one (SfGuiReportEditor).
//
// Reports live in the settings folder's "reports" folder, each report N as N/N.htm beside its
// picture; templates as "reports/templates"/N.sctpl. Each list entry keeps the file or folder it
// was listed for, and loading and deleting act on that entry. GUI thread only.
class SfGuiReportSelector : public QDialog, public Ui_SfGuiReportSelectorData
{
    Q_OBJECT

public:
    // The list entries' roles: the file the entry loads (empty for "<empty>") and, for a report,
    // its folder.
    enum EntryRole
    {
        EntryFileRole = Qt::UserRole + 1,
        EntryFolderRole
    };

    SfGuiReportSelector(QWidget* aParent = nullptr, const char* aName = nullptr, bool aModal = false,
                        Qt::WindowFlags aFlags = {});
    ~SfGuiReportSelector() override;

    void setPhotoEditor(VnPhotoEditor* anEditor) { thePhotoEditor = anEditor; }
    SfGuiReportEditor* reportEditor() const { return theReportEditor; }
    const QString& reportsPath() const { return theReportsPath; }
    const QString& templatesPath() const { return theTemplatesPath; }
    const QString& externalEditorPath() const { return theExtEditorPath; }

public slots:
    void accept() override;
    void reject() override;
    // Lists what the chosen action works on, then runs the dialog.
    int exec() override;
    void slotActionClicked(int anId);
    void slotExtEditorToggled(bool anOn);
    void slotBrowseClicked();
    void slotDeleteReport();
    void slotTemplateListDoubleClicked(QListWidgetItem* anItem);

private:
    void fillTemplateList();
    void fillReportList();
    void refreshList();
    // Starts the outside editor on aFile, in aFile's folder, and does not wait for it.
    void openInExternalEditor(const QString& aFile);
    // A "Warning" box with an OK button.
    void warn(const QString& aText);
    bool isTemplateAction() const { return theRbCreateRep->isChecked() || theRbCreateTempl->isChecked(); }

    QPointer<SfGuiReportEditor> theReportEditor;
    QString theReportsPath;
    QString theTemplatesPath;
    VnPhotoEditor* thePhotoEditor = nullptr; // the document, not owned
    QString theExtEditorPath;
    QButtonGroup* theBgActions;
};
