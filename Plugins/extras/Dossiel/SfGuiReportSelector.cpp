/*
 * Implements the reports dialog. The constructor makes sure the reports and templates folders
 * exist, wires the controls and reads the outside-editor setting, and the destructor writes the
 * settings back. exec and the action radio buttons fill one list with either templates or report
 * folders, and each list item stores its file and, for reports, its folder under EntryFileRole and
 * EntryFolderRole. accept and slotDeleteReport read those stored paths back. accept checks the
 * name, builds the target path and asks before overwriting. It then hands the work to
 * SfGuiReportEditor::Load, or starts the outside program on the file.
 */
#include "SfGuiReportSelector.h"

#include "SfDossielSettings.h"
#include "SfReportText.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnPrompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QProcess>

namespace {

// The button group uses these values as ids. slotActionClicked ignores the id and reads the
// checked radio buttons instead.
enum ReportSelectorAction
{
    CreateReportAction = 0,
    LoadReportAction = 1,
    CreateTemplateAction = 2
};

// QDir::mkdir makes only the last level of the path. A folder that already exists is left alone,
// and a failure is not reported here.
void reportSelectorMakeFolder(const QString& aPath)
{
    if (!QFileInfo(aPath).isDir())
        QDir().mkdir(aPath);
}

} // namespace

SfGuiReportSelector::SfGuiReportSelector(QWidget* aParent, const char* aName, bool aModal, Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags)
{
    setupUi(this);
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setModal(aModal);

    // The order matters because each call makes one level. For example, with settings path S the
    // code makes S/reports first and then S/reports/templates inside it.
    theReportsPath = VnAppSettings::theAppSettingsPath + QStringLiteral("/reports");
    reportSelectorMakeFolder(theReportsPath);
    theTemplatesPath = theReportsPath + QStringLiteral("/templates");
    reportSelectorMakeFolder(theTemplatesPath);

    theBgActions = new QButtonGroup(this);
    theBgActions->setObjectName(QStringLiteral("theBgActions"));
    theBgActions->addButton(theRbCreateRep, CreateReportAction);
    theBgActions->addButton(theRbLoadRep, LoadReportAction);
    theBgActions->addButton(theRbCreateTempl, CreateTemplateAction);

    connect(theLbTemplates, &QListWidget::itemDoubleClicked, this, &SfGuiReportSelector::slotTemplateListDoubleClicked);
    connect(theBgActions, &QButtonGroup::idClicked, this, &SfGuiReportSelector::slotActionClicked);
    connect(thePbBrowse, &QPushButton::clicked, this, &SfGuiReportSelector::slotBrowseClicked);
    connect(theChbExtEditor, &QCheckBox::toggled, this, &SfGuiReportSelector::slotExtEditorToggled);
    connect(thePbDelete, &QPushButton::clicked, this, &SfGuiReportSelector::slotDeleteReport);
    connect(thePbOk, &QPushButton::clicked, this, &SfGuiReportSelector::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &SfGuiReportSelector::reject);
    // The outside-editor fields stay off until the checkbox is ticked. Delete stays off until an
    // action that allows it is clicked.
    theLeExtEditor->setEnabled(false);
    thePbBrowse->setEnabled(false);
    thePbDelete->setEnabled(false);

    // A stored editor path is made absolute. With no stored path, theExtEditorPath stays empty and
    // the field shows an empty name.
    getDossielSettings()->readSettings();
    if (!SfDossielSettings::theExternalEditor.isEmpty())
        theExtEditorPath = QFileInfo(SfDossielSettings::theExternalEditor).absoluteFilePath();
    theLeExtEditor->setText(QFileInfo(theExtEditorPath).fileName());
}

SfGuiReportSelector::~SfGuiReportSelector()
{
    // This also saves the editor path that slotBrowseClicked put into SfDossielSettings.
    getDossielSettings()->writeSettings();
}

int SfGuiReportSelector::exec()
{
    // The list is filled again on every run, so files made or deleted since the last run are
    // shown.
    refreshList();
    return QDialog::exec();
}

void SfGuiReportSelector::refreshList()
{
    // With neither kind of action checked, the list keeps its old content. The name field is
    // cleared anyway.
    if (isTemplateAction())
        fillTemplateList();
    else if (theRbLoadRep->isChecked())
        fillReportList();
    theLeName->clear();
}

void SfGuiReportSelector::fillTemplateList()
{
    theTlListName->setText(tr("Templates:"));
    theLbTemplates->clear();
    // The "<empty>" row stores no file. Its empty entry makes Load start from nothing, and
    // slotDeleteReport ignores it. Row 0 selects it by default.
    theLbTemplates->addItem(tr("<empty>"));
    const QDir folder(theTemplatesPath);
    const QStringList files =
        folder.entryList({QStringLiteral("*.") + TEMPLATE_EXTENSION}, QDir::Files, QDir::Unsorted);
    for (const QString& file : files) {
        // The shown name is baseName, which is cut at the first dot: "a.b.sctpl" shows as "a".
        auto* item = new QListWidgetItem(QFileInfo(file).baseName(), theLbTemplates);
        item->setData(EntryFileRole, folder.filePath(file));
    }
    theLbTemplates->setCurrentRow(0);
}

// A subfolder N is listed only if it holds N/N.REPORT_EXTENSION, with N taken from
// completeBaseName. Symlinked folders are skipped.
void SfGuiReportSelector::fillReportList()
{
    theTlListName->setText(tr("Reports:"));
    theLbTemplates->clear();
    const QDir folder(theReportsPath);
    const QFileInfoList entries =
        folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // The templates live in the reports folder too; they are no report.
        if (entry.absoluteFilePath() == QFileInfo(theTemplatesPath).absoluteFilePath())
            continue;
        const QString file =
            entry.filePath() + QLatin1Char('/') + entry.completeBaseName() + QLatin1Char('.') + REPORT_EXTENSION;
        if (!QFileInfo::exists(file))
            continue;
        auto* item = new QListWidgetItem(entry.baseName(), theLbTemplates);
        item->setData(EntryFileRole, file);
        item->setData(EntryFolderRole, entry.filePath());
    }
    // With no reports there is no current row, so accept and delete find no item and do nothing.
    if (theLbTemplates->count() > 0)
        theLbTemplates->setCurrentRow(0);
}

void SfGuiReportSelector::slotActionClicked(int)
{
    theLeName->clear();
    const bool createReport = theRbCreateRep->isChecked();
    const bool loadReport = theRbLoadRep->isChecked();
    if (loadReport)
        fillReportList();
    else
        fillTemplateList();
    // The name is typed only when something is made. Delete is allowed for loading reports and for
    // making templates, not for making reports.
    theLeName->setEnabled(!loadReport);
    thePbDelete->setEnabled(!createReport);
    // The outside editor is offered for reports only. Its fields are on only when the checkbox is
    // also ticked.
    theChbExtEditor->setEnabled(createReport || loadReport);
    const bool external = (createReport || loadReport) && theChbExtEditor->isChecked();
    theLeExtEditor->setEnabled(external);
    thePbBrowse->setEnabled(external);
}

void SfGuiReportSelector::slotExtEditorToggled(bool anOn)
{
    theLeExtEditor->setEnabled(anOn);
    thePbBrowse->setEnabled(anOn);
}

void SfGuiReportSelector::slotBrowseClicked()
{
    // Cancelling returns an empty name and changes nothing. Only existing executable files are
    // kept, and they are stored as absolute paths.
    const QString file = VnPrompt::get()->openFileName(this, QString(), theExtEditorPath, tr("All files (*)"));
    if (file.isEmpty())
        return;
    const QFileInfo info(file);
    if (!info.isFile() || !info.isExecutable()) {
        warn(tr("%1 is not a program that can be started.").arg(info.fileName()));
        return;
    }
    theExtEditorPath = info.absoluteFilePath();
    theLeExtEditor->setText(info.fileName());
    SfDossielSettings::theExternalEditor = theExtEditorPath;
}

// A double click acts as OK.
void SfGuiReportSelector::slotTemplateListDoubleClicked(QListWidgetItem* anItem)
{
    if (anItem)
        accept();
}

void SfGuiReportSelector::warn(const QString& aText)
{
    VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"), aText, QMessageBox::Ok);
}

void SfGuiReportSelector::reject()
{
    // An open editor goes with the dialog, unsaved changes included.
    delete theReportEditor.data();
    QDialog::reject();
}

void SfGuiReportSelector::accept()
{
    // The editor is created on first use as a separate window owned by this dialog. It deletes
    // itself on close, and the QPointer then resets to null.
    if (!theReportEditor) {
        theReportEditor = new SfGuiReportEditor(thePhotoEditor, this, "report editor", false, Qt::Window);
        theReportEditor->setAttribute(Qt::WA_DeleteOnClose);
    }
    QListWidgetItem* item = theLbTemplates->currentItem();
    // An item must be selected, not only current. Every early return leaves the dialog open so the
    // user can correct the choice.
    if (!item || !item->isSelected())
        return;
    const QString entry = item->data(EntryFileRole).toString();

    bool loaded = false;
    if (isTemplateAction()) {
        const QString name = theLeName->text();
        if (name.isEmpty()) {
            theLeName->setFocus();
            warn(tr("Insert a name for the new report/template"));
            return;
        }
        const bool report = theRbCreateRep->isChecked();
        // A name becomes a folder and files here: it must stay one plain name inside the folder.
        if (!SfReportText::isUsableName(name) || (report && name == QStringLiteral("templates"))) {
            theLeName->setFocus();
            warn(tr("\"%1\" cannot name a report or template: use no \".\", \"/\", \"\\\" or control characters, "
                    "at most %2 bytes, and not \"templates\" for a report.")
                     .arg(name)
                     .arg(SfReportText::MaxNameBytes));
            return;
        }
        // For example, the name "case1" gives reports/case1/case1.REPORT_EXTENSION for a report
        // and templates/case1.TEMPLATE_EXTENSION for a template.
        const QString target = report
                                   ? theReportsPath + QLatin1Char('/') + name + QLatin1Char('/') + name +
                                         QLatin1Char('.') + REPORT_EXTENSION
                                   : theTemplatesPath + QLatin1Char('/') + name + QLatin1Char('.') + TEMPLATE_EXTENSION;
        // For a report, an existing folder alone counts as a clash, because Load writes into that
        // folder. The question defaults to No.
        const bool exists = QFileInfo::exists(target) || (report && QFileInfo::exists(QFileInfo(target).path()));
        if (exists && VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"), tr("File exists. Overwrite?"),
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        // With the outside editor chosen, Load only writes the file (aWriteOnly). The outside
        // program opens it, and the built-in editor is never shown.
        const bool external = theChbExtEditor->isChecked() && !theRbCreateTempl->isChecked();
        loaded = theReportEditor->Load(entry, target, external);
        if (loaded && external) {
            openInExternalEditor(target);
            QDialog::accept();
            return;
        }
    } else if (theRbLoadRep->isChecked()) {
        // Opening a report in the outside editor skips Load entirely.
        if (theChbExtEditor->isChecked()) {
            openInExternalEditor(entry);
            QDialog::accept();
            return;
        }
        // Passing the same file as source and target makes Load open the report.
        loaded = theReportEditor->Load(entry, entry, false);
    }
    // When Load fails, the dialog stays open. The reason is kept in the editor's lastError.
    if (loaded) {
        theReportEditor->show();
        QDialog::accept();
    }
}

void SfGuiReportSelector::slotDeleteReport()
{
    QListWidgetItem* item = theLbTemplates->currentItem();
    if (!item || !item->isSelected())
        return;
    const QString entry = item->data(EntryFileRole).toString();
    if (entry.isEmpty())
        return;
    if (VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"),
                                 item->text() + QStringLiteral(": ") + tr("Delete this report/template?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    if (isTemplateAction()) {
        // For a template, only its file is removed.
        QFile::remove(entry);
    } else if (theRbLoadRep->isChecked()) {
        // Every file in the folder is removed, hidden and system files included. rmdir then
        // succeeds only if no subfolder remains.
        QDir folder(item->data(EntryFolderRole).toString());
        const QStringList files = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& file : files)
            folder.remove(file);
        QDir().rmdir(folder.path());
    }
    // The list is filled again so the deleted entry disappears.
    refreshList();
}

void SfGuiReportSelector::openInExternalEditor(const QString& aFile)
{
    const QFileInfo file(aFile);
    // Only the bare name is passed because the program starts in the file's folder. For example,
    // "-x.htm" is passed as "./-x.htm".
    QString argument = aFile.isEmpty() ? QString() : file.fileName();
    // The bare file name: one that starts with "-" would reach the program as an option.
    if (argument.startsWith(QLatin1Char('-')))
        argument.prepend(QStringLiteral("./"));
    const QString folder = aFile.isEmpty() ? QDir::currentPath() : file.absolutePath();
    // The attempt is logged even when no editor path is set.
    if (VnAppSettings::theDebugMessages)
        VnAppError::logError(QStringLiteral("Open '") + aFile + QStringLiteral("' In external editor: '") +
                             theExtEditorPath + QLatin1Char('\''));
    if (theExtEditorPath.isEmpty())
        return;
    // No shell between: the file name is one argument, whatever it holds.
    QProcess::startDetached(theExtEditorPath, {argument}, folder);
}
