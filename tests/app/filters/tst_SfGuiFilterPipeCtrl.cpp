/*
 * Tests the filter chain control panel: its defaults, the preview radio buttons and overlay colour
 * picker, each pushing one undo command whose undo sets the widgets back, and the busy light,
 * which follows the progress events sent to the pipe.
 */
#include "FilterTestSupport.h"
#include "FrameData.h"
#include "QtwColorButton.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"

#include <QCoreApplication>
#include <QFrame>
#include <QTest>
#include <QToolButton>

namespace {

using namespace FilterTest;
using FilterChainControl = ChainTest;

// Finds the colour button's popup swatch with the tooltip aText. Returns null if the button has no
// popup yet or no swatch matches.
QToolButton* swatch(QtwColorButton* aButton, const QString& aText)
{
    QFrame* popup = aButton->popup();
    if (!popup)
        return nullptr;
    for (QToolButton* button : popup->findChildren<QToolButton*>()) {
        if (button->toolTip() == aText)
            return button;
    }
    return nullptr;
}

TEST_F(FilterChainControl, aNewPanelShowsThePlainPreviewInRedAndPushesNothing)
{
    EXPECT_TRUE(control->theRBPreviewOff->isChecked());
    EXPECT_EQ(control->theCPOvrColor->currentColor(), QColor(Qt::red));
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(control->theCBPreset->currentText(), QStringLiteral("Current"));
    // The editor took the form's tool box's place, with the main window's undo stack.
    EXPECT_EQ(control->gridLayout->itemAtPosition(2, 0)->widget(), editor());
    EXPECT_EQ(editor()->theUndoStack, &stack);
}

TEST_F(FilterChainControl, aPreviewButtonPushesOneCommandAndItsUndoSetsTheButtonsBack)
{
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    const struct
    {
        QRadioButton* theButton;
        PreviewStyle theStyle;
    } cases[] = {
        {control->theRBPreviewOn, PreviewSegmented},
        {control->theRBPreviewOvr, PreviewOverlay},
        {control->theRBPreviewOff, PreviewPlain},
    };
    // Clicking on, then overlay, then plain pushes three "Preview settings" commands, one per
    // click, each changing the kernel's preview style.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theButton->text().toStdString());
        const int steps = stack.count();
        QTest::mouseClick(c.theButton, Qt::LeftButton);
        ASSERT_EQ(stack.count(), steps + 1);
        EXPECT_EQ(stack.text(steps), QStringLiteral("Preview settings"));
        EXPECT_EQ(kernel->getPreviewStyle(), c.theStyle);
        EXPECT_TRUE(c.theButton->isChecked());
    }
    // Undo goes back through overlay and on; the buttons follow, nothing new is pushed.
    stack.undo();
    EXPECT_TRUE(control->theRBPreviewOvr->isChecked());
    stack.undo();
    EXPECT_TRUE(control->theRBPreviewOn->isChecked());
    EXPECT_FALSE(control->theRBPreviewOff->isChecked());
    EXPECT_EQ(kernel->getPreviewStyle(), PreviewSegmented);
    // Undo sets the buttons back without pushing anything: the stack still holds three commands,
    // and its index has moved back to 1.
    EXPECT_EQ(stack.count(), 3);
    EXPECT_EQ(stack.index(), 1);
}

TEST_F(FilterChainControl, aPickedOverlayColourPushesAndItsUndoSetsTheColourBack)
{
    // The radio click pushes one command and the swatch pick a second, hence a count of 2. Undo
    // then restores only the colour, so overlay stays checked.
    QTest::mouseClick(control->theRBPreviewOvr, Qt::LeftButton);
    QTest::mouseClick(control->theCPOvrColor, Qt::LeftButton);
    QToolButton* blue = swatch(control->theCPOvrColor, QStringLiteral("Blue"));
    ASSERT_NE(blue, nullptr);
    QTest::mouseClick(blue, Qt::LeftButton);
    ASSERT_EQ(stack.count(), 2);
    EXPECT_EQ(VnSFKernelData::getInstance()->getOverlayColor(), QColor(Qt::blue));
    EXPECT_EQ(VnSFKernelData::getInstance()->getPreviewStyle(), PreviewOverlay);
    stack.undo();
    EXPECT_EQ(control->theCPOvrColor->currentColor(), QColor(Qt::red));
    EXPECT_TRUE(control->theRBPreviewOvr->isChecked());
    EXPECT_EQ(stack.count(), 2);
}

TEST_F(FilterChainControl, theLightIsAmberExactlyWhileAWorkerProcesses)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    const QColor idle = control->palette().color(QPalette::Active, QPalette::Window);
    // The values 1 and 0 alternate twice, so the light is checked in both directions and after
    // each repeat. Idle means the panel's own window colour.
    for (int value : {1, 0, 1, 0}) {
        SCOPED_TRACE(value);
        // What a worker posts when it takes a frame (1) and when it waits again (0).
        ProgressValueEvent event(value);
        QCoreApplication::sendEvent(pipe, &event);
        EXPECT_EQ(control->theFrLed->palette().color(QPalette::Window), value ? QColor(255, 180, 0) : idle);
    }
}

} // namespace
