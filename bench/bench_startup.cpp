// Start-up of Tavrel to its main window shown and idle, with every built plug-in loaded, beside a
// bare QApplication + QMainWindow start, each a whole process on the offscreen platform in the
// same run (bench_startup_child). Counters: the two times in milliseconds and their ratio.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Milliseconds from the start of the child to its end; -1 when it failed.
double timeStart(const QString& aMode, const QProcessEnvironment& anEnvironment)
{
    QProcess child;
    child.setProcessEnvironment(anEnvironment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer timer;
    timer.start();
    child.start(QStringLiteral(TAVREL_STARTUP_CHILD), {aMode});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

void BM_StartUp(benchmark::State& aState)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings, log and the single-instance socket of the runs stay in a folder of their own.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        const QString folder = QDir(home.path()).filePath(QLatin1String(name));
        QDir().mkpath(folder);
        environment.insert(QLatin1String(name), folder);
    }
    // One of each first, so that both find the libraries in the file cache.
    timeStart(QStringLiteral("tavrel"), environment);
    timeStart(QStringLiteral("bare"), environment);
    double tavrel = 0;
    double bare = 0;
    for (auto _ : aState) {
        const double t = timeStart(QStringLiteral("tavrel"), environment);
        const double b = timeStart(QStringLiteral("bare"), environment);
        if (t < 0 || b < 0) {
            aState.SkipWithError("a start failed");
            return;
        }
        tavrel += t;
        bare += b;
        aState.SetIterationTime((t + b) / 1000.0);
    }
    const double n = double(aState.iterations());
    aState.counters["tavrel_ms"] = tavrel / n;
    aState.counters["bare_ms"] = bare / n;
    aState.counters["ratio"] = tavrel / bare;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
