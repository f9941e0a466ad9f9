// The media commands of the main window: "Load Image" hands the chosen file to whichever
// component claims it through the signal centre's media-load request.
#include "SfGuiMainWindow.h"

#include "VnAppSettings.h"
#include "VnMainWidget.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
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
