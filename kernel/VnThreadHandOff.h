#pragma once

class QEvent;
class QObject;

// Threads hand results to GUI-thread objects as posted events. Qt's event queue is synchronised
// inside Qt's own library, which ThreadSanitizer cannot see into; these two calls mark the hand-off
// for it (they cost nothing in other builds), so that what a thread built and the receiver reads
// is not reported as a race.
namespace VnThreadHandOff {

// Posts anEvent to aReceiver; the event and everything it carries now belong to the receiver.
void post(QObject* aReceiver, QEvent* anEvent);

// Called by the receiving side before it reads or destroys an event another thread built.
void received(const void* anEvent);

// The same for a thread's end: a thread calls handedOff(itself) as its last step, and whoever
// joined it (QThread::wait) calls received(thread) before touching what the thread used.
void handedOff(const void* anObject);

} // namespace VnThreadHandOff
