// The filter chain as a user builds it over the camera's live view: two filters dragged from the
// library onto the chain, the preview switched on, the chain kept as a preset and brought back
// from it, and the steps undone and redone from the Edit menu's actions.
#include "WholeProgram.h"

#include "SfFilterPreset.h"
#include "SfGuiDeviceControler.h"
#include "SfGuiFilterPipeCtrl.h"
#include "SfGuiMainWindow.h"
#include "VnCanvasImage.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QMenu>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace WholeProgram;

VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

SfGuiFilterPipeCtrl& chainPanel()
{
    return *window().findChild<SfGuiFilterPipeCtrl*>();
}

// The chain's filters, top to bottom, as its pages are titled.
QStringList chainTitles()
{
    QStringList titles;
    QToolBox* chain = window().getFilterChainEditor();
    for (int i = 0; i < chain->count(); ++i)
        titles << chain->itemText(i);
    return titles;
}

// A library entry pressed and dragged to the middle of the chain's lowest page (or of the empty
// chain), where the pointer lets it go.
void dragFromLibrary(const QString& aFilter)
{
    QTreeWidget* library = window().getFilterLibraryList();
    const QList<QTreeWidgetItem*> items = library->findItems(aFilter, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << aFilter.toStdString();
    library->scrollToItem(items.first());
    QToolBox* chain = window().getFilterChainEditor();
    const QPoint press = library->visualItemRect(items.first()).center();
    DropOn drop(chain->mapToGlobal(QPoint(chain->width() / 2, chain->height() - 4)));
    QTest::mousePress(library->viewport(), Qt::LeftButton, Qt::NoModifier, press);
    QTest::mouseMove(library->viewport(), press + QPoint(30, 0));
    QTest::mouseRelease(library->viewport(), Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 0));
    ASSERT_EQ(drop.theTexts, QStringList{aFilter});
}

// The image the view shows, with every value it holds.
std::set<int> shownValues(QSize& aSize)
{
    std::set<int> values;
    for (QGraphicsItem* item : window().getScEditor()->scene()->items()) {
        if (item->type() != VnCanvasImage::Type)
            continue;
        const VnImage* image = static_cast<VnCanvasImage*>(item)->getShownImage();
        if (!image)
            continue;
        aSize = QSize(image->getWidth(), image->getHeight());
        for (int y = 0; y < image->getHeight(); y += 7) {
            const uchar* row = image->getData() + y * image->getStep();
            for (int x = 0; x < image->getWidth() * image->getChannelNum(); ++x)
                values.insert(row[x]);
        }
    }
    return values;
}

void triggerAction(const char* aName)
{
    QAction* action = window().findChild<QAction*>(QLatin1String(aName));
    ASSERT_NE(action, nullptr) << aName;
    ASSERT_TRUE(action->isEnabled()) << aName;
    action->trigger();
}

const QStringList theLibraryEntries = {"Blur + Enhance", "Adaptive Thresholding"};
const QStringList theChain = {"Blur (1)", "Adapt. threshold (1)"};

TEST(WholeProgramFilters, TwoFiltersDraggedFromTheLibraryMakeTheChain)
{
    SfGuiDeviceControler* camera = window().getDeviceControler();
    ASSERT_TRUE(choose(camera->theCbDevices, QStringLiteral("DS-Fi2 (U3)")));
    QTest::mouseClick(camera->theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(camera->isLiveVideoOn());

    for (const QString& filter : theLibraryEntries)
        ASSERT_NO_FATAL_FAILURE(dragFromLibrary(filter));
    EXPECT_EQ(chainTitles(), theChain);
    EXPECT_EQ(kernel()->getImageFilterPipe()->getFilterCount(), 2);
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramFilters, PreviewOnShowsWhatTheChainMakesOfEachLiveFrame)
{
    QSignalSpy processed(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady);
    QTest::mouseClick(chainPanel().theRBPreviewOn, Qt::LeftButton, Qt::NoModifier,
                      QPoint(6, chainPanel().theRBPreviewOn->height() / 2));
    ASSERT_TRUE(chainPanel().theRBPreviewOn->isChecked());
    ASSERT_TRUE(waitFor([&processed] { return processed.count() >= 3; })) << processed.count();
    // The threshold's black and white, at the camera's size, where the tissue was.
    QSize shown;
    const std::set<int> values = shownValues(shown);
    EXPECT_EQ(values, (std::set<int>{0, 255}));
    EXPECT_EQ(shown, kernel()->getCurrentImageSize());
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramFilters, APresetSavedAndLoadedBringsTheChainBack)
{
    // The threshold's neighbourhood made wider, so that the preset has a setting of its own.
    QToolBox* chain = window().getFilterChainEditor();
    ASSERT_EQ(chain->count(), 2);
    chain->setCurrentIndex(1);
    auto* size = chain->widget(1)->findChild<QSlider*>(QStringLiteral("theSlSize"));
    ASSERT_NE(size, nullptr);
    const int wider = size->value() + size->pageStep();
    size->setFocus();
    QTest::keyClick(size, Qt::Key_PageUp);
    ASSERT_EQ(size->value(), wider);

    // Saved under a name typed into the dialog, which opens in the presets folder.
    prompt().clear();
    prompt().theFiles << SfFilterPreset::folder() + QStringLiteral("/two");
    QTest::mouseClick(chainPanel().thePBSave, Qt::LeftButton);
    ASSERT_TRUE(QFileInfo::exists(SfFilterPreset::folder() + QStringLiteral("/two.fset")))
        << prompt().asked().join("\n").toStdString();
    QComboBox* presets = chainPanel().theCBPreset;
    ASSERT_GE(presets->findText(QStringLiteral("two")), 0);

    // The chain emptied from its menu, then the preset chosen.
    prompt().theMenus << [](QMenu* aMenu) { return menuItem(aMenu, {"Remove all filters"}); };
    const QPoint inChain = chain->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, inChain, chain->mapToGlobal(inChain));
    QCoreApplication::sendEvent(chain, &menuEvent);
    ASSERT_EQ(chainTitles(), QStringList()) << prompt().asked().join("\n").toStdString();
    ASSERT_TRUE(choose(presets, QStringLiteral("two")));
    ASSERT_EQ(chainTitles(), theChain);
    chain->setCurrentIndex(1);
    size = chain->widget(1)->findChild<QSlider*>(QStringLiteral("theSlSize"));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->value(), wider);
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramFilters, LoadingThePresetIsUndoneAndRedoneAsOneStep)
{
    ASSERT_NO_FATAL_FAILURE(triggerAction("theUndoAction"));
    EXPECT_EQ(chainTitles(), QStringList());
    EXPECT_EQ(kernel()->getImageFilterPipe()->getFilterCount(), 0);
    ASSERT_NO_FATAL_FAILURE(triggerAction("theRedoAction"));
    EXPECT_EQ(chainTitles(), theChain);
    EXPECT_EQ(kernel()->getImageFilterPipe()->getFilterCount(), 2);
    // The preview goes on over the restored chain.
    QSignalSpy processed(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady);
    ASSERT_TRUE(waitFor([&processed] { return processed.count() >= 2; }));
    QSize shown;
    EXPECT_EQ(shownValues(shown), (std::set<int>{0, 255}));
}

} // namespace
