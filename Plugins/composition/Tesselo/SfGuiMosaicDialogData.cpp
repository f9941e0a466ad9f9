/*
 * Builds the mosaic dialog's widgets on a dialog passed in, using two columns. The left column
 * holds the preview label and its progress bar, the overlap spin box, three checkable groups (grid
 * order, crop, resize) and the Prepare/OK/Cancel buttons. The right column holds the list controls
 * and the image list. setupUi creates and lays out every widget, then calls retranslateUi to fill
 * in all the texts, and finally wires OK and Cancel. retranslateUi dereferences every widget
 * pointer, so it may only run after setupUi has created them.
 */
#include "SfGuiMosaicDialogData.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Creates a named spin box owned by aParent. The range is set before the value because setValue
// clamps to the current range. With the default 0 to 99 range, the resize box's 100 would become
// 99 if the order were reversed. The " %" suffix is added only for percentage boxes.
QSpinBox* mosaicFormSpin(QWidget* aParent, const char* aName, int aMinimum, int aMaximum, int aValue, bool aPercent)
{
    auto* box = new QSpinBox(aParent);
    box->setObjectName(QString::fromLatin1(aName));
    box->setRange(aMinimum, aMaximum);
    box->setValue(aValue);
    if (aPercent)
        box->setSuffix(QStringLiteral(" %"));
    return box;
}

// Each label's text stays empty until retranslateUi sets it; only the object name is given here.
QLabel* mosaicFormLabel(QWidget* aParent, const char* aName)
{
    auto* label = new QLabel(aParent);
    label->setObjectName(QString::fromLatin1(aName));
    return label;
}

} // namespace

void Ui_SfGuiMosaicDialogData::setupUi(QDialog* aDialog)
{
    // An object name the caller already set is kept; the form's own name is used only when the
    // dialog has none.
    if (aDialog->objectName().isEmpty())
        aDialog->setObjectName(QStringLiteral("SfGuiMosaicDialogData"));
    auto* columns = new QHBoxLayout(aDialog);
    auto* left = new QVBoxLayout();
    auto* right = new QVBoxLayout();
    columns->addLayout(left);
    // Only the right column gets stretch factor 1, so extra width goes to the image list while the
    // left column keeps its natural width.
    columns->addLayout(right, 1);

    thePlPreview = mosaicFormLabel(aDialog, "thePlPreview");
    // With scaled contents the shown pixmap is stretched to the label's size, which is at least
    // 320 x 240.
    thePlPreview->setMinimumSize(320, 240);
    thePlPreview->setScaledContents(true);
    left->addWidget(thePlPreview);
    thePbarPreview = new QProgressBar(aDialog);
    thePbarPreview->setObjectName(QStringLiteral("thePbarPreview"));
    thePbarPreview->setAlignment(Qt::AlignCenter);
    thePbarPreview->setValue(0);
    left->addWidget(thePbarPreview);
    theChBPreviewMosaic = new QCheckBox(aDialog);
    theChBPreviewMosaic->setObjectName(QStringLiteral("theChBPreviewMosaic"));
    theChBPreviewMosaic->setChecked(true);
    left->addWidget(theChBPreviewMosaic);

    auto* overlap = new QHBoxLayout();
    theOverlapLabel = mosaicFormLabel(aDialog, "theOverlapLabel");
    // The overlap runs from 1 to 49 percent and starts at 10.
    theOverlapSB = mosaicFormSpin(aDialog, "theOverlapSB", 1, 49, 10, true);
    overlap->addWidget(theOverlapLabel);
    overlap->addWidget(theOverlapSB);
    left->addLayout(overlap);

    theOrderGB = new QGroupBox(aDialog);
    theOrderGB->setObjectName(QStringLiteral("theOrderGB"));
    theOrderGB->setCheckable(true);
    // A checkable group box that starts unchecked disables its children. The columns, rows and
    // scan buttons therefore stay inactive until the user ticks the group.
    theOrderGB->setChecked(false);
    auto* order = new QGridLayout(theOrderGB);
    theColumnsLabel = mosaicFormLabel(theOrderGB, "theColumnsLabel");
    // A columns or rows count of 0 is the starting value and lies inside the allowed range of 0 to
    // 99.
    theColumnsSB = mosaicFormSpin(theOrderGB, "theColumnsSB", 0, 99, 0, false);
    theRowsLabel = mosaicFormLabel(theOrderGB, "theRowsLabel");
    theRowsSB = mosaicFormSpin(theOrderGB, "theRowsSB", 0, 99, 0, false);
    theZScanRB = new QRadioButton(theOrderGB);
    theZScanRB->setObjectName(QStringLiteral("theZScanRB"));
    theZScanRB->setChecked(true);
    theSScanRB = new QRadioButton(theOrderGB);
    theSScanRB->setObjectName(QStringLiteral("theSScanRB"));
    // The button group is owned by the dialog rather than the group box. It makes Z-scan and
    // S-scan mutually exclusive, with Z-scan checked at the start.
    theScanGroup = new QButtonGroup(aDialog);
    theScanGroup->addButton(theZScanRB);
    theScanGroup->addButton(theSScanRB);
    order->addWidget(theColumnsLabel, 0, 0);
    order->addWidget(theColumnsSB, 0, 1);
    order->addWidget(theZScanRB, 0, 2);
    order->addWidget(theRowsLabel, 1, 0);
    order->addWidget(theRowsSB, 1, 1);
    order->addWidget(theSScanRB, 1, 2);
    left->addWidget(theOrderGB);

    theCropGB = new QGroupBox(aDialog);
    theCropGB->setObjectName(QStringLiteral("theCropGB"));
    theCropGB->setCheckable(true);
    theCropGB->setChecked(false);
    auto* crop = new QGridLayout(theCropGB);
    theUpperLeftLabel = mosaicFormLabel(theCropGB, "theUpperLeftLabel");
    theULXLabel = mosaicFormLabel(theCropGB, "theULXLabel");
    // Each crop corner coordinate is a percentage from 0 to 49, and all four start at 0.
    theULXSB = mosaicFormSpin(theCropGB, "theULXSB", 0, 49, 0, true);
    theULYLabel = mosaicFormLabel(theCropGB, "theULYLabel");
    theULYSB = mosaicFormSpin(theCropGB, "theULYSB", 0, 49, 0, true);
    theBottomRightLabel = mosaicFormLabel(theCropGB, "theBottomRightLabel");
    theBRXLabel = mosaicFormLabel(theCropGB, "theBRXLabel");
    theBRXSB = mosaicFormSpin(theCropGB, "theBRXSB", 0, 49, 0, true);
    theBRYLabel = mosaicFormLabel(theCropGB, "theBRYLabel");
    theBRYSB = mosaicFormSpin(theCropGB, "theBRYSB", 0, 49, 0, true);
    // The two corner headings span all four grid columns, above their X/Y label and spin box
    // pairs.
    crop->addWidget(theUpperLeftLabel, 0, 0, 1, 4);
    crop->addWidget(theULXLabel, 1, 0);
    crop->addWidget(theULXSB, 1, 1);
    crop->addWidget(theULYLabel, 1, 2);
    crop->addWidget(theULYSB, 1, 3);
    crop->addWidget(theBottomRightLabel, 2, 0, 1, 4);
    crop->addWidget(theBRXLabel, 3, 0);
    crop->addWidget(theBRXSB, 3, 1);
    crop->addWidget(theBRYLabel, 3, 2);
    crop->addWidget(theBRYSB, 3, 3);
    left->addWidget(theCropGB);

    theResizeGB = new QGroupBox(aDialog);
    theResizeGB->setObjectName(QStringLiteral("theResizeGB"));
    theResizeGB->setCheckable(true);
    theResizeGB->setChecked(false);
    auto* resize = new QGridLayout(theResizeGB);
    theScaleLabel = mosaicFormLabel(theResizeGB, "theScaleLabel");
    // The scale runs from 1 to 100 percent and starts at 100, so an untouched resize leaves the
    // size unchanged.
    theResizeSB = mosaicFormSpin(theResizeGB, "theResizeSB", 1, 100, 100, true);
    theSizeLabel = mosaicFormLabel(theResizeGB, "theSizeLabel");
    theResizeLB = mosaicFormLabel(theResizeGB, "theResizeLB");
    resize->addWidget(theScaleLabel, 0, 0);
    resize->addWidget(theResizeSB, 0, 1);
    resize->addWidget(theSizeLabel, 1, 0);
    resize->addWidget(theResizeLB, 1, 1);
    left->addWidget(theResizeGB);

    auto* buttons = new QHBoxLayout();
    thePreparePB = new QPushButton(aDialog);
    thePreparePB->setObjectName(QStringLiteral("thePreparePB"));
    thePreparePB->setDefault(true);
    thePbOk = new QPushButton(aDialog);
    thePbOk->setObjectName(QStringLiteral("thePbOk"));
    thePbOk->setDefault(true);
    thePbCancel = new QPushButton(aDialog);
    thePbCancel->setObjectName(QStringLiteral("thePbCancel"));
    buttons->addWidget(thePreparePB);
    buttons->addWidget(thePbOk);
    buttons->addWidget(thePbCancel);
    left->addLayout(buttons);
    // The trailing stretch keeps the left column's widgets packed at the top when the dialog grows
    // taller.
    left->addStretch();

    theTlListName = mosaicFormLabel(aDialog, "theTlListName");
    thePbAdd = new QPushButton(aDialog);
    thePbAdd->setObjectName(QStringLiteral("thePbAdd"));
    thePbRemove = new QPushButton(aDialog);
    thePbRemove->setObjectName(QStringLiteral("thePbRemove"));
    theRBReverse = new QRadioButton(aDialog);
    theRBReverse->setObjectName(QStringLiteral("theRBReverse"));
    // Alone in its column: it turns off as it turns on.
    theRBReverse->setAutoExclusive(false);
    auto* listButtons = new QHBoxLayout();
    listButtons->addWidget(theTlListName);
    listButtons->addWidget(thePbAdd);
    listButtons->addWidget(thePbRemove);
    listButtons->addWidget(theRBReverse);
    right->addLayout(listButtons);
    theLvImages = new QTreeWidget(aDialog);
    theLvImages->setObjectName(QStringLiteral("theLvImages"));
    // The list is a flat, single-column tree. Extended selection lets several files be picked at
    // once for removal, and the 64 x 48 icon size sets the room for each row's icon.
    theLvImages->setColumnCount(1);
    theLvImages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    theLvImages->setAllColumnsShowFocus(true);
    theLvImages->setRootIsDecorated(false);
    theLvImages->setIconSize(QSize(64, 48));
    theLvImages->header()->setStretchLastSection(true);
    theLvImages->header()->setSectionsClickable(true);
    theLvImages->header()->setSectionResizeMode(QHeaderView::Interactive);
    right->addWidget(theLvImages);

    // The texts are set only now, because retranslateUi touches every widget created above.
    retranslateUi(aDialog);
    // Pointers to the virtual QDialog::accept and QDialog::reject still dispatch virtually, so a
    // subclass that overrides them, as SfGuiMosaicDialog does, gets its own versions called.
    QObject::connect(thePbOk, &QPushButton::clicked, aDialog, &QDialog::accept);
    QObject::connect(thePbCancel, &QPushButton::clicked, aDialog, &QDialog::reject);
}

void Ui_SfGuiMosaicDialogData::retranslateUi(QDialog* aDialog)
{
    // Texts are looked up under the translation context "SfGuiMosaicDialogData", not under the
    // dialog subclass's class name.
    const auto tr = [](const char* aText) { return QCoreApplication::translate("SfGuiMosaicDialogData", aText); };
    aDialog->setWindowTitle(tr("Mosaic composition"));
    theChBPreviewMosaic->setText(tr("Mosaic Preview"));
    theOverlapLabel->setText(tr("Overlapped margins bigger than"));
    theOverlapSB->setToolTip(tr("Minimum overlap between images"));
    theOverlapSB->setWhatsThis(tr("Minimum overlap between neighbours as percent of width or height of a single image. "
                                  "Existing overlaps cannot be smaller than the value, although can be bigger."));
    theOrderGB->setTitle(tr("Images preordered"));
    theOrderGB->setToolTip(tr("Images are already in a proper order"));
    theOrderGB->setWhatsThis(
        tr("Check if images on the list are already in 'Z scan' or 'S scan' order, from top to bottom."));
    theColumnsLabel->setText(tr("Columns"));
    theRowsLabel->setText(tr("Rows"));
    theZScanRB->setText(tr("Z-scan"));
    theZScanRB->setToolTip(tr("Images ordered in 'Z scan'"));
    theZScanRB->setWhatsThis(tr("'Z scan' means that images on the list are ordered in rows from top to bottom. "
                                "Images in each row are ordered from left to right."));
    theSScanRB->setText(tr("S-scan"));
    theSScanRB->setToolTip(tr("Images ordered in 'S scan'"));
    theSScanRB->setWhatsThis(tr("'S scan' means that images on the list are ordered in rows, from top to bottom. "
                                "Images in the first and other odd rows are ordered from left to right. Images in "
                                "the second and other even rows are ordered from right to left."));
    theCropGB->setTitle(tr("Crop"));
    theCropGB->setToolTip(tr("Crop the final image"));
    theCropGB->setWhatsThis(tr("Use to limit (crop) the final image to certain area."));
    theUpperLeftLabel->setText(tr("Upper left corner"));
    theULXLabel->setText(tr("X"));
    theULYLabel->setText(tr("Y"));
    theBottomRightLabel->setText(tr("Bottom right corner"));
    theBRXLabel->setText(tr("X"));
    theBRYLabel->setText(tr("Y"));
    theResizeGB->setTitle(tr("Resize"));
    theResizeGB->setToolTip(tr("Resize the final image"));
    theResizeGB->setWhatsThis(tr("Use to resize the final image by the percentage factor."));
    theScaleLabel->setText(tr("Scale"));
    theSizeLabel->setText(tr("Size in pixel:"));
    thePreparePB->setText(tr("Prepare mosaic"));
    thePbOk->setText(tr("OK"));
    // The key names pass through translation like the labels and are then parsed by QKeySequence,
    // so a translation may rebind the shortcut.
    thePbOk->setShortcut(QKeySequence(tr("Return")));
    thePbCancel->setText(tr("Cancel"));
    thePbCancel->setShortcut(QKeySequence(tr("Esc")));
    theTlListName->setText(tr("Images"));
    thePbAdd->setText(tr("Add"));
    thePbAdd->setToolTip(tr("Add image files to the list"));
    thePbAdd->setWhatsThis(tr("Add image files to the list."));
    thePbRemove->setText(tr("Remove"));
    thePbRemove->setToolTip(tr("Removes selected images from the list"));
    thePbRemove->setWhatsThis(tr("Removes selected images from the list."));
    theRBReverse->setText(tr("Reversed order"));
    theRBReverse->setToolTip(tr("Reverses file order"));
    theRBReverse->setWhatsThis(tr("Check to reverse order of files on the list."));
    // One header label matches the single column set when the list was created.
    theLvImages->setHeaderLabels({tr("Image file")});
}
