#pragma once

#include "ui_VnSfGuiDPixOutputData.h"

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QSize>

class VnSfGuiDPixPreview;

// The DeltaPix "Output settings" dialog: the visible-field resolution and the subsampling of the
// camera, and for the region-of-interest resolutions where the field lies, dragged as a red
// rectangle over a 160 x 120 picture of the whole sensor. OK writes the frame format to the camera
// (apply); the driver then takes its resolution code from what the camera reports.
//
// Two numbers name a resolution here: the entry, the position in the resolution box, and the
// dialog resolution, what that entry stands for (0 800x600, 1 1280x1024, 2 2048x1536,
// 3 2592x1920, 4 2592x1936), which decides whether subsampling is allowed.
class VnSfGuiDPixOutput : public QDialog, public Ui_VnSfGuiDPixOutputData
{
    Q_OBJECT

public:
    VnSfGuiDPixOutput(int aHandle, QWidget* aParent = nullptr, const QString& aName = QString(), bool aModal = true,
                      Qt::WindowFlags aFlags = Qt::WindowFlags());

    // The picture of the whole sensor (aFullWidth x aFullHeight) and the camera's model: fills the
    // two boxes, shows the camera's format.
    void setPreviewImage(const QImage& anImage, int aFullWidth, int aFullHeight, int aModel);
    // The boxes and the field's offsets from the camera's format.
    void updateFromCamera();
    // The chosen format to the camera; the camera's answer.
    int apply();

    VnSfGuiDPixPreview* preview() const { return thePreview; }
    // The dialog resolution of a resolution entry (-1 for none).
    int resolutionOfEntry(int anEntry) const { return theResolutions.value(anEntry, -1); }

public slots:
    void slotPreparePreviewPixmap();

private:
    QMap<int, int> theResolutions; // resolution entry -> dialog resolution
    int theHandle;
    int theModel = -1;
    QImage thePreviewImage;
    VnSfGuiDPixPreview* thePreview;
    int theXOffset = 0;
    int theYOffset = 0;
    QSize theFullSize;
};
