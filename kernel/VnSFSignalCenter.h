/*
 * A process-wide notice board for the kernel. Each emitSignal wrapper emits the signal of the same
 * meaning with the same arguments, so callers go through getInstance() and a wrapper. Signals with
 * only value or const arguments report a change that has already been made. Signals with non-const
 * reference arguments (extension maps, isHandled, anError, aCleanedUp, DOM nodes) are questions:
 * every listener gets the caller's own object and may fill it in, and the caller reads the result
 * once emit returns. That read-back relies on the direct connection, because every listener must
 * have run before emit returns.
 */
#pragma once

#include "VnAppError.h"
#include "VnCalibData.h"
#include "VnKernelTypes.h"
#include "VnMediaInfo.h"

#include <QColor>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

// Signals pass these types only by pointer, so a declaration is enough here.
class VnKernelObjectData;
class VnImageFilter;

// The system's notice board. Components announce every change of kernel data, media and frame
// here, and ask questions that several components may answer (open this file, list your file
// extensions) through reference arguments. Signals are emitted on the GUI thread only and
// connected directly, so listeners run inside the emit in the order they connected.
class VnSFSignalCenter : public QObject
{
    Q_OBJECT

public:
    // The instance is created by a function-local static on the first call, so it is built once
    // even if the first calls race. It is never deleted.
    static VnSFSignalCenter* getInstance();

    void emitSignalMediaLoaded() { emit signalMediaLoaded(); }
    // The calibration commands emit these after the map has been updated, so a listener that reads
    // the kernel data sees the new state.
    void emitSignalCalibrationCreated(const QString& aName, const VnCalibData& aData) { emit signalCalibrationCreated(aName, aData); }
    void emitSignalCalibrationChanged(const QString& aName, const VnCalibData& aData) { emit signalCalibrationChanged(aName, aData); }
    // Always emitted straight after signalCalibrationChanged or signalCalibrationCurrent with the
    // same arguments. A listener here runs after every listener of the first signal has reacted.
    void emitSignalAfterCalibrationChanged(const QString& aName, const VnCalibData& aData) { emit signalAfterCalibrationChanged(aName, aData); }
    void emitSignalCalibrationCurrent(const QString& aName, const VnCalibData& aData) { emit signalCalibrationCurrent(aName, aData); }
    void emitSignalCalibrationRemoved(const QString& aName) { emit signalCalibrationRemoved(aName); }
    void emitSignalCalibrationRenamed(const QString& anOld, const QString& aNew) { emit signalCalibrationRenamed(anOld, aNew); }
    void emitSignalObjectShow(int aType, int anIdx, bool aShow) { emit signalObjectShow(aType, anIdx, aShow); }
    void emitSignalObjectShowValue(int aType, int anIdx, const QString& aValName) { emit signalObjectShowValue(aType, anIdx, aValName); }
    // aData is the object as it sits in the store at emit time.
    void emitSignalObjectCreated(int aType, int anIdx, const VnKernelObjectData* aData) { emit signalObjectCreated(aType, anIdx, aData); }
    void emitSignalObjectRemoved(int aType, int anIdx) { emit signalObjectRemoved(aType, anIdx); }
    // Emitted while the object is still in the store, before takeObject, so listeners can still
    // look it up. signalObjectRemoved follows once it is gone.
    void emitSignalObjectBeforeRemove(int aType, int anIdx) { emit signalObjectBeforeRemove(aType, anIdx); }
    void emitSignalObjectChanged(int aType, int anIdx, const VnKernelObjectData* aData) { emit signalObjectChanged(aType, anIdx, aData); }
    void emitSignalObjectColorChanged(int aType, int anIdx, const QColor& aColor) { emit signalObjectColorChanged(aType, anIdx, aColor); }
    // Each listener adds its entries to aMap. The caller then sees the entries from all listeners
    // that ran.
    void emitSignalGetLoadExtensions(QMap<QString, QStringList>& aMap) { emit signalGetLoadExtensions(aMap); }
    void emitSignalGetSaveExtensions(QMap<QString, QStringList>& aMap) { emit signalGetSaveExtensions(aMap); }
    void emitSignalGetExportExtensions(QMap<QString, QStringList>& aMap) { emit signalGetExportExtensions(aMap); }
    // Every listener runs even after one has set isHandled. A listener that should act only when
    // nobody else did must test isHandled itself.
    void emitSignalMediaLoadRequest(const QString& aName, bool anActivate, bool& isHandled, VnAppError& anError) { emit signalMediaLoadRequest(aName, anActivate, isHandled, anError); }
    void emitSignalNewMediaReady(const VnMediaInfo& anInfo, bool& aCleanedUp) { emit signalNewMediaReady(anInfo, aCleanedUp); }
    void emitSignalMediaSaveRequest(const QString& aName, bool& isHandled, VnAppError& anError) { emit signalMediaSaveRequest(aName, isHandled, anError); }
    void emitSignalMediaExportRequest(const QString& aName, bool& isHandled, VnAppError& anError) { emit signalMediaExportRequest(aName, isHandled, anError); }
    // aDoc comes along because QDom nodes are created through their document before they are
    // appended under aRootElem.
    void emitSignalMetadataAboutToSave(QDomDocument& aDoc, QDomElement& aRootElem) { emit signalMetadataAboutToSave(aDoc, aRootElem); }
    void emitSignalMetadataAboutToLoad(QDomElement& aRootElem) { emit signalMetadataAboutToLoad(aRootElem); }
    void emitSignalCanvasEditorPresssed() { emit signalCanvasEditorPressed(); }
    void emitSignalPlayoutStarted(Int64 aFrame) { emit signalPlayoutStarted(aFrame); }
    void emitSignalFrameChanged(Int64 aFrame) { emit signalFrameChanged(aFrame); }
    void emitSignalFrameReadyPlayout(Int64 aFrame) { emit signalFrameReadyPlayout(aFrame); }
    void emitSignalFrameReadyStop(Int64 aFrame) { emit signalFrameReadyStop(aFrame); }
    void emitSignalProcessedFrameReady(Int64 aFrame) { emit signalProcessedFrameReady(aFrame); }
    void emitSignalFrameArrived(Int64 aFrame) { emit signalFrameArrived(aFrame); }
    // aPosition is the chain index passed to the command: where the filter went in, or where it
    // was taken from.
    void emitSignalFilterInserted(const VnImageFilter* aFilter, int aPosition) { emit signalFilterInserted(aFilter, aPosition); }
    void emitSignalFilterRemoved(const VnImageFilter* aFilter, int aPosition) { emit signalFilterRemoved(aFilter, aPosition); }
    // For a move, aTo is the index of the filter it was put in front of, counted before the move
    // (see CmdMoveFilter).
    void emitSignalFilterMoved(const VnImageFilter* aFilter, int aFrom, int aTo) { emit signalFilterMoved(aFilter, aFrom, aTo); }
    void emitSignalManipulatorsLoaded() { emit signalManipulatorsLoaded(); }
    void emitSignalPreviewSettingsChanged(PreviewStyle aStyle, const QColor& anOvrColor) { emit signalPreviewSettingsChanged(aStyle, anOvrColor); }
    void emitSignalCurrentView(int aType, int anIdx) { emit signalCurrentView(aType, anIdx); }
    // aRequester is only compared as an identity here; its type is not known at this level.
    void emitSignalExclusiveCameraAccess(void* aRequester, bool anAccess) { emit signalExclusiveCameraAccess(aRequester, anAccess); }
    void emitSignalAppAboutToClose() { emit signalAppAboutToClose(); }
    void emitSignalCurentResChangedByCamera(const QSize& anOldRes, const QSize& aNewRes) { emit signalCurrentResChangedByCamera(anOldRes, aNewRes); }

signals:
    // moc generates the bodies of these signals. The wrappers above are their only callers in this
    // class.
    void signalMediaLoaded();
    void signalCalibrationCreated(const QString& aName, const VnCalibData& aData);
    void signalCalibrationChanged(const QString& aName, const VnCalibData& aData);
    void signalAfterCalibrationChanged(const QString& aName, const VnCalibData& aData);
    void signalCalibrationCurrent(const QString& aName, const VnCalibData& aData);
    void signalCalibrationRemoved(const QString& aName);
    void signalCalibrationRenamed(const QString& anOld, const QString& aNew);
    void signalObjectShow(int aType, int anIdx, bool aShow);
    void signalObjectShowValue(int aType, int aIdx, const QString& aValName);
    void signalObjectCreated(int aType, int anIdx, const VnKernelObjectData* aData);
    void signalObjectRemoved(int aType, int anIdx);
    void signalObjectBeforeRemove(int aType, int anIdx);
    void signalObjectChanged(int aType, int anIdx, const VnKernelObjectData* aData);
    void signalObjectColorChanged(int aType, int anIdx, const QColor& aColor);
    void signalGetLoadExtensions(QMap<QString, QStringList>& aMap);
    void signalGetSaveExtensions(QMap<QString, QStringList>& aMap);
    void signalGetExportExtensions(QMap<QString, QStringList>& aMap);
    void signalMediaLoadRequest(const QString& aName, bool anActivate, bool& isHandled, VnAppError& anError);
    void signalNewMediaReady(const VnMediaInfo& anInfo, bool& aCleanedUp);
    void signalMediaSaveRequest(const QString& aName, bool& isHandled, VnAppError& anError);
    void signalMediaExportRequest(const QString& aName, bool& isHandled, VnAppError& anError);
    void signalMetadataAboutToSave(QDomDocument& aDoc, QDomElement& aRootElem);
    void signalMetadataAboutToLoad(QDomElement& aRootElem);
    void signalCanvasEditorPressed();
    void signalPlayoutStarted(Int64 aFrame);
    void signalFrameChanged(Int64 aFrame);
    void signalFrameReadyPlayout(Int64 aFrame);
    void signalFrameReadyStop(Int64 aFrame);
    void signalProcessedFrameReady(Int64 aFrame);
    void signalFrameArrived(Int64 aFrame);
    void signalFilterInserted(const VnImageFilter* aFilter, int aPosition);
    void signalFilterRemoved(const VnImageFilter* aFilter, int aPosition);
    void signalFilterMoved(const VnImageFilter* aFilter, int aFrom, int aTo);
    void signalManipulatorsLoaded();
    void signalPreviewSettingsChanged(PreviewStyle aStyle, const QColor& anOvrColor);
    void signalCurrentView(int aType, int anIdx);
    void signalExclusiveCameraAccess(void* aRequester, bool anAccess);
    void signalAppAboutToClose();
    void signalCurrentResChangedByCamera(const QSize& anOldRes, const QSize& aNewRes);

private:
    // Private, so getInstance() is the only way to get an instance. It has no parent object.
    VnSFSignalCenter();
};
