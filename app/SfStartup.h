#pragma once

#include <QLocale>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTranslator;
class QtwLocalPeer;
class SfGuiMainWindow;

// The start of Tavrel once the application object exists, to the end of its event loop: the
// single-instance check, settings, error log, options, language and translations, splash, main
// window, event loop and tear-down. main() builds the application object and hands over; tests run
// the same steps in-process with an event loop of their own.
class SfStartup
{
public:
    // The program's identity towards other instances ("Tavrel 2,0,3"), also the message sent to a
    // running instance.
    static const QString IDENTITY;

    // What the command line asks for.
    struct Options
    {
        bool theSplash = true;
        bool theDebug = false;
        // The image memory pool in bytes; nothing when "-mempool" was not given.
        std::optional<qint64> theMemPool;
        // Empty: the system's language.
        QString theLang;
        // The palette applied once the main window is shown.
        QPalette thePalette;
    };

    // Runs the event loop with the window shown and returns its exit code.
    using EventLoop = std::function<int(SfGuiMainWindow& aWindow)>;

    SfStartup();
    // Uninstalls the translators: they live as long as the start-up, which is the whole run.
    ~SfStartup();
    SfStartup(const SfStartup&) = delete;
    SfStartup& operator=(const SfStartup&) = delete;

    // Steps from the single-instance check on. anArguments are the program's arguments without the
    // program itself and without the toolkit's options. 0 when another instance runs (the user is
    // told so, nothing else happens), else the event loop's result.
    int run(QtwLocalPeer& aPeer, const QStringList& anArguments, const EventLoop& anEventLoop = EventLoop());

    // Reads the options in order (a later one overrides an earlier one), every argument and value
    // lower-cased. "-pal" and "-savepal" read and write the palette files in aPaletteFolder as
    // they come, starting from aPalette; "-pal" also makes its palette the application's at once.
    static Options readOptions(const QStringList& anArguments, const QPalette& aPalette, const QString& aPaletteFolder);
    // The pool size "-mempool" sets for aValue (the argument after it; null when there is none).
    static qint64 memPoolBytes(const QString* aValue);

    // The language code of the run: aLangOption ("-lang"'s value) when given, else the name of
    // aSystem, lower-cased ("en_us", "de_de", "c" under the C and POSIX locales).
    static QString languageCode(const QString& aLangOption, const QLocale& aSystem);

    // Installs every "*_<aCode>.qm" of aFolder (case-insensitive name order) that loads.
    void installTranslations(const QString& aFolder, const QString& aCode);
    int translatorCount() const { return int(theTranslators.size()); }

private:
    std::vector<std::unique_ptr<QTranslator>> theTranslators;
};
