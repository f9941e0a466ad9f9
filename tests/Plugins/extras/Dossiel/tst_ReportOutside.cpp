// Reports and templates as other programs see them: HTML Tidy finds no error in any file the
// editor writes, and a browser shows a report with its picture.
#include "DossielTestSupport.h"
#include "SfGuiReportEditor.h"
#include "VnPhotoEditor.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextCursor>

#include <memory>

using namespace DossielTest;

namespace {

class ReportOutsideTest : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        setRedImage(64, 48);
        reports = theSettings + "/reports";
        QDir().mkpath(reports + "/templates");
        editor = std::make_unique<SfGuiReportEditor>(VnPhotoEditor::getInstance(), nullptr, "report editor");
    }
    // Writes every kind of file the editor makes and returns their paths.
    QStringList writeAll()
    {
        const QString templ = reports + "/templates/Outside.sctpl";
        writeFile(templ, "<p><b>Sample</b> &amp; stain, #DATE</p><p><img id=TEMPLATE_IMG src=></p><p>#NAME</p>");
        // The template as the editor saves it, with a slot inserted there besides.
        EXPECT_TRUE(editor->Load(templ, templ, false));
        editor->theEditor->moveCursor(QTextCursor::End);
        editor->slotInsertCurrentPicture();
        editor->fileSave();
        // A report made and saved by the editor, one written for an outside editor, an empty one.
        EXPECT_TRUE(editor->Load(templ, reports + "/Shown/Shown.htm", false));
        editor->fileSave();
        EXPECT_TRUE(editor->Load(templ, reports + "/Written/Written.htm", true));
        EXPECT_TRUE(editor->Load(QString(), reports + "/Empty/Empty.htm", true));
        return {templ, reports + "/Shown/Shown.htm", reports + "/Written/Written.htm", reports + "/Empty/Empty.htm"};
    }

    std::unique_ptr<SfGuiReportEditor> editor;
    QString reports;
};

TEST_F(ReportOutsideTest, TidyFindsNoErrorInAnyReportOrTemplate)
{
    const QString tidy = QStandardPaths::findExecutable("tidy");
    ASSERT_FALSE(tidy.isEmpty()) << "HTML Tidy (Debian tidy) is installed by scripts/setup.sh";
    for (const QString& file : writeAll()) {
        SCOPED_TRACE(file.toStdString());
        QProcess process;
        process.start(tidy, {"-q", "-e", file});
        ASSERT_TRUE(process.waitForFinished(60000));
        const QString report = QString::fromUtf8(process.readAllStandardError());
        // 0: clean, 1: warnings only, 2: errors.
        EXPECT_LT(process.exitCode(), 2) << report.toStdString();
        EXPECT_FALSE(report.contains("Error:")) << report.toStdString();
    }
}

TEST_F(ReportOutsideTest, BrowserShowsTheReportWithItsPicture)
{
    const QString chromium = QStandardPaths::findExecutable("chromium");
    ASSERT_FALSE(chromium.isEmpty()) << "Chromium (Debian chromium) is installed by scripts/setup.sh";
    writeAll();
    const QString shot = theSettings + "/shot.png";
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                             "--user-data-dir=" + theSettings + "/chromium", "--window-size=800,900",
                             "--screenshot=" + shot, QUrl::fromLocalFile(reports + "/Shown/Shown.htm").toString()});
    ASSERT_TRUE(process.waitForFinished(120000)) << process.readAll().toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << process.readAll().toStdString();
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 240 && c.green() <= 15 && c.blue() <= 15)
                ++red;
        }
    }
    // The picture is shown 640 wide: 640 x 480 red pixels, less what the window cuts off.
    EXPECT_GT(red, 100000);
}

} // namespace
