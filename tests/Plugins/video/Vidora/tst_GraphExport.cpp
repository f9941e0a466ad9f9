// The animation graph's exports: the tab-separated text file of the key-framed values (compared
// byte for byte with the expected files), the names the save dialogs suggest and write, and the
// JPEG picture of the graph.

#include "GraphTestSupport.h"

#include "KernelFixtures.h"
#include "TestSupport.h"
#include "VnAxContainer.h"
#include "VnMediaInfo.h"
#include "VnPlotix.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace GraphTest;

namespace {

QByteArray readAll(const QString& aPath)
{
    QFile file(aPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& aPath, const QByteArray& aBytes)
{
    QFile file(aPath);
    return file.open(QIODevice::WriteOnly) && file.write(aBytes) == aBytes.size();
}

void chooseIn(QComboBox* aBox, const QString& aText)
{
    const int index = aBox->findText(aText);
    ASSERT_GE(index, 0) << aText.toStdString();
    aBox->setCurrentIndex(index);
    emit aBox->textActivated(aText);
}

class GraphExportTests : public GraphFixture
{
public:
    using GraphFixture::addObject;

protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        ASSERT_TRUE(theFolder.isValid());
        // The media must exist for the kernel to keep its path.
        ASSERT_TRUE(writeAll(mediaPath(), "clip"));
        VnSFKernelData::getInstance()->setMediaInfo(
            VnMediaInfo(QSize(64, 48), 100, 25.0, 24, mediaPath(), VnMediaInfo::PF_RGB2));
    }

    QString path(const QString& aName) const { return theFolder.filePath(aName); }
    QString mediaPath() const { return theFolder.filePath("run.avi"); }
    // The graph shown with the real chart control, over one key-framed object.
    void showRealControl()
    {
        VnAxContainer::setControlFactory(nullptr);
        addObject(kTypeWide, 1, Qt::red, {{0, 1.0}, {50, 8.0}, {99, 3.0}});
        theGraph = std::make_unique<VnGuiPlot>();
        ASSERT_TRUE(theGraph->isControlReady());
        theGraph->attachToView(&theView, &theStack);
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
        theGraph->resize(500, 400);
        theGraph->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(theGraph.get()));
    }
    // An expected file, with the media's path in place of "@MEDIA@".
    QByteArray expected(const QString& aName) const
    {
        return readAll(QStringLiteral(TAVREL_GRAPH_EXPORT_DATA "/") + aName).replace("@MEDIA@", mediaPath().toUtf8());
    }

    QTemporaryDir theFolder;
};

} // namespace

TEST_F(GraphExportTests, TextFileHoldsEverySeriesByFrame)
{
    struct Case
    {
        const char* expected; // the file in the expected-files folder
        std::function<void(GraphExportTests&)> objects;
        const char* calculation;
        const char* timeUnit;
    };
    const Case cases[] = {
        {"no-series.txt", [](GraphExportTests&) {}, "Value", "Frame"},
        // Frames merged over the series, "-" where a series has no key frame; hidden and still
        // objects have no series; type order first, then index.
        {"two-series.txt",
         [](GraphExportTests& t) {
             t.addObject(kTypeTall, 1, Qt::yellow, {{4, 1234567.0}});
             t.addObject(kTypeWide, 2, Qt::green, {{1, 10.0}, {2, 20.0}, {3, 30.0}});
             t.addObject(kTypeWide, 1, Qt::red, {{0, 1.5}, {2, 2.5}, {4, -3.0}});
             t.addObject(kTypeWide, 3, Qt::blue, {{5, 1.0}}, false);
             t.addObject(kTypeWide, 4, Qt::blue);
         },
         "Value", "Frame"},
        {"velocity.txt",
         [](GraphExportTests& t) {
             t.addObject(kTypeWide, 1, Qt::red, {{0, 1.0}, {2, 5.0}});
         },
         "Velocity", "Frame"},
        // Velocities per second in the calibration's unit, times in seconds.
        {"velocity-seconds.txt",
         [](GraphExportTests& t) {
             CmdCreateCalibration("10x", VnCalibData(500.0, QString::fromUtf8("\u00b5m"), 640.0)).redo();
             CmdCurrentCalibration("10x").redo();
             t.addObject(kTypeWide, 1, Qt::red, {{1, 2.0}, {5, 2.25}, {6, 1.75}});
         },
         "Velocity", "s"},
        // The key-framed values without a time column; every series heads its column with the unit.
        {"frequency.txt",
         [](GraphExportTests& t) {
             t.addObject(kTypeWide, 1, Qt::red, {{0, 1.0}, {5, 2.0}, {10, 3.0}});
             t.addObject(kTypeWide, 2, Qt::green, {{5, 7.0}});
         },
         "Frequency", "Frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        c.objects(*this);
        open();
        chooseIn(theGraph->theCbTimeUnit, c.timeUnit);
        chooseIn(theGraph->theCbCalculation, c.calculation);
        const QString written = path(c.expected);
        ASSERT_TRUE(theGraph->saveToTextFile(written));
        EXPECT_EQ(readAll(written).toStdString(), expected(c.expected).toStdString());
        theGraph.reset();
        KernelFixtures::resetKernel();
        SetUp();
    }
}

TEST_F(GraphExportTests, TheFileWrittenIsTheChosenBaseNameWithTxtAndOnlyItIsAskedAbout)
{
    struct Case
    {
        const char* name;
        const char* lastFile; // the graph's last text file ("": none)
        QStringList existing; // files there before, each holding "old"
        QStringList answers;  // the save dialog's answers, in the folder
        QList<QMessageBox::StandardButton> replies;
        QStringList suggestions; // what each save dialog suggested, in the folder
        QStringList questions;
        const char* written; // the file exported ("": none)
    };
    const QString overwrite = "Save|File exists. Overwrite?";
    const Case cases[] = {
        {"first export", "", {}, {"run.final.csv"}, {}, {""}, {}, "run.txt"},
        {"suggested from the last file", "old.v2.txt", {}, {"new.txt"}, {}, {"old.txt"}, {}, "new.txt"},
        {"the file written exists",
         "",
         {"run.txt"},
         {"run.final.csv"},
         {QMessageBox::Yes},
         {""},
         {overwrite},
         "run.txt"},
        {"No goes back to the dialog",
         "",
         {"run.txt"},
         {"run.final.csv", "other.txt"},
         {QMessageBox::No},
         {"", "run.txt"},
         {overwrite},
         "other.txt"},
        {"No and then cancelled",
         "",
         {"run.txt"},
         {"run.final.csv"},
         {QMessageBox::No},
         {"", "run.txt"},
         {overwrite},
         ""},
        {"only the name typed exists", "", {"run.final.csv"}, {"run.final.csv"}, {}, {""}, {}, "run.txt"},
        {"cancelled", "", {}, {}, {}, {""}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString dir = folder.path() + "/";
        for (const QString& name : c.existing)
            ASSERT_TRUE(writeAll(dir + name, "old"));
        open();
        if (*c.lastFile) {
            // An earlier export, its file since removed.
            thePrompt.theFileAnswers = {dir + c.lastFile};
            theGraph->theTbSaveTxt->click();
            ASSERT_TRUE(QFile::remove(theGraph->getLastTextFile()));
        }
        thePrompt.theFileDialogs.clear();
        thePrompt.theAsked.clear();
        thePrompt.theParents.clear();
        const QString lastBefore = theGraph->getLastTextFile();
        for (const QString& answer : c.answers)
            thePrompt.theFileAnswers << dir + answer;
        thePrompt.theAnswers = c.replies;

        theGraph->theTbSaveTxt->click();

        QStringList dialogs;
        for (const QString& suggestion : c.suggestions)
            dialogs << "Save text file|" + (suggestion.isEmpty() ? QString() : dir + suggestion) +
                           "|text files (*.txt)";
        EXPECT_EQ(thePrompt.theFileDialogs, dialogs);
        EXPECT_EQ(thePrompt.theAsked, c.questions);
        for (QWidget* parent : thePrompt.theParents)
            EXPECT_EQ(parent, theGraph.get());
        EXPECT_TRUE(thePrompt.theFileAnswers.isEmpty());
        for (const QString& name : c.existing) {
            if (name != c.written) {
                EXPECT_EQ(readAll(dir + name), "old") << name.toStdString();
            }
        }
        if (*c.written) {
            EXPECT_EQ(readAll(dir + c.written), expected("no-series.txt"));
            EXPECT_EQ(theGraph->getLastTextFile(), dir + c.written);
        } else {
            EXPECT_EQ(theGraph->getLastTextFile(), lastBefore);
        }
        const bool added = *c.written && !c.existing.contains(c.written);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), c.existing.size() + (added ? 1 : 0));
        thePrompt.theFileAnswers.clear();
        thePrompt.theAnswers.clear();
    }
}

TEST_F(GraphExportTests, AFolderThatCannotBeWrittenIsASaveError)
{
    open();
    // A file where the folder should be: nothing can be created under it, whoever runs the test.
    ASSERT_TRUE(writeAll(path("blocker"), "not a folder"));
    thePrompt.theFileAnswers = {path("blocker/run.txt")};
    theGraph->theTbSaveTxt->click();
    EXPECT_EQ(thePrompt.theAsked, QStringList{"Save error|The file cannot be opened for writing."});
    EXPECT_EQ(thePrompt.theParents.last(), theGraph.get());
    // The path is kept for the next dialog all the same.
    EXPECT_EQ(theGraph->getLastTextFile(), path("blocker/run.txt"));
    EXPECT_FALSE(theGraph->saveToTextFile(path("blocker/run.txt")));
    EXPECT_EQ(readAll(path("blocker")), "not a folder");
}

TEST_F(GraphExportTests, PictureExportHandsTheFinalPathToTheControl)
{
    open();
    thePrompt.theFileAnswers = {path("shot.v1.png")};
    theGraph->theTbSaveJpg->click();
    EXPECT_EQ(thePrompt.theFileDialogs, QStringList{"Save picture file||JPEG picture files (*.jpg)"});
    EXPECT_EQ(plot()->take({"SaveGraphToJPEG"}), QStringList{"SaveGraphToJPEG(" + path("shot.jpg") + ")"});
    EXPECT_EQ(theGraph->getLastPictureFile(), path("shot.jpg"));
    EXPECT_TRUE(thePrompt.theAsked.isEmpty());

    // The next dialog starts from it; a picture the control could not write is said so.
    plot()->theJpegWritten = false;
    thePrompt.theFileAnswers = {path("other.jpg")};
    theGraph->theTbSaveJpg->click();
    EXPECT_EQ(thePrompt.theFileDialogs.last(), "Save picture file|" + path("shot.jpg") + "|JPEG picture files (*.jpg)");
    EXPECT_EQ(thePrompt.theAsked, QStringList{"Save error|The file cannot be opened for writing."});

    // A cancelled dialog changes nothing.
    theGraph->theTbSaveJpg->click();
    EXPECT_EQ(plot()->take({"SaveGraphToJPEG"}), QStringList{"SaveGraphToJPEG(" + path("other.jpg") + ")"});
    EXPECT_EQ(theGraph->getLastPictureFile(), path("other.jpg"));
}

TEST_F(GraphExportTests, TheRealControlWritesADecodablePictureOfTheGraphsSize)
{
    ASSERT_NO_FATAL_FAILURE(showRealControl());
    thePrompt.theFileAnswers = {path("graph.jpg")};
    theGraph->theTbSaveJpg->click();
    const QImage picture(path("graph.jpg"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), theGraph->getControl()->control()->size());
    EXPECT_TRUE(thePrompt.theAsked.isEmpty());
}

// Both exports over files of the same names on a disk that takes no more than 16 bytes: each is a
// save error, and the old files stay as they were.
TEST_F(GraphExportTests, AFullDiskLeavesTheOldFilesAsTheyWere)
{
    ASSERT_NO_FATAL_FAILURE(showRealControl());
    const struct
    {
        const char* file;
        QToolButton* button;
    } exports[] = {{"run.txt", theGraph->theTbSaveTxt}, {"graph.jpg", theGraph->theTbSaveJpg}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.file);
        ASSERT_TRUE(writeAll(path(e.file), "old content"));
        thePrompt.theAsked.clear();
        thePrompt.theFileAnswers = {path(e.file)};
        thePrompt.theAnswers = {QMessageBox::Yes};
        {
            const TestSupport::FileSizeLimit limit(16);
            e.button->click();
        }
        EXPECT_EQ(thePrompt.theAsked,
                  QStringList({"Save|File exists. Overwrite?", "Save error|The file cannot be opened for writing."}));
        EXPECT_EQ(readAll(path(e.file)), "old content");
    }
}
