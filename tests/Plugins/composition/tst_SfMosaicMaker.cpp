// Tesselo's maker: tiles cut from the device world's specimen at known offsets placed back where
// they came from, the failure codes, the layout's and the result's arithmetic, and the events of a
// pass on the worker thread. Tiles live in memory: a path names a tile of the store, "broken"
// names do not load.
#include "SfMosaicMaker.h"

#include "CompositionTestSupport.h"
#include "FrameData.h"
#include "MosaicTestSupport.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QHash>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace MosaicMakerTest {

using CompositionTest::waitFor;
using namespace MosaicTest;

// One FrameTransfer event as received: tag is the frame data's flag, and frame is its theFrame
// value, which carries a progress value, a range or a failure code depending on the tag.
struct Event
{
    int tag;
    qint64 frame;
    QSize size; // of the image, empty without one
};

// Records every FrameTransfer event in order and keeps the last two images posted; events of other
// types are ignored.
class Receiver : public QObject
{
public:
    std::vector<Event> events;
    std::unique_ptr<VnImage> lastPicture;
    std::unique_ptr<VnImage> lastButOnePicture;

    // Folds each run of TagProgress into one entry and keeps every other tag as often as it
    // occurs; for example Start, Progress, Progress, MergeRange, Progress gives Start, Progress,
    // MergeRange, Progress.
    std::vector<int> tags() const
    {
        std::vector<int> result;
        for (const Event& e : events)
            if (result.empty() || result.back() != e.tag || e.tag != SfMosaicMaker::TagProgress)
                result.push_back(e.tag);
        return result;
    }
    // A pass is over once either TagPassDone or TagNoGrid has been received.
    bool ended() const
    {
        for (const Event& e : events)
            if (e.tag == SfMosaicMaker::TagPassDone || e.tag == SfMosaicMaker::TagNoGrid)
                return true;
        return false;
    }

protected:
    void customEvent(QEvent* anEvent) override
    {
        VnThreadHandOff::received(anEvent);
        if (anEvent->type() != VnKernelEvents::FrameTransfer)
            return;
        auto* frame = static_cast<FrameTransferEvent*>(anEvent);
        // The receiver owns the posted image; an event without one records an empty size.
        std::unique_ptr<VnImage> image(frame->takeImage());
        events.push_back({frame->data()->theFlag, frame->data()->theFrame,
                          image ? QSize(image->getWidth(), image->getHeight()) : QSize()});
        if (image) {
            // The previous last picture moves to lastButOnePicture before the new one replaces it.
            lastButOnePicture = std::move(lastPicture);
            lastPicture = std::move(image);
        }
    }
};

// The maker's pass and parts, called on the test's thread.
class MakerProbe : public SfMosaicMaker
{
public:
    using SfMosaicMaker::checkRightLeft;
    using SfMosaicMaker::findResolution;
    using SfMosaicMaker::mergeImages;
    using SfMosaicMaker::prepareMosaic;
    using SfMosaicMaker::prepareOffsets;
    using SfMosaicMaker::SfMosaicMaker;
    using SfMosaicMaker::theGridCols;
    using SfMosaicMaker::theGridRows;
    using SfMosaicMaker::theMosaicHeight;
    using SfMosaicMaker::theMosaicWidth;
    using SfMosaicMaker::theStartTile;
    using SfMosaicMaker::theTiles;

    // Scripted searches: every search finds aPosition with aScore.
    bool scripted = false;
    // The position every scripted search reports.
    QPoint position;
    // The score every scripted search reports.
    float score = 0.0f;

protected:
    // When scripted, every search succeeds with position and score and no pixels are compared;
    // otherwise the maker's own search runs.
    bool checkArea(VnImage* aFirstGray, int aFirst, VnImage* aSecondGray, int aSecond, QPoint& aPosition,
                   float& aScore) override
    {
        if (!scripted)
            return SfMosaicMaker::checkArea(aFirstGray, aFirst, aSecondGray, aSecond, aPosition, aScore);
        aPosition = position;
        aScore = score;
        return true;
    }
};

// Runs one pass on this thread and delivers its events.
void runPass(MakerProbe& aMaker, Receiver& aReceiver, const QStringList& aFiles)
{
    // The maker is never started here, so prepareMosaic runs the whole pass on this thread, and
    // its posted events wait until sendPostedEvents delivers them.
    aMaker.putFilesForMosaic(aFiles);
    aMaker.prepareMosaic();
    QCoreApplication::sendPostedEvents(&aReceiver);
}

// Z-scan is the default scan order.
void setGrid(SfMosaicMaker& aMaker, bool anInOrder, int aCols, int aRows, bool aZScan = true)
{
    aMaker.setUseImagesInOrder(anInOrder);
    aMaker.setImagesCols(aCols);
    aMaker.setImagesRows(aRows);
    aMaker.setZScan(aZScan);
}

// --- ground truth ---------------------------------------------------------------------------------

struct GridCase
{
    const char* name;
    int cols, rows;
    // The flags: a grid is given, Z-scan rather than S-scan, noise in the tiles, a file list that
    // runs backwards, and channels 0 and 1 set to zero.
    bool inOrder, zScan, noise, reversedList, redOnly;
};

// Tiles of 120 x 90 set 90 and 66 pixels apart overlap by 30 pixels across (25 %) and 24 pixels
// down (about 27 %).
constexpr int kTileW = 120, kTileH = 90, kStepX = 90, kStepY = 66;
// Each tile's offset from the regular grid, so that no two seams are alike.
constexpr int kJitterX[3][3] = {{0, 3, -2}, {-5, 4, 1}, {6, -3, 2}};
constexpr int kJitterY[3][3] = {{0, -4, 3}, {5, 1, -3}, {-2, 6, 0}};

TEST(MosaicGroundTruth, TilesCutFromTheSpecimenArePlacedWhereTheyCameFrom)
{
    const VnImage specimen = specimenPicture(400, 320);
    const GridCase cases[] = {
        {"Z-scan 3 x 2", 3, 2, true, true, false, false, false},
        {"S-scan 3 x 2", 3, 2, true, false, false, false, false},
        {"Z-scan 2 x 3 with noise", 2, 3, true, true, true, false, false},
        {"S-scan 3 x 3 with noise", 3, 3, true, false, true, false, false},
        {"free 2 x 2", 2, 2, false, true, false, true, false},
        {"free 3 x 2 with noise", 3, 2, false, true, true, true, false},
        {"free one row", 3, 1, false, true, false, true, false},
        {"free one column", 1, 3, false, true, true, false, false},
        {"grid one row", 3, 1, true, true, false, false, false},
        {"grid one column", 1, 3, true, true, false, false, false},
        {"pure red", 2, 2, true, true, false, false, true},
    };
    // Each case gets its own store, maker and receiver.
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        TileStore store;
        struct Placed
        {
            QString name;
            int x, y;
        };
        std::vector<Placed> truth; // in list order
        for (int r = 0; r < c.rows; ++r)
            for (int k = 0; k < c.cols; ++k) {
                // The list position of grid place (r, k) in the case's scan order.
                const int column = (!c.zScan && r % 2) ? c.cols - 1 - k : k;
                // For example, in S-scan, row 1 with k = 0 maps to column 2, so x = 10 + 180 + 1 +
                // 8 = 199 and y = 10 + 66 - 3 + 8 = 81.
                const int x = 10 + column * kStepX + kJitterX[r][column] + 8;
                const int y = 10 + r * kStepY + kJitterY[r][column] + 8;
                // Names are numbered in list order.
                const QString name = QStringLiteral("tile %1").arg(truth.size());
                VnImage tile = cutTile(specimen, x, y, kTileW, kTileH, c.noise, unsigned(truth.size()));
                // Sets channels 0 and 1 of every pixel to zero; p / kTileW is the row and p %
                // kTileW the column.
                if (c.redOnly)
                    for (int p = 0; p < kTileW * kTileH; ++p)
                        for (int ch = 0; ch < 2; ++ch)
                            tile.getData()[(p / kTileW) * tile.getStep() + (p % kTileW) * 3 + ch] = 0;
                store.add(name, tile);
                truth.push_back({name, x, y});
            }
        // In free order the list carries no position, so reversing it must change nothing; truth
        // is reversed together with the list, so index i still names file i.
        if (c.reversedList)
            std::reverse(truth.begin(), truth.end());
        QStringList files;
        for (const Placed& p : truth)
            files << p.name;

        Receiver receiver;
        QMutex load;
        MakerProbe maker(&receiver, &load, store.loader());
        setGrid(maker, c.inOrder, c.cols, c.rows, c.zScan);
        runPass(maker, receiver, files);

        ASSERT_EQ(maker.getFailureCode(), 0);
        ASSERT_EQ(maker.getGridColumns(), c.cols);
        ASSERT_EQ(maker.getGridRows(), c.rows);
        // Positions are measured from the top left of all the tiles, so a tile's expected place is
        // its cut place minus the smallest x and y.
        int minX = INT_MAX, minY = INT_MAX;
        for (const Placed& p : truth) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
        }
        bool exact = true;
        for (int i = 0; i < int(truth.size()); ++i) {
            SCOPED_TRACE(truth[i].name.toStdString());
            // Noise may move a tile by one pixel; exact records whether every tile landed
            // precisely.
            EXPECT_NEAR(maker.theTiles[i].x, truth[i].x - minX, 1);
            EXPECT_NEAR(maker.theTiles[i].y, truth[i].y - minY, 1);
            exact = exact && maker.theTiles[i].x == truth[i].x - minX && maker.theTiles[i].y == truth[i].y - minY;
        }
        std::unique_ptr<VnImage> mosaic(maker.getMosaicImageCopy());
        ASSERT_TRUE(mosaic);
        // Where tiles land the mosaic is the specimen; elsewhere black.
        int differing = 0, coloured = 0;
        for (int y = 0; y < mosaic->getHeight(); ++y)
            for (int x = 0; x < mosaic->getWidth(); ++x) {
                // A mosaic point (x, y) corresponds to the specimen point (x + minX, y + minY).
                bool covered = false;
                for (const Placed& p : truth)
                    covered = covered || (x + minX >= p.x && x + minX < p.x + kTileW && y + minY >= p.y &&
                                          y + minY < p.y + kTileH);
                for (int ch = 0; ch < 3; ++ch) {
                    const int got = mosaic->getData()[y * mosaic->getStep() + x * 3 + ch];
                    int want = covered ? specimen.getData()[(y + minY) * specimen.getStep() + (x + minX) * 3 + ch] : 0;
                    if (c.redOnly && ch < 2)
                        want = 0;
                    if (c.redOnly && ch < 2)
                        coloured += got != 0;
                    differing += got != want;
                }
            }
        // Without noise every band is found where it was cut: the mosaic is the specimen itself.
        if (!c.noise) {
            EXPECT_TRUE(exact);
            EXPECT_EQ(differing, 0);
        }
        // Only the red case counts here; in every other case coloured stays 0.
        EXPECT_EQ(coloured, 0);
        if (c.redOnly) {
            // The last posted picture must keep channels 0 and 1 at zero while still showing red.
            ASSERT_TRUE(receiver.lastPicture);
            const VnImage& preview = *receiver.lastPicture;
            int blueOrGreen = 0, red = 0;
            for (int y = 0; y < preview.getHeight(); ++y)
                for (int x = 0; x < preview.getWidth(); ++x) {
                    const uchar* p = preview.getData() + y * preview.getStep() + x * 3;
                    blueOrGreen += p[0] != 0 || p[1] != 0;
                    red += p[2] != 0;
                }
            EXPECT_EQ(blueOrGreen, 0);
            EXPECT_GT(red, 0);
        }
    }
}

// Shading in long waves: smooth enough that bands also match where they were not cut, some above
// the threshold (as large stained areas do at a low magnification).
VnImage wavesPicture(int aWidth, int aHeight)
{
    VnImage picture(aWidth, aHeight, 3, nullptr, 4);
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                // The channel index shifts the phase, so the three channels differ; at (0, 0)
                // channel 0 is exactly 128.
                const double v = 128 + 50 * std::sin(x / 23.0 + c) * std::cos(y / 31.0 - c) +
                                 40 * std::sin((x + 2 * y) / 47.0 + 0.7 * c);
                picture.getData()[y * picture.getStep() + x * 3 + c] = uchar(std::clamp(int(v), 0, 255));
            }
    return picture;
}

// A 2 x 2 set whose neighbours overlap by 22 % across and 29 % down: both orders find the tiles
// where they were cut, with the overlap given as the smallest of them or less, as the dialog asks.
// Also on smooth shading, where free order meets false matches above the threshold that come
// before the true ones or contradict them.
TEST(MosaicGroundTruth, ATwoByTwoSetStitchesInEitherOrder)
{
    const VnImage specimen = specimenPicture(340, 260), waves = wavesPicture(340, 260);
    // Tiles of 180 x 140 at these places overlap their neighbours by 40 pixels: 22 % of 180 across
    // and 29 % of 140 down; the mosaic spans 330 - 10 = 320 by 250 - 10 = 240.
    const QPoint cut[4] = {{10, 10}, {150, 10}, {10, 110}, {150, 110}}; // tiles of 180 x 140
    const struct Case
    {
        const char* name;
        const VnImage* picture;
        int overlap;
    } cases[] = {{"specimen, 10 %", &specimen, 10},
                 {"specimen, 20 %", &specimen, 20},
                 {"specimen, 22 %", &specimen, 22},
                 {"waves, 10 %", &waves, 10},
                 {"waves, 22 %", &waves, 22}};
    for (const Case& c : cases) {
        TileStore store;
        QStringList files;
        for (const QPoint& at : cut) {
            files << QStringLiteral("tile %1").arg(files.size());
            store.add(files.last(), cutTile(*c.picture, at.x(), at.y(), 180, 140, false, 0));
        }
        // Each set runs once in the given order and once in free order.
        for (const bool inOrder : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (inOrder ? ", preordered" : ", free order"));
            Receiver receiver;
            QMutex load;
            MakerProbe maker(&receiver, &load, store.loader());
            setGrid(maker, inOrder, 2, 2);
            // The case's overlap percent is passed in through setWidthPattertn.
            maker.setWidthPattertn(c.overlap);
            runPass(maker, receiver, files);
            ASSERT_EQ(maker.getFailureCode(), 0);
            EXPECT_EQ(maker.getGridColumns(), 2);
            EXPECT_EQ(maker.getGridRows(), 2);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(QPoint(maker.theTiles[i].x, maker.theTiles[i].y), cut[i] - cut[0]) << i;
            EXPECT_EQ(maker.getMosaicImageWidth(), 320);
            EXPECT_EQ(maker.getMosaicImageHeight(), 240);
        }
    }
}

// A picture of grain everywhere (random levels, softened), where no band matches but its own place.
VnImage grainPicture(int aWidth, int aHeight)
{
    VnImage picture(aWidth, aHeight, 3, nullptr, 4);
    // A fixed seed gives the same picture on every run.
    unsigned state = 7;
    std::vector<int> levels(size_t(aWidth) * aHeight);
    for (int& level : levels) {
        // Each level takes one linear congruential step and keeps the top eight bits of the state,
        // a value from 0 to 255.
        state = state * 1664525u + 1013904223u;
        level = int(state >> 24);
    }
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x) {
            // The right and lower neighbours are held at the last column and row, so edge pixels
            // average with themselves.
            const int right = std::min(x + 1, aWidth - 1), below = std::min(y + 1, aHeight - 1);
            const int v = (levels[y * aWidth + x] + levels[y * aWidth + right] + levels[below * aWidth + x] +
                           levels[below * aWidth + right]) /
                          4;
            for (int c = 0; c < 3; ++c)
                picture.getData()[y * picture.getStep() + x * 3 + c] = uchar(v);
        }
    return picture;
}

// In free order a line is found whatever its length, also six tiles, whose four inner tiles have
// two links each as a grid's four corners do.
TEST(MosaicGroundTruth, FreeOrderStitchesLinesOfEveryLengthInRowsAndColumns)
{
    // The longest line, eight tiles, reaches 640 + 120 = 760 across in a row and 472 + 90 = 562
    // down in a column, both inside 800 x 620.
    const VnImage specimen = grainPicture(800, 620);
    for (const bool row : {true, false})
        for (int n = 2; n <= 8; ++n) {
            SCOPED_TRACE(std::string(row ? "row of " : "column of ") + std::to_string(n));
            TileStore store;
            QStringList files;
            std::vector<QPoint> truth; // in list order, which runs backwards
            for (int i = n - 1; i >= 0; --i) {
                // A few pixels off the line, different for every tile.
                const int across = (i * 5) % 7 - 3;
                const QPoint at = row ? QPoint(10 + i * kStepX, 10 + across) : QPoint(10 + across, 10 + i * kStepY);
                files << QStringLiteral("tile %1").arg(i);
                store.add(files.last(), cutTile(specimen, at.x(), at.y(), kTileW, kTileH, false, unsigned(i)));
                truth.push_back(at);
            }
            Receiver receiver;
            QMutex load;
            MakerProbe maker(&receiver, &load, store.loader());
            // Free order, with no grid size given.
            setGrid(maker, false, 0, 0);
            runPass(maker, receiver, files);

            ASSERT_EQ(maker.getFailureCode(), 0);
            // A row must come out as n columns by 1 row, and a column as 1 column by n rows.
            EXPECT_EQ(maker.getGridColumns(), row ? n : 1);
            EXPECT_EQ(maker.getGridRows(), row ? 1 : n);
            // The smallest x and the smallest y over all tiles, taken separately.
            const QPoint origin(
                std::min_element(truth.begin(), truth.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); })->x(),
                std::min_element(truth.begin(), truth.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); })->y());
            for (int i = 0; i < n; ++i)
                EXPECT_EQ(QPoint(maker.theTiles[i].x, maker.theTiles[i].y), truth[i] - origin) << i;
            // A mosaic was merged as well.
            EXPECT_TRUE(maker.checkMosaicImage());
        }
}

// Tiles "a" and "b" of 100 x 80, side by side: "b" 70 pixels right of "a" and 3 lower.
void addRowOfTwo(TileStore& aStore, const VnImage& aSpecimen)
{
    // Together these two tiles make a mosaic of 70 + 100 = 170 by 3 + 80 = 83.
    aStore.add("a", cutTile(aSpecimen, 0, 0, 100, 80, false, 0));
    aStore.add("b", cutTile(aSpecimen, 70, 3, 100, 80, false, 0));
}

// --- failure codes --------------------------------------------------------------------------------

TEST(MosaicFailureCodes, EachCauseGivesItsCodeAndTheEventsThatExplainIt)
{
    const VnImage specimen = specimenPicture(300, 200);
    const struct Case
    {
        const char* name;
        bool inOrder;
        int cols, rows;
        QStringList files;
        int code;
        // The files that the loader must never be asked for in this case.
        QStringList neverLoaded;
    } cases[] = {
        {"free, one file", false, 0, 0, {"a"}, 1, {}},
        {"free, a file that does not load", false, 0, 0, {"a", "broken"}, 2, {}},
        {"free, the first file does not load", false, 0, 0, {"broken", "a"}, 2, {"a"}},
        {"grid, a required comparison finds nothing", true, 2, 1, {"a", "tiny"}, 3, {}},
        {"grid, a file that does not load", true, 2, 1, {"a", "broken"}, 4, {}},
        {"grid, 1 x 1 loads no file", true, 1, 1, {"a", "b"}, 5, {"a", "b"}},
        {"grid, fewer files than places", true, 2, 2, {"a", "b", "c"}, 6, {"a", "b", "c"}},
        {"grid, no rows", true, 2, 0, {"a", "b"}, 7, {"a", "b"}},
        {"grid, no columns", true, 0, 2, {"a", "b"}, 7, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver;
        QMutex load;
        // Each case has its own store, so the load counts start at zero.
        TileStore counted;
        addRowOfTwo(counted, specimen);
        // "c" continues the row, 70 pixels right of "b".
        counted.add("c", cutTile(specimen, 140, 4, 100, 80, false, 0));
        counted.add("tiny", cutTile(specimen, 70, 0, 8, 6, false, 0)); // no band of "a" fits in it
        MakerProbe maker(&receiver, &load, counted.loader());
        setGrid(maker, c.inOrder, c.cols, c.rows);
        runPass(maker, receiver, c.files);
        EXPECT_EQ(maker.getFailureCode(), c.code);
        ASSERT_FALSE(receiver.events.empty());
        // The pass ends with TagFailure, whose frame value is the code.
        EXPECT_EQ(receiver.events.back().tag, SfMosaicMaker::TagFailure);
        EXPECT_EQ(receiver.events.back().frame, c.code);
        // Every failing pass still begins with TagPassStart.
        EXPECT_EQ(receiver.tags().front(), SfMosaicMaker::TagPassStart);
        // No mosaic is kept.
        EXPECT_FALSE(maker.checkMosaicImage());
        for (const QString& name : c.neverLoaded)
            EXPECT_EQ(counted.loads(name), 0) << name.toStdString();
    }
}

TEST(MosaicFailureCodes, FilesBeyondTheGridAreNeitherComparedNorPlaced)
{
    const VnImage specimen = specimenPicture(300, 200);
    TileStore store;
    addRowOfTwo(store, specimen);
    // "extra" is cut below and to the right of both "a" and "b".
    store.add("extra", cutTile(specimen, 150, 100, 100, 80, false, 0));
    Receiver receiver;
    QMutex load;
    MakerProbe maker(&receiver, &load, store.loader());
    setGrid(maker, true, 2, 1);
    runPass(maker, receiver, {"a", "b", "extra"});
    EXPECT_EQ(maker.getFailureCode(), 0);
    // The file beyond the 2 x 1 grid is never read.
    EXPECT_EQ(store.loads("extra"), 0);
    // Tile 2 gets no place of its own and is left where tile 0 lies.
    EXPECT_EQ(maker.theTiles[2].x, maker.theTiles[0].x);
    EXPECT_EQ(maker.theTiles[2].y, maker.theTiles[0].y);
    // The size counts only "a" and "b": 170 x 83.
    EXPECT_EQ(maker.getMosaicImageWidth(), 170);
    EXPECT_EQ(maker.getMosaicImageHeight(), 83);
}

// --- links ----------------------------------------------------------------------------------------

TEST(MosaicLinks, ScoresDecideWhichMatchesAreTakenAndNoScoredLinkIsOverwritten)
{
    const struct Case
    {
        const char* name;
        bool inOrder;
        float existing; // score of tile 0's right link before the check (-1: free)
        float found;
        // Whether the new match becomes the link in both directions.
        bool taken;
    } cases[] = {
        {"free order refuses exactly 0.8", false, -1.0f, 0.8f, false},
        {"free order takes above 0.8", false, -1.0f, 0.81f, true},
        {"grid order takes 0.8", true, -1.0f, 0.8f, true},
        {"grid order takes a negative score", true, -1.0f, -0.5f, true},
        {"a link below -0.99 is still free", true, -0.995f, 0.9f, true},
        {"a link scored -0.99 is kept", true, -0.99f, 0.95f, false},
        {"a scored link is kept", false, 0.85f, 0.99f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject receiver;
        QMutex load;
        // This loader is never reached, because the images are handed in directly.
        MakerProbe maker(&receiver, &load, [](const QString&, VnAppError&) { return nullptr; });
        maker.setUseImagesInOrder(c.inOrder);
        maker.scripted = true;
        maker.position = QPoint(7, 3);
        maker.score = c.found;
        // Three tiles, so that a kept link can point to tile 2 instead of tile 1.
        maker.theTiles.resize(3);
        // An existing score below -0.999 means a free link (neighbour -1); otherwise the link
        // points to tile 2 with that score.
        maker.theTiles[0].right =
            SfMosaicMaker::TileLink{c.existing < -0.999f ? -1 : 2, QPoint(1, 1), QRect(), c.existing};
        VnImage first = flatTile(50, 40, 0), second = flatTile(50, 40, 0);
        // Both images become 50 x 40 with one channel before the check.
        first.setImage(50, 40, 1, nullptr, 4);
        second.setImage(50, 40, 1, nullptr, 4);
        maker.checkRightLeft(&first, 0, &second, 1);
        // A taken match links tile 0's right side to tile 1 and tile 1's left side to tile 0.
        EXPECT_EQ(maker.theTiles[0].right.neighbour == 1, c.taken);
        EXPECT_EQ(maker.theTiles[1].left.neighbour == 0, c.taken);
        if (c.taken) {
            EXPECT_EQ(maker.theTiles[0].right.score, c.found);
            // The last tenth of the width, up to the edge. Single precision, truncated: 40 (1 - 0.8) / 2
            // gives 3.9999998, so the band starts at row 3.
            EXPECT_EQ(maker.theTiles[0].right.band, QRect(45, 3, 5, 32));
            // Tile 1's side stores no band, only the point where the match was found.
            EXPECT_TRUE(maker.theTiles[1].left.band.isNull());
            EXPECT_EQ(maker.theTiles[1].left.matchPoint, QPoint(7, 3));
        } else {
            // A refused match leaves the old score in place.
            EXPECT_EQ(maker.theTiles[0].right.score, c.existing);
        }
    }
}

// --- layout ---------------------------------------------------------------------------------------

// A link of aFrom to aTo on its right (aRight) or bottom, found with aFrom's band at aBand and
// matched at aPoint in aTo.
void linkTiles(MakerProbe& aMaker, int aFrom, int aTo, bool aRight, QPoint aBand, QPoint aPoint,
               bool aBandOnFrom = true)
{
    // A right link pairs tile aFrom's right side with tile aTo's left side; otherwise bottom is
    // paired with top.
    auto& from = aRight ? aMaker.theTiles[aFrom].right : aMaker.theTiles[aFrom].bottom;
    auto& to = aRight ? aMaker.theTiles[aTo].left : aMaker.theTiles[aTo].top;
    // Bands are always 5 x 5.
    const QRect band(aBand, QSize(5, 5));
    if (aBandOnFrom) {
        // Every link made here has the score 0.9.
        from = SfMosaicMaker::TileLink{aTo, aPoint, band, 0.9f};
        to = SfMosaicMaker::TileLink{aFrom, aPoint, QRect(), 0.9f};
    } else {
        // The match was found with aTo's band in aFrom: aTo's band at aPoint, found at aBand.
        from = SfMosaicMaker::TileLink{aTo, aBand, QRect(), 0.9f};
        to = SfMosaicMaker::TileLink{aFrom, aBand, QRect(aPoint, QSize(5, 5)), 0.9f};
    }
}

TEST(MosaicLayout, LinksBecomePositionsAndTheMosaicSize)
{
    QObject receiver;
    QMutex load;
    const struct Case
    {
        const char* name;
        int cols, rows;
        std::function<void(MakerProbe&)> links;
        std::vector<QPoint> positions;
        // The expected mosaic size for the case.
        QSize size;
    } cases[] = {
        {"a row, each tile 5 px lower",
         3,
         1,
         [](MakerProbe& m) {
             // Tile 1 lies at tile 0 plus band minus match: (90 - 10, 20 - 15) = (80, 5); tile 2
             // lies at (160, 10), so the size is 160 + 100 by 10 + 90.
             linkTiles(m, 0, 1, true, {90, 20}, {10, 15});
             linkTiles(m, 1, 2, true, {90, 20}, {10, 15});
         },
         {{0, 0}, {80, 5}, {160, 10}},
         {260, 100}},
        {"a second row 20 px further left",
         2,
         2,
         [](MakerProbe& m) {
             linkTiles(m, 0, 1, true, {90, 20}, {10, 20});
             // Tile 2 would lie at (20 - 40, 80 - 10) = (-20, 70), so every position moves 20 to
             // the right and none is negative.
             linkTiles(m, 0, 2, false, {20, 80}, {40, 10});
             linkTiles(m, 2, 3, true, {90, 20}, {10, 20});
         },
         {{20, 0}, {100, 0}, {0, 70}, {80, 70}},
         {200, 160}},
        {"a match found from the right tile's band",
         2,
         1,
         [](MakerProbe& m) {
             // Tile 1's band at (2, 25) was found at (85, 30) in tile 0, so tile 1 lies at (85 -
             // 2, 30 - 25) = (83, 5).
             linkTiles(m, 0, 1, true, {85, 30}, {2, 25}, false);
         },
         {{0, 0}, {83, 5}},
         {183, 95}},
        {"links of bad matches in a circle",
         2,
         2,
         [](MakerProbe& m) {
             linkTiles(m, 0, 1, true, {90, 20}, {10, 20});
             // Tile 3 has no link and stays at (0, 0); the expected places are those that the
             // links from tile 0 give.
             linkTiles(m, 1, 0, true, {90, 20}, {10, 20});
             linkTiles(m, 0, 2, false, {20, 80}, {20, 10});
             linkTiles(m, 2, 0, false, {20, 80}, {20, 10});
         },
         {{0, 0}, {80, 0}, {0, 70}, {0, 0}},
         {180, 160}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No loader is given here, since only the layout is computed.
        MakerProbe maker(&receiver, &load);
        maker.theTiles.resize(int(c.positions.size()));
        for (auto& tile : maker.theTiles) {
            // Every tile is 100 x 90.
            tile.width = 100;
            tile.height = 90;
        }
        c.links(maker);
        maker.theGridCols = c.cols;
        maker.theGridRows = c.rows;
        // Positions and mosaic size come only from the links and these tile sizes.
        maker.prepareOffsets(0);
        for (size_t i = 0; i < c.positions.size(); ++i)
            EXPECT_EQ(QPoint(maker.theTiles[int(i)].x, maker.theTiles[int(i)].y), c.positions[i]) << i;
        EXPECT_EQ(QSize(maker.theMosaicWidth, maker.theMosaicHeight), c.size);
    }
}

TEST(MosaicLayout, AResolutionOfNothingMergesNoMosaic)
{
    Receiver receiver;
    QMutex load;
    MakerProbe maker(&receiver, &load, [](const QString&, VnAppError&) { return new VnImage(4, 4, 3, nullptr, 4); });
    maker.theTiles.resize(2); // never loaded: no size
    maker.theGridCols = 2;
    maker.theGridRows = 1;
    maker.theStartTile = 0;
    maker.prepareOffsets(0);
    // With no tile size there is nothing to merge: no mosaic, no preview and no event.
    maker.mergeImages();
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_FALSE(maker.checkMosaicImage());
    std::unique_ptr<VnImage> preview(maker.getMosaicPreviewImage());
    EXPECT_FALSE(preview);
    EXPECT_TRUE(receiver.events.empty());
}

TEST(MosaicMerge, ATileThatNoLongerLoadsIsLeftOutAndALargerOneIsClipped)
{
    const VnImage specimen = specimenPicture(300, 200);
    TileStore store;
    addRowOfTwo(store, specimen);
    // "large" is 160 x 120, cut at b's place, so its top left matches b's.
    store.add("large", cutTile(specimen, 70, 3, 160, 120, false, 0));
    Receiver receiver;
    QMutex load;
    MakerProbe maker(&receiver, &load, store.loader());
    setGrid(maker, true, 2, 1);
    // A full pass sets the links and positions of "a" and "b".
    runPass(maker, receiver, {"a", "b"});
    ASSERT_TRUE(maker.checkMosaicImage());

    // The same links, merged again once "b" is gone and once it has grown.
    for (const QString& name : {QStringLiteral("gone"), QStringLiteral("large")}) {
        SCOPED_TRACE(name.toStdString());
        // Only tile 1's file changes; its links and position stay as they were.
        maker.theTiles[1].file = name;
        receiver.events.clear();
        maker.mergeImages();
        QCoreApplication::sendPostedEvents(&receiver);
        std::unique_ptr<VnImage> mosaic(maker.getMosaicImageCopy());
        ASSERT_TRUE(mosaic);
        // The mosaic keeps the size 170 x 83 in both cases.
        EXPECT_EQ(QSize(mosaic->getWidth(), mosaic->getHeight()), QSize(170, 83));
        // Pixel (169, 82) is covered only by tile 1, since "b" spans x 70 to 169 and y 3 to 82,
        // while "a" ends at x 99 and y 79.
        const uchar* corner = mosaic->getData() + 82 * mosaic->getStep() + 169 * 3;
        if (name == QLatin1String("gone")) {
            EXPECT_EQ(corner[0] + corner[1] + corner[2], 0); // black, not stale memory
        } else {
            // The larger tile is clipped to the mosaic, and its pixel there matches the specimen
            // at the same point.
            EXPECT_EQ(corner[1], specimen.getData()[82 * specimen.getStep() + 169 * 3 + 1]);
        }
        // A merge on its own posts its range and its progress, with no start or end of a pass.
        EXPECT_EQ(receiver.tags(), (std::vector<int>{SfMosaicMaker::TagMergeRange, SfMosaicMaker::TagProgress}));
    }
}

// --- crop and scale -------------------------------------------------------------------------------

TEST(MosaicResult, CropAndScaleGiveTheSizesAndPixelsAsked)
{
    const struct Case
    {
        const char* name;
        QSize mosaic;
        int crop[4]; // upper left x, y, bottom right x, y; -1: no crop
        int scale;   // percent; 0: no scale
        QSize size;
        QPoint origin; // where the result's top-left pixel comes from
    } cases[] = {
        {"crop of nothing", {40, 30}, {0, 0, 0, 0}, 0, {40, 30}, {0, 0}},
        {"10 % from every side", {1000, 800}, {10, 10, 10, 10}, 0, {800, 640}, {100, 80}},
        {"uneven sides", {200, 100}, {5, 20, 30, 1}, 0, {130, 79}, {10, 20}},
        {"crop switched off", {50, 40}, {-1, 0, 0, 0}, 0, {50, 40}, {0, 0}},
        {"half of an odd size", {1001, 801}, {-1, 0, 0, 0}, 50, {500, 400}, {0, 0}},
        {"a crop then scaled", {1000, 800}, {10, 10, 10, 10}, 50, {400, 320}, {100, 80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A mosaic whose pixels tell where they lie: channel 0 the column, channel 1 the row.
        const int w = c.mosaic.width(), h = c.mosaic.height();
        Receiver receiver;
        QMutex load;
        MakerProbe maker(&receiver, &load, [w, h](const QString&, VnAppError&) {
            // Channel 0 holds x and channel 1 holds y, each truncated to a byte.
            auto* tile = new VnImage(w, h, 3, nullptr, 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uchar* p = tile->getData() + y * tile->getStep() + x * 3;
                    p[0] = uchar(x);
                    p[1] = uchar(y);
                    p[2] = 0;
                }
            return tile;
        });
        // The single tile is set by hand, so the merge copies one file that covers the whole
        // mosaic.
        maker.putFilesForMosaic({"whole"});
        maker.theTiles.resize(1);
        maker.theTiles[0].file = QStringLiteral("whole");
        maker.theTiles[0].width = w;
        maker.theTiles[0].height = h;
        maker.theGridCols = 1;
        maker.theGridRows = 1;
        maker.theStartTile = 0;
        maker.prepareOffsets(0);
        maker.mergeImages();
        // A crop[0] of -1 turns the crop off; the crop values are set either way. For example,
        // "uneven sides" on 200 x 100 gives 200 - 10 - 60 = 130 by 100 - 20 - 1 = 79, starting at
        // (10, 20).
        maker.setUseImageCrop(c.crop[0] >= 0);
        maker.setCropUpperLeftX(c.crop[0]);
        maker.setCropUpperLeftY(c.crop[1]);
        maker.setCropBottomRightX(c.crop[2]);
        maker.setCropBottomRightY(c.crop[3]);
        maker.setUseResize(c.scale > 0);
        maker.setResize(c.scale);
        maker.cropResultImage();
        // The scale applies after the crop: 800 x 640 at 50 % gives 400 x 320, and 1001 x 801
        // gives 500 x 400.
        maker.scaleResultImage();
        std::unique_ptr<VnImage> result(maker.getMosaicImageCopy());
        ASSERT_TRUE(result);
        EXPECT_EQ(QSize(result->getWidth(), result->getHeight()), c.size);
        EXPECT_EQ(QSize(maker.getMosaicImageWidth(), maker.getMosaicImageHeight()), c.size);
        // Only unscaled results check their first pixel, whose channels name the column and row of
        // the mosaic it came from.
        if (c.scale == 0) {
            EXPECT_EQ(result->getData()[0], uchar(c.origin.x()));
            EXPECT_EQ(result->getData()[1], uchar(c.origin.y()));
        }
        QCoreApplication::sendPostedEvents(&receiver);
    }
}

// --- the worker -----------------------------------------------------------------------------------

class MosaicWorker : public ::testing::Test
{
protected:
    // The four tiles lie as in the dialog's 2 x 2 set, and the gated copies share the pixels of
    // "a" and "b"; the maker runs started.
    void SetUp() override
    {
        const VnImage specimen = specimenPicture(300, 240);
        store.add("a", cutTile(specimen, 0, 0, 100, 80, false, 0));
        store.add("b", cutTile(specimen, 75, 2, 100, 80, false, 0));
        store.add("c", cutTile(specimen, 3, 60, 100, 80, false, 0));
        store.add("d", cutTile(specimen, 77, 63, 100, 80, false, 0));
        store.add("gate a", cutTile(specimen, 0, 0, 100, 80, false, 0));
        store.add("gate b", cutTile(specimen, 75, 2, 100, 80, false, 0));
        maker = std::make_unique<SfMosaicMaker>(&receiver, &load, store.loader());
        maker->start();
    }
    void TearDown() override
    {
        // Frees any held load so that stopAndJoin does not wait on it.
        store.theGate.release(1000);
        CompositionTest::stopAndJoin(*maker, receiver);
        maker.reset();
    }
    // Waits until the maker is idle and the folded tag list has at least aTags entries.
    bool waitForEnd(size_t aTags)
    {
        return waitFor([&] { return !maker->isProcessing() && receiver.tags().size() >= aTags; });
    }

    TileStore store;
    Receiver receiver;
    QMutex load;
    std::unique_ptr<SfMosaicMaker> maker;
};

TEST_F(MosaicWorker, ASuccessfulPassReportsComparisonsTheMergeAndItsEnd)
{
    setGrid(*maker, true, 2, 2);
    maker->putFilesForMosaic({"a", "b", "c", "d"});
    ASSERT_TRUE(waitFor([&] { return receiver.ended(); }));
    using M = SfMosaicMaker;
    EXPECT_EQ(receiver.tags(),
              (std::vector<int>{M::TagPassStart, M::TagProgress, M::TagMergeRange, M::TagProgress, M::TagPassDone}));
    std::vector<qint64> progress;
    for (const Event& e : receiver.events) {
        if (e.tag == M::TagProgress) {
            progress.push_back(e.frame);
            // Each progress event carries a 320 x 240 picture.
            EXPECT_EQ(e.size, QSize(320, 240));
        }
        if (e.tag == M::TagMergeRange) {
            // The merge range covers the four tiles.
            EXPECT_EQ(e.frame, 4);
        }
    }
    // Three comparisons, four tiles copied, then the preview at N (N - 1) / 2.
    EXPECT_EQ(progress, (std::vector<qint64>{1, 2, 3, 1, 2, 3, 4, 6}));
    EXPECT_TRUE(maker->checkMosaicImage());
    // The picture after the last tile shows what the finished preview shows.
    ASSERT_TRUE(receiver.lastButOnePicture && receiver.lastPicture);
    double difference = 0.0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320 * 3; ++x)
            difference +=
                std::abs(int(receiver.lastButOnePicture->getData()[y * receiver.lastButOnePicture->getStep() + x]) -
                         int(receiver.lastPicture->getData()[y * receiver.lastPicture->getStep() + x]));
    // The mean absolute difference per channel value, on the scale from 0 to 255, stays under 4.
    EXPECT_LT(difference / (320 * 240 * 3), 4.0);
}

TEST_F(MosaicWorker, APassWithoutAGridEndsWithItsReasonOrWithout)
{
    using M = SfMosaicMaker;
    // One by one: the reason. An L of three tiles: a free set that is neither grid, row nor column.
    setGrid(*maker, true, 1, 1);
    // A 1 x 1 grid ends with TagNoGrid followed by failure code 5, with no progress.
    maker->putFilesForMosaic({"a", "b"});
    ASSERT_TRUE(waitForEnd(3));
    EXPECT_EQ(receiver.tags(), (std::vector<int>{M::TagPassStart, M::TagNoGrid, M::TagFailure}));
    EXPECT_EQ(receiver.events.back().frame, 5);

    receiver.events.clear();
    setGrid(*maker, false, 0, 0);
    // "a", "b" and "c" form an L, which ends with TagNoGrid and no failure.
    maker->putFilesForMosaic({"a", "b", "c"});
    // Waits for the end of the pass, then for the maker to be idle with three tags.
    ASSERT_TRUE(waitFor([&] { return receiver.ended(); }));
    ASSERT_TRUE(waitForEnd(3));
    EXPECT_EQ(receiver.tags(), (std::vector<int>{M::TagPassStart, M::TagProgress, M::TagNoGrid}));
}

TEST_F(MosaicWorker, ABreakDuringMatchingEndsThePassWithoutAnOutcome)
{
    using M = SfMosaicMaker;
    maker->breakMaker(); // idle: nothing to break
    setGrid(*maker, false, 0, 0);
    // "gate b" holds the first comparison at its load of "b".
    maker->putFilesForMosaic({"a", "gate b"});
    ASSERT_TRUE(waitFor([&] { return receiver.events.size() >= 2; })); // at the gate of the first comparison
    maker->breakMaker();
    // Lets the held load finish after the break.
    store.theGate.release();
    ASSERT_TRUE(waitForEnd(3));
    // The expected tags are Start, Progress, Start, with no TagPassDone, TagNoGrid or TagFailure.
    EXPECT_EQ(receiver.tags(), (std::vector<int>{M::TagPassStart, M::TagProgress, M::TagPassStart}));
    EXPECT_FALSE(maker->checkMosaicImage());
}

TEST_F(MosaicWorker, ARequestDuringAPassWaitsForItAndReleasesItsResults)
{
    setGrid(*maker, true, 2, 1);
    // "gate a" makes the pass wait at its first load.
    maker->putFilesForMosaic({"gate a", "b"});
    ASSERT_TRUE(waitFor([&] { return maker->isProcessing(); }));
    std::atomic<bool> returned{false};
    // The second request comes from another thread, so this thread stays free to check it.
    std::thread other([&] {
        maker->putFilesForMosaic({"gate a", "gate b"});
        returned = true;
    });
    // Gives the other thread and the event loop time to run; the second request must still be
    // blocked.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::yieldCurrentThread();
    }
    EXPECT_FALSE(returned.load()); // the first pass still holds its files
    store.theGate.release(2);      // the first pass ends with a mosaic
    other.join();
    // The second request released that mosaic; its own pass waits at its first file.
    EXPECT_FALSE(maker->checkMosaicImage());
    std::unique_ptr<VnImage> preview(maker->getMosaicPreviewImage());
    EXPECT_FALSE(preview);
    // ended() is already true because of the first pass's TagPassDone.
    ASSERT_TRUE(waitFor([&] { return receiver.ended(); }));
    // Every tile loads as a place of the grid and for the merge; "gate b" also as a neighbour.
    store.theGate.release(5);
    // Five permits: "gate a" loads twice and "gate b" three times.
    ASSERT_TRUE(waitFor([&] {
        int done = 0;
        for (const Event& e : receiver.events)
            done += e.tag == SfMosaicMaker::TagPassDone;
        // Two TagPassDone events, one for each pass.
        return done == 2 && !maker->isProcessing();
    }));
    // The second pass kept its own mosaic.
    EXPECT_TRUE(maker->checkMosaicImage());
}

} // namespace MosaicMakerTest
