// One kernel object's XML element as it arrives in a packet, a preset or a clip's metadata file,
// damaged or hostile: read through a descriptor that has a parameter of every value type with an
// XML form, its values asked for at frames around and far from its key frames, and written again.
#include "FuzzSupport.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>

namespace {
const VnKernelObjectDataDescr& descriptor()
{
    static const VnKernelObjectDataDescr* descr = [] {
        auto* d = new VnKernelObjectDataDescr(1300, 9);
        d->addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
        d->addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
        d->addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
        d->addParamDescr(3, "cnt", QMetaType::Int, ParamDescr::KeyframeHold);
        d->addParamDescr(4, "scale", QMetaType::Double, ParamDescr::KeyframeLinear);
        d->addParamDescr(5, "fnt", QMetaType::QFont, ParamDescr::KeyframeConstant);
        d->addParamDescr(6, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
        d->addParamDescr(7, "pts", QMetaType::QPolygon, ParamDescr::KeyframeLinear);
        d->addParamDescr(8, "nst", QMetaType::QByteArray, ParamDescr::KeyframeHold);
        return d;
    }();
    return *descr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    descriptor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QDomDocument read;
    if (!read.setContent(QByteArray::fromRawData(reinterpret_cast<const char*>(aData), qsizetype(aSize))))
        return 0;
    int index = 0;
    const std::unique_ptr<VnKernelObjectData> object(
        descriptor().createObjectDataFromXML(read.documentElement(), index, nullptr));
    for (const qint64 frame : {qint64(-1), qint64(0), qint64(7), qint64(1) << 40, std::numeric_limits<qint64>::max()})
        object->getKeyframesAt(frame);

    QDomDocument written;
    QDomElement element = written.createElement(QStringLiteral("Object"));
    written.appendChild(element);
    descriptor().createXMLFromObjectData(index, object.get(), written, element, nullptr);
    return 0;
}
