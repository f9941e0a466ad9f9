// Reports and ND2 files as a user meets them: a report of the current image made with "Reports...",
// its picture inserted and saved, which HTML Tidy finds clean; an ND2 picture opened with its
// calibration; an ND2 sequence converted into an AVI clip that opens and that a player reads.
#include "WholeProgram.h"

#include "AviReadBack.h"
#include "ClipFixtures.h"
#include "Nd2Writer.h"
#include "SfGuiMainWindow.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnMediaInfo.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

TEST(WholeProgramReportsAndNd2, AReportOfTheCurrentImageIsCleanHtml)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 60));
    const QString file = newFolder() + QStringLiteral("/section.png");
    ASSERT_TRUE(picture.save(file));
    // The path is queued before the menu action so that "Load Image" takes it as the chosen file;
    // the size check below shows the picture really loaded.
    prompt().theFiles << file;
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    ASSERT_EQ(kernel()->getCurrentImageSize(), QSize(64, 48));

    // The selector is modal: the user works in it while it runs.
    bool chosen = false;
    // The zero timer fires only once an event loop runs, which here is the selector's own modal
    // loop started by "Reports...". An ASSERT in this lambda returns only from the lambda, so a
    // failed step leaves chosen false and is caught after the trigger.
    QTimer::singleShot(0, [&chosen] {
        auto* selector = qobject_cast<QDialog*>(windowWith(QStringLiteral("theRbCreateRep")));
        ASSERT_NE(selector, nullptr);
        QTest::mouseClick(selector->findChild<QRadioButton*>(QStringLiteral("theRbCreateRep")), Qt::LeftButton);
        auto* name = selector->findChild<QLineEdit*>(QStringLiteral("theLeName"));
        QTest::keyClicks(name, QStringLiteral("Section"));
        auto* templates = selector->findChild<QListWidget*>(QStringLiteral("theLbTemplates"));
        // Exactly one template must carry the text "<empty>"; a missing or doubled entry fails
        // here instead of picking the wrong one.
        const QList<QListWidgetItem*> empty = templates->findItems(QStringLiteral("<empty>"), Qt::MatchExactly);
        ASSERT_EQ(empty.size(), 1);
        templates->setCurrentItem(empty.first());
        chosen = true;
        QTest::mouseClick(selector->findChild<QPushButton*>(QStringLiteral("thePbOk")), Qt::LeftButton);
    });
    // This returns only after the selector's modal loop ends, so the timer above has already run.
    ASSERT_TRUE(trigger({"Tools", "Reports..."}));
    ASSERT_TRUE(chosen);
    ASSERT_EQ(windowWith(QStringLiteral("theRbCreateRep")), nullptr) << "the selector stayed open";

    // The report editor has no fixed title and is found by its insert button.
    QWidget* editor = windowWith(QStringLiteral("theTbInsert"));
    ASSERT_NE(editor, nullptr);
    // Insert comes before save, or the saved report would hold no picture and the "<img" check
    // would fail.
    QTest::mouseClick(editor->findChild<QToolButton*>(QStringLiteral("theTbInsert")), Qt::LeftButton);
    QTest::mouseClick(editor->findChild<QToolButton*>(QStringLiteral("theTbSave")), Qt::LeftButton);
    // The folder and file both take the name "Section" typed in the selector, under the settings
    // path's reports folder.
    const QString report = VnAppSettings::theAppSettingsPath + QStringLiteral("/reports/Section/Section.htm");
    QFile html(report);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly)) << report.toStdString();
    const QString text = QString::fromUtf8(html.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("<img"))) << text.toStdString();
    // The picture lies beside the report and shows the image.
    const QStringList pictures =
        QDir(QFileInfo(report).path()).entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg")}, QDir::Files);
    // Exactly one png or jpg file must lie in the report's folder.
    ASSERT_EQ(pictures.size(), 1);
    const QImage inReport(QFileInfo(report).path() + QLatin1Char('/') + pictures.first());
    ASSERT_EQ(inReport.size(), QSize(64, 48));
    const QColor shown(inReport.pixel(10, 10));
    // A tolerance of 4 per channel allows for a JPEG picture, whose colours may shift slightly,
    // where a PNG would match exactly.
    EXPECT_NEAR(shown.red(), 200, 4);
    EXPECT_NEAR(shown.green(), 40, 4);
    EXPECT_NEAR(shown.blue(), 60, 4);

    const QString tidy = QStandardPaths::findExecutable(QStringLiteral("tidy"));
    ASSERT_FALSE(tidy.isEmpty()) << "HTML Tidy (Debian tidy) is installed by scripts/setup.sh";
    QProcess process;
    // With -q and -e, tidy writes only its warnings and errors to standard error, which is read
    // back below.
    process.start(tidy, {QStringLiteral("-q"), QStringLiteral("-e"), report});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString found = QString::fromUtf8(process.readAllStandardError());
    // 0: clean, 1: warnings only, 2: errors.
    EXPECT_LT(process.exitCode(), 2) << found.toStdString();
    EXPECT_FALSE(found.contains(QLatin1String("Error:"))) << found.toStdString();
    // The whole run, from loading to saving, must show no error box.
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
    editor->close();
}

// A red picture of 6 x 4 pixels at half a micrometre per pixel.
Nd2Writer::FileSpec redPicture()
{
    // The value callback gives 255 on component 0 and 0 on the others, so every pixel is pure red.
    Nd2Writer::FileSpec picture;
    picture.theWidth = 6;
    picture.theHeight = 4;
    picture.theComponents = 3;
    picture.theCalibration = 0.5;
    picture.theObjective = u"Plan 10x";
    picture.theValue = [](uint32_t, uint32_t, uint32_t, uint32_t c) { return c == 0 ? 255u : 0u; };
    return picture;
}

// The written file's path, or an empty string when saving fails, which then makes the load that
// follows fail.
QString writeNd2(const Nd2Writer::FileSpec& aSpec, const QString& aName)
{
    const QString path = newFolder() + QLatin1Char('/') + aName;
    // encodeName turns the path into the file system's byte encoding before it goes to the
    // std::string API.
    return Nd2Writer::save(QFile::encodeName(path).toStdString(), Nd2Writer::write(aSpec)) ? path : QString();
}

TEST(WholeProgramReportsAndNd2, AnNd2PictureOpensWithItsCalibration)
{
    prompt().clear();
    prompt().theFiles << writeNd2(redPicture(), QStringLiteral("picture.nd2"));
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    // Only the file choice may be asked; any further prompt is printed in the failure message.
    EXPECT_EQ(prompt().asked().size(), 1) << prompt().asked().join("\n").toStdString();
    const VnImage* image = kernel()->getImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(6, 4));
    // (5, 3) is the last pixel of the 6 x 4 picture, so the whole picture was read and not just
    // its first rows.
    EXPECT_TRUE(ClipFixtures::isRedAt(*image, 5, 3));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tavrel [picture.nd2]"));
    // The calibration takes its name from the objective written into the file.
    EXPECT_EQ(kernel()->getCurrentCalibName(), QStringLiteral("Plan 10x"));
}

TEST(WholeProgramReportsAndNd2, AnNd2SequenceBecomesAnAviClip)
{
    Nd2Writer::FileSpec run = redPicture();
    run.thePictures = 3;
    run.theObjective = u"Plan 20x";
    const QString sequence = writeNd2(run, QStringLiteral("run.nd2"));
    const QString clip = QFileInfo(sequence).path() + QStringLiteral("/run.avi");
    prompt().clear();
    // Two file answers are queued: the ND2 file to load, then the AVI path to write.
    prompt().theFiles << sequence << clip;
    prompt().theButtons << QMessageBox::Yes;
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    // waitFor polls, because the document becomes a movie only after the conversion has finished.
    ASSERT_TRUE(waitFor([] { return kernel()->getMediaInfo().isMovie(); }))
        << prompt().asked().join("\n").toStdString();
    // Three frames match the three pictures written into the sequence.
    EXPECT_EQ(kernel()->getMediaInfo().getFrameCount(), 3);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tavrel [run.avi]"));
    EXPECT_EQ(kernel()->getCurrentCalibName(), QStringLiteral("Plan 20x"));
    EXPECT_EQ(prompt().errorBoxes(), QStringList());

    // Pictures 100 ms apart: ten a second.
    const ReadBack read = readBack(clip);
    // readBack opens the clip independently of the program, so the file must be readable on its
    // own.
    ASSERT_TRUE(read.opened);
    EXPECT_EQ(read.frames, 3);
    EXPECT_EQ(QSize(read.width, read.height), QSize(6, 4));
    EXPECT_DOUBLE_EQ(read.rate, 10.0);
}

} // namespace
