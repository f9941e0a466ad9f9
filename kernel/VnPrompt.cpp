/*
 * Implements the default prompt as direct calls into the Qt dialogs, plus two process-wide slots:
 * the installed prompt that get() prefers over a built-in instance, and the colour pop-up function
 * that popupColor() calls. Every method is virtual, so an installed subclass can answer any
 * question instead of showing a dialog; the methods here are what runs when none is installed. The
 * slots are plain statics with no locking, which fits the GUI-thread-only rule.
 */
#include "VnPrompt.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMenu>

namespace {
VnPrompt*& installed()
{
    // Null means no prompt is installed and get() hands out the built-in one.
    static VnPrompt* thePrompt = nullptr;
    return thePrompt;
}

VnPrompt::ColorPopup& colorPopupOfPrompt()
{
    static VnPrompt::ColorPopup thePopup = nullptr;
    return thePopup;
}
} // namespace

VnPrompt::~VnPrompt()
{
    // Destroying the installed prompt clears the slot, so get() falls back to the built-in dialogs
    // instead of returning a destroyed object.
    if (installed() == this)
        installed() = nullptr;
}

VnPrompt* VnPrompt::get()
{
    // Created on first call and kept to the end of the process.
    static VnPrompt theDialogs;
    return installed() ? installed() : &theDialogs;
}

void VnPrompt::set(VnPrompt* aPrompt)
{
    installed() = aPrompt;
}

QMessageBox::StandardButton VnPrompt::message(QMessageBox::Icon anIcon, QWidget* aParent, const QString& aTitle,
                                              const QString& aText, QMessageBox::StandardButtons aButtons,
                                              QMessageBox::StandardButton aDefault)
{
    QMessageBox box(anIcon, aTitle, aText, aButtons, aParent);
    // With NoButton the message box picks its own default button.
    box.setDefaultButton(aDefault);
    // With standard buttons only, the box returns the button pressed (the escape button when the
    // user closed it otherwise).
    return QMessageBox::StandardButton(box.exec());
}

QString VnPrompt::openFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                               QString* aSelectedFilter)
{
    return QFileDialog::getOpenFileName(aParent, aCaption, aDir, aFilter, aSelectedFilter);
}

QStringList VnPrompt::openFileNames(QWidget* aParent, const QString& aCaption, const QString& aDir,
                                    const QString& aFilter, QString* aSelectedFilter)
{
    return QFileDialog::getOpenFileNames(aParent, aCaption, aDir, aFilter, aSelectedFilter);
}

QString VnPrompt::saveFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                               QString* aSelectedFilter)
{
    // Every caller asks its own overwrite question, with its own words and only where the file it
    // writes exists (a name may still get an extension): the dialog's own would ask twice.
    return QFileDialog::getSaveFileName(aParent, aCaption, aDir, aFilter, aSelectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

QString VnPrompt::existingDirectory(QWidget* aParent, const QString& aCaption, const QString& aDir)
{
    return QFileDialog::getExistingDirectory(aParent, aCaption, aDir);
}

QString VnPrompt::text(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QString& aValue,
                       bool* anOk)
{
    // Normal echo mode shows the typed text as it is.
    return QInputDialog::getText(aParent, aTitle, aLabel, QLineEdit::Normal, aValue, anOk);
}

QString VnPrompt::item(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QStringList& anItems,
                       int aCurrent, bool anEditable, bool* anOk)
{
    return QInputDialog::getItem(aParent, aTitle, aLabel, anItems, aCurrent, anEditable, anOk);
}

int VnPrompt::integer(QWidget* aParent, const QString& aTitle, const QString& aLabel, int aValue, int aMin, int aMax,
                      int aStep, bool* anOk)
{
    return QInputDialog::getInt(aParent, aTitle, aLabel, aValue, aMin, aMax, aStep, anOk);
}

double VnPrompt::real(QWidget* aParent, const QString& aTitle, const QString& aLabel, double aValue, double aMin,
                      double aMax, int aDecimals, bool* anOk)
{
    return QInputDialog::getDouble(aParent, aTitle, aLabel, aValue, aMin, aMax, aDecimals, anOk);
}

QColor VnPrompt::color(const QColor& anInitial, QWidget* aParent, const QString& aTitle)
{
    return QColorDialog::getColor(anInitial, aParent, aTitle);
}

QFont VnPrompt::font(bool* anOk, const QFont& anInitial, QWidget* aParent, const QString& aTitle)
{
    return QFontDialog::getFont(anOk, anInitial, aParent, aTitle);
}

QColor VnPrompt::popupColor(const QColor& anInitial, const QPoint& aGlobalPos, QWidget* aParent)
{
    // Read on every call, so setColorPopup(nullptr) brings back the plain colour dialog.
    if (ColorPopup popup = colorPopupOfPrompt())
        return popup(anInitial, aGlobalPos, aParent);
    // Without a pop-up the dialog opens with its default title and does not appear at aGlobalPos.
    return color(anInitial, aParent);
}

void VnPrompt::setColorPopup(ColorPopup aPopup)
{
    colorPopupOfPrompt() = aPopup;
}

QAction* VnPrompt::menu(QMenu* aMenu, const QPoint& aGlobalPos)
{
    // Blocks until the menu closes; aMenu must not be null.
    return aMenu->exec(aGlobalPos);
}

int VnPrompt::dialog(QDialog* aDialog)
{
    // Blocks until the dialog closes and returns exec()'s code: Accepted (1), Rejected (0) or a
    // code passed to done().
    return aDialog->exec();
}
