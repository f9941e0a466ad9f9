/*
 * Builds and runs the application's main window: actions, tool bars, docks and menus, then the
 * image view, the camera panel, the built-in tools, the side panels and the plug-ins, in that
 * order, all sharing one undo stack. Window placement and dock layout come from VnAppSettings at
 * start-up and are written back in closeEvent, together with the help window's place, which is
 * recorded when that window closes. The help, about and history windows are made on first request.
 * The splash screen gets one message per construction step and is deleted when the window is
 * shown.
 */
#include "SfGuiMainWindow.h"

#include "SfGuiAbout.h"
#include "SfGuiDeviceControler.h"
#include "SfGuiFilterLib.h"
#include "SfGuiFilterPipeCtrl.h"
#include "SfGuiHelp.h"
#include "SfIcons.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnDockLayout.h"
#include "VnGuiHistogram.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSplashScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolBox>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QWindow>

namespace {
// Window title, and the prefix of programVersion().
const QString PROGRAM = QStringLiteral("Tavrel");

// Makes an action owned by aParent with an object name; an icon is set only when anIcon is
// non-empty, built together with aDisabledIcon.
QAction* makeAction(QObject* aParent, const QString& aText, const char* aName, const QString& anIcon = QString(),
                    const QString& aDisabledIcon = QString())
{
    auto* action = new QAction(aText, aParent);
    action->setObjectName(QLatin1String(aName));
    if (!anIcon.isEmpty())
        action->setIcon(twoStateIcon(anIcon, aDisabledIcon));
    return action;
}

QDockWidget* makeDock(QMainWindow* aWindow, const QString& aTitle, Qt::DockWidgetArea anArea,
                      Qt::WindowFlags aFlags = {})
{
    auto* dock = new QDockWidget(aTitle, aWindow, aFlags);
    // Dock names are their translated titles, so a layout stored in one language does not
    // rearrange the docks of another.
    dock->setObjectName(aTitle);
    // Docks may sit only at the sides, matching the corner assignments in createDocks.
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    aWindow->addDockWidget(anArea, dock);
    return dock;
}
} // namespace

// Empty until setProgramFolder is called; programFolder() then falls back to the executable's
// folder.
QString SfGuiMainWindow::theProgramFolder;

void SfGuiMainWindow::setProgramFolder(const QString& aFolder)
{
    theProgramFolder = aFolder;
}

QString SfGuiMainWindow::programFolder()
{
    return theProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : theProgramFolder;
}

QString SfGuiMainWindow::programVersion()
{
    return PROGRAM + QStringLiteral(" v.2.0.3");
}

QString SfGuiMainWindow::splashText(const QString& aStep)
{
    // Two lines, each indented by six spaces, after an empty first line.
    return QStringLiteral("\n      ") + programVersion() + QStringLiteral("\n      ") + aStep;
}

SfGuiMainWindow::SfGuiMainWindow(QSplashScreen* aSplash, QWidget* aParent, const char* aName, Qt::WindowFlags aFlags)
    : QMainWindow(aParent, aFlags), theSplash(aSplash)
{
    if (aName)
        setObjectName(QLatin1String(aName));
    setupUi(this);

    // The stack exists before the actions, because undo and redo are made from it.
    theUndoStack = new QUndoStack(this);
    createActions();
    createToolBars();
    createDocks();
    createMenus();

    // Settings are read before anything that uses them, such as placeWindow and the help window.
    getAppSettings()->readSettings();

    showSplashMessage(tr("Creating kernel..."));
    createImageView();
    setWindowIcon(QIcon(QStringLiteral(":/Application_Icon16.svg")));
    // A permanent status-bar widget, later handed to the camera panel.
    theProgressBar = new QProgressBar(this);
    statusBar()->addPermanentWidget(theProgressBar);

    // The camera control panel's construction loads the camera drivers.
    showSplashMessage(tr("Checking devices..."));
    // Parented to the camera dock, and made its widget once the editors and bars it needs are set.
    theControler = new SfGuiDeviceControler(theCameraDock, "theControler");
    theControler->setPhotoEditor(thePhotoEditor);
    theControler->setScEditor(theScEditor);
    showSplashMessage(tr("Creating windows..."));
    theControler->setMainProgressBar(theProgressBar);
    theControler->setMainStatusBar(statusBar());
    theCameraDock->setWidget(theControler);

    // The built-in tools need theScEditor from createImageView and the tool bars from
    // createToolBars.
    createBuiltinTools();
    setViewButtonIcons();

    theFilterChainControl = new SfGuiFilterPipeCtrl(theProcessingDock);
    theFilterChainControl->setUndoStack(theUndoStack);
    theProcessingDock->setWidget(theFilterChainControl);
    // theTBFilters is the chain editor the panel put in place of its form's tool box.
    theFilterChainEditor = theFilterChainControl->theTBFilters;
    theHistogram = new VnGuiHistogram(theHistogramDock);
    theHistogramDock->setWidget(theHistogram);
    theFilterLibrary = new SfGuiFilterLib(theFiltersDock);
    theFiltersDock->setWidget(theFilterLibrary);
    theFilterLibraryList = theFilterLibrary->theFilterList;

    showSplashMessage(tr("Loading plugins..."));
    // Filter, canvas and general manipulators are loaded in this order.
    loadPluginFilterManipulators();
    loadPluginCanvasManipulators();
    loadPluginManipulators();

    // Made after the plug-ins, so that their docks and tool bars are listed too.
    QMenu* windows = createPopupMenu();
    // createPopupMenu gives null when there are no docks or tool bars to list, and an empty menu
    // takes its place.
    if (!windows)
        windows = new QMenu(this);
    windows->setTitle(tr("Windows"));
    // Placed before the View menu's first action, Show All.
    theViewMenu->insertMenu(theViewMenu->actions().value(0), windows);

    // Sent once, after all three kinds of plug-in are loaded.
    VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();

    showSplashMessage(tr("Finishing..."));
    // Actions are connected only now, after every panel exists, so their slots cannot run on a
    // half-built window.
    connectActions();
    applyBackground();

    placeWindow();

    // A black blank image fills the view at start; purging afterwards keeps its loading out of the
    // undo history, and the kernel is then marked saved, so exiting at once asks nothing.
    showBlankImage();
    slotPurgeHistory();
    VnSFKernelData::getInstance()->setSavedState(true);
}

SfGuiMainWindow::~SfGuiMainWindow()
{
    // Kernel objects are cleared before the splash is deleted; theSplash is already null once the
    // window has been shown, and deleting null does nothing.
    VnSFKernelData::getInstance()->clearObjects(false);
    delete theSplash;
}

void SfGuiMainWindow::showSplashMessage(const QString& aStep)
{
    // Without a splash the messages are dropped.
    if (theSplash)
        theSplash->showMessage(splashText(aStep), Qt::AlignLeft, Qt::black);
}

// --- construction -------------------------------------------------------------------------------

void SfGuiMainWindow::createActions()
{
    theLoadPhotoAction =
        makeAction(this, QStringLiteral("Load Image"), "theLoadPhotoAction", ":/Open.svg", ":/Open_d.svg");
    theSavePhotoAction =
        makeAction(this, QStringLiteral("Save Image"), "theSavePhotoAction", ":/Save.svg", ":/Save_d.svg");
    thePrintAction = makeAction(this, QStringLiteral("Print Image"), "thePrintAction", ":/Print.svg", ":/Print_d.svg");

    // Undo and redo are the stack's own actions, so they follow the stack; only their looks change.
    theUndoAction = theUndoStack->createUndoAction(this);
    theUndoAction->setText(tr("Undo"));
    theUndoAction->setObjectName(QStringLiteral("theUndoAction"));
    theUndoAction->setWhatsThis(tr("Makes undo of the last action."));
    theUndoAction->setIcon(twoStateIcon(QStringLiteral(":/Undo.svg"), QStringLiteral(":/Undo_d.svg")));
    // Redo uses Ctrl+R; both shortcuts go through tr and can be translated.
    theUndoAction->setShortcut(QKeySequence(tr("Ctrl+Z")));
    theRedoAction = theUndoStack->createRedoAction(this);
    theRedoAction->setText(tr("Redo"));
    theRedoAction->setObjectName(QStringLiteral("theRedoAction"));
    theRedoAction->setWhatsThis(tr("Makes redo of the last undone action."));
    theRedoAction->setIcon(twoStateIcon(QStringLiteral(":/Redo.svg"), QStringLiteral(":/Redo_d.svg")));
    theRedoAction->setShortcut(QKeySequence(tr("Ctrl+R")));

    theExportPhotoAction = makeAction(this, QStringLiteral("Export Image"), "theExportPhotoAction");
    theFileExitAction = makeAction(this, QStringLiteral("Exit"), "theFileExitAction");
    theHelpHelpAction = makeAction(this, QStringLiteral("Help"), "theHelpHelpAction");
    theHelpHelpAction->setShortcut(QKeySequence(tr("F1")));
    theHelpAboutAction = makeAction(this, QStringLiteral("Help About"), "theHelpAboutAction");
    // The What's This action comes from Qt and switches the cursor into What's This mode.
    theHelpWhats_thisAction = QWhatsThis::createAction(this);
    theHelpWhats_thisAction->setObjectName(QStringLiteral("theHelpWhats_thisAction"));
    theHistoryAction = makeAction(this, tr("History"), "theHistoryAction", ":/History.svg", ":/History_d.svg");
    theShowAllAction = makeAction(this, QStringLiteral("Show All"), "theShowAllAction");
    theHideAllAction = makeAction(this, QStringLiteral("Hide All"), "theHideAllAction");
    theDeleteAllAction = makeAction(this, QStringLiteral("Delete All"), "theDeleteAllAction");
}

void SfGuiMainWindow::createToolBars()
{
    // 32-pixel icons without text, for every tool bar of this window.
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    theToolBar->setWindowTitle(tr("File tools"));
    theToolBar->setObjectName(QStringLiteral("theToolBar"));
    theToolBar->addAction(theLoadPhotoAction);
    theToolBar->addAction(theSavePhotoAction);
    theToolBar->addAction(thePrintAction);
    theToolBar->addAction(theUndoAction);
    theToolBar->addAction(theRedoAction);

    const QString annotation = tr("Annotation tools");
    theAnnotationToolBar = new QToolBar(annotation, this);
    // Named by the translated title, like the docks, so a stored layout matches only in the same
    // language.
    theAnnotationToolBar->setObjectName(annotation);
    addToolBar(Qt::TopToolBarArea, theAnnotationToolBar);

    const QString calibration = tr("Calibration tools");
    theCalibrationToolBar = new QToolBar(calibration, this);
    theCalibrationToolBar->setObjectName(calibration);
    addToolBar(Qt::TopToolBarArea, theCalibrationToolBar);

    // All three start horizontal and may be moved to any edge.
    for (QToolBar* bar : {theToolBar, theAnnotationToolBar, theCalibrationToolBar}) {
        bar->setOrientation(Qt::Horizontal);
        bar->setAllowedAreas(Qt::AllToolBarAreas);
    }
}

void SfGuiMainWindow::createDocks()
{
    // The side columns reach from the tool bars to the status bar, so the docks above and below
    // the image only share the middle's height: the window needs the taller of the two, not both.
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
    // The camera dock floats at first, as a tool window beside the main window.
    theCameraDock = makeDock(this, tr("Camera Control"), Qt::LeftDockWidgetArea, Qt::Tool);
    // kCameraDockStart is the same rectangle placeWindow moves onto the screen at a first start.
    theCameraDock->setFloating(true);
    theCameraDock->setGeometry(kCameraDockStart);
    theProcessingDock = makeDock(this, tr("Image processing"), Qt::RightDockWidgetArea);
    // These geometries hold until restoreState in placeWindow applies a stored layout.
    theProcessingDock->setGeometry(336, 79, 332, 375);
    theHistogramDock = makeDock(this, tr("Histogram"), Qt::RightDockWidgetArea);
    theHistogramDock->setGeometry(670, 79, 264, 124);
    // The filter library dock is given no initial geometry.
    theFiltersDock = makeDock(this, tr("Image filters"), Qt::RightDockWidgetArea);
}

void SfGuiMainWindow::createMenus()
{
    QMenuBar* bar = menuBar();
    theFileMenu = bar->addMenu(QStringLiteral("File"));
    theFileMenu->setObjectName(QStringLiteral("theFileMenu"));
    theFileMenu->addAction(theLoadPhotoAction);
    theFileMenu->addAction(theSavePhotoAction);
    theFileMenu->addAction(theExportPhotoAction);
    theFileMenu->addAction(thePrintAction);
    theFileMenu->addSeparator();
    theFileMenu->addAction(theFileExitAction);

    theEditMenu = bar->addMenu(QStringLiteral("Edit"));
    theEditMenu->setObjectName(QStringLiteral("theEditMenu"));
    theEditMenu->addAction(theUndoAction);
    theEditMenu->addAction(theRedoAction);
    theEditMenu->addAction(theHistoryAction);

    // "Windows" goes on top once the plug-ins are loaded.
    theViewMenu = bar->addMenu(QStringLiteral("View"));
    theViewMenu->setObjectName(QStringLiteral("theViewMenu"));
    theViewMenu->addAction(theShowAllAction);
    theViewMenu->addAction(theHideAllAction);
    theViewMenu->addSeparator();
    theViewMenu->addAction(theDeleteAllAction);

    theToolMenu = bar->addMenu(QStringLiteral("Tools"));
    theToolMenu->setObjectName(QStringLiteral("theToolMenu"));

    theHelpMenu = bar->addMenu(QStringLiteral("Help"));
    theHelpMenu->setObjectName(QStringLiteral("theHelpMenu"));
    theHelpMenu->addAction(theHelpHelpAction);
    theHelpMenu->addAction(theHelpWhats_thisAction);
    theHelpMenu->addSeparator();
    theHelpMenu->addAction(theHelpAboutAction);
}

void SfGuiMainWindow::createImageView()
{
    theRulHoriz->setDir(Qt::Horizontal);
    theRulVert->setDir(Qt::Vertical);
    // The photo editor is one shared instance; it and the scene editor use the window's undo
    // stack.
    thePhotoEditor = VnPhotoEditor::getInstance();
    thePhotoEditor->setUndoStack(theUndoStack);
    setWindowTitle(PROGRAM);

    // The scene editor shows the photo editor's canvas inside the central widget.
    theScEditor = new VnScEditor(thePhotoEditor->getCanvas(), theMainWindowWidget);
    theScEditor->setObjectName(QStringLiteral("Photo editor"));
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    policy.setHorizontalStretch(1);
    policy.setVerticalStretch(1);
    theScEditor->setSizePolicy(policy);
    // Fixed at 320 by 240 here; showBlankImage fixes it at 640 by 480.
    theScEditor->setFixedSize(320, 240);
    theScEditor->setFrameStyle(QFrame::NoFrame);
    theScEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    theScEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    theScEditor->setHorizontalRuler(theRulHoriz);
    theScEditor->setVerticalRuler(theRulVert);
    theScEditor->setUnitLabel(theTlUnit);
    theScEditor->setUndoStack(theUndoStack);
    theScEditor->slotUpdateRulersUnits();
    theScEditor->setZoomButtons(theTbGrow, theTbShrink, theTb11, theTbFit);
    thePhotoEditor->setScEditor(theScEditor);

    // The form holds every other cell already (rulers, unit, buttons, the four spacers that
    // centre a small image); the view goes into the middle.
    gridLayout->addWidget(theScEditor, 2, 2);
    // Stretch is cleared for rows and columns 0 to 4, so the form's spacers alone decide how spare
    // room is shared.
    for (int i = 0; i < 5; ++i) {
        gridLayout->setRowStretch(i, 0);
        gridLayout->setColumnStretch(i, 0);
    }
    // Each item drops its cached sizes, so the new cell is measured along with the rest.
    for (int i = 0; i < gridLayout->count(); ++i)
        gridLayout->itemAt(i)->invalidate();
}

QList<QToolButton*> SfGuiMainWindow::viewButtonsOf(SfToolRole aRole)
{
    // Roles without buttons here, such as Pointer, Calibration and AnimationPaths, get an empty
    // list.
    switch (aRole) {
    case SfToolRole::Zoom:
        return {theTbShrink, theTbGrow, theTbFit, theTb11};
    case SfToolRole::Mask:
        return {theTbMaskOn, theTbMaskInv};
    case SfToolRole::Viewport:
        return {theTbResetView};
    default:
        return {};
    }
}

void SfGuiMainWindow::createBuiltinTools()
{
    // Each role is made from its SfBuiltinTools entry on the given tool bar; a missing entry or a
    // null tool leaves the role out and disables its view buttons.
    const auto create = [this](SfToolRole aRole, QToolBar* aToolBar) {
        const SfToolEntry* entry = SfBuiltinTools::find(aRole);
        VnScManipulator* tool = entry ? entry->create(aToolBar, this) : nullptr;
        if (!tool) {
            // A window without that tool: its buttons would do nothing.
            for (QToolButton* button : viewButtonsOf(aRole))
                button->setEnabled(false);
            return;
        }
        theBuiltinTools.insert(aRole, tool);
        tool->setUndoStack(theUndoStack);
        tool->setScEditor(theScEditor);
        // Only the pointer becomes the current tool at start.
        if (aRole == SfToolRole::Pointer)
            tool->makeCurrent();
        // wire is optional; when set, it is called with this window and the new tool.
        if (entry->wire)
            entry->wire(*this, tool);
    };
    // Calibration goes on its own bar, the rest on the annotation bar, with a separator before the
    // animation paths tool.
    create(SfToolRole::Calibration, theCalibrationToolBar);
    create(SfToolRole::Pointer, theAnnotationToolBar);
    create(SfToolRole::Zoom, theAnnotationToolBar);
    create(SfToolRole::Mask, theAnnotationToolBar);
    create(SfToolRole::Viewport, theAnnotationToolBar);
    theAnnotationToolBar->addSeparator();
    create(SfToolRole::AnimationPaths, theAnnotationToolBar);
}

void SfGuiMainWindow::setViewButtonIcons()
{
    theTbShrink->setIcon(QIcon(QStringLiteral(":/ZoomIn.svg")));
    theTbGrow->setIcon(QIcon(QStringLiteral(":/ZoomOut.svg")));
    theTbFit->setIcon(QIcon(QStringLiteral(":/ZoomFit.svg")));
    theTb11->setIcon(QIcon(QStringLiteral(":/Zoom11.svg")));
    theTbResetView->setIcon(QIcon(QStringLiteral(":/ViewReset.svg")));
    // Checkable buttons get one image per state, off and on.
    QIcon maskOn(QStringLiteral(":/Mask_on.svg"));
    maskOn.addFile(QStringLiteral(":/Mask_off.svg"), QSize(), QIcon::Normal, QIcon::Off);
    maskOn.addFile(QStringLiteral(":/Mask_on.svg"), QSize(), QIcon::Normal, QIcon::On);
    theTbMaskOn->setIcon(maskOn);
    QIcon maskInv;
    maskInv.addFile(QStringLiteral(":/MaskInv_off.svg"), QSize(), QIcon::Normal, QIcon::Off);
    maskInv.addFile(QStringLiteral(":/MaskInv_on.svg"), QSize(), QIcon::Normal, QIcon::On);
    theTbMaskInv->setIcon(maskInv);
    // Masks are shown from the start; the mask tool already knows, so no toggle is sent.
    const bool blocked = theTbMaskOn->blockSignals(true);
    theTbMaskOn->setChecked(true);
    theTbMaskOn->blockSignals(blocked);
    // The invert button is unchecked with its signals left on.
    theTbMaskInv->setChecked(false);
}

void SfGuiMainWindow::connectActions()
{
    connect(theLoadPhotoAction, &QAction::triggered, this, &SfGuiMainWindow::slotLoadMedia);
    connect(theSavePhotoAction, &QAction::triggered, this, &SfGuiMainWindow::slotSaveMedia);
    connect(thePrintAction, &QAction::triggered, this, &SfGuiMainWindow::slotPrintMedia);
    connect(theExportPhotoAction, &QAction::triggered, this, &SfGuiMainWindow::slotExportMedia);
    connect(theFileExitAction, &QAction::triggered, this, &SfGuiMainWindow::slotClose);
    connect(theHelpHelpAction, &QAction::triggered, this, &SfGuiMainWindow::slotHelp);
    connect(theHelpAboutAction, &QAction::triggered, this, &SfGuiMainWindow::slotAbout);
    connect(theHistoryAction, &QAction::triggered, this, &SfGuiMainWindow::slotShowHistory);
    connect(theShowAllAction, &QAction::triggered, this, &SfGuiMainWindow::slotShowAll);
    connect(theHideAllAction, &QAction::triggered, this, &SfGuiMainWindow::slotHideAll);
    connect(theDeleteAllAction, &QAction::triggered, this, &SfGuiMainWindow::slotDeleteAll);
    // Tavrel does not print; the image is saved or exported instead.
    thePrintAction->setEnabled(false);
    // Save actions are updated now and again on every signalMediaLoaded.
    updateSaveActions();
    connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalMediaLoaded, this,
            &SfGuiMainWindow::slotMediaLoadedInKernel);
}

void SfGuiMainWindow::applyBackground()
{
    // An optional bckgr.jpg in the settings folder becomes the window's background brush; without
    // it the palette is untouched.
    const QString path = VnAppSettings::theAppSettingsPath + QStringLiteral("/bckgr.jpg");
    if (!QFileInfo::exists(path))
        return;
    QPalette palette = QApplication::palette();
    // Built from the application palette, so only the background role differs.
    palette.setBrush(backgroundRole(), QBrush(QPixmap(path)));
    setPalette(palette);
}

void SfGuiMainWindow::placeWindow()
{
    // Plug-ins fill their docks while the window is hidden (the measurement tabs come with the
    // tools), and hidden widgets do not tell their layouts: every size is taken afresh, so that
    // the docks ask for what they now hold before the window shares out its room.
    for (QWidget* widget : findChildren<QWidget*>())
        widget->updateGeometry();
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate();
    for (QDockWidget* dock : findChildren<QDockWidget*>())
        dock->layout()->activate();
    // The toolkit trusts the layout's bytes, which a damaged settings file may have changed: one
    // that the window could not have written is dropped, and the docks start as they always do.
    QString damage;
    // isSound checks the stored bytes against kLayoutVersion and fills damage with a reason when
    // they fail; such a layout is logged and cleared.
    if (!VnDockLayout::isSound(VnAppSettings::theDockLayout, kLayoutVersion, &damage)) {
        VnAppError::logError(
            QStringLiteral("The stored window layout is damaged (%1); the windows start where they always start.")
                .arg(damage));
        VnAppSettings::theDockLayout.clear();
    }
    // Geometry and layout are stored together when the window closes: without a layout this is
    // the first start on this profile.
    theFirstStart = VnAppSettings::theDockLayout.isEmpty();
    // The screen is chosen by the stored top-left corner.
    const QRect available = availableArea(QPoint(VnAppSettings::theMWindowX, VnAppSettings::theMWindowY));
    if (theFirstStart) {
        // The camera panel floats at the left of the screen and the window takes the room right
        // of it, down to the screen's edges, so that the image gets what the docks leave.
        const QRect camera = kCameraDockStart.translated(available.topLeft());
        theCameraDock->setGeometry(
            VnAppSettings::fittedGeometry(camera.x(), camera.y(), camera.width(), camera.height(), available));
        const QRect window(QPoint(available.left() + kWindowStartX, available.top()), available.bottomRight());
        setGeometry(VnAppSettings::fittedGeometry(window.x(), window.y(), window.width(), window.height(), available));
    } else {
        // Later starts use the stored place, fitted to the screen found by availableArea, so a
        // window saved on a screen that is gone still appears.
        setGeometry(VnAppSettings::fittedGeometry(VnAppSettings::theMWindowX, VnAppSettings::theMWindowY,
                                                  VnAppSettings::theMWindowWidth, VnAppSettings::theMWindowHeight,
                                                  available));
    }
    // Called at a first start too, with an empty layout; the docks then stay where createDocks put
    // them.
    restoreState(VnAppSettings::theDockLayout, kLayoutVersion);
}

QRect SfGuiMainWindow::availableArea(const QPoint& aPos)
{
    // The screen a stored place lies on; the primary one when it lies on none.
    QScreen* screen = QGuiApplication::screenAt(aPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, a 1 by 1 rectangle at aPos is returned.
    return screen ? screen->availableGeometry() : QRect(aPos, QSize(1, 1));
}

void SfGuiMainWindow::fitToScreen(QWidget* aWindow)
{
    // The frame is known once the window is on the screen; before that the window alone fits.
    const QMargins frame = aWindow->windowHandle() ? aWindow->windowHandle()->frameMargins() : QMargins();
    const QRect placed = aWindow->geometry();
    // The frame margins are passed along with the client geometry and the screen's available area.
    aWindow->setGeometry(VnAppSettings::fittedGeometry(placed.x(), placed.y(), placed.width(), placed.height(),
                                                       aWindow->screen()->availableGeometry(), frame));
}

void SfGuiMainWindow::showBlankImage()
{
    // A 640 by 480 image filled black, handed to the editor as the capture named "Empty" with 1.0.
    auto* blank = new VnImage(640, 480, 3, nullptr, 4);
    blank->fillColor(0, 0, 0, false);
    thePhotoEditor->setCapturedPhoto(blank, 1.0, QStringLiteral("Empty"));
    // The view's transform is reset and its size fixed to the image's 640 by 480.
    theScEditor->setWorldMatrix(QTransform());
    theScEditor->setFixedSize(640, 480);
}

// --- events -------------------------------------------------------------------------------------

void SfGuiMainWindow::showEvent(QShowEvent* anEvent)
{
    // The splash goes on every show; on later shows theSplash is null and the delete does nothing.
    delete theSplash;
    theSplash = nullptr;
    QMainWindow::showEvent(anEvent);
    // Fitting and the first-start camera dock happen only on the first show.
    if (theShown)
        return;
    theShown = true;
    // Runs after the base showEvent, once the frame margins can be known.
    fitToScreen(this);
    // A floating dock is a window of its own, which showing the main window does not show; a new
    // user needs the camera panel to choose a camera.
    if (theFirstStart)
        theCameraDock->show();
}

void SfGuiMainWindow::closeEvent(QCloseEvent* anEvent)
{
    // Unsaved work asks first; Yes is the default button, and any other answer keeps the window
    // open.
    if (!VnSFKernelData::getInstance()->isSavedState() &&
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Exit"),
                                 tr("Current image hasn't been saved. Exit anyway?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) {
        anEvent->ignore();
        return;
    }
    // Closing the help window first runs slotHelpClosed, so its geometry is among the settings
    // written below.
    if (theHelpWindow)
        theHelpWindow->close();
    // geometry() excludes the frame, matching what setGeometry is given at start.
    const QRect frameless = geometry();
    VnAppSettings::theMWindowX = frameless.x();
    VnAppSettings::theMWindowY = frameless.y();
    VnAppSettings::theMWindowWidth = frameless.width();
    VnAppSettings::theMWindowHeight = frameless.height();
    // Geometry and dock layout are stored together; placeWindow relies on this to recognise a
    // first start.
    VnAppSettings::theDockLayout = saveState(kLayoutVersion);
    getAppSettings()->writeSettings();
    // Other parts hear of the close only after the settings are written and the close is certain.
    VnSFSignalCenter::getInstance()->emitSignalAppAboutToClose();
    anEvent->accept();
}

// --- slots --------------------------------------------------------------------------------------

void SfGuiMainWindow::slotClose()
{
    close();
}

void SfGuiMainWindow::slotShowHistory()
{
    // Made once and kept; later calls only show it again.
    if (!theHistoryDialog) {
        theHistoryDialog = new QDialog(this);
        theHistoryDialog->setObjectName(QStringLiteral("Command history"));
        theHistoryDialog->setModal(false);
        theHistoryDialog->setWindowTitle(tr("Command history"));
        auto* layout = new QVBoxLayout(theHistoryDialog);
        layout->setDirection(QBoxLayout::TopToBottom);
        layout->setContentsMargins(0, 0, 0, 0);
        // The view lists theUndoStack's commands; Purge clears the stack and detaches the view.
        theHistoryView = new QUndoView(theUndoStack, theHistoryDialog);
        layout->addWidget(theHistoryView);
        auto* purge = new QPushButton(tr("Purge"), theHistoryDialog);
        purge->setObjectName(QStringLiteral("Purge"));
        purge->setToolTip(QStringLiteral("Clear command history"));
        purge->setWhatsThis(QStringLiteral("Clears command history."));
        layout->addWidget(purge);
        connect(purge, &QPushButton::clicked, this, &SfGuiMainWindow::slotPurgeHistory);
    }
    theHistoryDialog->show();
}

void SfGuiMainWindow::slotPurgeHistory()
{
    // Also called by the constructor, before any history view exists.
    theUndoStack->clear();
    // The purged history is not shown again: the view stays empty from now on.
    if (theHistoryView)
        theHistoryView->setStack(nullptr);
}

void SfGuiMainWindow::slotPrintMedia()
{
    // Tavrel does not print (its action stays disabled); export the image and print that file.
}

void SfGuiMainWindow::slotMediaLoadedInKernel()
{
    updateSaveActions();
}

void SfGuiMainWindow::slotAbout()
{
    if (!theAboutDialog) {
        // Made once; its labels and picture are set here, and it is fixed at the size its layout
        // gave.
        theAboutDialog = new SfGuiAbout(this, "About dialog");
        theAboutDialog->theTlProgramName->setText(programVersion());
        theAboutDialog->theTlCompanyName->setText(QStringLiteral("Tavrel Software"));
        theAboutDialog->thePlPixmap->setPixmap(QPixmap(QStringLiteral(":/Splash about.png")));
        theAboutDialog->setFixedSize(theAboutDialog->width(), theAboutDialog->height());
    }
    VnPrompt::get()->dialog(theAboutDialog);
}

void SfGuiMainWindow::slotHelp()
{
    // At most one help window exists; a second request reuses it.
    if (!theHelpWindow) {
        auto* help = new SfGuiHelp(this);
        const int result = help->loadFile();
        // -2 is a missing manual; every other non-zero result is reported as a viewer failure.
        if (result != 0) {
            // Discarded, so that the next request tries again (the manual may be in place by then).
            const QString text = result == -2 ? tr("The documentation file cannot be found:\n%1").arg(help->getPath())
                                              : tr("The PDF viewer cannot be started.");
            delete help;
            VnPrompt::get()->message(QMessageBox::Warning, this, tr("Help"), text);
            return;
        }
        // signalHelpClosed comes from the help window's closeEvent; the slot records its geometry
        // and forgets the pointer.
        connect(help, &SfGuiHelp::signalHelpClosed, this, &SfGuiMainWindow::slotHelpClosed);
        // The stored place may lie on a screen that is gone.
        help->setGeometry(VnAppSettings::fittedGeometry(
            VnAppSettings::theHelpX, VnAppSettings::theHelpY, VnAppSettings::theHelpWidth, VnAppSettings::theHelpHeight,
            availableArea(QPoint(VnAppSettings::theHelpX, VnAppSettings::theHelpY))));
        theHelpWindow = help;
    }
    // A minimised window is restored to normal size; otherwise it is shown as it is.
    if (theHelpWindow->isMinimized())
        theHelpWindow->showNormal();
    else
        theHelpWindow->show();
    // Fitted after showing, when the frame margins can be known.
    fitToScreen(theHelpWindow);
    // Asked for again, it comes to the front rather than stay behind the main window.
    theHelpWindow->raise();
    theHelpWindow->activateWindow();
}

void SfGuiMainWindow::slotHelpClosed()
{
    // Returns when no help window is recorded, so nothing stale is stored.
    if (!theHelpWindow)
        return;
    const QRect geometry = theHelpWindow->geometry();
    VnAppSettings::theHelpX = geometry.x();
    VnAppSettings::theHelpY = geometry.y();
    VnAppSettings::theHelpWidth = geometry.width();
    VnAppSettings::theHelpHeight = geometry.height();
    // The window deletes itself on close, so the pointer must not be kept.
    theHelpWindow = nullptr;
}

void SfGuiMainWindow::slotShowAll()
{
    // Show, hide and delete all act on the scene editor's items; the window keeps no item state of
    // its own.
    theScEditor->slotShowAllScItems();
}

void SfGuiMainWindow::slotHideAll()
{
    theScEditor->slotHideAllScItems();
}

void SfGuiMainWindow::slotDeleteAll()
{
    theScEditor->slotDeleteAllScItems();
}
