/*
 * Derives the frame pipeline's worker count from the processor topology under a sysfs-like root.
 * read() walks each cpuN directory and keeps the distinct package ids and (package, core) pairs.
 * When no CPU yields both numbers, it falls back on Qt's thread count in one package; the other
 * functions only do arithmetic on the resulting Counts.
 */
#include "VnProcessorTopology.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <utility>

namespace VnProcessorTopology {

namespace {
bool readNumber(const QString& aPath, int& aValue)
{
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    aValue = QString::fromLatin1(file.readAll()).trimmed().toInt(&ok);
    return ok;
}
} // namespace

Counts read(const QString& aSysRoot)
{
    Counts counts;
    const QDir cpus(aSysRoot + QStringLiteral("/devices/system/cpu"));
    const QStringList entries =
        cpus.entryList(QStringList{QStringLiteral("cpu[0-9]*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    // Pairs are used because core ids repeat across packages: core 0 in packages 0 and 1 counts
    // twice, while sibling threads of one core count once.
    QSet<std::pair<int, int>> cores;
    QSet<int> packages;
    for (const QString& cpu : entries) {
        int package = 0, core = 0;
        const QString topology = cpus.filePath(cpu) + QStringLiteral("/topology/");
        if (!readNumber(topology + QStringLiteral("physical_package_id"), package) ||
            !readNumber(topology + QStringLiteral("core_id"), core))
            continue;
        cores.insert({package, core});
        packages.insert(package);
    }
    counts.theCores = int(cores.size());
    counts.thePackages = int(packages.size());
    counts.theRead = counts.theCores > 0;
    if (!counts.theRead) {
        counts.theCores = std::max(QThread::idealThreadCount(), 1);
        counts.thePackages = 1;
    }
    return counts;
}

int numberOfCPU(const Counts& aCounts)
{
    return aCounts.theCores + aCounts.thePackages;
}

int rawWorkerCount(const Counts& aCounts)
{
    // Example: 4 cores in 1 package give 5 - 2 = 3; 1 core in 1 package gives 0, which workerCount
    // raises to 1.
    return numberOfCPU(aCounts) - 2;
}

int workerCount(const Counts& aCounts)
{
    return std::max(rawWorkerCount(aCounts), 1);
}

} // namespace VnProcessorTopology
