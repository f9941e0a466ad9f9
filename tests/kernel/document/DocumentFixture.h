#pragma once

// The common set-up of the document tests: a fresh kernel, the document with an undo stack and a
// shown image view on its canvas, the test tool and filters registered, and a temporary folder.

#include "DocumentTestSupport.h"
#include "KernelFixtures.h"
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for texts and lists of texts.
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

class DocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KernelFixtures::resetKernel();
        DocTest::setUp(&theStack);
        DocTest::ModeFilter::setMode(DocTest::FilterMode::Pass);
        theDoc = VnPhotoEditor::getInstance();
        theDoc->setUndoStack(&theStack);
        // The view in a window's layout, as in the main window: it shrinks to a small image and
        // grows again when the zoom makes the image larger.
        theWindow = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(theWindow.get());
        layout->setContentsMargins(0, 0, 0, 0);
        theView = new VnScEditor(theDoc->getCanvas(), theWindow.get());
        theView->setFrameStyle(0);
        layout->addWidget(theView);
        theWindow->resize(320, 240);
        theWindow->show();
        theDoc->setScEditor(theView);
        ASSERT_TRUE(theDir.isValid());
    }

    void TearDown() override
    {
        DocTest::ModeFilter::openGate();
        theDoc->setScEditor(nullptr);
        theDoc->setUndoStack(nullptr);
    }

    QString path(const QString& aName) const { return QDir(theDir.path()).filePath(aName); }

    // Makes an empty file aName of the temporary folder the current media, of aSize pixels. The
    // media description only takes the kind of a file that exists.
    void setMediaFile(const QString& aName, const QSize& aSize)
    {
        QFile touch(path(aName));
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
        touch.close();
        kd()->setMediaInfo(VnMediaInfo(aSize, 1, 25.0, 24, path(aName), VnMediaInfo::PF_RGB2));
    }

    // Installs anImage as a captured picture and waits until the frame it sends through the
    // pipeline has come back, so that later frames are the test's own.
    void install(VnImage* anImage, double aZoom = 1.0)
    {
        QSignalSpy processed(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady);
        const bool willProcess = kd()->getImageFilterPipe()->canProcess();
        theDoc->setCapturedPhoto(anImage, aZoom, QStringLiteral("Test"));
        if (willProcess) {
            ASSERT_TRUE(processed.count() > 0 || processed.wait(5000));
        }
    }

    // Waits until aSpy has seen aCount signals; false after 5 s.
    static bool waitFor(QSignalSpy& aSpy, int aCount)
    {
        for (int i = 0; i < 100 && aSpy.count() < aCount; ++i)
            aSpy.wait(50);
        return aSpy.count() >= aCount;
    }

    // The colour the view shows at a canvas pixel.
    QColor shownAt(const QPoint& aCanvasPoint)
    {
        QCoreApplication::processEvents();
        const QImage shot = theView->viewport()->grab().toImage();
        const QPoint at = theView->mapFromScene(QPointF(aCanvasPoint) + QPointF(0.5, 0.5));
        return shot.pixelColor(at);
    }

    static VnSFKernelData* kd() { return VnSFKernelData::getInstance(); }
    static VnSFSignalCenter* center() { return VnSFSignalCenter::getInstance(); }

    QUndoStack theStack;
    VnPhotoEditor* theDoc = nullptr;
    std::unique_ptr<QWidget> theWindow;
    VnScEditor* theView = nullptr;
    QTemporaryDir theDir;
};
