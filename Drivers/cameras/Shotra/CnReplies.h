#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// What the Shotra driver reads out of the camera library's buffers: the device list, the camera's
// DeviceInfo and DevicePropDesc datasets and its event containers. They are outside input: every
// reader takes the bytes actually delivered and never reads past them, whatever counts and sizes
// the bytes claim.
namespace CnReplies {

// The buffers the driver hands the library.
constexpr int ListBufferSize = 20480;
constexpr int InfoBufferSize = 20480;
constexpr int DescriptionBufferSize = 4096;
// The device list: a 32-bit count, then one record of this size per camera.
constexpr int DeviceRecordSize = 1106;

// The cameras of a device list of aSize bytes: its count, but only as many records as the bytes
// hold.
int deviceCount(const uchar* aList, int aSize);
// The byte where record anIndex starts.
constexpr int recordOffset(int anIndex)
{
    return 4 + DeviceRecordSize * anIndex;
}

// The Model string of a DeviceInfo dataset; empty when the dataset ends before it.
QString modelName(const uchar* anInfo, int aSize);

// A PTP event container: its 16-bit code at byte 6 and its first parameter at byte 12, as far as
// the container's own length (byte 0) holds them.
struct Event
{
    quint16 code = 0;
    quint32 parameter = 0;
};
bool readEvent(const uchar* aContainer, int aSize, Event& anEvent);

// A DevicePropDesc dataset: the values of its range (minimum, maximum, step) or enumeration in the
// camera's order. aKind 1 range, 0 enumeration, -1 a description cut short; anError then says why
// ("Wrong value type", "Wrong range type", or a description cut short).
QList<QVariant> readDescription(const uchar* aDescription, int aSize, int& aKind, QString& anError);

} // namespace CnReplies
