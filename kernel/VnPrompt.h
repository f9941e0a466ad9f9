#pragma once

#include <QColor>
#include <QFont>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// Every question the system puts to the user (message boxes, file dialogs, input dialogs) goes
// through the current prompt. The default one shows the real dialogs; tests install a prompt of
// their own that answers from a script and records what was asked, so that no test waits for a
// modal dialog.
//
// The arguments are those of the matching QMessageBox, QFileDialog and QInputDialog functions.
// GUI thread only.
class VnPrompt
{
public:
    virtual ~VnPrompt();

    // The prompt in force: the one installed last, else the real dialogs.
    static VnPrompt* get();
    // Installs aPrompt (not owned; it must outlive its use); null puts the real dialogs back.
    static void set(VnPrompt* aPrompt);

    // A message box of anIcon's kind; the button the user pressed (the box's escape button when
    // the user closed it otherwise).
    virtual QMessageBox::StandardButton message(QMessageBox::Icon anIcon, QWidget* aParent, const QString& aTitle,
                                                const QString& aText,
                                                QMessageBox::StandardButtons aButtons = QMessageBox::Ok,
                                                QMessageBox::StandardButton aDefault = QMessageBox::NoButton);

    // File dialogs: an empty result (an empty list) when the user cancelled. The save dialog does
    // not ask about an existing file: its caller does.
    virtual QString openFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                                 QString* aSelectedFilter = nullptr);
    virtual QStringList openFileNames(QWidget* aParent, const QString& aCaption, const QString& aDir,
                                      const QString& aFilter, QString* aSelectedFilter = nullptr);
    virtual QString saveFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                                 QString* aSelectedFilter = nullptr);
    virtual QString existingDirectory(QWidget* aParent, const QString& aCaption, const QString& aDir);

    // Input dialogs: anOk (may be null) tells whether the user confirmed.
    virtual QString text(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QString& aValue,
                         bool* anOk);
    virtual QString item(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QStringList& anItems,
                         int aCurrent, bool anEditable, bool* anOk);
    virtual int integer(QWidget* aParent, const QString& aTitle, const QString& aLabel, int aValue, int aMin, int aMax,
                        int aStep, bool* anOk);
    virtual double real(QWidget* aParent, const QString& aTitle, const QString& aLabel, double aValue, double aMin,
                        double aMax, int aDecimals, bool* anOk);

    // The colour dialog: an invalid colour when the user cancelled.
    virtual QColor color(const QColor& anInitial, QWidget* aParent, const QString& aTitle = QString());
    // The font dialog: anOk (may be null) tells whether the user confirmed; anInitial when not.
    virtual QFont font(bool* anOk, const QFont& anInitial, QWidget* aParent, const QString& aTitle = QString());
    // A colour picked from a pop-up of swatches at aGlobalPos, which also offers any colour through
    // color(): an invalid colour when the user closed it without a pick. The pop-up is the program's
    // (setColorPopup); without one this is color().
    virtual QColor popupColor(const QColor& anInitial, const QPoint& aGlobalPos, QWidget* aParent);
    using ColorPopup = QColor (*)(const QColor& anInitial, const QPoint& aGlobalPos, QWidget* aParent);
    // The pop-up popupColor() shows; the kernel has no widgets of its own for it.
    static void setColorPopup(ColorPopup aPopup);
    // A pop-up menu run at aGlobalPos: the action the user chose (it may sit in a submenu), null
    // when the menu closed without a choice.
    virtual QAction* menu(QMenu* aMenu, const QPoint& aGlobalPos);
    // A dialog of the system's own run modally: the code it closed with (QDialog::DialogCode).
    virtual int dialog(QDialog* aDialog);
};
