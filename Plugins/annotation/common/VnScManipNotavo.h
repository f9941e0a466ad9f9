#pragma once

#include "ParamDescr.h"
#include "VnKernelTypes.h"
#include "VnParamKeyframeVector.h"
#include "VnScManipulator.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class VnKernelObjectData;
class VnKernelObjectDataDescr;

// What every object tool of Notavo shares: one object type of the kernel, one canvas item per
// kernel object at the shown frame, objects made and edited only through undo commands, and the
// items kept in step with the kernel's signals, the view's origin, the frames, the calibration and
// the camera's resolution.
//
// A tool says what is its own: its parameters after "vis", "col" and "dispv", its item class, how
// an item is placed from an object's values and how its geometry is stored, how the geometry
// scales with the camera's resolution, and which stored values it cannot show. Coordinates:
// kernel objects hold image points, items canvas points; the view's origin lies between them.
class VnScManipNotavo : public VnScManipulator
{
    Q_OBJECT

public:
    // The parameters every object type of the tools begins with.
    enum CommonParam
    {
        VisibleParam = 0,   // "vis": the object is shown
        ColorParam = 1,     // "col": line and label colour
        ValueNameParam = 2, // "dispv": the value the label shows, empty for none
        FirstOwnParam = 3
    };
    // A parameter of the tool's own, from FirstOwnParam on in the order given.
    struct Param
    {
        QString theName;
        QMetaType::Type theType;
        ParamDescr::KeyframeType theKind;
    };
    // How far from the image's corner a point may be scaled: further than any camera or image
    // reaches, near enough that differences and sums of points stay far within int.
    static constexpr int kMaxCoordinate = 1 << 24;

    // The tool owns anObjectType and reports anObjectFlags for each of its objects.
    VnScManipNotavo(int anObjectType, int anObjectFlags, QObject* aParent);
    // Deletes the item being drawn and items that never reached a canvas; the others go with it.
    ~VnScManipNotavo() override;

    int getScObjectFlags(VnScObject* anObject) override;
    QStringList getObjectTypeNames() override;
    const QIcon& getIconSet(const QString& aName) override;
    // Every object of a tool is called by the tool's type name.
    QString getObjectName(const VnScObject* anObject) override;
    QString getObjectName(int anIndex) override;
    void setScEditor(VnScEditor* anEditor) override;
    void recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool aForce) override;
    // Builds an object from its stored form. The index stored in the file is not used: the object
    // gets the next free index. Damaged values are refused with a logged error; other objects load.
    void constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress) override;

    // The translated name of the tool's objects ("Distance", ...).
    virtual QString typeName() const = 0;
    // Why stored values cannot make an object of this tool (a value missing, or what
    // checkStoredValues() finds); empty when they can.
    QString checkStoredObject(const VnKernelObjectDataDescr& aDescr, const VnKernelObjectData& anObject) const;
    // The item of anIndex, null when there is none.
    VnScObject* itemAt(int anIndex) const { return theScObjects.value(anIndex, nullptr); }

public slots:
    // The pointer tool moved or reshaped an item: the change becomes one undo step.
    void slotCanvasObjectChanged(VnScObject* anObject);
    // A tool may add to these; the signal centre reaches the tool's own.
    virtual void slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    virtual void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotFrameReadyStopInKernel(Int64 aFrame);
    void slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize);

protected:
    // The set-up every tool shares: button, type and descriptor registration, the kernel's signals,
    // icon, texts and value names. False, leaving a bare button, when another tool owns the type.
    bool initNotavoTool(QToolBar* aToolBar, const QList<Param>& anOwnParams, const QString& anIconFile,
                        const QString& aToolTip, const QString& aWhatsThis, const QStringList& aValueNames);

    // A new item of the tool's class named aName, on the view's canvas.
    virtual VnScObject* newItem(const QString& aName) = 0;
    // Places anItem from an object's values, in canvas points (aValues' points minus anOrigin).
    virtual void placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin) = 0;
    // Writes anItem's geometry into aValues as the object stores it (image points); false when a
    // value could not be set.
    virtual bool setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const = 0;
    // aScaled gets aDefaults' geometry multiplied by aFactor (the camera's new width over its old).
    virtual void scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                               double aFactor) const = 0;
    // Why stored values, none missing, still cannot make an object of this tool (a size out of
    // range, ...); empty when they can. The base finds nothing more.
    virtual QString checkStoredValues(const VnKernelObjectDataDescr& aDescr, const VnKernelObjectData& anObject) const;

    // The top-left corner of the main image's region of interest: image = canvas + origin.
    QPoint viewOrigin() const;
    // Canvas pixels per unit of the current calibration (0: measure in pixels), and its unit.
    double calibrationStep(QString* aUnit) const;
    // A new item named with anIndex, in the calibration and at the view's zoom.
    VnScObject* makeItem(int anIndex);
    // The end of a drawing gesture: the item becomes object anIndex through one undo command.
    void createObjectFromItem(VnScObject* anItem, int anIndex);
    // The same with aValueName as the value the new object shows, in place of the one last chosen.
    void createObjectFromItem(VnScObject* anItem, int anIndex, const QString& aValueName);
    // Parameter anIndex in aValues, invalid when it has none. By index: the items are placed from
    // these values for every shown frame.
    static QVariant valueAt(const VnParamKeyframeVector& aValues, int anIndex);
    // Whether getValues() has nothing to measure for aNames and anObject (no names, one empty name,
    // no object); then aValues and aUnits get one invalid value and one empty unit per name, at
    // least one, whatever is asked.
    static bool noValuesFor(const QStringList& aNames, const VnKernelObjectData* anObject, QList<QVariant>& aValues,
                            QStringList& aUnits);
    // How far an object has moved at each of its key frames, whose places are aPositions: from where
    // it stood at the first (aWay false) or along its path so far (aWay true), divided by aDivisor.
    static QList<double> motionAlong(const QList<QPoint>& aPositions, bool aWay, double aDivisor);
    // aPoint times aFactor, each coordinate rounded half up and kept within kMaxCoordinate.
    static QPoint scaledPoint(const QPoint& aPoint, double aFactor);
    const VnKernelObjectDataDescr* descriptor() const;
    // The object stored in anElement, null (with a logged error) when its values are damaged.
    std::unique_ptr<VnKernelObjectData> readStoredObject(const QDomElement& anElement, QProgressDialog* aProgress);

    // The item being drawn, null between gestures. Nobody else owns it.
    VnScObject* theCurrent = nullptr;
    QPoint thePressPos;

private:
    int theObjectFlags;
};
