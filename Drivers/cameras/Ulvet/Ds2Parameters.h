#pragma once

#include "U2Controller.h"

#include <algorithm>
#include <functional>
#include <memory>

// Reading the controller's parameter objects, as the driver and its dialogs do: a getter gives the
// parameter, whose current value or value list is then read. A null object is a failure
// (U2::Pointer), like any failing call.
namespace Ds2Parameters {

using Getter = std::function<U2Status(U2ParameterPtr&)>;

// Value lists longer than this are not believed.
constexpr qint32 MaxEntries = 4096;

inline U2Status readValue(const Getter& aGetter, qint32& aValue)
{
    U2ParameterPtr parameter;
    const U2Status status = aGetter(parameter);
    if (u2Failed(status))
        return status;
    return parameter ? parameter->currentValue(aValue) : U2::Pointer;
}

// The parameter and its value list; aCount is the list's count, at most MaxEntries.
inline U2Status openList(const Getter& aGetter, U2ParameterPtr& aParameter, std::shared_ptr<U2ValueList>& aList,
                         qint32& aCount)
{
    U2Status status = aGetter(aParameter);
    if (!u2Failed(status) && !aParameter)
        status = U2::Pointer;
    if (!u2Failed(status))
        status = aParameter->valueList(aList);
    if (!u2Failed(status) && !aList)
        status = U2::Pointer;
    if (!u2Failed(status))
        status = aList->count(aCount);
    aCount = std::clamp(aCount, 0, MaxEntries);
    return status;
}

} // namespace Ds2Parameters
