/*
 * Gives plug-ins one shared "Tools" menu, made on first use and placed in the main window's menu
 * bar.
 */
#include "SfToolsMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

void SfToolsMenu::addAction(QMainWindow* aWindow, QMenu** aToolsMenu, QAction* anAction)
{
    if (!*aToolsMenu) {
        auto* menu = new QMenu(QCoreApplication::translate("SfToolsMenu", "Tools"), aWindow);
        *aToolsMenu = menu;
        QMenuBar* bar = aWindow->menuBar();
        const QList<QAction*> places = bar->actions();
        // With more than three bar entries the menu goes before the fourth and so becomes the
        // fourth; otherwise a null position appends it last.
        bar->insertMenu(places.size() > 3 ? places.at(3) : nullptr, menu);
    }
    (*aToolsMenu)->addAction(anAction);
}
