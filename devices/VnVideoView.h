#pragma once

#include <QImage>
#include <QWidget>

// The widget in which the video preview shows the latest frame of its device, scaled to the
// widget. Lives on the GUI thread; frames reach it only through the preview.
class VnVideoView : public QWidget
{
    Q_OBJECT

public:
    explicit VnVideoView(QWidget* aParent);

    void setFrame(const QImage& aFrame);
    const QImage& getFrame() const { return theFrame; }

protected:
    void paintEvent(QPaintEvent* anEvent) override;

private:
    QImage theFrame;
};
