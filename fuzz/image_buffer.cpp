// An encoded picture as a camera transfers it: the document's memory loader, which reads the
// picture's size before its pixels and refuses what memory cannot hold.
#include "VnAppError.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"

#include <QApplication>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static int argc = 1;
    static char name[] = "image_buffer";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* application = new QApplication(argc, argv);
        // Well below the fuzzer's own memory limit: a declared size beyond it is refused.
        VnPhotoEditor::setAvailableMemoryForLoading(qint64(256) << 20);
        return application;
    }();
    (void)app;

    VnAppError error;
    std::unique_ptr<VnImage> image(VnPhotoEditor::getInstance()->loadPhoto(aData, qint64(aSize), error));
    if (image && (image->getChannelNum() != 3 || image->isNull()))
        __builtin_trap();
    return 0;
}
