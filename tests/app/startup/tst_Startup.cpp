/*
 * Tests start-up end to end: SfStartup::readOptions turns arguments into Options and loads or
 * saves palette files through SfPaletteFile, and SfStartup::run either hands over to an instance
 * already listening under SfStartup::IDENTITY or builds the main window and passes it to a loop
 * callback whose return value becomes run()'s result. The tests share the error log errlog.txt
 * under VnAppSettings::theAppSettingsPath, the texts collected by AppTest::loggedTexts() and the
 * application palette, which a read palette replaces and which the fixture restores after each
 * test.
 */
#include "AppTestSupport.h"
#include "PeerTestSupport.h"
#include "QtwLocalPeer.h"
#include "SfErrorLog.h"
#include "SfPaletteFile.h"
#include "SfStartup.h"
#include "TestSupport.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImageFilterPipe.h"
#include "VnMainWidget.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QLocalSocket>
#include <QProcess>
#include <QSplashScreen>
#include <QTest>

#include <optional>

namespace {

using AppTest::ProgramTest;

// Trimming first drops the final newline, so the last element is the last written line and not an
// empty string; a log that cannot be opened gives an empty array.
QByteArray lastLogLine()
{
    QFile file(VnAppSettings::theAppSettingsPath + QStringLiteral("/errlog.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return lines.last();
}

// QFileInfo reports 0 for a file that does not exist, so a log that is never written keeps the
// same size before and after.
qint64 logSize()
{
    return QFileInfo(VnAppSettings::theAppSettingsPath + QStringLiteral("/errlog.txt")).size();
}

// setColor without a group changes Window in every colour group; the tests tell palettes apart by
// this one colour.
QPalette paletteWithWindow(const QColor& aColor)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, aColor);
    return palette;
}

// Reading "-pal" also applies the palette to QApplication, so each test's palette changes are
// undone by restoring the saved one.
class Startup : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        theAppPalette = QApplication::palette();
        // Every .pal file the tests write or expect lives in this folder, which readOptions
        // receives as its third argument.
        thePalettes = AppTest::testFolder();
    }
    void TearDown() override
    {
        // Restored before the base class tears down, while the application still exists.
        QApplication::setPalette(theAppPalette);
        ProgramTest::TearDown();
    }

    QPalette theAppPalette;
    QString thePalettes;
};

// Worked values from the rows: "-mempool 50" gives 50,000,000 bytes, so the count is in millions;
// a non-number, a missing value or a count whose byte size overflows gives the fallback
// 10,000,000; with no option the pool stays empty. Option names match in any case, the language is
// lowered ("De_AT" to "de_at"), a later "-lang" replaces an earlier one, and an unknown option
// does not stop "-ns" from being read.
TEST_F(Startup, optionsAreReadInOrderWhateverTheirCase)
{
    const struct
    {
        QStringList theArgs;
        bool theSplash;
        bool theDebug;
        std::optional<qint64> thePool;
        QString theLang;
    } cases[] = {
        {{}, true, false, std::nullopt, QString()},
        {{"-NS", "-Debug"}, false, true, std::nullopt, QString()},
        {{"-mempool", "50"}, true, false, 50000000, QString()},
        {{"-MEMPOOL", "abc"}, true, false, 10000000, QString()},
        {{"-ns", "-mempool"}, false, false, 10000000, QString()},
        // A count whose byte size does not fit counts as no number.
        {{"-mempool", "99999999999999"}, true, false, 10000000, QString()},
        // The value is taken whatever it is, even an option.
        {{"-mempool", "-ns"}, true, false, 10000000, QString()},
        {{"-LANG", "De_AT"}, true, false, std::nullopt, QStringLiteral("de_at")},
        {{"-lang", "fr", "-lang", "it"}, true, false, std::nullopt, QStringLiteral("it")},
        {{"-unknown", "value", "-ns"}, false, false, std::nullopt, QString()},
    };
    for (const auto& c : cases) {
        // Labels any failure with the row's arguments.
        SCOPED_TRACE(c.theArgs.join(' ').toStdString());
        const SfStartup::Options options = SfStartup::readOptions(c.theArgs, QApplication::palette(), thePalettes);
        EXPECT_EQ(options.theSplash, c.theSplash);
        EXPECT_EQ(options.theDebug, c.theDebug);
        EXPECT_EQ(options.theMemPool, c.thePool);
        EXPECT_EQ(options.theLang, c.theLang);
    }
}

// Names are lowered before ".pal" is added, so "FIRST" reads first.pal and "Second" writes
// second.pal.
TEST_F(Startup, paletteFilesAreReadAndWrittenUnderTheirLowerCasedNames)
{
    const QPalette first = paletteWithWindow(Qt::red);
    ASSERT_TRUE(SfPaletteFile::write(thePalettes + QStringLiteral("/first.pal"), first));
    const QPalette start = paletteWithWindow(Qt::green);

    // "-pal" then "-savepal" copies the first file into the second.
    SfStartup::Options options = SfStartup::readOptions({"-PAL", "FIRST", "-SavePal", "Second"}, start, thePalettes);
    EXPECT_EQ(options.thePalette, first);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::red));
    QPalette copied;
    ASSERT_EQ(SfPaletteFile::read(thePalettes + QStringLiteral("/second.pal"), copied), SfPaletteFile::Read::Done);
    EXPECT_EQ(copied, first);

    // "-savepal" alone writes the start palette.
    SfStartup::readOptions({"-savepal", "third"}, start, thePalettes);
    QPalette saved;
    ASSERT_EQ(SfPaletteFile::read(thePalettes + QStringLiteral("/third.pal"), saved), SfPaletteFile::Read::Done);
    EXPECT_EQ(saved.color(QPalette::Window), QColor(Qt::green));
    // A successful read and write log nothing.
    EXPECT_TRUE(AppTest::loggedTexts().isEmpty());
}

// The old bytes are kept to show that a failed save leaves the earlier file byte for byte as it
// was.
TEST_F(Startup, aPaletteThatDoesNotFitOnTheDiskKeepsTheOldFileAndIsLogged)
{
    const QString path = thePalettes + QStringLiteral("/kept.pal");
    ASSERT_TRUE(SfPaletteFile::write(path, paletteWithWindow(Qt::red)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray old = file.readAll();
    file.close();
    {
        // The limit lasts only to the closing brace, so the later re-read is not limited.
        const TestSupport::FileSizeLimit limit(16);
        SfStartup::readOptions({"-savepal", "kept"}, paletteWithWindow(Qt::green), thePalettes);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    ASSERT_EQ(AppTest::loggedTexts().size(), 1);
    // One log text, carrying the system's "File too large" message.
    EXPECT_TRUE(AppTest::loggedTexts().first().contains(QStringLiteral("File too large")));
}

// Covers every gradient kind and a texture image, in the normal, Disabled and Inactive groups, and
// compares stops, gradient types and one texture pixel after the round trip.
TEST_F(Startup, palettesWithGradientsAndPicturesComeBackWhole)
{
    QPalette palette = paletteWithWindow(Qt::red);
    QGradientStops stops{{0.0, Qt::red}, {0.5, Qt::white}, {1.0, Qt::blue}};
    QLinearGradient linear(0, 0, 10, 10);
    linear.setStops(stops);
    QRadialGradient radial(5, 5, 4, 3, 3, 1);
    radial.setStops(stops);
    QConicalGradient conical(5, 5, 30);
    conical.setStops(stops);
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    palette.setBrush(QPalette::Base, linear);
    palette.setBrush(QPalette::Disabled, QPalette::Button, radial);
    palette.setBrush(QPalette::Inactive, QPalette::Light, conical);
    palette.setBrush(QPalette::Window, QBrush(picture));
    const QString path = thePalettes + QStringLiteral("/rich.pal");
    ASSERT_TRUE(SfPaletteFile::write(path, palette));
    QPalette back;
    ASSERT_EQ(SfPaletteFile::read(path, back), SfPaletteFile::Read::Done);
    EXPECT_EQ(back.brush(QPalette::Base).gradient()->stops(), stops);
    EXPECT_EQ(back.brush(QPalette::Disabled, QPalette::Button).gradient()->type(), QGradient::RadialGradient);
    EXPECT_EQ(back.brush(QPalette::Inactive, QPalette::Light).gradient()->type(), QGradient::ConicalGradient);
    EXPECT_EQ(back.brush(QPalette::Window).textureImage().pixelColor(2, 1), QColor(Qt::darkGreen));
}

TEST_F(Startup, aMissingPaletteIsSkippedSilentlyAndADamagedOneWithALogEntry)
{
    QByteArray whole;
    {
        // A whole valid palette serialised the same way, from which the cut and trailing cases are
        // made.
        QDataStream out(&whole, QIODevice::WriteOnly);
        out << paletteWithWindow(Qt::red);
    }
    // A picture the toolkit cannot decode leaves it reading the rest of the palette out of step.
    QByteArray badPicture;
    {
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QPalette palette = paletteWithWindow(Qt::red);
        palette.setBrush(QPalette::Base, QBrush(picture));
        QDataStream out(&badPicture, QIODevice::WriteOnly);
        out << palette;
        // The altered bytes keep the stream's length but spoil the picture data.
        badPicture.replace("IDAT", "IDQT");
    }
    const struct
    {
        const char* theName;
        std::optional<QByteArray> theBytes;
        bool theLogged;
    } cases[] = {
        {"missing", std::nullopt, false},
        {"text", QByteArray("not a palette at all"), true},
        {"cut", whole.left(whole.size() / 2), true},
        {"trailing", whole + "x", true},
        {"empty", QByteArray(), true},
        // A conical gradient whose stop count asks for about 100 GB.
        {"picture that does not decode", badPicture, true},
        {"huge gradient", QByteArray::fromBase64("EYz" + QByteArray(146, '/') + "wA="), true},
    };
    const QPalette start = paletteWithWindow(Qt::green);
    // With the application palette set to green, the window-colour check shows that a failed read
    // left it untouched.
    QApplication::setPalette(start);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        // Cleared per case so the count below covers only this case.
        AppTest::loggedTexts().clear();
        // The "missing" case writes no file at all.
        if (c.theBytes) {
            QFile file(thePalettes + QLatin1Char('/') + c.theName + QStringLiteral(".pal"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.theBytes);
        }
        const SfStartup::Options options = SfStartup::readOptions({"-pal", c.theName}, start, thePalettes);
        EXPECT_EQ(options.thePalette, start);
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(Qt::green));
        ASSERT_EQ(AppTest::loggedTexts().size(), c.theLogged ? 1 : 0);
        if (c.theLogged) {
            EXPECT_TRUE(AppTest::loggedTexts().first().contains(QStringLiteral("damaged")));
        }
    }
}

TEST_F(Startup, anotherRunningInstanceIsToldAndThisOneEndsWithZeroLoggingNothing)
{
    // Must be listening before the peer below is made, so that peer finds a running instance.
    PeerTest::RunningInstance running(SfStartup::IDENTITY);
    ASSERT_TRUE(running.isListening());
    getAppSettings();
    const qint64 logBefore = logSize();
    QtwLocalPeer peer(SfStartup::IDENTITY);
    SfStartup startup;
    bool looped = false;
    // The callback must never run: this run ends before any window is built.
    const int result = startup.run(peer, {"-ns"}, [&looped](SfGuiMainWindow&) {
        looped = true;
        return 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(looped);
    // The user is warned once, the running instance receives exactly the identity string, and the
    // error log neither grows nor records anything.
    EXPECT_EQ(prompt.theAsked,
              QStringList{QStringLiteral("Warning|Another instance of the program is already running.")});
    EXPECT_EQ(running.received(1), QStringList{SfStartup::IDENTITY});
    EXPECT_EQ(logSize(), logBefore);
    EXPECT_TRUE(AppTest::loggedTexts().isEmpty());
    EXPECT_EQ(VnMainWidget::get(), nullptr);
}

TEST_F(Startup, theSessionIsLoggedAndTheWindowShownWithAndWithoutSplash)
{
    // Runs once with "-ns" and once with the splash screen.
    for (const bool splash : {false, true}) {
        SCOPED_TRACE(splash ? "splash" : "-ns");
        QtwLocalPeer peer(SfStartup::IDENTITY);
        SfStartup startup;
        bool looped = false;
        const int result =
            startup.run(peer, splash ? QStringList() : QStringList{"-ns"}, [&looped](SfGuiMainWindow& aWindow) {
                looped = true;
                EXPECT_TRUE(aWindow.isVisible());
                EXPECT_EQ(VnMainWidget::get(), &aWindow);
                // The splash went with the first show.
                EXPECT_TRUE(aWindow.findChildren<QSplashScreen*>().isEmpty());
                for (QWidget* top : QApplication::topLevelWidgets())
                    EXPECT_EQ(qobject_cast<QSplashScreen*>(top), nullptr);
                // The session start is written to the log before the loop callback runs.
                EXPECT_TRUE(lastLogLine().endsWith(" Sesion started"));
                return 7;
            });
        EXPECT_TRUE(looped);
        // run() returns whatever the loop callback returned.
        EXPECT_EQ(result, 7);
        // After run() returns, no main widget is registered, the error log hook and limit are left
        // set, and the filter pipe has stopped.
        EXPECT_EQ(VnMainWidget::get(), nullptr);
        EXPECT_EQ(VnAppError::theLogCB, &writeErrorLog);
        EXPECT_EQ(VnAppError::theLogLimit, VnAppError::CatClip);
        // No filter may still run a frame once the program is ending.
        EXPECT_FALSE(VnSFKernelData::getInstance()->getImageFilterPipe()->isRunning());
    }
}

// A camera settings file cut short would refuse every store of the drivers: the start replaces it
// and the error log says so.
TEST_F(Startup, aDamagedCameraSettingsFileIsReplacedAndLogged)
{
    // Without a settings path the file name below would fall at the root of the file system.
    ASSERT_FALSE(VnAppSettings::theAppSettingsPath.isEmpty());
    const QString cameras = VnAppSettings::theAppSettingsPath + QStringLiteral("/ScCameras.ini");
    {
        QFile file(cameras);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Cut inside a tag on the fourth line (declaration, root, maker, cut tag), which is the
        // line the logged parse error names.
        file.write("<?xml version=\"1.0\"?>\n<ScCameras>\n <Nikon_Instruments>\n  <Model Na");
    }
    QtwLocalPeer peer(SfStartup::IDENTITY);
    SfStartup startup;
    // Checked inside the callback, since by then start-up has replaced the file with an empty root
    // and logged the damage.
    startup.run(peer, {"-ns"}, [&cameras](SfGuiMainWindow&) {
        QFile file(cameras);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().contains("<ScCameras/>"));
        QFile log(VnAppSettings::theAppSettingsPath + QStringLiteral("/errlog.txt"));
        EXPECT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(log.readAll().contains("'ScCameras.ini' file was damaged (DOM error in line 4"));
        return 0;
    });
}

// From the test folder's copies, only names ending in "_xx.qm" match the code "xx" whatever their
// prefix: Tavrel_xx and Other_xx count, Tavrel_yy and Tavrel_xxx do not, and Broken_xx is skipped,
// which gives the count of 2.
TEST_F(Startup, theLanguageCodeChoosesTheTranslationsOfTheProgramFolder)
{
    const QString folder = SfGuiMainWindow::programFolder();
    for (const char* name : {"Tavrel_xx.qm", "Other_xx.qm", "Tavrel_yy.qm", "Tavrel_xxx.qm"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(TAVREL_TEST_QM), QDir(folder).filePath(QLatin1String(name))));
    // A file of the right name that is no translation is skipped.
    {
        QFile broken(QDir(folder).filePath(QStringLiteral("Broken_xx.qm")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("no translation");
    }
    {
        // The start-up object ends at the closing brace, which removes its translators before the
        // final check.
        QtwLocalPeer peer(SfStartup::IDENTITY);
        SfStartup startup;
        // The code "XX" is stored lowered, and the session start is logged in the translated text.
        startup.run(peer, {"-ns", "-LANG", "XX"}, [&startup](SfGuiMainWindow&) {
            EXPECT_EQ(startup.translatorCount(), 2);
            EXPECT_EQ(VnAppSettings::theLangExt, QStringLiteral("xx"));
            EXPECT_EQ(QCoreApplication::translate("SfStartup", "Sesion started"), QStringLiteral("Sitzung begonnen"));
            EXPECT_TRUE(lastLogLine().endsWith(" Sitzung begonnen"));
            return 0;
        });
    }
    // The translators live as long as the start-up.
    EXPECT_EQ(QCoreApplication::translate("SfStartup", "Sesion started"), QStringLiteral("Sesion started"));
}

TEST_F(Startup, aRealTavrelIsTheRunningInstanceAndTellsASecondOneSo)
{
    // Run as a separate process, the real program must become the running instance on its own.
    PeerTest::isolateTemp();
    QProcess tavrel;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program show its window with no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tavrel.setProcessEnvironment(environment);
    // The program's error output goes to the test's own error output.
    tavrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tavrel.start(QStringLiteral(TAVREL_PROGRAM), {QStringLiteral("-ns")});
    ASSERT_TRUE(tavrel.waitForStarted(30000));

    // Wait until it listens, without becoming the running instance ourselves.
    const QString name = QtwLocalPeer(SfStartup::IDENTITY).serverName();
    const bool listening = QTest::qWaitFor(
        [&] {
            QLocalSocket probe;
            probe.connectToServer(name);
            return probe.waitForConnected(100);
        },
        120000);
    EXPECT_TRUE(listening);
    if (listening) {
        // Made only once the program listens, so it must end up a client whose message is accepted
        // within 5 s.
        QtwLocalPeer second(SfStartup::IDENTITY);
        EXPECT_TRUE(second.isClient());
        EXPECT_TRUE(second.sendMessage(SfStartup::IDENTITY, 5000));
    }
    // Asked to end first, killed only if it is still running after 30 s.
    tavrel.terminate();
    if (!tavrel.waitForFinished(30000))
        tavrel.kill();
}

} // namespace
