#include "VnGuiHistogram.h"

#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

VnGuiHistogram::VnGuiHistogram(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags) : QFrame(aParent, aFlags)
{
    if (aName)
        setObjectName(QLatin1String(aName));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setMinimumWidth(260);
    setMinimumHeight(104);
    setMaximumHeight(250);
    setAutoFillBackground(true);
    paletteChange();

    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    connect(center, &VnSFSignalCenter::signalPreviewSettingsChanged, this,
            &VnGuiHistogram::slotPreviewSettingsChangedInKernel);
    connect(center, &VnSFSignalCenter::signalMediaLoaded, this, &VnGuiHistogram::slotMediaLoadedInKernel);
}

VnGuiHistogram::~VnGuiHistogram() = default;

unsigned int VnGuiHistogram::heightOf(unsigned int aCount)
{
    return aCount < 2 ? 0u : static_cast<unsigned int>(std::log(double(aCount)) * 1000.0);
}

// --- counting ------------------------------------------------------------------------------------

void VnGuiHistogram::setHistogram(const unsigned int* aCounts)
{
    if (!theHistogram)
        theHistogram = std::make_unique<unsigned int[]>(kHeights);
    theMaximum = 0;
    for (int i = 0; i < kHeights; ++i) {
        theHistogram[i] = heightOf(aCounts[i]);
        theMaximum = std::max(theMaximum, theHistogram[i]);
    }
    repaint();
}

void VnGuiHistogram::computeHistogram(VnImage* anImage)
{
    // A grey or two-channel image has no red, green and blue to count; the last histogram stays
    // rather than curves of channels that are not there.
    if (!anImage || anImage->isNull() || anImage->getRoiSize().isEmpty() || anImage->getChannelNum() < 3)
        return;
    // One pass over the frame, counting its three channels together: this runs on the GUI thread
    // for every frame shown, and copying each channel out to count it apart took twice as long.
    unsigned int counts[kHeights] = {};
    // Document images hold blue, green, red: channel 2 is the red block.
    unsigned int* red = counts;
    unsigned int* green = counts + kValues;
    unsigned int* blue = counts + 2 * kValues;
    const QRect roi = anImage->getQRoi();
    const int channels = anImage->getChannelNum();
    for (int y = roi.top(); y <= roi.bottom(); ++y) {
        const uchar* p = anImage->getData() + qsizetype(y) * anImage->getStep() + qsizetype(roi.left()) * channels;
        for (int x = 0; x < roi.width(); ++x, p += channels) {
            ++blue[p[0]];
            ++green[p[1]];
            ++red[p[2]];
        }
    }
    setHistogram(counts);
}

// --- following the frames ------------------------------------------------------------------------

void VnGuiHistogram::followFrames()
{
    stopFollowingFrames();
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    if (theProcessedMode) {
        theFrameConnections[0] = connect(center, &VnSFSignalCenter::signalProcessedFrameReady, this,
                                         &VnGuiHistogram::slotProcessedFrameReadyInKernel);
        slotProcessedFrameReadyInKernel(kernel->getCurrentFrame());
    } else {
        theFrameConnections[0] =
            connect(center, &VnSFSignalCenter::signalFrameReadyPlayout, this, &VnGuiHistogram::slotFrameReadyInKernel);
        theFrameConnections[1] =
            connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnGuiHistogram::slotFrameReadyInKernel);
        slotFrameReadyInKernel(kernel->getCurrentFrame());
    }
}

void VnGuiHistogram::stopFollowingFrames()
{
    for (QMetaObject::Connection& connection : theFrameConnections) {
        disconnect(connection);
        connection = QMetaObject::Connection();
    }
}

void VnGuiHistogram::showEvent(QShowEvent* anEvent)
{
    QFrame::showEvent(anEvent);
    followFrames();
    emit signalToVisible(true);
}

void VnGuiHistogram::hideEvent(QHideEvent* anEvent)
{
    QFrame::hideEvent(anEvent);
    emit signalToVisible(false);
    stopFollowingFrames();
}

void VnGuiHistogram::slotPreviewSettingsChangedInKernel(PreviewStyle aStyle, const QColor& aColor)
{
    Q_UNUSED(aColor);
    theProcessedMode = aStyle != PreviewPlain;
    // While hidden only the mode changes; the next show follows the new mode's frames.
    if (isVisible())
        followFrames();
}

void VnGuiHistogram::slotFrameReadyInKernel(Int64 aFrame)
{
    Q_UNUSED(aFrame);
    computeHistogram(VnSFKernelData::getInstance()->getImage());
}

void VnGuiHistogram::slotProcessedFrameReadyInKernel(Int64 aFrame)
{
    Q_UNUSED(aFrame);
    VnImage* segmented = VnSFKernelData::getInstance()->getImageSegmented();
    if (segmented && !segmented->isNull())
        computeHistogram(segmented);
}

void VnGuiHistogram::slotMediaLoadedInKernel()
{
    if (VnSFKernelData::getInstance()->getPreviewStyle() == PreviewPlain)
        computeHistogram(VnSFKernelData::getInstance()->getImage());
}

// Nothing is drawn from the markers and the value; they are kept for whoever sets them.
void VnGuiHistogram::slotSetLeftMarkerX(int aX)
{
    theLeftMarkerX = aX;
    repaint();
}

void VnGuiHistogram::slotSetRightMarkerX(int aX)
{
    theRightMarkerX = aX;
    repaint();
}

void VnGuiHistogram::slotSetValue(double aVal)
{
    theValue = aVal;
}

// --- drawing -------------------------------------------------------------------------------------

void VnGuiHistogram::changeEvent(QEvent* anEvent)
{
    QFrame::changeEvent(anEvent);
    if (anEvent->type() == QEvent::PaletteChange || anEvent->type() == QEvent::ApplicationPaletteChange)
        paletteChange();
}

void VnGuiHistogram::paletteChange()
{
    theBackgroundColor = QApplication::palette().color(QPalette::Active, QPalette::Light);
    // Setting the colour sends another palette change; an unchanged colour ends it there.
    if (palette().color(QPalette::Window) == theBackgroundColor)
        return;
    QPalette own = palette();
    own.setColor(QPalette::Window, theBackgroundColor);
    setPalette(own);
}

void VnGuiHistogram::paintEvent(QPaintEvent* anEvent)
{
    QFrame::paintEvent(anEvent);
    QPainter painter(this);
    drawContents(&painter);
}

void VnGuiHistogram::drawContents(QPainter* aPainter)
{
    if (!theHistogram)
        return;
    const QRect r = contentsRect();
    const int width = r.right() - r.left() + 1;
    const int height = r.bottom() - r.top() + 1;
    const double step = width / double(kValues);
    double scale = 1.0;
    if (theMaximum != 0 && theMaximum > unsigned(std::max(height, 0)))
        scale = height / double(theMaximum);
    const auto yOf = [&](unsigned int aHeight) { return int((r.bottom() + 1) - aHeight * scale); };

    static const char* const colours[3] = {"red", "green", "blue"};
    for (int block = 0; block < 3; ++block) {
        const unsigned int* heights = theHistogram.get() + block * kValues;
        aPainter->setPen(QPen(QColor(QLatin1String(colours[block])), 1));
        // Each value is a flat run as wide as its share of the width, then a one-pixel rise or
        // fall to the next; narrower than 256 pixels, values whose share stays below a pixel are
        // skipped.
        int x = r.left();
        int y = yOf(heights[0]);
        double acc = step;
        for (int i = 1; i < kValues; ++i) {
            const int n = int(acc) - 1;
            if (n > 0) {
                aPainter->drawLine(x, y, x + n, y);
                x += n;
                acc -= n;
            }
            if (acc >= 1.0) {
                const int w = int(acc);
                const int next = yOf(heights[i]);
                aPainter->drawLine(x, y, x + w, next);
                x += w;
                acc -= w;
                y = next;
            }
            acc += step;
        }
    }
}
