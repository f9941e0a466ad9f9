#pragma once

#include "SfBuiltinTools.h"
#include "ui_SfGuiMainWindowData.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDialog;
class QDockWidget;
class QMenu;
class QProgressBar;
class QSplashScreen;
class QToolBar;
class QToolBox;
class QTreeWidget;
class SfGuiFilterLib;
class SfGuiFilterPipeCtrl;
class QUndoStack;
class SfGuiAbout;
class SfGuiHelp;
class VnGuiHistogram;
class QUndoView;
class SfGuiDeviceControler;
class VnPhotoEditor;
class VnScEditor;
class VnScManipulator;

// The application's one top-level window: the image view in the middle with its rulers and view
// buttons (the form's public members; plug-ins add widgets to gridLayout), the menus, the three
// tool bars, the four docks and the status bar with a progress bar. Its constructor is the second
// half of the start-up: it builds the view on the document's canvas, the built-in tools, the
// panels and the plug-ins while the splash screen reports progress.
//
// Where the other parts of the program attach:
// - built-in view tools: registered by role in SfBuiltinTools (app/tools/), created in their order;
// - panels: the camera, image processing, histogram and image filters docks (getters below); each
//   panel is put into its dock at its step of the constructor (the camera control panel while
//   "Checking devices..." shows);
// - filter plug-ins: their manipulators get pages in getFilterChainEditor() (the filter chain
//   control's editor, in the image processing dock) and an entry each in getFilterLibraryList()
//   (the filter library's list, in the image filters dock);
// - view-tool plug-ins: buttons on the "Annotation tools" tool bar and, through addFeatures,
//   anything else (the "Tools" menu is created by the first plug-in that needs it).
//
// GUI thread only.
class SfGuiMainWindow : public QMainWindow, public Ui_SfGuiMainWindowData
{
    Q_OBJECT

public:
    // Takes over aSplash (may be null), shows its progress messages on it and deletes it when the
    // window is first shown (or destroyed).
    SfGuiMainWindow(QSplashScreen* aSplash, QWidget* aParent = nullptr, const char* aName = nullptr,
                    Qt::WindowFlags aFlags = Qt::Window);
    ~SfGuiMainWindow() override;

    // The folder whose "Filters", "Manipulators" and "Plugins" the next window loads; empty (the
    // default) means the program's own folder. Tests point it at their own plug-ins.
    static void setProgramFolder(const QString& aFolder);
    static QString programFolder();

    QUndoStack* getUndoStack() const { return theUndoStack; }
    VnScEditor* getScEditor() const { return theScEditor; }
    VnPhotoEditor* getPhotoEditor() const { return thePhotoEditor; }
    QProgressBar* getProgressBar() const { return theProgressBar; }
    QToolBar* getAnnotationToolBar() const { return theAnnotationToolBar; }
    QToolBar* getCalibrationToolBar() const { return theCalibrationToolBar; }
    QMenu* getToolsMenu() const { return theToolMenu; }
    QDockWidget* getCameraDock() const { return theCameraDock; }
    SfGuiDeviceControler* getDeviceControler() const { return theControler; }
    QDockWidget* getProcessingDock() const { return theProcessingDock; }
    QDockWidget* getHistogramDock() const { return theHistogramDock; }
    QDockWidget* getFiltersDock() const { return theFiltersDock; }
    QToolBox* getFilterChainEditor() const { return theFilterChainEditor; }
    QTreeWidget* getFilterLibraryList() const { return theFilterLibraryList; }
    SfGuiFilterPipeCtrl* getFilterChainControl() const { return theFilterChainControl; }
    SfGuiFilterLib* getFilterLibrary() const { return theFilterLibrary; }
    VnGuiHistogram* getHistogram() const { return theHistogram; }

    // The built-in tool of aRole; null when that role is not registered.
    VnScManipulator* builtinTool(SfToolRole aRole) const { return theBuiltinTools.value(aRole); }
    // What "Load Image" runs after every successful load (the calibration tool resets its
    // objects). Set by the calibration role's wiring.
    void setAfterLoadReset(std::function<void()> aReset) { theAfterLoadReset = std::move(aReset); }

    // Large icons, the size of the filter library's pictures.
    static constexpr int kLargeIconSize = 35;

    // The program's name and version as the splash and the About dialog show it.
    static QString programVersion();
    // The splash text of a start-up step: the program and version, then aStep.
    static QString splashText(const QString& aStep);

    // The file dialog's filter for "Load Image" from the extension groups the components gave:
    // every extension under "All types", then each group in key order.
    static QString loadFilter(const QMap<QString, QStringList>& anExtensions);
    // The file dialog's filter for "Save Image": the groups of the formats that keep the image's
    // objects, calibration and filters (aSaveGroups), then the other formats of anExportGroups
    // under "Other formats" ("Images" when there are no such groups, as for a clip). Each group
    // lists its extensions as "Group (*.a *.b)".
    static QString saveFilter(const QMap<QString, QStringList>& aSaveGroups,
                              const QMap<QString, QStringList>& anExportGroups);

    // Loaders of the three plug-in folders (program folder + "Filters", "Manipulators",
    // "Plugins"); the constructor runs each once, in that order.
    void loadPluginFilterManipulators();
    void loadPluginCanvasManipulators();
    void loadPluginManipulators();

protected slots:
    void slotClose();
    void slotShowHistory();
    void slotPurgeHistory();
    void slotLoadMedia();
    void slotSaveMedia();
    void slotExportMedia();
    void slotPrintMedia();
    void slotMediaLoadedInKernel();
    void slotAbout();
    void slotHelp();
    void slotHelpClosed();
    void slotShowAll();
    void slotHideAll();
    void slotDeleteAll();

protected:
    void closeEvent(QCloseEvent* anEvent) override;
    void showEvent(QShowEvent* anEvent) override;

private:
    void showSplashMessage(const QString& aStep);
    void createActions();
    void createToolBars();
    void createDocks();
    void createMenus();
    void createImageView();
    void createBuiltinTools();
    void setViewButtonIcons();
    void connectActions();
    void applyBackground();
    // The stored geometry and dock layout, fitted to the screen; a first start's own layout.
    void placeWindow();
    // Moves and shrinks aWindow until it fits the available area of its screen, frame included.
    static void fitToScreen(QWidget* aWindow);
    // The available area of the screen at aPos, or of the primary screen when none is there.
    static QRect availableArea(const QPoint& aPos);
    void showBlankImage();
    // "Save Image" (the image with its objects and filters) and "Export Image" (what the view
    // shows): the file dialog, the overwrite question and the request to whichever component
    // writes the file.
    void saveMedia(bool anExport);
    // Save and Export are offered whenever the document holds an image.
    void updateSaveActions();
    // The view-tool walk shared by the "Manipulators" and "Plugins" folders.
    void loadViewToolPlugins(const QString& aFolder, const QString& aLoaderName);
    // The view buttons that only work with the tool of aRole.
    QList<QToolButton*> viewButtonsOf(SfToolRole aRole);

    static QString theProgramFolder;

    // Where the floating camera dock starts; a first start puts the window kWindowStartX from the
    // screen's left edge, right of it.
    static constexpr QRect kCameraDockStart{0, 76, 336, 504};
    static constexpr int kWindowStartX = 350;
    // The version the dock layout is stored and restored with.
    static constexpr int kLayoutVersion = 0;

    QSplashScreen* theSplash = nullptr; // owned until the first show
    bool theFirstStart = false;         // no layout was stored: the first start on this profile
    bool theShown = false;
    QProgressBar* theProgressBar = nullptr;
    QUndoStack* theUndoStack = nullptr;
    VnPhotoEditor* thePhotoEditor = nullptr;
    VnScEditor* theScEditor = nullptr;

    QAction* theLoadPhotoAction = nullptr;
    QAction* theSavePhotoAction = nullptr;
    QAction* thePrintAction = nullptr;
    QAction* theUndoAction = nullptr;
    QAction* theRedoAction = nullptr;
    QAction* theExportPhotoAction = nullptr;
    QAction* theFileExitAction = nullptr;
    QAction* theHelpHelpAction = nullptr;
    QAction* theHelpAboutAction = nullptr;
    QAction* theHelpWhats_thisAction = nullptr;
    QAction* theHistoryAction = nullptr;
    QAction* theShowAllAction = nullptr;
    QAction* theHideAllAction = nullptr;
    QAction* theDeleteAllAction = nullptr;

    QMenu* theFileMenu = nullptr;
    QMenu* theEditMenu = nullptr;
    QMenu* theViewMenu = nullptr;
    QMenu* theToolMenu = nullptr; // may be replaced by a plug-in through addFeatures
    QMenu* theHelpMenu = nullptr;

    QToolBar* theAnnotationToolBar = nullptr;
    QToolBar* theCalibrationToolBar = nullptr;

    QDockWidget* theCameraDock = nullptr;
    SfGuiDeviceControler* theControler = nullptr; // in the camera dock
    QDockWidget* theProcessingDock = nullptr;
    QDockWidget* theHistogramDock = nullptr;
    QDockWidget* theFiltersDock = nullptr;

    SfGuiFilterPipeCtrl* theFilterChainControl = nullptr;
    SfGuiFilterLib* theFilterLibrary = nullptr;
    QToolBox* theFilterChainEditor = nullptr;    // the control's editor
    QTreeWidget* theFilterLibraryList = nullptr; // the library's list

    QMap<SfToolRole, VnScManipulator*> theBuiltinTools;
    std::function<void()> theAfterLoadReset;

    VnGuiHistogram* theHistogram = nullptr;

    QDialog* theHistoryDialog = nullptr;
    QUndoView* theHistoryView = nullptr;
    SfGuiAbout* theAboutDialog = nullptr;
    // Deletes itself when it closes; slotHelpClosed forgets it first, the guard covers the rest.
    QPointer<SfGuiHelp> theHelpWindow;
};
