#pragma once

#include "VnSCSequence.h"
#include "VnScManipulator.h"

#include <QCursor>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>

class QAction;
class QGraphicsRectItem;
class VnImage;

// Outlines objects in the shown image for another tool, the target, which turns each outline
// into one of its own objects. In single mode a click fills around the pixel, within the colours
// met while dragging from it, and the target makes one object (with Alt, the target's current
// object takes the outline instead); in group mode a band dragged over the image makes an object
// of every contour inside it, in one undo step. The tool keeps no objects of its own.
//
// The targets are the loaded tools that offer automatic creation; the button's menu lists their
// object kinds (ids from 2), then the modes "Single" (id 0) and "Group" (id 1).
class VnScManipAutoCreate : public VnScManipulator
{
    Q_OBJECT

public:
    explicit VnScManipAutoCreate(QObject* aParent);
    VnScManipAutoCreate(QToolBar* aToolBar, QObject* aParent);
    ~VnScManipAutoCreate() override;

    void initManipulator(QToolBar* aToolBar) override;
    const QIcon& getIconSet(const QString& aName) override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    const QCursor& getCursor() const override;

    QMenu* getMenu() const { return theMenu; }
    // The menu entry of anId, null when there is none.
    QAction* menuAction(int anId) const;
    bool isGroupMode() const { return theGroupMode; }
    const QString& currentTypeName() const { return theCurrentTypeName; }
    // The band being dragged (its solid rectangle), null when none is shown.
    QGraphicsRectItem* band() const { return theBandSolid; }
    // The contours inside aBand (canvas points, within the shown region) of anImage, with their
    // origins in canvas points: bright objects on a dark ground, specks and the band's frame left
    // out.
    static QList<VnSCSequence> findContours(const VnImage* anImage, const QRect& aBand);
    // The tool that receives the outlines, null before the menu is built or when it is gone.
    VnScManipulator* target() const;

public slots:
    void slotManipulatorsLoaded();
    void slotMenuItemActivated(int anId);

private:
    // The image the view shows: the processed image in the segmented and overlay previews.
    const VnImage* shownImage() const;
    // Reads the colour under canvas point aPoint into aColor; false off the shown image.
    bool colourAt(const VnImage* anImage, const QPoint& aPoint, uchar* aColor) const;
    void removeBand();
    void createGroup(const VnImage* anImage, VnScManipulator* aTarget);
    void createSingle(QMouseEvent* anEvent, VnScManipulator* aTarget);

    QGraphicsRectItem* theBandSolid = nullptr;
    QGraphicsRectItem* theBandDashed = nullptr;
    QCursor theCrossCursor;
    QCursor theGroupCrossCursor;
    QPoint thePressPos;
    QString theCurrentTypeName;
    bool theGroupMode = false;
    QMap<int, QString> theMenuTypeNames;
    QMap<QString, int> theTypeIds;
    // Built once all tools are loaded; it goes with the button.
    QPointer<QMenu> theMenu;
    uchar theMinColor[3] = {};
    uchar theMaxColor[3] = {};
    uchar thePressColor[3] = {};
    // Between a press that started a gesture and its release; a press off the image in single mode
    // starts none, and one in group mode starts a band without a colour.
    bool theGesture = false;
    bool thePressOnImage = false;
};
