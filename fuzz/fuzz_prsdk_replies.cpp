// Buffers of the Canon PS camera library as a damaged or hostile camera might fill them for the
// Shotra driver. The first byte chooses the buffer, the rest are its bytes: 0 the device list, 1
// the device information, 2 an event container, 3 a property description.
#include "CnReplies.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    // The buffer lives in memory of exactly its size, so that a read past it is caught.
    const std::vector<uchar> buffer(aData + 1, aData + aSize);
    const int size = int(buffer.size());
    const uchar* bytes = buffer.empty() ? nullptr : buffer.data();
    switch (aData[0] % 4) {
    case 0:
        CnReplies::deviceCount(bytes, size);
        break;
    case 1:
        CnReplies::modelName(bytes, size);
        break;
    case 2: {
        CnReplies::Event event;
        CnReplies::readEvent(bytes, size, event);
        break;
    }
    default: {
        int kind = -1;
        QString error;
        CnReplies::readDescription(bytes, size, kind, error);
        break;
    }
    }
    return 0;
}
