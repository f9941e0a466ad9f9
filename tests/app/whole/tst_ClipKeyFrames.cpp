// Key frames on an object of a clip, made as a user makes them: a clip opened through "Load Image",
// an ellipse drawn with its tool, "Animations" > "On" from the object's menu, then the ellipse
// dragged at three frames chosen in the clip player.
#include "WholeProgram.h"

#include "ClipFixtures.h"
#include "SfGuiMainWindow.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"

#include <QMenu>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

constexpr int kEllipseType = 1104;

QToolButton* toolButton(const QString& aTip)
{
    for (QToolButton* button : window().getAnnotationToolBar()->findChildren<QToolButton*>()) {
        if (button->toolTip() == aTip)
            return button;
    }
    return nullptr;
}

QPoint onView(const QPointF& aScenePoint)
{
    return window().getScEditor()->mapFromScene(aScenePoint);
}

void drag(const QPointF& aFrom, const QPointF& aTo)
{
    QWidget* viewport = window().getScEditor()->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, onView(aFrom));
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(viewport, onView(aFrom + (aTo - aFrom) * step / 4.0));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, onView(aTo));
}

QAction* findAction(QMenu* aMenu, const QStringList& aPath)
{
    for (QAction* action : aMenu->actions()) {
        if (action->text().remove(QLatin1Char('&')) != aPath.first())
            continue;
        if (aPath.size() == 1)
            return action;
        return action->menu() ? findAction(action->menu(), aPath.mid(1)) : nullptr;
    }
    return nullptr;
}

TEST(WholeProgramClip, ThreeMovesAtThreeFramesGiveThreePositionKeyFrames)
{
    const QString path = newFolder() + QStringLiteral("/cell.avi");
    ClipFixtures::Clip clip;
    clip.theCodec = "mjpeg";
    clip.theWidth = 320;
    clip.theHeight = 240;
    clip.theFrames = 100;
    ASSERT_EQ(ClipFixtures::write(path, clip), QString());
    prompt().theFiles << path;
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    ASSERT_TRUE(waitFor([kernel] { return kernel->getMediaInfo().getFrameCount() == 100; }));

    QToolButton* ellipseTool = toolButton(QStringLiteral("Ellipse tool"));
    ASSERT_NE(ellipseTool, nullptr);
    ellipseTool->click();
    drag({100, 100}, {140, 130});
    ASSERT_EQ(kernel->getObjectsOfType(kEllipseType).size(), 1);
    VnKernelObjectData* ellipse = kernel->getObjectsOfType(kEllipseType).first();

    QToolButton* pointer = toolButton(QStringLiteral("Object manipulation tool"));
    ASSERT_NE(pointer, nullptr);
    pointer->click();
    prompt().theMenus << [](QMenu* aMenu) { return findAction(aMenu, {"Animations", "On"}); };
    QWidget* viewport = window().getScEditor()->viewport();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onView({120, 115}),
                                viewport->mapToGlobal(onView({120, 115})));
    QCoreApplication::sendEvent(viewport, &menuEvent);
    ASSERT_TRUE(ellipse->isAnimated()) << prompt().asked().join("\n").toStdString();

    auto* frame = window().findChild<QSpinBox*>(QStringLiteral("theSbFrame"));
    ASSERT_NE(frame, nullptr);
    QPointF at(120, 115);
    const QList<std::pair<int, QPointF>> moves = {{99, {30, 0}}, {0, {-20, 10}}, {50, {0, 25}}};
    for (const auto& move : moves) {
        const int number = move.first;
        const QPointF by = move.second;
        // As a user goes there: the player's end and start buttons, then a frame typed in.
        if (number == 99)
            window().findChild<QToolButton*>(QStringLiteral("theTBEnd"))->click();
        else if (number == 0)
            window().findChild<QToolButton*>(QStringLiteral("theTBStart"))->click();
        else
            frame->setValue(number);
        ASSERT_TRUE(waitFor([kernel, number] { return kernel->getCurrentFrame() == unsigned(number); }))
            << number << " " << kernel->getCurrentFrame();
        drag(at, at + by);
        at += by;
    }
    EXPECT_EQ(kernel->getObjectsOfType(kEllipseType).size(), 1);
    EXPECT_EQ(ellipse->getKeyframedFrames(), (QList<qint64>{0, 50, 99}));
}

} // namespace
