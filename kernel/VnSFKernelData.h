#pragma once

#include "VnCalibData.h"
#include "VnKernelObjectData.h"
#include "VnKernelTypes.h"
#include "VnMediaInfo.h"

#include <QColor>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QSize>
#include <QString>
#include <mutex>

#include <atomic>
#include <memory>
#include <optional>

class QProgressDialog;
class VnFilterManipulator;
class VnImage;
class VnImageFilterPipe;
class VnKernelObjectDataDescr;
class VnScManipulator;

// The store of everything the open document consists of apart from its pixels on screen: zoom,
// current view and frame, calibrations, kernel objects by type and index, the registries of view
// tools, filters and descriptors, preview and mask settings, the media description, the document
// image and the frame pipeline. A process-wide singleton that belongs to the GUI thread; changes
// the user makes arrive through the undo commands, which emit the matching signals.
//
// Threads: the pipeline's workers read objects while the GUI thread changes them. They never use
// the object maps or objects directly but the worker-side accessors below, which hand out copies
// made under the store's lock; every insertion, removal, deletion and change of an object on the
// GUI thread takes the same lock.
class VnSFKernelData
{
public:
    static VnSFKernelData* getInstance();
    // The end of the program: the main program calls it after its event loop; the application
    // object calls it as it goes, if nobody did before. Stops and joins the frame pipeline's threads, so that no filter
    // runs a frame while the program is taken down; frames still held are dropped and new ones
    // refused. The store itself stays. Does nothing when the store was never made or is already
    // shut down.
    static void shutdown();

    VnSFKernelData(const VnSFKernelData&) = delete;
    VnSFKernelData& operator=(const VnSFKernelData&) = delete;

    // --- objects (GUI thread) ---
    // The type's object map; the stand-by map (its only key is -1) for an unregistered type.
    QMap<int, VnKernelObjectData*>& getObjectsOfType(int aType);
    VnKernelObjectData* getObject(int aType, int anIdx);
    int getObjectIdx(VnKernelObjectData* aData);
    const QMap<int, QMap<int, VnKernelObjectData*>>& getObjects() const { return theObjects; }
    bool isNullMap(const QMap<int, VnKernelObjectData*>& aMap) const { return aMap.contains(-1); }
    // Deletes every object (filters only when aWithFilters), drops the cached mask and the view.
    void clearObjects(bool aWithFilters);
    void createObjectDataFromXML(int aType, const QDomElement& anElement, QProgressDialog* aProgress);
    void createXMLFromObjectData(int anIdx, VnKernelObjectData* aData, QDomDocument& aDoc, QDomElement& anElement,
                                 QProgressDialog* aProgress);

    // --- objects (any thread): copies made under the lock ---
    struct ObjectValues
    {
        ObjectValues(int anIndex, bool anAnimated, const VnParamKeyframeVector& aValues)
            : theIndex(anIndex), theAnimated(anAnimated), theValues(aValues)
        {
        }
        int theIndex;
        bool theAnimated;
        VnParamKeyframeVector theValues;
    };
    // The values of object (aType, anIdx) at aFrame; empty when there is no such object.
    std::optional<ObjectValues> getObjectValuesAt(int aType, int anIdx, qint64 aFrame) const;
    // The values of every object of aType at aFrame, in ascending index order.
    QList<ObjectValues> getObjectValuesOfTypeAt(int aType, qint64 aFrame) const;

    // --- registries ---
    bool registerObjectType(VnScManipulator* aTool, int aType);
    bool registerFilterType(VnFilterManipulator* aManipulator, int aType);
    bool registerDataDescriptor(VnKernelObjectDataDescr* aDescr, int aType);
    VnScManipulator* getScManipulator(int aType) const { return theScManipulators.value(aType); }
    VnFilterManipulator* getFilterManipulator(int aType) const { return theFilterManipulators.value(aType); }
    VnScManipulator* getScManipulator(VnKernelObjectData* aData) const;
    VnFilterManipulator* getFilterManipulator(VnKernelObjectData* aData) const;
    const VnKernelObjectDataDescr* getDataDescriptor(int aType) const { return theDescriptors.value(aType); }
    QList<VnScManipulator*> getScManipulatorList() const;
    QList<VnFilterManipulator*> getFilterManipulatorList() const;

    // --- view state and media ---
    const double& getCurrentZoom() const { return theCurrentZoom; }
    void setCurrentZoom(double aZoom) { theCurrentZoom = aZoom; }
    void getCurrentView(int& aType, int& anIdx) const;
    unsigned int getCurrentFrame() const { return theCurrentFrame.load(std::memory_order_relaxed); }
    const QMap<QString, VnCalibData>& getCalibrations() const { return theCalibrations; }
    const QString& getCurrentCalibName() const { return theCurrentCalibName; }
    VnCalibData getCurrentCalibData(QString& aName) const;
    PreviewStyle getPreviewStyle() const { return thePreviewStyle; }
    bool isSegmentedPreview() const { return thePreviewStyle == PreviewSegmented; }
    bool isOverlayPreview() const { return thePreviewStyle == PreviewOverlay; }
    const QColor& getOverlayColor() const { return theOverlayColor; }
    bool isSavedState() const { return theSavedState; }
    void setSavedState(bool aSaved) { theSavedState = aSaved; }
    const VnMediaInfo& getMediaInfo() const { return theMediaInfo; }
    void setMediaInfo(const VnMediaInfo& anInfo) { theMediaInfo = anInfo; }
    QSize getCurrentImageSize() const;
    VnImageFilterPipe* getImageFilterPipe() const { return thePipe.get(); }

    // --- images and mask switches ---
    // The setters take ownership and delete the previous image when it is another object.
    VnImage* getImage() const { return theImage; }
    void setImage(VnImage* anImage);
    VnImage* getImageSegmented() const { return theImageSegmented; }
    void setImageSegmented(VnImage* anImage);
    // The mask image the mask filter composes over every frame. Workers rebuild it while others
    // compose from it, so it is swapped, never changed in place: a worker holds a reference to the
    // image it composes from.
    VnImage* getCachedMask() const;
    // Takes ownership of aMask (unless it is the image already held) and marks the cache valid.
    void setCachedMask(VnImage* aMask);
    bool isCachedMaskValid() const { return theCachedMaskValid.load(); }
    // Marks the cache invalid; a valid colour also refills the mask's colour channels.
    void invalidateCachedMask(QColor aColor);
    // Worker side: the cached mask as held now, its generation (bumped by every invalidation) and
    // whether it is valid, all read together: read apart, another worker's publication could make
    // an outdated mask look valid.
    std::shared_ptr<const VnImage> getCachedMaskRef(quint64* aGeneration = nullptr, bool* aValid = nullptr) const;
    // Worker side: puts a rebuilt mask in place. It becomes valid only when aValid is set and no
    // invalidation came after aGeneration was read, so a mask built from outdated objects is
    // rebuilt with the next frame.
    void publishCachedMask(std::shared_ptr<VnImage> aMask, bool aValid, quint64 aGeneration);
    bool isMaskVisible() const { return theMaskVisible.load(); }
    void setMaskVisible(bool aVisible) { theMaskVisible = aVisible; }
    bool isMaskAnimated() const { return theMaskAnimated.load(); }
    void setMaskAnimated(bool anAnimated) { theMaskAnimated = anAnimated; }
    bool isMaskInverted() const { return theMaskInverted.load(); }
    void setMaskInverted(bool anInverted) { theMaskInverted = anInverted; }

protected:
    void setCurrentView(int aType, int anIdx);

private:
    // The undo commands are the only writers of what has no public setter.
    friend class VnSFKernelCommand;

    VnSFKernelData();
    ~VnSFKernelData();

    // Lookup without the lock; callers hold it.
    VnKernelObjectData* findObject(int aType, int anIdx) const;
    template <class T> bool registerType(QMap<int, T*>& aRegistry, T* anOwner, int aType);
    // The registered owner of the first type (ascending) whose map holds aData.
    template <class T> T* ownerOf(const QMap<int, T*>& aRegistry, const VnKernelObjectData* aData) const;
    // Every owner once, in ascending order of the first type it is registered for.
    template <class T> static QList<T*> distinct(const QMap<int, T*>& aRegistry);

    double theCurrentZoom = 1.0;
    bool theSavedState = true;
    QString theCurrentCalibName;
    QMap<QString, VnCalibData> theCalibrations;
    QMap<int, QMap<int, VnKernelObjectData*>> theObjects;
    QMap<int, VnKernelObjectData*> theStandbyMap;
    QMap<int, VnScManipulator*> theScManipulators;
    QMap<int, VnFilterManipulator*> theFilterManipulators;
    QMap<int, VnKernelObjectDataDescr*> theDescriptors;
    std::atomic<unsigned int> theCurrentFrame{0};
    PreviewStyle thePreviewStyle = PreviewPlain;
    QColor theOverlayColor{Qt::red};
    VnMediaInfo theMediaInfo;
    VnImage* theImage;
    std::shared_ptr<VnImage> theCachedMask;
    quint64 theCachedMaskGeneration = 0;
    mutable std::mutex theMaskLock; // guards the cached mask pointer and its generation
    std::atomic<bool> theCachedMaskValid{false};
    std::atomic<bool> theMaskVisible{true};
    std::atomic<bool> theMaskAnimated{false};
    std::atomic<bool> theMaskInverted{false};
    VnImage* theImageSegmented;
    std::unique_ptr<VnImageFilterPipe> thePipe;
    int theCurrentViewType = -1;
    int theCurrentViewIdx = -1;
    // Guards the object maps, the objects' contents and the current view against the workers.
    // A standard mutex, so that ThreadSanitizer sees the synchronisation (Qt's own library is not
    // instrumented).
    mutable std::mutex theMutex;
};
