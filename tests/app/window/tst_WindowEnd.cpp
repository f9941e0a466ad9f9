// The window built on a stack, as a test or a program embedding Tavrel does, with the real built-in
// tools, and its end at the close of the scope. A program of its own: the first tools to register
// the mask and viewport types keep them for the whole process, so no test fixture may take them
// first.
#include "AppTestSupport.h"
#include "MyQCanvas.h"
#include "PeerTestSupport.h"
#include "SfBuiltinTools.h"
#include "SfGuiMainWindow.h"
#include "VnCanvasImage.h"
#include "VnDeviceDirector.h"
#include "VnPhotoEditor.h"
#include "VnScEditor.h"
#include "VnScManipMask.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The items that show the document: the photo editor's, which outlive any window.
QList<QGraphicsItem*> windowEndDocumentItems(const MyQCanvas& aCanvas)
{
    QList<QGraphicsItem*> items;
    for (QGraphicsItem* item : aCanvas.allItems()) {
        if (item->type() == VnCanvasImage::Type &&
            static_cast<VnCanvasImage*>(item)->getImageType() == VnCanvasImage::DocumentImage)
            items << item;
    }
    return items;
}

TEST(WindowEnd, TheToolsLetGoOfTheGoneViewAndTakeTheirItemsOffTheSharedCanvas)
{
    PeerTest::isolateTemp();
    SfGuiMainWindow::setProgramFolder(AppTest::testFolder());
    VnDeviceDirector::setProgramFolder(AppTest::testFolder());
    registerBuiltinTools();
    MyQCanvas* canvas = VnPhotoEditor::getInstance()->getCanvas();
    QList<QGraphicsItem*> documentItems;
    {
        SfGuiMainWindow window(nullptr);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto* mask = qobject_cast<VnScManipMask*>(window.builtinTool(SfToolRole::Mask));
        ASSERT_NE(mask, nullptr);
        ASSERT_TRUE(mask->isRegistered());
        VnScEditor* view = window.getScEditor();
        ASSERT_EQ(view->getCanvas(), canvas);

        // Halfway through a mask: the tool holds the view's mouse and has a mask and its rubber
        // line on the canvas.
        QTest::mouseClick(mask->getToolButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->getManipulator() == mask; }, 5000));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
        ASSERT_EQ(view->getMouseGrabber(), mask);
        ASSERT_NE(mask->getRubberLine(), nullptr);
        documentItems = windowEndDocumentItems(*canvas);
        ASSERT_LT(documentItems.size(), canvas->allItems().size());
    }
    EXPECT_EQ(canvas->allItems(), documentItems);
    SfBuiltinTools::clearAll();
    SfGuiMainWindow::setProgramFolder(QString());
    VnDeviceDirector::setProgramFolder(QString());
}

} // namespace
