// The main() of every whole-program test: the steps of Tavrel's own main() and start-up, with the
// tests run as the event loop.
#include "WholeProgram.h"

#include "QtwColorButton.h"
#include "QtwSingleApplication.h"
#include "SfBuiltinTools.h"
#include "SfErrorLog.h"
#include "SfGuiMainWindow.h"
#include "SfStartup.h"
#include "TestSupport.h"
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace WholeProgram {

namespace {

SfGuiMainWindow* theWindow = nullptr;
Prompt* thePrompt = nullptr;

QString plain(QString aText)
{
    return aText.remove(QLatin1Char('&'));
}

QString errorLogPath()
{
    return VnAppSettings::theAppSettingsPath + QStringLiteral("/errlog.txt");
}

} // namespace

QStringList Prompt::errorBoxes() const
{
    QStringList boxes;
    for (const Question& question : theAsked) {
        if (question.theIcon == QMessageBox::Warning || question.theIcon == QMessageBox::Critical)
            boxes << question.theTitle + QLatin1Char('|') + question.theText;
    }
    return boxes;
}

QStringList Prompt::asked() const
{
    QStringList all;
    for (const Question& question : theAsked)
        all << question.theKind + QLatin1Char('|') + question.theTitle + QLatin1Char('|') + question.theText;
    return all;
}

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
    theAsked << Question{QStringLiteral("message"), anIcon, aTitle, aText};
    if (!theButtons.isEmpty())
        return theButtons.takeFirst();
    // A user who closes the box: its escape button where there is one, else its default.
    for (QMessageBox::StandardButton escape : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok}) {
        if (aButtons.testFlag(escape))
            return escape;
    }
    return aDefault != QMessageBox::NoButton ? aDefault : QMessageBox::Ok;
}

QString Prompt::takeFile()
{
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
    const bool answered = !theTexts.isEmpty();
    if (anOk)
        *anOk = answered;
    return answered ? theTexts.takeFirst() : aValue;
}

QString Prompt::item(QWidget*, const QString& aTitle, const QString& aLabel, const QStringList& anItems, int aCurrent,
                     bool, bool* anOk)
{
    theAsked << Question{QStringLiteral("item"), QMessageBox::NoIcon, aTitle, aLabel};
    const bool answered = !theTexts.isEmpty();
    if (anOk)
        *anOk = answered;
    if (answered)
        return theTexts.takeFirst();
    return aCurrent >= 0 && aCurrent < anItems.size() ? anItems.at(aCurrent) : QString();
}

int Prompt::integer(QWidget*, const QString& aTitle, const QString& aLabel, int aValue, int, int, int, bool* anOk)
{
    theAsked << Question{QStringLiteral("integer"), QMessageBox::NoIcon, aTitle, aLabel};
    const bool answered = !theNumbers.isEmpty();
    if (anOk)
        *anOk = answered;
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
    return QColor();
}

QFont Prompt::font(bool* anOk, const QFont& anInitial, QWidget*, const QString& aTitle)
{
    theAsked << Question{QStringLiteral("font"), QMessageBox::NoIcon, aTitle, QString()};
    if (anOk)
        *anOk = false;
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
    return theMenus.isEmpty() ? nullptr : theMenus.takeFirst()(aMenu);
}

int Prompt::dialog(QDialog* aDialog)
{
    theAsked << Question{QStringLiteral("dialog"), QMessageBox::NoIcon, aDialog->windowTitle(), QString()};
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
    return QStringLiteral(TAVREL_PROGRAM_FOLDER);
}

QString home()
{
    return TestSupport::home();
}

QString newFolder()
{
    const QString folder = QDir(home()).filePath(QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(folder);
    return folder;
}

QAction* menuAction(const QStringList& aPath)
{
    if (aPath.isEmpty())
        return nullptr;
    QList<QAction*> actions = theWindow->menuBar()->actions();
    for (qsizetype level = 0; level < aPath.size(); ++level) {
        QAction* found = nullptr;
        for (QAction* action : actions) {
            if (plain(action->text()) == aPath.at(level)) {
                found = action;
                break;
            }
        }
        if (!found)
            return nullptr;
        if (level + 1 == aPath.size())
            return found;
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
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

QDockWidget* dock(const QString& aTitle)
{
    for (QDockWidget* candidate : theWindow->findChildren<QDockWidget*>()) {
        if (plain(candidate->windowTitle()) == aTitle)
            return candidate;
    }
    return nullptr;
}

bool waitFor(const std::function<bool()>& aDone, int aMilliseconds)
{
    return QTest::qWaitFor(aDone, aMilliseconds);
}

QStringList errorLog()
{
    QFile file(errorLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace WholeProgram

int main(int argc, char** argv)
{
    // As Tavrel's main(): any thread of any library may log from here on.
    errorLogLock();
    // A fresh profile: home, settings, data, the temporary folder where instances meet, and the
    // working folder all inside one temporary folder of this run.
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    TestSupport::setHome(root.path());
    const QDir home(root.path());
    for (const char* folder : {"config", "data", "cache", "tmp", "work"})
        home.mkpath(QString::fromLatin1(folder));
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
    WholeProgram::Prompt prompt;
    WholeProgram::thePrompt = &prompt;
    VnPrompt::set(&prompt);
    SfGuiMainWindow::setProgramFolder(WholeProgram::programFolder());
    VnDeviceDirector::setProgramFolder(WholeProgram::programFolder());

    SfStartup startup;
    const int result = startup.run(app.peer(), {}, [](SfGuiMainWindow& aWindow) {
        WholeProgram::theWindow = &aWindow;
        if (!QTest::qWaitForWindowExposed(&aWindow))
            return 3;
        const int testResult = RUN_ALL_TESTS();
        WholeProgram::theWindow = nullptr;
        return testResult;
    });
    VnPrompt::set(nullptr);
    return result;
}
