#pragma once

#include <QtGlobal>

#include <atomic>

class VnImage;

// The processing half of one filter of the chain. The pipeline's workers call processImage for
// every frame, several at once on the same object for different frames, so an implementation
// keeps no per-call state in the object and reads its parameters once per call through the
// kernel data store's worker-side accessors.
class VnImageFilter
{
public:
    explicit VnImageFilter(int aFilterIndex) : theFilterIndex(aFilterIndex) {}
    virtual ~VnImageFilter() = default;

    VnImageFilter(const VnImageFilter&) = delete;
    VnImageFilter& operator=(const VnImageFilter&) = delete;

    virtual int getFilterType() const = 0;

    // Takes ownership of anImage and returns the frame's result: anImage changed in place, or a
    // new image (anImage is then deleted here). Null drops the frame; a null anImage gives null.
    // A filter that is off, or whose kernel object does not exist, returns anImage unchanged.
    virtual VnImage* processImage(VnImage* anImage, qint64 aFrame) = 0;

    int getFilterIndex() const { return theFilterIndex; }

    // A filter is shared by the chain, the undo commands that may put it back into the chain and
    // the workers running a frame through it; the last holder to let go deletes it. A filter that
    // nobody holds yet may be deleted directly.
    //
    // The last release may come from a worker thread (a frame still ran through the filter when
    // it left the chain and its command went), so a filter's destructor must not touch widgets or
    // other objects of the GUI thread: it frees what the filter itself holds, nothing more.
    static void retain(const VnImageFilter* aFilter);
    static void release(const VnImageFilter* aFilter);

private:
    const int theFilterIndex;
    mutable std::atomic<int> theHolders{0};
};
