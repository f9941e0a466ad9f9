// Grabs Tavrel's main window for the README: the window as the program builds it, with a stained
// tissue section it paints itself opened through "Load Image"'s own request, on a real X display
// (scripts/screenshot.sh runs it under xvfb-run). Usage: tavrel_screenshot <picture.png>
#include "SfBuiltinTools.h"
#include "SfErrorLog.h"
#include "SfGuiMainWindow.h"
#include "VnAppError.h"
#include "VnMainWidget.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

namespace {

// A haematoxylin and eosin stained section: pink stroma, purple cells with darker nuclei.
QImage paintSection(const QSize& aSize)
{
    // The painter draws into this image until it goes out of scope at the return.
    QImage picture(aSize, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(picture.rect(), QColor(240, 200, 215));
    // A fixed seed makes every run paint the same section.
    QRandomGenerator random(20261214);
    for (int i = 0; i < 400; ++i) {
        const QPointF centre(random.bounded(aSize.width()), random.bounded(aSize.height()));
        const double radius = 6 + random.bounded(10.0);
        // The gradient fades from translucent pink to a fully transparent copy of the background,
        // so fibres blend without edges.
        QRadialGradient fibre(centre, radius * 4);
        fibre.setColorAt(0, QColor(225, 150, 180, 120));
        fibre.setColorAt(1, QColor(240, 200, 215, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fibre);
        painter.drawEllipse(centre, radius * 4, radius * 2.5);
    }
    for (int i = 0; i < 260; ++i) {
        const QPointF centre(random.bounded(aSize.width()), random.bounded(aSize.height()));
        const double rx = 10 + random.bounded(9.0);
        const double ry = rx * (0.6 + random.bounded(0.4));
        // save and restore keep each cell's translation and rotation from piling onto the next
        // cell.
        painter.save();
        painter.translate(centre);
        painter.rotate(random.bounded(180.0));
        painter.setPen(QPen(QColor(150, 80, 150), 1.2));
        painter.setBrush(QColor(205, 140, 200));
        painter.drawEllipse(QPointF(), rx, ry);
        QRadialGradient nucleus(QPointF(), rx * 0.5);
        nucleus.setColorAt(0, QColor(70, 30, 110));
        nucleus.setColorAt(1, QColor(110, 60, 150));
        painter.setPen(Qt::NoPen);
        painter.setBrush(nucleus);
        // The nucleus sits slightly off centre and covers about half of the cell's axes.
        painter.drawEllipse(QPointF(rx * 0.1, 0), rx * 0.45, ry * 0.5);
        painter.restore();
    }
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    errorLogLock();
    QApplication app(argc, argv);
    // Without an output path it exits with 2, before any window is built.
    if (argc < 2)
        return 2;
    // The configuration and data folders point inside a temporary folder, which is removed when
    // home goes out of scope, so the user's own settings are neither read nor written.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    registerBuiltinTools();

    SfGuiMainWindow window(nullptr);
    VnMainWidget::set(&window);
    window.setGeometry(40, 40, 1280, 800);
    window.getCameraDock()->setFloating(false);
    window.show();
    // Lets the event loop lay out and paint the window before the load.
    QTest::qWait(200);

    // Opened the way "Load Image" opens a file.
    const QString path = home.filePath(QStringLiteral("HE section 20x.png"));
    // The extension makes QImage save the picture as PNG.
    paintSection(QSize(1600, 1200)).save(path);
    bool handled = false;
    VnAppError error;
    // Both handled and error are written by the receivers; the program exits with 1 if the load
    // was not taken up or it failed.
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(path, true, handled, error);
    if (!handled || error.isError())
        return 1;
    window.setWindowTitle(QStringLiteral("Tavrel [") + QFileInfo(path).fileName() + QLatin1Char(']'));
    // Leaves the undo stack empty after the load.
    window.getUndoStack()->clear();
    QTest::qWait(500);

    // Grabs the window's frame rectangle from the screen, decorations included.
    QPixmap shot = window.screen()->grabWindow(0, window.frameGeometry().x(), window.frameGeometry().y(),
                                               window.frameGeometry().width(), window.frameGeometry().height());
    // Falls back to rendering the widget itself when the screen grab yields nothing.
    if (shot.isNull())
        shot = window.grab();
    return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
