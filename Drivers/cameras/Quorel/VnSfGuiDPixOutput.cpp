/*
 * A dialog that must get setPreviewImage before it is shown. setPreviewImage stores the sensor
 * size and model, fills the resolution box (recording what each entry stands for in
 * theResolutions) and the binning box, then selects entries from the camera's current format
 * (updateFromCamera) and draws the preview (slotPreparePreviewPixmap). Choosing in either box
 * redraws the preview. apply starts from the camera's current format, puts in the binning, size
 * and offsets taken from the boxes and the dragged rectangle, and sends the result to the camera.
 */
#include "VnSfGuiDPixOutput.h"

#include "DPixModels.h"
#include "DpcamApi.h"
#include "VnSfGuiDPixPreview.h"

#include <QPixmap>

#include <algorithm>

namespace {
// Dialog resolutions: what a resolution entry stands for.
enum DPixDialogResolution
{
    // Values stored in theResolutions for each resolution entry.
    DPixRes800x600 = 0,
    DPixRes1280x1024 = 1,
    DPixRes2048x1536 = 2,
    DPixRes2592x1920 = 3,
    DPixRes2592x1936 = 4
};
// Subsampling entries.
enum DPixSubsampling
{
    // Equal to the binning box's indexes; 4x4 exists only for two models.
    DPixNoSampling = 0,
    DPixSampling2x2 = 1,
    DPixSampling4x4 = 2
};
} // namespace

VnSfGuiDPixOutput::VnSfGuiDPixOutput(int aHandle, QWidget* aParent, const QString& aName, bool aModal,
                                     Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags), theHandle(aHandle)
{
    setupUi(this);
    if (!aName.isEmpty())
        setObjectName(aName);
    setModal(aModal);
    // Deleting the placeholder takes it out of its layout. The member is nulled so that it does
    // not point at freed memory, and the preview takes its grid cell, spanning two rows.
    delete thePlDummy;
    thePlDummy = nullptr;
    thePreview = new VnSfGuiDPixPreview(this);
    thePreview->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    thePreview->setMinimumSize(160, 120);
    thePreview->setScaledContents(true);
    theGlOutput->addWidget(thePreview, 0, 0, 2, 1);
    connect(thePbOk, &QPushButton::clicked, this, &VnSfGuiDPixOutput::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &VnSfGuiDPixOutput::reject);
    // activated fires only on a user choice, not on setCurrentIndex. updateFromCamera therefore
    // does not redraw on its own, and setPreviewImage calls slotPreparePreviewPixmap itself.
    connect(theCbResolution, &QComboBox::activated, this, &VnSfGuiDPixOutput::slotPreparePreviewPixmap);
    connect(theCbBinning, &QComboBox::activated, this, &VnSfGuiDPixOutput::slotPreparePreviewPixmap);
}

void VnSfGuiDPixOutput::setPreviewImage(const QImage& anImage, int aFullWidth, int aFullHeight, int aModel)
{
    theFullSize = QSize(aFullWidth, aFullHeight);
    theModel = aModel;
    theCbResolution->clear();
    theResolutions.clear();
    auto add = [this](const QString& aName, int aResolution) {
        // The key is recorded before the item is added, so it equals the new item's index: the
        // first add gives key 0.
        theResolutions.insert(theCbResolution->count(), aResolution);
        theCbResolution->addItem(aName);
    };
    // The three known models get one entry; any other model gets three.
    switch (aModel) {
    case DPixModels::Invenio5D:
        add(QStringLiteral("2592x1920"), DPixRes2592x1920);
        break;
    case DPixModels::Invenio5SII:
        add(QStringLiteral("2592x1936"), DPixRes2592x1936);
        break;
    case DPixModels::Invenio3SII:
        add(QStringLiteral("2048x1536"), DPixRes2048x1536);
        break;
    default:
        add(QStringLiteral("800x600"), DPixRes800x600);
        add(QStringLiteral("1280x1024"), DPixRes1280x1024);
        // A full width of 2592 makes the third entry 2592x1920 (code 3); any other width makes it
        // 2048x1536 (code 2).
        if (aFullWidth == 2592)
            add(QStringLiteral("2592x1920"), DPixRes2592x1920);
        else
            add(QStringLiteral("2048x1536"), DPixRes2048x1536);
        break;
    }
    thePreviewImage = anImage;
    theCbBinning->clear();
    theCbBinning->addItem(tr("No Sampling"));
    theCbBinning->addItem(QStringLiteral("2x2"));
    if (aModel == DPixModels::Invenio5SII || aModel == DPixModels::Invenio3SII)
        theCbBinning->addItem(QStringLiteral("4x4"));
    // The boxes are filled before they are selected, and the preview is drawn last.
    updateFromCamera();
    slotPreparePreviewPixmap();
}

void VnSfGuiDPixOutput::updateFromCamera()
{
    DpcamFrameFormat format{};
    float rate = 0.0f;
    DpcamGetFormat(theHandle, &format, &rate);
    // Maps the camera's width to a box position, with 2 when the width is unknown. On one-entry
    // models position 0 is their only entry, and 2592 or 2048 on any other model is the third
    // entry.
    int entry = 2;
    switch (format.width) {
    // 2560 is the width apply sets for a binned Invenio5SII.
    case 2560:
        entry = 0;
        break;
    case 2592:
        entry = theModel == DPixModels::Invenio5D || theModel == DPixModels::Invenio5SII ? 0 : 2;
        break;
    case 2048:
        entry = theModel == DPixModels::Invenio3SII ? 0 : 2;
        break;
    case 800:
        entry = 0;
        break;
    case 1280:
        entry = 1;
        break;
    default:
        break;
    }
    int sampling = DPixNoSampling;
    // Binning 3, which apply uses for 2x2 on the Invenio5D, reads back as 2x2.
    if (format.binningX == 2 || format.binningX == 3)
        sampling = DPixSampling2x2;
    else if (format.binningX == 4)
        sampling = DPixSampling4x4;
    // A format the boxes have no entry for (a model with one resolution) shows the last one.
    theCbResolution->setCurrentIndex(std::min(entry, theCbResolution->count() - 1));
    // A 4x4 binning on a model without that entry shows 2x2.
    theCbBinning->setCurrentIndex(std::min(sampling, theCbBinning->count() - 1));
    // These offsets place the rectangle on every redraw.
    theXOffset = format.xOffset;
    theYOffset = format.yOffset;
}

void VnSfGuiDPixOutput::slotPreparePreviewPixmap()
{
    const int entry = theCbResolution->currentIndex();
    const int resolution = resolutionOfEntry(entry);
    const int sampling = theCbBinning->currentIndex();
    // 2x2 halves the preview and 4x4 quarters it.
    const double scale = sampling == DPixSampling2x2 ? 0.5 : (sampling == DPixSampling4x4 ? 0.25 : 1.0);
    // Subsampling reads whole frames only.
    const bool wholeFrame =
        resolution == DPixRes2048x1536 || resolution == DPixRes2592x1920 || resolution == DPixRes2592x1936;
    // For example, 1280x1024 with 2x2 falls back to No Sampling. setCurrentIndex does not emit
    // activated, so this does not recurse.
    if (sampling != DPixNoSampling && !wholeFrame)
        theCbBinning->setCurrentIndex(DPixNoSampling);
    const bool subsampled = theCbBinning->currentIndex() != DPixNoSampling;

    // A subsampled field looks coarser: the picture is made smaller and stretched back.
    const QImage coarse =
        thePreviewImage.isNull()
            ? QImage()
            : thePreviewImage.scaled(int(160 * scale), int(120 * scale), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    thePreview->setPixmap(QPixmap::fromImage(coarse));

    // The max with 1 keeps the divisions below from dividing by zero, and from dividing by QSize's
    // -1 before a size is set.
    const int fullWidth = std::max(1, theFullSize.width());
    const int fullHeight = std::max(1, theFullSize.height());
    double r = 1.0;
    double s = 1.0;
    const bool ownRoiModel =
        theModel == DPixModels::Invenio5D || theModel == DPixModels::Invenio5SII || theModel == DPixModels::Invenio3SII;
    // The rectangle covers the ROI's share of the sensor. On a 2592x1920 sensor, 1280x1024 gives
    // int(160 * 0.494) = 79 by 64.
    if (!subsampled && entry == 1) {
        r = 1280.0 / fullWidth;
        s = 1024.0 / fullHeight;
    } else if (!subsampled && entry == 0 && !ownRoiModel) {
        r = 800.0 / fullWidth;
        s = 600.0 / fullHeight;
    }
    // Always from the offsets the camera had when the dialog opened.
    const QRect field(int(qint64(theXOffset) * 160 / fullWidth), int(qint64(theYOffset) * 120 / fullHeight),
                      int(160 * r), int(120 * s));
    thePreview->setRect(field);
}

int VnSfGuiDPixOutput::apply()
{
    DpcamFrameFormat format{};
    float rate = 0.0f;
    DpcamGetFormat(theHandle, &format, &rate);
    const int sampling = theCbBinning->currentIndex();
    int binning = 1;
    // 2x2 becomes binning 3 on the Invenio5D and 2 elsewhere.
    if (sampling == DPixSampling2x2)
        binning = theModel == DPixModels::Invenio5D ? 3 : 2;
    else if (sampling == DPixSampling4x4)
        binning = 4;
    format.binningX = format.binningY = quint16(binning);

    QSize size;
    // Goes by box position, not by theResolutions. Position 0 depends on the model, and a binned
    // Invenio5SII gets 2560x1920.
    switch (theCbResolution->currentIndex()) {
    case 1:
        size = QSize(1280, 1024);
        break;
    case 2:
        size = theFullSize.width() == 2592 ? QSize(2592, 1920) : QSize(2048, 1536);
        break;
    default:
        if (theModel == DPixModels::Invenio5D)
            size = QSize(2592, 1920);
        else if (theModel == DPixModels::Invenio5SII)
            size = binning == 1 ? QSize(2592, 1936) : QSize(2560, 1920);
        else if (theModel == DPixModels::Invenio3SII)
            size = QSize(2048, 1536);
        else
            size = QSize(800, 600);
        break;
    }
    format.width = size.width();
    format.height = size.height();
    // The rectangle's corner in sensor pixels, down to a multiple of 4.
    const QRect field = thePreview->getRect();
    // A rectangle at left 40 on a 2592-wide sensor gives 4 * int(2592 * 10 / 160) = 4 * 162 = 648.
    format.xOffset = 4 * int(theFullSize.width() * (field.left() / 4.0) / 160.0);
    format.yOffset = 4 * int(theFullSize.height() * (field.top() / 4.0) / 120.0);
    format.flagsX = format.flagsY = 0;
    // The other format fields keep the camera's values read above. The rate is passed as 30.0f,
    // and DpcamSetFormat's result is returned.
    return DpcamSetFormat(theHandle, &format, 30.0f);
}
