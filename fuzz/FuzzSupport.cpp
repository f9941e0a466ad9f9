#include "FuzzSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

namespace FuzzSupport {

void startApplication()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavrel-fuzz-XXXXXX"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, home.path().toLocal8Bit());
    static int argc = 1;
    static char name[] = "tavrel-fuzz";
    static char* argv[] = {name, nullptr};
    // Kept to the end of the process: the kernel's singletons hold widgets that must not outlive it.
    static QApplication* application = new QApplication(argc, argv);
    Q_UNUSED(application);
}

} // namespace FuzzSupport
