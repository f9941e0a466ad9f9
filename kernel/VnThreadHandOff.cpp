/*
 * Implements the hand-off marks. In ThreadSanitizer builds, post and handedOff record a release on
 * the address and received records an acquire on it, which pairs the two threads. In other builds
 * only the postEvent call remains.
 */
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* anAddress);
extern "C" void __tsan_release(void* anAddress);
#define VN_HANDOFF_RELEASE(p) __tsan_release(const_cast<void*>(static_cast<const void*>(p)))
#define VN_HANDOFF_ACQUIRE(p) __tsan_acquire(const_cast<void*>(static_cast<const void*>(p)))
#else
#define VN_HANDOFF_RELEASE(p) ((void)(p))
#define VN_HANDOFF_ACQUIRE(p) ((void)(p))
#endif

namespace VnThreadHandOff {

void post(QObject* aReceiver, QEvent* anEvent)
{
    VN_HANDOFF_RELEASE(anEvent);
    QCoreApplication::postEvent(aReceiver, anEvent);
}

void received(const void* anEvent)
{
    VN_HANDOFF_ACQUIRE(anEvent);
}

void handedOff(const void* anObject)
{
    VN_HANDOFF_RELEASE(anObject);
}

} // namespace VnThreadHandOff
