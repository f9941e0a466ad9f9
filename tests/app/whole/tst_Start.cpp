// Tavrel started as a user starts it, with every plug-in and driver the build made: each one is
// loaded and shows itself where a user looks for it, and the start asks nothing and logs no error.
#include "WholeProgram.h"

#include "SfGuiDeviceControler.h"
#include "SfGuiMainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QPluginLoader>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

// Counts the shared libraries found in the three folders under the program folder. On a mismatch
// it prints every path found. Each loader is only constructed, never told to load, so isLoaded can
// pass only for a file the program's own start already loaded.
TEST(WholeProgramStart, EveryPluginAndDriverIsLoaded)
{
    QStringList files;
    for (const char* folder : {"Filters", "Plugins", "drivers"}) {
        const QDir dir(programFolder() + QLatin1Char('/') + QLatin1String(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.so")}, QDir::Files))
            files << dir.filePath(name);
    }
    // The 19 is the sum over all three folders, so a plug-in added to or dropped from the build
    // changes it.
    EXPECT_EQ(files.size(), 19) << files.join(", ").toStdString();
    for (const QString& file : files)
        EXPECT_TRUE(QPluginLoader(file).isLoaded()) << file.toStdString();
}

// Returns the texts of the given actions, in the same order.
QStringList texts(const QList<QAction*>& someActions)
{
    QStringList all;
    for (QAction* action : someActions)
        all << action->text();
    return all;
}

TEST(WholeProgramStart, PluginsShowWhereAUserLooks)
{
    QStringList filters;
    // Column 0 of each top-level item is a filter's title. The list is compared whole, so both the
    // set of filters and their order count.
    QTreeWidget* library = window().getFilterLibraryList();
    for (int i = 0; i < library->topLevelItemCount(); ++i)
        filters << library->topLevelItem(i)->text(0);
    EXPECT_EQ(filters, (QStringList{"Adaptive Thresholding", "Blur + Enhance", "Channel separation", "Color correction",
                                    "Color threshold", "Deconvolution", "Dilation and Erosion", "Object separation",
                                    "Opening and Closing"}));

    // Only presence is checked here, so the order of the Tools entries and any extra entries do
    // not fail the test.
    const QStringList tools = texts(window().getToolsMenu()->actions());
    for (const char* entry :
         {"Reports...", "Extended Focus...", "HDRI Preparation...", "Automation...", "Mosaic...", "Tracking..."})
        EXPECT_TRUE(tools.contains(entry)) << entry << " in " << tools.join(", ").toStdString();

    QStringList buttons;
    // Each annotation tool is known by its button's tool tip.
    for (QToolButton* button : window().getAnnotationToolBar()->findChildren<QToolButton*>())
        buttons << button->toolTip();
    for (const char* tip : {"Ellipse tool", "Rectangle tool", "Arrow tool", "Label tool", "Pen tool", "Pencil tool",
                            "Counter tool", "Dimension tool", "Distance tool", "Angle tool", "Auto create tool"})
        EXPECT_TRUE(buttons.contains(tip)) << tip << " in " << buttons.join(", ").toStdString();

    // dock() is given the dock's title.
    for (const char* title : {"Measurements", "Animation graph"})
        EXPECT_NE(dock(title), nullptr) << title;

    // One camera of each camera driver's simulated device.
    const auto* cameras = window().getDeviceControler()->findChild<QComboBox*>(QStringLiteral("theCbDevices"));
    // Stops the test here, because reading entries from a missing combo box would crash.
    ASSERT_NE(cameras, nullptr);
    QStringList names;
    for (int i = 0; i < cameras->count(); ++i)
        names << cameras->itemText(i);
    // Each camera entry's text carries its driver tag. For example, "(U2)" must occur in exactly
    // one entry: zero means that driver's simulated camera is missing, and two means it was listed
    // twice.
    for (const char* driver : {"(Nikon PTP)", "(Canon ED)", "(Canon PS)", "(U2)", "(U3)", "(DPix)", "(ProgRes)"})
        EXPECT_EQ(names.filter(QLatin1String(driver)).size(), 1) << driver << " in " << names.join(", ").toStdString();
}

// An empty list means nothing was asked of the user during the start.
TEST(WholeProgramStart, AsksNothingAndLogsNoError)
{
    EXPECT_EQ(prompt().asked(), QStringList());
    // The log also notes what was found (threads, cameras, stands); nothing may have gone wrong.
    const QStringList log = errorLog();
    // Stops early so that log.first() below always has a line to read.
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.first().endsWith(" Sesion started")) << log.first().toStdString();
    for (const QString& line : log) {
        // "rror" matches "error", "errors" and "Error" alike. Each check is case-insensitive, so
        // one bad line is enough to fail the test and is printed.
        EXPECT_FALSE(line.contains(QLatin1String("rror"), Qt::CaseInsensitive) ||
                     line.contains(QLatin1String("fail"), Qt::CaseInsensitive) ||
                     line.contains(QLatin1String("cannot"), Qt::CaseInsensitive))
            << line.toStdString();
    }
}

} // namespace
