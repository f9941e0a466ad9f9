// The main() of every whole-program test: the steps of Tavrel's own main() and start-up, with the
// tests run as the event loop.
#include "WholeProgram.h"

#include "QtwColorButton.h"
#include "QtwSingleApplication.h"
#include "SfBuiltinTools.h"
#include "SfDialogRunner.h"
#include "SfErrorLog.h"
#include "SfGuiCalibrationTool.h"
#include "SfGuiMainWindow.h"
#include "SfStartup.h"
#include "TestSupport.h"
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnScEditor.h"
#include "VnScManipCalibr.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QDrag>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>

#include <gtest/gtest.h>

namespace WholeProgram {

namespace {

// Set only inside the start-up callback in main(), for as long as the tests run, and null again
// once the window is closed; window() and every helper below dereference it without a check.
SfGuiMainWindow* theWindow = nullptr;
// Points at the Prompt that lives on main()'s stack. The same object is installed with
// VnPrompt::set, and DialogRunner forwards to it, so messages, file questions and modal dialogs
// all land in one record.
Prompt* thePrompt = nullptr;

// The program's own modal dialogs (calibration, grid, ruler) go to the prompt's script too.
class DialogRunner : public SfDialogRunner
{
public:
    // Forwards to Prompt::dialog. A dialog run through the runner is therefore recorded as kind
    // "dialog" and handled by the next theDialogs handler, or rejected when none is queued.
    int exec(QDialog* aDialog) override { return thePrompt->dialog(aDialog); }
};

// Any thread may print: the record is locked, and every message still reaches the terminal.
QMutex theMessagesLock;
// Grows for the whole run and is never cleared; only toolkitMessages() reads it, under the same
// lock.
QStringList theMessages;
// The handler that qInstallMessageHandler returned in main() when recordMessage replaced it; null
// when there was none.
QtMessageHandler theDefaultHandler = nullptr;

// Keeps only the text, not its type or context, then chains to the previous handler so output
// still appears.
void recordMessage(QtMsgType aType, const QMessageLogContext& aContext, const QString& aText)
{
    {
        // The lock is released before the chained handler runs, so printing never holds it.
        const QMutexLocker lock(&theMessagesLock);
        theMessages << aText;
    }
    if (theDefaultHandler)
        theDefaultHandler(aType, aContext, aText);
}

// Drops every '&', so "&File" matches "File"; an escaped "&&" loses both characters.
QString plain(QString aText)
{
    return aText.remove(QLatin1Char('&'));
}

QString errorLogPath()
{
    // Reads the settings path at call time, so the log is looked for wherever start-up put the
    // settings folder.
    return VnAppSettings::theAppSettingsPath + QStringLiteral("/errlog.txt");
}

} // namespace

QStringList Prompt::errorBoxes() const
{
    QStringList boxes;
    for (const Question& question : theAsked) {
        // Only Warning and Critical boxes count; questions of other kinds are recorded with NoIcon
        // and never appear here.
        if (question.theIcon == QMessageBox::Warning || question.theIcon == QMessageBox::Critical)
            boxes << question.theTitle + QLatin1Char('|') + question.theText;
    }
    return boxes;
}

QStringList Prompt::asked() const
{
    QStringList all;
    // Example: kind "open", caption "C", folder "/d", filter "F" gives "open|C|/d|F", because the
    // folder and filter were already joined into theText.
    for (const Question& question : theAsked)
        all << question.theKind + QLatin1Char('|') + question.theTitle + QLatin1Char('|') + question.theText;
    return all;
}

// Empties the record and every queue of scripted answers, so answers left over by one test are not
// taken by the next.
void Prompt::clear()
{
    theAsked.clear();
    theButtons.clear();
    theFiles.clear();
    theTexts.clear();
    theNumbers.clear();
    theDialogs.clear();
    theMenus.clear();
}

QMessageBox::StandardButton Prompt::message(QMessageBox::Icon anIcon, QWidget*, const QString& aTitle,
                                            const QString& aText, QMessageBox::StandardButtons aButtons,
                                            QMessageBox::StandardButton aDefault)
{
    // Recorded before answering, so errorBoxes() sees the box whether or not the script answered
    // it.
    theAsked << Question{QStringLiteral("message"), anIcon, aTitle, aText};
    // The scripted button is returned as it stands, even when it is not among aButtons.
    if (!theButtons.isEmpty())
        return theButtons.takeFirst();
    // A user who closes the box: its escape button where there is one, else its default.
    for (QMessageBox::StandardButton escape : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
        // Tried in the order Cancel, No, Ok: Yes|No gives No, Yes|No|Cancel gives Cancel,
        // Save|Discard gives aDefault.
        if (aButtons.testFlag(escape))
            return escape;
    }
    // With no escape button and NoButton as default, Ok is answered.
    return aDefault != QMessageBox::NoButton ? aDefault : QMessageBox::Ok;
}

QString Prompt::takeFile()
{
    // One queue serves the open, save and folder questions; an empty queue gives an empty string,
    // which is what a cancelled file dialog returns.
    return theFiles.isEmpty() ? QString() : theFiles.takeFirst();
}

QString Prompt::openFileName(QWidget*, const QString& aCaption, const QString& aDir, const QString& aFilter, QString*)
{
    theAsked << Question{QStringLiteral("open"), QMessageBox::NoIcon, aCaption, aDir + QLatin1Char('|') + aFilter};
    return takeFile();
}

QStringList Prompt::openFileNames(QWidget*, const QString& aCaption, const QString& aDir, const QString& aFilter,
                                  QString*)
{
    theAsked << Question{QStringLiteral("open"), QMessageBox::NoIcon, aCaption, aDir + QLatin1Char('|') + aFilter};
    const QString files = takeFile();
    // A single queue entry becomes several files: "a\nb" gives {"a","b"}, and an empty entry gives
    // an empty list.
    return files.isEmpty() ? QStringList() : files.split(QLatin1Char('\n'));
}

QString Prompt::saveFileName(QWidget*, const QString& aCaption, const QString& aDir, const QString& aFilter, QString*)
{
    theAsked << Question{QStringLiteral("save"), QMessageBox::NoIcon, aCaption, aDir + QLatin1Char('|') + aFilter};
    return takeFile();
}

QString Prompt::existingDirectory(QWidget*, const QString& aCaption, const QString& aDir)
{
    theAsked << Question{QStringLiteral("directory"), QMessageBox::NoIcon, aCaption, aDir};
    return takeFile();
}

QString Prompt::text(QWidget*, const QString& aTitle, const QString& aLabel, const QString& aValue, bool* anOk)
{
    theAsked << Question{QStringLiteral("text"), QMessageBox::NoIcon, aTitle, aLabel};
    // anOk tells whether the script answered; without an answer the caller's initial value comes
    // back unchanged, as from a cancelled input dialog.
    const bool answered = !theTexts.isEmpty();
    if (anOk)
        *anOk = answered;
    return answered ? theTexts.takeFirst() : aValue;
}

QString Prompt::item(QWidget*, const QString& aTitle, const QString& aLabel, const QStringList& anItems, int aCurrent,
                     bool, bool* anOk)
{
    theAsked << Question{QStringLiteral("item"), QMessageBox::NoIcon, aTitle, aLabel};
    // Shares the theTexts queue with text(); the scripted answer is returned even if it is not one
    // of anItems.
    const bool answered = !theTexts.isEmpty();
    if (anOk)
        *anOk = answered;
    if (answered)
        return theTexts.takeFirst();
    // An out-of-range aCurrent, such as -1, gives an empty string.
    return aCurrent >= 0 && aCurrent < anItems.size() ? anItems.at(aCurrent) : QString();
}

int Prompt::integer(QWidget*, const QString& aTitle, const QString& aLabel, int aValue, int, int, int, bool* anOk)
{
    theAsked << Question{QStringLiteral("integer"), QMessageBox::NoIcon, aTitle, aLabel};
    const bool answered = !theNumbers.isEmpty();
    if (anOk)
        *anOk = answered;
    // Shares theNumbers with real(); the double is truncated, so 2.9 answers 2, and the minimum,
    // maximum and step are not applied.
    return answered ? int(theNumbers.takeFirst()) : aValue;
}

double Prompt::real(QWidget*, const QString& aTitle, const QString& aLabel, double aValue, double, double, int,
                    bool* anOk)
{
    theAsked << Question{QStringLiteral("real"), QMessageBox::NoIcon, aTitle, aLabel};
    const bool answered = !theNumbers.isEmpty();
    if (anOk)
        *anOk = answered;
    return answered ? theNumbers.takeFirst() : aValue;
}

QColor Prompt::color(const QColor&, QWidget*, const QString& aTitle)
{
    theAsked << Question{QStringLiteral("color"), QMessageBox::NoIcon, aTitle, QString()};
    // No script for colours: an invalid QColor is always returned, as when a colour dialog is
    // cancelled.
    return QColor();
}

QFont Prompt::font(bool* anOk, const QFont& anInitial, QWidget*, const QString& aTitle)
{
    theAsked << Question{QStringLiteral("font"), QMessageBox::NoIcon, aTitle, QString()};
    if (anOk)
        *anOk = false;
    // Always reported as cancelled, with the initial font returned.
    return anInitial;
}

QColor Prompt::popupColor(const QColor&, const QPoint&, QWidget*)
{
    theAsked << Question{QStringLiteral("color"), QMessageBox::NoIcon, QString(), QString()};
    return QColor();
}

QAction* Prompt::menu(QMenu* aMenu, const QPoint&)
{
    theAsked << Question{QStringLiteral("menu"), QMessageBox::NoIcon, aMenu->title(), QString()};
    // The handler gets the live menu and returns the action it picks; that action is handed back
    // to the caller unchanged.
    return theMenus.isEmpty() ? nullptr : theMenus.takeFirst()(aMenu);
}

int Prompt::dialog(QDialog* aDialog)
{
    theAsked << Question{QStringLiteral("dialog"), QMessageBox::NoIcon, aDialog->windowTitle(), QString()};
    // The handler's return value becomes the exec() result, and the handler can fill the dialog's
    // widgets before it returns.
    return theDialogs.isEmpty() ? int(QDialog::Rejected) : theDialogs.takeFirst()(aDialog);
}

SfGuiMainWindow& window()
{
    return *theWindow;
}

Prompt& prompt()
{
    return *thePrompt;
}

QString programFolder()
{
    // Comes from the TAVREL_PROGRAM_FOLDER macro, so it is fixed when the test is built.
    return QStringLiteral(TAVREL_PROGRAM_FOLDER);
}

QString home()
{
    return TestSupport::home();
}

QString newFolder()
{
    // Id128 form is 32 hex digits with no braces or dashes, so every call gives a new folder name
    // such as "t-" followed by those digits.
    const QString folder = QDir(home()).filePath(QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(folder);
    return folder;
}

// Walks the menu bar one level per path entry. For {"File","Load Image"} it finds "File" among the
// bar's actions, fills its menu, then looks for "Load Image" among that menu's actions.
QAction* menuAction(const QStringList& aPath)
{
    if (aPath.isEmpty())
        return nullptr;
    QList<QAction*> actions = theWindow->menuBar()->actions();
    for (qsizetype level = 0; level < aPath.size(); ++level) {
        QAction* found = nullptr;
        for (QAction* action : actions) {
            // Texts are compared exactly and case-sensitively after removing '&'; the first match
            // wins.
            if (plain(action->text()) == aPath.at(level)) {
                found = action;
                break;
            }
        }
        if (!found)
            return nullptr;
        if (level + 1 == aPath.size())
            return found;
        // A path that goes on past an action with no sub-menu finds nothing.
        if (!found->menu())
            return nullptr;
        // A menu filled when it is about to show (the recent files, the windows) is filled here too.
        emit found->menu()->aboutToShow();
        actions = found->menu()->actions();
    }
    return nullptr;
}

bool trigger(const QStringList& aPath)
{
    QAction* action = menuAction(aPath);
    // A disabled action counts as missing, as a user could not click it.
    if (!action || !action->isEnabled())
        return false;
    // QAction::trigger emits triggered() at once, so the program's slot has run when this returns.
    action->trigger();
    return true;
}

QDockWidget* dock(const QString& aTitle)
{
    // findChildren searches all descendants, docks nested in other widgets included; the first
    // title that matches wins.
    for (QDockWidget* candidate : theWindow->findChildren<QDockWidget*>()) {
        if (plain(candidate->windowTitle()) == aTitle)
            return candidate;
    }
    return nullptr;
}

QWidget* windowWith(const QString& aControl)
{
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        if (!shown->isVisible())
            continue;
        for (QWidget* control : shown->findChildren<QWidget*>(aControl)) {
            // The control must belong to this top-level widget itself, so a control inside a
            // separate window parented to it does not make this one match.
            if (control->window() == shown)
                return shown;
        }
    }
    return nullptr;
}

QAction* menuItem(QMenu* aMenu, const QStringList& aPath)
{
    if (!aMenu || aPath.isEmpty())
        return nullptr;
    // Fills each menu before it is searched, as menuAction does, at every level of the recursion.
    emit aMenu->aboutToShow();
    for (QAction* action : aMenu->actions()) {
        if (plain(action->text()) != aPath.first())
            continue;
        if (aPath.size() == 1)
            return action;
        // Only the first action with a matching text is followed; if it has no sub-menu, the
        // recursion gets null and the result is null.
        return menuItem(action->menu(), aPath.mid(1));
    }
    return nullptr;
}

bool choose(QComboBox* aList, const QString& aText)
{
    const int index = aList->findText(aText);
    if (index < 0)
        return false;
    // A list with one entry has no neighbour to step from, so it is set directly and textActivated
    // is emitted by hand.
    if (aList->count() == 1) {
        aList->setCurrentIndex(0);
        emit aList->textActivated(aText);
        return true;
    }
    {
        const QSignalBlocker quiet(aList);
        // The move onto the neighbour is silent. For index 3 the list is set to 2 and Down steps
        // onto 3; for index 0 it is set to 1 and Up steps onto 0. The key step alone sends the
        // list's own signals.
        aList->setCurrentIndex(index > 0 ? index - 1 : 1);
    }
    aList->setFocus();
    QTest::keyClick(aList, index > 0 ? Qt::Key_Down : Qt::Key_Up);
    // False when the key did not land on the entry.
    return aList->currentIndex() == index;
}

QToolButton* annotationTool(const QString& aTip)
{
    for (QToolButton* button : theWindow->getAnnotationToolBar()->findChildren<QToolButton*>()) {
        // The tool tip must match exactly.
        if (button->toolTip() == aTip)
            return button;
    }
    return nullptr;
}

QPoint onImage(const QPointF& aScenePoint)
{
    // Goes through the view's current zoom and scroll, so the same scene point maps elsewhere
    // after Fit or scrolling.
    return theWindow->getScEditor()->mapFromScene(aScenePoint);
}

void dragOnImage(const QPointF& aFrom, const QPointF& aTo)
{
    QWidget* viewport = theWindow->getScEditor()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onImage(aFrom));
    // Four intermediate moves: from (0,0) to (100,40) they reach (25,10), (50,20), (75,30) and
    // (100,40), the last being the release point.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, onImage(aFrom + (aTo - aFrom) * step / 4.0));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, onImage(aTo));
}

void clickOnImage(const QPointF& aScenePoint)
{
    QWidget* viewport = theWindow->getScEditor()->viewport();
    const QPoint at = onImage(aScenePoint);
    // A move with no button goes first, so the view has seen the pointer at the point before the
    // press arrives.
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, onImage(aScenePoint));
}

void menuOnImage(const QPointF& aScenePoint)
{
    QWidget* viewport = theWindow->getScEditor()->viewport();
    const QPoint at = onImage(aScenePoint);
    // Sent straight to the viewport rather than made with a right button; the view's handler then
    // asks Prompt::menu, where the script chooses.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &event);
}

bool calibrate(const QPointF& aFrom, const QPointF& aTo, const QString& aLength, const QString& aUnit)
{
    // Found by type among the window's descendants; without it, or without its controls, nothing
    // is clicked.
    VnScManipCalibr* tool = theWindow->findChild<VnScManipCalibr*>();
    SfGuiCalibrationTool* controls = tool ? tool->getCalibrationTool() : nullptr;
    if (!controls)
        return false;
    controls->theTbNew->click();
    controls->theTbDrawCalibr->click();
    bool asked = false;
    // Queued before the drag because the length dialog opens modally while the line is drawn. If
    // no dialog comes, the handler stays queued for the next one.
    thePrompt->theDialogs << [&asked, aLength, aUnit](QDialog* aDialog) {
        asked = true;
        aDialog->findChild<QLineEdit*>(QStringLiteral("theLeLength"))->setText(aLength);
        auto* unit = aDialog->findChild<QComboBox*>(QStringLiteral("theCbUnit"));
        unit->setCurrentIndex(unit->findText(aUnit));
        return int(QDialog::Accepted);
    };
    dragOnImage(aFrom, aTo);
    // Leaves the draw button unchecked, as it was before, whatever the drag did to it.
    if (controls->theTbDrawCalibr->isChecked())
        controls->theTbDrawCalibr->click();
    return asked;
}

DropOn::DropOn(const QPoint& aTarget) : theTarget(aTarget)
{
    // Only one drag runner is in force at a time. The constructor installs this one and the
    // destructor sets none, whatever was installed before.
    SfDragRunner::set(this);
}

DropOn::~DropOn()
{
    SfDragRunner::set(nullptr);
}

Qt::DropAction DropOn::exec(QDrag* aDrag, Qt::DropActions)
{
    // Keeps the text before any target is looked for, so a drag that finds no target is still
    // recorded.
    theTexts << aDrag->mimeData()->text();
    QWidget* target = QApplication::widgetAt(theTarget);
    if (!target)
        target = theWindow->childAt(theWindow->mapFromGlobal(theTarget));
    // Climbs to the first ancestor that accepts drops; if there is none, the result is
    // IgnoreAction.
    while (target && !target->acceptDrops())
        target = target->parentWidget();
    Qt::DropAction result = Qt::IgnoreAction;
    if (target) {
        const QPoint at = target->mapFromGlobal(theTarget);
        // Enter, move and drop are all sent at once with CopyAction, whatever aSupported holds.
        QDragEnterEvent enter(at, Qt::CopyAction, aDrag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, aDrag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        QDropEvent drop(at, Qt::CopyAction, aDrag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        // Only enter and drop acceptance decide the result; the move event's answer is not looked
        // at.
        if (enter.isAccepted() && drop.isAccepted())
            result = Qt::CopyAction;
    }
    // The drag object is disposed of later, once control is back in the event loop.
    aDrag->deleteLater();
    return result;
}

bool waitFor(const std::function<bool()>& aDone, int aMilliseconds)
{
    // Keeps processing events while polling, and returns the predicate's last value.
    return QTest::qWaitFor(aDone, aMilliseconds);
}

QStringList toolkitMessages()
{
    const QMutexLocker lock(&theMessagesLock);
    return theMessages;
}

QStringList errorLog()
{
    QFile file(errorLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A missing log gives an empty list; blank lines, including the one after the last newline,
    // are dropped.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace WholeProgram

int main(int argc, char** argv)
{
    // As Tavrel's main(): any thread of any library may log from here on.
    errorLogLock();
    // Installed before the application exists, so messages from start-up on are recorded; the
    // previous handler is kept for chaining.
    WholeProgram::theDefaultHandler = qInstallMessageHandler(WholeProgram::recordMessage);
    // A fresh profile: home, settings, data, the temporary folder where instances meet, and the
    // working folder all inside one temporary folder of this run.
    QTemporaryDir root;
    // The folder and everything in it are removed when root goes out of scope at the end of
    // main().
    if (!root.isValid())
        return 2;
    TestSupport::setHome(root.path());
    const QDir home(root.path());
    for (const char* folder : {"config", "data", "cache", "tmp", "work"})
        home.mkpath(QString::fromLatin1(folder));
    // Set before the application object is built, so the standard locations Qt and the program
    // look up all lie inside the fresh profile.
    qputenv("HOME", QFile::encodeName(root.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    qputenv("TMPDIR", QFile::encodeName(home.filePath(QStringLiteral("tmp"))));
    QDir::setCurrent(home.filePath(QStringLiteral("work")));

    QtwSingleApplication app(SfStartup::IDENTITY, argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    registerBuiltinTools();
    VnPrompt::setColorPopup(&QtwColorButton::popupColor);
    // Lives on main()'s stack and is uninstalled before main() returns.
    WholeProgram::Prompt prompt;
    WholeProgram::thePrompt = &prompt;
    VnPrompt::set(&prompt);
    WholeProgram::DialogRunner dialogs;
    SfDialogRunner::set(&dialogs);
    SfGuiMainWindow::setProgramFolder(WholeProgram::programFolder());
    VnDeviceDirector::setProgramFolder(WholeProgram::programFolder());

    SfStartup startup;
    // The callback runs with the built main window, and its return value becomes the program's
    // exit code.
    const int result = startup.run(app.peer(), {}, [](SfGuiMainWindow& aWindow) {
        WholeProgram::theWindow = &aWindow;
        // Exit code 3 when the window is never exposed; no test runs then.
        if (!QTest::qWaitForWindowExposed(&aWindow))
            return 3;
        const int testResult = RUN_ALL_TESTS();
        // Ended as a user ends it, whatever the tests left unsaved: the window closed.
        WholeProgram::thePrompt->clear();
        // The first message box raised while the window closes is answered Yes.
        WholeProgram::thePrompt->theButtons << QMessageBox::Yes;
        aWindow.close();
        WholeProgram::theWindow = nullptr;
        return testResult;
    });
    // The runners are unset before the prompt and dialog runner they point to go out of scope.
    SfDialogRunner::set(nullptr);
    VnPrompt::set(nullptr);
    return result;
}
