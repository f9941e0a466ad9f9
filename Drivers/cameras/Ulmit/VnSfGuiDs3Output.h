#pragma once

#include "ui_VnSfGuiDs3OutputData.h"

#include <QDialog>
#include <QImage>

class VnDs3Device;
class VnSfGuiDs3Preview;

// The DS-U3 "Output settings" dialog: the camera's output format (resolution, binning or region
// of interest, scaling), where the half-size region lies (dragged on a picture of the whole
// sensor), 8 or 16 bits per sample for pictures with tone mapping, and the recording interval or
// frame rate. The three format boxes always show a combination the camera offers. OK writes the
// choices to the camera and the driver's record (apply); Cancel changes nothing.
class VnSfGuiDs3Output : public QDialog, public Ui_VnSfGuiDs3OutputData
{
    Q_OBJECT

public:
    VnSfGuiDs3Output(VnDs3Device* aDriver, QWidget* aParent = nullptr);

    // Fills the choices from the driver, shows the camera's settings and the picture (160 x 120,
    // may be null).
    void setPreviewImage(const QImage& anImage);
    // The format boxes, bit depth, tone mapping, region and interval as the camera and the record
    // have them now.
    void updateFromCamera();
    // The picture at the chosen resolution and the rectangle of the region.
    void updatePreview();
    // Writes the choices to the camera and the record.
    void apply();

    VnSfGuiDs3Preview* preview() const { return thePreview; }

private slots:
    void slotResChanged(int aPosition);
    void slotSizeChanged(int aPosition);
    void slotScaleChanged(int aPosition);
    void slotIntervalChanged(int aMs);
    void slotFpsChanged(int aFps);

private:
    enum Part
    {
        ResolutionPart,
        SizingPart,
        ScalingPart
    };
    // The chosen format; when the camera does not offer it, the first format with the part just
    // chosen sets the other two boxes.
    void formatChanged(Part aChanged);
    int cameraType() const;

    QImage thePreviewImage;
    VnSfGuiDs3Preview* thePreview;
    VnDs3Device* theDriver;
    int theRoiLeft = 0;
    int theRoiTop = 0;
};
