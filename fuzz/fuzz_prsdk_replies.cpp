// Buffers of the Canon PS camera library as a damaged or hostile camera might fill them for the
// Shotra driver. The first byte chooses the buffer, the rest are its bytes: 0 the device list, 1
// the device information, 2 an event container, 3 a property description, 4 the chunks of a picture
// download (an announced size, then per chunk an offset, a length and the length's bytes).
#include "CnPictureAssembly.h"
#include "CnReplies.h"

#include "VnPtpData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    // The buffer lives in memory of exactly its size, so that a read past it is caught.
    const std::vector<uchar> buffer(aData + 1, aData + aSize);
    const int size = int(buffer.size());
    const uchar* bytes = buffer.empty() ? nullptr : buffer.data();
    switch (aData[0] % 5) {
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
    case 4: {
        VnPtpData::Reader reader(bytes, size);
        CnPictureAssembly assembly;
        assembly.start(reader.get32() % (4u * CnPictureAssembly::FirstCapacity));
        while (reader.ok() && reader.remaining() > 0) {
            const quint32 offset = reader.get32() % (8u * CnPictureAssembly::FirstCapacity);
            const quint16 length = quint16(reader.get16() % 2049);
            const qsizetype at = reader.offset();
            reader.skip(length);
            if (reader.ok())
                assembly.add(offset, bytes + at, length);
        }
        quint32 pictureSize = 0;
        std::unique_ptr<uchar[]> picture(assembly.take(pictureSize));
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
