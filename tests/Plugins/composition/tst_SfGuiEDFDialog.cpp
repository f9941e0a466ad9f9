// The extended focus dialog, headless, with its real threads and scripted questions: item ids and
// late thumbnails, the "EDF Preview" switch, the list's order, a file of another size, and OK and
// Cancel. Files are stand-ins: ".../name WxH" loads as a W x H picture whose texture follows the
// name's first letter; a name starting "hold " waits for the test's permit first.
#include "SfGuiEDFDialog.h"

#include "CompositionTestSupport.h"
#include "EdfTestSupport.h"
#include "FrameData.h"
#include "KernelFixtures.h"
#include "SfEdfMaker.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelData.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace EdfDialogTest {

using CompositionTest::waitFor;

QSemaphore& held()
{
    static QSemaphore permits;
    return permits;
}

VnImage* standIn(const QString& aPath)
{
    return EdfTest::standIn(aPath, &held());
}

// Answers file dialogs with the scripted lists, message boxes from the kernel's scripted prompt.
class EdfPrompt : public KernelFixtures::ScriptedPrompt
{
public:
    QStringList openFileNames(QWidget*, const QString& aCaption, const QString& aDir, const QString&, QString*) override
    {
        theFileDialogs << aCaption + "|" + aDir;
        return theLists.isEmpty() ? QStringList() : theLists.takeFirst();
    }
    QList<QStringList> theLists;
};

class EdfDialogFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        KernelFixtures::resetKernel();
        VnSFKernelData::getInstance()->setImage(nullptr);
        VnSFKernelData::getInstance()->setSavedState(true);
        dialog = std::make_unique<SfGuiEDFDialog>(nullptr, "Extended Focus", false, Qt::WindowFlags(),
                                                  [](const QString& aPath, VnAppError&) { return standIn(aPath); });
        dialog->show();
    }
    void TearDown() override
    {
        held().release(1000);
        dialog.reset();
        held().acquire(held().available());
    }
    // Lists the files through "Add", then lets both threads finish and delivers what they posted.
    void add(const QStringList& aFiles)
    {
        prompt.theLists << aFiles;
        QTest::mouseClick(dialog->thePbAdd, Qt::LeftButton);
    }
    bool settle()
    {
        const quint64 request = dialog->edfMaker()->lastRequest();
        return waitFor([&] {
                   return (request == 0 || dialog->edfMaker()->waitForRequest(request, 0)) &&
                          !dialog->previewMaker()->isProcessing();
               }) &&
               waitFor([&] {
                   QCoreApplication::sendPostedEvents(dialog.get());
                   return !dialog->previewMaker()->isProcessing();
               });
    }
    QStringList names() const
    {
        QStringList list;
        for (const auto* item : dialog->items())
            list << item->text(0);
        return list;
    }
    QImage shown() const { return dialog->thePlPreview->pixmap().toImage(); }
    // Posts what a thread would: a picture of aSize for item or position aFrame, of kind aKind.
    void deliver(qint64 aFrame, int aKind, const QSize& aSize)
    {
        auto* image = aSize.isValid() ? new VnImage(aSize.width(), aSize.height(), 3, nullptr, 4) : nullptr;
        if (image)
            image->fillColor(200, 200, 200, true);
        QCoreApplication::postEvent(dialog.get(), new FrameTransferEvent(new FrameData(image, aFrame, aKind)));
        QCoreApplication::sendPostedEvents(dialog.get());
    }
    static QSize iconSize(const SfGuiEDFDialog::ImageItem* anItem)
    {
        const QList<QSize> sizes = anItem->icon(0).availableSizes();
        return sizes.isEmpty() ? QSize() : sizes.first();
    }

    EdfPrompt prompt;
    std::unique_ptr<SfGuiEDFDialog> dialog;
};

TEST_F(EdfDialogFixture, ItemIdsAreNeverGivenTwiceAndLateThumbnailsAreDropped)
{
    add({"/edf/b 40x30", "/edf/a 40x30", "/edf/a 40x30"});
    ASSERT_TRUE(settle());
    EXPECT_EQ(prompt.theFileDialogs.value(0).section('|', 0, 0), "Choose images");
    EXPECT_EQ(names(), QStringList({"a 40x30", "a 40x30", "b 40x30"}));
    QList<int> ids;
    for (const auto* item : dialog->items()) {
        ids << item->theId;
        EXPECT_EQ(iconSize(item), QSize(40, 30)) << "the thumbnail replaced the placeholder";
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, QList<int>({0, 1, 2}));

    // Everything goes; a new file gets a new id, and a thumbnail still on its way for a removed
    // item lands nowhere.
    dialog->theLvImages->selectAll();
    QTest::mouseClick(dialog->thePbRemove, Qt::LeftButton);
    EXPECT_TRUE(dialog->items().isEmpty());
    add({"/edf/hold c 40x30"});
    ASSERT_EQ(dialog->items().size(), 1);
    const auto* item = dialog->items().first();
    EXPECT_EQ(item->theId, 3);
    EXPECT_EQ(prompt.theFileDialogs.value(1), "Choose images|/edf") << "the folder of the last file added";
    for (const qint64 old : {0, 1, 2})
        deliver(old, 0, QSize(10, 8));
    EXPECT_EQ(iconSize(item), QSize(64, 48)) << "still the placeholder";
    held().release(2);
    ASSERT_TRUE(settle());
    EXPECT_EQ(iconSize(item), QSize(40, 30));
}

TEST_F(EdfDialogFixture, EdfPreviewSwitchesBetweenTheSelectedFileAndTheComposition)
{
    add({"/edf/a 40x30", "/edf/b 40x30"});
    ASSERT_TRUE(settle());
    // The composition is shown when switched on with the worker idle.
    dialog->theChBPreviewEDF->setChecked(true);
    EXPECT_EQ(shown().size(), QSize(320, 240));
    EXPECT_NE(shown().pixelColor(100, 100), QColor(Qt::black));

    // Off: the selected file's preview (the wait picture until it comes).
    dialog->theLvImages->setCurrentItem(dialog->theLvImages->topLevelItem(0));
    dialog->theChBPreviewEDF->setChecked(false);
    EXPECT_EQ(shown().pixelColor(100, 100), QColor(Qt::black));
    // The file fits: shown at its own size.
    EXPECT_TRUE(waitFor([&] { return shown().size() == QSize(40, 30); }));

    // On while a pass runs: the wait picture, until the pass's next picture replaces it.
    add({"/edf/hold c 40x30"});
    ASSERT_TRUE(waitFor([&] { return dialog->edfMaker()->isProcessing(); }));
    dialog->theChBPreviewEDF->setChecked(true);
    EXPECT_EQ(shown().size(), QSize(320, 240));
    EXPECT_EQ(shown().pixelColor(100, 100), QColor(Qt::black));
    held().release(2); // the thumbnail and the composition
    ASSERT_TRUE(settle());
    EXPECT_NE(shown().pixelColor(100, 100), QColor(Qt::black));
    EXPECT_EQ(dialog->thePbarPreview->value(), 3);
}

TEST_F(EdfDialogFixture, ReversedOrderRecomposesAndAHeaderClickOnlyResorts)
{
    add({"/edf/b 40x30", "/edf/c 40x30", "/edf/a 40x30"});
    ASSERT_TRUE(settle());
    EXPECT_EQ(names(), QStringList({"a 40x30", "b 40x30", "c 40x30"}));
    const quint64 before = dialog->edfMaker()->lastRequest();

    QTest::mouseClick(dialog->theRBReverse, Qt::LeftButton);
    EXPECT_EQ(names(), QStringList({"c 40x30", "b 40x30", "a 40x30"}));
    EXPECT_EQ(dialog->edfMaker()->lastRequest(), before + 1);
    ASSERT_TRUE(settle());

    QHeaderView* header = dialog->theLvImages->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionPosition(0) + 5, header->height() / 2));
    EXPECT_EQ(names(), QStringList({"a 40x30", "b 40x30", "c 40x30"}));
    EXPECT_EQ(dialog->edfMaker()->lastRequest(), before + 1) << "no new composition";

    // "Reversed order" can be switched off again.
    QTest::mouseClick(dialog->theRBReverse, Qt::LeftButton);
    EXPECT_FALSE(dialog->theRBReverse->isChecked());
    EXPECT_EQ(dialog->edfMaker()->lastRequest(), before + 2);
}

TEST_F(EdfDialogFixture, OkPutsTheFullSizeCompositionIntoTheDocument)
{
    add({"/edf/a 48x36", "/edf/b 48x36"});
    ASSERT_TRUE(settle());
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(48, 36));
    EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaName(), "EDF composition");
    EXPECT_TRUE(dialog->items().isEmpty());
    EXPECT_EQ(dialog->progressDialog(), nullptr);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->edfMaker()->getEdfImage(), nullptr) << "the composition was freed";
}

TEST_F(EdfDialogFixture, OkAsksAboutAnUnsavedImage)
{
    add({"/edf/a 24x20"});
    ASSERT_TRUE(settle());
    VnSFKernelData::getInstance()->setSavedState(false);
    prompt.theAnswers << QMessageBox::No;
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    EXPECT_EQ(prompt.theAsked.value(0), "Warning|Current image hasn't been saved. Create new anyway?");
    EXPECT_TRUE(dialog->isVisible()) << "No keeps the dialog open";
    EXPECT_EQ(dialog->items().size(), 1);
    EXPECT_EQ(VnSFKernelData::getInstance()->getImage(), nullptr);

    prompt.theAnswers << QMessageBox::Yes;
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    ASSERT_TRUE(VnSFKernelData::getInstance()->getImage());
    EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaName(), "EDF composition");
}

TEST_F(EdfDialogFixture, OkWithAnEmptyListClosesWithoutAPicture)
{
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(VnSFKernelData::getInstance()->getImage(), nullptr);
    EXPECT_EQ(dialog->edfMaker()->lastRequest(), 0u);
}

TEST_F(EdfDialogFixture, AFileOfAnotherSizeIsReportedAndCancelEndsTheComposition)
{
    add({"/edf/a 40x30", "/edf/b 20x10"});
    ASSERT_TRUE(settle());
    prompt.theAnswers << QMessageBox::Cancel;
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    EXPECT_EQ(prompt.theAsked.value(0),
              "Incorrect image size|Image b 20x10 has size different than first flie on the list\nImage will be "
              "skiped...");
    // What was composed before it becomes the document picture.
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    ASSERT_TRUE(image);
    const std::unique_ptr<VnImage> first(standIn("a 40x30"));
    ASSERT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(40, 30));
    EXPECT_EQ(std::memcmp(image->getData(), first->getData(), size_t(first->getStep() * first->getHeight())), 0);
}

TEST_F(EdfDialogFixture, ACancelledFullSizeCompositionLeavesTheDocumentAlone)
{
    add({"/edf/a 40x30", "/edf/hold b 40x30"});
    held().release(2); // the thumbnail and the preview pass
    ASSERT_TRUE(settle());
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(dialog->progressDialog());
        dialog->progressDialog()->cancel();
        held().release(1); // the full-size pass may go on now; its result is not taken
    });
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    EXPECT_EQ(VnSFKernelData::getInstance()->getImage(), nullptr);
    EXPECT_TRUE(dialog->items().isEmpty());
    EXPECT_FALSE(dialog->edfMaker()->isProcessing());
}

TEST_F(EdfDialogFixture, CancelEmptiesTheListAndFreesTheComposition)
{
    add({"/edf/a 40x30", "/edf/b 40x30"});
    ASSERT_TRUE(settle());
    QTest::mouseClick(dialog->thePbCancel, Qt::LeftButton);
    EXPECT_TRUE(dialog->items().isEmpty());
    EXPECT_EQ(dialog->thePbarPreview->value(), 0);
    EXPECT_EQ(dialog->edfMaker()->getEdfImage(), nullptr);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

} // namespace EdfDialogTest
