#pragma once

class QButtonGroup;
class QCheckBox;
class QDialog;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;

// The form of the mosaic dialog: the preview and the settings on the left, the file list on the
// right. Its texts are translated in the context "SfGuiMosaicDialogData".
class Ui_SfGuiMosaicDialogData
{
public:
    QLabel* thePlPreview;
    QProgressBar* thePbarPreview;
    QCheckBox* theChBPreviewMosaic;
    QLabel* theOverlapLabel;
    QSpinBox* theOverlapSB;
    QGroupBox* theOrderGB;
    QLabel* theColumnsLabel;
    QSpinBox* theColumnsSB;
    QLabel* theRowsLabel;
    QSpinBox* theRowsSB;
    QRadioButton* theZScanRB;
    QRadioButton* theSScanRB;
    QButtonGroup* theScanGroup;
    QGroupBox* theCropGB;
    QLabel* theUpperLeftLabel;
    QLabel* theULXLabel;
    QSpinBox* theULXSB;
    QLabel* theULYLabel;
    QSpinBox* theULYSB;
    QLabel* theBottomRightLabel;
    QLabel* theBRXLabel;
    QSpinBox* theBRXSB;
    QLabel* theBRYLabel;
    QSpinBox* theBRYSB;
    QGroupBox* theResizeGB;
    QLabel* theScaleLabel;
    QSpinBox* theResizeSB;
    QLabel* theSizeLabel;
    QLabel* theResizeLB;
    QPushButton* thePreparePB;
    QPushButton* thePbOk;
    QPushButton* thePbCancel;
    QLabel* theTlListName;
    QPushButton* thePbAdd;
    QPushButton* thePbRemove;
    QRadioButton* theRBReverse;
    QTreeWidget* theLvImages;

    void setupUi(QDialog* aDialog);
    void retranslateUi(QDialog* aDialog);
};
