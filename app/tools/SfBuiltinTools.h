#pragma once

#include <QString>

#include <functional>

class QObject;
class QToolBar;
class SfGuiMainWindow;
class VnScManipulator;

// The built-in view tools of the program, by the role each plays for the main window. The window
// creates them in this order (animation paths after a separator, as the last one), so the order
// is also the order of their buttons on the "Annotation tools" tool bar.
enum class SfToolRole
{
    Calibration,   // "Calibration tools" tool bar; its objects are reset after every load
    Pointer,       // made current after start-up; the mask tool falls back to it
    Zoom,          // the view buttons "+", "-", "Fit" and "1:1"
    Mask,          // the buttons "Show masks" and "Invert masks"
    Viewport,      // the button "Reset to default view"
    AnimationPaths // after the separator
};

// What the main window needs of one built-in tool.
//
// - create(toolBar, parent) builds the tool: toolBar is the "Calibration tools" tool bar for the
//   calibration role and the "Annotation tools" tool bar for every other; parent is the main window,
//   which owns the tool from then on. The tool puts its own button or widgets on the tool bar.
// - wire(window, tool), optional, runs once the window has handed the tool its undo stack and view
//   (and, for the pointer, made it current). It connects what is specific to the role:
//     zoom:         theTbShrink -> zoomOut(), theTbGrow -> zoomIn(), theTbFit -> zoomFit(),
//                   theTb11 -> zoom11() (the zoom's slot names run against their effect);
//     mask:         setPointerManipulator(window.builtinTool(SfToolRole::Pointer)), theTbMaskOn
//                   toggled -> slotShowMasks(bool), theTbMaskInv toggled -> slotInvertMasks(bool);
//     viewport:     theTbResetView clicked -> slotResetView();
//     calibration:  window.setAfterLoadReset(...) with slotResetObjectsPos().
//   The view buttons are public members of the window's form.
struct SfToolEntry
{
    std::function<VnScManipulator*(QToolBar* aToolBar, QObject* aParent)> create;
    std::function<void(SfGuiMainWindow& aWindow, VnScManipulator* aTool)> wire;
};

// The registration point of the built-in tools. Each tool adds one line for its role to
// registerBuiltinTools(); a role nobody registered is skipped by the window, which then disables
// the view buttons that belong to it. Tests put in tools of their own. GUI thread only.
class SfBuiltinTools
{
public:
    // Replaces the entry of aRole.
    static void set(SfToolRole aRole, const SfToolEntry& anEntry);
    static void clear(SfToolRole aRole);
    static void clearAll();
    // The entry of aRole; null when none is registered.
    static const SfToolEntry* find(SfToolRole aRole);
    // For messages and tests.
    static QString roleName(SfToolRole aRole);

    SfBuiltinTools() = delete;
};

// Registers every built-in tool of the program; main calls it before the main window is built.
void registerBuiltinTools();
