// Clip metadata files on arbitrary text: parsed, the clip found, the settings and objects read into
// the kernel (objects of one registered type, built from their XML as a view tool builds them).
#include "VnClipMetadata.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScManipulator.h"

#include <QCoreApplication>
#include <QDomDocument>

#include <cstddef>
#include <cstdint>

namespace {
constexpr int kType = 1104;

class FuzzTool : public VnScManipulator
{
public:
    // Tags the tool with kType, the same type the kernel registers it under in setUp.
    FuzzTool() { theObjectType = kType; }
    // Builds one object from its XML through the kType descriptor, which also picks the index;
    // when the descriptor returns no data, nothing is added.
    void constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress) override
    {
        int index = 0;
        VnKernelObjectData* data =
            theKernelData->getDataDescriptor(kType)->createObjectDataFromXML(anElement, index, aProgress);
        if (!data)
            return;
        // Run straight through redo rather than pushed onto an undo stack, so the object lands in
        // the kernel at once.
        CmdCreateObject command(kType, index, data);
        command.redo();
    }
};

// The application comes first, before the kernel singleton is used; the tool is static so the
// pointer registered with the kernel stays valid for the whole process.
void setUp()
{
    static int argc = 1;
    static char name[] = "clip_metadata";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    static FuzzTool tool;
    kd->registerObjectType(&tool, kType);
    // Seven parameter slots, filled below with ids 0 to 6.
    auto* descr = new VnKernelObjectDataDescr(kType, 7);
    descr->addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    descr->addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
    descr->addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
    descr->addParamDescr(3, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    descr->addParamDescr(4, "ep", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    descr->addParamDescr(5, "h", QMetaType::Double, ParamDescr::KeyframeLinear);
    descr->addParamDescr(6, "sh", QMetaType::Int, ParamDescr::KeyframeHold);
    kd->registerDataDescriptor(descr, kType);
}

// Back to an empty kernel, so that inputs do not pile up.
void reset()
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    kd->clearObjects(true);
    // Each calibration goes through its remove command; the key list is taken once before the
    // removals begin.
    for (const QString& name : kd->getCalibrations().keys())
        CmdRemoveCalibration(name).redo();
    CmdCurrentCalibration(QString()).redo();
    kd->setCurrentZoom(1.0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData), qsizetype(aSize));
    QDomDocument document;
    VnClipMetadata::parse(text, document);
    // The clip-path lookup result is discarded; it is only exercised.
    VnClipMetadata::findClipPath(document, QStringLiteral("/nonexistent/clips"));
    VnClipMetadata::load(document, nullptr, nullptr);
    // Runs after every input, whatever the parse or load did.
    reset();
    return 0;
}
