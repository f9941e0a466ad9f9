#pragma once

#include "EdsSdk.h"
#include "VnWorldCamera.h"

#include <QList>
#include <QString>
#include <QStringList>

// The simulated side of the EOS camera library: what a test or the README needs beyond the
// library's own calls. Cameras are the device world's cameras of the library "edsdk"; their
// "properties" are described in README.md. Faults are the world's (VnDeviceWorld::injectFault):
// "edsdk.<call>" makes that call fail once (see README.md for the names), "edsdk.capture" makes a
// shutter release end in the state event 0x305 instead of a picture.
namespace EdsSimulation {

inline const QString Library = QStringLiteral("edsdk");

// The camera a world without an "edsdk" list gets: "Canon EOS 450D", 1280 x 960.
VnWorldCameraConfig defaultCamera();

// --- What the library holds -------------------------------------------------------------------------
// References handed out and not yet released, process-wide: 0 once every holder gave its back.
int liveReferences();
// How often the library is initialised now (EdsInitializeSDK minus EdsTerminateSDK).
int initialisations();
// Times two threads were inside calls on one camera at once (the GUI thread while live view
// downloads, say). Each is also logged; a driver that parks its live view never causes one.
int concurrentCalls();

// --- One camera, by name ---------------------------------------------------------------------------
struct Command
{
    bool status = false; // a status command (lock 0, unlock 1) rather than a command
    quint32 code = 0;
    qint32 parameter = 0;
};
QList<Command> commands(const QString& aCamera);
void clearCommands(const QString& aCamera);
// Property writes the camera received, in order, as (property, value).
QList<QPair<quint32, quint32>> propertyWrites(const QString& aCamera);
quint32 property(const QString& aCamera, quint32 aProperty);
void setProperty(const QString& aCamera, quint32 aProperty, quint32 aValue);
// The allowed values the camera describes for a property, and the count it claims (-1: their
// number); a count above 128 describes a damaged record.
void setDescription(const QString& aCamera, quint32 aProperty, const QList<qint32>& aValues, int aCount = -1);
bool isSessionOpen(const QString& aCamera);
bool isLocked(const QString& aCamera);
// Live view delivers: the live-view mode is on and its output is the computer.
bool isLive(const QString& aCamera);
// The files on the camera's memory card.
QStringList cardFiles(const QString& aCamera);
// Directory items whose transfer the camera was told to cancel, or to complete.
int cancelledItems(const QString& aCamera);
int completedItems(const QString& aCamera);

// --- Events ---------------------------------------------------------------------------------------
// Delivers a state event to the camera's handler, on the library's event thread.
void sendStateEvent(const QString& aCamera, quint32 anEvent, quint32 aData);
// Delivers an object event with a new directory item (a file "IMG_9999.JPG" of 16 bytes).
void sendObjectEvent(const QString& aCamera, quint32 anEvent);
// A directory item of the camera holding aBytes as its file, with one reference for the caller
// (null without such a camera): a test or fuzz target hands it to a download directly.
EdsBaseRef makeItem(const QString& aCamera, const QString& aFileName, const QByteArray& aBytes);
// Returns once every event sent so far has been handled by the handlers.
void flushEvents();
// While held, the directory items of new pictures are kept back instead of announced; letting
// go announces them (a picture that comes after the driver stopped waiting).
void holdItems(bool aHold);

} // namespace EdsSimulation
