#pragma once

#include "EdsSdk.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

// What the Canon EOS driver reads out of the camera library's records and how it packs and names
// the camera's values. Pure functions: every record is read within its own bytes.
namespace CnEDValues {

// The image-quality value: the picture size in bits 24 to 27, the compression in bits 16 to 19,
// the bits 0x100F0F that go with every JPEG quality, and one whole value for "Raw".
constexpr quint32 RawQualityValue = 0x640F0F;
constexpr int RawQuality = 4;
constexpr quint32 JpegBits = 0x100F0F;

// The size of a quality value (bits 24 to 27) and its compression (bits 16 to 19; 0 reads as 2).
int sizeOf(quint32 aValue);
int qualityOf(quint32 aValue);
// The value for a size and a quality (0 to 4); false for a quality the camera has no value for.
bool packQuality(int aSize, int aQuality, quint32& aValue);

// The battery level: the value, with every bit set (the camera on mains power) read as 100.
int batteryLevel(quint32 aValue);

// The camera's description text: the record's second text, up to its zero within its 256 bytes.
QString deviceDescription(const EdsDeviceInfo& anInfo);

// The allowed values of a description: its count clamped to the 128 values a record holds.
QList<QVariant> allowedValues(const EdsPropertyDesc& aDesc);

// The name lists of the camera panel.
QMap<QString, int> resolutionTypes();
QMap<QString, int> qualityModes();
QMap<QString, int> focusModes();
// The ISO names of the values given; values without a name are left out.
QMap<QString, int> isoNames(const QList<QVariant>& aValues);

// The bytes of a picture of aWidth x aHeight in 8-bit RGB; 0 for sizes no camera gives (either
// side 0 or above the largest image the system holds).
quint64 rgbBufferSize(quint32 aWidth, quint32 aHeight);

// Pictures and live frames larger than this are damaged answers, not a camera's.
constexpr quint32 MaxItemSize = 512u * 1024u * 1024u;
constexpr quint32 MaxLiveFrameSize = 32u * 1024u * 1024u;

} // namespace CnEDValues
