#pragma once

#include "QtwColor.h"
#include "TintaraEyedropper.h"
#include "VnScEditor.h"
#include "ui_VnGuiColorAdjustData.h"

#include <QPointer>
#include <QWidget>

class VnImageFilter;
class VnSFKernelData;

// The controls of a colour correction filter: lightness and saturation gamma lines, the colour
// balance line with the hue of its right end, automatic contrast, saturation and white balance, a
// reset, and an eyedropper that samples the image as it enters this filter.
//
// While the eyedropper is on, the pipeline runs only the filters in front of this one, the view's
// cursor is the eyedropper and the widget watches the view's viewport; the mode ends with the first
// release over the view, with the eye button, or with the widget.
class VnGuiColorAdjust : public QWidget, public Ui::VnGuiColorAdjustData
{
    Q_OBJECT

public:
    explicit VnGuiColorAdjust(QWidget* aParent = nullptr, const char* aName = nullptr,
                              Qt::WindowFlags aFlags = Qt::WindowFlags());
    ~VnGuiColorAdjust() override;

    // The image view the eyedropper watches.
    void setScEditor(VnScEditor* anEditor) { theScEditor = anEditor; }
    // Every control back to its default; with anEmitChange the change goes to the filter.
    void resetControls(bool anEmitChange);
    // This panel's own image filter in the pipeline, found by type and the index of the page the
    // panel sits on; null when it has none (not in the chain, or no page).
    VnImageFilter* ownImageFilter() const;

signals:
    void signalColorAdjust();

public slots:
    void slotResetAdjust();
    void slotSourceEyeToggled(bool anOn);

protected slots:
    void slotRightColorChanged(const QtwColor& aColor);
    void slotWBAdjust();

protected:
    bool eventFilter(QObject* anObject, QEvent* anEvent) override;

private:
    void startEyedropper();
    void endEyedropper();
    // Shows the hue of the image pixel under viewport position aPos on the colour balance line.
    void sampleAt(const QPointF& aPos);

    QPointer<VnScEditor> theScEditor;
    VnSFKernelData* theKernelData;
    TintaraEyedropper theEyedropper;
    bool theEyedropperOn = false;
};
