#pragma once
// Internals shared by the float-plane primitives' sources. Not part of the library's interface.

#include "VnKit.h"

#include <cstddef>
#include <type_traits>

namespace VnKit::detail {

// Step and region of a plane argument are usable for aRegion of values of aValueSize bytes.
inline bool planeFits(const void* aPlane, int aStep, const QSize& aRegion, int aValueSize)
{
    return aPlane && validRegion(aRegion) && aStep >= aRegion.width() * aValueSize && aStep % aValueSize == 0;
}

template <typename T> T* rowOf(T* aPlane, int aStep, int aY)
{
    using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(aPlane) + std::ptrdiff_t(aY) * aStep);
}

} // namespace VnKit::detail
