#pragma once

// The ND2 reader on the document: ND2 files written for the test, a prompt that also records the
// save dialog's selected filter, the export's pauses recorded instead of slept, and clips read back.

#include "ClipFixtures.h"
#include "DocumentFixture.h"
#include "Nd2TestFiles.h"
#include "SfNd2Reader.h"
#include "VnAppError.h"
#include "VnClipReader.h"
#include "VnImage.h"
#include "VnMainWidget.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>

#include <functional>
#include <vector>

namespace NodricTest {

using Nd2Writer::Bytes;
using Nd2Writer::FileSpec;

// The scripted prompt, which also records the selected filter each save dialog starts with and
// the dialog's parent.
class Nd2Prompt : public KernelFixtures::ScriptedPrompt
{
public:
    QString saveFileName(QWidget* aParent, const QString& aCaption, const QString& aDir, const QString& aFilter,
                         QString* aSelectedFilter) override
    {
        theSelected << (aSelectedFilter ? *aSelectedFilter : QStringLiteral("(none)"));
        theParents << aParent;
        return ScriptedPrompt::saveFileName(aParent, aCaption, aDir, aFilter, aSelectedFilter);
    }
    QStringList theSelected;
    QList<QWidget*> theParents;
};

// A clip read back through the clip reader: its description and every frame (document order).
struct ReadClip
{
    QString theError;
    VnClipReader::Info theInfo;
    std::vector<VnImage> theFrames;
};

inline ReadClip readClip(const QString& aPath)
{
    ReadClip clip;
    VnClipReader reader;
    VnAppError error;
    if (!reader.open(aPath, error)) {
        clip.theError = error.errMsg(false, false);
        return clip;
    }
    clip.theInfo = reader.info();
    VnImage frame;
    qint64 number = 0;
    while (reader.readFrame(frame, number, error))
        clip.theFrames.push_back(frame);
    if (error.isError())
        clip.theError = error.errMsg(false, false);
    return clip;
}

// Pixel (aX, aY) of a three-channel image as its three bytes in memory order.
inline std::array<int, 3> bytesAt(const VnImage& anImage, int aX, int aY)
{
    const uchar* pixel = anImage.getData() + aY * anImage.getStep() + aX * anImage.getChannelNum();
    return {pixel[0], pixel[1], pixel[2]};
}

class NodricFixture : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        theOpenFiles = Lim_OpenFileCount();
        theWindow->setWindowTitle(QStringLiteral("Tavrel"));
        VnMainWidget::set(theWindow.get());
        theReader = new SfNd2Reader(theWindow.get(), &theStack, theView, "Nd2 Reader");
        theReader->setExportPause([this](int aMilliseconds) {
            thePauses << aMilliseconds;
            if (theOnPause)
                theOnPause(aMilliseconds);
        });
    }

    void TearDown() override
    {
        delete theReader;
        VnMainWidget::set(nullptr);
        EXPECT_EQ(Lim_OpenFileCount(), theOpenFiles) << "an ND2 file was left open";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the override cursor was left in place";
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        theStack.clear();
        DocumentTest::TearDown();
    }

    // Writes an ND2 file of aSpec (with replaced or left-out chunks) into the test's folder.
    QString writeNd2(const FileSpec& aSpec, const QString& aName = QStringLiteral("file.nd2"),
                     const std::map<std::string, Bytes>& aReplaced = {})
    {
        const QString file = path(aName);
        EXPECT_TRUE(Nd2Writer::save(QFile::encodeName(file).toStdString(), Nd2Writer::write(aSpec, aReplaced)));
        return file;
    }

    // The media-load request as "Load Image" sends it.
    static bool request(const QString& aFile, VnAppError& anError, bool anAlreadyHandled = false)
    {
        bool handled = anAlreadyHandled;
        center()->emitSignalMediaLoadRequest(aFile, true, handled, anError);
        return handled;
    }

    // The export's progress dialog while it runs.
    static QProgressDialog* progressDialog()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // A sequence of aCount 8-bit colour pictures of aWidth x 3 pixels, aStepMs apart, whose first
    // picture is pure red at its top left corner.
    static FileSpec sequence(uint32_t aWidth, uint32_t aCount, double aStepMs = 40.0)
    {
        FileSpec spec;
        spec.theWidth = aWidth;
        spec.theHeight = 3;
        spec.theComponents = 3;
        spec.thePictures = aCount;
        for (uint32_t k = 0; k < aCount; ++k)
            spec.theTimes.push_back(1000.0 + aStepMs * k);
        spec.theValue = [](uint32_t k, uint32_t x, uint32_t y, uint32_t c) -> uint32_t {
            if (k == 0 && x == 0 && y == 0)
                return c == 0 ? 255 : 0;
            return (k * 37 + y * 71 + x * 5 + c * 83 + 1) & 255;
        };
        return spec;
    }

    Nd2Prompt prompt;
    SfNd2Reader* theReader = nullptr;
    QList<int> thePauses;
    std::function<void(int)> theOnPause;
    int theOpenFiles = 0;
};

} // namespace NodricTest
