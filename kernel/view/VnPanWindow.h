#pragma once

#include <QFrame>
#include <QRect>

#include <memory>

class QPainter;
class VnImage;
class VnScEditor;

// The small overview that the image view shows in the top right corner of its viewport while the
// user pans with Control+Space and the mouse: a thumbnail of the main image, at most 160 x 160
// pixels, on which the part the view shows is lightened half-way towards white. It only displays.
// The view creates it, sizes it, refreshes it while panning and on resizes, and deletes it.
class VnPanWindow : public QFrame
{
    Q_OBJECT

public:
    VnPanWindow(VnScEditor* aView, const QString& aName, Qt::WindowFlags aFlags);
    ~VnPanWindow() override;

    // Rebuilds the picture from the kernel's main image and the view's visible part, and repaints.
    // The images keep the window size of the first refresh.
    void updatePanImage();

    // What is painted; null before the first refresh.
    const VnImage* getComposedImage() const { return theComposed.get(); }
    // The veiled (visible) part in thumbnail pixels at the last refresh: the whole thumbnail when
    // the visible part reached past its edge.
    QRect getVeilRect() const { return theVeilRect; }

protected:
    void paintEvent(QPaintEvent* anEvent) override;
    virtual void drawContents(QPainter* aPainter);

private:
    std::unique_ptr<VnImage> theThumbnail;
    std::unique_ptr<VnImage> theWhiteLayer;
    std::unique_ptr<VnImage> theVeilMask;
    std::unique_ptr<VnImage> theComposed;
    VnScEditor* theView;
    QRect theVeilRect;
};
