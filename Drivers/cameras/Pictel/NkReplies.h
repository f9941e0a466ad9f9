#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// What the Pictel driver reads out of the cameras' PTP replies. Replies are outside input: every
// reader here takes the bytes actually delivered and never reads past them, whatever counts and
// sizes the reply claims.
namespace NkReplies {

// The request record before its data phase, and the response record before its data.
constexpr int RequestHeaderSize = 38;
constexpr int ResponseHeaderSize = 30;
// Next-phase values of the request record.
constexpr quint32 PhaseWrite = 4;
constexpr quint32 PhaseRead = 3;
constexpr quint32 PhaseNone = 5;
// PTP response codes the driver looks at.
constexpr quint16 ResponseDeviceBusy = 0x2019;

// One entry of the camera's pending event list: six bytes on the wire, a 16-bit code and a
// 32-bit parameter.
struct CameraEvent
{
    quint16 code = 0;
    quint32 parameter = 0;
};
// The event list reply holds at most this many events (182 bytes: a count and 30 entries).
constexpr int MaxEvents = 30;
constexpr int EventReplySize = 2 + 6 * MaxEvents;

// The request record: operation, session and transaction 0, up to five parameters, their count,
// the next phase, then the data written to the camera.
QByteArray request(quint16 anOperation, const quint32* aParameters, int aCount, quint32 aPhase,
                   const void* aData = nullptr, int aDataSize = 0);

// The event list of a reply of aSize bytes: its count, clamped to MaxEvents and to the entries the
// bytes hold. Returns the number of events written to aList (room for MaxEvents).
int readEvents(const uchar* aReply, int aSize, CameraEvent* aList);
// The first event of the list with aCode gives aParameter.
bool findEvent(const CameraEvent* aList, int aCount, quint16 aCode, quint32& aParameter);

// A text of aChars UTF-16 characters from byte anOffset, ended at its first zero; only the
// delivered bytes are read.
QString text(const uchar* aReply, int aSize, int anOffset, int aChars);
// GetDeviceInfo names the Nikon extensions (bytes 9 or 49) or the maker (byte 236).
bool namesNikon(const uchar* aReply, int aSize);

// A property description: the values of its range (minimum, maximum, step) or enumeration in the
// camera's order. aFormType 1 range, 0 enumeration, -1 a description that cannot be read; then
// anError holds why ("Wrong value type", "Wrong range type", or a description cut short).
QList<QVariant> readDescription(const uchar* aReply, int aSize, int& aFormType, QString& anError);

// The resolution text of an image-size value: UTF-16 from byte 1 up to its zero character, at
// most MaxResolutionChars characters; a longer text counts as none.
constexpr int MaxResolutionChars = 99;
QString resolutionText(const uchar* aReply, int aSize);

// The compressed size of an ObjectInfo dataset (its byte 8); 0 when the dataset is too short.
quint32 objectSize(const uchar* aDataset, int aSize);

// The live-view header that precedes the image bytes, by the camera's module type.
int liveHeaderSize(int aModuleType);

} // namespace NkReplies
