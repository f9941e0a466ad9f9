// Grabs Tavrel's main window playing a clip, with the animation graph docked below, for the README:
// Vidora loaded from a Plugins folder as the program finds it, a phase-contrast clip of a migrating
// cell recorded with the program's own AVI writer, an ellipse key-framed on the cell, and the graph
// of its position. Runs on a real X display (scripts/screenshot.sh runs it under xvfb-run).
// Usage: vidora_screenshot <picture.png> <libVidora.so>
#include "SfBuiltinTools.h"
#include "SfErrorLog.h"
#include "SfGuiMainWindow.h"
#include "VnAppError.h"
#include "VnAviWriter.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnMainWidget.h"
#include "VnPushSource.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScManipElipse.h"
#include "VnVideoCompressor.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>
#include <cstring>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 80;

// Where the migrating cell is at aFrame.
QPointF cellAt(int aFrame)
{
    const double t = double(aFrame) / (kFrames - 1);
    return QPointF(140 + 360 * t, 250 + 90 * std::sin(t * 5.0));
}

// A phase-contrast field: grey background, resting cells with bright halos, one cell crawling.
QImage paintField(int aFrame)
{
    QImage picture(kWidth, kHeight, QImage::Format_RGB888);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(picture.rect(), QColor(118, 122, 120));
    QRandomGenerator random(20261215);
    auto cell = [&painter](const QPointF& aCentre, double aRadius, double anAngle) {
        painter.save();
        painter.translate(aCentre);
        painter.rotate(anAngle);
        QRadialGradient halo(QPointF(), aRadius * 1.5);
        halo.setColorAt(0.6, QColor(200, 205, 200, 200));
        halo.setColorAt(1.0, QColor(118, 122, 120, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(QPointF(), aRadius * 1.5, aRadius * 1.1);
        painter.setBrush(QColor(70, 74, 72));
        painter.drawEllipse(QPointF(), aRadius, aRadius * 0.7);
        painter.setBrush(QColor(45, 48, 46));
        painter.drawEllipse(QPointF(aRadius * 0.15, 0), aRadius * 0.4, aRadius * 0.3);
        painter.restore();
    };
    for (int i = 0; i < 26; ++i) {
        const QPointF centre(random.bounded(kWidth), random.bounded(kHeight));
        const double radius = 10 + random.bounded(8.0);
        const double angle = random.bounded(180.0);
        // Resting cells sway a little.
        cell(centre + QPointF(std::sin(aFrame * 0.2 + i), std::cos(aFrame * 0.15 + i)), radius, angle);
    }
    cell(cellAt(aFrame), 22, 20.0 * std::sin(aFrame * 0.1));
    return picture;
}

// The clip, written by the program's recorder as MJPEG at 10 frames a second; empty on success.
QString writeClip(const QString& aPath)
{
    VnPushSource source;
    if (source.setFormat(kWidth, kHeight, 10.0, 24, 8) != 0)
        return QStringLiteral("format");
    VnAviWriter writer;
    VnAppError error;
    if (!writer.build(aPath, &source, VnVideoCompressor(QStringLiteral("MJPEG"), QStringLiteral("mjpeg")), error) ||
        !writer.run(error))
        return error.errMsg(true, true);
    const int row = VnPushSource::rowSize(kWidth, 24);
    for (int frame = 0; frame < kFrames; ++frame) {
        // Blue-green-red rows from the last to the first, as a camera pushes them.
        const QImage picture = paintField(frame).rgbSwapped();
        uchar* buffer = VnPushSource::allocBuffer(row * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(buffer + qsizetype(kHeight - 1 - y) * row, picture.constScanLine(y), size_t(kWidth) * 3);
        if (!source.waitForRoom(10000) || source.pushFrame(buffer, source.frameSize()) != VnPushSource::Accepted)
            return QStringLiteral("push");
    }
    return writer.stop(error) ? QString() : error.errMsg(true, true);
}

} // namespace

int main(int argc, char** argv)
{
    errorLogLock();
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QDir(home.path()).mkpath(QStringLiteral("Plugins"));
    if (!QFile::link(QString::fromLocal8Bit(argv[2]), home.filePath(QStringLiteral("Plugins/libVidora.so"))))
        return 3;
    SfGuiMainWindow::setProgramFolder(home.path());
    registerBuiltinTools();

    const QString clip = home.filePath(QStringLiteral("migrating cell 20x.avi"));
    const QString written = writeClip(clip);
    if (!written.isEmpty()) {
        qWarning("%s", qPrintable(written));
        return 4;
    }

    // Kept to the end of the process, as the program keeps its window.
    SfGuiMainWindow& window = *new SfGuiMainWindow(nullptr);
    VnMainWidget::set(&window);
    window.setGeometry(40, 40, 1280, 1160);
    window.getCameraDock()->setFloating(false);
    // The ellipse tool's button joins the others; its objects are graphed.
    auto* ellipses = new VnScManipElipse(&window);
    ellipses->initManipulator(window.getAnnotationToolBar());
    ellipses->setUndoStack(window.getUndoStack());
    ellipses->setScEditor(window.getScEditor());
    VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    window.show();
    QTest::qWait(200);

    bool handled = false;
    VnAppError error;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(clip, true, handled, error);
    if (!handled || error.isError())
        return 1;
    window.setWindowTitle(QStringLiteral("Tavrel [") + QFileInfo(clip).fileName() + QLatin1Char(']'));
    window.getUndoStack()->clear();
    QTest::qWait(500);

    // An ellipse key-framed on the crawling cell every ten frames.
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const int type = VnScManipElipse::EllipseObjectType;
    const VnKernelObjectDataDescr* d = kd->getDataDescriptor(type);
    VnParamKeyframeVector values = d->createKeyframeVector();
    d->setValue(values, "vis", true);
    d->setValue(values, "col", QColor(255, 200, 0));
    d->setValue(values, "dispv", QString());
    d->setValue(values, "pos", cellAt(0).toPoint());
    d->setValue(values, "ep", QPoint(34, 12));
    d->setValue(values, "h", 52.0);
    d->setValue(values, "sh", 0);
    QUndoStack* stack = window.getUndoStack();
    stack->push(new CmdCreateObject(type, 1, new VnKernelObjectData(values, d->getKeyframeTypes(), 0)));
    stack->push(new CmdSwitchAnimation(type, 1, true));
    for (int frame = 0; frame < kFrames; frame += 10) {
        VnParamKeyframeVector key = d->createKeyframeVector();
        d->setKeyframe(key, "pos", frame, cellAt(frame).toPoint());
        stack->push(new CmdChangeObject(type, 1, key, false));
    }
    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("theTabPlots"))) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QStringLiteral("Position"))
                tabs->setCurrentIndex(i);
        }
    }

    // The graph gets the room a user would drag it to, then the clip is grabbed while it plays.
    if (auto* graph = window.findChild<QDockWidget*>(QStringLiteral("Animation graph"))) {
        graph->show();
        window.resizeDocks({graph}, {380}, Qt::Vertical);
        QTest::qWait(300);
        if (auto* fit = graph->findChild<QToolButton*>(QStringLiteral("theTbSizeFit")))
            fit->click();
    }
    if (auto* play = window.findChild<QToolButton*>(QStringLiteral("theTBPlay")))
        play->click();
    QTest::qWait(3500);

    QPixmap shot = window.screen()->grabWindow(0, window.frameGeometry().x(), window.frameGeometry().y(),
                                               window.frameGeometry().width(), window.frameGeometry().height());
    if (shot.isNull())
        shot = window.grab();
    return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
