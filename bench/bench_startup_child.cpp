// One start for bench_startup, in a process of its own. "tavrel": Tavrel's own start (no splash,
// every plug-in beside the program) until the main window is shown and the event loop idle; "bare":
// a QApplication and an empty QMainWindow to the same point. Both exit at once from there.
#include "QtwSingleApplication.h"
#include "SfBuiltinTools.h"
#include "SfErrorLog.h"
#include "SfGuiMainWindow.h"
#include "SfStartup.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstring>

namespace {
// Quits as soon as everything that was pending when the window came up has run.
void quitWhenIdle()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "bare") == 0) {
        QApplication app(argc, argv);
        QMainWindow window;
        window.show();
        quitWhenIdle();
        return app.exec();
    }
    errorLogLock();
    QtwSingleApplication app(SfStartup::IDENTITY, argc, argv);
    registerBuiltinTools();
    SfGuiMainWindow::setProgramFolder(QStringLiteral(TAVREL_PROGRAM_FOLDER));
    SfStartup startup;
    return startup.run(app.peer(), {QStringLiteral("-ns")}, [](SfGuiMainWindow&) {
        quitWhenIdle();
        return QApplication::exec();
    });
}
