#pragma once

#include "VnCameraSettingsFile.h"

#include <QtGlobal>

// The picture settings of a DeltaPix camera: seven camera properties (each a float) and whether
// the exposure runs automatically. Copied whole between the driver and the levels dialog.
struct DPixSettings
{
    float exposure = 10.0f;  // milliseconds, property 20
    float gamma = 1.0f;      // property 5
    float saturation = 0.5f; // property 3
    float gain = 2.0f;       // property 40
    float redGain = 2.5f;    // property 41
    float greenGain = 2.5f;  // property 43
    float blueGain = 2.5f;   // property 42
    bool autoExposure = false;

    // The properties in the order the driver reads and writes them, with their fields.
    static constexpr quint32 Properties[7] = {20, 5, 3, 40, 41, 43, 42};
    float& field(int anIndex);
    float field(int anIndex) const;

    // "ScCameras.ini": the vendor element "DeltaPix", the "Data" attributes in reading order with
    // their defaults, and the driver's log texts.
    static QString fileVendor() { return QStringLiteral("DeltaPix"); }
    static VnSettingsAttributes fileAttributes();
    static VnCameraSettingsTexts fileTexts();
    // Takes the values of one "Data" element; a value that does not convert (or is no finite
    // number) leaves its field as it was.
    void readAttributes(const VnSettingsAttributes& aValues);
    // The values as the file holds them: floats in general notation with six significant digits
    // (2.5 as "2.5", 10 as "10"), the automatic exposure as 0 or 1.
    VnSettingsAttributes toAttributes() const;
};
