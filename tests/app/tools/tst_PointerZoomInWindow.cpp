// The pointer and zoom tools as the program's window makes them: the pointer current after start-up,
// the window's four view buttons on the zoom.
#include "AppTestSupport.h"
#include "MyQCanvas.h"
#include "SfGuiMainWindow.h"
#include "VnScEditor.h"
#include "VnScManipPointer.h"
#include "VnScManipZoom.h"

#include <QTest>
#include <QToolButton>

namespace {

using PointerZoomInWindow = AppTest::ProgramTest;

TEST_F(PointerZoomInWindow, ThePointerIsCurrentAndTheViewButtonsZoomAsTheirTipsSay)
{
    // The tool entries are registered before the window is made, so the checks below can expect
    // the pointer and zoom roles to hold these two classes.
    SfBuiltinTools::set(SfToolRole::Pointer, VnScManipPointer::toolEntry());
    SfBuiltinTools::set(SfToolRole::Zoom, VnScManipZoom::toolEntry());
    auto window = makeWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    VnScEditor* view = window->getScEditor();
    auto* pointer = qobject_cast<VnScManipPointer*>(window->builtinTool(SfToolRole::Pointer));
    ASSERT_NE(pointer, nullptr);
    ASSERT_NE(qobject_cast<VnScManipZoom*>(window->builtinTool(SfToolRole::Zoom)), nullptr);
    // The pointer may become the view's manipulator only after start-up finishes, so this polls
    // for up to 5000 ms instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->getManipulator() == pointer; }, 5000));
    EXPECT_EQ(pointer->getToolButton()->toolTip(), QStringLiteral("Object manipulation tool"));
    ASSERT_NE(view->getCanvas(), nullptr);
    // A 4000 by 3000 canvas is larger than the viewport at scale 1, so fitting must shrink the
    // scale below 1.0.
    view->getCanvas()->resize(4000, 3000);

    // Each row gives a button, the tooltip it must show, the scale set before the click and the
    // horizontal scale expected after it. For example, the first row starts at 1.0 and expects
    // 2.0.
    const struct
    {
        QToolButton* theButton;
        const char* theTip;
        double theStart;
        double theScale;
    } clicks[] = {
        {window->theTbShrink, "Zoom in image", 1.0, 2.0},
        {window->theTbGrow, "Zoom out image", 1.0, 0.5},
        {window->theTb11, "Show image in full size", 4.0, 1.0},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.theTip);
        EXPECT_EQ(c.theButton->toolTip(), QString::fromLatin1(c.theTip));
        // The start scale is set again for each row, so a result never depends on the click before
        // it.
        ASSERT_TRUE(view->setWorldMatrix(QTransform::fromScale(c.theStart, c.theStart)));
        QTest::mouseClick(c.theButton, Qt::LeftButton);
        // Only m11, the horizontal scale, is compared.
        EXPECT_DOUBLE_EQ(view->worldMatrix().m11(), c.theScale);
    }

    // Fit: the whole image in the view, whatever the scale before.
    EXPECT_EQ(window->theTbFit->toolTip(), QStringLiteral("Fit image in window"));
    // Starting from 3.0 means a fitted value below 1.0 can only come from the click.
    ASSERT_TRUE(view->setWorldMatrix(QTransform::fromScale(3.0, 3.0)));
    QTest::mouseClick(window->theTbFit, Qt::LeftButton);
    const double fitted = view->worldMatrix().m11();
    EXPECT_LT(fitted, 1.0);
    // One pixel of slack allows for rounding in the fitted contents size.
    EXPECT_LE(view->contentsWidth(), view->viewport()->width() + 1);
    EXPECT_LE(view->contentsHeight(), view->viewport()->height() + 1);
}

} // namespace
