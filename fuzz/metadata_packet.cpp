// The image metadata packet as a file brings it: parsed once, asked for filters and applied to the
// kernel (zoom and calibration), and every object element read by a descriptor that declares each
// value type the object grammar knows.
#include "VnCalibData.h"
#include "VnImageMetadata.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QCoreApplication>
#include <QDomElement>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace {
// Builds the descriptor on the first call and returns that same one on every later call. It has
// object type 1300 and nine parameters in slots 0 to 8, one per value type, spread over constant,
// linear and hold key frames.
const VnKernelObjectDataDescr& everyType()
{
    static const VnKernelObjectDataDescr* descr = [] {
        auto* d = new VnKernelObjectDataDescr(1300, 9);
        d->addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
        d->addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
        d->addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
        d->addParamDescr(3, "n", QMetaType::Int, ParamDescr::KeyframeLinear);
        d->addParamDescr(4, "pts", QMetaType::QPolygon, ParamDescr::KeyframeLinear);
        d->addParamDescr(5, "nst", QMetaType::QByteArray, ParamDescr::KeyframeHold);
        d->addParamDescr(6, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
        d->addParamDescr(7, "scale", QMetaType::Double, ParamDescr::KeyframeLinear);
        d->addParamDescr(8, "fnt", QMetaType::QFont, ParamDescr::KeyframeConstant);
        return d;
    }();
    return *descr;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static int argc = 1;
    static char name[] = "metadata_packet";
    static char* argv[] = {name, nullptr};
    // Made on the first input and never deleted, so it lasts for the whole run.
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;

    // The packet is read the way a file brings it: bytes to text, then text to a document. The
    // answers of hasFilters and decode are not used, and decode gets a null second argument.
    const QString text = VnImageMetadata::fromBytes(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)));
    const QDomDocument packet = VnImageMetadata::parse(text);
    VnImageMetadata::hasFilters(packet);
    VnImageMetadata::decode(packet, nullptr);

    const QDomElement objects = packet.documentElement().firstChildElement(QStringLiteral("Objects"));
    // Each child of Objects is a family of object elements. Every object is read with index 0, and
    // the result is freed at once, including when reading gives null.
    for (QDomElement family = objects.firstChildElement(); !family.isNull(); family = family.nextSiblingElement()) {
        for (QDomElement object = family.firstChildElement(); !object.isNull(); object = object.nextSiblingElement()) {
            int index = 0;
            std::unique_ptr<VnKernelObjectData> read(everyType().createObjectDataFromXML(object, index, nullptr));
        }
    }

    // Each input starts from a store without calibrations.
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // keys() returns a copy, so removing calibrations inside the loop does not disturb the
    // iteration.
    for (const QString& calibration : kd->getCalibrations().keys())
        CmdRemoveCalibration(calibration).redo();
    CmdCurrentCalibration(QString()).redo();
    return 0;
}
