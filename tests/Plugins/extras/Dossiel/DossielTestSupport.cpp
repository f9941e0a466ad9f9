/*
 * Shared setup for the report plug-in tests: SetUp gives a test its own settings folder under the
 * test home, clears stored settings and the external editor, resets the kernel with no image and
 * empty media info, and routes the error log into loggedLines. ReportPrompt records what would be
 * shown and answers from its queued colours, a fixed dialog result and a menu choice matched by
 * text. The image helpers put a red picture into the photo editor or clear the kernel's image, and
 * the document helpers flatten a QTextDocument into strings that tests compare.
 */
#include "DossielTestSupport.h"

#include "SfDossielSettings.h"
#include "SfReportMarkers.h"
#include "TestSupport.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnMediaInfo.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelData.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QSettings>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUuid>

namespace DossielTest {

namespace {
// A plain function, so it can be assigned to VnAppError::theLogCB; it appends every logged line to
// the shared list.
void dossielTestCollect(const QString& aText)
{
    loggedLines() << aText;
}
} // namespace

QStringList& loggedLines()
{
    // A function-local static: one list for the whole test program, made on first use; SetUp
    // clears it, so it holds only the current test's lines.
    static QStringList theLines;
    return theLines;
}

QColor ReportPrompt::color(const QColor&, QWidget*, const QString&)
{
    theAsked << QStringLiteral("colour");
    // Records the request, then hands out the queued colours in order; once the queue is empty an
    // invalid QColor is returned, which the editor treats as a cancelled dialog.
    return theColors.isEmpty() ? QColor() : theColors.takeFirst();
}

int ReportPrompt::dialog(QDialog* aDialog)
{
    theDialogs << aDialog;
    return theDialogAnswer;
}

QAction* ReportPrompt::menu(QMenu* aMenu, const QPoint&)
{
    // The entries are recorded anew for every menu shown; the returned action is the last one
    // whose text equals theMenuChoice, or null when no text matches.
    theMenuEntries.clear();
    QAction* chosen = nullptr;
    for (QAction* action : aMenu->actions()) {
        theMenuEntries << action->text();
        if (action->text() == theMenuChoice)
            chosen = action;
    }
    return chosen;
}

void ReportTest::SetUp()
{
    // A UUID in the folder name keeps the folders of separate tests apart under the same home.
    theSettings = QDir(TestSupport::home()).filePath(QStringLiteral("s-") + QUuid::createUuid().toString(QUuid::Id128));
    QDir().mkpath(theSettings);
    VnAppSettings::theAppSettingsPath = theSettings;
    VnAppSettings::theDebugMessages = false;
    // Clears the QSettings stored under the application's organisation and name, so nothing stored
    // by an earlier test is read back.
    QSettings(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel")).clear();
    SfDossielSettings::theExternalEditor.clear();
    KernelFixtures::resetKernel();
    dropImage();
    VnSFKernelData::getInstance()->setMediaInfo(VnMediaInfo());
    loggedLines().clear();
    VnAppError::theLogCB = dossielTestCollect;
    VnAppError::theLogLimit = VnAppError::CatClip;
}

void ReportTest::TearDown()
{
    // Only the log hook and debug flag are undone; the settings path keeps pointing at this test's
    // folder until the next SetUp replaces it.
    VnAppError::theLogCB = nullptr;
    VnAppSettings::theDebugMessages = false;
}

void ReportTest::setRedImage(int aWidth, int aHeight)
{
    // Three bytes per pixel written as 0, 0, 255; rows are reached through getStep rather than
    // width times three, so any padding at row ends is left as it is.
    auto* image = new VnImage(aWidth, aHeight, 3);
    for (int y = 0; y < aHeight; ++y) {
        uchar* row = image->getData() + qsizetype(y) * image->getStep();
        for (int x = 0; x < aWidth; ++x) {
            row[3 * x] = 0;
            row[3 * x + 1] = 0;
            row[3 * x + 2] = 255;
        }
    }
    VnPhotoEditor::getInstance()->setCapturedPhoto(image, 1.0, QStringLiteral("Red"));
}

void ReportTest::dropImage()
{
    VnSFKernelData::getInstance()->setImage(nullptr);
}

void ReportTest::setMediaPath(const QString& aPath)
{
    VnSFKernelData::getInstance()->setMediaInfo(VnMediaInfo(QSize(40, 30), 1, 0.0, 24, aPath, VnMediaInfo::PF_RGB2));
}

void ReportTest::writeFile(const QString& aPath, const QByteArray& aBytes)
{
    QDir().mkpath(QFileInfo(aPath).path());
    QFile file(aPath);
    // An ASSERT inside a void helper returns only from the helper, so the calling test carries on
    // after a failed write.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << aPath.toStdString();
    ASSERT_EQ(file.write(aBytes), aBytes.size());
}

QByteArray ReportTest::readFile(const QString& aPath)
{
    QFile file(aPath);
    // A missing or unreadable file reads as an empty array, which tests use to tell that nothing
    // was written.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList paragraphs(const QTextDocument& aDocument)
{
    QStringList result;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next()) {
        QString text;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // An image fragment is written with its source name, so an image with an empty source
            // shows as "[img ]"; a block with no fragments gives "".
            if (fragment.charFormat().isImageFormat())
                text += QStringLiteral("[img %1]").arg(fragment.charFormat().toImageFormat().name());
            else
                text += fragment.text();
        }
        result << text;
    }
    return result;
}

QStringList markedSources(const QTextDocument& aDocument, const QString& aMarker)
{
    QStringList result;
    for (QTextBlock block = aDocument.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Only images whose marker property equals aMarker count; their sources are returned
            // in document order, empty ones included.
            if (format.isImageFormat() && format.property(SfReportMarkers::markerProperty()).toString() == aMarker)
                result << format.toImageFormat().name();
        }
    }
    return result;
}

QString today()
{
    // Uses the system locale's short date format, so the expected text follows the machine's
    // locale.
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

} // namespace DossielTest
