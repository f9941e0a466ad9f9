/*
 * Tests the help window and the about dialog, both reached through the main window's actions. The
 * tests cover the manual's path from the language code, the warning for a missing manual, reuse of
 * one help window, storage of its geometry in VnAppSettings, fitting a stored place to the screen,
 * and the single about dialog. The language code and program folder are shared statics, so tests
 * that change theLangExt set it back to "en" at the end.
 */
#include "AppTestSupport.h"
#include "SfGuiAbout.h"
#include "SfGuiHelp.h"
#include "SfGuiMainWindow.h"
#include "SfStartup.h"
#include "VnAppSettings.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

namespace {

using AppTest::ProgramTest;
using HelpWindow = ProgramTest;
using AboutDialog = ProgramTest;

// The manual the build writes beside the program.
QString builtManual()
{
    // TAVREL_PROGRAM gives the program's path, and the manual lies in the doc folder beside it.
    return QFileInfo(QStringLiteral(TAVREL_PROGRAM)).absolutePath() + QStringLiteral("/doc/Tavrel_manual_en.pdf");
}

void trigger(SfGuiMainWindow& aWindow, const char* anAction)
{
    aWindow.findChild<QAction*>(QLatin1String(anAction))->trigger();
}

QList<SfGuiHelp*> helpWindows(SfGuiMainWindow& aWindow)
{
    return aWindow.findChildren<SfGuiHelp*>();
}

// Closing deletes the window once the event loop comes round.
void closeAndDelete(SfGuiHelp* aHelp)
{
    // The QPointer turns null once the window is deleted. The assertion thus shows that close
    // scheduled the deletion and that dispatching the DeferredDelete events carried it out.
    QPointer<SfGuiHelp> guard(aHelp);
    aHelp->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard.isNull());
}

// A program folder that holds the built manual under aName.
QString folderWithManual(const QString& aName = QStringLiteral("Tavrel_manual_en.pdf"))
{
    // Gives each caller a fresh test folder with the built manual copied in under aName, so a test
    // can also offer it under another file name.
    const QString folder = AppTest::testFolder();
    QDir(folder).mkpath(QStringLiteral("doc"));
    EXPECT_TRUE(QFile::copy(builtManual(), folder + QStringLiteral("/doc/") + aName));
    return folder;
}

// For example, "EN" and "eN_gb" both read the English manual, "pt_BR" and "cs_CZ" keep their
// region, "e" stays as given, and "c", "C.UTF-8" and "posix" all read English.
TEST(HelpManual, pathFollowsTheLanguageCode)
{
    const struct
    {
        const char* theLang;
        const char* theFile;
    } cases[] = {
        {"en", "Tavrel_manual_en.pdf"},    {"en_US", "Tavrel_manual_en.pdf"},    {"EN", "Tavrel_manual_en.pdf"},
        {"eN_gb", "Tavrel_manual_en.pdf"}, {"de", "Tavrel_manual_de.pdf"},       {"pt_BR", "Tavrel_manual_pt_BR.pdf"},
        {"e", "Tavrel_manual_e.pdf"},      {"c", "Tavrel_manual_en.pdf"},        {"C.UTF-8", "Tavrel_manual_en.pdf"},
        {"posix", "Tavrel_manual_en.pdf"}, {"cs_CZ", "Tavrel_manual_cs_CZ.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theLang);
        EXPECT_EQ(SfGuiHelp::manualPath(QStringLiteral("/opt/tavrel"), QLatin1String(c.theLang)),
                  QStringLiteral("/opt/tavrel/doc/") + QLatin1String(c.theFile));
    }
}

TEST(HelpManual, theBuiltManualLiesBesideTheProgramAndHasPages)
{
    ASSERT_TRUE(QFileInfo(builtManual()).isFile()) << builtManual().toStdString();
    QPdfDocument manual;
    EXPECT_EQ(manual.load(builtManual()), QPdfDocument::Error::None);
    EXPECT_GE(manual.pageCount(), 1);
}

TEST_F(HelpWindow, opensTheManualBesideTheProgram)
{
    SfGuiMainWindow::setProgramFolder(QFileInfo(QStringLiteral(TAVREL_PROGRAM)).absolutePath());
    VnAppSettings::theLangExt = QStringLiteral("en_US");
    auto window = makeWindow();
    trigger(*window, "theHelpHelpAction");
    ASSERT_EQ(helpWindows(*window).size(), 1);
    SfGuiHelp* help = helpWindows(*window).first();
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_TRUE(help->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tavrel help"));
    ASSERT_NE(help->getDocument(), nullptr);
    EXPECT_GE(help->getDocument()->pageCount(), 1);
    // No warning is shown when the manual opens.
    EXPECT_TRUE(prompt.theAsked.isEmpty());
    VnAppSettings::theLangExt = QStringLiteral("en");
}

// The language the start-up takes from the system's locale decides which manual Help opens; the C
// and POSIX locales of minimal installations and containers read the English one.
TEST_F(HelpWindow, theSystemLocaleChoosesTheManualAndCOrPosixReadEnglish)
{
    // The folder holds only the English manual, so only de_DE finds no file and gets a warning.
    const QString folder = folderWithManual();
    SfGuiMainWindow::setProgramFolder(folder);
    const struct
    {
        const char* theLocale;
        const char* theMissing; // the manual Help reports missing; null when it opens
    } cases[] = {
        {"C", nullptr},
        {"C.UTF-8", nullptr},
        {"POSIX", nullptr},
        {"en_US", nullptr},
        {"de_DE", "Tavrel_manual_de_de.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theLocale);
        prompt.theAsked.clear();
        // Only the locale differs between the cases; the resulting code is stored where Help reads
        // it.
        VnAppSettings::theLangExt = SfStartup::languageCode(QString(), QLocale(QLatin1String(c.theLocale)));
        auto window = makeWindow();
        trigger(*window, "theHelpHelpAction");
        if (c.theMissing) {
            EXPECT_EQ(prompt.theAsked, QStringList(QStringLiteral("Help|The documentation file cannot be found:\n") +
                                                   folder + QStringLiteral("/doc/") + QLatin1String(c.theMissing)));
            EXPECT_TRUE(helpWindows(*window).isEmpty());
        } else {
            EXPECT_TRUE(prompt.theAsked.isEmpty()) << prompt.theAsked.join(' ').toStdString();
            ASSERT_EQ(helpWindows(*window).size(), 1);
            EXPECT_GE(helpWindows(*window).first()->getDocument()->pageCount(), 1);
        }
    }
    VnAppSettings::theLangExt = QStringLiteral("en");
}

TEST_F(HelpWindow, aMissingManualWarnsLeavesNoWindowAndTheNextRequestTriesAgain)
{
    // A fresh test folder holds no doc folder, so even the English manual is missing.
    const QString folder = AppTest::testFolder();
    SfGuiMainWindow::setProgramFolder(folder);
    auto window = makeWindow();
    trigger(*window, "theHelpHelpAction");
    EXPECT_EQ(prompt.theAsked, QStringList(QStringLiteral("Help|The documentation file cannot be found:\n") + folder +
                                           QStringLiteral("/doc/Tavrel_manual_en.pdf")));
    EXPECT_TRUE(helpWindows(*window).isEmpty());

    // No other language stands in for the missing one.
    VnAppSettings::theLangExt = QStringLiteral("de");
    QDir(folder).mkpath(QStringLiteral("doc"));
    ASSERT_TRUE(QFile::copy(builtManual(), folder + QStringLiteral("/doc/Tavrel_manual_en.pdf")));
    trigger(*window, "theHelpHelpAction");
    EXPECT_EQ(prompt.theAsked.size(), 2);
    EXPECT_TRUE(helpWindows(*window).isEmpty());

    // Back on English, the same main window now opens the manual with no further warning, so a
    // failed request leaves nothing behind that blocks the next.
    VnAppSettings::theLangExt = QStringLiteral("en");
    trigger(*window, "theHelpHelpAction");
    EXPECT_EQ(prompt.theAsked.size(), 2);
    ASSERT_EQ(helpWindows(*window).size(), 1);
    EXPECT_TRUE(helpWindows(*window).first()->isVisible());
}

TEST_F(HelpWindow, aSecondRequestShowsTheSameWindowRestoredToNormal)
{
    SfGuiMainWindow::setProgramFolder(folderWithManual());
    auto window = makeWindow();
    trigger(*window, "theHelpHelpAction");
    ASSERT_EQ(helpWindows(*window).size(), 1);
    // A QPointer shows whether the same window survives, and it is compared after each request.
    QPointer<SfGuiHelp> help = helpWindows(*window).first();

    help->showMinimized();
    ASSERT_TRUE(help->isMinimized());
    trigger(*window, "theHelpHelpAction");
    ASSERT_EQ(helpWindows(*window).size(), 1);
    EXPECT_EQ(helpWindows(*window).first(), help.data());
    EXPECT_FALSE(help->isMinimized());
    EXPECT_TRUE(help->isVisible());

    help->hide();
    trigger(*window, "theHelpHelpAction");
    EXPECT_EQ(helpWindows(*window).first(), help.data());
    EXPECT_TRUE(help->isVisible());
}

TEST_F(HelpWindow, geometryIsStoredOnCloseAndRestoredAlsoAcrossTheSettings)
{
    SfGuiMainWindow::setProgramFolder(folderWithManual());
    auto window = makeWindow();
    trigger(*window, "theHelpHelpAction");
    SfGuiHelp* help = helpWindows(*window).value(0);
    ASSERT_NE(help, nullptr);
    // 30, 30, 500 and 700 are the stored defaults before anything has been written.
    EXPECT_EQ(help->geometry(), QRect(30, 30, 500, 700)) << "the stored defaults";

    const QRect moved(120, 90, 420, 560);
    help->setGeometry(moved);
    closeAndDelete(help);
    EXPECT_EQ(QRect(VnAppSettings::theHelpX, VnAppSettings::theHelpY, VnAppSettings::theHelpWidth,
                    VnAppSettings::theHelpHeight),
              moved);
    trigger(*window, "theHelpHelpAction");
    ASSERT_EQ(helpWindows(*window).size(), 1);
    EXPECT_EQ(helpWindows(*window).first()->geometry(), moved);

    // Closing the main window closes the help window first, so its place is in what it writes.
    const QRect last(60, 70, 380, 450);
    helpWindows(*window).first()->setGeometry(last);
    ASSERT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(helpWindows(*window).isEmpty());
    window.reset();
    // The next window reads the settings as it is built.
    VnAppSettings::theHelpX = VnAppSettings::theHelpY = VnAppSettings::theHelpWidth = VnAppSettings::theHelpHeight = 1;
    auto next = makeWindow();
    trigger(*next, "theHelpHelpAction");
    ASSERT_EQ(helpWindows(*next).size(), 1);
    EXPECT_EQ(helpWindows(*next).first()->geometry(), last);
}

TEST_F(HelpWindow, aStoredPlaceOffTheScreenIsFittedToIt)
{
    SfGuiMainWindow::setProgramFolder(folderWithManual());
    // X at -32767 lies far off the left of the screen, and a height of 32767 is taller than any
    // screen. The window is moved to the screen's left edge and cut to its height, while the
    // default width of 500 stays.
    VnAppSettings::theHelpX = -32767;
    VnAppSettings::theHelpHeight = 32767;
    auto window = makeWindow();
    trigger(*window, "theHelpHelpAction");
    SfGuiHelp* help = helpWindows(*window).value(0);
    ASSERT_NE(help, nullptr);
    const QRect screen = help->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(help->frameGeometry()));
    EXPECT_EQ(help->frameGeometry().left(), screen.left());
    EXPECT_EQ(help->frameGeometry().height(), screen.height());
    EXPECT_EQ(help->width(), 500);
}

TEST_F(AboutDialog, isMadeOnceAndShowsTheSamePictureAndTextsAtAFixedSize)
{
    auto window = makeWindow();
    trigger(*window, "theHelpAboutAction");
    trigger(*window, "theHelpAboutAction");
    // The prompt records each dialog it shows. Two requests show the same dialog, and only one
    // SfGuiAbout child exists.
    ASSERT_EQ(prompt.theDialogs.size(), 2);
    EXPECT_EQ(prompt.theDialogs.at(0), prompt.theDialogs.at(1));
    EXPECT_EQ(window->findChildren<SfGuiAbout*>().size(), 1);
    auto* about = qobject_cast<SfGuiAbout*>(prompt.theDialogs.at(1));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->parent(), window.get());
    EXPECT_EQ(about->objectName(), QStringLiteral("About dialog"));
    EXPECT_EQ(about->theTlProgramName->text(), QStringLiteral("Tavrel v.2.0.3"));
    EXPECT_EQ(about->theTlCompanyName->text(), QStringLiteral("Tavrel Software"));
    const QImage picture = about->thePlPixmap->pixmap().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture, QPixmap(QStringLiteral(":/Splash about.png")).toImage());
    EXPECT_EQ(about->thePlPixmap->size(), QSize(320, 240));
    // Equal minimum and maximum sizes fix the dialog's size, and it is shown at that size.
    EXPECT_EQ(about->minimumSize(), about->maximumSize());
    EXPECT_EQ(about->size(), about->minimumSize());
}

} // namespace
