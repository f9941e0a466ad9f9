// Vidora as Tavrel finds it: the library in the "Plugins" folder, loaded by the main window, which
// then opens and plays clips from "Load Image", offers "Tracking..." and graphs an animated ellipse.
// The program links none of the plug-in's code: the window is reached through its widgets.

#include "AppTestSupport.h"
#include "ClipFixtures.h"
#include "VidoraEllipses.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScManipElipse.h"
#include "VnScManipulatorPluginInterface.h"

#include <QAction>
#include <QChartView>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLineSeries>
#include <QMenu>
#include <QPluginLoader>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

constexpr int kEllipse = VnScManipElipse::EllipseObjectType;

// The frame the kernel's main image shows (-1: none).
int vidoraShownFrame()
{
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    return image && !image->isNull() ? ClipFixtures::frameOf(*image) : -1;
}

// The window's widget of a class the program does not link.
QWidget* childOfClass(QWidget* aWindow, const char* aClass)
{
    for (QWidget* child : aWindow->findChildren<QWidget*>()) {
        if (child->inherits(aClass))
            return child;
    }
    return nullptr;
}

class VidoraLoadingTest : public AppTest::ProgramTest
{
protected:
    void TearDown() override
    {
        if (VidoraEllipses::holder()) {
            VidoraEllipses::tool()->setScEditor(nullptr);
            VidoraEllipses::tool()->setUndoStack(nullptr);
        }
        AppTest::ProgramTest::TearDown();
    }
};

TEST_F(VidoraLoadingTest, TheWindowOpensPlaysTracksAndGraphsClips)
{
    const QString folder = AppTest::testFolder();
    QDir(folder).mkpath("Plugins");
    const QString library = folder + "/Plugins/libVidora.so";
    ASSERT_TRUE(QFile::link(QStringLiteral(TAVREL_VIDORA_PLUGIN), library));
    SfGuiMainWindow::setProgramFolder(folder);
    auto window = makeWindow();
    window->resize(1000, 760);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Found in its folder: the panel under the view, the graph dock at the bottom, the menu entry.
    QWidget* panel = childOfClass(window.get(), "SfGuiMovieControl");
    ASSERT_TRUE(panel);
    auto* dock = window->findChild<QDockWidget*>("Animation graph");
    ASSERT_TRUE(dock);
    EXPECT_EQ(window->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
    QAction* tracking = nullptr;
    for (QAction* entry : window->getToolsMenu()->actions()) {
        if (entry->text() == "Tracking...")
            tracking = entry;
    }
    ASSERT_TRUE(tracking);
    QPluginLoader loader(library);
    auto* plugin = qobject_cast<VnScManipulatorPluginInterface*>(loader.instance());
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(loader.instance()->inherits("SfDsVideoHPlugin"));
    // One object per process, whoever asks.
    EXPECT_EQ(QPluginLoader(library).instance(), loader.instance());
    EXPECT_EQ(plugin->featureList(), QStringList({"DsShowVideoHandler", "ObjectTracker"}));

    // "Load Image" offers clips and their metadata files, and opens a clip at its first frame.
    ClipFixtures::Clip spec;
    spec.theRateNum = 100;
    const QString clip = folder + "/bead run.avi";
    ASSERT_EQ(ClipFixtures::write(clip, spec), QString());
    prompt.theFileAnswers = {clip};
    window->findChild<QAction*>("theLoadPhotoAction")->trigger();
    ASSERT_EQ(prompt.theFileDialogs.size(), 1);
    EXPECT_TRUE(prompt.theFileDialogs.first().contains("Video (*.avi *.mpg *.mkv *.mov)"))
        << prompt.theFileDialogs.first().toStdString();
    EXPECT_TRUE(prompt.theFileDialogs.first().contains("Video metadata (*.tdmx)"));
    EXPECT_TRUE(prompt.theAsked.isEmpty()) << prompt.theAsked.join("; ").toStdString();
    EXPECT_EQ(window->windowTitle(), "Tavrel [bead run.avi]");
    ASSERT_TRUE(VidoraEllipses::waitUntil([] { return vidoraShownFrame() == 0; })) << vidoraShownFrame();

    // Played through, it rests on its last frame.
    panel->findChild<QToolButton*>("theTBPlay")->click();
    ASSERT_TRUE(VidoraEllipses::waitUntil([] {
        return vidoraShownFrame() == 19 && VnSFKernelData::getInstance()->getCurrentFrame() == 19;
    })) << "frame "
        << vidoraShownFrame();

    // "Tracking..." shows the tracking panel.
    QWidget* trackPanel = childOfClass(window.get(), "SfGuiTrack");
    ASSERT_TRUE(trackPanel);
    EXPECT_FALSE(trackPanel->isVisible());
    tracking->trigger();
    EXPECT_TRUE(trackPanel->isVisible());
    trackPanel->hide();

    // An animated ellipse gets a series on the graph's "Position" tab.
    VnScManipElipse& ellipses = *VidoraEllipses::tool();
    ASSERT_TRUE(ellipses.isRegistered());
    ellipses.setUndoStack(window->getUndoStack());
    ellipses.setScEditor(window->getScEditor());
    VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectDataDescr* d = kd->getDataDescriptor(kEllipse);
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", true);
    d->setValue(v, "col", QColor(Qt::red));
    d->setValue(v, "dispv", QString());
    d->setValue(v, "pos", QPoint(20, 20));
    d->setValue(v, "ep", QPoint(6, 0));
    d->setValue(v, "h", 4.0);
    d->setValue(v, "sh", 0);
    QUndoStack* stack = window->getUndoStack();
    stack->push(new CmdCreateObject(kEllipse, 1, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
    stack->push(new CmdSwitchAnimation(kEllipse, 1, true));
    const QList<QPair<qint64, QPoint>> keys{{0, QPoint(20, 20)}, {10, QPoint(23, 24)}, {19, QPoint(20, 20)}};
    for (const auto& key : keys) {
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setKeyframe(values, "pos", key.first, key.second);
        stack->push(new CmdChangeObject(kEllipse, 1, values, false));
    }
    auto* tabs = dock->findChild<QTabWidget*>("theTabPlots");
    ASSERT_TRUE(tabs);
    int position = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == "Position")
            position = i;
    }
    ASSERT_GE(position, 0);
    // The tab chosen once the ellipse is drawn, as a user does.
    tabs->setCurrentIndex(position);

    // The series' points reach the chart in one batch.
    const bool graphed = VidoraEllipses::waitUntil([dock] {
        for (QChartView* view : dock->findChildren<QChartView*>()) {
            for (QAbstractSeries* series : view->chart()->series()) {
                auto* line = qobject_cast<QLineSeries*>(series);
                if (line && line->points() == QList<QPointF>({{0, 0}, {10, 5}, {19, 0}}))
                    return true;
            }
        }
        return false;
    });
    EXPECT_TRUE(graphed);

    CmdRemoveObject(kEllipse, 1).redo();
    stack->clear();
}

} // namespace
