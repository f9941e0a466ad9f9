#pragma once

#include "VnAppError.h"
#include "VnImage.h"
#include "VnKernelTypes.h"
#include "VnMediaInfo.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

// FreeImage's bitmap, declared here so that FreeImage stays private to the kernel library.
struct FIBITMAP;
class MyQCanvas;
class QUndoStack;
class VnCanvasImage;
class VnImage;
class VnKernelObjectData;
class VnSFKernelData;
class VnScEditor;

// The open image document, a process-wide singleton created on first use (on the GUI thread) and
// kept to the end of the process.
//
// It owns the canvas that the image view shows, answers the signal centre's requests to load, save
// and export image files and its extension queries, loads images through FreeImage (from files,
// with the image's metadata packet, and from memory), installs a new image in the kernel data store
// with a fresh media description after resetting what belonged to the previous one, feeds every
// frame to the filter pipeline and shows it in the chosen preview style, and writes the current
// image to a file (saved with its metadata packet, or exported as the user sees it).
//
// Pixels: every image it loads holds three 8-bit channels per pixel in the byte order blue, green,
// red, rows top-down and aligned to 4 bytes, whatever the bit depth, palette or alpha of the source.
// Frames inside the pipeline are red, green, blue: the copy it pushes is swapped, and the pipeline
// swaps the result back.
//
// Everything runs on the GUI thread, except loadPhoto(path) and loadPhoto(data), which touch no
// state of the document and may be called from worker threads (callers serialise them).
class VnPhotoEditor : public QObject
{
    Q_OBJECT

public:
    static VnPhotoEditor* getInstance();
    ~VnPhotoEditor() override;

    MyQCanvas* getCanvas() const { return theCanvas; }
    // The image view built on the canvas; the main program sets it before an image is shown.
    void setScEditor(VnScEditor* anEditor);
    VnScEditor* getScEditor() const;
    // The main window's undo stack (not owned).
    void setUndoStack(QUndoStack* aStack);
    QUndoStack* getUndoStack() const;
    // True when the store holds no image object (an empty image object counts as an image).
    bool isImageNull() const;
    // The file extensions the document opens, lower case without the dot.
    const QStringList& getLoadExtensions() const { return theLoadExtensions; }

    // --- loading ---------------------------------------------------------------------------------
    // Loads an image file (its metadata is not applied). A new image that the caller owns, or null
    // with anErr filled.
    VnImage* loadPhoto(const QString& aPath, VnAppError& anErr);
    // Decodes an encoded image of aSize bytes at aData (any format FreeImage reads from memory and
    // whose header it can read alone; a header claiming more than 1 GB of pixels is refused).
    // A new image that the caller owns, or null with anErr filled.
    VnImage* loadPhoto(const void* aData, qint64 aSize, VnAppError& anErr);
    // Both loaders read an image's size before its pixels where the format allows, and refuse
    // a side beyond VnImage::MaxSide or more pixels than the memory available can hold: a small
    // damaged or hostile file may declare any size. aBytes is the memory to count on; 0 (the
    // default) means what the system has available at the time. Tests set a budget of their own.
    static void setAvailableMemoryForLoading(qint64 aBytes);
    // Installs an image that did not come from a file (captured, composed, blank) as the document
    // image, named aName, at zoom aZoom. The store takes anImage over. No metadata is applied and
    // the filter chain is kept.
    void setCapturedPhoto(VnImage* anImage, double aZoom, const QString& aName);

    // Resets everything that belongs to the current image (view objects, undo history, derived
    // images), keeping the filter chain.
    void makeCleanState();
    // Removes every filter from the chain.
    void clearFilters();
    // Connects (true) or disconnects (false) the document's reactions to object and filter changes.
    // Callers pair each disconnect with a later connect.
    void connectFilterPipeSignals(bool anOn);

    // --- frames ----------------------------------------------------------------------------------
    // Shows the document image and/or pushes a red/blue-swapped copy of its region of interest into
    // the pipeline as frame aFrame (aNoThrottle: delivered without the pipeline's minimum interval).
    // True when it was shown while streaming in the plain style or the pipeline took the copy.
    bool processMainImage(qint64 aFrame, bool aNoThrottle);

    // --- saving ----------------------------------------------------------------------------------
    // Writes the document image with its metadata packet; the saved state becomes the result, and
    // an image that is no clip's frame has the saved file as its media from then on. A failure
    // says why in aCause when one is given.
    bool savePhoto(const QString& aPath, VnAppError* aCause = nullptr);
    // Writes what the user sees (the segmented image in the segmented preview, else the document
    // image) with every visible view object painted in, without metadata.
    bool exportPhoto(const QString& aPath, VnAppError* aCause = nullptr);

public slots:
    void slotGetLoadExtensions(QMap<QString, QStringList>& aMap);
    // The load extensions of the formats that can be written (as "Images").
    void slotGetExportExtensions(QMap<QString, QStringList>& aMap);
    // Not for clips: the formats that keep the metadata packet (as "Images").
    void slotGetSaveExtensions(QMap<QString, QStringList>& aMap);
    void slotMediaLoadRequest(QString aFile, bool anActivate, bool& isHandled, VnAppError& anErr);
    void slotNewMediaReadyInKernel(VnMediaInfo anInfo, bool& aCleanedUp);
    void slotMediaSaveRequest(QString aFile, bool& isHandled, VnAppError& anErr);
    void slotMediaExportRequest(QString aFile, bool& isHandled, VnAppError& anErr);

protected slots:
    // The pipeline hands over anImage.
    void slotImageProcessed(VnImage* anImage, Int64 aFrame);
    void slotFrameReadyPlayoutInKernel(Int64 aFrame);
    void slotFrameReadyStopInKernel(Int64 aFrame);
    void slotPreviewSettingsChangedInKernel(PreviewStyle aStyle, QColor aColor);
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotFilterChangedInKernel();

protected:
    // Loading: the metadata packet of the file comes back in aMetadata (null when it has none).
    VnImage* loadImageFile(const QString& aPath, QString& aMetadata, VnAppError& anErr);
    VnImage* loadImageBuffer(const void* aData, qint64 aSize, VnAppError& anErr);
    // The file loaded in the format its content (else its name) tells; null when FreeImage cannot
    // read it. The caller unloads the bitmap.
    FIBITMAP* genericLoader(const QString& aPath, int aFlags);
    // Asks the owner tools to remove every view object of the canvas (animation paths first) and
    // deletes the image item.
    void clearCanvasObjects();

    // The metadata packet (VnImageMetadata has the workings).
    QString codeMetadata();
    bool saveMetadata(FIBITMAP* aBitmap, const QString& aText);
    QString findMetadata(FIBITMAP* aBitmap);
    void decodeMetadata(const QString& aText);
    bool areFiltersInMetadata(const QString& aText);

    // Shows anImage on the canvas (the store's images by reference, any other as a copy) and sizes
    // the canvas to its region of interest; anUpdate paints it at once.
    void putImageOnCanvas(VnImage* anImage, bool anUpdate);
    // The image item, made (hidden until shown, of the given kind) when there is none yet.
    VnCanvasImage* imageItem(int aKind, const VnImage* anImage);
    // Sizes the canvas to what the image item shows; anUpdate paints it at once.
    void showOnCanvas(const QSize& aSize, bool anUpdate);

    bool saveImageFile(const QString& aPath, bool anExport, VnAppError* aCause = nullptr);
    // Writes the bitmap in the format its file name names; the file is replaced only when the whole
    // image was written. A failure to encode or to write says why in aCause when one is given.
    bool genericSaver(const QString& aPath, FIBITMAP* aBitmap, VnAppError* aCause = nullptr);
    // Paints every visible view object into aPicture (canvas coordinates are image pixels).
    void drawCalibObjectsOnPhoto(QImage& aPicture);

private:
    VnPhotoEditor();

    // Shows the processed frame aMask's first channel as a layer of the overlay colour over the
    // document image. The picture is composed straight into the image item's own image.
    void showOverlay(const VnImage* aMask);
    // Stores a processed frame (taking it over), announces it and shows it by the preview style.
    void showProcessedFrame(VnImage* anImage, qint64 aFrame);
    // Runs what was held back while a frame handler was busy: a stop frame and the newest
    // processed frame.
    void runDeferredFrames();
    // The two announcements of an installation, each with the loading flag up so that the
    // document ignores what listeners ask of it meanwhile; the second also fits the view to the
    // new image.
    void announceNewMedia(const VnMediaInfo& anInfo);
    void announceMediaLoaded();

    static VnPhotoEditor* theInstance;

    MyQCanvas* theCanvas;
    VnCanvasImage* theImageItem = nullptr;
    VnSFKernelData* theKernelData;
    QPointer<VnScEditor> theScEditor;
    QStringList theLoadExtensions;
    QPointer<QUndoStack> theUndoStack;
    bool theLoading = false;
    bool thePlayout = false;

    // Painting a new frame lets pending events run, among them the next frame's delivery. A frame
    // handler is never entered again while one runs: a streamed frame that arrives meanwhile is
    // dropped, a processed frame is held back (only the newest) and a stop frame ends the stream at
    // once and has its frame processed when the running handler is done.
    bool theInFrameHandler = false;
    std::unique_ptr<VnImage> theHeldFrame;
    qint64 theHeldFrameNumber = 0;
    std::optional<qint64> theStopFrame;

    // The overlay's coloured layer, kept from frame to frame: its colour channels are filled only
    // when the colour or the size changes, its opacity is each frame's first channel.
    VnImage theOverlayLayer;
    QColor theOverlayLayerColor;
};
