#pragma once

#include <QByteArray>
#include <QString>

#include <mutex>

class QTime;

// The error log "errlog.txt" in the settings folder, written by every thread of every deliverable
// through VnAppError's log callback. Each entry is one line, "hh.mm.ss.zzz text" in local time;
// the file is opened, appended to and closed for every entry under one process-wide lock, so
// entries from many threads never mix. An entry that cannot be written is lost without a word.
//
// The lock is created by the first call of errorLogLock() (main makes it the first thing it does)
// and lives to the very end of the process: the pipeline's and the drivers' threads may still log
// while the program tears down.
std::mutex& errorLogLock();
// Appends one entry; does nothing while the settings folder is unknown.
void writeErrorLog(const QString& aText);
// The line writeErrorLog writes for aText at the local time aTime ("hh.mm.ss.zzz"), without the
// line end.
QByteArray errorLogLine(const QString& aText, const QTime& aTime);
