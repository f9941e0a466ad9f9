#pragma once

#include <QString>

// How many workers the frame pipeline runs: processor cores plus processor packages, minus 2,
// at least one.
namespace VnProcessorTopology {

struct Counts
{
    int theCores = 0;
    int thePackages = 0;
    bool theRead = false; // false when the topology could not be read
};

// Reads <aSysRoot>/devices/system/cpu/cpu*/topology: one core per distinct (package, core) pair,
// one package per distinct package id. When nothing can be read, the processors Qt sees count as
// cores of one package.
Counts read(const QString& aSysRoot = QStringLiteral("/sys"));

// Cores plus packages.
int numberOfCPU(const Counts& aCounts);

// The worker count before the clamp (may be 0 or negative; it is what the log shows) and after.
int rawWorkerCount(const Counts& aCounts);
int workerCount(const Counts& aCounts);

} // namespace VnProcessorTopology
