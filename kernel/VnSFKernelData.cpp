/*
 * Implements the kernel's document store: the singleton and its shutdown hook, object lookup under
 * theMutex, the registries that tie type ids to view tools, filters and descriptors, and the
 * cached mask with its generation counter under theMaskLock. Registering a type also creates its
 * empty object map, and that map is what later lookups, listings and clearObjects walk.
 * Worker-side reads copy keyframe values while the lock is held, and mask publication compares
 * generations so that a mask built from state invalidated in the meantime never becomes the valid
 * cache.
 */
#include "VnSFKernelData.h"

#include "VnFilterManipulator.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPixelOrder.h"
#include "VnScManipulator.h"

#include <QCoreApplication>

namespace {
// Set once the store exists; shutdown must not be the one to create it.
std::atomic<VnSFKernelData*> theCreatedStore{nullptr};
} // namespace

VnSFKernelData* VnSFKernelData::getInstance()
{
    // Created on first use from the GUI thread and kept to the end of the process.
    static VnSFKernelData* const theKernelData = [] {
        // The lambda runs once, even when several threads make the first call together, because
        // the initialisation of a function-local static is synchronised.
        auto* store = new VnSFKernelData();
        theCreatedStore = store;
        // Its pipeline ends with the application object also where nobody calls shutdown (a test,
        // a program built around the kernel): threads left running would go on in filter code
        // while the process takes down the libraries under them.
        qAddPostRoutine(&VnSFKernelData::shutdown);
        return store;
    }();
    return theKernelData;
}

void VnSFKernelData::shutdown()
{
    // Reads the published pointer rather than calling getInstance(), so a shutdown before first
    // use returns without creating the store.
    if (VnSFKernelData* store = theCreatedStore.load())
        store->thePipe->shutdown();
}

VnSFKernelData::VnSFKernelData()
    : theImage(new VnImage()), theCachedMask(std::make_shared<VnImage>()), theImageSegmented(new VnImage()),
      thePipe(std::make_unique<VnImageFilterPipe>(nullptr, nullptr))
{
    // The -1 entry is how isNullMap tells the stand-by map apart from a registered type's map.
    theStandbyMap.insert(-1, nullptr);
}

VnSFKernelData::~VnSFKernelData()
{
    // The pipeline is destroyed first, before the two images are deleted; the cached mask is
    // released afterwards with the other members.
    thePipe.reset();
    delete theImage;
    delete theImageSegmented;
}

QMap<int, VnKernelObjectData*>& VnSFKernelData::getObjectsOfType(int aType)
{
    std::lock_guard lock(theMutex);
    auto it = theObjects.find(aType);
    // An unregistered type yields a reference to the one shared stand-by map rather than null, so
    // a caller can always iterate the result.
    return it == theObjects.end() ? theStandbyMap : it.value();
}

VnKernelObjectData* VnSFKernelData::getObject(int aType, int anIdx)
{
    std::lock_guard lock(theMutex);
    return findObject(aType, anIdx);
}

VnKernelObjectData* VnSFKernelData::findObject(int aType, int anIdx) const
{
    // Null for an unknown type, an unknown index, or an index whose stored entry is null.
    auto type = theObjects.constFind(aType);
    if (type == theObjects.constEnd())
        return nullptr;
    auto object = type.value().constFind(anIdx);
    return object == type.value().constEnd() ? nullptr : object.value();
}

int VnSFKernelData::getObjectIdx(VnKernelObjectData* aData)
{
    // Scans types in ascending order and each type's objects in ascending index order, returning
    // the first index that holds aData; -1 when none does.
    for (auto type = theObjects.cbegin(); type != theObjects.cend(); ++type) {
        for (auto obj = type.value().cbegin(); obj != type.value().cend(); ++obj) {
            if (obj.value() == aData)
                return obj.key();
        }
    }
    return -1;
}

void VnSFKernelData::clearObjects(bool aWithFilters)
{
    {
        std::lock_guard lock(theMutex);
        for (auto type = theObjects.begin(); type != theObjects.end(); ++type) {
            // Without aWithFilters the filter types' maps keep their objects; every other map is
            // emptied but stays, so its type remains registered.
            if (!aWithFilters && theFilterManipulators.contains(type.key()))
                continue;
            // The objects are deleted before the map is cleared, so no entry outlives its object.
            qDeleteAll(type.value());
            type.value().clear();
        }
        // -1 and -1 mean that no object is the current view.
        theCurrentViewType = -1;
        theCurrentViewIdx = -1;
    }
    {
        std::lock_guard lock(theMaskLock);
        // Taken only after theMutex is released, so this method never holds both locks. An empty
        // image rather than null keeps getCachedMask non-null, and the generation bump makes any
        // mask a worker is still building for the old objects be dropped when published.
        theCachedMask = std::make_shared<VnImage>();
        ++theCachedMaskGeneration;
        theCachedMaskValid = false;
    }
}

void VnSFKernelData::createObjectDataFromXML(int aType, const QDomElement& anElement, QProgressDialog* aProgress)
{
    // View tools are asked first; a type in neither registry is ignored, and filter manipulators
    // are not passed the progress dialog.
    if (VnScManipulator* tool = theScManipulators.value(aType)) {
        tool->constructDataObject(anElement, aProgress);
        return;
    }
    if (VnFilterManipulator* manipulator = theFilterManipulators.value(aType))
        manipulator->constructDataObject(anElement);
}

void VnSFKernelData::createXMLFromObjectData(int anIdx, VnKernelObjectData* aData, QDomDocument& aDoc,
                                             QDomElement& anElement, QProgressDialog* aProgress)
{
    if (!aData)
        return;
    // The descriptor is chosen by the object's own type; without one nothing is written.
    if (const VnKernelObjectDataDescr* descr = theDescriptors.value(aData->getType()))
        descr->createXMLFromObjectData(anIdx, aData, aDoc, anElement, aProgress);
}

std::optional<VnSFKernelData::ObjectValues> VnSFKernelData::getObjectValuesAt(int aType, int anIdx, qint64 aFrame) const
{
    std::lock_guard lock(theMutex);
    const VnKernelObjectData* object = findObject(aType, anIdx);
    if (!object)
        return std::nullopt;
    ObjectValues entry(anIdx, object->isAnimated(), object->getKeyframesAt(aFrame));
    // detach() gives the copy storage of its own while the lock is still held, so later changes on
    // the GUI thread do not reach the caller's values.
    entry.theValues.detach();
    return entry;
}

QList<VnSFKernelData::ObjectValues> VnSFKernelData::getObjectValuesOfTypeAt(int aType, qint64 aFrame) const
{
    QList<ObjectValues> result;
    std::lock_guard lock(theMutex);
    auto type = theObjects.constFind(aType);
    if (type == theObjects.constEnd())
        return result;
    for (auto obj = type.value().cbegin(); obj != type.value().cend(); ++obj) {
        // Null entries are skipped here, while getObjectValuesAt answers nullopt for them.
        if (!obj.value())
            continue;
        ObjectValues entry(obj.key(), obj.value()->isAnimated(), obj.value()->getKeyframesAt(aFrame));
        entry.theValues.detach();
        result.append(entry);
    }
    // Entries come in ascending index order because the inner map is a QMap.
    return result;
}

template <class T> bool VnSFKernelData::registerType(QMap<int, T*>& aRegistry, T* anOwner, int aType)
{
    if (!anOwner)
        return false;
    std::lock_guard lock(theMutex);
    // A type id names either a view-tool type or a filter type, never both.
    if (theObjects.contains(aType) || aRegistry.contains(aType))
        return false;
    // The empty map is what makes the type registered for getObjectsOfType and refuses a later
    // registration in either registry: a filter type 2008 after a view-tool type 2008 fails
    // because theObjects already holds 2008.
    theObjects.insert(aType, {});
    aRegistry.insert(aType, anOwner);
    return true;
}

template <class T> T* VnSFKernelData::ownerOf(const QMap<int, T*>& aRegistry, const VnKernelObjectData* aData) const
{
    for (auto type = theObjects.cbegin(); type != theObjects.cend(); ++type) {
        // Compares aData with every object of each type, so the cost grows with the number of
        // objects; the first type that holds it wins.
        if (std::find(type.value().cbegin(), type.value().cend(), aData) != type.value().cend())
            return aRegistry.value(type.key());
    }
    return nullptr;
}

template <class T> QList<T*> VnSFKernelData::distinct(const QMap<int, T*>& aRegistry)
{
    QList<T*> list;
    // For {1: A, 2: B, 3: A} the result is [A, B]: each owner is kept at the position of its first
    // type.
    for (T* owner : aRegistry) {
        if (!list.contains(owner))
            list.append(owner);
    }
    return list;
}

bool VnSFKernelData::registerObjectType(VnScManipulator* aTool, int aType)
{
    return registerType(theScManipulators, aTool, aType);
}

bool VnSFKernelData::registerFilterType(VnFilterManipulator* aManipulator, int aType)
{
    return registerType(theFilterManipulators, aManipulator, aType);
}

bool VnSFKernelData::registerDataDescriptor(VnKernelObjectDataDescr* aDescr, int aType)
{
    // The first descriptor registered for a type wins; unlike the other registrations this creates
    // no object map.
    if (theDescriptors.contains(aType))
        return false;
    theDescriptors.insert(aType, aDescr);
    return true;
}

VnScManipulator* VnSFKernelData::getScManipulator(VnKernelObjectData* aData) const
{
    return ownerOf(theScManipulators, aData);
}

VnFilterManipulator* VnSFKernelData::getFilterManipulator(VnKernelObjectData* aData) const
{
    return ownerOf(theFilterManipulators, aData);
}

QList<VnScManipulator*> VnSFKernelData::getScManipulatorList() const
{
    return distinct(theScManipulators);
}

QList<VnFilterManipulator*> VnSFKernelData::getFilterManipulatorList() const
{
    return distinct(theFilterManipulators);
}

void VnSFKernelData::getCurrentView(int& aType, int& anIdx) const
{
    std::lock_guard lock(theMutex);
    aType = theCurrentViewType;
    anIdx = theCurrentViewIdx;
}

void VnSFKernelData::setCurrentView(int aType, int anIdx)
{
    std::lock_guard lock(theMutex);
    theCurrentViewType = aType;
    theCurrentViewIdx = anIdx;
}

VnCalibData VnSFKernelData::getCurrentCalibData(QString& aName) const
{
    // An unknown or empty current name gives a calibration of 0.0 in "pix" and leaves aName
    // untouched.
    auto it = theCalibrations.constFind(theCurrentCalibName);
    if (it == theCalibrations.constEnd())
        return VnCalibData(0.0, QStringLiteral("pix"), 0.0);
    // aName is written only when the caller passed a non-null string: a default-constructed
    // QString stays null, while QString("") receives the name.
    if (!aName.isNull())
        aName = theCurrentCalibName;
    return it.value();
}

QSize VnSFKernelData::getCurrentImageSize() const
{
    // The document image's size when it holds pixels, else the media's frame size (1x1 for a
    // default description).
    if (theImage && !theImage->isNull())
        return QSize(theImage->getWidth(), theImage->getHeight());
    return theMediaInfo.getFrameSize();
}

void VnSFKernelData::setImage(VnImage* anImage)
{
    // Setting the image already held must not delete it, or theImage would point at a deleted
    // object.
    if (anImage == theImage)
        return;
    delete theImage;
    theImage = anImage;
}

void VnSFKernelData::setImageSegmented(VnImage* anImage)
{
    if (anImage == theImageSegmented)
        return;
    delete theImageSegmented;
    theImageSegmented = anImage;
}

VnImage* VnSFKernelData::getCachedMask() const
{
    std::lock_guard lock(theMaskLock);
    // The raw pointer is valid only until the cache is next swapped; workers use getCachedMaskRef,
    // whose shared pointer keeps the image alive.
    return theCachedMask.get();
}

void VnSFKernelData::setCachedMask(VnImage* aMask)
{
    std::lock_guard lock(theMaskLock);
    // Resetting to the pointer already held would delete it, hence the check; a null mask becomes
    // an empty image, so the cache never holds null here.
    if (aMask != theCachedMask.get())
        theCachedMask.reset(aMask ? aMask : new VnImage());
    theCachedMaskValid = true;
}

void VnSFKernelData::invalidateCachedMask(QColor aColor)
{
    std::lock_guard lock(theMaskLock);
    // The generation is bumped first, so a worker that read the previous one has its publication
    // discarded.
    ++theCachedMaskGeneration;
    theCachedMaskValid = false;
    // An invalid colour, or an empty mask, only invalidates; nothing is refilled.
    if (aColor.isValid() && theCachedMask && !theCachedMask->isNull()) {
        // A worker may be composing from the current image: refill a copy and swap it in.
        auto refilled = std::make_shared<VnImage>(*theCachedMask);
        // The mask is composited over pipeline frames, which are red, green, blue.
        VnPixelOrder::fillColor(refilled.get(), aColor, VnPixelOrder::RedGreenBlue, true);
        // Workers still holding the old shared pointer keep composing from the old image until
        // they let it go.
        theCachedMask = std::move(refilled);
    }
}

std::shared_ptr<const VnImage> VnSFKernelData::getCachedMaskRef(quint64* aGeneration, bool* aValid) const
{
    std::lock_guard lock(theMaskLock);
    if (aGeneration)
        *aGeneration = theCachedMaskGeneration;
    if (aValid)
        *aValid = theCachedMaskValid;
    return theCachedMask;
}

void VnSFKernelData::publishCachedMask(std::shared_ptr<VnImage> aMask, bool aValid, quint64 aGeneration)
{
    std::lock_guard lock(theMaskLock);
    // A worker that read generation 5 publishes after an invalidation moved it to 6: its mask is
    // dropped and the cache stays invalid until a later frame rebuilds it.
    if (aGeneration != theCachedMaskGeneration) {
        // The masks changed while this one was built: keep the cache invalid.
        return;
    }
    theCachedMask = std::move(aMask);
    // With a matching generation and aValid false the mask is installed but stays invalid.
    theCachedMaskValid = aValid;
}
