// "Save Image" and "Export Image" of the window: offered whenever there is an image, the formats
// their dialogs offer, the name written and the question before a file is replaced. What a saved
// file holds and how a failed save is told are walked through in the whole program (tests/app/whole).
#include "AppTestSupport.h"
#include "SfGuiMainWindow.h"
#include "VnAppSettings.h"
#include "VnMainWidget.h"
#include "VnSFKernelData.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}
inline void PrintTo(const QStringList& aList, std::ostream* aStream)
{
    *aStream << '[' << aList.join(QStringLiteral(" / ")).toStdString() << ']';
}

namespace {

const QString kSaveFilter =
    QStringLiteral("Images (*.jpg *.tif *.png);;Other formats (*.jp2 *.tga *.bmp *.pbm *.ppm *.psd *.targa)");

QByteArray contentOf(const QString& aPath)
{
    QFile file(aPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SaveFilter, thePacketFormatsFirstThenTheOthersEachFormatOnce)
{
    const struct
    {
        const char* what;
        QMap<QString, QStringList> save, exported;
        QString filter;
    } cases[] = {
        {"other names of a format offered first are left out",
         {{"Images", {"jpg", "tif", "png"}}},
         {{"Images", {"jpg", "jp2", "tif", "png", "bmp", "jpeg", "tiff"}}},
         "Images (*.jpg *.tif *.png);;Other formats (*.jp2 *.bmp)"},
        {"nothing else to offer", {{"Images", {"png"}}}, {{"Images", {"png"}}}, "Images (*.png)"},
        {"a clip's frame: no format keeps the packet", {}, {{"Images", {"jpg", "png"}}}, "Images (*.jpg *.png)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SfGuiMainWindow::saveFilter(c.save, c.exported), c.filter);
    }
}

class SaveCommands : public AppTest::ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        AppTest::registerTestTools({SfToolRole::Calibration});
        theWindow = makeWindow();
        VnMainWidget::set(theWindow.get());
        theFolder = AppTest::testFolder();
        VnAppSettings::theLastImageDirectory = theFolder;
    }
    void TearDown() override
    {
        VnMainWidget::set(nullptr);
        theWindow.reset();
        ProgramTest::TearDown();
    }

    QAction* action(const char* aName) const { return theWindow->findChild<QAction*>(QLatin1String(aName)); }
    QString path(const QString& aName) const { return QDir(theFolder).filePath(aName); }
    void save(const QString& aFile, const QList<QMessageBox::StandardButton>& anAnswers = {})
    {
        prompt.theFileAnswers = {aFile};
        prompt.theAnswers = anAnswers;
        action("theSavePhotoAction")->trigger();
    }

    std::unique_ptr<SfGuiMainWindow> theWindow;
    QString theFolder;
};

TEST_F(SaveCommands, OfferedForTheImageWithTheFormatsEachWritesPrintIsNot)
{
    EXPECT_TRUE(action("theSavePhotoAction")->isEnabled());
    EXPECT_TRUE(action("theExportPhotoAction")->isEnabled());
    EXPECT_FALSE(action("thePrintAction")->isEnabled());

    // Cancelled: both dialogs from the last image folder, nothing written.
    action("theSavePhotoAction")->trigger();
    action("theExportPhotoAction")->trigger();
    EXPECT_EQ(
        prompt.theFileDialogs,
        QStringList({"Save Image|" + theFolder + "|" + kSaveFilter,
                     "Export Image|" + theFolder +
                         "|Images (*.jpg *.jp2 *.tif *.tga *.png *.bmp *.pbm *.ppm *.psd *.jpeg *.tiff *.targa)"}));
    EXPECT_TRUE(QDir(theFolder).isEmpty());
}

// The blank picture of the start, like a captured or composed one, comes from no file: saved, it
// is that file, under a name that takes the dialog's first extension when it has none.
TEST_F(SaveCommands, APictureFromNoFileBecomesTheFileItIsSavedAs)
{
    VnSFKernelData::getInstance()->setSavedState(false);
    save(path(QStringLiteral("plain")));
    EXPECT_TRUE(prompt.theAsked.isEmpty()) << prompt.theAsked.join(" / ").toStdString();
    const QString saved = path(QStringLiteral("plain.jpg"));
    EXPECT_EQ(QImage(saved).size(), QSize(640, 480));
    EXPECT_TRUE(VnSFKernelData::getInstance()->isSavedState());
    EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaFilePath(), saved);
    EXPECT_EQ(theWindow->windowTitle(), QStringLiteral("Tavrel [plain.jpg]"));
    EXPECT_EQ(VnAppSettings::theLastImageDirectory, theFolder);

    // The next save starts from it.
    action("theSavePhotoAction")->trigger();
    EXPECT_EQ(prompt.theFileDialogs.last(), "Save Image|" + saved + "|" + kSaveFilter);
}

TEST_F(SaveCommands, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    VnSFKernelData::getInstance()->setSavedState(false);
    const QString file = path(QStringLiteral("taken.png"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("keep me");
    out.close();

    // No: the dialog comes again, and is cancelled.
    save(file, {QMessageBox::No});
    EXPECT_EQ(prompt.theAsked, QStringList{"Save Image|File exists. Overwrite?"});
    EXPECT_EQ(prompt.theFileDialogs.size(), 2);
    EXPECT_EQ(contentOf(file), QByteArray("keep me"));
    EXPECT_FALSE(VnSFKernelData::getInstance()->isSavedState());

    prompt.theAsked.clear();
    save(file, {QMessageBox::Yes});
    EXPECT_EQ(prompt.theAsked, QStringList{"Save Image|File exists. Overwrite?"});
    EXPECT_EQ(QImage(file).size(), QSize(640, 480));
    EXPECT_TRUE(VnSFKernelData::getInstance()->isSavedState());
}

} // namespace
