/*
 * Starts the program once the application object exists. It stops at once when another instance
 * takes the identity message; otherwise it loads settings, routes errors to the log, reads the
 * command line, installs translations, shows the splash and the main window, and runs the event
 * loop. readOptions handles palette files as it meets them, memPoolBytes and languageCode derive
 * values, and the translators installed are kept so that the destructor can remove them. The
 * kernel must shut down before the window is destroyed.
 */
#include "SfStartup.h"

#include "QtwLocalPeer.h"
#include "SfErrorLog.h"
#include "SfGuiMainWindow.h"
#include "SfPaletteFile.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnCameraSettingsFile.h"
#include "VnImage.h"
#include "VnMainWidget.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QPixmap>
#include <QSplashScreen>
#include <QTranslator>

#include <limits>

const QString SfStartup::IDENTITY = QStringLiteral("Tavrel 2,0,3");

SfStartup::SfStartup() = default;

SfStartup::~SfStartup()
{
    // Each translator is removed before its unique_ptr deletes it, so the application never keeps
    // a pointer to a deleted translator.
    for (const auto& translator : theTranslators)
        QCoreApplication::removeTranslator(translator.get());
}

qint64 SfStartup::memPoolBytes(const QString* aValue)
{
    constexpr qint64 kUnit = 1000000;
    constexpr qint64 kDefault = 10 * kUnit;
    bool ok = false;
    // "-mempool 64" gives 64 × 1000000 = 64000000 bytes; "abc" or a missing value gives the
    // default of 10000000.
    const qint64 count = aValue ? aValue->toLongLong(&ok) : 0;
    // A count whose byte size does not fit is no more a number of megabytes than text is.
    if (!ok || count > std::numeric_limits<qint64>::max() / kUnit || count < std::numeric_limits<qint64>::min() / kUnit)
        return kDefault;
    return count * kUnit;
}

SfStartup::Options SfStartup::readOptions(const QStringList& anArguments, const QPalette& aPalette,
                                          const QString& aPaletteFolder)
{
    Options options;
    options.thePalette = aPalette;
    const auto paletteFile = [&aPaletteFolder](const QString& aName) {
        return aPaletteFolder + QLatin1Char('/') + aName + QStringLiteral(".pal");
    };
    for (qsizetype i = 0; i < anArguments.size(); ++i) {
        const QString option = anArguments.at(i).toLower();
        // A value-taking option as the last argument has no value: "-mempool" then gets the
        // default pool, while "-pal", "-savepal" and "-lang" do nothing. Each ++i below consumes
        // the value, so it is never read as an option.
        const bool hasValue = i + 1 < anArguments.size();
        if (option == QLatin1String("-ns")) {
            options.theSplash = false;
        } else if (option == QLatin1String("-debug")) {
            options.theDebug = true;
        } else if (option == QLatin1String("-mempool")) {
            const QString value = hasValue ? anArguments.at(++i) : QString();
            options.theMemPool = memPoolBytes(hasValue ? &value : nullptr);
        } else if (option == QLatin1String("-pal")) {
            if (!hasValue)
                continue;
            // The name is lower-cased and given ".pal": "-pal Dark" reads
            // "<aPaletteFolder>/dark.pal".
            const QString path = paletteFile(anArguments.at(++i).toLower());
            // read changes options.thePalette only on Done, so a later "-savepal" writes the last
            // palette read whole, or aPalette.
            switch (SfPaletteFile::read(path, options.thePalette)) {
            case SfPaletteFile::Read::Done:
                QApplication::setPalette(options.thePalette);
                break;
            case SfPaletteFile::Read::NotOpened:
                break;
            case SfPaletteFile::Read::Damaged:
                VnAppError::logError(QStringLiteral("The palette file %1 is damaged; the palette is kept.").arg(path));
                break;
            }
        } else if (option == QLatin1String("-savepal")) {
            QString why;
            if (hasValue && !SfPaletteFile::write(paletteFile(anArguments.at(++i).toLower()), options.thePalette, &why))
                VnAppError::logError(QStringLiteral("The palette cannot be saved: ") + why);
        } else if (option == QLatin1String("-lang")) {
            if (hasValue)
                options.theLang = anArguments.at(++i).toLower();
        }
    }
    return options;
}

QString SfStartup::languageCode(const QString& aLangOption, const QLocale& aSystem)
{
    // An empty option under the system locale de_DE gives "de_de"; "-lang FR" has already been
    // lower-cased to "fr".
    return (aLangOption.isEmpty() ? aSystem.name() : aLangOption).toLower();
}

void SfStartup::installTranslations(const QString& aFolder, const QString& aCode)
{
    QDir dir(aFolder);
    // With the code "de_de" the pattern is "*_de_de.qm"; files that fail to load are skipped.
    const QStringList names = dir.entryList({QStringLiteral("*_") + aCode + QStringLiteral(".qm")}, QDir::Files,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(dir.absoluteFilePath(name)))
            continue;
        QCoreApplication::installTranslator(translator.get());
        // The vector owns each installed translator for the whole run.
        theTranslators.push_back(std::move(translator));
    }
}

int SfStartup::run(QtwLocalPeer& aPeer, const QStringList& anArguments, const EventLoop& anEventLoop)
{
    // A delivered message means another instance is listening, so this one warns and returns 0
    // without touching settings or the log.
    if (aPeer.sendMessage(IDENTITY, 5000)) {
        VnPrompt::get()->message(QMessageBox::Warning, nullptr, QStringLiteral("Warning"),
                                 QStringLiteral("Another instance of the program is already running."),
                                 QMessageBox::Yes, QMessageBox::Yes);
        return 0;
    }
    const QString programFolder = SfGuiMainWindow::programFolder();
    getAppSettings();
    VnAppError::theLogCB = writeErrorLog;
    VnAppError::theLogLimit = VnAppError::CatClip;
    // The camera drivers keep their settings in this file but never create it; a damaged one is
    // replaced, which the log tells.
    VnCameraSettingsFile::installInitialFile(VnCameraSettingsFile::defaultPath());

    const Options options = readOptions(anArguments, QApplication::palette(),
                                        VnAppSettings::theAppSettingsPath + QStringLiteral("/palettes"));
    if (options.theDebug)
        VnAppSettings::theDebugMessages = true;
    // Set only when "-mempool" appeared, even if its value fell back to the default.
    if (options.theMemPool)
        VnImage::setUseMemPool(true, *options.theMemPool);
    const QString language = languageCode(options.theLang, QLocale::system());
    VnAppSettings::theLangExt = language;
    installTranslations(programFolder, language);

    // Stays null with "-ns"; the window receives it either way.
    QSplashScreen* splash = nullptr; // the main window takes it over
    if (options.theSplash) {
        splash = new QSplashScreen(QPixmap(QStringLiteral(":/Splash.png")));
        splash->showMessage(QStringLiteral("\n      Start..."), Qt::AlignLeft, Qt::black);
        splash->show();
    }
    writeErrorLog(QCoreApplication::translate("SfStartup", "Sesion started"));

    auto window = std::make_unique<SfGuiMainWindow>(splash);
    VnMainWidget::set(window.get());
    window->show();
    QApplication::setPalette(options.thePalette);

    // An empty EventLoop runs the application's own loop.
    const int result = anEventLoop ? anEventLoop(*window) : QApplication::exec();
    // No filter may run a frame while the window and its plug-ins' widgets are taken down.
    VnSFKernelData::shutdown();
    // The window is destroyed here, after the kernel shutdown and before returning, rather than
    // whenever the unique_ptr would go out of scope.
    window.reset();
    return result;
}
