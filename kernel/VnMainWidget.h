#pragma once

class QWidget;

// The application's main widget, which the main program registers once its main window exists.
// Kernel code and plug-ins that must reach the main window (its title, a parent for a dialog) ask
// here; before the program registers it, and after it is destroyed, there is none.
// GUI thread only.
class VnMainWidget
{
public:
    // Not owned; the registry forgets the widget when it is destroyed. Null clears the registry.
    static void set(QWidget* aWidget);
    static QWidget* get();

    VnMainWidget() = delete;
};
