// Records and files of the EOS camera library as a damaged or hostile camera might give them to the
// Reflexa driver. The first byte chooses, the rest are the bytes: 0 the device information record
// (the camera's description), 1 a property description answered to the driver's ISO list (count
// first, then values), 2 a picture item downloaded as a RAW file and converted, 3 the same item
// downloaded as a JPEG file, 4 image-quality values unpacked and packed again.
#include "CnEDThreads.h"
#include "CnEDValues.h"
#include "EdsSimulation.h"
#include "FuzzBytes.h"
#include "FuzzSupport.h"
#include "VnCnEDDevice.h"
#include "VnDeviceWorld.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
VnCnEDDevice* fuzzEdDriver = nullptr;
const QString FuzzEdCamera = QStringLiteral("Canon EOS 450D");
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    VnAppError error;
    VnDeviceWorld::instance().configure(R"({"clock": "stepped", "noise": 0})", error);
    fuzzEdDriver = new VnCnEDDevice(); // kept to process end, as the program keeps its drivers
    fuzzEdDriver->enumeratePhotoDevices();
    fuzzEdDriver->activateDevice(0, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    // The bytes live in a buffer of exactly their size, so that a read past them is caught.
    const std::vector<uchar> bytes(aData + 1, aData + aSize);
    switch (aData[0] % 5) {
    case 0: {
        EdsDeviceInfo info;
        std::memset(&info, 0, sizeof(info));
        if (!bytes.empty())
            std::memcpy(&info, bytes.data(), std::min(bytes.size(), sizeof(info)));
        const QString name = CnEDValues::deviceDescription(info);
        if (name.size() > 256)
            std::abort();
        break;
    }
    case 1: {
        FuzzBytes input(aData + 1, aSize - 1);
        const int count = input.take<qint32>();
        QList<qint32> values;
        while (input.restSize() >= 4 && values.size() < 128)
            values.append(input.take<qint32>());
        EdsSimulation::setDescription(FuzzEdCamera, 0x402, values, count);
        int kind = -1;
        if (fuzzEdDriver->getPropertyRange(0, 0x402, &kind).size() > 128)
            std::abort();
        fuzzEdDriver->getISOValues(0);
        break;
    }
    case 2:
    case 3: {
        const QByteArray file(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        EdsBaseRef item = EdsSimulation::makeItem(FuzzEdCamera, QStringLiteral("IMG_0001.CR2"), file);
        QObject receiver;
        {
            CnTransferThread transfer(&receiver);
            transfer.setItem(item);
            transfer.setRaw(aData[0] % 5 == 2);
            transfer.start();
            transfer.wait();
        }
        // The progress and the completion (with its bytes or image) go with their events.
        QCoreApplication::sendPostedEvents(&receiver);
        EdsRelease(item);
        break;
    }
    default: {
        FuzzBytes input(aData + 1, aSize - 1);
        const quint32 value = input.take<quint32>();
        quint32 packed = 0;
        const int size = CnEDValues::sizeOf(value);
        const int quality = CnEDValues::qualityOf(value);
        // JPEG qualities come back as they went in (Raw is one whole value of its own).
        if (quality <= 3 && CnEDValues::packQuality(size, quality, packed) &&
            (CnEDValues::sizeOf(packed) != size || CnEDValues::qualityOf(packed) != quality))
            std::abort();
        break;
    }
    }
    return 0;
}
