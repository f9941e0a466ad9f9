// Composition as a user makes it from files on disk, through the Tools menu's dialogs: HDR from
// three exposures, extended focus from a focus series and a 2 x 2 mosaic, preordered and in
// automatic order. The files are pictures of the device world's tissue section written here, so
// each result is checked against the picture it should give.
#include "WholeProgram.h"

#include "EdfTissueSeries.h"
#include "MosaicTestSupport.h"
#include "VnImage.h"
#include "VnMediaInfo.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace WholeProgram;

VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

// Writes a picture of blue, green, red bytes as a PNG file.
QString writePicture(const VnImage& aPicture, const QString& aPath)
{
    QImage file(aPicture.getWidth(), aPicture.getHeight(), QImage::Format_RGB888);
    for (int y = 0; y < aPicture.getHeight(); ++y) {
        const uchar* from = aPicture.getData() + y * aPicture.getStep();
        uchar* to = file.scanLine(y);
        for (int x = 0; x < aPicture.getWidth(); ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return file.save(aPath) ? aPath : QString();
}

// The mean difference per sample between the document's picture and aTruth, aBorder pixels in.
double documentError(const VnImage& aTruth, int aBorder = 0)
{
    const VnImage* shown = kernel()->getImage();
    if (!shown || shown->getWidth() != aTruth.getWidth() || shown->getHeight() != aTruth.getHeight())
        return 1e9;
    double sum = 0.0;
    long count = 0;
    for (int y = aBorder; y < aTruth.getHeight() - aBorder; ++y)
        for (int x = 3 * aBorder; x < 3 * (aTruth.getWidth() - aBorder); ++x) {
            sum += std::abs(int(shown->getData()[y * shown->getStep() + x]) -
                            int(aTruth.getData()[y * aTruth.getStep() + x]));
            ++count;
        }
    return count ? sum / count : 1e9;
}

double error(const VnImage& aPicture, const VnImage& aTruth, int aBorder)
{
    double sum = 0.0;
    long count = 0;
    for (int y = aBorder; y < aTruth.getHeight() - aBorder; ++y)
        for (int x = 3 * aBorder; x < 3 * (aTruth.getWidth() - aBorder); ++x) {
            sum += std::abs(int(aPicture.getData()[y * aPicture.getStep() + x]) -
                            int(aTruth.getData()[y * aTruth.getStep() + x]));
            ++count;
        }
    return sum / count;
}

// The composition dialog the Tools menu entry opened, told by a control of its own.
QDialog* openDialog(const QString& anEntry, const char* aControl)
{
    if (!trigger({"Tools", anEntry}))
        return nullptr;
    QDialog* found = nullptr;
    waitFor([&found, aControl] { return (found = qobject_cast<QDialog*>(windowWith(QLatin1String(aControl)))); });
    return found;
}

template <typename Control> Control* in(QDialog* aDialog, const char* aName)
{
    return aDialog->findChild<Control*>(QLatin1String(aName));
}

// The files chosen with the dialog's "Add" button, and their thumbnails in the list.
void addFiles(QDialog* aDialog, const QStringList& aFiles)
{
    prompt().theFiles << aFiles.join(QLatin1Char('\n'));
    QTest::mouseClick(in<QPushButton>(aDialog, "thePbAdd"), Qt::LeftButton);
    ASSERT_EQ(in<QTreeWidget>(aDialog, "theLvImages")->topLevelItemCount(), aFiles.size());
}

// OK; the dialog closes with the composition in the document, in place of the last one, which
// the user lets go without saving.
void accept(QDialog* aDialog, const char* aMediaName)
{
    prompt().clear();
    if (!kernel()->isSavedState())
        prompt().theButtons << QMessageBox::Yes;
    const QStringList question =
        prompt().theButtons.isEmpty()
            ? QStringList()
            : QStringList{"message|Warning|Current image hasn't been saved. Create new anyway?"};
    QTest::mouseClick(in<QPushButton>(aDialog, "thePbOk"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([aDialog] { return !aDialog->isVisible(); })) << prompt().asked().join("\n").toStdString();
    EXPECT_EQ(prompt().asked(), question);
    prompt().clear();
    EXPECT_EQ(aDialog->result(), QDialog::Accepted);
    EXPECT_EQ(kernel()->getMediaInfo().getMediaName(), QLatin1String(aMediaName));
}

TEST(WholeProgramComposition, HdrFromThreeExposures)
{
    // One picture at three exposures: half, as it is, and twice, where the brightest parts clip.
    const VnImage scene = MosaicTest::specimenPicture(160, 120);
    const QString folder = newFolder();
    QStringList files;
    for (const double exposure : {0.5, 1.0, 2.0}) {
        VnImage shot = scene;
        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < 3 * shot.getWidth(); ++x) {
                uchar& sample = shot.getData()[y * shot.getStep() + x];
                sample = uchar(std::min(255.0, sample * exposure + 0.5));
            }
        files << writePicture(shot, QStringLiteral("%1/exposure-%2.png").arg(folder).arg(exposure));
    }
    QDialog* dialog = openDialog(QStringLiteral("HDRI Preparation..."), "theSlGamma");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(addFiles(dialog, files));
    ASSERT_NO_FATAL_FAILURE(accept(dialog, "HDRI composition"));
    ASSERT_EQ(kernel()->getCurrentImageSize(), QSize(160, 120));
    // The tone-mapped result keeps the section's shading: it follows the middle exposure.
    const VnImage* result = kernel()->getImage();
    double sumA = 0, sumB = 0, sumAB = 0, sumAA = 0, sumBB = 0;
    const long n = long(scene.getHeight()) * scene.getWidth() * 3;
    for (int y = 0; y < scene.getHeight(); ++y)
        for (int x = 0; x < 3 * scene.getWidth(); ++x) {
            const double a = scene.getData()[y * scene.getStep() + x];
            const double b = result->getData()[y * result->getStep() + x];
            sumA += a;
            sumB += b;
            sumAB += a * b;
            sumAA += a * a;
            sumBB += b * b;
        }
    const double correlation =
        (n * sumAB - sumA * sumB) / std::sqrt((n * sumAA - sumA * sumA) * (n * sumBB - sumB * sumB));
    EXPECT_GT(correlation, 0.8);
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramComposition, ExtendedFocusFromAFocusSeries)
{
    const int border = 13;
    const EdfTest::Series series = EdfTest::tissueSeries(160, 120, 5, {});
    const QString folder = newFolder();
    QStringList files;
    double bestSlice = 1e9;
    for (size_t i = 0; i < series.slices.size(); ++i) {
        files << writePicture(series.slices[i], QStringLiteral("%1/z%2.png").arg(folder).arg(i));
        bestSlice = std::min(bestSlice, error(series.slices[i], series.sharp, border));
    }
    QDialog* dialog = openDialog(QStringLiteral("Extended Focus..."), "theSlDetails");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(addFiles(dialog, files));
    ASSERT_NO_FATAL_FAILURE(accept(dialog, "EDF composition"));
    // Sharper than the sharpest slice by far.
    const double composed = documentError(series.sharp, border);
    EXPECT_LE(composed, bestSlice / 2.0) << "composed " << composed << ", best slice " << bestSlice;
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

// Four 200 x 150 tiles of a 350 x 262 picture, overlapping by a quarter (50 and 38 pixels), named
// in rows from the top left.
QStringList mosaicTiles(const VnImage& aWhole)
{
    const QString folder = newFolder();
    QStringList files;
    const QPoint corners[] = {{0, 0}, {150, 0}, {0, 112}, {150, 112}};
    for (int i = 0; i < 4; ++i)
        files << writePicture(MosaicTest::cutTile(aWhole, corners[i].x(), corners[i].y(), 200, 150, false, 0),
                              QStringLiteral("%1/tile%2.png").arg(folder).arg(i));
    return files;
}

void makeMosaic(bool aPreordered)
{
    const VnImage whole = MosaicTest::specimenPicture(350, 262);
    const QStringList files = mosaicTiles(whole);
    QDialog* dialog = openDialog(QStringLiteral("Mosaic..."), "thePreparePB");
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(addFiles(dialog, files));
    in<QSpinBox>(dialog, "theOverlapSB")->setValue(25);
    in<QGroupBox>(dialog, "theOrderGB")->setChecked(aPreordered);
    if (aPreordered) {
        in<QSpinBox>(dialog, "theColumnsSB")->setValue(2);
        in<QSpinBox>(dialog, "theRowsSB")->setValue(2);
    }
    prompt().clear();
    QTest::mouseClick(in<QPushButton>(dialog, "thePreparePB"), Qt::LeftButton);
    // A pass that fails says why on the preview and leaves OK disabled.
    ASSERT_TRUE(waitFor([dialog] { return in<QPushButton>(dialog, "thePbOk")->isEnabled(); }));
    ASSERT_EQ(prompt().asked(), QStringList());
    ASSERT_NO_FATAL_FAILURE(accept(dialog, "Mosaic composition"));
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
    ASSERT_EQ(kernel()->getCurrentImageSize(), QSize(350, 262));
    EXPECT_LT(documentError(whole), 2.0);
}

TEST(WholeProgramComposition, APreorderedTwoByTwoMosaic)
{
    makeMosaic(true);
}

TEST(WholeProgramComposition, ATwoByTwoMosaicInAutomaticOrder)
{
    makeMosaic(false);
}

} // namespace
