// Filter preset files (".fset"): the preset reader, then, for every filter it lists, the object XML
// that the filter's manipulator reads, with a descriptor holding one parameter of every kind.
#include "SfFilterPreset.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"

#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
const VnKernelObjectDataDescr& descriptor()
{
    static VnKernelObjectDataDescr* theDescr = [] {
        auto* descr = new VnKernelObjectDataDescr(2101, 9);
        descr->addParamDescr(0, "on", QMetaType::Bool, ParamDescr::KeyframeHold);
        descr->addParamDescr(1, "level", QMetaType::Int, ParamDescr::KeyframeLinear);
        descr->addParamDescr(2, "gain", QMetaType::Double, ParamDescr::KeyframeLinear);
        descr->addParamDescr(3, "label", QMetaType::QString, ParamDescr::KeyframeConstant);
        descr->addParamDescr(4, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
        descr->addParamDescr(5, "font", QMetaType::QFont, ParamDescr::KeyframeConstant);
        descr->addParamDescr(6, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
        descr->addParamDescr(7, "pts", QMetaType::QPolygon, ParamDescr::KeyframeLinear);
        descr->addParamDescr(8, "nst", QMetaType::QByteArray, ParamDescr::KeyframeHold);
        return descr;
    }();
    return *theDescr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Font parameters need the GUI application.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    // A damaged font description is reported on every input that holds one; the log is noise here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    descriptor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QDomDocument document;
    QList<SfFilterPreset::Entry> filters;
    if (!SfFilterPreset::read(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)), document, filters))
        return 0;
    for (const SfFilterPreset::Entry& filter : filters) {
        int index = 0;
        delete descriptor().createObjectDataFromXML(filter.theElement, index, nullptr);
    }
    return 0;
}
