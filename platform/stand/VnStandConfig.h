#pragma once

#include "VnAppError.h"

#include <QList>
#include <QVariantMap>

// What the simulated stand object offers beyond the device world's stand: how many microscopes
// its device list holds, how fine its drives count, how far they travel, which speeds they list,
// which accessories are mounted and how long a shutter takes to report. Read from the "properties"
// of the world's "stand" (README.md).
struct VnStandConfig
{
    int microscopes = 1;                     // entries of the device list, 0 .. MaxMicroscopes
    int xyResolution = 100;                  // nanometres per count of the X and Y drives
    int zResolution = 25;                    // nanometres per count of the Z drive
    double xLimits[2] = {-50000.0, 50000.0}; // travel, micrometres
    double yLimits[2] = {-37500.0, 37500.0};
    double zLimits[2] = {-5000.0, 5000.0};
    QList<int> xySpeeds = {1, 2, 3, 4, 5, 6, 7, 8, 9}; // the drives' speed lists
    QList<int> zSpeeds = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    bool xMounted = true, yMounted = true, zMounted = true, filterWheelMounted = true;
    bool shutterMounted[3] = {true, true, false}; // stand shutters 0, 1, 2
    int shutterDelayMs = 50;                      // from a shutter command until its state reports the new position

    static constexpr int MaxMicroscopes = 16;
    static constexpr int MaxResolution = 100000;
    static constexpr double MaxTravel = 1e6; // micrometres either side of 0
    static constexpr int MaxSpeeds = 32;
    static constexpr int MaxSpeed = 1000;
    static constexpr int MaxShutterDelayMs = 60000;

    // Reads aProperties over the defaults; the shutters mounted by default are the first
    // aWorldShutters (at most three). False, with aConfig at the defaults and the reason in
    // anError, for a value of the wrong kind or out of range.
    static bool read(const QVariantMap& aProperties, int aWorldShutters, VnStandConfig& aConfig, VnAppError& anError);
};
