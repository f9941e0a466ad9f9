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

#include "SfDragRunner.h"
#include "VnPrompt.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

class QAction;
class QComboBox;
class QDialog;
class QDockWidget;
class QMenu;
class QToolButton;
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
    // Each of the program's own dialogs run modally (through the prompt or the dialog runner): the
    // next handler gets it (its widgets can be used) and returns the code it closes with. Without
    // one the dialog is rejected.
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

// The shown window (the main window, a dialog, a tool window) that holds a control of this name
// itself, not inside a window of its own; null when none is shown.
QWidget* windowWith(const QString& aControl);

// The menu's action at aPath (texts without '&'), through its sub-menus; null when there is none.
QAction* menuItem(QMenu* aMenu, const QStringList& aPath);

// Picks aText in a list as a user does from the keyboard (the entry beside it, then one step onto
// it), so that the list tells of the choice as it does for a user; false when it has no such entry.
bool choose(QComboBox* aList, const QString& aText);

// The annotation tool bar's button whose tool tip is aTip ("Ellipse tool"); null when there is none.
QToolButton* annotationTool(const QString& aTip);
// Where a point of the image (scene coordinates) lies on the image view's viewport.
QPoint onImage(const QPointF& aScenePoint);
// The left button pressed at aFrom, moved in a few steps and released at aTo on the image view.
void dragOnImage(const QPointF& aFrom, const QPointF& aTo);
// The pointer moved onto a point of the image view and clicked there.
void clickOnImage(const QPointF& aScenePoint);
// The image view's pop-up menu at aScenePoint, as a right click opens it; the prompt's next menu
// handler chooses.
void menuOnImage(const QPointF& aScenePoint);

// A new calibration made as a user makes one on the "Calibration tools" bar: "New", then a line
// drawn from aFrom to aTo with the calibration button and its length typed into the dialog, in
// aUnit; false when the dialog never came.
bool calibrate(const QPointF& aFrom, const QPointF& aTo, const QString& aLength, const QString& aUnit);

// Runs the program's drags while it lives, as the toolkit would with a pointer released at aTarget
// (global position): the drag's events go to the widget under it, or to the first of its parents
// that takes drops.
class DropOn : public SfDragRunner
{
public:
    explicit DropOn(const QPoint& aTarget);
    ~DropOn() override;
    Qt::DropAction exec(QDrag* aDrag, Qt::DropActions aSupported) override;

    QStringList theTexts; // each drag's text

private:
    QPoint theTarget;
};

// Runs the event loop until aDone holds or aMilliseconds pass; whether it holds.
bool waitFor(const std::function<bool()>& aDone, int aMilliseconds = 20000);

// The error log's lines (the profile is fresh: all of them are this run's).
QStringList errorLog();
// What the toolkit and the program printed through Qt's message handler since the start (warnings,
// debug output), one entry per message.
QStringList toolkitMessages();

} // namespace WholeProgram
