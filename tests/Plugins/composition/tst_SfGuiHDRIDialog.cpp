// Lumiro's dialog headless, with its real threads: thumbnails landing by id, the tone-mapped
// preview and its settings, the three-file warning, OK and Cancel. Files are stand-ins: "/x/n WxH"
// loads as a W x H brown picture whose red follows the name's first letter; a load on one of the
// dialog's threads can be held until the test lets it go.
#include "SfGuiHDRIDialog.h"

#include "CompositionTestSupport.h"
#include "FrameData.h"
#include "KernelFixtures.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnThreadHandOff.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace HDRIDialogTest {

using CompositionTest::standInLevel;
using CompositionTest::waitFor;

// Also answers the multiple-file chooser: the next scripted list (cancelled when none is left).
class HDRIPrompt : public KernelFixtures::ScriptedPrompt
{
public:
    QStringList openFileNames(QWidget*, const QString& aCaption, const QString& aDir, const QString& aFilter,
                              QString*) override
    {
        theFileDialogs << aCaption + QLatin1Char('|') + aDir + QLatin1Char('|') + aFilter;
        return theFileLists.isEmpty() ? QStringList() : theFileLists.takeFirst();
    }
    QList<QStringList> theFileLists;
};

// The dialog whose tone mappings can be held: the maker's pass reads the saturation first, and a
// held pass has read it and waits, as a pass busy with its tone mapping would.
class HoldingHDRIDialog : public SfGuiHDRIDialog
{
public:
    using SfGuiHDRIDialog::SfGuiHDRIDialog;
    double getSaturation() const override
    {
        const double value = SfGuiHDRIDialog::getSaturation();
        theSaturationRead = value;
        if (theHold) {
            ++theHeld;
            theRelease.acquire();
        }
        return value;
    }
    mutable std::atomic<double> theSaturationRead{-100.0};
    std::atomic<bool> theHold{false};
    mutable std::atomic<int> theHeld{0};
    mutable QSemaphore theRelease;
};

const QString threeFileWarning = "Warning|Only 3 images should be on the list.\n-2 EV \\0 EV \\+2 EV are expected.\n"
                                 "Order on the list is meaningless.";
const QStringList bracket = {"/x/a 640x480", "/x/k 640x480", "/x/t 640x480"};

class HDRIDialogFixture : public testing::Test
{
protected:
    enum Gate
    {
        Open,        // nothing is held
        HoldH,       // thread loads of files whose name starts with "h" are held
        HoldThreads, // every load on one of the dialog's threads is held
    };

    void SetUp() override
    {
        KernelFixtures::resetKernel();
        VnAppSettings::theLastImageDirectory = "/start";
        dialog = std::make_unique<HoldingHDRIDialog>(nullptr,
                                                     [this](const QString& aPath, VnAppError&) { return load(aPath); });
        dialog->show();
    }
    void TearDown() override
    {
        gate = Open;
        held.release(100);
        dialog->theHold = false;
        dialog->theRelease.release(100);
        dialog.reset();
        VnAppSettings::theLastImageDirectory.clear();
    }

    VnImage* load(const QString& aPath)
    {
        ++loads;
        const QString name = QFileInfo(aPath).fileName();
        const bool onThread = QThread::currentThread() != QCoreApplication::instance()->thread();
        if (onThread && (gate == HoldThreads || (gate == HoldH && name.startsWith('h')))) {
            ++holding;
            held.acquire();
        }
        // Brown, its red the file's level: saturation has a colour to work on.
        const int level = standInLevel(aPath);
        return CompositionTest::standInImage(aPath, level / 2, level * 3 / 4, level);
    }

    // Adds aFiles through the Add button and the scripted chooser.
    void add(const QStringList& aFiles)
    {
        prompt.theFileLists << aFiles;
        QTest::mouseClick(dialog->thePbAdd, Qt::LeftButton);
    }
    SfGuiHDRIDialog::ImageItem* item(int anIndex) const
    {
        return static_cast<SfGuiHDRIDialog::ImageItem*>(dialog->theLvImages->topLevelItem(anIndex));
    }
    int listSize() const { return dialog->theLvImages->topLevelItemCount(); }
    // The red at the middle of an item's thumbnail (0 for the placeholder's black).
    int thumbnailLevel(int anIndex) const
    {
        return qRed(item(anIndex)->icon(0).pixmap(QSize(64, 48)).toImage().pixel(32, 40));
    }
    QImage preview() const { return dialog->thePlPreview->pixmap().toImage(); }
    // True when the preview area shows a 320 x 240 picture other than the placeholder.
    bool showsPicture() const
    {
        const QImage shown = preview();
        return shown.size() == QSize(320, 240) && shown.pixel(160, 200) != qRgb(0, 0, 0);
    }
    // Adds the bracket and waits for its three thumbnails and the tone-mapped preview.
    void addBracket()
    {
        add(bracket);
        ASSERT_TRUE(waitFor([&] {
            return listSize() == 3 && thumbnailLevel(0) != 0 && thumbnailLevel(1) != 0 && thumbnailLevel(2) != 0 &&
                   showsPicture() && !dialog->hdriMaker()->hasWork();
        }));
        // What the pass posted after its picture (the cursor's return) arrives too.
        QCoreApplication::sendPostedEvents(dialog.get());
    }
    static int progressDialogs()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return int(std::count_if(windows.begin(), windows.end(),
                                 [](QWidget* aWidget) { return qobject_cast<QProgressDialog*>(aWidget) != nullptr; }));
    }

    HDRIPrompt prompt;
    std::atomic<int> loads{0};
    std::atomic<int> gate{Open};
    std::atomic<int> holding{0};
    QSemaphore held;
    std::unique_ptr<HoldingHDRIDialog> dialog;
};

TEST_F(HDRIDialogFixture, AddedFilesGetTheirOwnThumbnailsAndOneToneMappedPreview)
{
    EXPECT_EQ(dialog->windowTitle(), "HDRI preparation");
    addBracket();
    ASSERT_EQ(prompt.theFileDialogs.size(), 1);
    EXPECT_EQ(prompt.theFileDialogs.first(),
              "Choose images|/start|Images (*.jpg *.jp2 *.tif *.tiff *.png *.bmp *.exr *.hdr *.jpeg *.mng *.pbm "
              "*.pcd *.pcx *.pct *.pict *.pic *.ppm *.psd *.ras *.raw *.cr2 *.sgi *.rgb *.tga *.targa)");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(item(i)->text(0), QFileInfo(bracket.at(i)).fileName());
        EXPECT_EQ(item(i)->theId, i);
        EXPECT_EQ(thumbnailLevel(i), standInLevel(bracket.at(i)));
    }
    EXPECT_EQ(loads.load(), 6); // three thumbnails, three reduced copies
    EXPECT_TRUE(prompt.theAsked.isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // every wait cursor was taken back

    // The chooser opens where the last file came from; the setting itself is left alone.
    add({});
    EXPECT_TRUE(prompt.theFileDialogs.last().startsWith("Choose images|/x|"));
    EXPECT_EQ(VnAppSettings::theLastImageDirectory, "/start");
}

TEST_F(HDRIDialogFixture, ASettingChangeToneMapsThePreparedCopiesAgainWithoutReadingAFile)
{
    addBracket();
    struct Setting
    {
        QSlider* slider;
        int value;
        QLabel* label;
        const char* text;
        double (SfGuiHDRIDialog::*read)() const;
    };
    const Setting settings[] = {
        {dialog->theSlGamma, 35, dialog->theLbGamma, "3.5", &SfGuiHDRIDialog::getGamma},
        {dialog->theSlExposure, -15, dialog->theLbExposure, "-1.5", &SfGuiHDRIDialog::getExposure},
        {dialog->theSlSaturation, 20, dialog->theLbSaturation, "2.0", &SfGuiHDRIDialog::getSaturation},
    };
    const int loadsBefore = loads;
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.text);
        ASSERT_TRUE(waitFor([&] { return showsPicture() && !dialog->hdriMaker()->hasWork(); }));
        const QImage before = preview();
        setting.slider->setValue(setting.value);
        EXPECT_EQ(setting.label->text(), setting.text);
        EXPECT_DOUBLE_EQ(((*dialog).*setting.read)(), setting.value / 10.0);
        ASSERT_TRUE(waitFor([&] { return showsPicture() && preview() != before; }));
    }
    EXPECT_EQ(loads.load(), loadsBefore);
}

// A change that comes while a preview pass runs is not lost: when the pass ends, the preview is
// made again with the latest values.
TEST_F(HDRIDialogFixture, ASettingChangedDuringAPassIsPreviewedWhenThePassEnds)
{
    addBracket();
    dialog->theHold = true;
    dialog->theSlSaturation->setValue(10);
    ASSERT_TRUE(waitFor([&] { return dialog->theHeld.load() == 1; }));
    EXPECT_EQ(dialog->theSaturationRead.load(), 1.0);
    dialog->theHold = false;
    dialog->theSlSaturation->setValue(-20);
    EXPECT_EQ(dialog->theLbSaturation->text(), "-2.0");
    dialog->theRelease.release();
    ASSERT_TRUE(waitFor(
        [&] { return dialog->theSaturationRead.load() == -2.0 && !dialog->hdriMaker()->hasWork() && showsPicture(); }));
    QCoreApplication::sendPostedEvents(dialog.get());
    const QImage shown = preview();

    // The same settings reached without a pass in the way give the same picture.
    dialog->theSlSaturation->setValue(0);
    ASSERT_TRUE(waitFor([&] { return showsPicture() && preview() != shown && !dialog->hdriMaker()->hasWork(); }));
    dialog->theSlSaturation->setValue(-20);
    ASSERT_TRUE(waitFor([&] { return showsPicture() && !dialog->hdriMaker()->hasWork(); }));
    QCoreApplication::sendPostedEvents(dialog.get());
    EXPECT_EQ(preview(), shown);
}

TEST_F(HDRIDialogFixture, AFourthFileIsWarnedAboutAndTheShownPreviewStays)
{
    addBracket();
    const QImage shown = preview();
    add({"/x/c 640x480"});
    EXPECT_EQ(prompt.theAsked, QStringList{threeFileWarning});
    ASSERT_TRUE(waitFor([&] { return thumbnailLevel(3) == standInLevel("c"); }));
    EXPECT_EQ(preview(), shown);
}

TEST_F(HDRIDialogFixture, AThumbnailArrivingForARemovedFileIsDropped)
{
    add({"/x/h 640x480", "/x/b 640x480", "/x/c 640x480"});
    ASSERT_TRUE(waitFor([&] { return thumbnailLevel(0) != 0 && thumbnailLevel(1) != 0 && thumbnailLevel(2) != 0; }));
    // Every item is asked for again when a file is added; the one for "h" is held in progress.
    gate = HoldH;
    add({"/x/d 640x480"});
    ASSERT_TRUE(waitFor([&] { return holding.load() == 1; }));
    item(0)->setSelected(true);
    item(3)->setSelected(true);
    QTest::mouseClick(dialog->thePbRemove, Qt::LeftButton);
    ASSERT_EQ(listSize(), 2);
    gate = Open;
    held.release();
    // A single-file preview asked for now comes after the held thumbnail: when it is shown, the
    // thumbnail has been delivered.
    dialog->theChBPreviewHDRI->setChecked(false);
    dialog->theLvImages->setCurrentItem(item(1));
    ASSERT_TRUE(waitFor([&] { return qRed(preview().pixel(160, 200)) == standInLevel("c"); }));
    EXPECT_EQ(item(0)->theId, 1);
    EXPECT_EQ(thumbnailLevel(0), standInLevel("b"));
    EXPECT_EQ(thumbnailLevel(1), standInLevel("c"));
}

TEST_F(HDRIDialogFixture, TheSingleFilePreviewShowsWhileTheToneMappedOneIsSwitchedOff)
{
    addBracket();
    const QImage composed = preview();
    dialog->theLvImages->setCurrentItem(item(1));
    EXPECT_EQ(preview(), composed); // selecting does nothing while the tone-mapped preview shows

    dialog->theChBPreviewHDRI->setChecked(false);
    const int level = standInLevel(bracket.at(1));
    ASSERT_TRUE(waitFor([&] { return preview().pixel(160, 200) == qRgb(level, level * 3 / 4, level / 2); }));
    EXPECT_EQ(preview().size(), QSize(320, 240)); // 640 x 480 reduced to fit

    dialog->theChBPreviewHDRI->setChecked(true);
    EXPECT_EQ(preview(), composed); // at once, from the maker's last result
}

TEST_F(HDRIDialogFixture, RemovingEveryFileBlanksThePreviewAndEmptiesTheMaker)
{
    addBracket();
    dialog->theLvImages->selectAll();
    QTest::mouseClick(dialog->thePbRemove, Qt::LeftButton);
    EXPECT_EQ(listSize(), 0);
    EXPECT_TRUE(dialog->thePlPreview->pixmap().isNull());
    // Switching the tone-mapped preview off and on again finds no result to show.
    dialog->theChBPreviewHDRI->setChecked(false);
    dialog->theChBPreviewHDRI->setChecked(true);
    EXPECT_TRUE(dialog->thePlPreview->pixmap().isNull());
}

TEST_F(HDRIDialogFixture, OkPutsTheFullSizeCompositionIntoTheDocumentUnlessTheUserKeepsTheUnsavedImage)
{
    struct Case
    {
        const char* name;
        bool saved;
        QMessageBox::StandardButton answer;
        bool composed;
    };
    const Case cases[] = {
        {"saved document", true, QMessageBox::Ok, true},
        {"unsaved, Yes", false, QMessageBox::Yes, true},
        {"unsaved, No", false, QMessageBox::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KernelFixtures::resetKernel();
        VnSFKernelData* kernel = VnSFKernelData::getInstance();
        kernel->setSavedState(c.saved);
        dialog->show();
        addBracket();
        prompt.theAsked.clear();
        prompt.theAnswers = {c.answer};
        const int loadsBefore = loads;
        VnImage* const imageBefore = kernel->getImage();
        const QString nameBefore = kernel->getMediaInfo().getMediaName();
        QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
        const QStringList asked =
            c.saved ? QStringList() : QStringList{"Warning|Current image hasn't been saved. Create new anyway?"};
        EXPECT_EQ(prompt.theAsked, asked);
        if (c.composed) {
            ASSERT_TRUE(kernel->getImage());
            EXPECT_EQ(kernel->getImage()->getWidth(), 640); // from the files at full size
            EXPECT_EQ(kernel->getMediaInfo().getMediaName(), "HDRI composition");
            EXPECT_EQ(loads - loadsBefore, 3);
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(dialog->result(), QDialog::Accepted);
            EXPECT_EQ(listSize(), 0);
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_EQ(progressDialogs(), 0);
        } else {
            EXPECT_EQ(kernel->getImage(), imageBefore);
            EXPECT_EQ(kernel->getMediaInfo().getMediaName(), nameBefore);
            EXPECT_FALSE(kernel->isSavedState());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(listSize(), 3);
            EXPECT_EQ(loads.load(), loadsBefore);
            dialog->theLvImages->selectAll();
            QTest::mouseClick(dialog->thePbRemove, Qt::LeftButton);
        }
    }
}

TEST_F(HDRIDialogFixture, OkWithOtherThanThreeFilesWarnsAndKeepsTheDialogOpen)
{
    const QStringList lists[] = {{"/x/a 64x48", "/x/b 64x48"},
                                 {"/x/a 64x48", "/x/b 64x48", "/x/c 64x48", "/x/d 64x48"}};
    for (const QStringList& files : lists) {
        SCOPED_TRACE(files.size());
        add(files);
        prompt.theAsked.clear();
        const VnImage* const imageBefore = VnSFKernelData::getInstance()->getImage();
        QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
        EXPECT_EQ(prompt.theAsked, QStringList{threeFileWarning});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(listSize(), files.size());
        EXPECT_EQ(VnSFKernelData::getInstance()->getImage(), imageBefore);
        EXPECT_EQ(progressDialogs(), 0);
        dialog->theLvImages->selectAll();
        QTest::mouseClick(dialog->thePbRemove, Qt::LeftButton);
    }
}

TEST_F(HDRIDialogFixture, CancellingTheFullSizeRunHandsNothingToTheDocument)
{
    addBracket();
    const VnImage* const imageBefore = VnSFKernelData::getInstance()->getImage();
    gate = HoldThreads;
    bool sawProgress = false;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(waitFor([&] { return holding.load() == 1; }));
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(widget);
            if (!progress || !progress->isVisible())
                continue;
            sawProgress = progress->windowTitle() == "HDRI creation" &&
                          progress->labelText() == "Full size HDRI creation.\nPlease wait..." &&
                          progress->minimum() == 0 && progress->maximum() == 0;
            for (QPushButton* button : progress->findChildren<QPushButton*>())
                if (button->text() == "Cancel")
                    QTest::mouseClick(button, Qt::LeftButton);
        }
        gate = Open;
        held.release(3);
    });
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    EXPECT_TRUE(sawProgress);
    EXPECT_EQ(VnSFKernelData::getInstance()->getImage(), imageBefore);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(listSize(), 0);
}

TEST_F(HDRIDialogFixture, ASecondOkWhileTheFullSizeRunWaitsIsIgnored)
{
    addBracket();
    const int loadsBefore = loads;
    QTimer::singleShot(0, [&] {
        dialog->show(); // the menu entry, chosen again during the run
        QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
        EXPECT_EQ(progressDialogs(), 1);
    });
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    EXPECT_EQ(loads - loadsBefore, 3); // one full-size run
    EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaName(), "HDRI composition");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(progressDialogs(), 0);
}

TEST_F(HDRIDialogFixture, IdsGoOnCountingAfterOkAndCancel)
{
    add({"/x/a 64x48", "/x/b 64x48"});
    QTest::mouseClick(dialog->thePbCancel, Qt::LeftButton);
    EXPECT_EQ(listSize(), 0);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    dialog->show();
    addBracket();
    EXPECT_EQ(item(0)->theId, 2);
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    ASSERT_EQ(listSize(), 0);
    dialog->show();
    add({"/x/e 64x48"});
    EXPECT_EQ(item(0)->theId, 5);
}

} // namespace HDRIDialogTest
