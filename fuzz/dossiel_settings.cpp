// The report plug-in's settings as a damaged or hostile settings file holds them: the input is the
// whole file of the application's store, from which the plug-in reads the outside editor's path;
// the selector makes its program path and shown name of it, and the plug-in writes it back.
#include "FuzzSupport.h"
#include "SfDossielSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    // Every input is written, locked, read and written back: a memory file system keeps that cheap.
    if (QDir(QStringLiteral("/dev/shm")).exists()) {
        static QTemporaryDir store(QStringLiteral("/dev/shm/tavrel-dossiel-fuzz-XXXXXX"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store.path());
    }
    QDir().mkpath(QFileInfo(getDossielSettings()->fileName()).path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    SfDossielSettings* settings = getDossielSettings();
    {
        QFile file(settings->fileName());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(aData), qint64(aSize));
        // The store reads its file again only when its size or time changed; two inputs of one size
        // may come within one tick of the clock.
        static qint64 stamp = 0;
        file.setFileTime(QDateTime::fromSecsSinceEpoch(++stamp), QFileDevice::FileModificationTime);
    }
    settings->sync();
    settings->readSettings();
    const QFileInfo program(SfDossielSettings::theExternalEditor);
    const QString path = program.absoluteFilePath();
    const QString shown = program.fileName();
    (void)path;
    (void)shown;
    settings->writeSettings();
    return 0;
}
