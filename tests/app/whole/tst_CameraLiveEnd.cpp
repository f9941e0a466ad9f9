// Live view of a reflex camera whose stream breaks off, as a user sees it in the camera dock with
// every driver loaded: the preview stops, the "USB" choice is no longer checked, and a click on it
// starts live view again.
#include "WholeProgram.h"

#include "SfGuiDeviceControler.h"
#include "SfGuiMainWindow.h"
#include "VnDeviceWorld.h"

#include <QGraphicsPixmapItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

TEST(WholeProgramCamera, ABrokenLiveStreamEndsLiveViewAndAClickStartsItAgain)
{
    SfGuiDeviceControler& panel = *window().getDeviceControler();
    const int eos = panel.theCbDevices->findText(QStringLiteral("Canon EOS 450D (Canon ED)"));
    ASSERT_GT(eos, 0);
    // Picked as from the keyboard: the entry above it, then one step down.
    const bool blocked = panel.theCbDevices->blockSignals(true);
    panel.theCbDevices->setCurrentIndex(eos - 1);
    panel.theCbDevices->blockSignals(blocked);
    QTest::keyClick(panel.theCbDevices, Qt::Key_Down);
    ASSERT_EQ(panel.theCbDevices->currentIndex(), eos);
    ASSERT_TRUE(waitFor([&] { return panel.previewSprite() != nullptr; })) << "live view on the panel's canvas";

    VnDeviceWorld::instance().injectFault(QStringLiteral("edsdk.shortRead"));
    ASSERT_TRUE(waitFor([&] { return !panel.isLiveVideoOn(); })) << "live view ended with its stream";
    EXPECT_FALSE(panel.theRbLive->isChecked());
    EXPECT_EQ(panel.previewSprite(), nullptr);
    EXPECT_EQ(prompt().errorBoxes(), QStringList());

    QTest::mouseClick(panel.theRbLive, Qt::LeftButton, Qt::NoModifier, QPoint(6, panel.theRbLive->height() / 2));
    EXPECT_TRUE(panel.theRbLive->isChecked());
    EXPECT_TRUE(waitFor([&] { return panel.previewSprite() != nullptr; })) << "live again";
}

} // namespace
