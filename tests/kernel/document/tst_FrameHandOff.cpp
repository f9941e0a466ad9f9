// Frame display and the hand-off to the pipeline: what each preview style shows for a single frame
// and while frames stream, which changes reprocess the frame, the region of interest, the colours
// of masks and overlays, and frame handlers that are never entered twice.
#include "DocumentFixture.h"

#include "FrameData.h"
#include "VnAppSettings.h"
#include "VnCanvasImage.h"
#include "VnSFKernelCommands.h"

#include <QEvent>

#include <mutex>

using namespace DocTest;

namespace {

QColor frameGradient(int aX, int aY)
{
    return QColor((31 * aX) % 256, (47 * aY) % 256, (5 * aX + 9 * aY) % 256);
}

QColor inverted(const QColor& aColor)
{
    return QColor(255 - aColor.red(), 255 - aColor.green(), 255 - aColor.blue());
}

int tickets()
{
    return int(VnSFKernelData::getInstance()->getImageFilterPipe()->getTicketStates().size());
}

void setPreview(PreviewStyle aStyle, const QColor& aColor = Qt::red)
{
    CmdChangePreviewSettings(aStyle, aColor).redo();
}

// The image that the document's image item shows; null without one.
const VnImage* shownImage()
{
    for (QGraphicsItem* item : VnPhotoEditor::getInstance()->getCanvas()->items()) {
        if (item->type() == VnCanvasImage::Type)
            return static_cast<const VnCanvasImage*>(item)->getShownImage();
    }
    return nullptr;
}

// Captures the log lines of one kind; installed once, read under a lock (workers log too).
struct LogCapture
{
    static void install()
    {
        VnAppError::theLogCB = &LogCapture::take;
        VnAppSettings::theDebugMessages = true;
    }
    static QStringList lines(const QString& aPrefix)
    {
        std::lock_guard lock(theLock);
        QStringList result;
        for (const QString& line : theLines) {
            if (line.startsWith(aPrefix))
                result << line;
        }
        return result;
    }
    static void take(const QString& aLine)
    {
        std::lock_guard lock(theLock);
        theLines << aLine;
    }
    static inline std::mutex theLock;
    static inline QStringList theLines;
};

// Runs an action when its posted event comes up, as the camera panel runs its next preview event.
class Poster : public QObject
{
public:
    explicit Poster(std::function<void()> anAction) : theAction(std::move(anAction)) {}
    void post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    bool theRan = false;

protected:
    void customEvent(QEvent*) override
    {
        theRan = true;
        theAction();
    }

private:
    std::function<void()> theAction;
};
} // namespace

TEST_F(DocumentTest, PlainSingleFrameIsShownRawAndProcessedBehindIt)
{
    install(makeImage(6, 4, kRaw));
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
    VnImage* segmentedBefore = kd()->getImageSegmented();

    EXPECT_TRUE(theDoc->processMainImage(4, false));
    EXPECT_EQ(shownAt(QPoint(2, 2)), kRaw);
    ASSERT_TRUE(waitFor(processed, 1));
    EXPECT_EQ(processed.first().first().toLongLong(), 4);
    EXPECT_NE(kd()->getImageSegmented(), segmentedBefore);
    EXPECT_EQ(pixelOf(*kd()->getImageSegmented(), 2, 2), kRaw) << "red and blue are back in document order";
    EXPECT_EQ(shownAt(QPoint(2, 2)), kRaw) << "the plain style never shows the processed frame";

    // Nothing to process (no filters, mask processing off): not shown either.
    kd()->getImageFilterPipe()->EnableMaskProcessing(false);
    kd()->setImage(makeImage(9, 9, Qt::blue));
    EXPECT_FALSE(theDoc->processMainImage(0, false));
    EXPECT_EQ(theDoc->getCanvas()->size(), QSize(6, 4));
    kd()->getImageFilterPipe()->EnableMaskProcessing(true);
}

TEST_F(DocumentTest, PlainWhileStreamingShowsEveryFrameWithoutProcessingIt)
{
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    install(makeImage(6, 4, kRaw));
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
    // A frame that entered the pipeline would stay at the gate with its ticket.
    ModeFilter::closeGate();

    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        const QColor colour(40 * frame, 255 - 40 * frame, 7 * frame);
        kd()->getImage()->fillColor(colour.blue(), colour.green(), colour.red(), true);
        center()->emitSignalFrameReadyPlayout(frame);
        EXPECT_EQ(shownAt(QPoint(3, 1)), colour);
        EXPECT_EQ(tickets(), 0);
        // Filter changes while streaming do not reprocess either.
        theStack.push(new CmdEnableFilter(kFilterTypeB, 1, frame % 2 == 0));
        EXPECT_EQ(tickets(), 0);
    }

    // The stop frame is processed.
    center()->emitSignalFrameReadyStop(3);
    EXPECT_EQ(tickets(), 1);
    ModeFilter::openGate();
    ASSERT_TRUE(waitFor(processed, 1));
    EXPECT_EQ(processed.last().first().toLongLong(), 3);
}

TEST_F(DocumentTest, SegmentedStyleShowsWhatThePipelineDelivers)
{
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    ModeFilter::setMode(FilterMode::Invert);
    install(makeImage(6, 4, kRaw));
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);

    // A processed frame exists: switching shows it at once.
    setPreview(PreviewSegmented);
    EXPECT_EQ(shownAt(QPoint(1, 1)), inverted(kRaw));

    // Before any frame was processed, switching runs the current frame through the pipeline.
    setPreview(PreviewPlain);
    kd()->getImageSegmented()->reset();
    setPreview(PreviewSegmented);
    ASSERT_TRUE(waitFor(processed, 1));
    EXPECT_EQ(shownAt(QPoint(1, 1)), inverted(kRaw));

    // Streaming: each frame is processed and its result shown.
    const QColor next(200, 10, 60);
    kd()->getImage()->fillColor(next.blue(), next.green(), next.red(), true);
    center()->emitSignalFrameReadyPlayout(1);
    ASSERT_TRUE(waitFor(processed, 2));
    EXPECT_EQ(shownAt(QPoint(1, 1)), inverted(next));
    center()->emitSignalFrameReadyStop(1);
}

TEST_F(DocumentTest, FrameOfThePreviousPictureIsNeverShownForTheNextOne)
{
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    ModeFilter::setMode(FilterMode::Invert);
    install(makeImage(6, 4, Qt::blue));
    setPreview(PreviewSegmented);
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);

    // The blue picture's frame 0 is still in the chain when the next picture comes in as frame 0.
    ModeFilter::closeGate();
    ASSERT_TRUE(theDoc->processMainImage(0, false));
    theDoc->setCapturedPhoto(makeImage(6, 4, kRaw), 1.0, QStringLiteral("Next"));
    ModeFilter::openGate();
    ASSERT_TRUE(waitFor(processed, 1));
    QTest::qWait(50);
    EXPECT_EQ(processed.count(), 1) << "only the new picture's frame comes back";
    EXPECT_EQ(pixelOf(*kd()->getImageSegmented(), 2, 2), inverted(kRaw));
    EXPECT_EQ(shownAt(QPoint(2, 2)), inverted(kRaw));
}

TEST_F(DocumentTest, OverlayLaysTheChosenColourOverTheRawImage)
{
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    install(makeImage(6, 4, kRaw));
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);

    struct Case
    {
        const char* what;
        FilterMode mode;
        QColor colour;
        QColor shown;
    } cases[] = {
        {"opaque red overlay", FilterMode::White, Qt::red, Qt::red},
        {"opaque blue overlay", FilterMode::White, Qt::blue, Qt::blue},
        {"transparent overlay", FilterMode::Black, Qt::red, kRaw},
    };
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeFilter::setMode(c.mode);
        setPreview(PreviewPlain, c.colour);
        kd()->getImageSegmented()->reset();
        setPreview(PreviewOverlay, c.colour);
        ASSERT_TRUE(waitFor(processed, ++count));
        EXPECT_EQ(shownAt(QPoint(4, 2)), c.shown);
    }

    // Streaming: the frame is processed, but the raw image is what is shown.
    ModeFilter::setMode(FilterMode::White);
    center()->emitSignalFrameReadyPlayout(2);
    ASSERT_TRUE(waitFor(processed, ++count));
    EXPECT_EQ(shownAt(QPoint(4, 2)), kRaw);
    center()->emitSignalFrameReadyStop(2);
    ASSERT_TRUE(waitFor(processed, ++count));
    EXPECT_EQ(shownAt(QPoint(4, 2)), QColor(Qt::red));
}

TEST_F(DocumentTest, RedMaskComesOutRedOnScreenAndInTheExportedFile)
{
    install(makeImage(8, 6, kRaw));
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
    // A blue mask over the left half; then the mask colour changes to red.
    theStack.push(new CmdCreateObject(KernelFixtures::MaskType, 1,
                                      KernelFixtures::makeMask(QPoint(0, 0), QPolygon(QRect(0, 0, 4, 6)), Qt::blue)));
    setPreview(PreviewSegmented);
    ASSERT_TRUE(theDoc->processMainImage(0, false));
    ASSERT_TRUE(waitFor(processed, 1));
    EXPECT_EQ(shownAt(QPoint(1, 3)), QColor(Qt::blue));

    kd()->invalidateCachedMask(QColor(Qt::red));
    ASSERT_TRUE(theDoc->processMainImage(0, false));
    ASSERT_TRUE(waitFor(processed, 2));
    EXPECT_EQ(shownAt(QPoint(1, 3)), QColor(Qt::red));
    EXPECT_EQ(shownAt(QPoint(6, 3)), kRaw);

    const QString file = path("masked.png");
    ASSERT_TRUE(theDoc->exportPhoto(file));
    const QImage written = readFile(file);
    EXPECT_EQ(written.pixelColor(1, 3), QColor(Qt::red));
    EXPECT_EQ(written.pixelColor(6, 3), kRaw);
}

TEST_F(DocumentTest, ParameterChangesReprocessAtOnceViewObjectChangesDoNot)
{
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    install(makeImage(6, 4, kRaw));
    rectTool()->addObject(1, QRect(0, 0, 2, 2), Qt::red, true, "view object");
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
    // Paced frames would now wait 100 s: only frames sent without pacing come back in this test.
    VnMediaInfo slowClip(QSize(6, 4), 100, 0.01, 24, QString(), VnMediaInfo::PF_RGB2);
    slowClip.setFileFormat(VnMediaInfo::FF_AVI);
    kd()->setMediaInfo(slowClip);
    center()->emitSignalMediaLoaded();
    ModeFilter::closeGate();

    const VnKernelObjectDataDescr* rect = kd()->getDataDescriptor(kRectType);
    VnParamKeyframeVector moved = rect->createKeyframeVector();
    rect->setValue(moved, "pos", QPoint(3, 1));
    theStack.push(new CmdChangeObject(kRectType, 1, moved, false));
    EXPECT_EQ(tickets(), 0) << "a view object's change is not processed";

    theStack.push(new CmdEnableFilter(kFilterTypeB, 1, false));
    EXPECT_EQ(tickets(), 1) << "a filter parameter's change is";
    ModeFilter::openGate();
    EXPECT_TRUE(waitFor(processed, 1)) << "and it comes back without waiting for the pace";
}

TEST_F(DocumentTest, RegionOfInterestIsWhatEntersThePipelineAndTheCanvas)
{
    install(makeImage(8, 6, frameGradient));
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
    ASSERT_TRUE(kd()->getImage()->setQRoi(QRect(2, 1, 4, 3)));

    ASSERT_TRUE(theDoc->processMainImage(0, false));
    EXPECT_EQ(theDoc->getCanvas()->size(), QSize(4, 3));
    theView->fitToMainWindow();
    EXPECT_EQ(shownAt(QPoint(0, 0)), frameGradient(2, 1));
    ASSERT_TRUE(waitFor(processed, 1));
    const VnImage* segmented = kd()->getImageSegmented();
    ASSERT_EQ(QSize(segmented->getWidth(), segmented->getHeight()), QSize(4, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixelOf(*segmented, x, y), frameGradient(x + 2, y + 1)) << x << "," << y;
}

TEST_F(DocumentTest, OverlayIsLaidOverTheRegionOfInterest)
{
    ASSERT_TRUE(filterManipulator(kFilterTypeB)->createFilter(0));
    install(makeImage(8, 6, frameGradient));
    setPreview(PreviewOverlay, Qt::blue);
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
    ASSERT_TRUE(kd()->getImage()->setQRoi(QRect(2, 1, 4, 3)));

    struct Case
    {
        const char* what;
        FilterMode mode;
        std::function<QColor(int, int)> shown; // at a canvas pixel
    } cases[] = {
        {"transparent overlay: the region's own pixels", FilterMode::Black,
         [](int aX, int aY) { return frameGradient(aX + 2, aY + 1); }},
        {"opaque overlay", FilterMode::White, [](int, int) { return QColor(Qt::blue); }},
    };
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModeFilter::setMode(c.mode);
        ASSERT_TRUE(theDoc->processMainImage(0, false));
        ASSERT_TRUE(waitFor(processed, ++count));
        EXPECT_EQ(theDoc->getCanvas()->size(), QSize(4, 3));
        const VnImage* shown = shownImage();
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->getRoiSize(), QSize(4, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pixelOf(*shown, x, y), c.shown(x, y)) << x << "," << y;
    }
}

TEST_F(DocumentTest, StreamedFrameArrivingDuringPaintingIsDroppedNotNested)
{
    install(makeImage(6, 4, kRaw));
    LogCapture::install();
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);

    // The next preview event comes up while the document paints frame 1.
    Poster next([] { VnSFSignalCenter::getInstance()->emitSignalFrameReadyPlayout(2); });
    next.post();
    center()->emitSignalFrameReadyPlayout(1);
    EXPECT_TRUE(next.theRan);
    EXPECT_EQ(LogCapture::lines("Frame to playout"), QStringList{"Frame to playout: 1"});

    // A stop that comes up meanwhile ends the stream at once and is processed afterwards.
    Poster stop([] { VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(3); });
    stop.post();
    center()->emitSignalFrameReadyPlayout(4);
    EXPECT_TRUE(stop.theRan);
    ASSERT_TRUE(waitFor(processed, 1));
    EXPECT_EQ(processed.last().first().toLongLong(), 3);
    // At rest again: a filter change reprocesses.
    ASSERT_TRUE(filterManipulator(kFilterTypeA)->createFilter(0));
    EXPECT_TRUE(waitFor(processed, 2));
    VnAppSettings::theDebugMessages = false;
}

TEST_F(DocumentTest, ProcessedFramesArrivingDuringPaintingWaitNewestFirst)
{
    install(makeImage(6, 4, kRaw));
    setPreview(PreviewSegmented);
    QSignalSpy processed(center(), &VnSFSignalCenter::signalProcessedFrameReady);
    // Each delivery is posted as the deliver thread posts it; all three are queued at once.
    VnImageFilterPipe* pipe = kd()->getImageFilterPipe();
    for (int frame = 7; frame <= 9; ++frame)
        QCoreApplication::postEvent(
            pipe,
            new FrameTransferEvent(new FrameData(makeImage(frame - 3, 2, Qt::white), frame, 0), pipe->getGeneration()));
    QCoreApplication::sendPostedEvents(pipe, VnKernelEvents::FrameTransfer);
    QCoreApplication::processEvents();

    // Frame 7 is shown; 8 and 9 arrive while it is painted; 8 is overtaken and only 9 follows.
    ASSERT_EQ(processed.count(), 2);
    EXPECT_EQ(processed.at(0).first().toLongLong(), 7);
    EXPECT_EQ(processed.at(1).first().toLongLong(), 9);
    EXPECT_EQ(kd()->getImageSegmented()->getWidth(), 6);
    EXPECT_EQ(theDoc->getCanvas()->size(), QSize(6, 2));
}
