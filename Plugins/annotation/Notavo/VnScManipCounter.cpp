/*
 * Lets the user count things on the image by clicking, each click dropping a numbered arrow mark,
 * while all marks of one counter form a single kernel object whose "pos" polygon holds, per mark,
 * its label point then its tip, in image points (canvas point plus view origin). theMarks maps
 * each counter index to its marks in order. After any change on the canvas, commitCounter rebuilds
 * the whole polygon and pushes one create or change command through pushBlocked. The kernel's
 * signals go the other way and rebuild marks from stored values through rebuildCounter, but those
 * slots return at once while slotsBlocked() holds.
 */
#include "VnScManipCounter.h"

#include "NotavoResources.h"
#include "VnAppSettings.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScArrow.h"
#include "VnScEditor.h"

#include <QFont>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QUndoStack>

#include <cstdlib>
#include <memory>

namespace {

// Builds a mark's label from its counter's name and its 1-based place, e.g. "Cells" and 3 give
// "Cells #3"; counterName splits labels at " #" to get the name back.
QString counterMarkText(const QString& aName, int aNumber)
{
    return aName + QStringLiteral(" #") + QString::number(aNumber);
}

} // namespace

VnScManipCounter::VnScManipCounter(QObject* aParent) : VnScManipNotavo(CounterObjectType, 804, aParent)
{
    NotavoResources::init();
    theCursor = QCursor(QPixmap(QStringLiteral(":/CounterCursor.png")), 16, 16);
}

VnScManipCounter::VnScManipCounter(QToolBar* aToolBar, QObject* aParent) : VnScManipCounter(aParent)
{
    VnScManipCounter::initManipulator(aToolBar);
}

VnScManipCounter::~VnScManipCounter()
{
    // Marks on a canvas go with it.
    for (const QList<VnScArrow*>& marks : std::as_const(theMarks)) {
        for (VnScArrow* mark : marks) {
            if (!mark->scene())
                delete mark;
        }
    }
}

void VnScManipCounter::initManipulator(QToolBar* aToolBar)
{
    // When initNotavoTool fails the tool stays unwired. The value names "Count" and "% Of Total"
    // given here must match the translated strings that getValues compares against.
    if (!initNotavoTool(aToolBar,
                        {{QStringLiteral("pos"), QMetaType::QPolygon, ParamDescr::KeyframeHold},
                         {QStringLiteral("nm"), QMetaType::QString, ParamDescr::KeyframeConstant},
                         {QStringLiteral("fnt"), QMetaType::QFont, ParamDescr::KeyframeConstant}},
                        QStringLiteral(":/Counter.svg"), tr("Counter tool"),
                        tr("Tool for counting objects on the image view"), {tr("Count"), tr("% Of Total")}))
        return;
    theToolButton->setAutoRaise(false);
    // Returned by getAutoCreationIconSet for every kind, so the auto-create tool's menu and button
    // show this icon for counters.
    theAutoIcon.addFile(QStringLiteral(":/Counter auto.svg"), QSize(), QIcon::Normal, QIcon::Off);
    // One kernel object has many marks: the counter answers the kernel's signals itself.
    VnSFSignalCenter* center = theSignalCenter;
    // Drops every connection from the signal center to this tool, including those the base class
    // made, so that only the slots connected below answer. The view slot is connected again to the
    // base class's handler.
    center->disconnect(this);
    connect(center, &VnSFSignalCenter::signalCalibrationChanged, this,
            &VnScManipCounter::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnScManipCounter::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnScManipCounter::slotObjectShowInKernel);
    connect(center, &VnSFSignalCenter::signalObjectCreated, this, &VnScManipCounter::slotObjectCreatedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipCounter::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnScManipCounter::slotObjectChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectColorChanged, this,
            &VnScManipCounter::slotObjectColorChangedInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnScManipCounter::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentResChangedByCamera, this,
            &VnScManipCounter::slotCurrentResChangedByCameraInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentView, this, &VnScManipulator::slotCurrentViewInKernel);
}

QString VnScManipCounter::typeName() const
{
    return tr("Counter");
}

const QIcon& VnScManipCounter::getAutoCreationIconSet(const QString&)
{
    return theAutoIcon;
}

void VnScManipCounter::setScEditor(VnScEditor* anEditor)
{
    VnScManipNotavo::setScEditor(anEditor);
    // UniqueConnection keeps repeated calls with the same editor from committing a counter twice
    // per canvas change.
    if (anEditor)
        connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &VnScManipCounter::slotCanvasObjectChanged,
                Qt::UniqueConnection);
}

VnScObject* VnScManipCounter::newItem(const QString& aName)
{
    // The mark belongs to no counter until it is put into theMarks.
    return newMark(aName);
}

// --- lookups ---------------------------------------------------------------------------------------

VnScManipCounter::MarkPlace VnScManipCounter::placeOf(const VnScObject* anObject) const
{
    // Searches every counter's list in key order. Callers treat a negative counter in the result
    // as not found.
    for (auto it = theMarks.cbegin(); it != theMarks.cend(); ++it) {
        for (int i = 0; i < it.value().size(); ++i) {
            if (it.value().at(i) == anObject)
                return {it.key(), i};
        }
    }
    return {};
}

VnScManipCounter::MarkPlace VnScManipCounter::markAt(const QPoint& aPoint) const
{
    for (auto it = theMarks.cbegin(); it != theMarks.cend(); ++it) {
        for (int i = 0; i < it.value().size(); ++i) {
            VnScArrow* mark = it.value().at(i);
            int node = 0;
            QPoint tip;
            // A point within 4 of the mark's body or 6 of its tip hits it. The first hit in key
            // order wins when marks overlap.
            if (mark->isPointOnObject(aPoint, &node, 4) || mark->isPointOnTip(aPoint, &tip, 6))
                return {it.key(), i};
        }
    }
    return {};
}

int VnScManipCounter::largestCounter() const
{
    // QMap keys are sorted, so lastKey is the largest index. A new counter takes this plus one,
    // e.g. counters 1 and 4 give 5, and with none the first is 1.
    return theMarks.isEmpty() ? 0 : qMax(0, theMarks.lastKey());
}

int VnScManipCounter::getCounterIdx(const VnScObject* anObject) const
{
    // Only arrows can be marks. An arrow found in no counter gets placeOf's negative counter.
    if (!anObject || anObject->rtti() != VnScArrow::ArrowObjectType)
        return -1;
    return placeOf(anObject).theCounter;
}

QString VnScManipCounter::counterName(int aCounter) const
{
    const QList<VnScArrow*> marks = theMarks.value(aCounter);
    if (marks.isEmpty())
        return QString::number(aCounter);
    // With marks, the name is the first mark's label up to " #", e.g. "Cells #2" gives "Cells".
    // With none it is the index itself, e.g. 3 gives "3".
    const QString& text = marks.first()->getText();
    const qsizetype hash = text.indexOf(QStringLiteral(" #"));
    return hash < 0 ? text : text.left(hash);
}

int VnScManipCounter::countAtCurrentFrame(const VnKernelObjectData* anObject) const
{
    if (!anObject)
        return 0;
    const VnParamKeyframe keyframe = anObject->getKeyframe(uint(PosParam), qint64(theKernelData->getCurrentFrame()));
    // Each mark stores two points, so a polygon of 6 points counts 3 marks. Integer division drops
    // a stray odd point.
    return keyframe.isNull() ? 0 : int(keyframe.getValue().value<QPolygon>().size() / 2);
}

// --- marks -----------------------------------------------------------------------------------------

VnScArrow* VnScManipCounter::newMark(const QString& aText)
{
    auto* mark =
        new VnScArrow(this, theScEditor ? theScEditor->getCanvas() : nullptr, QStringLiteral("Counter"), theScEditor);
    mark->setText(aText);
    return mark;
}

int VnScManipCounter::addOrRemoveMark(const QPoint& aPoint, bool aMayRemove)
{
    if (!theScEditor)
        return -1;
    VnScObject* current = theScEditor->getCurrentTrack();
    const int counter = getCounterIdx(current);
    // A click removes a mark only when a counter's mark is current and the hit mark belongs to
    // that same counter. Marks of other counters are never removed this way, and the caller gets
    // -1 after a removal.
    if (aMayRemove && counter >= 0) {
        const MarkPlace hit = markAt(aPoint);
        if (hit.theCounter == counter) {
            removeMark(theMarks[counter].at(hit.thePosition));
            return -1;
        }
    }
    // With no counter mark current, the click starts a new counter, e.g. index 5 named "5" whose
    // first mark reads "5 #1". Otherwise it appends to the current counter as its next number.
    const bool created = counter < 0;
    const int index = created ? largestCounter() + 1 : counter;
    const QList<VnScArrow*> marks = theMarks.value(index);
    const QString name = created ? QString::number(index) : counterName(index);
    VnScArrow* mark = newMark(counterMarkText(name, int(marks.size()) + 1));
    // The label sits 20 right of and 20 above the tip. A new counter takes the grid colour, and a
    // later mark takes its counter's colour.
    mark->setLabelPos(aPoint + QPoint(20, -20));
    mark->setTip(aPoint);
    mark->setColor(marks.isEmpty() ? VnAppSettings::theGridColor : marks.first()->getColor());
    // The mark is its counter's before it becomes current: whoever follows the current object
    // (the measurement window) asks which counter it belongs to.
    theMarks[index].append(mark);
    // The previous current object is deactivated before the new mark becomes current and active,
    // so only one shows as active.
    if (current)
        current->setActive(false);
    theScEditor->setCurrentTrack(mark, false);
    mark->setActive(true);
    QString unit;
    const double step = calibrationStep(&unit);
    mark->setStep(step, unit);
    mark->adjustScale(theScEditor->worldMatrix());
    mark->show();
    // The kernel gets the whole counter again, as a create for a new index or a change for an
    // existing one.
    commitCounter(index, created);
    return index;
}

void VnScManipCounter::removeMark(VnScArrow* aMark)
{
    const MarkPlace place = placeOf(aMark);
    if (place.theCounter < 0)
        return;
    QList<VnScArrow*>& marks = theMarks[place.theCounter];
    // When the removed mark is current, currency passes to the mark before it. When it was first,
    // currency goes to the one after it, and when it was alone, to none.
    if (theScEditor && theScEditor->getCurrentTrack() == aMark) {
        VnScArrow* next = nullptr;
        if (place.thePosition > 0)
            next = marks.at(place.thePosition - 1);
        else if (marks.size() > 1)
            next = marks.at(1);
        theScEditor->setCurrentTrack(next, false);
        if (next)
            next->setActive(true);
    }
    marks.removeAt(place.thePosition);
    delete aMark;
    // The remaining marks close up their numbers and the counter is stored anew. Removing the last
    // mark removes the kernel counter itself.
    if (!marks.isEmpty()) {
        renumber(place.theCounter);
        commitCounter(place.theCounter, false);
    } else {
        theMarks.remove(place.theCounter);
        pushBlocked(new CmdRemoveObject(CounterObjectType, place.theCounter));
    }
    updateCanvas();
}

void VnScManipCounter::deleteMarks(int aCounter)
{
    // operator[] inserts an empty list for an unknown index. Callers either remove the key
    // afterwards or refill it. The editor's current track is cleared first so it is not left on a
    // deleted mark.
    QList<VnScArrow*>& marks = theMarks[aCounter];
    if (theScEditor && marks.contains(theScEditor->getCurrentTrack()))
        theScEditor->setCurrentTrack(nullptr, false);
    qDeleteAll(marks);
    marks.clear();
}

void VnScManipCounter::removeCounter(int aCounter)
{
    if (!theMarks.contains(aCounter))
        return;
    deleteMarks(aCounter);
    theMarks.remove(aCounter);
    pushBlocked(new CmdRemoveObject(CounterObjectType, aCounter));
    updateCanvas();
}

void VnScManipCounter::renumber(int aCounter)
{
    const QString name = counterName(aCounter);
    const QList<VnScArrow*>& marks = theMarks[aCounter];
    for (int i = 0; i < marks.size(); ++i)
        marks.at(i)->setText(counterMarkText(name, i + 1));
    updateCanvas();
}

void VnScManipCounter::commitCounter(int aCounter, bool aCreated)
{
    // Works on a copy of the list. Nothing is pushed without marks or without a descriptor.
    const QList<VnScArrow*> marks = theMarks.value(aCounter);
    const VnKernelObjectDataDescr* descr = descriptor();
    if (marks.isEmpty() || !descr)
        return;
    const QString name = counterName(aCounter);
    const QColor color = marks.first()->getColor();
    const QPoint origin = viewOrigin();
    QPolygon points;
    points.reserve(2 * marks.size());
    for (int i = 0; i < marks.size(); ++i) {
        // Canvas points become image points by adding the view origin, and the labels are
        // rewritten in order, which also renumbers them.
        points << marks.at(i)->getLabelPos() + origin << marks.at(i)->getTip() + origin;
        marks.at(i)->setText(counterMarkText(name, i + 1));
    }
    // The chained && stops at the first value the descriptor refuses. The stored font is always
    // this fixed one, whatever font the marks show.
    VnParamKeyframeVector values = descr->createKeyframeVector();
    (void)(descr->setValue(values, QStringLiteral("pos"), QVariant::fromValue(points)) &&
           descr->setValue(values, QStringLiteral("col"), color) &&
           descr->setValue(values, QStringLiteral("nm"), name) &&
           descr->setValue(values, QStringLiteral("fnt"), QFont(QStringLiteral("MS Shell Dlg"), 10)) &&
           descr->setValue(values, QStringLiteral("vis"), true));
    // Only a new counter gets "dispv" set and a fresh data object. An existing one is changed in
    // place by command.
    if (aCreated) {
        descr->setValue(values, QStringLiteral("dispv"), QString());
        pushBlocked(new CmdCreateObject(CounterObjectType, aCounter,
                                        new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
    } else {
        pushBlocked(new CmdChangeObject(CounterObjectType, aCounter, values, false));
    }
}

void VnScManipCounter::rebuildCounter(int aCounter, const VnParamKeyframeVector& aValues)
{
    // The old marks go first, so the counter ends up with exactly the marks in the stored polygon.
    deleteMarks(aCounter);
    QList<VnScArrow*>& marks = theMarks[aCounter];
    const QPolygon points = valueAt(aValues, PosParam).value<QPolygon>();
    const QString name = valueAt(aValues, NameParam).toString();
    const QColor color = valueAt(aValues, ColorParam).value<QColor>();
    const QFont font = valueAt(aValues, FontParam).value<QFont>();
    const bool visible = valueAt(aValues, VisibleParam).toBool();
    const QPoint origin = viewOrigin();
    QString unit;
    const double step = calibrationStep(&unit);
    // Points are taken in pairs, label then tip, minus the view origin. With 5 points, marks come
    // from pairs 0–1 and 2–3, and point 4 is ignored.
    for (int i = 0; i + 1 < points.size(); i += 2) {
        VnScArrow* mark = newMark(counterMarkText(name, i / 2 + 1));
        mark->setLabelPos(points.at(i) - origin);
        mark->setTip(points.at(i + 1) - origin);
        mark->setColor(color);
        mark->setFont(font);
        mark->setStep(step, unit);
        if (theScEditor)
            mark->adjustScale(theScEditor->worldMatrix());
        marks.append(mark);
        // A hidden counter still gets its marks, created but not shown.
        if (visible)
            mark->show();
    }
    updateCanvas();
}

// --- values and actions ----------------------------------------------------------------------------

QList<QVariant> VnScManipCounter::getValues(const QStringList& aNames, const VnKernelObjectData* anObject,
                                            QStringList& aUnits)
{
    aUnits.clear();
    QList<QVariant> values;
    const int count = countAtCurrentFrame(anObject);
    // The total over all counters is computed once, and only when "% Of Total" is asked for. For
    // example, a count of 3 out of 12 gives 25.0.
    int total = -1;
    for (const QString& name : aNames) {
        if (name == tr("Count")) {
            values << QVariant(count);
            aUnits << QStringLiteral("pcs");
        } else if (name == tr("% Of Total")) {
            if (total < 0) {
                total = 0;
                for (const VnKernelObjectData* counter : theKernelData->getObjectsOfType(CounterObjectType))
                    total += countAtCurrentFrame(counter);
            }
            // With no marks anywhere the share has no value and no unit.
            values << (total > 0 ? QVariant(100.0 * count / total) : QVariant());
            aUnits << (total > 0 ? QStringLiteral("%") : QString());
        } else {
            // Unknown names get an empty value and unit, so both lists stay aligned with aNames.
            values << QVariant();
            aUnits << QString();
        }
    }
    return values;
}

QList<QPair<QString, int>> VnScManipCounter::getCustomActions()
{
    return {{tr("Hide whole counter"), HideCounterAction},
            {tr("Show whole counter"), ShowCounterAction},
            {tr("Remove whole counter"), RemoveCounterAction}};
}

void VnScManipCounter::actionOnScObject(VnScObject* anObject, QPoint, int anAction)
{
    // Objects that are not a counter's mark are ignored. Hide and show act on the whole counter,
    // not only the clicked mark.
    const int counter = getCounterIdx(anObject);
    if (counter < 0)
        return;
    if (anAction == RemoveCounterAction)
        removeCounter(counter);
    else if (anAction == HideCounterAction)
        showScObject(anObject, false);
    else if (anAction == ShowCounterAction)
        showScObject(anObject, true);
}

void VnScManipCounter::removeScObject(VnScObject* anObject)
{
    if (getCounterIdx(anObject) >= 0)
        removeMark(static_cast<VnScArrow*>(anObject));
}

void VnScManipCounter::setColorScObject(VnScObject* anObject, QColor aColor)
{
    const int counter = getCounterIdx(anObject);
    if (counter < 0)
        return;
    for (VnScArrow* mark : std::as_const(theMarks[counter]))
        mark->setColor(aColor);
    // Marks are opaque: a colour's alpha is not kept.
    pushBlocked(new CmdChangeObjectColor(CounterObjectType, counter, QColor(aColor.rgb())));
    updateCanvas();
}

void VnScManipCounter::showScObject(VnScObject* anObject, bool aShow)
{
    const int counter = getCounterIdx(anObject);
    if (counter < 0)
        return;
    // Whenever the current track is one of these marks it is dropped, when showing as well as
    // hiding.
    const QList<VnScArrow*> marks = theMarks[counter];
    for (VnScArrow* mark : marks)
        mark->setVisible(aShow);
    pushBlocked(new CmdShowObject(CounterObjectType, counter, aShow));
    updateCanvas();
    if (theScEditor && marks.contains(theScEditor->getCurrentTrack()))
        theScEditor->setCurrentTrack(nullptr, false);
}

VnScObject* VnScManipCounter::getScObject(int anIndex)
{
    const QList<VnScArrow*> marks = theMarks.value(anIndex);
    // A counter is represented by its first mark.
    return marks.isEmpty() ? nullptr : marks.first();
}

int VnScManipCounter::createObjectFromContour(const VnSCSequence& aContour, QString)
{
    // Adds a mark at the contour's centre of gravity in canvas points, and never removes one. The
    // new mark becomes current, so in one group creation every contour after the first joins the
    // first one's counter.
    return addOrRemoveMark(aContour.getOrigin() + aContour.calculateCoG(), false);
}

// --- the mouse -------------------------------------------------------------------------------------

void VnScManipCounter::mousePressEvent(QMouseEvent* anEvent)
{
    // Ignoring the event leaves it to others until the tool is registered and has a canvas.
    if (!theRegistered || !theScEditor || !theScEditor->getCanvas()) {
        anEvent->ignore();
        return;
    }
    // The whole gesture happens on the press, so release and move do nothing.
    addOrRemoveMark(anEvent->position().toPoint(), true);
    anEvent->accept();
}

void VnScManipCounter::mouseReleaseEvent(QMouseEvent*)
{
}

void VnScManipCounter::mouseMoveEvent(QMouseEvent*)
{
}

// --- from the kernel to the canvas -----------------------------------------------------------------

void VnScManipCounter::slotCanvasObjectChanged(VnScObject* anObject)
{
    // A mark moved or edited on the canvas stores its whole counter again as a change.
    const int counter = getCounterIdx(anObject);
    if (counter >= 0)
        commitCounter(counter, false);
}

void VnScManipCounter::slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    // Counters already on the canvas, such as those made here by a click, are skipped. Others, for
    // instance one brought back by undo, are built from their values at the current frame.
    if (slotsBlocked() || aType != CounterObjectType || !aData || theMarks.contains(anIdx))
        return;
    rebuildCounter(anIdx, aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame())));
}

void VnScManipCounter::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    // Only counters already on the canvas are rebuilt.
    if (slotsBlocked() || aType != CounterObjectType || !aData || !theMarks.contains(anIdx))
        return;
    rebuildCounter(anIdx, aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame())));
}

void VnScManipCounter::slotObjectRemovedInKernel(int aType, int anIdx)
{
    if (slotsBlocked() || aType != CounterObjectType || !theMarks.contains(anIdx))
        return;
    deleteMarks(anIdx);
    theMarks.remove(anIdx);
    updateCanvas();
}

void VnScManipCounter::slotObjectShowInKernel(int aType, int anIdx, bool aShow)
{
    if (slotsBlocked() || aType != CounterObjectType)
        return;
    // An unknown index yields an empty list, so nothing changes but the canvas repaint.
    for (VnScArrow* mark : theMarks.value(anIdx))
        mark->setVisible(aShow);
    updateCanvas();
}

void VnScManipCounter::slotObjectColorChangedInKernel(int aType, int anIdx, QColor aColor)
{
    if (slotsBlocked() || aType != CounterObjectType)
        return;
    for (VnScArrow* mark : theMarks.value(anIdx))
        mark->setColor(aColor);
    updateCanvas();
}

void VnScManipCounter::slotCalibrationChangedInKernel(QString, VnCalibData aData)
{
    // One step and unit from the new calibration go to every mark of every counter.
    const double step = VnScManipulator::calibrationStep(aData);
    for (const QList<VnScArrow*>& marks : std::as_const(theMarks)) {
        for (VnScArrow* mark : marks)
            mark->setStep(step, aData.theUnit);
    }
    updateCanvas();
}

void VnScManipCounter::slotFrameReadyStopInKernel(Int64 aFrame)
{
    if (slotsBlocked())
        return;
    // Marks are rebuilt only when the current view is animated.
    recreateCanvasObjects(viewOrigin(), aFrame, theCurrentViewAnimated);
}

void VnScManipCounter::recreateCanvasObjects(QPoint, qint64, bool aForce)
{
    // Without force nothing is rebuilt. The view origin and frame arguments are not used, and
    // values come from the current frame.
    if (!aForce)
        return;
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    const QMap<int, VnKernelObjectData*> counters = theKernelData->getObjectsOfType(CounterObjectType);
    for (auto it = counters.cbegin(); it != counters.cend(); ++it) {
        const VnParamKeyframeVector values = it.value()->getKeyframesAt(frame);
        // Only visible counters are rebuilt. Hidden ones keep the marks they have.
        if (valueAt(values, VisibleParam).toBool())
            rebuildCounter(it.key(), values);
    }
    updateCanvas();
}

void VnScManipCounter::slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize)
{
    // A zero or negative width would make the scale factor meaningless or divide by zero, so
    // nothing is scaled.
    if (anOldSize.width() <= 0 || aNewSize.width() <= 0)
        return;
    const VnKernelObjectDataDescr* descr = descriptor();
    if (!descr)
        return;
    // For example, going from 640 to 1280 pixels wide gives 2.0. Only the default keyframes'
    // points are scaled, and animated ones are untouched.
    const double factor = double(aNewSize.width()) / double(anOldSize.width());
    const QMap<int, VnKernelObjectData*> counters = theKernelData->getObjectsOfType(CounterObjectType);
    for (VnKernelObjectData* data : counters) {
        QPolygon points = valueAt(data->getDefaultKeyframes(), PosParam).value<QPolygon>();
        for (QPoint& point : points)
            point = scaledPoint(point, factor);
        VnParamKeyframeVector scaled = descr->createKeyframeVector();
        descr->setValue(scaled, QStringLiteral("pos"), QVariant::fromValue(points));
        // The same marks in the camera's new pixels: no undo step, no signal.
        data->update(scaled);
    }
    // Forces a rebuild, so the marks follow the rescaled points at once.
    recreateCanvasObjects(viewOrigin(), VnParamKeyframe::DefaultFrame, true);
}

// --- stored counters -------------------------------------------------------------------------------

QString VnScManipCounter::checkStoredValues(const VnKernelObjectDataDescr&, const VnKernelObjectData& anObject) const
{
    // Every stored keyframe of the mark points is checked and null ones are skipped. An empty
    // result means the object passes.
    for (const VnParamKeyframe& keyframe : anObject.getAnimationKeyframes(PosParam)) {
        if (keyframe.isNull())
            continue;
        const QPolygon points = keyframe.getValue().value<QPolygon>();
        // Points must come in label and tip pairs, up to the stored limit; for example, 7 points
        // are rejected.
        if (points.size() % 2 || points.size() > 2 * qsizetype(kMaxStoredMarks))
            return tr("%1 mark points instead of pairs for at most %2 marks").arg(points.size()).arg(kMaxStoredMarks);
        for (const QPoint& point : points) {
            if (std::abs(point.x()) > kMaxCoordinate || std::abs(point.y()) > kMaxCoordinate)
                return tr("a point lies beyond %1").arg(kMaxCoordinate);
        }
    }
    return QString();
}

void VnScManipCounter::constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress)
{
    // Nothing is created when the stored element cannot be read.
    std::unique_ptr<VnKernelObjectData> data = readStoredObject(anElement, aProgress);
    if (!data)
        return;
    // The kernel's signal of the new counter builds its marks.
    auto* command = new CmdCreateObject(CounterObjectType, largestCounter() + 1, data.release());
    if (theUndoStack)
        theUndoStack->push(command);
    else
        delete command;
}
