#pragma once

#include "SfGuiInputBox.h"
#include "VnKernelTypes.h"
#include "VnScManipNotavo.h"

#include <QCursor>
#include <QFont>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>

class QToolButton;
class VnScArrow;

// The label tool: arrows and text labels on the image view, from two buttons on the annotation
// tool bar. Both make kernel objects of one type (1105), each shown by one VnScArrow whose show
// mode says what it draws: 1 the arrow, 2 the label, 3 both.
//
// - Arrow mode: a press where the arrow points, a drag to where its label end sits, the release
//   stores it.
// - Label mode: a click opens a small editor at the click, right where the text will stand; when
//   the user presses on the view outside it, the text becomes a label (blank text makes nothing).
//   A click on an existing label's text opens the editor on that label and retypes it.
// - "Properties" of an object's menu opens "Label Properties" for text, font and show mode.
//
// An object's values: "pos" the arrow's tip and "ep" the vector from the tip to the label's
// anchor (the middle of its bottom edge), in frame coordinates; "tx" the text; "shm" the show
// mode; "fnt" the label font at zoom 1. What the tool shares with the annotation tools (the
// kernel's signals, edits with the pointer tool, frames, resolution changes, stored objects) comes
// from their common base.
class VnScManipArrow : public VnScManipNotavo
{
    Q_OBJECT

public:
    static constexpr int ArrowObjectType = 1105;
    // Which button was switched last: none yet, the arrow button or the label button.
    enum ToolMode
    {
        NoMode = 0,
        ArrowMode = 1,
        LabelMode = 2
    };

    explicit VnScManipArrow(QObject* aParent = nullptr);
    // The items stay on the canvas, the label button on the tool bar, the editor on the view.
    ~VnScManipArrow() override;

    void initManipulator(QToolBar* aToolBar) override;
    void setScEditor(VnScEditor* anEditor) override;
    QString typeName() const override;
    // Labels are not made from image contours.
    QStringList getObjectTypeNames() override;
    void makeCurrent() override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void keyPressEvent(QKeyEvent* anEvent) override;
    void keyReleaseEvent(QKeyEvent* anEvent) override;
    // A label removed while its text is being retyped ends the retyping.
    void removeScObject(VnScObject* anObject) override;
    void editScObject(VnScObject* anObject, QPoint aPosition) override;
    const QCursor& getCursor() const override;

    QToolButton* getLabelButton() const { return theLabelButton; }
    SfGuiInputBox* getInputBox() const { return theInputBox; }
    int getToolMode() const { return theToolMode; }
    // The font every new arrow and label gets: the last one confirmed in "Label Properties".
    const QFont& getNewLabelFont() const { return theNewLabelFont; }
    // The item being drawn or waiting for its text; null otherwise.
    VnScArrow* getNewArrow() const { return theNewArrow.get(); }
    // The label whose text is being retyped, or was hit by the last press; null when none, or
    // when that item has gone since.
    VnScArrow* getEditedLabel() const;
    // anItem's font at zoom 1: what the object stores.
    static QFont unscaledFont(const VnScArrow* anItem);
    // Where a label typed after a press at aPress (canvas point) is anchored, its text measuring
    // aText in the editor at zoom aZoom: the label's top-left corner comes where the editor was.
    static QPoint typedLabelAnchor(const QPoint& aPress, const QRect& aText, double aZoom);

public slots:
    void slotToolButtonToggled(bool aToggled);
    void slotToolButtonTextToggled(bool aToggled);
    void slotEditBoxFinished(QString aText);

protected:
    VnScObject* newItem(const QString& aName) override;
    void placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin) override;
    bool setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const override;
    void scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                       double aFactor) const override;
    // A show mode other than 1, 2 or 3, a text longer than kMaxTextLength, points beyond
    // kMaxCoordinate.
    QString checkStoredValues(const VnKernelObjectDataDescr& aDescr, const VnKernelObjectData& anObject) const override;

private slots:
    // An object gone from the kernel (an undo, a removal): a retyping of its label ends.
    void slotObjectGoneInKernel(int aType, int anIndex);

private:
    // The first of the tool's items showing a label that aPoint hits (on the label, or within
    // 4 pixels of a shown arrow); null when none.
    VnScArrow* findLabelAt(const QPoint& aPoint) const;
    // The new item becomes an object with one undo step.
    void storeNewArrow();
    // aText on anItem, its label kept centred over its anchor.
    static void setLabelText(VnScArrow* anItem, const QString& aText);
    // Ends an open retyping whose label has gone, without storing anything.
    void dropGoneEditedLabel();
    // The point of the view (the editor's parent) where canvas point aPoint is shown.
    QPoint viewPoint(const QPoint& aPoint) const;

public:
    // The longest text a stored label may have: far more than any label on an image, and a
    // bound on the layout work a damaged file can ask for.
    static constexpr int kMaxTextLength = 10000;

protected:
    QCursor theArrowCursor;
    QCursor theLabelCursor;
    // Made in initManipulator(); the tool bar owns it, the tool when there is none.
    QToolButton* theLabelButton = nullptr;
    QPointer<QToolButton> theOrphanLabelButton;
    // Owned by the tool until it becomes an object.
    std::unique_ptr<VnScArrow> theNewArrow;
    // The label being retyped, by its index and item: the item counts only while the map still
    // holds it under that index, so that a removal or an undo never leaves it dangling.
    int theEditedIndex = -1;
    VnScArrow* theEditedLabel = nullptr;
    int theToolMode = NoMode;
    // The last Delete press removed the current arrow.
    bool theDeletedOnPress = false;
    QFont theNewLabelFont;
    // A child of the view, made in setScEditor().
    QPointer<SfGuiInputBox> theInputBox;
};
