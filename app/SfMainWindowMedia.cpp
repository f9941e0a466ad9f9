// The media commands of the main window: "Load Image" hands the chosen file to whichever
// component claims it through the signal centre's media-load request; "Save Image" and "Export
// Image" hand the chosen name to whichever component writes it, through the save and export
// requests.
#include "SfGuiMainWindow.h"

#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnMainWidget.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUndoStack>

QString SfGuiMainWindow::loadFilter(const QMap<QString, QStringList>& anExtensions)
{
    // "All types (*.a *.b );;Group (*.a *.b);;Other (*.c)": the blank before the first closing
    // parenthesis is what the file dialogs of the system have always been given.
    QString all = QStringLiteral("All types (");
    QString groups;
    for (auto group = anExtensions.constBegin(); group != anExtensions.constEnd(); ++group) {
        groups += group.key() + QStringLiteral(" (");
        for (const QString& extension : group.value()) {
            groups += QStringLiteral("*.") + extension + QLatin1Char(' ');
            all += QStringLiteral("*.") + extension + QLatin1Char(' ');
        }
        groups.chop(1);
        groups += QStringLiteral(");;");
    }
    all += QStringLiteral(");;");
    groups.chop(2);
    return all + groups;
}

void SfGuiMainWindow::slotLoadMedia()
{
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    VnPrompt* prompt = VnPrompt::get();
    if (!kernel->isSavedState() &&
        prompt->message(QMessageBox::Warning, this, tr("Warning"), tr("Current image hasn't been saved. Load anyway?"),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    QMap<QString, QStringList> extensions;
    VnSFSignalCenter::getInstance()->emitSignalGetLoadExtensions(extensions);
    const QString chosen = prompt->openFileName(this, tr("Choose a media file"), VnAppSettings::theLastImageDirectory,
                                                loadFilter(extensions));
    if (chosen.isEmpty())
        return;
    const QString path = QDir::toNativeSeparators(chosen);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    VnAppError error;
    bool handled = false;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(path, true, handled, error);
    QApplication::restoreOverrideCursor();

    QString lastUsed = path;
    // A component that took the file and failed may leave the request unhandled (the document
    // does): its error record tells why, and only a request nobody answered is a format nobody
    // supports.
    if (error.isError()) {
        prompt->message(QMessageBox::Warning, this, tr("Load failed"),
                        tr("Cannot load media. Controler reported: \n") + error.errMsg(false, false));
    } else if (!handled) {
        prompt->message(QMessageBox::Warning, this, tr("Load failed"), tr("No module supports this format."));
    } else {
        lastUsed = kernel->getMediaInfo().getMediaFilePath();
        if (theAfterLoadReset)
            theAfterLoadReset();
        QWidget* main = VnMainWidget::get() ? VnMainWidget::get() : this;
        main->setWindowTitle(QStringLiteral("Tavrel [") + QFileInfo(lastUsed).fileName() + QLatin1Char(']'));
        theUndoStack->clear();
        kernel->setSavedState(true);
    }
    VnAppSettings::theLastImageDirectory = QFileInfo(lastUsed).absolutePath();
}

namespace {
QString groupFilter(const QString& aLabel, const QStringList& anExtensions)
{
    QStringList patterns;
    for (const QString& extension : anExtensions)
        patterns << QStringLiteral("*.") + extension;
    return aLabel + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// The first extension a dialog filter offers ("Images (*.tif *.png)" gives "tif").
QString firstExtension(const QString& aFilter)
{
    static const QRegularExpression first(QStringLiteral("\\*\\.([^ )]+)"));
    return first.match(aFilter).captured(1);
}
} // namespace

QString SfGuiMainWindow::saveFilter(const QMap<QString, QStringList>& aSaveGroups,
                                    const QMap<QString, QStringList>& anExportGroups)
{
    QStringList groups;
    // A format is named by several extensions ("tif", "tiff"): one of them in a first group keeps
    // the others out of "Other formats".
    QSet<int> offered;
    for (auto group = aSaveGroups.constBegin(); group != aSaveGroups.constEnd(); ++group) {
        groups << groupFilter(group.key(), group.value());
        for (const QString& extension : group.value())
            offered << VnImage::findImageFormat(QStringLiteral("a.") + extension);
    }
    QStringList others;
    for (const QStringList& extensions : anExportGroups)
        for (const QString& extension : extensions)
            if (!offered.contains(VnImage::findImageFormat(QStringLiteral("a.") + extension)) &&
                !others.contains(extension))
                others << extension;
    if (!others.isEmpty())
        groups << groupFilter(aSaveGroups.isEmpty() ? tr("Images") : tr("Other formats"), others);
    return groups.join(QStringLiteral(";;"));
}

void SfGuiMainWindow::slotSaveMedia()
{
    saveMedia(false);
}

void SfGuiMainWindow::slotExportMedia()
{
    saveMedia(true);
}

void SfGuiMainWindow::updateSaveActions()
{
    const bool image = !thePhotoEditor->isImageNull();
    theSavePhotoAction->setEnabled(image);
    theExportPhotoAction->setEnabled(image);
}

void SfGuiMainWindow::saveMedia(bool anExport)
{
    if (thePhotoEditor->isImageNull())
        return;
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    VnPrompt* prompt = VnPrompt::get();

    QMap<QString, QStringList> saveGroups;
    QMap<QString, QStringList> exportGroups;
    center->emitSignalGetExportExtensions(exportGroups);
    QString filter;
    if (anExport) {
        for (auto group = exportGroups.constBegin(); group != exportGroups.constEnd(); ++group)
            filter += (filter.isEmpty() ? QString() : QStringLiteral(";;")) + groupFilter(group.key(), group.value());
    } else {
        center->emitSignalGetSaveExtensions(saveGroups);
        filter = saveFilter(saveGroups, exportGroups);
    }
    // A still image is saved where it came from unless the user says otherwise.
    const VnMediaInfo media = kernel->getMediaInfo();
    QString start = VnAppSettings::theLastImageDirectory;
    if (!anExport && media.isImage() && !media.getMediaFilePath().isEmpty())
        start = media.getMediaFilePath();
    const QString title = anExport ? tr("Export Image") : tr("Save Image");

    QString path;
    for (;;) {
        QString selected;
        const QString chosen = prompt->saveFileName(this, title, start, filter, &selected);
        if (chosen.isEmpty())
            return;
        path = QDir::toNativeSeparators(chosen);
        // The format follows the name: a name without an extension takes the chosen filter's first.
        if (QFileInfo(path).suffix().isEmpty()) {
            const QString extension = firstExtension(selected.isEmpty() ? filter : selected);
            if (!extension.isEmpty())
                path += QLatin1Char('.') + extension;
        }
        if (!QFileInfo::exists(path) ||
            prompt->message(QMessageBox::Warning, this, title, tr("File exists. Overwrite?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes)
            break;
        start = path;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    VnAppError error;
    bool handled = false;
    if (anExport)
        center->emitSignalMediaExportRequest(path, handled, error);
    else
        center->emitSignalMediaSaveRequest(path, handled, error);
    QApplication::restoreOverrideCursor();
    VnAppSettings::theLastImageDirectory = QFileInfo(path).absolutePath();

    const QString failed = anExport ? tr("Export failed") : tr("Save failed");
    if (!handled) {
        prompt->message(QMessageBox::Warning, this, failed, tr("No module supports this format."));
    } else if (error.isError()) {
        // The cause says what the user can do about it (a full disk, a write-protected folder).
        prompt->message(QMessageBox::Warning, this, failed,
                        (anExport ? tr("The image cannot be exported:\n") : tr("The image cannot be saved:\n")) +
                            error.errMsg(false, true));
    } else if (!anExport && kernel->getMediaInfo().isImage()) {
        // The saved file is the image's file now.
        QWidget* main = VnMainWidget::get() ? VnMainWidget::get() : this;
        main->setWindowTitle(QStringLiteral("Tavrel [") +
                             QFileInfo(kernel->getMediaInfo().getMediaFilePath()).fileName() + QLatin1Char(']'));
    }
}
