// The statistics of each object type and the objects table saved as tab-separated text.
#include "NotavoTestSupport.h"
#include "TestSupport.h"
#include "VnAppSettings.h"
#include "VnSFKernelData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace NotavoTest;

namespace {

// Groups the statistics tests under their own name on the shared measure fixture.
class MeasureStatistics : public MeasureFixture
{
};

// Each test gets its own temporary folder and a MenuPrompt. The test fills theFileAnswers and
// theAnswers to play the file and message dialogs, and reads what was shown from theFileDialogs
// and theAsked.
class MeasureExport : public MeasureFixture
{
protected:
    void SetUp() override
    {
        MeasureFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // theLastExcelFile is static and outlives a test, so it is reset to a bare name that the
        // dialogs then propose.
        VnAppSettings::theLastExcelFile = QStringLiteral("ScData.txt");
    }
    QString path(const QString& aName) const { return QDir(dir.path()).filePath(aName); }
    static QByteArray contents(const QString& aPath)
    {
        QFile file(aPath);
        // A missing file reads as "(missing)" rather than empty, so it cannot match an expected
        // empty text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    static void write(const QString& aPath, const QByteArray& aBytes)
    {
        QFile file(aPath);
        // ASSERT inside a void helper returns only from the helper; the calling test carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aBytes);
    }
    // The text the window would write now.
    QByteArray written()
    {
        const QString file = path("written.txt");
        EXPECT_TRUE(measure->writeTextFile(file));
        return contents(file);
    }

    QTemporaryDir dir;
    MenuPrompt prompt;
};

} // namespace

// Rows 0 to 3 are average, least, most and population deviation. 10, 12.5 and 15.25 average
// 12.5833, shown as 12.58. Their squared deviations sum to 13.79; divided by 3 that is 4.597,
// whose root gives 2.14. −21.375 shows as −21.37, cut rather than rounded.
TEST_F(MeasureStatistics, AverageExtremesAndPopulationDeviationOfTheShownTexts)
{
    const struct
    {
        const char* what;
        QList<QVariant> values;
        const char* unit;
        QStringList average, least, most, deviation;
    } cases[] = {
        {"three lengths", {10, 12.5, 15.25}, "µm", {"12.58 µm"}, {"10 µm"}, {"15.25 µm"}, {"2.14 µm"}},
        {"one value", {7.5}, "", {"7.5 "}, {"7.5 "}, {"7.5 "}, {"0 "}},
        {"negatives only", {-30.5, -12.25}, "°", {"-21.37 °"}, {"-30.5 °"}, {"-12.25 °"}, {"9.12 °"}},
        {"cut before counting", {1.999, 2.001}, "", {"1.99 "}, {"1.99 "}, {"2 "}, {"0.00 "}},
        {"huge values", {1234567.0}, "", {"1234567.00 "}, {"1234567.00 "}, {"1234567.00 "}, {"0 "}},
        {"tiny values", {1.234e-05, 2e-05}, "", {"0 "}, {"0 "}, {"0 "}, {"0 "}},
        {"more digits than a double holds",
         {2.5e21},
         "",
         {"2500000000000000000000.00 "},
         {"2500000000000000000000.00 "},
         {"2500000000000000000000.00 "},
         {"0 "}},
        {"texts that are no number", {QVariant("n/a"), 4}, "", {"4 "}, {"4 "}, {"4 "}, {"0 "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        int index = 0;
        for (const QVariant& value : c.values)
            w.fake.add(++index, value, QString::fromUtf8(c.unit));
        // Columns "Value", "Count", filler: "Count" is filled by no row.
        EXPECT_EQ(statistics("Fake", 0), (c.average + QStringList{"", ""}));
        EXPECT_EQ(statistics("Fake", 1), (c.least + QStringList{"", ""}));
        EXPECT_EQ(statistics("Fake", 2), (c.most + QStringList{"", ""}));
        EXPECT_EQ(statistics("Fake", 3), (c.deviation + QStringList{"", ""}));
    }
}

// Only rows of the named type count, so the Fake value 99 is ignored. Lengths 2·10 and 2·20
// average 30. After removing the second, the average and least are 20 and the deviation is 0.
TEST_F(MeasureStatistics, OnlyRowsOfTheTypeCountAndRemovalsUpdateThem)
{
    createDistance(1, QPoint(110, 100), QPoint(10, 0));
    createDistance(2, QPoint(110, 200), QPoint(20, 0));
    w.fake.add(1, 99, "pix");
    EXPECT_EQ(statistics("Distance", 0).first(), "30 pix");
    EXPECT_EQ(statistics("Distance", 1).first(), "20 pix");
    EXPECT_EQ(statistics("Distance", 0)[3], "0 °") << "angles of level lines";
    tool.removeScObject(tool.item(2));
    EXPECT_EQ(statistics("Distance", 0).first(), "20 pix");
    EXPECT_EQ(statistics("Distance", 3).first(), "0 pix");
}

// With no objects, only the header and the " " filler column are written. Distance 1 with ep
// (10,-10) gives 2·√200 = 28.28, DX 20, DY 20 and 45°. The Fake type adds its Value and Count
// columns, and 1234567 is written with two decimals.
TEST_F(MeasureExport, WritesTheTableAsTabSeparatedText)
{
    EXPECT_EQ(written(), QByteArray("Media file:\t\nBase measurement unit:pix\n\nObject name\t\n"));

    createDistance(1, QPoint(110, 100), QPoint(10, -10));
    w.fake.add(1, 5, "pcs");
    w.fake.add(2, 1234567.0);
    EXPECT_EQ(written(), QByteArray("Media file:\t\n"
                                    "Base measurement unit:pix\n"
                                    "\n"
                                    "Object name\tDistance\tDX\tDY\tAngle\tValue\tCount\t \t\n"
                                    "Distance 1\t28.28\t20\t20\t45\t\t\t\t\n"
                                    "Fake 1\t\t\t\t\t5\t\t\t\n"
                                    "Fake 2\t\t\t\t\t1234567.00\t\t\t\n"));

    // Calibrating changes the base unit line to mm. Removing every object drops the columns back
    // to the filler alone.
    calibrate("Objective", 6.4, "mm");
    tool.removeScObject(tool.item(1));
    w.fake.removeScObject(w.fake.items().value(1));
    w.fake.removeScObject(w.fake.items().value(2));
    EXPECT_EQ(written(), QByteArray("Media file:\t\nBase measurement unit:mm\n\nObject name\t \t\n"));
}

// Everything from the first dot on is replaced by .txt: my.data.txt becomes my.txt and plain
// becomes plain.txt. The written name becomes the next proposal, while a bare stored name is
// proposed as "./ScData.txt".
TEST_F(MeasureExport, TheButtonAsksForTheFileAndReplacesTheSuffix)
{
    createDistance(1, QPoint(110, 100), QPoint(10, 0));
    const struct
    {
        const char* chosen;
        const char* written;
    } cases[] = {{"results.csv", "results.txt"}, {"my.data.txt", "my.txt"}, {"plain", "plain.txt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        prompt.theFileDialogs.clear();
        prompt.theFileAnswers = QStringList{path(c.chosen)};
        measure->getMeasureWidget()->theTbExport->click();
        EXPECT_TRUE(prompt.theAsked.isEmpty());
        EXPECT_TRUE(contents(path(c.written)).startsWith("Media file:\t\n"));
        EXPECT_EQ(VnAppSettings::theLastExcelFile, path(c.written));
    }
    // The next proposal is the last file written.
    EXPECT_EQ(prompt.theFileDialogs, QStringList{"Save text file|" + path("my.txt") + "|text files (*.txt)"});
    VnAppSettings::theLastExcelFile = "ScData.txt";
    prompt.theFileDialogs.clear();
    measure->slotExportData();
    // No file answer is queued, so the dialog returns nothing and the stored name is left alone.
    EXPECT_EQ(prompt.theFileDialogs, QStringList{"Save text file|./ScData.txt|text files (*.txt)"});
    EXPECT_EQ(VnAppSettings::theLastExcelFile, "ScData.txt") << "cancelled: nothing changes";
}

// Answering No to the overwrite question opens the file dialog again from the refused file. A
// chosen name whose rewritten .txt form already exists is asked about too.
TEST_F(MeasureExport, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo)
{
    createDistance(1, QPoint(110, 100), QPoint(10, 0));
    write(path("taken.txt"), "keep");
    write(path("my.txt"), "keep too");

    // The chosen file exists: No asks again, starting from it; the second choice is written.
    prompt.theFileAnswers = QStringList{path("taken.txt"), path("fresh.txt")};
    prompt.theAnswers = {QMessageBox::No};
    measure->slotExportData();
    EXPECT_EQ(prompt.theAsked, QStringList{"Save|File exists. Overwrite?"});
    ASSERT_EQ(prompt.theFileDialogs.size(), 2);
    EXPECT_EQ(prompt.theFileDialogs[1], "Save text file|" + path("taken.txt") + "|text files (*.txt)");
    EXPECT_EQ(contents(path("taken.txt")), "keep");
    EXPECT_TRUE(contents(path("fresh.txt")).startsWith("Media file:"));

    // The name written differs from the chosen one and exists: asked too; No, then cancel.
    prompt.theAsked.clear();
    prompt.theFileDialogs.clear();
    VnAppSettings::theLastExcelFile = "ScData.txt";
    prompt.theFileAnswers = QStringList{path("my.data.txt")};
    prompt.theAnswers = {QMessageBox::No};
    measure->slotExportData();
    EXPECT_EQ(prompt.theAsked, QStringList{"Save|File exists. Overwrite?"});
    EXPECT_EQ(prompt.theFileDialogs.size(), 2);
    EXPECT_EQ(contents(path("my.txt")), "keep too");
    EXPECT_EQ(VnAppSettings::theLastExcelFile, "ScData.txt");

    // Yes replaces it.
    prompt.theAsked.clear();
    prompt.theFileAnswers = QStringList{path("taken.txt")};
    prompt.theAnswers = {QMessageBox::Yes};
    measure->slotExportData();
    EXPECT_TRUE(contents(path("taken.txt")).startsWith("Media file:"));
}

// A missing folder fails without an overwrite question. A folder named folder.txt is asked about,
// answered Yes, and then fails. Either way the chosen name is still stored as the last file.
TEST_F(MeasureExport, AFileThatCannotBeWrittenIsReportedAndTheOldOneStays)
{
    createDistance(1, QPoint(110, 100), QPoint(10, 0));
    QDir(dir.path()).mkdir("folder.txt");
    const struct
    {
        const char* what;
        QString chosen;
        QList<QMessageBox::StandardButton> answers;
    } cases[] = {
        {"no such folder", path("missing/out.txt"), {}},
        {"a folder", path("folder.txt"), {QMessageBox::Yes}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.theAsked.clear();
        prompt.theFileAnswers = QStringList{c.chosen};
        prompt.theAnswers = c.answers;
        measure->slotExportData();
        ASSERT_FALSE(prompt.theAsked.isEmpty());
        EXPECT_EQ(prompt.theAsked.last(), "Save error|The file cannot be opened for writing.");
        EXPECT_EQ(VnAppSettings::theLastExcelFile, c.chosen) << "the name is kept all the same";
    }

    // A disk that fills up: the old file of that name stays as it was.
    write(path("kept.txt"), "keep");
    prompt.theAsked.clear();
    prompt.theFileAnswers = QStringList{path("kept.txt")};
    prompt.theAnswers = {QMessageBox::Yes};
    {
        // The size limit lasts only for this block. Writing past 8 bytes fails, and the existing
        // kept.txt keeps its old contents.
        const TestSupport::FileSizeLimit limit(8);
        measure->slotExportData();
    }
    EXPECT_EQ(prompt.theAsked,
              QStringList({"Save|File exists. Overwrite?", "Save error|The file cannot be opened for writing."}));
    EXPECT_EQ(contents(path("kept.txt")), "keep");

    // A device that takes no bytes: the failure shows, not a success.
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly));
    // A device that takes no bytes makes writeText return false instead of reporting success.
    EXPECT_FALSE(measure->writeText(full));
}
