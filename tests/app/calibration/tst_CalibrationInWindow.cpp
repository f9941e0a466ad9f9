// The calibration tool as the program's window makes it: on the "Calibration tools" bar, holding
// the stored calibrations, applied again to each image loaded, and stored when the window goes.
#include "AppTestSupport.h"
#include "MyQCanvas.h"
#include "SfGuiMainWindow.h"
#include "VnAppSettings.h"
#include "VnCalibData.h"
#include "VnMainWidget.h"
#include "VnSFKernelData.h"
#include "VnScCalibGrid.h"
#include "VnScCalibRuler.h"
#include "VnScEditor.h"
#include "VnScManipCalibr.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QTest>
#include <QToolBar>

namespace {

class CalibrationInWindow : public AppTest::ProgramTest
{
};

TEST_F(CalibrationInWindow, TheToolFollowsEveryLoadedImageAndItsTableOutlivesTheWindow)
{
    const VnCalibData tenX(250.0, QStringLiteral("µm"), 1000.0);
    VnAppSettings::setCalibrations({{QStringLiteral("10x"), tenX}});
    registerBuiltinTools();
    auto window = makeWindow();
    VnMainWidget::set(window.get());

    auto* bar = window->findChild<QToolBar*>(QStringLiteral("Calibration tools"));
    ASSERT_NE(bar, nullptr);
    auto* list = bar->findChild<QComboBox*>(QStringLiteral("theCbCalibrations"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), QStringLiteral("10x"));
    auto* tool = window->findChild<VnScManipCalibr*>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->getCalibrationTool()->theCbCalibrations, list);

    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(VnSFKernelData::getInstance()->getCurrentCalibName(), QStringLiteral("10x"));

    // Two loads of different widths: each re-applies the calibration to the frame loaded and puts
    // the grid and ruler back in their places.
    const struct
    {
        QSize size;
        double cell; // 250 µm across the frame
    } loads[] = {{{500, 400}, 2.0}, {{2000, 300}, 8.0}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.size.width());
        QImage picture(load.size, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        const QString path = QDir(AppTest::testFolder()).filePath(QStringLiteral("frame.png"));
        ASSERT_TRUE(picture.save(path));
        tool->getGrid()->setOffset(3, 3);
        tool->getRuler()->moveBy(-50, -50);
        // Choosing the calibration was a change of the document: loading over it asks first.
        if (!VnSFKernelData::getInstance()->isSavedState())
            prompt.theAnswers = {QMessageBox::Yes};
        prompt.theFileAnswers = {path};
        window->findChild<QAction*>(QStringLiteral("theLoadPhotoAction"))->trigger();
        ASSERT_EQ(VnSFKernelData::getInstance()->getCurrentImageSize(), load.size)
            << prompt.theAsked.join(" / ").toStdString();
        EXPECT_DOUBLE_EQ(tool->getGrid()->getCellSize(), load.cell);
        EXPECT_DOUBLE_EQ(tool->getRuler()->getStep(), load.cell);
        EXPECT_EQ(tool->getGrid()->getOffset(), QPointF(0, 0));
        EXPECT_EQ(tool->getRuler()->pos().y(), load.size.height() - 20);
        EXPECT_EQ(list->currentText(), QStringLiteral("10x"));
    }

    VnAppSettings::setCalibrations({});
    VnMainWidget::set(nullptr);
    window.reset();
    EXPECT_EQ(VnAppSettings::getCalibrations(), (QMap<QString, VnCalibData>{{QStringLiteral("10x"), tenX}}));
}

} // namespace
