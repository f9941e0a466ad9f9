// Tesselo's dialog, headless with a scripted prompt: the progress ranges of a pass, the crop frame
// and the expected size, Cancel during a pass, OK into the document, the unsaved-image question,
// thumbnails by number, and the explanations of failures. Files are tiles of the specimen held in
// memory; names starting with "gate" load only when the test lets them.
#include "SfGuiMosaicDialog.h"

#include "CompositionTestSupport.h"
#include "KernelFixtures.h"
#include "MosaicTestSupport.h"
#include "SfMosaicMaker.h"
#include "VnMediaInfo.h"
#include "VnSFKernelData.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace MosaicDialogTest {

using CompositionTest::waitFor;
using namespace MosaicTest;

// Answers the dialog's file-open requests from a queue of prepared lists, and records each request
// in theFileDialogs as its caption and filter joined by a bar.
class FilePrompt : public KernelFixtures::ScriptedPrompt
{
public:
    // Holds one list for each expected request, taken from the front; a list is pushed before each
    // click on Add.
    QList<QStringList> theFileLists;
    QStringList openFileNames(QWidget*, const QString& aCaption, const QString&, const QString& aFilter,
                              QString*) override
    {
        theFileDialogs << aCaption + QLatin1Char('|') + aFilter;
        // Once the queue is empty, every further request gets an empty list.
        return theFileLists.isEmpty() ? QStringList() : theFileLists.takeFirst();
    }
};

// A picture of the list shows the tile, not the black placeholder.
bool hasThumbnail(const QTreeWidgetItem* anItem)
{
    // Renders the icon at 64 x 48 and samples one pixel inside it; a null image or a sample with
    // gray level 0 counts as no thumbnail yet.
    const QImage icon = anItem->icon(0).pixmap(64, 48).toImage();
    return !icon.isNull() && qGray(icon.pixel(40, 36)) > 0;
}

// Every test gets a fresh kernel, a store of tiles cut from one darkened specimen, and a shown
// dialog that reads its files through that store.
class MosaicDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KernelFixtures::resetKernel();
        // Marks the current document as saved, so OK asks no unsaved-image question unless a test
        // clears this state.
        VnSFKernelData::getInstance()->setSavedState(true);
        // Darkened, so that the crop frame's white stands out on the preview.
        VnImage specimen = specimenPicture(320, 240);
        // Maps each byte v to v / 2 + 20, so levels run from 20 to 147 (255 becomes 147) and no
        // image pixel can be pure white.
        for (int i = 0; i < specimen.getStep() * specimen.getHeight(); ++i)
            specimen.getData()[i] = uchar(specimen.getData()[i] / 2 + 20);
        // A 3 x 2 grid in Z-scan order, the names sorted as the list sorts them.
        const QPoint places[6] = {{0, 0}, {75, 2}, {152, -1}, {3, 60}, {77, 63}, {150, 58}};
        // Each tile is 100 x 80 and is cut 4 pixels right of and below its place, so the place at
        // y -1 still starts inside the specimen, at row 3.
        for (int i = 0; i < 6; ++i)
            store.add(QStringLiteral("t%1.png").arg(i),
                      cutTile(specimen, places[i].x() + 4, places[i].y() + 4, 100, 80, false, 0));
        // The same as a 2 x 2 set, and gated copies.
        const int quad[4] = {0, 1, 3, 4};
        for (int i = 0; i < 4; ++i) {
            const QPoint p = places[quad[i]];
            store.add(QStringLiteral("q%1.png").arg(i), cutTile(specimen, p.x() + 4, p.y() + 4, 100, 80, false, 0));
            // The gated copies have the same pixels as the q tiles; only their names differ.
            store.add(QStringLiteral("gate q%1.png").arg(i),
                      cutTile(specimen, p.x() + 4, p.y() + 4, 100, 80, false, 0));
        }
        // The dialog gets the store's loader, so every file it reads is a tile of the store.
        dialog = std::make_unique<SfGuiMosaicDialog>(nullptr, "Mosaic", false, Qt::WindowFlags(), store.loader());
        SfMosaicMaker* maker = dialog->mosaicMaker();
        // The store sees the maker's isBreaking() through theOpenWhen, so whether a gated load may
        // go on also depends on a break being under way.
        store.theOpenWhen = [maker] { return maker->isBreaking(); };
        // The dialog is shown so that tests can check that Cancel and OK hide it.
        dialog->show();
    }
    void TearDown() override
    {
        // Frees every load still held at the gate before the dialog and its maker are destroyed.
        store.theGate.release(1000);
        // The dialog is destroyed first; the saved state is restored after that.
        dialog.reset();
        // Restores the saved state, which a test may have cleared.
        VnSFKernelData::getInstance()->setSavedState(true);
    }

    // Queues one answer for the file prompt and clicks Add, which uses that answer.
    void addFiles(const QStringList& aNames)
    {
        prompt.theFileLists << aNames;
        QTest::mouseClick(dialog->thePbAdd, Qt::LeftButton);
    }
    // Waits until every item of the list shows a non-black icon; with no items this is true at
    // once.
    bool thumbnailsArrived()
    {
        return waitFor([&] {
            for (int i = 0; i < dialog->theLvImages->topLevelItemCount(); ++i)
                if (!hasThumbnail(dialog->theLvImages->topLevelItem(i)))
                    return false;
            return true;
        });
    }
    // The order group has to be checked for the column and row spin boxes to set a grid.
    void setGrid(int aColumns, int aRows)
    {
        dialog->theOrderGB->setChecked(true);
        dialog->theColumnsSB->setValue(aColumns);
        dialog->theRowsSB->setValue(aRows);
    }
    // The pass counts as ended only when the maker is idle and Prepare is enabled again.
    bool passEnded()
    {
        return waitFor([&] { return !dialog->mosaicMaker()->isProcessing() && dialog->thePreparePB->isEnabled(); });
    }
    // A prepared 2 x 2 mosaic of 177 x 143 pixels.
    void prepareQuad()
    {
        // The quad tiles lie at (0, 0), (75, 2), (3, 60) and (77, 63) of the specimen and are 100
        // x 80 each, so the mosaic is 77 + 100 = 177 wide and 63 + 80 = 143 high.
        addFiles({"q0.png", "q1.png", "q2.png", "q3.png"});
        setGrid(2, 2);
        QTest::mouseClick(dialog->thePreparePB, Qt::LeftButton);
        // OK becomes enabled once a mosaic is ready.
        ASSERT_TRUE(waitFor([&] { return dialog->thePbOk->isEnabled(); }));
        ASSERT_EQ(dialog->mosaicMaker()->getMosaicImageWidth(), 177);
        ASSERT_EQ(dialog->mosaicMaker()->getMosaicImageHeight(), 143);
    }

    // Members are destroyed in reverse order: the dialog goes before the store whose loader it
    // uses, and the prompt goes last.
    FilePrompt prompt;
    TileStore store;
    std::unique_ptr<SfGuiMosaicDialog> dialog;
};

// Each case runs one pass from a fresh list; Cancel then closes the idle dialog, and show() opens
// it again for the next case.
TEST_F(MosaicDialog, TheProgressRunsOverTheComparisonsThenOverTheMerge)
{
    const struct Case
    {
        const char* name;
        // Whether the order group is checked, with a 3 x 2 grid.
        bool grid;
        int files;
        // The bar's maximum expected right after the click on Prepare, while the comparisons run.
        int requestMaximum;
        int mergeMaximum; // 0: no merge
    } cases[] = {{"grid 3 x 2, six files", true, 6, 6, 6}, {"free order, five files", false, 5, 10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList names;
        for (int i = 0; i < c.files; ++i)
            names << QStringLiteral("t%1.png").arg(i);
        addFiles(names);
        dialog->theOrderGB->setChecked(c.grid);
        if (c.grid)
            setGrid(3, 2);
        QTest::mouseClick(dialog->thePreparePB, Qt::LeftButton);
        // The range is read straight after the click, so it must already be set when Prepare is
        // clicked.
        EXPECT_EQ(dialog->thePbarPreview->maximum(), c.requestMaximum);
        ASSERT_TRUE(passEnded());
        // Only the grid case is checked after its pass ends; the free-order case of five files is
        // checked only at its start.
        if (c.mergeMaximum) {
            // At the end of the pass the bar shows the range of the merge.
            EXPECT_EQ(dialog->thePbarPreview->maximum(), c.mergeMaximum);
            EXPECT_TRUE(dialog->thePbOk->isEnabled());
        }
        // The pass has ended, so Cancel closes the dialog instead of stopping a pass.
        QTest::mouseClick(dialog->thePbCancel, Qt::LeftButton);
        dialog->show();
    }
}

// The size label follows the spin boxes at once, and the crop frame is drawn in white on the
// preview.
TEST_F(MosaicDialog, CropAndResizeShowTheFrameAndTheSizeToExpect)
{
    prepareQuad();
    EXPECT_EQ(dialog->theResizeLB->text(), "177 x 143");
    dialog->theResizeGB->setChecked(true);
    dialog->theResizeSB->setValue(50);
    // Half of 177 x 143 is 88.5 x 71.5, which the label shows truncated as 88 x 71.
    EXPECT_EQ(dialog->theResizeLB->text(), "88 x 71");
    dialog->theCropGB->setChecked(true);
    for (QSpinBox* crop : {dialog->theULXSB, dialog->theULYSB, dialog->theBRXSB, dialog->theBRYSB})
        crop->setValue(10);
    // The 10 % crop on every side comes before the 50 % scale, and the label gives the size after
    // both.
    EXPECT_EQ(dialog->theResizeLB->text(), "70 x 57");

    const QImage shown = dialog->thePlPreview->pixmap().toImage();
    // The preview is 320 x 240 here, the same size as the specimen.
    ASSERT_EQ(shown.size(), QSize(320, 240));
    // These points lie on the frame: its four corners and one point of its top edge.
    for (const QPoint corner : {QPoint(32, 24), QPoint(286, 24), QPoint(286, 214), QPoint(32, 214), QPoint(150, 24)})
        EXPECT_EQ(shown.pixel(corner), qRgb(255, 255, 255)) << corner.x() << "," << corner.y();
    // These points lie one pixel outside the frame, plus the preview's centre; the darkened tiles
    // hold no white, so any white here would have been drawn.
    for (const QPoint outside : {QPoint(31, 24), QPoint(287, 214), QPoint(286, 215), QPoint(160, 120)})
        EXPECT_NE(shown.pixel(outside), qRgb(255, 255, 255)) << outside.x() << "," << outside.y();

    dialog->theCropGB->setChecked(false);
    // Without a crop, no frame is drawn.
    EXPECT_NE(dialog->thePlPreview->pixmap().toImage().pixel(32, 24), qRgb(255, 255, 255));
}

TEST_F(MosaicDialog, CancelDuringAPassStopsItAndASecondCancelCloses)
{
    // Each gated file needs one permit for its thumbnail, and one more for each load during the
    // pass.
    addFiles({"gate q0.png", "gate q1.png"});
    store.theGate.release(2); // the thumbnails
    ASSERT_TRUE(thumbnailsArrived());
    // After the thumbnails arrive, the pass's own loads wait at the gate, which keeps the pass
    // running.
    QTest::mouseClick(dialog->thePreparePB, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return dialog->mosaicMaker()->isProcessing(); }));

    // Cancel during a pass returns with the maker already idle, the dialog still open, the list
    // emptied and no mosaic kept.
    QTest::mouseClick(dialog->thePbCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->mosaicMaker()->isProcessing());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->theLvImages->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog->mosaicMaker()->checkMosaicImage());

    // With no pass running, Cancel closes the dialog as rejected.
    QTest::mouseClick(dialog->thePbCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(MosaicDialog, OkPutsTheCroppedAndScaledMosaicIntoTheDocument)
{
    // prepareQuad gives 177 x 143, so at 50 % the document receives 88 x 71.
    prepareQuad();
    dialog->theResizeGB->setChecked(true);
    dialog->theResizeSB->setValue(50);
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // The new document carries this media name.
    EXPECT_EQ(kd->getMediaInfo().getMediaName(), "Mosaic composition");
    ASSERT_TRUE(kd->getImage());
    EXPECT_EQ(QSize(kd->getImage()->getWidth(), kd->getImage()->getHeight()), QSize(88, 71));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // After OK the list is empty and the maker holds no mosaic.
    EXPECT_EQ(dialog->theLvImages->topLevelItemCount(), 0);
    EXPECT_FALSE(dialog->mosaicMaker()->checkMosaicImage());
    EXPECT_TRUE(prompt.theAsked.isEmpty()); // nothing unsaved to ask about
}

// With an unsaved document, OK asks once; the answer No leaves the document's image and the dialog
// as they were.
TEST_F(MosaicDialog, NoToTheUnsavedImageQuestionChangesNothing)
{
    prepareQuad();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    kd->setSavedState(false);
    const VnImage* before = kd->getImage();
    // The answer queued for the question that OK asks.
    prompt.theAnswers << QMessageBox::No;
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    // The prompt records the question as its title and text, joined by a bar.
    EXPECT_EQ(prompt.theAsked, QStringList{"Warning|Current image hasn't been saved. Create new anyway?"});
    // The document still holds the same image object.
    EXPECT_EQ(kd->getImage(), before);
    EXPECT_TRUE(dialog->isVisible());
    // The list keeps its four items and the maker keeps its mosaic.
    EXPECT_EQ(dialog->theLvImages->topLevelItemCount(), 4);
    EXPECT_TRUE(dialog->mosaicMaker()->checkMosaicImage());
}

TEST_F(MosaicDialog, ThumbnailsFindTheirItemsByNumberAndLateOnesAreDropped)
{
    // The same file twice: two items, each with its own number and thumbnail.
    addFiles({"q0.png", "q0.png"});
    // Adding the same file twice gives two items.
    ASSERT_EQ(dialog->theLvImages->topLevelItemCount(), 2);
    ASSERT_TRUE(thumbnailsArrived());
    const auto* first = static_cast<SfGuiMosaicDialog::ImageItem*>(dialog->theLvImages->topLevelItem(0));
    const auto* second = static_cast<SfGuiMosaicDialog::ImageItem*>(dialog->theLvImages->topLevelItem(1));
    // Each item gets its own number, and each thumbnail finds its item by that number.
    EXPECT_NE(first->theId, second->theId);
    // The caption is the part before the first bar of the first recorded request.
    EXPECT_EQ(prompt.theFileDialogs.front().section('|', 0, 0), "Choose images");

    // An item removed while its thumbnail loads: the thumbnail finds no item.
    addFiles({"gate q1.png"});
    // Selects only the gated item, so Remove takes that item alone.
    dialog->theLvImages->clearSelection();
    for (int i = 0; i < dialog->theLvImages->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = dialog->theLvImages->topLevelItem(i);
        item->setSelected(item->text(0) == "gate q1.png");
    }
    QTest::mouseClick(dialog->thePbRemove, Qt::LeftButton);
    // The two q0 items remain.
    ASSERT_EQ(dialog->theLvImages->topLevelItemCount(), 2);
    // q2's thumbnail can load at once, while the removed item's load still waits at the gate.
    addFiles({"q2.png"});
    // One permit lets the load held for the removed item finish.
    store.theGate.release();
    ASSERT_TRUE(thumbnailsArrived()); // q2's thumbnail comes after the dropped one
    // The late thumbnail adds no item: the list still has three.
    EXPECT_EQ(dialog->theLvImages->topLevelItemCount(), 3);
}

TEST_F(MosaicDialog, WithoutMosaicPreviewTheSelectedFileIsShown)
{
    addFiles({"q0.png", "q1.png"});
    ASSERT_TRUE(thumbnailsArrived());
    // With the mosaic preview off, the preview shows the current item's file.
    dialog->theChBPreviewMosaic->setChecked(false);
    dialog->theLvImages->setCurrentItem(dialog->theLvImages->topLevelItem(1));
    // The file fits the preview: it is shown at its own size, not enlarged.
    ASSERT_TRUE(waitFor([&] { return dialog->thePlPreview->pixmap().size() == QSize(100, 80); }));
    // Switching back before any mosaic is prepared leaves the preview empty.
    dialog->theChBPreviewMosaic->setChecked(true);
    EXPECT_TRUE(dialog->thePlPreview->pixmap().isNull()); // no mosaic yet
}

TEST_F(MosaicDialog, AFailedPassExplainsItsReason)
{
    addFiles({"q0.png", "q1.png"});
    // A 1 x 1 grid makes the pass fail.
    setGrid(1, 1);
    QTest::mouseClick(dialog->thePreparePB, Qt::LeftButton);
    ASSERT_TRUE(passEnded());
    // After the failure the preview shows the failure text instead of a picture.
    const QImage shown = dialog->thePlPreview->pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(320, 240));
    // Counts the pure white pixels of the 320 x 240 preview.
    int white = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            white += shown.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 50); // the text, white on black
    // A failed pass leaves OK disabled.
    EXPECT_FALSE(dialog->thePbOk->isEnabled());

    // Every failure text begins with this heading.
    const QString heading = "\n   Mosaic creation failed\n\n";
    const struct Case
    {
        int code;
        QStringList lines; // some of the lines that follow the heading
        // The number of line breaks after the heading, that is, how many lines follow it.
        int lineCount;
    } cases[] = {
        {1,
         {"   2. Some images have the overlap smaller than 15 %\n",
          "      Change the overlap parameter to the correct value\n"},
         9},
        {2, {"   1. File error(s) while loading images.\n"}, 3},
        {3,
         {"      Decrease the overlap parameter.\n", "      Check if the right order (Z-scan or S-scan) is used.\n"},
         14},
        {4, {"   1. File error(s) while loading images.\n"}, 3},
        {5, {"   1. The dimension 1x1 makes no sense.\n", "      Change number of rows and columns.\n"}, 3},
        {6, {"   1. The product of rows and colums\n", "      doesn't match the number of images.\n"}, 4},
        {7, {"      Check the number of rows and columns.\n"}, 4},
        {9, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The overlap passed in is 15, which code 1's text quotes as "15 %".
        const QString text = SfGuiMosaicDialog::failureText(c.code, 15);
        ASSERT_TRUE(text.startsWith(heading));
        // Counting line breaks after the heading pins down the whole length of each explanation;
        // code 9 has only the heading.
        EXPECT_EQ(text.mid(heading.size()).count('\n'), c.lineCount);
        for (const QString& line : c.lines)
            EXPECT_TRUE(text.contains(line)) << line.toStdString();
    }
    // Each code has its own lines: code 5's text has none of the file-error lines of codes 2 and
    // 4.
    EXPECT_FALSE(SfGuiMosaicDialog::failureText(5, 15).contains("File error"));
}

} // namespace MosaicDialogTest
