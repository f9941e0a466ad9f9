#pragma once

#include "Nd2Read.h"
#include "SfNd2ClipExporter.h"
#include "VnAppError.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class QUndoStack;
class VnScEditor;

// Opens ND2 microscopy files as the document's media, answering the signal centre's load
// requests for files whose complete suffix is "nd2". A file of one picture becomes the document's
// image with the file's calibration; a sequence is converted, once the user agrees and picks a
// target, into an AVI clip that is then opened like any clip. The file is open only within one
// request and closed on every path. Lives as long as its parent, the main window; GUI thread only.
class SfNd2Reader : public QObject
{
    Q_OBJECT

public:
    // aName is kept as the object name.
    SfNd2Reader(QObject* aParent, QUndoStack* anUndoStack, VnScEditor* aScEditor, const char* aName);

    // Installs picture 0 of the open file as the new media of the document (the kernel takes the
    // image over) and applies the file's calibration. False, with the document untouched, when
    // the picture cannot be read or converted.
    bool loadSingleImage(LimFile* aFile, const LimAttributes& anAttributes, const LimMetadataDesc& aMetadata,
                         const QString& aPath);
    // Pushes the file's calibration on the undo stack: none current for an uncalibrated file,
    // otherwise the calibration named after the objective (a free name when that name already
    // holds other values), created and made current.
    void applyCalibration(unsigned aWidth, const LimMetadataDesc& aMetadata);

    // How sequence exports pause between frames (tests pass one that returns at once).
    void setExportPause(SfNd2ClipExporter::Pause aPause);

public slots:
    void slotGetSupportedExtensions(QMap<QString, QStringList>& aMap);
    void slotMediaLoadRequest(const QString& aFilePath, bool anActivate, bool& isHandled, VnAppError& anErr);

private:
    // The sequence of an open file into a clip (the user's answers first), which is then opened;
    // aFile is closed before that. False with anErr set.
    bool exportSequence(LimFileHandle& aFile, const LimAttributes& anAttributes, const LimMetadataDesc& aMetadata,
                        const QString& aFilePath, bool& isHandled, VnAppError& anErr);
    void connectLoadRequest(bool aConnect);

    QUndoStack* theUndoStack;
    VnScEditor* theEditor; // kept for the plug-in's features; the reader does not use it
    SfNd2ClipExporter::Pause theExportPause;
};
