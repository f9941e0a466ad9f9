#pragma once

#include "VnScManipNotavo.h"

#include <QIcon>
#include <QList>
#include <QMap>

class VnScArrow;

// The counter tool: the user counts things by clicking on them. Each click puts a numbered mark,
// a callout pointing at the spot whose text names the counter and the mark's number ("3 #2").
// Marks belong to counters; one counter is one kernel object holding the positions of all its
// marks. A click adds to the counter whose mark is the view's current object, a click on one of
// its marks removes that mark, and without a current mark a click starts a new counter.
//
// One kernel object has many items here, so the tool keeps its own map of marks and answers the
// kernel's signals itself: every announced change rebuilds a counter's marks whole. Counter
// changes go to the object's default values, without a frame.
class VnScManipCounter : public VnScManipNotavo
{
    Q_OBJECT

public:
    static constexpr int CounterObjectType = 1107;
    enum OwnParam
    {
        PosParam = FirstOwnParam, // "pos": per mark its label's anchor, then its tip (image points)
        NameParam,                // "nm": the counter's name
        FontParam                 // "fnt": the marks' label font
    };
    // Actions on a whole counter, offered in the object menu of every mark.
    enum CounterAction
    {
        RemoveCounterAction = 0,
        HideCounterAction = 1,
        ShowCounterAction = 2
    };
    // The most marks a stored counter may hold: far beyond any count made by hand or from
    // contours, short of what would stall the view.
    static constexpr int kMaxStoredMarks = 100000;

    explicit VnScManipCounter(QObject* aParent);
    // Sets the tool up on aToolBar at once.
    VnScManipCounter(QToolBar* aToolBar, QObject* aParent);
    ~VnScManipCounter() override;

    void initManipulator(QToolBar* aToolBar) override;
    QString typeName() const override;
    const QIcon& getAutoCreationIconSet(const QString& aName) override;
    QStringList getAnimatedValueNames() override { return QStringList(); }
    // A change of one counter changes every counter's share.
    bool allObjectsNeedRecalc() override { return true; }
    // "Count" in pieces at the shown frame; "% Of Total" of all counters' marks, hidden ones too,
    // invalid while nothing is counted.
    QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                              QStringList& aUnits) override;
    using VnScManipulator::getValues;
    QList<QPair<QString, int>> getCustomActions() override;
    void actionOnScObject(VnScObject* anObject, QPoint aGlobalPos, int anAction) override;
    // Removes one mark; the last one takes its counter with it.
    void removeScObject(VnScObject* anObject) override;
    void setColorScObject(VnScObject* anObject, QColor aColor) override;
    // Shows or hides every mark of the counter, as one undo step.
    void showScObject(VnScObject* anObject, bool aShow) override;
    // The counter's first mark, null when it has none.
    VnScObject* getScObject(int anIndex) override;
    // A mark at the contour's centre, on the current counter or a new one.
    int createObjectFromContour(const VnSCSequence& aContour, QString aName) override;
    void recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool aForce) override;
    void constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress) override;
    void setScEditor(VnScEditor* anEditor) override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    // The index of the counter that owns anObject; -1 when it is none of this tool's marks.
    virtual int getCounterIdx(const VnScObject* anObject) const;

    // Adds a mark pointing at aPoint (canvas point) to the current counter, or starts one; with
    // aMayRemove a click on a mark of the current counter removes that mark instead (-1).
    // The counter's index otherwise.
    int addOrRemoveMark(const QPoint& aPoint, bool aMayRemove);
    const QMap<int, QList<VnScArrow*>>& getMarks() const { return theMarks; }

public slots:
    void slotCanvasObjectChanged(VnScObject* anObject);
    void slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize);
    void slotCalibrationChangedInKernel(QString aName, VnCalibData aData);
    void slotObjectShowInKernel(int aType, int anIdx, bool aShow);
    void slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData) override;
    void slotObjectRemovedInKernel(int aType, int anIdx);
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData) override;
    void slotObjectColorChangedInKernel(int aType, int anIdx, QColor aColor);
    void slotFrameReadyStopInKernel(Int64 aFrame);

protected:
    // Marks are made and placed by the counter itself; the per-item steps of the pattern are unused.
    VnScObject* newItem(const QString& aName) override;
    void placeItem(VnScObject*, const VnParamKeyframeVector&, const QPoint&) override {}
    bool setGeometryValues(VnParamKeyframeVector&, const VnScObject*) const override { return false; }
    void scaleGeometry(VnParamKeyframeVector&, const VnParamKeyframeVector&, double) const override {}
    // A stored counter holds its marks' points in pairs, within kMaxCoordinate and kMaxStoredMarks.
    QString checkStoredValues(const VnKernelObjectDataDescr& aDescr, const VnKernelObjectData& anObject) const override;

private:
    struct MarkPlace
    {
        int theCounter = -1;
        int thePosition = -1;
    };
    MarkPlace placeOf(const VnScObject* anObject) const;
    // The first mark, counters and marks in order, that aPoint hits on its label or its tip.
    MarkPlace markAt(const QPoint& aPoint) const;
    int largestCounter() const;
    VnScArrow* newMark(const QString& aText);
    void removeMark(VnScArrow* aMark);
    void removeCounter(int aCounter);
    // Deletes the counter's marks and empties its list, clearing the view's current object when
    // it is one of them.
    void deleteMarks(int aCounter);
    void renumber(int aCounter);
    // The counter's marks become its stored values: a new object or a change without a frame.
    void commitCounter(int aCounter, bool aCreated);
    // The counter's marks made anew from its stored values.
    void rebuildCounter(int aCounter, const VnParamKeyframeVector& aValues);
    // The counter's name: its first mark's text before " #".
    QString counterName(int aCounter) const;
    int countAtCurrentFrame(const VnKernelObjectData* anObject) const;

    QMap<int, QList<VnScArrow*>> theMarks;
    QIcon theAutoIcon;
};
