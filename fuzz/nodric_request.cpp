// ND2 files as "Load Image" hands them to the ND2 reader: the checks, one picture into the
// document with its calibration, or a sequence, once agreed, written frame by frame into an AVI clip.
#include "FuzzSupport.h"
#include "SfNd2Reader.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// Agrees to every export, into one clip that each input replaces.
class NodricFuzzPrompt : public VnPrompt
{
public:
    explicit NodricFuzzPrompt(const QString& aTarget) : theTarget(aTarget) {}
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        return QMessageBox::Yes;
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, QString*) override
    {
        return theTarget;
    }

private:
    QString theTarget;
};

struct NodricFuzzStage
{
    QTemporaryDir theDir;
    QString theInput = theDir.filePath(QStringLiteral("input.nd2"));
    QString theClip = theDir.filePath(QStringLiteral("clip.avi"));
    NodricFuzzPrompt thePrompt{theClip};
    QUndoStack theStack;
    SfNd2Reader* theReader = nullptr;
};

NodricFuzzStage* nodricFuzzStage = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    nodricFuzzStage = new NodricFuzzStage;
    VnPrompt::set(&nodricFuzzStage->thePrompt);
    VnPhotoEditor::getInstance()->setUndoStack(&nodricFuzzStage->theStack);
    nodricFuzzStage->theReader = new SfNd2Reader(nullptr, &nodricFuzzStage->theStack, nullptr, "fuzz");
    nodricFuzzStage->theReader->setExportPause([](int) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    NodricFuzzStage& stage = *nodricFuzzStage;
    QFile input(stage.theInput);
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        input.write(reinterpret_cast<const char*>(aData), qint64(aSize)) != qint64(aSize))
        return 0;
    input.close();
    QFile::remove(stage.theClip);

    bool handled = false;
    VnAppError error;
    stage.theReader->slotMediaLoadRequest(stage.theInput, true, handled, error);
    // The picture's pass through the filter chain comes back as events.
    QCoreApplication::processEvents();
    stage.theStack.clear();
    return 0;
}
