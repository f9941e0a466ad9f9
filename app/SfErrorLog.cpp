/*
 * Appends time-stamped lines to errlog.txt in the settings folder: writeErrorLog takes the one
 * heap mutex that errorLogLock creates, then opens, writes and closes the file while holding it.
 */
#include "SfErrorLog.h"

#include "VnAppSettings.h"

#include <QFile>
#include <QTime>

std::mutex& errorLogLock()
{
    // Never destroyed: a thread that logs during the process's own exit still finds it.
    static std::mutex* const theLock = new std::mutex;
    return *theLock;
}

QByteArray errorLogLine(const QString& aText, const QTime& aTime)
{
    return aTime.toString(QStringLiteral("hh.mm.ss.zzz")).toLatin1() + ' ' + aText.toLocal8Bit();
}

void writeErrorLog(const QString& aText)
{
    std::lock_guard lock(errorLogLock());
    if (VnAppSettings::theAppSettingsPath.isEmpty())
        return;
    QFile file(VnAppSettings::theAppSettingsPath + QStringLiteral("/errlog.txt"));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    file.write(errorLogLine(aText, QTime::currentTime()) + '\n');
}
