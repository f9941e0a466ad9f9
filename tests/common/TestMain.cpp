// Shared main of every test program: a headless application whose settings, data and
// working folders live in a temporary folder, so no test touches the user's files.
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* anAddress);
#endif

namespace {
// Events that threads post are handed over inside Qt's own (uninstrumented) queue; the posting
// side marks the hand-off (VnThreadHandOff::post) and every delivery is marked as received here,
// so ThreadSanitizer sees the order. Costs nothing in other builds.
class TestApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* aReceiver, QEvent* anEvent) override
    {
#if defined(__SANITIZE_THREAD__)
        __tsan_acquire(anEvent);
#endif
        return QApplication::notify(aReceiver, anEvent);
    }
};
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    TestSupport::setHome(home.path());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath("data").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath("cache").toLocal8Bit());
    QDir().mkpath(QDir(home.path()).filePath("work"));
    QDir::setCurrent(QDir(home.path()).filePath("work"));

    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
