#pragma once

#include <atomic>

// A value of a driver's settings record that the camera library's or the live-view thread reads
// while the GUI thread changes it (post-processing flags, the recording interval). Atomic, yet
// copyable like the rest of the record, which the dialogs copy whole to restore on Cancel.
template <typename T> class VnSharedValue
{
public:
    VnSharedValue(T aValue = T()) : theValue(aValue) {}
    VnSharedValue(const VnSharedValue& anOther) : theValue(anOther.load()) {}
    VnSharedValue& operator=(const VnSharedValue& anOther)
    {
        theValue.store(anOther.load());
        return *this;
    }
    VnSharedValue& operator=(T aValue)
    {
        theValue.store(aValue);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return theValue.load(); }

private:
    std::atomic<T> theValue;
};
