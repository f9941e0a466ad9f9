#include "VnScManipAutoCreate.h"

#include "MyQCanvas.h"
#include "NotavoResources.h"
#include "VnImage.h"
#include "VnRastrel.h"
#include "VnSCSequence.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScObject.h"

#include <QGraphicsRectItem>
#include <QMenu>
#include <QMouseEvent>
#include <QPen>
#include <QPixmap>
#include <QToolButton>
#include <QUndoStack>

#include <cstring>

namespace {

// The menu ids of the two modes; the object kinds follow from 2 on.
constexpr int kAutoCreateSingleId = 0;
constexpr int kAutoCreateGroupId = 1;
constexpr int kAutoCreateFirstKindId = 2;
// Tools whose flags carry this bit make objects from contours.
constexpr int kAutoCreateFlag = 256;
// Squared distances from the press point: beyond the first a band is dragged, beyond the second
// colours are sampled (a hand's tremor on a click stays below both).
constexpr int kAutoCreateBandReach = 100;
constexpr int kAutoCreateSampleReach = 10;
// Contours smaller than this diagonal are specks; the largest kept is this share of the image's
// width, so that the frame of the whole band is no object.
constexpr int kAutoCreateMinSize = 5;
constexpr double kAutoCreateMaxShare = 0.8;

QCursor autoCreateCursor(const QString& aFile)
{
    const QPixmap pixmap(aFile);
    return pixmap.isNull() ? QCursor(Qt::CrossCursor) : QCursor(pixmap, 15, 15);
}

QGraphicsRectItem* autoCreateBandRect(MyQCanvas* aCanvas, const QRect& aRect, Qt::GlobalColor aColor,
                                      Qt::PenStyle aStyle, qreal aZ)
{
    auto* rect = new QGraphicsRectItem(QRectF(aRect));
    rect->setPen(QPen(QBrush(aColor, Qt::SolidPattern), 0, aStyle, Qt::SquareCap, Qt::BevelJoin));
    rect->setZValue(aZ);
    if (aCanvas)
        aCanvas->addItem(rect);
    rect->show();
    return rect;
}

} // namespace

VnScManipAutoCreate::VnScManipAutoCreate(QObject* aParent) : VnScManipulator(aParent)
{
    NotavoResources::init();
    theCrossCursor = autoCreateCursor(QStringLiteral(":/CrossCursor.png"));
    theGroupCrossCursor = autoCreateCursor(QStringLiteral(":/GroupCrossCursor.png"));
}

VnScManipAutoCreate::VnScManipAutoCreate(QToolBar* aToolBar, QObject* aParent) : VnScManipAutoCreate(aParent)
{
    VnScManipAutoCreate::initManipulator(aToolBar);
}

VnScManipAutoCreate::~VnScManipAutoCreate()
{
    removeBand();
}

void VnScManipAutoCreate::initManipulator(QToolBar* aToolBar)
{
    VnScManipulator::initManipulator(aToolBar);
    theRegistered = true;
    connect(theSignalCenter, &VnSFSignalCenter::signalManipulatorsLoaded, this,
            &VnScManipAutoCreate::slotManipulatorsLoaded, Qt::UniqueConnection);
}

const QIcon& VnScManipAutoCreate::getIconSet(const QString&)
{
    // The button shows the target's icon instead.
    static const QIcon empty;
    return empty;
}

const QCursor& VnScManipAutoCreate::getCursor() const
{
    return theGroupMode ? theGroupCrossCursor : theCrossCursor;
}

QAction* VnScManipAutoCreate::menuAction(int anId) const
{
    if (!theMenu)
        return nullptr;
    for (QAction* action : theMenu->actions()) {
        if (!action->isSeparator() && action->data().toInt() == anId)
            return action;
    }
    return nullptr;
}

VnScManipulator* VnScManipAutoCreate::target() const
{
    return theKernelData->getScManipulator(theTypeIds.value(theCurrentTypeName, 0));
}

// --- the menu --------------------------------------------------------------------------------------

void VnScManipAutoCreate::slotManipulatorsLoaded()
{
    if (theMenu || !theToolButton)
        return;
    theMenu = new QMenu(theToolButton);
    QIcon icon;
    int id = kAutoCreateFirstKindId;
    for (VnScManipulator* tool : theKernelData->getScManipulatorList()) {
        if (!tool || !(tool->getScObjectFlags(nullptr) & kAutoCreateFlag))
            continue;
        for (const QString& name : tool->getObjectTypeNames()) {
            const QIcon kindIcon = tool->getAutoCreationIconSet(name);
            // The first kind with an icon is the one chosen at the start.
            if (icon.isNull()) {
                icon = kindIcon;
                theCurrentTypeName = name;
            }
            theMenuTypeNames.insert(id, name);
            theTypeIds.insert(name, tool->getObjectType());
            QAction* action = theMenu->addAction(kindIcon, name);
            action->setData(id);
            connect(action, &QAction::triggered, this, [this, id] { slotMenuItemActivated(id); });
            ++id;
        }
    }
    theMenu->addSeparator();
    QAction* single = theMenu->addAction(tr("Single"));
    single->setData(kAutoCreateSingleId);
    single->setCheckable(true);
    single->setChecked(true);
    connect(single, &QAction::triggered, this, [this] { slotMenuItemActivated(kAutoCreateSingleId); });
    QAction* group = theMenu->addAction(tr("Group"));
    group->setData(kAutoCreateGroupId);
    connect(group, &QAction::triggered, this, [this] { slotMenuItemActivated(kAutoCreateGroupId); });

    theToolButton->setIcon(icon);
    theToolButton->setAutoRaise(true);
    theToolButton->setToolTip(tr("Auto create tool"));
    theToolButton->setWhatsThis(tr("Tool for automated creating of objects on the image view"));
    theToolButton->setMenu(theMenu);
}

void VnScManipAutoCreate::slotMenuItemActivated(int anId)
{
    if (anId == kAutoCreateSingleId) {
        theGroupMode = false;
    } else if (anId == kAutoCreateGroupId) {
        theGroupMode = true;
    } else {
        theCurrentTypeName = theMenuTypeNames.value(anId);
        VnScManipulator* chosen = target();
        if (!chosen)
            return;
        if (theToolButton)
            theToolButton->setIcon(chosen->getAutoCreationIconSet(theCurrentTypeName));
    }
    if (QAction* single = menuAction(kAutoCreateSingleId)) {
        single->setCheckable(!theGroupMode);
        single->setChecked(!theGroupMode);
    }
    if (QAction* group = menuAction(kAutoCreateGroupId)) {
        group->setCheckable(theGroupMode);
        group->setChecked(theGroupMode);
    }
    // Choosing in the menu means working with the tool.
    if (theToolButton)
        theToolButton->setChecked(true);
}

// --- the gesture -----------------------------------------------------------------------------------

const VnImage* VnScManipAutoCreate::shownImage() const
{
    const VnImage* image = theKernelData->isSegmentedPreview() || theKernelData->isOverlayPreview()
                               ? theKernelData->getImageSegmented()
                               : theKernelData->getImage();
    return image && !image->isNull() && !image->getRoiSize().isEmpty() ? image : nullptr;
}

bool VnScManipAutoCreate::colourAt(const VnImage* anImage, const QPoint& aPoint, uchar* aColor) const
{
    // The canvas shows the region of interest: a canvas point is a point of that region.
    const QRect roi = anImage->getQRoi();
    const QPoint p = aPoint + roi.topLeft();
    return roi.contains(p) && anImage->getDataAt(p.x(), p.y(), aColor[0], aColor[1], aColor[2], 0);
}

void VnScManipAutoCreate::removeBand()
{
    delete theBandSolid;
    delete theBandDashed;
    theBandSolid = nullptr;
    theBandDashed = nullptr;
}

void VnScManipAutoCreate::mousePressEvent(QMouseEvent* anEvent)
{
    thePressPos = anEvent->position().toPoint();
    theGesture = false;
    const VnImage* image = shownImage();
    if (!image)
        return;
    thePressOnImage = colourAt(image, thePressPos, thePressColor);
    // Off the image there is nothing to fill from; a band may still start there.
    if (!thePressOnImage && !theGroupMode)
        return;
    theGesture = true;
    anEvent->accept();
    for (int c = 0; c < 3; ++c) {
        if (!thePressOnImage)
            thePressColor[c] = 0;
        theMinColor[c] = thePressColor[c];
        theMaxColor[c] = thePressColor[c];
    }
}

void VnScManipAutoCreate::mouseMoveEvent(QMouseEvent* anEvent)
{
    anEvent->accept();
    // Moves without a gesture (the pointer passing over the view) neither sample nor drag.
    if (!theGesture)
        return;
    const QPoint q = anEvent->position().toPoint();
    const int x1 = std::min(thePressPos.x(), q.x());
    const int x2 = std::max(thePressPos.x(), q.x());
    const int y1 = std::min(thePressPos.y(), q.y());
    const int y2 = std::max(thePressPos.y(), q.y());
    const qint64 w = qint64(x2) - x1;
    const qint64 h = qint64(y2) - y1;
    const qint64 d = w * w + h * h;
    if (d > kAutoCreateBandReach && theGroupMode) {
        MyQCanvas* canvas = theScEditor ? theScEditor->getCanvas() : nullptr;
        if (!theBandSolid) {
            const QRect rect(QPoint(x1, y1), QPoint(x2, y2));
            // The dashes run white over a solid black line: the band shows on any image.
            theBandSolid = autoCreateBandRect(canvas, rect, Qt::black, Qt::SolidLine, 0);
            theBandDashed = autoCreateBandRect(canvas, rect, Qt::white, Qt::DashLine, 1);
        } else {
            const QRectF rect(x1, y1, qreal(w), qreal(h));
            theBandSolid->setRect(rect);
            theBandDashed->setRect(rect);
        }
        updateCanvas();
    } else if (d > kAutoCreateSampleReach && !theGroupMode) {
        const VnImage* image = shownImage();
        uchar colour[3];
        if (!image || !colourAt(image, q, colour))
            return;
        for (int c = 0; c < 3; ++c) {
            theMaxColor[c] = std::max(theMaxColor[c], colour[c]);
            theMinColor[c] = std::min(theMinColor[c], colour[c]);
        }
    }
}

void VnScManipAutoCreate::mouseReleaseEvent(QMouseEvent* anEvent)
{
    const bool gesture = theGesture;
    theGesture = false;
    const VnImage* image = shownImage();
    if (!image || !gesture)
        return;
    VnScManipulator* chosen = target();
    // Without a target the band stays for the next gesture.
    if (!chosen)
        return;
    if (theBandSolid && theGroupMode)
        createGroup(image, chosen);
    else if (thePressOnImage)
        createSingle(anEvent, chosen);
    else
        removeBand();
    anEvent->accept();
}

QList<VnSCSequence> VnScManipAutoCreate::findContours(const VnImage* anImage, const QRect& aBand)
{
    QList<VnSCSequence> contours;
    if (!anImage || anImage->isNull())
        return contours;
    const QRect roi = anImage->getQRoi();
    const QRect band = aBand & QRect(QPoint(0, 0), roi.size());
    if (band.isEmpty())
        return contours;
    const VnRastrel* rastrel = VnRastrel::getInstance();
    const int maxSize = int(kAutoCreateMaxShare * anImage->getWidth());
    if (anImage->getChannelNum() >= 3) {
        // The grey image holds the shown region only, so canvas points address it directly.
        VnImage grey(roi.width(), roi.height(), 1, nullptr, 4);
        if (!grey.isNull() && rastrel->RGBtoGrayscale(const_cast<VnImage*>(anImage), &grey) == VnRastrel::StsOk &&
            grey.setQRoi(band))
            rastrel->findContourSeq(contours, &grey, kAutoCreateMinSize, maxSize, false, false);
        return contours;
    }
    // A grey image is searched as it is: in place when the band takes in the whole shown region,
    // else in a copy of the band. The image's own region of interest is never changed, for others
    // show and process it meanwhile.
    QPoint shift = -roi.topLeft();
    if (band.size() == roi.size()) {
        rastrel->findContourSeq(contours, anImage, kAutoCreateMinSize, maxSize, false, false);
    } else {
        VnImage part(band.width(), band.height(), 1, nullptr, 4);
        if (part.isNull())
            return contours;
        const uchar* from =
            anImage->getData() + qsizetype(roi.y() + band.y()) * anImage->getStep() + roi.x() + band.x();
        for (int y = 0; y < band.height(); ++y)
            std::memcpy(part.getData() + qsizetype(y) * part.getStep(), from + qsizetype(y) * anImage->getStep(),
                        size_t(band.width()));
        rastrel->findContourSeq(contours, &part, kAutoCreateMinSize, maxSize, false, false);
        shift = band.topLeft();
    }
    for (VnSCSequence& contour : contours)
        contour.setOrigin(contour.getOrigin() + shift);
    return contours;
}

void VnScManipAutoCreate::createGroup(const VnImage* anImage, VnScManipulator* aTarget)
{
    // The band may reach past the image; only what lies on it is searched.
    const QRect band = theBandSolid->rect().toRect();
    removeBand();
    const QList<VnSCSequence> contours = findContours(anImage, band);
    if (!contours.isEmpty()) {
        if (theUndoStack)
            theUndoStack->beginMacro(tr("Create objects"));
        for (const VnSCSequence& contour : std::as_const(contours))
            aTarget->createObjectFromContour(contour, theCurrentTypeName);
        if (theUndoStack)
            theUndoStack->endMacro();
    }
    updateCanvas();
}

void VnScManipAutoCreate::createSingle(QMouseEvent* anEvent, VnScManipulator* aTarget)
{
    removeBand();
    bool modify = false;
    int index = -1;
    if (anEvent->modifiers() & Qt::AltModifier) {
        // Alt reshapes the target's current object; any other object stays as it is.
        VnScObject* current = theScEditor ? theScEditor->getCurrentTrack() : nullptr;
        if (!current || theKernelData->getScManipulator(current->rtti()) != aTarget)
            return;
        index = aTarget->getObjectIdx(current);
        if (index < 0)
            return;
        modify = true;
    }
    int lower[3];
    int upper[3];
    for (int c = 0; c < 3; ++c) {
        lower[c] = std::max(int(thePressColor[c]) - int(theMinColor[c]), 1);
        upper[c] = std::max(int(theMaxColor[c]) - int(thePressColor[c]), 1);
    }
    aTarget->findAndCreate(thePressPos, modify, index, lower, upper, theCurrentTypeName);
}
