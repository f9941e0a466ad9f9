#pragma once

#include "VnKernelTypes.h"

#include <QColor>
#include <QFrame>
#include <QMetaObject>

#include <memory>

class QPainter;
class VnImage;

// The histogram dock's widget: the red, green and blue histograms of the frame the user sees, as
// three step curves on a logarithmic scale. With the plain preview it follows the kernel's main
// image (live frames and loaded media), with the segmented or overlay preview the processed image
// the pipeline delivers. It counts only while it is visible, since it counts on the GUI thread for
// every frame; a medium loaded in the plain preview is counted even while hidden, so that the dock
// shows it when opened during a still image.
//
// GUI thread only.
class VnGuiHistogram : public QFrame
{
    Q_OBJECT

public:
    // Heights per channel and the number of heights (red, green, blue blocks of 256 values).
    static constexpr int kValues = 256;
    static constexpr int kHeights = 3 * kValues;

    VnGuiHistogram(QWidget* aParent = nullptr, const char* aName = nullptr, Qt::WindowFlags aFlags = {});
    ~VnGuiHistogram() override;

    // The height of a count: its natural logarithm times 1000, truncated; 0 for counts 0 and 1.
    static unsigned int heightOf(unsigned int aCount);

    // Takes kHeights counts (red, green, blue blocks), stores their heights and repaints at once.
    void setHistogram(const unsigned int* aCounts);
    // Counts channels 2, 1 and 0 of anImage's region of interest as red, green and blue. An image
    // that is missing, holds no pixels or has fewer than three channels leaves the last histogram.
    void computeHistogram(VnImage* anImage);
    // The kHeights heights; null before the first histogram.
    const unsigned int* getHistogram() const { return theHistogram.get(); }
    unsigned int getMaximum() const { return theMaximum; }
    bool isProcessedMode() const { return theProcessedMode; }

signals:
    void signalLeftMarkerChangedX(int aX);
    void signalRightMarkerChangedX(int aX);
    void signalToVisible(bool aVisible);

public slots:
    void slotSetLeftMarkerX(int aX);
    void slotSetRightMarkerX(int aX);
    void slotSetValue(double aVal);
    void slotProcessedFrameReadyInKernel(Int64 aFrame);
    void slotFrameReadyInKernel(Int64 aFrame);
    void slotPreviewSettingsChangedInKernel(PreviewStyle aStyle, const QColor& aColor);
    void slotMediaLoadedInKernel();

protected:
    virtual void drawContents(QPainter* aPainter);
    void paintEvent(QPaintEvent* anEvent) override;
    void showEvent(QShowEvent* anEvent) override;
    void hideEvent(QHideEvent* anEvent) override;
    void changeEvent(QEvent* anEvent) override;

private:
    // Follows the frame signals of the current mode and counts the frame shown now.
    void followFrames();
    void stopFollowingFrames();
    void paletteChange();

    std::unique_ptr<unsigned int[]> theHistogram; // heights, allocated with the first histogram
    unsigned int theMaximum = 0;
    bool theProcessedMode = false;
    QColor theBackgroundColor;
    int theLeftMarkerX = 0;
    int theRightMarkerX = 0;
    double theValue = 0.0;
    // The frame signals followed while visible; empty while hidden.
    QMetaObject::Connection theFrameConnections[2];
};
