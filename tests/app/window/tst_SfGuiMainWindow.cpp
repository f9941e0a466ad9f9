/*
 * Tests the main window as makeWindow builds it: its actions, menus, tool bars and docks, the
 * layout around the image view, the state left after start-up, the background picture and the
 * splash screen. It also tests the question on close, getting back a stored geometry and dock
 * layout, and dropping one that is out of range or damaged. Several tests make a window, close it
 * so the settings are written, then make a second window to read them back. The last tests
 * register built-in tools by role before making the window, check the order in which they are
 * created and wired, and check the view buttons whose role is missing.
 */
#include "AppTestSupport.h"
#include "SfGuiMainWindow.h"
#include "VnAppSettings.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"

#include <QAction>
#include <QDataStream>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplashScreen>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QUndoStack>
#include <QUndoView>

namespace {

using AppTest::ProgramTest;
using MainWindow = ProgramTest;

// The object names of a menu's or tool bar's entries; "-" for a separator, ">title" for a submenu.
QStringList entriesOf(const QList<QAction*>& anActions)
{
    QStringList names;
    for (QAction* action : anActions) {
        if (action->isSeparator())
            names << QStringLiteral("-");
        else if (action->menu())
            names << QStringLiteral(">") + action->menu()->title();
        else
            names << action->objectName();
    }
    return names;
}

// Searches all descendants by object name and returns null when none matches.
QAction* action(SfGuiMainWindow& aWindow, const char* aName)
{
    return aWindow.findChild<QAction*>(QLatin1String(aName));
}

// A no-op command whose text is "Test step". Pushing it only changes the undo count.
class TestCommand : public QUndoCommand
{
public:
    TestCommand() : QUndoCommand(QStringLiteral("Test step")) {}
    void redo() override {}
    void undo() override {}
};

TEST_F(MainWindow, actionsCarryTheirNamesTextsShortcutsAndStates)
{
    auto window = makeWindow();
    const struct
    {
        const char* theName;
        QString theText;
        QKeySequence theShortcut;
        bool theEnabled;
        bool theIcon;
    } cases[] = {
        {"theLoadPhotoAction", "Load Image", {}, true, true},
        // The blank image at start can be saved and exported.
        {"theSavePhotoAction", "Save Image", {}, true, true},
        {"thePrintAction", "Print Image", {}, false, true},
        {"theUndoAction", "Undo", QKeySequence(QStringLiteral("Ctrl+Z")), false, true},
        {"theRedoAction", "Redo", QKeySequence(QStringLiteral("Ctrl+R")), false, true},
        {"theExportPhotoAction", "Export Image", {}, true, false},
        {"theFileExitAction", "Exit", {}, true, false},
        {"theHelpHelpAction", "Help", QKeySequence(QStringLiteral("F1")), true, false},
        {"theHelpAboutAction", "Help About", {}, true, false},
        {"theHistoryAction", "History", {}, true, true},
        {"theShowAllAction", "Show All", {}, true, false},
        {"theHideAllAction", "Hide All", {}, true, false},
        {"theDeleteAllAction", "Delete All", {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        // An ASSERT inside the loop ends the whole test at the first missing action, not just that
        // case.
        QAction* a = action(*window, c.theName);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), c.theText);
        // An empty key sequence in the table means the action has no shortcut.
        EXPECT_EQ(a->shortcut(), c.theShortcut);
        EXPECT_EQ(a->isEnabled(), c.theEnabled);
        // theIcon says whether an icon is set, not which one.
        EXPECT_EQ(!a->icon().isNull(), c.theIcon);
    }
    // Only the presence of the What's This action is checked.
    EXPECT_NE(action(*window, "theHelpWhats_thisAction"), nullptr);
    EXPECT_EQ(action(*window, "theUndoAction")->whatsThis(), QStringLiteral("Makes undo of the last action."));
}

TEST_F(MainWindow, menusToolBarsAndDocksStandWhereTheyBelong)
{
    auto window = makeWindow();
    QStringList titles;
    // Every menu bar entry is expected to carry a menu; the list fixes the menus' order.
    for (QAction* entry : window->menuBar()->actions())
        titles << entry->menu()->objectName();
    EXPECT_EQ(titles, QStringList({"theFileMenu", "theEditMenu", "theViewMenu", "theToolMenu", "theHelpMenu"}));
    const auto menu = [&window](const char* aName) { return window->findChild<QMenu*>(QLatin1String(aName)); };
    EXPECT_EQ(entriesOf(menu("theFileMenu")->actions()),
              QStringList({"theLoadPhotoAction", "theSavePhotoAction", "theExportPhotoAction", "thePrintAction", "-",
                           "theFileExitAction"}));
    EXPECT_EQ(entriesOf(menu("theEditMenu")->actions()),
              QStringList({"theUndoAction", "theRedoAction", "theHistoryAction"}));
    EXPECT_EQ(entriesOf(menu("theViewMenu")->actions()),
              QStringList({">Windows", "theShowAllAction", "theHideAllAction", "-", "theDeleteAllAction"}));
    // The Tools menu starts empty: only plug-ins fill it, and none are loaded here.
    EXPECT_TRUE(menu("theToolMenu")->actions().isEmpty());
    EXPECT_EQ(entriesOf(menu("theHelpMenu")->actions()),
              QStringList({"theHelpHelpAction", "theHelpWhats_thisAction", "-", "theHelpAboutAction"}));

    QStringList bars;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        EXPECT_EQ(window->toolBarArea(bar), Qt::TopToolBarArea);
        EXPECT_EQ(bar->allowedAreas(), Qt::AllToolBarAreas);
        bars << bar->objectName() + QLatin1Char('|') + bar->windowTitle();
    }
    // Compared as a whole list, so the order in which the bars are found also counts.
    EXPECT_EQ(bars, QStringList({"theToolBar|File tools", "Annotation tools|Annotation tools",
                                 "Calibration tools|Calibration tools"}));
    // The toolbar shows neither Export nor Exit, even though both are in the File menu.
    EXPECT_EQ(
        entriesOf(window->theToolBar->actions()),
        QStringList({"theLoadPhotoAction", "theSavePhotoAction", "thePrintAction", "theUndoAction", "theRedoAction"}));
    EXPECT_EQ(window->iconSize(), QSize(32, 32));

    // Only the camera dock starts floating. Every dock may be docked left or right, but not at the
    // top or bottom.
    const struct
    {
        QDockWidget* theDock;
        QString theTitle;
        Qt::DockWidgetArea theArea;
        bool theFloating;
    } docks[] = {
        {window->getCameraDock(), "Camera Control", Qt::LeftDockWidgetArea, true},
        {window->getProcessingDock(), "Image processing", Qt::RightDockWidgetArea, false},
        {window->getHistogramDock(), "Histogram", Qt::RightDockWidgetArea, false},
        {window->getFiltersDock(), "Image filters", Qt::RightDockWidgetArea, false},
    };
    QStringList windows;
    for (QAction* entry : menu("theViewMenu")->actions().first()->menu()->actions())
        windows << entry->text();
    for (const auto& d : docks) {
        SCOPED_TRACE(d.theTitle.toStdString());
        ASSERT_NE(d.theDock, nullptr);
        EXPECT_EQ(d.theDock->windowTitle(), d.theTitle);
        EXPECT_EQ(d.theDock->objectName(), d.theTitle);
        EXPECT_EQ(window->dockWidgetArea(d.theDock), d.theArea);
        EXPECT_EQ(d.theDock->isFloating(), d.theFloating);
        EXPECT_EQ(d.theDock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        EXPECT_TRUE(windows.contains(d.theTitle));
    }
    // The Windows submenu also toggles the File tools bar, not only the docks.
    EXPECT_TRUE(windows.contains(QStringLiteral("File tools")));
}

TEST_F(MainWindow, theViewSitsAmongRulersAndButtonsOnABlankSavedImage)
{
    auto window = makeWindow();
    VnScEditor* view = window->getScEditor();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->objectName(), QStringLiteral("Photo editor"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavrel"));
    const struct
    {
        QObject* theItem;
        int theRow, theColumn, theRowSpan;
    } cells[] = {
        {window->theTlUnit, 1, 1, 1},   {window->theRulHoriz, 1, 2, 1}, {window->theRulVert, 2, 1, 2}, {view, 2, 2, 1},
        {window->thePBLayout, 2, 3, 2},
    };
    for (const auto& c : cells) {
        SCOPED_TRACE(c.theItem->objectName().toStdString());
        // thePBLayout is a layout, not a widget, so each item is matched either way. Its index
        // feeds getItemPosition.
        int index = -1;
        for (int i = 0; i < window->gridLayout->count(); ++i) {
            QLayoutItem* item = window->gridLayout->itemAt(i);
            if (item->widget() == c.theItem || item->layout() == c.theItem)
                index = i;
        }
        ASSERT_GE(index, 0);
        int row, column, rowSpan, columnSpan;
        window->gridLayout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // Comparing the three numbers as one list shows all of them in a single failure message.
        EXPECT_EQ(QList<int>({row, column, rowSpan}), QList<int>({c.theRow, c.theColumn, c.theRowSpan}));
    }
    const struct
    {
        QToolButton* theButton;
        QString theToolTip;
        QString theText;
        bool theCheckable;
        bool theChecked;
    } buttons[] = {
        {window->theTbShrink, "Zoom in image", "+", false, false},
        {window->theTbGrow, "Zoom out image", "-", false, false},
        {window->theTbFit, "Fit image in window", "Fit", false, false},
        {window->theTb11, "Show image in full size", "1:1", false, false},
        {window->theTbResetView, "Reset to default view", "R", false, false},
        {window->theTbMaskOn, "Show masks", "", true, true},
        {window->theTbMaskInv, "Invert masks", "", true, false},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.theToolTip.toStdString());
        EXPECT_EQ(b.theButton->toolTip(), b.theToolTip);
        EXPECT_EQ(b.theButton->text(), b.theText);
        EXPECT_EQ(b.theButton->isCheckable(), b.theCheckable);
        EXPECT_EQ(b.theButton->isChecked(), b.theChecked);
        EXPECT_FALSE(b.theButton->icon().isNull());
        // A fixed 24 x 24 size for each of these buttons.
        EXPECT_EQ(b.theButton->size(), QSize(24, 24));
    }
    // Start-up leaves a 640 x 480 blank image, nothing to undo and nothing unsaved.
    EXPECT_EQ(VnSFKernelData::getInstance()->getCurrentImageSize(), QSize(640, 480));
    EXPECT_EQ(window->getUndoStack()->count(), 0);
    EXPECT_TRUE(VnSFKernelData::getInstance()->isSavedState());
    // An identity matrix means the view starts with no zoom or pan.
    EXPECT_EQ(view->worldMatrix(), QTransform());
}

TEST_F(MainWindow, aBackgroundPictureInTheSettingsFolderIsPaintedBehindTheWindow)
{
    // Run first without the picture, the window gets a plain solid background.
    const QString path = VnAppSettings::theAppSettingsPath + QStringLiteral("/bckgr.jpg");
    {
        auto window = makeWindow();
        EXPECT_EQ(window->palette().brush(window->backgroundRole()).style(), Qt::SolidPattern);
    }
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(path, "JPG"));
    auto window = makeWindow();
    // The file is removed right after construction, so a texture can only be there if the window
    // read the picture while it was being built.
    QFile::remove(path);
    const QBrush background = window->palette().brush(window->backgroundRole());
    EXPECT_EQ(background.style(), Qt::TexturePattern);
    // The texture keeps the picture's own 8 x 6 size.
    EXPECT_EQ(background.texture().size(), QSize(8, 6));
}

TEST_F(MainWindow, theSplashShowsEachStepAndGoesWithTheFirstShow)
{
    const QPixmap picture(QStringLiteral(":/Splash.png"));
    EXPECT_FALSE(picture.isNull());
    auto* splash = new QSplashScreen(picture);
    // QPointer turns null once the splash is destroyed, which shows who deletes it and when.
    QPointer<QSplashScreen> alive(splash);
    QSignalSpy messages(splash, &QSplashScreen::messageChanged);
    auto window = makeWindow(splash);
    QStringList shown;
    // Each messageChanged emission carries the new message as its first argument.
    for (const QList<QVariant>& message : messages)
        shown << message.at(0).toString();
    QStringList expected;
    for (const char* step :
         {"Creating kernel...", "Checking devices...", "Creating windows...", "Loading plugins...", "Finishing..."})
        expected << QStringLiteral("\n      Tavrel v.2.0.3\n      ") + QLatin1String(step);
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(alive.isNull());
    window->show();
    // The splash is gone by the time the first show() returns.
    EXPECT_TRUE(alive.isNull());
}

TEST_F(MainWindow, closingAsksOnlyWithUnsavedChangesAndNoKeepsTheWindow)
{
    auto window = makeWindow();
    QSignalSpy aboutToClose(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalAppAboutToClose);
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(prompt.theAsked.isEmpty());
    EXPECT_EQ(aboutToClose.count(), 1);

    window->show();
    VnSFKernelData::getInstance()->setSavedState(false);
    // The first answer, No, keeps the window open. The second, Yes, lets it close.
    prompt.theAnswers = {QMessageBox::No, QMessageBox::Yes};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    // A refused close does not emit signalAppAboutToClose.
    EXPECT_EQ(aboutToClose.count(), 1);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(aboutToClose.count(), 2);
    // The same question is asked once for each attempt while changes are unsaved.
    EXPECT_EQ(prompt.theAsked, QStringList(2, QStringLiteral("Exit|Current image hasn't been saved. Exit anyway?")));
}

TEST_F(MainWindow, geometryAndDockLayoutComeBackInTheNextWindow)
{
    {
        auto window = makeWindow();
        window->show();
        window->setGeometry(40, 50, 900, 820);
        window->getCameraDock()->setFloating(false);
        window->getHistogramDock()->hide();
        // Closing writes the geometry and dock layout to the settings.
        ASSERT_TRUE(window->close());
    }
    // Clearing the in-memory layout and setting the width to 1 means the second window gets the
    // old values back only by reading the stored settings again.
    VnAppSettings::theDockLayout.clear();
    VnAppSettings::theMWindowWidth = 1;
    auto window = makeWindow();
    EXPECT_EQ(window->geometry(), QRect(40, 50, 900, 820));
    EXPECT_FALSE(window->getCameraDock()->isFloating());
    EXPECT_EQ(window->dockWidgetArea(window->getCameraDock()), Qt::LeftDockWidgetArea);
    window->show();
    // Visibility is only meaningful after show(); a hidden dock stays hidden, while the others
    // reappear.
    EXPECT_FALSE(window->getHistogramDock()->isVisible());
    EXPECT_TRUE(window->getFiltersDock()->isVisible());
}

// A window stored on a screen that is gone, or a damaged store, still opens on this screen.
TEST_F(MainWindow, aStoredGeometryOffTheScreenIsFittedToIt)
{
    {
        auto window = makeWindow();
        window->show();
        ASSERT_TRUE(window->close());
    }
    // The first close stored a valid dock layout, so only the geometry is out of range below.
    ASSERT_FALSE(VnAppSettings::theDockLayout.isEmpty());
    QSettings store(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel"));
    // An x of -32767 and a height of 32767 lie beyond any screen.
    store.setValue(QStringLiteral("2.0/Geometry/MWx"), -32767);
    store.setValue(QStringLiteral("2.0/Geometry/MWheight"), 32767);
    auto window = makeWindow();
    window->show();
    const QRect screen = window->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->frameGeometry().width()
        << "x" << window->frameGeometry().height();
    // The window is pushed to the screen's left edge and shrunk to its full available height.
    EXPECT_EQ(window->frameGeometry().left(), screen.left());
    EXPECT_EQ(window->frameGeometry().height(), screen.height());
}

// The toolkit writes through a dock area number beyond its four areas: a settings file damaged
// there crashed every start. Such a layout is dropped and the docks start as on a first start.
TEST_F(MainWindow, aDamagedStoredLayoutIsDroppedAndTheDocksStartAsAlways)
{
    {
        auto window = makeWindow();
        window->show();
        ASSERT_TRUE(window->close());
    }
    // After the version marker, the version, the docks' marker and their count: the first area.
    QByteArray damaged = VnAppSettings::theDockLayout;
    QByteArray seven;
    // QDataStream writes a qint32 as 4 big-endian bytes, so the replacement keeps the layout's
    // length unchanged.
    QDataStream(&seven, QIODevice::WriteOnly) << qint32(7);
    damaged.replace(13, 4, seven);
    QSettings store(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel"));
    // The layout is stored as Base64 text, so the damaged bytes are encoded the same way.
    store.setValue(QStringLiteral("2.0/Geometry/DockLayout"), QString::fromLatin1(damaged.toBase64()));
    // Cleared so that only the message from this start is compared.
    AppTest::loggedTexts().clear();
    auto window = makeWindow();
    window->show();
    EXPECT_EQ(AppTest::loggedTexts(), QStringList(QStringLiteral("The stored window layout is damaged (dock area 7 of "
                                                                 "none); the windows start where they always start.")));
    EXPECT_TRUE(window->getCameraDock()->isVisible());
    // A floating, visible camera dock and filters on the right are the positions of a first start.
    EXPECT_TRUE(window->getCameraDock()->isFloating());
    EXPECT_EQ(window->dockWidgetArea(window->getFiltersDock()), Qt::RightDockWidgetArea);
}

TEST_F(MainWindow, purgingEmptiesTheHistoryForGood)
{
    auto window = makeWindow();
    QUndoStack* stack = window->getUndoStack();
    stack->push(new TestCommand);
    // The History action opens a dialog whose QUndoView shows the window's undo stack.
    action(*window, "theHistoryAction")->trigger();
    auto* view = window->findChild<QUndoView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->stack(), stack);
    auto* purge = window->findChild<QPushButton*>(QStringLiteral("Purge"));
    ASSERT_NE(purge, nullptr);
    EXPECT_EQ(purge->text(), QStringLiteral("Purge"));
    QTest::mouseClick(purge, Qt::LeftButton);
    // Purging empties the stack and detaches the view from it.
    EXPECT_EQ(stack->count(), 0);
    EXPECT_EQ(view->stack(), nullptr);
    stack->push(new TestCommand);
    // A command pushed later does not reattach the view.
    EXPECT_EQ(view->stack(), nullptr);
    // The same dialog comes back.
    action(*window, "theHistoryAction")->trigger();
    // Triggering History again reuses the existing dialog instead of making a second view.
    EXPECT_EQ(window->findChildren<QUndoView*>().size(), 1);
}

TEST_F(MainWindow, builtInToolsAreCreatedWiredAndThePointerMadeCurrentInOrder)
{
    // Every role is registered before the window is made, because the tools are created during
    // construction.
    AppTest::registerTestTools(AppTest::allRoles());
    auto window = makeWindow();
    EXPECT_EQ(AppTest::toolLog(),
              QStringList({"create calibration on Calibration tools", "wire calibration",
                           "create pointer on Annotation tools", "wire pointer", "create zoom on Annotation tools",
                           "wire zoom", "create mask on Annotation tools", "wire mask", "pointer for mask: pointer",
                           "create viewport on Annotation tools", "wire viewport",
                           "create animation paths on Annotation tools", "wire animation paths"}));
    // Buttons on the annotation tool bar in the same order, the animation paths after a separator.
    QStringList order;
    // Each toolbar action is matched to a tool through the button widget it holds. Calibration
    // lives on its own bar, so it never appears in this order.
    for (QAction* entry : window->getAnnotationToolBar()->actions()) {
        if (entry->isSeparator()) {
            order << QStringLiteral("-");
            continue;
        }
        for (VnScManipulator* tool : window->findChildren<VnScManipulator*>()) {
            if (tool->getToolButton() == window->getAnnotationToolBar()->widgetForAction(entry))
                order << tool->objectName();
        }
    }
    EXPECT_EQ(order, QStringList({"pointer", "zoom", "mask", "viewport", "-", "animation paths"}));
    for (SfToolRole role : AppTest::allRoles()) {
        // Each built-in tool is parented to the window and also added to the view's manipulators.
        VnScManipulator* tool = window->builtinTool(role);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->parent(), window.get());
        EXPECT_TRUE(window->getScEditor()->getManipulators().contains(tool));
    }
    VnScManipulator* pointer = window->builtinTool(SfToolRole::Pointer);
    // Polls the event loop for up to 5 seconds until the pointer becomes the current manipulator.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->getScEditor()->getManipulator() == pointer; }, 5000));

    // The view buttons reach the tools as wired; masks start shown without a toggle being sent.
    AppTest::toolLog().clear();
    // Each button gets one click, in this order.
    for (QToolButton* button : {window->theTbShrink, window->theTbGrow, window->theTbFit, window->theTb11,
                                window->theTbResetView, window->theTbMaskOn, window->theTbMaskInv})
        QTest::mouseClick(button, Qt::LeftButton);
    // theTbMaskOn starts checked, so its first click sends "false"; theTbMaskInv starts unchecked,
    // so its click sends "true".
    EXPECT_EQ(AppTest::toolLog(), QStringList({"zoomOut", "zoomIn", "zoomFit", "zoom11", "resetView", "showMasks false",
                                               "invertMasks true"}));
}

TEST_F(MainWindow, aMissingToolRoleIsSkippedAndItsButtonsDisabled)
{
    const struct
    {
        const char* theName;
        QList<SfToolRole> theMissing;
    } cases[] = {
        {"no tools", AppTest::allRoles()},
        {"no zoom", {SfToolRole::Zoom}},
        {"no mask or viewport", {SfToolRole::Mask, SfToolRole::Viewport}},
        {"no pointer", {SfToolRole::Pointer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        // Empties the registry so each case starts only with the roles it registers.
        SfBuiltinTools::clearAll();
        AppTest::toolLog().clear();
        QList<SfToolRole> present;
        // present is every role except the ones this case leaves out.
        for (SfToolRole role : AppTest::allRoles()) {
            if (!c.theMissing.contains(role))
                present << role;
        }
        AppTest::registerTestTools(present);
        auto window = makeWindow();
        const auto enabled = [](const QList<QToolButton*>& aButtons, bool anEnabled) {
            for (QToolButton* button : aButtons)
                EXPECT_EQ(button->isEnabled(), anEnabled) << button->objectName().toStdString();
        };
        // The zoom buttons depend only on the Zoom role, the mask buttons only on Mask, and the
        // reset button only on Viewport.
        enabled({window->theTbShrink, window->theTbGrow, window->theTbFit, window->theTb11},
                !c.theMissing.contains(SfToolRole::Zoom));
        enabled({window->theTbMaskOn, window->theTbMaskInv}, !c.theMissing.contains(SfToolRole::Mask));
        enabled({window->theTbResetView}, !c.theMissing.contains(SfToolRole::Viewport));
        for (SfToolRole role : c.theMissing)
            EXPECT_EQ(window->builtinTool(role), nullptr);
        // Without a pointer, the mask tool is still wired, but is told there is none.
        if (c.theMissing == QList<SfToolRole>{SfToolRole::Pointer}) {
            EXPECT_TRUE(AppTest::toolLog().contains(QStringLiteral("pointer for mask: none")));
        }
    }
}

} // namespace
