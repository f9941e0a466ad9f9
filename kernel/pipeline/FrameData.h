#pragma once

#include "VnThreadHandOff.h"

#include <QEvent>
#include <QtGlobal>

#include <utility>

class VnImage;

// A frame in flight. It owns nothing: who owns the image is said where a record travels.
struct FrameData
{
    FrameData(VnImage* anImage = nullptr, qint64 aFrame = -1, int aFlag = 0)
        : theImage(anImage), theFrame(aFrame), theFlag(aFlag)
    {
    }
    bool operator==(const FrameData& anOther) const = default;

    VnImage* theImage;
    qint64 theFrame;
    int theFlag; // on a ticket: 1 when the frame is not to be paced
};

// Event numbers of the kernel's own posted events.
namespace VnKernelEvents {
constexpr QEvent::Type FrameTransfer = QEvent::Type(2000);
constexpr QEvent::Type ProgressValue = QEvent::Type(2001);
constexpr QEvent::Type ProgressSetRange = QEvent::Type(2002);
} // namespace VnKernelEvents

// A processed frame on its way to a GUI-thread object. Owns its record, and the record's image
// until the receiver takes it (takeImage): an event never dispatched, because its receiver is
// destroyed first, must not lose the frame. aGeneration tells the pipeline which clear of its
// queues the frame belongs to; other senders leave it 0.
class FrameTransferEvent : public QEvent
{
public:
    explicit FrameTransferEvent(FrameData* aData, quint64 aGeneration = 0)
        : QEvent(VnKernelEvents::FrameTransfer), theData(aData), theGeneration(aGeneration)
    {
    }
    ~FrameTransferEvent() override;
    FrameData* data() const { return theData; }
    VnImage* takeImage() { return theData ? std::exchange(theData->theImage, nullptr) : nullptr; }
    quint64 generation() const { return theGeneration; }

private:
    FrameData* theData;
    quint64 theGeneration;
};

// A progress value (for the pipeline: 1 a worker took a frame, 0 a worker waits for one).
class ProgressValueEvent : public QEvent
{
public:
    explicit ProgressValueEvent(int aValue) : QEvent(VnKernelEvents::ProgressValue), theValue(aValue) {}
    ~ProgressValueEvent() override { VnThreadHandOff::received(this); }
    int* data() { return &theValue; }

private:
    int theValue;
};

// A progress range; the event does not own the numbers it points to.
class ProgressSetRangeEvent : public QEvent
{
public:
    explicit ProgressSetRangeEvent(int* aRange) : QEvent(VnKernelEvents::ProgressSetRange), theRange(aRange) {}
    ~ProgressSetRangeEvent() override { VnThreadHandOff::received(this); }
    int* data() const { return theRange; }

private:
    int* theRange;
};
