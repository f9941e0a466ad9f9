#include "SfMosaicMaker.h"

#include "FrameData.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnRastrel.h"
#include "VnThreadHandOff.h"

#include <QMutexLocker>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace {

const QString mosaicMakerClass = QStringLiteral("SfMosaicMaker");

// Filled and dropped: the record reaches the log, the pass goes on or ends by its failure code.
void mosaicMakerFailure(const QString& aWhere, const QString& aMessage)
{
    VnAppError error(VnAppError::CatGeneral, 0, 0, nullptr, aWhere, mosaicMakerClass, aMessage);
}

bool mosaicTileValid(const QVector<SfMosaicMaker::TileInfo>& aTiles, int anIndex)
{
    return anIndex >= 0 && anIndex < aTiles.size();
}

} // namespace

SfMosaicMaker::SfMosaicMaker(QObject* aReceiver, QMutex* aShared, SfPreviewMaker::Loader aLoader)
    : theLoadLock(aShared), theReceiver(aReceiver), theLoader(std::move(aLoader))
{
    if (!theLoader)
        theLoader = SfPreviewMaker::documentLoader();
}

SfMosaicMaker::~SfMosaicMaker()
{
    while (theProcessing.load()) {
        theBreak = true;
        QThread::yieldCurrentThread();
    }
    releaseResults();
    theTiles.clear();
}

// --- requests and the worker loop ---------------------------------------------------------------

void SfMosaicMaker::putFilesForMosaic(const QStringList& aFiles)
{
    {
        // Waits for a running pass. A pass that was woken but waits for this lock finds the new
        // list; nothing here may wait for it to end, since it cannot start until this returns.
        QMutexLocker maker(&theMakerLock);
        releaseResults();
        theBreak = false;
        theFiles = aFiles;
    }
    std::lock_guard wake(theWakeLock);
    theRequested = true;
    theWakeCondition.notify_all();
}

void SfMosaicMaker::breakMaker()
{
    if (theProcessing.load())
        theBreak = true;
}

void SfMosaicMaker::stopMaker()
{
    std::lock_guard wake(theWakeLock);
    theStop = true;
    theWakeCondition.notify_all();
}

void SfMosaicMaker::run()
{
    theStop = false;
    for (;;) {
        {
            // The pending flag serves a request or stop whose wake came while no one waited.
            std::unique_lock wake(theWakeLock);
            theWakeCondition.wait(wake, [this] { return theRequested || theStop.load(); });
        }
        if (theStop.load())
            break;
        prepareMosaic();
    }
    VnThreadHandOff::handedOff(this);
}

void SfMosaicMaker::prepareMosaic()
{
    theProcessing = true;
    QMutexLocker maker(&theMakerLock);
    {
        // Taken here, with the list: a request stored while this pass waited for the lock is the
        // one this pass serves.
        std::lock_guard wake(theWakeLock);
        theRequested = false;
    }
    post(nullptr, 0, TagPassStart);
    prepareStructure();
    if (theUseImagesInOrder.load())
        findPreparedSquareConnections();
    else
        findUnpreparedSquareConnections();
    if (isBroken())
        return endBrokenPass(maker);
    if (theGridCols.load() <= 0 || theGridRows.load() <= 0 || theStartTile.load() < 0) {
        post(nullptr, 0, TagNoGrid);
        if (theFailureCode.load() != NoFailure)
            post(nullptr, theFailureCode.load(), TagFailure);
    } else {
        prepareOffsets(theStartTile.load());
        if (isBroken())
            return endBrokenPass(maker);
        mergeImages();
        if (isBroken())
            return endBrokenPass(maker);
        post(nullptr, 0, TagPassDone);
    }
    maker.unlock();
    theProcessing = false;
}

void SfMosaicMaker::endBrokenPass(QMutexLocker<QMutex>& aMakerLock)
{
    aMakerLock.unlock();
    theProcessing = false;
    post(nullptr, 0, TagPassStart);
}

void SfMosaicMaker::post(VnImage* anImage, qint64 aFrame, int aTag)
{
    VnThreadHandOff::post(theReceiver, new FrameTransferEvent(new FrameData(anImage, aFrame, aTag)));
}

void SfMosaicMaker::postReduced(const VnImage* anImage, qint64 aFrame)
{
    // The receiver draws the picture later, on its own thread, while the tile is long released or
    // the mosaic is written on: it gets a small copy of its own.
    auto reduced = std::make_unique<VnImage>(kPreviewWidth, kPreviewHeight, 3, nullptr, 4);
    if (VnRastrel::getInstance()->resize(anImage, reduced.get(), VnRastrel::ScaleSmooth) != VnRastrel::StsOk)
        reduced.reset();
    post(reduced.release(), aFrame, TagProgress);
}

// --- pair matching --------------------------------------------------------------------------------

void SfMosaicMaker::prepareStructure()
{
    releaseResults();
    theFailureCode = NoFailure;
    theTiles.clear();
    theTiles.reserve(theFiles.size());
    for (const QString& file : std::as_const(theFiles)) {
        TileInfo tile;
        tile.file = file;
        theTiles.append(tile);
    }
}

int SfMosaicMaker::openImage(const QString& aPath, VnImage** anImage)
{
    QMutexLocker lock(theLoadLock);
    VnAppError error;
    std::unique_ptr<VnImage> loaded(theLoader(aPath, error));
    if (!loaded || loaded->isNull())
        return 1;
    delete *anImage;
    *anImage = loaded.release();
    return 0;
}

std::unique_ptr<VnImage> SfMosaicMaker::loadTile(int anIndex)
{
    VnImage* loaded = nullptr;
    openImage(theTiles[anIndex].file, &loaded);
    return std::unique_ptr<VnImage>(loaded);
}

VnImage* SfMosaicMaker::grayOf(const VnImage* aTile, const char* aWhere) const
{
    auto gray = std::make_unique<VnImage>(aTile->getWidth(), aTile->getHeight(), 1, nullptr, 4);
    VnImage whole(*aTile);
    whole.setInnerRoi(0, 0, whole.getWidth(), whole.getHeight());
    // The luma weights apply to the channels in memory order, whatever colour each holds.
    if (gray->isNull() || VnRastrel::getInstance()->RGBtoGrayscale(&whole, gray.get()) != VnRastrel::StsOk) {
        mosaicMakerFailure(QString::fromLatin1(aWhere), QStringLiteral("Ipp::RGBToGray failed"));
        return nullptr;
    }
    return gray.release();
}

bool SfMosaicMaker::checkArea(VnImage* aFirstGray, int, VnImage* aSecondGray, int, QPoint& aPosition, float& aScore)
{
    const QSize size = aFirstGray->getRoiSize();
    if (size.width() < 1 || size.height() < 1 || aSecondGray->getRoiSize().isEmpty()) {
        mosaicMakerFailure(QStringLiteral("checkArea()"), QStringLiteral("VnRastrel::copy() failed"));
        return false;
    }
    VnImage band(size.width(), size.height(), 1, nullptr, 4);
    if (band.isNull() || VnRastrel::getInstance()->copy(aFirstGray, &band) != VnRastrel::StsOk) {
        mosaicMakerFailure(QStringLiteral("checkArea()"), QStringLiteral("VnRastrel::copy() failed"));
        return false;
    }
    if (VnRastrel::getInstance()->findPattern(aSecondGray, &band, VnRastrel::MatchZeroMeanNormed, aPosition, aScore) !=
        VnRastrel::StsOk) {
        mosaicMakerFailure(QStringLiteral("checkArea()"), QStringLiteral("VnRastrel::findPattern() failed"));
        return false;
    }
    return true;
}

SfMosaicMaker::TileLink& SfMosaicMaker::linkOf(TileInfo& aTile, Side aSide)
{
    switch (aSide) {
    case Side::Top:
        return aTile.top;
    case Side::Bottom:
        return aTile.bottom;
    case Side::Left:
        return aTile.left;
    case Side::Right:
        break;
    }
    return aTile.right;
}

SfMosaicMaker::Side SfMosaicMaker::oppositeOf(Side aSide)
{
    switch (aSide) {
    case Side::Top:
        return Side::Bottom;
    case Side::Bottom:
        return Side::Top;
    case Side::Left:
        return Side::Right;
    case Side::Right:
        break;
    }
    return Side::Left;
}

void SfMosaicMaker::checkSide(Side aSide, VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond,
                              bool aMayLink)
{
    // The geometry is single precision, truncated toward zero where it becomes a pixel, so that a
    // band lands on the same pixels for a given tile size.
    const float W = float(aFirstGray->getWidth()), H = float(aFirstGray->getHeight());
    const float W2 = float(aSecondGray->getWidth()), H2 = float(aSecondGray->getHeight());
    const float D = theBandDepth.load(), L = kBandLength, S = kSearchedPart;
    // A band reaches from the edge D into the tile, the overlap the user gave: it lies wholly in
    // every overlap at least that deep. Starting it a little inside the edge would push it past an
    // overlap of exactly D (the smallest one of a set, as the dialog asks for): part of the band
    // would then lie outside the neighbour, with no clean match and a score free order refuses.
    QRect band, searched;
    switch (aSide) {
    case Side::Top:
        band = QRect(int(W * (1.0f - L) / 2.0f), 0, int(W * (1.0f + L) / 2.0f - W * (1.0f - L) / 2.0f), int(H * D));
        searched = QRect(0, int((1.0f - S) * H2), int(W2), int(S * H2));
        break;
    case Side::Bottom:
        band = QRect(int(W * (1.0f - L) / 2.0f), int((1.0f - D) * H),
                     int(W * (1.0f + L) / 2.0f - W * (1.0f - L) / 2.0f), int(H - (1.0f - D) * H));
        searched = QRect(0, 0, int(W2), int(S * H2));
        break;
    case Side::Left:
        band = QRect(0, int(H * (1.0f - L) / 2.0f), int(W * D), int(H * (1.0f + L) / 2.0f - H * (1.0f - L) / 2.0f));
        searched = QRect(int((1.0f - S) * W2), 0, int(S * W2), int(H2));
        break;
    case Side::Right:
        band = QRect(int((1.0f - D) * W), int(H * (1.0f - L) / 2.0f), int(W - (1.0f - D) * W),
                     int(H * (1.0f + L) / 2.0f - H * (1.0f - L) / 2.0f));
        searched = QRect(0, 0, int(S * W2), int(H2));
        break;
    }
    // A region that does not fit its tile (a tile too small for its band) compares nothing.
    if (band.isEmpty() || searched.isEmpty() || !aFirstGray->setQRoi(band) || !aSecondGray->setQRoi(searched))
        return;
    QPoint position(0, 0);
    float score = -1.0f;
    if (!checkArea(aFirstGray, aFirst, aSecondGray, aSecond, position, score))
        return;

    TileLink& link = linkOf(theTiles[aFirst], aSide);
    TileLink& opposite = linkOf(theTiles[aSecond], oppositeOf(aSide));
    const bool freeOrder = !theUseImagesInOrder.load();
    if (!(score > kScoreThreshold) && freeOrder)
        return;
    if (aSide == Side::Top)
        position.setY(int(float(position.y()) + (1.0f - S) * H2));
    else if (aSide == Side::Left)
        position.setX(int(float(position.x()) + (1.0f - S) * W2));
    if (freeOrder)
        theCandidates.append(Candidate{aFirst, aSide, aSecond, position, band, score});
    // A link already scored keeps its match.
    if (!aMayLink || !(link.score < -0.99f))
        return;
    const int previous = link.neighbour;
    link = TileLink{aSecond, position, band, score};
    opposite = TileLink{aFirst, position, QRect(), score};
    if (previous != -1 && previous != aSecond && mosaicTileValid(theTiles, previous))
        linkOf(theTiles[previous], oppositeOf(aSide)) = TileLink();
}

void SfMosaicMaker::checkTopBottom(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond)
{
    checkSide(Side::Top, aFirstGray, aFirst, aSecondGray, aSecond);
}

void SfMosaicMaker::checkBottomTop(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond)
{
    checkSide(Side::Bottom, aFirstGray, aFirst, aSecondGray, aSecond);
}

void SfMosaicMaker::checkLeftRight(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond)
{
    checkSide(Side::Left, aFirstGray, aFirst, aSecondGray, aSecond);
}

void SfMosaicMaker::checkRightLeft(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond)
{
    checkSide(Side::Right, aFirstGray, aFirst, aSecondGray, aSecond);
}

bool SfMosaicMaker::openFirstTile(int anIndex, const char* aWhere, int aFailureCode, std::unique_ptr<VnImage>& aTile,
                                  std::unique_ptr<VnImage>& aGray)
{
    aTile = loadTile(anIndex);
    const bool failed = !aTile;
    if (isBroken())
        return false;
    if (failed) {
        mosaicMakerFailure(QString::fromLatin1(aWhere), QStringLiteral("openImage failed"));
        theFailureCode = aFailureCode;
        return false;
    }
    theTiles[anIndex].width = aTile->getWidth();
    theTiles[anIndex].height = aTile->getHeight();
    aGray.reset(grayOf(aTile.get(), aWhere));
    if (!aGray) {
        theFailureCode = aFailureCode;
        return false;
    }
    return true;
}

bool SfMosaicMaker::checkPairImages(VnImage* aFirstGray, int aFirst, int aSecond, int aFlags)
{
    if (!mosaicTileValid(theTiles, aSecond))
        return false;
    std::unique_ptr<VnImage> tile = loadTile(aSecond);
    const bool failed = !tile;
    if (isBroken())
        return true;
    if (failed)
        return false;
    // A second tile without a grey image has nothing to compare: taken as a failed load.
    std::unique_ptr<VnImage> gray(grayOf(tile.get(), "checkPairImages()"));
    tile.reset();
    if (!gray)
        return false;
    const TileInfo& second = theTiles[aSecond];
    const struct
    {
        int flag;
        Side side;
        const TileLink& opposite;
    } checks[] = {{1, Side::Top, second.bottom},
                  {2, Side::Bottom, second.top},
                  {4, Side::Left, second.right},
                  {8, Side::Right, second.left}};
    for (const auto& check : checks) {
        if (!(aFlags & check.flag))
            continue;
        // A side of the second tile that another tile holds takes no link from this one. Free order
        // searches it all the same: the match may be the true one that a false match came before.
        const bool mayLink = check.opposite.neighbour == -1 || check.opposite.neighbour == aFirst;
        if (mayLink || !theUseImagesInOrder.load())
            checkSide(check.side, aFirstGray, aFirst, gray.get(), aSecond, mayLink);
    }
    return true;
}

void SfMosaicMaker::findPreparedSquareConnections()
{
    theGridCols = 0;
    theGridRows = 0;
    theStartTile = -1;
    const int rows = theRows.load(), cols = theCols.load();
    const bool zScan = theZScan.load();
    if (rows <= 0 || cols <= 0) {
        theFailureCode = GridEmpty;
        return;
    }
    if (rows == 1 && cols == 1) {
        theFailureCode = GridOneByOne;
        return;
    }
    // Files beyond rows x columns are accepted and never compared or placed.
    if (qint64(rows) * qint64(cols) > theTiles.size()) {
        theFailureCode = GridTooFewFiles;
        return;
    }
    qint64 count = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            if (isBroken())
                return;
            // In S-scan odd rows run right to left in the list.
            const int t = (!zScan && (r % 2)) ? cols * (r + 1) - c - 1 : r * cols + c;
            std::unique_ptr<VnImage> tile, gray;
            if (!openFirstTile(t, "findPreparedSquareConnections()", GridLoadFailed, tile, gray))
                return;
            bool searchFailed = false;
            if (c == 0 && r < rows - 1) {
                postReduced(tile.get(), ++count);
                const int below = zScan ? t + cols : (r % 2 == 0 ? t + 2 * cols - 1 : t + 1);
                if (!checkPairImages(gray.get(), t, below, 2)) {
                    theFailureCode = GridLoadFailed;
                    return;
                }
                searchFailed = theTiles[t].bottom.neighbour == -1;
            }
            if (c < cols - 1) {
                postReduced(tile.get(), ++count);
                const int right = (zScan || r % 2 == 0) ? t + 1 : t - 1;
                if (!checkPairImages(gray.get(), t, right, 8)) {
                    theFailureCode = GridLoadFailed;
                    return;
                }
                searchFailed = searchFailed || theTiles[t].right.neighbour == -1;
            }
            tile.reset();
            if (isBroken())
                return;
            if (searchFailed) {
                theFailureCode = GridNoMatch;
                return;
            }
        }
    }
    theGridCols = cols;
    theGridRows = rows;
    theStartTile = 0;
}

void SfMosaicMaker::findUnpreparedSquareConnections()
{
    theGridCols = 0;
    theGridRows = 0;
    theStartTile = -1;
    theCandidates.clear();
    const int n = theTiles.size();
    qint64 count = 0;
    for (int a = 0; a < n; ++a) {
        if (isBroken())
            return;
        std::unique_ptr<VnImage> tile, gray;
        if (!openFirstTile(a, "findUnpreparedSquareConnections()", FreeLoadFailed, tile, gray))
            return;
        // Every comparison of this tile shows it: reduced once, a copy per event.
        std::unique_ptr<VnImage> reduced;
        for (int b = a + 1; b < n; ++b) {
            if (isBroken())
                return;
            if (!reduced) {
                reduced = std::make_unique<VnImage>(kPreviewWidth, kPreviewHeight, 3, nullptr, 4);
                if (VnRastrel::getInstance()->resize(tile.get(), reduced.get(), VnRastrel::ScaleSmooth) !=
                    VnRastrel::StsOk)
                    reduced = std::make_unique<VnImage>();
            }
            post(reduced->isNull() ? nullptr : new VnImage(*reduced), ++count, TagProgress);
            if (!checkPairImages(gray.get(), a, b, 15)) {
                mosaicMakerFailure(QStringLiteral("findUnpreparedSquareConnections()"),
                                   QStringLiteral("openImage failed"));
                theFailureCode = FreeLoadFailed;
                return;
            }
        }
    }

    analyseFreeLinks();
    // The links above are first come, first served, as the matching always made them. A picture of
    // smooth shading can match by chance above the threshold: such a false link may come before the
    // true one and take its side, or contradict the true ones. When the links form no grid they are
    // made again from every match found, the best first, each taken only where it agrees with the
    // places that the better ones gave the tiles already.
    if (theGridCols.load() <= 0 && relinkBestFirst()) {
        theFailureCode = NoFailure;
        analyseFreeLinks();
    }
}

void SfMosaicMaker::analyseFreeLinks()
{
    theGridCols = 0;
    theGridRows = 0;
    theStartTile = -1;
    const int n = theTiles.size();
    int ones = 0, twos = 0, fours = 0;
    for (TileInfo& tile : theTiles) {
        tile.linkCount = 0;
        tile.linkMask = 0;
        const TileLink* links[4] = {&tile.top, &tile.right, &tile.bottom, &tile.left};
        for (int i = 0; i < 4; ++i) {
            if (links[i]->neighbour != -1) {
                ++tile.linkCount;
                tile.linkMask += 1 << i;
            }
        }
        ones += tile.linkCount == 1;
        twos += tile.linkCount == 2;
        fours += tile.linkCount == 4;
    }
    const auto noTop = [](const TileInfo& aTile) { return aTile.top.neighbour == -1; };
    const auto noBottom = [](const TileInfo& aTile) { return aTile.bottom.neighbour == -1; };
    const auto noLeft = [](const TileInfo& aTile) { return aTile.left.neighbour == -1; };
    const auto noRight = [](const TileInfo& aTile) { return aTile.right.neighbour == -1; };
    // Tiles that lie all along one row, or all along one column.
    int rowTiles = 0, columnTiles = 0;
    for (const TileInfo& tile : std::as_const(theTiles)) {
        rowTiles += noTop(tile) && noBottom(tile);
        columnTiles += noLeft(tile) && noRight(tile);
    }
    // A line of N tiles has N - 2 tiles with two links, so a line of six looks like a grid's four
    // corners by that count alone: a line is recognised before the grid is looked for.
    const bool line = ones == 2 && (rowTiles == n || columnTiles == n);
    if (twos == 4 && !line) {
        // A grid of at least 2 x 2: its four corners have two links each.
        int top = 0, bottom = 0, left = 0, right = 0, start = -1;
        for (int i = 0; i < n; ++i) {
            const TileInfo& tile = theTiles[i];
            top += noTop(tile);
            bottom += noBottom(tile);
            left += noLeft(tile);
            right += noRight(tile);
            if (noTop(tile) && noLeft(tile))
                start = i;
        }
        if (top == bottom && left == right && left * top == n && (left - 2) * (top - 2) == fours && start >= 0) {
            theGridCols = top;
            theGridRows = left;
            theStartTile = start;
        } else {
            theFailureCode = FreeNoGrid;
        }
    } else if (ones == 2) {
        // A single row or column: its two ends have one link each.
        const auto firstWhere = [&](auto aTest) {
            for (int i = 0; i < n; ++i)
                if (aTest(theTiles[i]))
                    return i;
            return -1;
        };
        if (rowTiles == n) {
            const int start = firstWhere([&](const TileInfo& t) { return noTop(t) && noLeft(t) && noBottom(t); });
            if (start < 0) {
                theFailureCode = FreeNoGrid;
            } else {
                theGridCols = n;
                theGridRows = 1;
                theStartTile = start;
            }
        } else if (columnTiles == n) {
            const int start = firstWhere([&](const TileInfo& t) { return noTop(t) && noLeft(t) && noRight(t); });
            if (start < 0) {
                theFailureCode = FreeNoGrid;
            } else {
                theGridRows = n;
                theGridCols = 1;
                theStartTile = start;
            }
        }
        // Otherwise no grid and nothing to explain.
    } else {
        theFailureCode = FreeNoGrid;
    }
}

bool SfMosaicMaker::relinkBestFirst()
{
    const int n = theTiles.size();
    if (theCandidates.isEmpty() || n < 2)
        return false;
    std::stable_sort(theCandidates.begin(), theCandidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    for (TileInfo& tile : theTiles)
        tile.top = tile.left = tile.right = tile.bottom = TileLink();
    // Tiles joined so far: a group each, with places relative to their group.
    QVector<int> group(n);
    QVector<QPoint> place(n);
    for (int i = 0; i < n; ++i)
        group[i] = i;
    for (const Candidate& match : std::as_const(theCandidates)) {
        const TileInfo& first = theTiles[match.first];
        TileLink& link = linkOf(theTiles[match.first], match.side);
        TileLink& opposite = linkOf(theTiles[match.second], oppositeOf(match.side));
        if (link.neighbour != -1 || opposite.neighbour != -1)
            continue;
        // Where the match puts the second tile's origin from the first's; it has to lie on the
        // side the match is for.
        const QPoint shift = match.band.topLeft() - match.point;
        if ((match.side == Side::Top && shift.y() >= 0) || (match.side == Side::Bottom && shift.y() <= 0) ||
            (match.side == Side::Left && shift.x() >= 0) || (match.side == Side::Right && shift.x() <= 0))
            continue;
        if (group[match.first] == group[match.second]) {
            // Both placed already: the match has to agree with their places, to a few pixels.
            const QPoint error = place[match.second] - place[match.first] - shift;
            if (std::abs(error.x()) > std::max(4, first.width / 50) ||
                std::abs(error.y()) > std::max(4, first.height / 50))
                continue;
        } else {
            const int joined = group[match.second];
            const QPoint move = place[match.first] + shift - place[match.second];
            for (int i = 0; i < n; ++i) {
                if (group[i] == joined) {
                    group[i] = group[match.first];
                    place[i] += move;
                }
            }
        }
        link = TileLink{match.second, match.point, match.band, match.score};
        opposite = TileLink{match.first, match.point, QRect(), match.score};
    }
    return true;
}

// --- layout ---------------------------------------------------------------------------------------

namespace {

// Places aNext beside aTile by the match between them: a band whose top-left corner lies at
// (bx, by) in one tile and is found at (px, py) in the other puts the other's origin at
// (bx - px, by - py) from the first's.
bool mosaicPlaceNeighbour(SfMosaicMaker::TileInfo& aTile, const SfMosaicMaker::TileLink& aLink,
                          SfMosaicMaker::TileInfo& aNext, const SfMosaicMaker::TileLink& aBackLink)
{
    if (!aLink.band.isNull()) {
        aNext.x = aTile.x + aLink.band.left() - aLink.matchPoint.x();
        aNext.y = aTile.y + aLink.band.top() - aLink.matchPoint.y();
        return true;
    }
    if (!aBackLink.band.isNull()) {
        aNext.x = aTile.x + aBackLink.matchPoint.x() - aBackLink.band.left();
        aNext.y = aTile.y + aBackLink.matchPoint.y() - aBackLink.band.top();
        return true;
    }
    return false;
}

} // namespace

void SfMosaicMaker::prepareOffsets(int aStart)
{
    theVisited.fill(false, theTiles.size());
    if (!mosaicTileValid(theTiles, aStart))
        return findResolution();
    theVisited[aStart] = true;
    int r = aStart;
    while (r != -1) {
        if (theGridCols.load() > 1)
            searchNextRight(r);
        r = searchNextBottom(r);
    }
    findResolution();
}

void SfMosaicMaker::searchNextRight(int aTile)
{
    // Along the row; every tile is placed once, so links of bad matches that run in a circle end.
    for (int k = aTile;;) {
        const int n = theTiles[k].right.neighbour;
        if (!mosaicTileValid(theTiles, n) || theVisited[n])
            return;
        if (!mosaicPlaceNeighbour(theTiles[k], theTiles[k].right, theTiles[n], theTiles[n].left))
            mosaicMakerFailure(QStringLiteral("searchNextRight()"), QStringLiteral("Incorrect connection"));
        theVisited[n] = true;
        k = n;
    }
}

int SfMosaicMaker::searchNextBottom(int aTile)
{
    const int n = theTiles[aTile].bottom.neighbour;
    if (!mosaicTileValid(theTiles, n) || theVisited[n])
        return -1;
    if (!mosaicPlaceNeighbour(theTiles[aTile], theTiles[aTile].bottom, theTiles[n], theTiles[n].top))
        mosaicMakerFailure(QStringLiteral("searchNextBottom()"), QStringLiteral("Incorrect connection"));
    theVisited[n] = true;
    return n;
}

void SfMosaicMaker::findResolution()
{
    theMosaicWidth = 0;
    theMosaicHeight = 0;
    if (theTiles.isEmpty())
        return;
    int minX = INT_MAX, minY = INT_MAX;
    for (const TileInfo& tile : std::as_const(theTiles)) {
        minX = std::min(minX, tile.x);
        minY = std::min(minY, tile.y);
    }
    int maxX = INT_MIN, maxY = INT_MIN;
    for (TileInfo& tile : theTiles) {
        tile.x -= minX;
        tile.y -= minY;
        maxX = std::max(maxX, tile.x);
        maxY = std::max(maxY, tile.y);
    }
    // Every tile is taken to have tile 0's size.
    theMosaicWidth = maxX + theTiles[0].width;
    theMosaicHeight = maxY + theTiles[0].height;
}

// --- merge ----------------------------------------------------------------------------------------

void SfMosaicMaker::mergeImages()
{
    if (theMosaicWidth < 1 || theMosaicHeight < 1) {
        mosaicMakerFailure(QStringLiteral("mergeImages()"), QStringLiteral("Incorrect filnal resolution"));
        return;
    }
    post(nullptr, qint64(theGridCols.load()) * theGridRows.load(), TagMergeRange);
    std::unique_ptr<VnImage> finalPreview;
    {
        QMutexLocker result(&theResultLock);
        setMosaic(nullptr);
        auto mosaic = std::make_unique<VnImage>(theMosaicWidth, theMosaicHeight, 3, nullptr, 4);
        if (mosaic->isNull()) {
            mosaicMakerFailure(QStringLiteral("mergeImages()"), QStringLiteral("Incorrect filnal resolution"));
            return;
        }
        // Where no tile lands the mosaic shows black, never what the memory held before.
        const uchar black[4] = {0, 0, 0, 0};
        VnRastrel::getInstance()->fillColor(mosaic.get(), black);
        setMosaic(mosaic.release());
        theInsertCounter = 0;
        theGrowingPreview.setImage(kPreviewWidth, kPreviewHeight, 3, nullptr, 4);
        if (!theGrowingPreview.isNull())
            VnRastrel::getInstance()->fillColor(&theGrowingPreview, black);
        insertParts(theStartTile.load(), theMosaic);
        theGrowingPreview = VnImage();
        if (isBroken())
            return;
        QMutexLocker preview(&thePreviewLock);
        delete std::exchange(thePreview, nullptr);
        auto small = std::make_unique<VnImage>(kPreviewWidth, kPreviewHeight, 3, nullptr, 4);
        if (VnRastrel::getInstance()->resize(theMosaic, small.get(), VnRastrel::ScaleSmooth) == VnRastrel::StsOk) {
            thePreview = small.release();
            finalPreview = std::make_unique<VnImage>(*thePreview);
        }
    }
    const qint64 n = theTiles.size();
    post(finalPreview.release(), n * (n - 1) / 2, TagProgress);
}

void SfMosaicMaker::insertParts(int aStart, VnImage* aMosaic)
{
    theVisited.fill(false, theTiles.size());
    for (int r = aStart; mosaicTileValid(theTiles, r) && !theVisited[r] && !isBroken();
         r = theTiles[r].bottom.neighbour) {
        if (theGridCols.load() >= 1)
            insertNextRight(r, aMosaic);
    }
}

void SfMosaicMaker::insertNextRight(int aTile, VnImage* aMosaic)
{
    for (int k = aTile; mosaicTileValid(theTiles, k) && !theVisited[k]; k = theTiles[k].right.neighbour) {
        theVisited[k] = true;
        std::unique_ptr<VnImage> tile = loadTile(k);
        const bool failed = !tile;
        if (isBroken())
            return;
        // A tile that no longer loads is left out; the rest of the mosaic is still worth having.
        // copyTo clips, so a tile larger than the first never reaches past the mosaic.
        if (failed ||
            VnRastrel::getInstance()->copyTo(tile.get(), aMosaic, theTiles[k].x, theTiles[k].y) != VnRastrel::StsOk)
            mosaicMakerFailure(QStringLiteral("insertNextRight()"), QStringLiteral("Ipp::ippiCopy_8u_C3R failed"));
        else
            reduceIntoGrowingPreview(*tile, theTiles[k].x, theTiles[k].y, *aMosaic);
        tile.reset();
        post(theGrowingPreview.isNull() ? nullptr : new VnImage(theGrowingPreview), ++theInsertCounter, TagProgress);
    }
}

void SfMosaicMaker::reduceIntoGrowingPreview(VnImage& aTile, int aX, int aY, const VnImage& aMosaic)
{
    // Only the tile's own place of the small picture changes, so a large mosaic is never reduced
    // whole for every tile.
    const int w = std::min(aTile.getWidth(), aMosaic.getWidth() - aX);
    const int h = std::min(aTile.getHeight(), aMosaic.getHeight() - aY);
    if (theGrowingPreview.isNull() || w < 1 || h < 1)
        return;
    const double sx = double(kPreviewWidth) / aMosaic.getWidth(), sy = double(kPreviewHeight) / aMosaic.getHeight();
    const QRect place = QRect(QPoint(int(std::floor(aX * sx)), int(std::floor(aY * sy))),
                              QPoint(int(std::ceil((aX + w) * sx)) - 1, int(std::ceil((aY + h) * sy)) - 1))
                            .intersected(QRect(0, 0, kPreviewWidth, kPreviewHeight));
    if (place.isEmpty())
        return;
    aTile.setInnerRoi(0, 0, w, h);
    theGrowingPreview.setQRoi(place);
    VnRastrel::getInstance()->resize(&aTile, &theGrowingPreview, VnRastrel::ScaleSmooth);
    theGrowingPreview.setInnerRoi(0, 0, kPreviewWidth, kPreviewHeight);
}

// --- the finished mosaic --------------------------------------------------------------------------

void SfMosaicMaker::cropResultImage()
{
    if (!theUseCrop.load())
        return;
    QMutexLocker result(&theResultLock);
    if (!theMosaic || theMosaic->isNull())
        return;
    const int w = theMosaic->getWidth(), h = theMosaic->getHeight();
    const int left = int(double(theCropUpperLeftX.load()) * w / 100.0);
    const int top = int(double(theCropUpperLeftY.load()) * h / 100.0);
    const int right = int(double(w) * (100 - theCropBottomRightX.load()) / 100.0);
    const int bottom = int(double(h) * (100 - theCropBottomRightY.load()) / 100.0);
    const int width = right - left, height = bottom - top;
    // A mosaic of a few pixels can crop to nothing: it is kept whole instead.
    if (width < 1 || height < 1)
        return;
    auto cropped = std::make_unique<VnImage>(width, height, theMosaic->getChannelNum(), nullptr, 4);
    theMosaic->setInnerRoi(left, top, width, height);
    const int status =
        cropped->isNull() ? int(VnRastrel::StsNoMemory) : VnRastrel::getInstance()->copy(theMosaic, cropped.get());
    theMosaic->setInnerRoi(0, 0, w, h);
    if (status != VnRastrel::StsOk)
        return;
    setMosaic(cropped.release());
    theMosaicWidth = width;
    theMosaicHeight = height;
}

void SfMosaicMaker::scaleResultImage()
{
    if (!theUseResize.load())
        return;
    QMutexLocker result(&theResultLock);
    if (!theMosaic || theMosaic->isNull())
        return;
    const float factor = theResize.load();
    // At least a pixel each way: a scaled mosaic of nothing would be lost.
    const int width = std::max(1, int(float(theMosaicWidth) * factor));
    const int height = std::max(1, int(float(theMosaicHeight) * factor));
    auto scaled = std::make_unique<VnImage>(width, height, theMosaic->getChannelNum(), nullptr, 4);
    if (scaled->isNull() ||
        VnRastrel::getInstance()->resize(theMosaic, scaled.get(), VnRastrel::ScaleQuality) != VnRastrel::StsOk)
        return;
    setMosaic(scaled.release());
}

void SfMosaicMaker::setMosaic(VnImage* aMosaic)
{
    delete theMosaic;
    theMosaic = aMosaic;
    const bool pixels = theMosaic && !theMosaic->isNull();
    theResultWidth = pixels ? theMosaic->getWidth() : 0;
    theResultHeight = pixels ? theMosaic->getHeight() : 0;
}

VnImage* SfMosaicMaker::getMosaicImageCopy()
{
    QMutexLocker result(&theResultLock);
    return theMosaic && !theMosaic->isNull() ? new VnImage(*theMosaic) : nullptr;
}

VnImage* SfMosaicMaker::getMosaicPreviewImage()
{
    QMutexLocker preview(&thePreviewLock);
    return thePreview && !thePreview->isNull() ? new VnImage(*thePreview) : nullptr;
}

void SfMosaicMaker::releaseResults()
{
    QMutexLocker result(&theResultLock);
    setMosaic(nullptr);
    QMutexLocker preview(&thePreviewLock);
    delete std::exchange(thePreview, nullptr);
}

void SfMosaicMaker::clearData()
{
    // The tile records are the running pass's: it is asked to end and waited for first.
    breakMaker();
    QMutexLocker maker(&theMakerLock);
    releaseResults();
    theTiles.clear();
}
