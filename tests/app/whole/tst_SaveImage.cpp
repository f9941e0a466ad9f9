// Saving as a user saves: an image loaded through "Load Image", measured with a calibration, a
// distance and a filter, saved as TIFF and opened again; exported; saved where it cannot be
// written. The "not saved" question comes before a save and not after it.
#include "WholeProgram.h"

#include "CmdCalibrations.h"
#include "SfGuiMainWindow.h"
#include "TestSupport.h"
#include "VnCalibData.h"
#include "VnFilterManipulator.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

constexpr int kDistanceType = 1102;
const QString kLoadAnyway = QStringLiteral("Warning|Current image hasn't been saved. Load anyway?");

VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

QToolButton* toolButton(const QString& aTip)
{
    for (QToolButton* button : window().getAnnotationToolBar()->findChildren<QToolButton*>()) {
        if (button->toolTip() == aTip)
            return button;
    }
    return nullptr;
}

void drag(const QPointF& aFrom, const QPointF& aTo)
{
    VnScEditor* view = window().getScEditor();
    QWidget* viewport = view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, view->mapFromScene(aFrom));
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, view->mapFromScene(aFrom + (aTo - aFrom) * step / 4.0));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, view->mapFromScene(aTo));
}

// Every value of an object at frame 0.
QVariantList valuesOf(const VnKernelObjectData* anObject)
{
    QVariantList values;
    for (int i = 0; i < anObject->getSize(); ++i)
        values << anObject->getValue(uint(i), 0);
    return values;
}

QByteArray contentOf(const QString& aPath)
{
    QFile file(aPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether "Load Image" asks about unsaved changes first; the user then says No, or cancels the
// file dialog.
bool loadingAsks()
{
    prompt().clear();
    prompt().theButtons << QMessageBox::No;
    trigger({"File", "Load Image"});
    return prompt().errorBoxes().contains(kLoadAnyway);
}

void saveAs(const QString& aPath, const QList<QMessageBox::StandardButton>& anAnswers = {})
{
    prompt().clear();
    prompt().theFiles << aPath;
    prompt().theButtons = anAnswers;
    ASSERT_TRUE(trigger({"File", "Save Image"}));
}

QString theFolder;
QString theTiff;
QVariantList theDistance;

// A grey picture with a darker square: the distance runs over both.
QString writePicture()
{
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(180, 180, 180));
    for (int y = 80; y < 160; ++y)
        for (int x = 100; x < 200; ++x)
            picture.setPixelColor(x, y, QColor(60, 60, 60));
    const QString path = theFolder + QStringLiteral("/cells.png");
    EXPECT_TRUE(picture.save(path));
    return path;
}

TEST(WholeProgramSave, WhatIsMeasuredComesBackFromTheSavedTiff)
{
    theFolder = newFolder();
    prompt().clear();
    prompt().theFiles << writePicture();
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    ASSERT_EQ(kernel()->getCurrentImageSize(), QSize(320, 240)) << prompt().asked().join("\n").toStdString();
    EXPECT_FALSE(loadingAsks()) << "just loaded: nothing to lose";

    // A calibration, a distance drawn with its tool, a filter in the chain.
    QUndoStack* undo = window().getUndoStack();
    undo->push(new CmdCreateCalibration(QStringLiteral("20x"), VnCalibData(80.0, QStringLiteral("µm"), 320.0)));
    undo->push(new CmdCurrentCalibration(QStringLiteral("20x")));
    QToolButton* distanceTool = toolButton(QStringLiteral("Distance tool"));
    ASSERT_NE(distanceTool, nullptr);
    distanceTool->click();
    drag({40, 120}, {260, 120});
    ASSERT_EQ(kernel()->getObjectsOfType(kDistanceType).size(), 1);
    theDistance = valuesOf(kernel()->getObjectsOfType(kDistanceType).first());
    VnFilterManipulator* filters = kernel()->getFilterManipulatorList().value(0);
    ASSERT_NE(filters, nullptr);
    ASSERT_TRUE(filters->createFilter(0));
    VnImageFilterPipe* pipe = kernel()->getImageFilterPipe();
    ASSERT_EQ(pipe->getFilterCount(), 1);
    EXPECT_TRUE(loadingAsks());

    theTiff = theFolder + QStringLiteral("/measured.tif");
    saveAs(theTiff);
    EXPECT_TRUE(prompt().errorBoxes().isEmpty()) << prompt().errorBoxes().join("\n").toStdString();
    ASSERT_TRUE(QFile::exists(theTiff));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tavrel [measured.tif]"));
    EXPECT_FALSE(loadingAsks()) << "saved: nothing is lost by loading another image";

    // All of it gone before the file is opened again: no calibration, no distance, no filter.
    undo->push(new CmdCurrentCalibration(QString()));
    ASSERT_TRUE(trigger({"View", "Delete All"}));
    filters->removeFilter(filters->getFilterGui(pipe->getFilter(0)->getFilterIndex()));
    ASSERT_TRUE(kernel()->getObjectsOfType(kDistanceType).isEmpty());
    ASSERT_EQ(pipe->getFilterCount(), 0);

    prompt().clear();
    prompt().theButtons << QMessageBox::Yes;
    prompt().theFiles << theTiff;
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    ASSERT_EQ(kernel()->getMediaInfo().getMediaFilePath(), theTiff) << prompt().asked().join("\n").toStdString();
    EXPECT_EQ(kernel()->getCurrentCalibName(), QStringLiteral("20x"));
    ASSERT_EQ(kernel()->getObjectsOfType(kDistanceType).size(), 1);
    EXPECT_EQ(valuesOf(kernel()->getObjectsOfType(kDistanceType).first()), theDistance);
    ASSERT_EQ(pipe->getFilterCount(), 1);
    EXPECT_EQ(pipe->getFilter(0)->getFilterType(), filters->getFilterType());
    EXPECT_EQ(prompt().errorBoxes(), QStringList{kLoadAnyway}) << "the undoing was not saved, and nothing failed";
}

// Export writes what the view shows: the distance painted into the picture, and nothing of the
// objects or filters in the file.
TEST(WholeProgramSave, ExportWritesThePictureWithTheObjectsPaintedIn)
{
    ASSERT_EQ(kernel()->getObjectsOfType(kDistanceType).size(), 1);
    const QString exported = theFolder + QStringLiteral("/shown.png");
    prompt().clear();
    prompt().theFiles << exported;
    ASSERT_TRUE(trigger({"File", "Export Image"}));
    EXPECT_TRUE(prompt().errorBoxes().isEmpty()) << prompt().errorBoxes().join("\n").toStdString();

    const QImage shown(exported);
    ASSERT_EQ(shown.size(), QSize(320, 240));
    // The line is drawn over the grey; away from it the picture is the image.
    EXPECT_NE(shown.pixelColor(60, 120), QColor(180, 180, 180));
    EXPECT_EQ(shown.pixelColor(60, 30), QColor(180, 180, 180));
    EXPECT_EQ(shown.pixelColor(150, 100), QColor(60, 60, 60));
    EXPECT_FALSE(contentOf(exported).contains("Tavrel_doc"));
    EXPECT_TRUE(contentOf(theTiff).contains("Tavrel_doc"));
}

// A save that cannot be written says why, the user's file stays as it was, and the image stays
// unsaved.
TEST(WholeProgramSave, AFailedSaveSaysWhyAndKeepsTheFile)
{
    // A change to save.
    window().getUndoStack()->push(new CmdCurrentCalibration(QString()));
    ASSERT_TRUE(loadingAsks());
    QDir(theFolder).mkdir(QStringLiteral("locked"));
    const QString locked = theFolder + QStringLiteral("/locked");
    const QString inLocked = locked + QStringLiteral("/photo.tif");
    const QString onFullDisk = theFolder + QStringLiteral("/full.tif");
    for (const QString& file : {inLocked, onFullDisk}) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("the user's picture");
    }
    const QString told = QStringLiteral(
        "Save failed|The image cannot be saved:\nImage format not supported or file save error; caused by: ");
    const struct
    {
        const char* what;
        QString file;
        QString cause;
    } cases[] = {
        {"a read-only folder", inLocked, "Cannot create a file in \"" + QDir::toNativeSeparators(locked) + "\": "},
        {"a full disk", onFullDisk, "Cannot write \"" + QDir::toNativeSeparators(onFullDisk) + "\": File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const TestSupport::ReadOnlyPath lockedFolder(locked);
            ASSERT_TRUE(lockedFolder.isReadOnly()) << "the folder cannot be made read-only here";
            const TestSupport::FileSizeLimit limit(512);
            saveAs(c.file, {QMessageBox::Yes});
        }
        const QStringList boxes = prompt().errorBoxes();
        ASSERT_EQ(boxes.size(), 2) << boxes.join("\n").toStdString();
        EXPECT_EQ(boxes.first(), QStringLiteral("Save Image|File exists. Overwrite?"));
        EXPECT_TRUE(boxes.last().startsWith(told + c.cause)) << boxes.last().toStdString();
        EXPECT_EQ(contentOf(c.file), QByteArray("the user's picture"));
        EXPECT_TRUE(loadingAsks()) << "still unsaved";
    }
}

} // namespace
