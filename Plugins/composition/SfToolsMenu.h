#pragma once

class QAction;
class QMainWindow;
class QMenu;

namespace SfToolsMenu {

// Adds anAction to the main window's "Tools" menu, making the menu first (the bar's fourth entry,
// or its last when it has fewer) when *aToolsMenu is still null. The menu is shared by every
// plug-in that adds to it.
void addAction(QMainWindow* aWindow, QMenu** aToolsMenu, QAction* anAction);

} // namespace SfToolsMenu
