#pragma once

#include "SfPreviewMaker.h"
#include "VnImage.h"

#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

// The worker of the mosaic dialog. Each request (a list of overlapping tiles) runs as one pass on
// this thread: the pair matching finds every tile's neighbours above, below, left and right and
// how far they are shifted, the layout turns those links into positions, and the merge copies the
// tiles into one mosaic with a 320 x 240 preview. Everything goes back to the receiver as posted
// FrameTransferEvent(FrameData(image, frame, tag)):
//   2  progress; the image is a 320 x 240 reduced copy that the receiver owns and frees: of the
//      first tile of the coming comparison (frame: comparisons so far, from 1), of the mosaic
//      after each tile copied into it (frame: tiles so far) and of the finished preview (frame
//      N (N - 1) / 2 for N files)
//   4  the merge starts: no image, frame columns x rows (the progress range)
//   5  a pass starts, or it ended on the break flag
//   6  a pass has merged (even when the layout gave no mosaic)
//   7  the matching found no grid; 8 follows with the failure code as frame when there is one
// The finished mosaic stays here until the receiver takes a copy.
class SfMosaicMaker : public QThread
{
public:
    // One side of a tile: the neighbour there and where the band of the match was found.
    struct TileLink
    {
        int neighbour = -1;
        QPoint matchPoint;   // in pixels of the tile that was searched
        QRect band;          // in pixels of this tile when it gave the band; null otherwise
        float score = -1.0f; // the pattern search's score
    };
    // One file of the request, in list order.
    struct TileInfo
    {
        QString file;
        int width = 0, height = 0; // recorded when the tile is first loaded as a comparison's first
        int x = 0, y = 0;          // the tile's top-left pixel in the mosaic
        int linkCount = 0;         // free order only
        int linkMask = 0;          // free order only: 1 top, 2 right, 4 bottom, 8 left
        TileLink top, left, right, bottom;
    };
    // Why a matching found no grid (0: no reason to show).
    enum FailureCode
    {
        NoFailure = 0,
        FreeNoGrid = 1,      // free order: the links form no full grid, row or column
        FreeLoadFailed = 2,  // free order: a tile did not load or convert to grey
        GridNoMatch = 3,     // grid order: a comparison the grid needs found no match
        GridLoadFailed = 4,  // grid order: a tile did not load or convert to grey
        GridOneByOne = 5,    // grid order: one row and one column
        GridTooFewFiles = 6, // grid order: rows x columns exceeds the files
        GridEmpty = 7        // grid order: no row or no column
    };
    // Tags of the events posted to the receiver.
    enum EventTag
    {
        TagProgress = 2,
        TagMergeRange = 4,
        TagPassStart = 5,
        TagPassDone = 6,
        TagNoGrid = 7,
        TagFailure = 8
    };
    static constexpr int kPreviewWidth = 320;
    static constexpr int kPreviewHeight = 240;

    // aShared is the lock the owner also gives its preview thread: only one of them reads a file
    // at a time. Without aLoader files load through the document's loader.
    SfMosaicMaker(QObject* aReceiver, QMutex* aShared, SfPreviewMaker::Loader aLoader = {});
    SfMosaicMaker(const SfMosaicMaker&) = delete;
    SfMosaicMaker& operator=(const SfMosaicMaker&) = delete;
    // Breaks a running pass and waits for it, then clears. The owner stops the thread first
    // (stopMaker() until it no longer runs).
    ~SfMosaicMaker() override;

    // Settings, set between passes.
    void setUseImagesInOrder(bool aValue) { theUseImagesInOrder = aValue; }
    void setImagesRows(int aValue) { theRows = aValue; }
    void setImagesCols(int aValue) { theCols = aValue; }
    void setZScan(bool aValue) { theZScan = aValue; }
    void setSScan(bool aValue) { theZScan = !aValue; }
    // The smallest overlap of neighbours, in percent of the tile's width or height: how far into
    // a tile its bands reach.
    void setWidthPattertn(int aPercent) { theBandDepth = float(aPercent) / 100.0f; }
    void setUseImageCrop(bool aValue) { theUseCrop = aValue; }
    void setCropUpperLeftX(int aPercent) { theCropUpperLeftX = aPercent; }
    void setCropUpperLeftY(int aPercent) { theCropUpperLeftY = aPercent; }
    void setCropBottomRightX(int aPercent) { theCropBottomRightX = aPercent; }
    void setCropBottomRightY(int aPercent) { theCropBottomRightY = aPercent; }
    void setUseResize(bool aValue) { theUseResize = aValue; }
    void setResize(int aPercent) { theResize = float(aPercent) / 100.0f; }

    // Places a request and wakes the worker. Waits for a running pass to end; the results of the
    // last pass are released before the new list is stored.
    void putFilesForMosaic(const QStringList& aFiles);
    bool isProcessing() const { return theProcessing.load(); }
    // Asks a running pass to end; does nothing while idle.
    void breakMaker();
    // Whether a pass was asked to end (until the next request).
    bool isBreaking() const { return theBreak.load(); }
    void stopMaker();

    // The finished mosaic, called by the owner between passes.
    // The crop of the mosaic, when set; then the scale, when set.
    void cropResultImage();
    void scaleResultImage();
    // Without waiting for a merge in progress.
    bool checkMosaicImage() const { return theResultWidth.load() > 0; }
    int getMosaicImageWidth() const { return theResultWidth.load(); }
    int getMosaicImageHeight() const { return theResultHeight.load(); }
    // Copies that the caller owns, or null when there is nothing with pixels.
    VnImage* getMosaicImageCopy();
    VnImage* getMosaicPreviewImage();
    // Releases the mosaic, the preview and the tile records. A running pass is broken off first.
    void clearData();

    // The outcome of the last matching.
    int getFailureCode() const { return theFailureCode; }
    int getGridColumns() const { return theGridCols; }
    int getGridRows() const { return theGridRows; }
    int getStartTile() const { return theStartTile; }

protected:
    void run() override;
    void prepareMosaic();

    // --- pair matching ---
    void prepareStructure();
    int openImage(const QString& aPath, VnImage** anImage);
    void findPreparedSquareConnections();
    void findUnpreparedSquareConnections();
    // Loads the second tile and runs the checks aFlags selects (1 top-bottom, 2 bottom-top,
    // 4 left-right, 8 right-left). False when the second tile gave no grey image to compare.
    bool checkPairImages(VnImage* aFirstGray, int aFirst, int aSecond, int aFlags);
    void checkTopBottom(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond);
    void checkBottomTop(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond);
    void checkLeftRight(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond);
    void checkRightLeft(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond);
    // Virtual so that a test can script the scores of a search.
    virtual bool checkArea(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond, QPoint& aPosition,
                           float& aScore);

    // --- layout and merge ---
    void prepareOffsets(int aStart);
    void searchNextRight(int aTile);
    int searchNextBottom(int aTile);
    void findResolution();
    void mergeImages();
    void insertParts(int aStart, VnImage* aMosaic);
    void insertNextRight(int aTile, VnImage* aMosaic);

    QVector<TileInfo> theTiles; // the worker's during a pass (under theMakerLock)
    std::atomic<int> theGridCols{0}, theGridRows{0}, theStartTile{-1};
    std::atomic<int> theFailureCode{0};
    int theMosaicWidth = 0, theMosaicHeight = 0;
    // Tiles already placed or copied in this walk over the links (the worker's).
    QVector<bool> theVisited;

private:
    // Which side of the first tile a check matches: its band, the searched part of the second
    // tile and where the links go.
    enum class Side
    {
        Top,
        Bottom,
        Left,
        Right
    };
    // A match free order found above the threshold, whether or not it became a link.
    struct Candidate
    {
        int first;
        Side side;
        int second;
        QPoint point; // in the second tile, where the first's band was found
        QRect band;   // in the first tile
        float score;
    };
    static TileLink& linkOf(TileInfo& aTile, Side aSide);
    static Side oppositeOf(Side aSide);
    // Tile anIndex's file, or null when it does not load.
    std::unique_ptr<VnImage> loadTile(int anIndex);
    // Loads a tile as the first of its comparisons, records its size and makes its grey image.
    // False when the search is to end: broken off, or no grey image (then aFailureCode is set).
    bool openFirstTile(int anIndex, const char* aWhere, int aFailureCode, std::unique_ptr<VnImage>& aTile,
                       std::unique_ptr<VnImage>& aGray);
    // Searches aFirst's band of aSide in aSecond and records the match: as a link when the links
    // take it (never when aMayLink is false), in free order also among the candidates.
    void checkSide(Side aSide, VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond,
                   bool aMayLink = true);
    // Free order: the grid (or row, or column) that the links form, or the failure code.
    void analyseFreeLinks();
    // Free order: makes the links again from the candidates, the best first, each only where it
    // agrees with the tiles' places that the links taken before give. False without candidates.
    bool relinkBestFirst();
    // The grey image of a colour tile (null when the conversion failed), its region the whole.
    VnImage* grayOf(const VnImage* aTile, const char* aWhere) const;
    void post(VnImage* anImage, qint64 aFrame, int aTag);
    void postReduced(const VnImage* anImage, qint64 aFrame);
    // Draws aTile, copied at (aX, aY) into aMosaic, reduced into its place of theGrowingPreview.
    void reduceIntoGrowingPreview(VnImage& aTile, int aX, int aY, const VnImage& aMosaic);
    void endBrokenPass(QMutexLocker<QMutex>& aMakerLock);
    void releaseResults();
    // Replaces the mosaic (under theResultLock).
    void setMosaic(VnImage* aMosaic);
    bool isBroken() const { return theBreak.load(); }

    // Every match of the running free-order search (the worker's).
    QVector<Candidate> theCandidates;

    QMutex theMakerLock;
    QMutex* theLoadLock;
    // The idle worker's wait: the standard primitives, whose hand-over ThreadSanitizer follows.
    std::mutex theWakeLock; // guards theRequested and the wait
    std::condition_variable theWakeCondition;
    bool theRequested = false; // a request or stop is waiting to be served (under theWakeLock)
    QStringList theFiles;      // under theMakerLock
    std::atomic<bool> theStop{false};
    std::atomic<bool> theBreak{false};
    std::atomic<bool> theProcessing{false};
    QObject* theReceiver;
    SfPreviewMaker::Loader theLoader;

    // Matching settings; the dialog sets them between passes.
    std::atomic<float> theBandDepth{0.1f};
    static constexpr float kBandLength = 0.8f;
    static constexpr float kSearchedPart = 0.95f;
    static constexpr float kScoreThreshold = 0.8f;
    std::atomic<bool> theUseImagesInOrder{false};
    std::atomic<int> theRows{0}, theCols{0};
    std::atomic<bool> theZScan{true};

    // Result settings.
    std::atomic<bool> theUseCrop{false};
    std::atomic<int> theCropUpperLeftX{0}, theCropUpperLeftY{0}, theCropBottomRightX{0}, theCropBottomRightY{0};
    std::atomic<bool> theUseResize{false};
    std::atomic<float> theResize{1.0f};

    mutable QMutex theResultLock;  // guards theMosaic
    mutable QMutex thePreviewLock; // guards thePreview; taken after theResultLock
    VnImage* theMosaic = nullptr;  // owned
    // The mosaic's size, 0 x 0 without one: read without waiting for a merge that holds the lock.
    std::atomic<int> theResultWidth{0}, theResultHeight{0};
    VnImage* thePreview = nullptr; // owned
    int theInsertCounter = 0;
    // The small picture of the mosaic as it grows during a merge (the worker's).
    VnImage theGrowingPreview;
};
