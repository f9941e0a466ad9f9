// Focara's worker: what a pass posts for previews and full-size pictures, files that do not load or
// do not fit, requests placed during a pass, and wake-ups that must not be lost. Files are
// stand-ins: "name WxH" loads as a W x H picture whose texture follows the name's first letter,
// "broken" does not load.
#include "SfEdfMaker.h"

#include "CompositionTestSupport.h"
#include "EdfTestSupport.h"
#include "FrameData.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace EdfMakerTest {

using CompositionTest::waitFor;

struct Event
{
    qint64 frame;
    int kind;
    QSize size; // of the carried picture, invalid when none
    bool operator==(const Event&) const = default;
};

void PrintTo(const Event& anEvent, std::ostream* anOut)
{
    *anOut << "{" << anEvent.frame << ", " << anEvent.kind << ", " << anEvent.size.width() << "x"
           << anEvent.size.height() << "}";
}

class Receiver : public QObject
{
public:
    std::vector<Event> events;

protected:
    void customEvent(QEvent* anEvent) override
    {
        VnThreadHandOff::received(anEvent);
        if (anEvent->type() != VnKernelEvents::FrameTransfer)
            return;
        auto* frame = static_cast<FrameTransferEvent*>(anEvent);
        std::unique_ptr<VnImage> image(frame->takeImage());
        events.push_back({frame->data()->theFrame, frame->data()->theFlag,
                          image ? QSize(image->getWidth(), image->getHeight()) : QSize()});
    }
};

using EdfTest::standIn;

class EdfMakerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        maker = std::make_unique<SfEdfMaker>(
            &receiver, &loadLock, [this](const QString& aPath, VnAppError&) { return standIn(aPath, &held); });
        maker->start();
    }
    void TearDown() override
    {
        held.release(100);
        CompositionTest::stopAndJoin(*maker, receiver);
        maker.reset();
    }
    // Places a request and runs the event loop until its pass has ended and its events are in.
    bool run(const QStringList& aFiles, const QSize& aSize, int aWindow = 7, int aSmoothness = 1)
    {
        const quint64 request = maker->putFilesForEdf(aFiles, aSize, aWindow, aSmoothness);
        if (!waitFor([&] { return maker->waitForRequest(request, 0); }))
            return false;
        QCoreApplication::sendPostedEvents(&receiver);
        return true;
    }

    Receiver receiver;
    QMutex loadLock;
    QSemaphore held;
    std::unique_ptr<SfEdfMaker> maker;
};

TEST_F(EdfMakerFixture, PassesPostEachComposedFile)
{
    const QSize none;
    struct Case
    {
        const char* name;
        QStringList files;
        QSize size;
        std::vector<Event> events;
        QSize result;
    } cases[] = {
        {"one file, full size", {"a 40x30"}, QSize(0, 0), {{0, 3, none}}, QSize(40, 30)},
        {"preview: every file exactly 320 x 240, whatever its shape",
         {"a 64x32", "b 50x50", "c 400x100"},
         QSize(320, 240),
         {{0, 2, QSize(320, 240)}, {1, 2, QSize(320, 240)}, {2, 2, QSize(320, 240)}},
         QSize(320, 240)},
        {"full size with a smaller file in the middle",
         {"a 40x30", "b 20x10", "c 40x30"},
         QSize(0, 0),
         {{0, 3, none}, {1, 4, none}, {2, 3, none}},
         QSize(40, 30)},
        {"an unreadable first file: the first that opens starts",
         {"broken", "a 24x20", "b 24x20"},
         QSize(0, 0),
         {{1, 3, none}, {2, 3, none}},
         QSize(24, 20)},
        {"nothing opens", {"broken", "broken"}, QSize(0, 0), {}, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver.events.clear();
        ASSERT_TRUE(run(c.files, c.size));
        EXPECT_EQ(receiver.events, c.events);
        const std::unique_ptr<VnImage> result(maker->getEdfImage());
        EXPECT_EQ(result ? QSize(result->getWidth(), result->getHeight()) : QSize(), c.result);
        EXPECT_FALSE(maker->isProcessing());
    }
}

TEST_F(EdfMakerFixture, OneFileComposesToItself)
{
    ASSERT_TRUE(run({"a 40x30"}, QSize(0, 0)));
    const std::unique_ptr<VnImage> result(maker->getEdfImage());
    const std::unique_ptr<VnImage> file(standIn("a 40x30"));
    ASSERT_TRUE(result);
    EXPECT_EQ(std::memcmp(result->getData(), file->getData(), size_t(file->getStep() * file->getHeight())), 0);
}

TEST_F(EdfMakerFixture, ARequestDuringAPassStartsANewPassAfterIt)
{
    // The first pass waits inside its second file until the test lets it go.
    const quint64 first = maker->putFilesForEdf({"a 40x30", "hold b 40x30"}, QSize(0, 0), 7, 1);
    ASSERT_TRUE(waitFor([&] { return maker->isProcessing(); }));
    quint64 second = 0;
    std::thread gui([&] { second = maker->putFilesForEdf({"c 32x24"}, QSize(0, 0), 3, 0); });
    held.release();
    gui.join();
    EXPECT_GT(second, first);
    ASSERT_TRUE(waitFor([&] { return maker->waitForRequest(second, 0); }));
    QCoreApplication::sendPostedEvents(&receiver);
    const std::vector<Event> expected = {{0, 3, QSize()}, {1, 3, QSize()}, {0, 3, QSize()}};
    EXPECT_EQ(receiver.events, expected);
    const std::unique_ptr<VnImage> result(maker->getEdfImage());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getWidth(), 32) << "the new pass made a new result";
}

TEST_F(EdfMakerFixture, ABreakEndsThePassWithoutAnEvent)
{
    const quint64 request = maker->putFilesForEdf({"hold a 40x30", "b 40x30", "c 40x30"}, QSize(0, 0), 7, 1);
    ASSERT_TRUE(waitFor([&] { return maker->isProcessing(); }));
    maker->breakMaker();
    held.release();
    ASSERT_TRUE(waitFor([&] { return maker->waitForRequest(request, 0); }));
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.events.size(), 0u) << "the break came before the first file was composed";
    maker->clear();
    EXPECT_EQ(maker->getEdfImage(), nullptr);
    // The worker is still there for the next request.
    ASSERT_TRUE(run({"b 40x30"}, QSize(0, 0)));
    EXPECT_EQ(receiver.events.size(), 1u);
}

TEST_F(EdfMakerFixture, AnEmptyRequestEndsAtOnce)
{
    ASSERT_TRUE(run({}, QSize(320, 240)));
    EXPECT_TRUE(receiver.events.empty());
    EXPECT_EQ(maker->getEdfImage(), nullptr);
}

TEST_F(EdfMakerFixture, NoWakeUpIsLost)
{
    // Requests placed as fast as the GUI can: each must end, whether it came while the worker was
    // composing, finishing or about to wait.
    for (int i = 0; i < 300; ++i) {
        const quint64 request = maker->putFilesForEdf(
            i % 3 ? QStringList{"a 12x10"} : QStringList{"a 12x10", "b 12x10"}, QSize(0, 0), 3, 0);
        QDeadlineTimer limit(20000);
        while (!maker->waitForRequest(request, 50))
            ASSERT_FALSE(limit.hasExpired()) << "request " << i << " never ended";
        if (i % 50 == 0)
            QCoreApplication::sendPostedEvents(&receiver);
    }
    QCoreApplication::sendPostedEvents(&receiver);
}

} // namespace EdfMakerTest
