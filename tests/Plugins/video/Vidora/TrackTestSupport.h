#pragma once

// Helpers of the tracking tests: tools that live as long as the test program, and the key frames a
// run wrote.

#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelData.h"

#include <QList>

#include <gtest/gtest.h>

#include <memory>

namespace TrackTest {

// One T for the whole test program, made at first use and dropped when the tests end, while the
// kernel still exists: the kernel registers a tool's object type once per process.
template <class T> class ProcessWide
{
public:
    static T& get()
    {
        (void)theRelease;
        if (!held())
            held() = std::make_unique<T>();
        return *held();
    }

private:
    static std::unique_ptr<T>& held()
    {
        static std::unique_ptr<T> object;
        return object;
    }

    class Release : public ::testing::Environment
    {
    public:
        void TearDown() override { held().reset(); }
    };

    static inline const ::testing::Environment* const theRelease = ::testing::AddGlobalTestEnvironment(new Release);
};

// The key frames of parameter aName of the object (aType, anIdx), without the value the object
// takes where it has none; empty when the object does not exist.
inline QList<VnParamKeyframe> keyframesOf(int aType, int anIdx, const char* aName)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectDataDescr* d = kd->getDataDescriptor(aType);
    const VnKernelObjectData* object = kd->getObject(aType, anIdx);
    QList<VnParamKeyframe> out;
    if (!d || !object)
        return out;
    for (const VnParamKeyframe& key : d->getAnimation(object, aName))
        if (key.getFrame() != VnParamKeyframe::DefaultFrame)
            out.append(key);
    return out;
}

} // namespace TrackTest
