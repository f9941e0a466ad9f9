// The PTP command channel: the request and response records of one operation, a failed escape,
// the camera's event list, and the events the service delivers to the driver.
#include "PictelTestSupport.h"
#include "VnDeviceWorld.h"

#include <QSignalSpy>

#include <thread>

using namespace PictelTest;

namespace {

class NkChannel : public DriverTest
{
protected:
    // Enumerates only when no driver exists yet, expecting the single default camera.
    VnPtpChannel* channel()
    {
        if (theDriver == nullptr) {
            EXPECT_EQ(enumerate().size(), 1);
        }
        // The shared pointer is kept in theExtras so the raw pointer returned stays valid for the
        // test.
        theExtras = driver().getWiaDeviceItemExtras(0);
        EXPECT_NE(theExtras, nullptr);
        return theExtras.get();
    }
    std::shared_ptr<VnPtpChannel> theExtras;
};

TEST_F(NkChannel, EachOperationSendsItsRecordAndAsksForItsReplySize)
{
    const quint32 two[] = {0, 0};
    const quint32 three[] = {0x7777, 0, 4};
    const quint32 six[] = {1, 2, 3, 4, 5, 6};
    const quint8 value[] = {1, 0};
    // The expected response size is 30 plus the data asked for: 4096 gives 4126, 16 gives 46, 64
    // gives 94, none gives 30; sending 2 bytes makes the request 40 instead of 38.
    const struct Case
    {
        const char* what;
        quint16 operation;
        int dataIn;
        const void* dataOut;
        int dataOutSize;
        const quint32* parameters;
        int count;
        bool sent;
        quint32 phase;
        int requestSize;
        int responseSize;
        bool result;
    } cases[] = {
        {"device info reads data", 0x1001, 4096, nullptr, 0, nullptr, 0, true, 3, 38, 4126, true},
        {"no data phase", 0x90C8, 0, nullptr, 0, nullptr, 0, true, 5, 38, 30, true},
        {"capture with two parameters", 0x100E, 0, nullptr, 0, two, 2, true, 5, 38, 30, true},
        {"writing wins over reading", 0x1016, 16, value, 2, nullptr, 0, true, 4, 40, 46, false},
        {"three parameters, no object", 0x101B, 64, nullptr, 0, three, 3, true, 3, 38, 94, false},
        {"six parameters do not fit", 0x9002, 0, nullptr, 0, six, 6, false, 0, 0, 0, false},
    };
    VnPtpChannel* extras = channel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnPtpSimulation::clearRequests(QStringLiteral("COOLPIX P6000"));
        // The buffer has at least one byte so in.data() is usable when no data is asked for.
        QByteArray in(std::max(c.dataIn, 1), '\0');
        int inSize = c.dataIn;
        // The response is preset to 0xFFFF so a written value can be told from none.
        quint32 response = 0xFFFF;
        const quint32 property = 0xD10B;
        // Cases of 0x1016 send the single property 0xD10B instead of their table's parameters.
        const quint32* parameters = c.operation == 0x1016 ? &property : c.parameters;
        const int count = c.operation == 0x1016 ? 1 : c.count;
        EXPECT_EQ(VnNkDevice::callWiaExtendedCommand(extras, c.operation, in.data(), &inSize, c.dataOut, c.dataOutSize,
                                                     parameters, count, &response),
                  c.result);
        const QList<VnPtpSimulation::Request> sent = VnPtpSimulation::requests(QStringLiteral("COOLPIX P6000"));
        ASSERT_EQ(sent.size(), c.sent ? 1 : 0);
        // Six parameters are refused before anything is sent, and the response is set to 0.
        if (!c.sent) {
            EXPECT_EQ(response, 0u);
            continue;
        }
        EXPECT_EQ(sent[0].operation, c.operation);
        EXPECT_EQ(sent[0].phase, c.phase);
        EXPECT_EQ(sent[0].requestSize, c.requestSize);
        EXPECT_EQ(sent[0].responseSize, c.responseSize);
        EXPECT_EQ(sent[0].parameterCount, quint32(count));
        // All five parameter slots are checked; those past the count must be zero.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(sent[0].parameters[i], i < count ? parameters[i] : 0u) << "parameter " << i;
        EXPECT_EQ(sent[0].data, QByteArray(static_cast<const char*>(c.dataOut), c.dataOutSize));
        EXPECT_NE(response, 0xFFFFu) << "the response code is always given";
        if (c.result && c.dataIn > 0) {
            EXPECT_GT(inSize, 0);
        }
        if (!c.result) {
            EXPECT_EQ(inSize, 0) << "no data delivered";
        }
    }
}

TEST_F(NkChannel, AFailedEscapeDeliversNothingAndIsRecorded)
{
    VnPtpChannel* extras = channel();
    clearLog();
    // The escape of 0x1015 fails; the buffer is filled with 0x11 to show it is not written.
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.escape.1015"));
    QByteArray in(8, '\x11');
    int size = 8;
    quint32 response = 0xFFFF;
    const quint32 parameter = 0x5001;
    EXPECT_FALSE(
        VnNkDevice::callWiaExtendedCommand(extras, 0x1015, in.data(), &size, nullptr, 0, &parameter, 1, &response));
    EXPECT_EQ(size, 0);
    EXPECT_EQ(response, 0u);
    EXPECT_EQ(in, QByteArray(8, '\x11')) << "the caller's buffer is untouched";
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log()[0].contains(QStringLiteral("Escape command failed with command: 1015")))
        << log()[0].toStdString();
}

TEST_F(NkChannel, EventListsAreReadWithinTheirCountAndTheirBytes)
{
    // A reply is a 16-bit little-endian count followed by 6-byte entries: the code 0x4002 as bytes
    // 02 40 and a 32-bit parameter, here i.
    auto reply = [](quint16 aCount, int anEntries) {
        QByteArray bytes;
        bytes.append(char(aCount & 0xFF)).append(char(aCount >> 8));
        for (int i = 0; i < anEntries; ++i)
            bytes.append("\x02\x40", 2).append(char(i)).append("\0\0\0", 3);
        return bytes;
    };
    const struct Case
    {
        const char* what;
        QByteArray bytes;
        int count;
    } cases[] = {
        {"empty", reply(0, 0), 0},
        {"two", reply(2, 2), 2},
        {"a count beyond the entries", reply(0xFFFF, 1), 1},
        {"more than thirty", reply(40, 31), 30},
        {"an entry cut short", reply(1, 1).left(7), 0},
        {"not even a count", QByteArray(1, '\x05'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NkReplies::CameraEvent list[NkReplies::MaxEvents];
        const int count =
            NkReplies::readEvents(reinterpret_cast<const uchar*>(c.bytes.constData()), int(c.bytes.size()), list);
        ASSERT_EQ(count, c.count);
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(list[i].code, 0x4002);
            EXPECT_EQ(list[i].parameter, quint32(i));
        }
    }

    // From the camera: an empty list is a list, and a count the reply does not hold is clamped.
    channel();
    NkReplies::CameraEvent list[NkReplies::MaxEvents];
    int count = -1;
    EXPECT_TRUE(driver().getCameraEvents(0, list, count));
    EXPECT_EQ(count, 0);
    // The oversized fault makes the camera state 65535 events with none present, which gives a
    // count of 0 yet still succeeds.
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.oversized.90c7"));
    EXPECT_TRUE(driver().getCameraEvents(0, list, count));
    EXPECT_EQ(count, 0) << "the count says 65535, the reply holds none";
    EXPECT_FALSE(driver().getCameraEvents(5, list, count)) << "no camera";
}

TEST_F(NkChannel, OnlyConnectAndDisconnectReachTheDriver)
{
    // Records the type of every event it receives and accepts each.
    struct Counter : QObject
    {
        QList<int> types;
        bool event(QEvent* anEvent) override
        {
            types.append(int(anEvent->type()));
            return true;
        }
    } counter;
    VnNkEventCallback callback(&counter);
    callback.imageEventCallback(VnPtpEvent::ItemCreated, QStringLiteral("a"));
    callback.imageEventCallback(VnPtpEvent::DeviceConnected, QStringLiteral("a"));
    callback.imageEventCallback(VnPtpEvent::DeviceDisconnected, QStringLiteral("a"));
    deliver();
    // ItemCreated posts nothing; connecting and disconnecting each post one event.
    EXPECT_EQ(counter.types, (QList<int>{1105, 1106}));
}

TEST_F(NkChannel, AChannelServesOnlyTheThreadItBelongsTo)
{
    VnPtpChannel* extras = channel();
    qint32 status = 0;
    // The escape is made from a thread other than the channel's; joining before the check makes
    // sure status has been written.
    std::thread other([&] {
        QByteArray request = NkReplies::request(0x90C8, nullptr, 0, NkReplies::PhaseNone);
        uchar reply[30];
        int returned = -1;
        status = extras->escape(VnPtpEscapeCode, reinterpret_cast<const uchar*>(request.constData()),
                                int(request.size()), reply, 30, &returned);
    });
    other.join();
    EXPECT_EQ(status, VnPtpResult::WrongThread);
}

} // namespace
