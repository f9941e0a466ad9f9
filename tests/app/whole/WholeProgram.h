#pragma once

// Tavrel as a user starts it, inside the test program: the real start-up (settings, error log,
// camera settings file, translations, splash, main window) on a fresh profile, with every plug-in
// and driver of the build tree loaded from the folders beside the built program, on a headless
// screen of a chosen size. The window is built once per test program and taken down at its end,
// as main() does; the tests of a program run inside its event loop and share that one window, so
// each program walks one task.
//
// Add a program with tavrel_add_whole_program_test(NAME SOURCES ... [SCREEN WIDTHxHEIGHT]) in
// tests/app/whole/CMakeLists.txt.

#include "VnPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDialog;
class QDockWidget;
class SfGuiMainWindow;

namespace WholeProgram {

// Every question the program puts to the user, recorded and answered from the test's script, so
// that nothing waits for a modal dialog. A question the script has no answer for is answered as a
// user who closes it would (the default button, Cancel, no file) and stays in the record, where
// errorBoxes() finds the warnings and failures.
class Prompt : public VnPrompt
{
public:
    struct Question
    {
        QString theKind; // "message", "open", "save", "directory", "text", "item", "integer", "real", ...
        QMessageBox::Icon theIcon = QMessageBox::NoIcon;
        QString theTitle;
        QString theText; // a message's text, a file dialog's caption, folder and filter joined by '|'
    };

    QList<Question> theAsked;
    // Answers, each taken by the next question of its kind.
    QList<QMessageBox::StandardButton> theButtons;
    QStringList theFiles;     // open, save and folder dialogs (openFileNames takes one entry, split at '\n')
    QStringList theTexts;     // text and item questions
    QList<double> theNumbers; // integer and real questions
    // Each of the program's own dialogs run modally: the next handler gets it (its widgets can be
    // used) and returns the code it closes with. Without one the dialog is rejected.
    QList<std::function<int(QDialog*)>> theDialogs;
    // Each pop-up menu: the next handler picks the action (null: closed without a choice). Without
    // one the menu closes without a choice.
    QList<std::function<QAction*(QMenu*)>> theMenus;

    // "title|text" of every warning and critical message box since the last clear().
    QStringList errorBoxes() const;
    // Every question, as "kind|title|text".
    QStringList asked() const;
    void clear();

    QMessageBox::StandardButton message(QMessageBox::Icon anIcon, QWidget* aParent, const QString& aTitle,
                                        const QString& aText, QMessageBox::StandardButtons aButtons,
                                        QMessageBox::StandardButton aDefault) override;
    QString openFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                         QString* aSelectedFilter) override;
    QStringList openFileNames(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                              QString* aSelectedFilter) override;
    QString saveFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                         QString* aSelectedFilter) override;
    QString existingDirectory(QWidget* aParent, const QString& aCaption, const QString& aDir) override;
    QString text(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QString& aValue,
                 bool* anOk) override;
    QString item(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QStringList& anItems,
                 int aCurrent, bool anEditable, bool* anOk) override;
    int integer(QWidget* aParent, const QString& aTitle, const QString& aLabel, int aValue, int aMin, int aMax,
                int aStep, bool* anOk) override;
    double real(QWidget* aParent, const QString& aTitle, const QString& aLabel, double aValue, double aMin, double aMax,
                int aDecimals, bool* anOk) override;
    QColor color(const QColor& anInitial, QWidget* aParent, const QString& aTitle) override;
    QFont font(bool* anOk, const QFont& anInitial, QWidget* aParent, const QString& aTitle) override;
    QColor popupColor(const QColor& anInitial, const QPoint& aGlobalPos, QWidget* aParent) override;
    QAction* menu(QMenu* aMenu, const QPoint& aGlobalPos) override;
    int dialog(QDialog* aDialog) override;

private:
    QString takeFile();
};

// The program's main window, shown; the prompt in force.
SfGuiMainWindow& window();
Prompt& prompt();

// The program folder the plug-ins were loaded from (the built program's folder).
QString programFolder();
// The fresh profile's home folder, and a new empty folder inside it for a test's files.
QString home();
QString newFolder();

// The menu bar's action at aPath, such as {"File", "Load Image"} or {"Tools", "Automation..."}
// (texts without '&'); null when there is none.
QAction* menuAction(const QStringList& aPath);
// Triggers it as a click in the menu does; false when there is no such action or it is disabled.
bool trigger(const QStringList& aPath);
// The dock titled aTitle, null when there is none.
QDockWidget* dock(const QString& aTitle);

// Runs the event loop until aDone holds or aMilliseconds pass; whether it holds.
bool waitFor(const std::function<bool()>& aDone, int aMilliseconds = 20000);

// The error log's lines (the profile is fresh: all of them are this run's).
QStringList errorLog();

} // namespace WholeProgram
