/*
 * Runs the live preview. enumerateVideoDevices numbers the backend's devices; setLiveVideo binds
 * an index to its device id and then starts or stops the picture; startPreview opens a stream,
 * lays a VnVideoView over the window and starts the reader thread; event shows the frames that
 * thread posts. Each run gets a new generation, so event ignores frames from an earlier run, and
 * theFramePending lets the reader post a frame only while no other is waiting. stopPreview joins
 * the reader before it frees the stream.
 */
#include "VnWDMVideo.h"

#include "VnThreadHandOff.h"

#include "VnFFmpegVideoInput.h"
#include "VnVideoView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QWidget>

namespace {
const QString VIDEO_PLACE = QStringLiteral("VnWDMVideo");

QEvent::Type frameEventType()
{
    // Registered once, on first use; the posting, the handling and the removal of frame events all
    // use this one type.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// A frame from the reader thread; the generation tells frames of an earlier run apart.
class FrameEvent : public QEvent
{
public:
    FrameEvent(const QImage& aFrame, int aGeneration) : QEvent(frameEventType()), frame(aFrame), generation(aGeneration)
    {
    }
    ~FrameEvent() override { VnThreadHandOff::received(this); }

    QImage frame;
    int generation;
};
} // namespace

VnWDMVideo::VnWDMVideo(QObject* aParent, const char* aName)
    : VnVideoPreview(aParent, aName), theBackend(std::make_unique<VnFFmpegVideoInput>())
{
}

VnWDMVideo::VnWDMVideo(std::unique_ptr<VnVideoInputBackend> aBackend, QObject* aParent)
    : VnVideoPreview(aParent), theBackend(std::move(aBackend))
{
}

VnWDMVideo::~VnWDMVideo()
{
    stopPreview();
    releaseVideoDevices();
}

QMap<QString, int> VnWDMVideo::enumerateVideoDevices()
{
    // The old lists go first, so an index always belongs to this enumeration. Indices count from 0
    // in the backend's order; for two devices with one name, both ids are kept but the result map
    // holds the later index.
    releaseVideoDevices();
    QMap<QString, int> result;
    if (!theBackend)
        return result;
    int index = 0;
    for (const VnVideoInputBackend::Device& device : theBackend->listDevices()) {
        theDeviceIds.insert(index, device.id);
        theDeviceNames.insert(index, device.name);
        result.insert(device.name, index);
        ++index;
    }
    return result;
}

void VnWDMVideo::releaseVideoDevices()
{
    theDeviceIds.clear();
    theDeviceNames.clear();
}

bool VnWDMVideo::setLiveVideo(int anIndex, bool on, QWidget* aWindow)
{
    theLastError.reset();
    const auto device = theDeviceIds.constFind(anIndex);
    if (device == theDeviceIds.constEnd())
        return false;
    // Binding another device stops a running preview, so the checks below see it stopped and, when
    // on, start the new device.
    if (*device != theCurrentId)
        bindDevice(*device);

    if (theRunning) {
        if (on)
            return true;
        stopPreview();
        return true;
    }
    // Stopped: switching off has nothing to do (starting the picture here would be the
    // opposite of what was asked).
    if (!on)
        return true;
    return startPreview(aWindow);
}

void VnWDMVideo::bindDevice(const QString& anId)
{
    // Another device takes the place of the current one; a picture still shown from the old
    // device ends with it.
    stopPreview();
    theCurrentId = anId;
}

bool VnWDMVideo::startPreview(QWidget* aWindow)
{
    if (!aWindow) {
        theLastError.setError(VnAppError::CatGeneral, 0, -1, nullptr, QStringLiteral("setLiveVideo()"), VIDEO_PLACE,
                              QStringLiteral("No window for the video preview"));
        return false;
    }
    if (!theBackend)
        return false;
    theStream = theBackend->openDevice(theCurrentId, theLastError);
    if (!theStream)
        return false;

    auto* view = new VnVideoView(aWindow);
    view->setGeometry(0, 0, aWindow->width(), aWindow->height());
    view->show();
    theView = view;

    theFramePending = false;
    // Frames of an earlier run that still arrive carry an older generation and are ignored by
    // event.
    ++theGeneration;
    // The reader gets a raw pointer to the stream, which stays owned here; stopPreview joins the
    // thread before it frees the stream.
    theReader = std::thread(&VnWDMVideo::readFrames, this, theStream.get(), theGeneration);
    theRunning = true;
    return true;
}

void VnWDMVideo::stopPreview()
{
    if (theStream)
        theStream->interrupt();
    if (theReader.joinable())
        theReader.join();
    theStream.reset();
    // Frames posted before the reader ended are discarded, and the reset flag lets the next run
    // post again.
    QCoreApplication::removePostedEvents(this, frameEventType());
    theFramePending = false;
    if (theView) {
        theView->hide();
        // The QPointer is null when the window has already deleted the view along with its
        // children.
        delete theView.data();
    }
    theRunning = false;
}

void VnWDMVideo::readFrames(VnVideoInputStream* aStream, int aGeneration)
{
    QImage frame;
    while (aStream->readFrame(frame)) {
        // exchange sets the flag and returns its old value: while a frame is still pending, this
        // one is dropped.
        if (theFramePending.exchange(true))
            continue;
        VnThreadHandOff::post(this, new FrameEvent(frame, aGeneration));
    }
}

bool VnWDMVideo::event(QEvent* anEvent)
{
    if (anEvent->type() != frameEventType())
        return VnVideoPreview::event(anEvent);
    VnThreadHandOff::received(anEvent);
    const auto* frame = static_cast<FrameEvent*>(anEvent);
    // Only a frame of the current run clears the pending flag, so the reader can post the next
    // one.
    if (frame->generation == theGeneration) {
        theFramePending = false;
        if (theRunning && theView)
            theView->setFrame(frame->frame);
    }
    return true;
}
