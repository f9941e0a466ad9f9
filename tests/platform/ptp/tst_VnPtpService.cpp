// The simulated PTP acquisition service: channels handed between threads by cookie, subscriptions
// whose revocation waits for a running handler, and a camera that has gone.
#include "VnDeviceWorld.h"
#include "VnPtpService.h"
#include "VnPtpSimulation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// SetUp enumerates the devices and expects exactly one camera, reads its properties into
// theCamera, then creates the device and takes its channel on the test thread. Tests then use that
// channel from this thread or from another one.
class PtpService : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VnDeviceWorld::instance().reset();
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(R"({"clock": "stepped"})", error));
        ASSERT_FALSE(VnPtpResult::failed(VnPtpDeviceManager::create(theManager)));
        std::unique_ptr<VnPtpDeviceEnumerator> devices;
        ASSERT_EQ(theManager->enumerateDevices(devices), VnPtpResult::Ok);
        std::unique_ptr<VnPtpDeviceStorage> storage;
        ASSERT_EQ(devices->next(storage), VnPtpResult::Ok);
        ASSERT_EQ(storage->readProperties(theCamera), VnPtpResult::Ok);
        EXPECT_EQ(devices->next(storage), VnPtpResult::NoMore);
        std::shared_ptr<VnPtpDevice> device;
        ASSERT_EQ(theManager->createDevice(theCamera.id, device), VnPtpResult::Ok);
        ASSERT_EQ(device->getChannel(theChannel), VnPtpResult::Ok);
    }
    void TearDown() override { VnDeviceWorld::instance().reset(); }

    // The device-ready query on aChannel.
    static qint32 ask(VnPtpChannel& aChannel)
    {
        uchar request[38] = {0xC8, 0x90};
        request[34] = 5;
        uchar reply[30];
        int returned = 0;
        return aChannel.escape(VnPtpEscapeCode, request, 38, reply, 30, &returned);
    }

    std::unique_ptr<VnPtpDeviceManager> theManager;
    VnPtpDeviceProperties theCamera;
    std::shared_ptr<VnPtpChannel> theChannel;
};

TEST_F(PtpService, AChannelReachesAnotherThreadOnlyThroughItsSession)
{
    std::unique_ptr<VnPtpSession> mine;
    ASSERT_EQ(VnPtpSession::open(mine), VnPtpResult::Ok);
    quint32 cookie = 0;
    // The cookie is the only thing handed to the other thread. Inside that thread, the channel
    // itself must answer WrongThread and the test thread's session must refuse the cookie, while a
    // session opened there gets a working channel from the same cookie.
    ASSERT_EQ(mine->registerChannel(theChannel, cookie), VnPtpResult::Ok);
    EXPECT_EQ(ask(*theChannel), VnPtpResult::Ok);

    qint32 borrowed = 0, own = 0, foreignSession = 0;
    std::thread other([&] {
        borrowed = ask(*theChannel);
        std::unique_ptr<VnPtpSession> session;
        std::shared_ptr<VnPtpChannel> channel;
        foreignSession = mine->getChannel(cookie, channel);
        if (VnPtpSession::open(session) == VnPtpResult::Ok && session->getChannel(cookie, channel) == VnPtpResult::Ok)
            own = ask(*channel);
    });
    // Joining before the results are checked ensures the three values written in the thread are
    // complete.
    other.join();
    EXPECT_EQ(borrowed, VnPtpResult::WrongThread) << "another thread's channel";
    EXPECT_EQ(foreignSession, VnPtpResult::WrongThread) << "another thread's session";
    EXPECT_EQ(own, VnPtpResult::Ok) << "its own channel from the cookie";

    // After revocation the cookie is refused, and no channel remains registered in the simulation.
    EXPECT_EQ(mine->revokeChannel(cookie), VnPtpResult::Ok);
    std::shared_ptr<VnPtpChannel> channel;
    EXPECT_EQ(mine->getChannel(cookie, channel), VnPtpResult::InvalidArgument) << "a revoked cookie";
    EXPECT_EQ(VnPtpSimulation::channelsRegistered(), 0);
}

// The handler blocks until the test sets release. This shows that resetting the subscription on
// another thread does not return while the handler is still inside its call.
TEST_F(PtpService, RevokingWaitsForTheRunningHandlerAndEndsDelivery)
{
    std::mutex lock;
    std::condition_variable changed;
    bool running = false, release = false;
    std::atomic<int> calls{0};
    std::unique_ptr<VnPtpSubscription> subscription;
    ASSERT_EQ(theManager->subscribe(
                  theCamera.id,
                  [&](VnPtpEvent, const QString&) {
                      ++calls;
                      std::unique_lock guard(lock);
                      running = true;
                      changed.notify_all();
                      // The handler signals that it has entered, then waits on the same condition
                      // until release is set, which keeps it running while the revocation starts.
                      changed.wait(guard, [&] { return release; });
                  },
                  subscription),
              VnPtpResult::Ok);
    // Unplugging the camera is what fires the one event the handler receives.
    ASSERT_TRUE(VnDeviceWorld::instance().unplugCamera(VnPtpSimulation::Library, theCamera.name));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(5), [&] { return running; }));
    }
    std::atomic<bool> revoked{false};
    std::thread revoker([&] {
        subscription.reset();
        revoked = true;
    });
    // The revoker gets 50 ms to finish. If the reset did not wait for the running handler, revoked
    // would already be true at this point.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(revoked) << "the handler still runs";
    {
        std::lock_guard guard(lock);
        // release is set under the lock so the waiting handler cannot miss it between its check
        // and its wait.
        release = true;
    }
    changed.notify_all();
    revoker.join();
    EXPECT_TRUE(revoked);
    EXPECT_EQ(VnPtpSimulation::subscriptions(), 0);
    // Plugging the camera back in would trigger another event if the subscription still delivered,
    // so calls must stay at 1.
    VnDeviceWorld::instance().plugCamera(VnPtpSimulation::defaultCamera());
    EXPECT_EQ(calls, 1) << "nothing after the revocation";
}

TEST_F(PtpService, EveryCallToACameraThatHasGoneFailsAtOnce)
{
    // Once the camera is unplugged, the channel already held, a new device and a new enumeration
    // must each fail straight away with their own result codes.
    ASSERT_TRUE(VnDeviceWorld::instance().unplugCamera(VnPtpSimulation::Library, theCamera.name));
    EXPECT_EQ(ask(*theChannel), VnPtpResult::DeviceOffline);
    std::shared_ptr<VnPtpDevice> device;
    EXPECT_EQ(theManager->createDevice(theCamera.id, device), VnPtpResult::NotAvailable);
    std::unique_ptr<VnPtpDeviceEnumerator> devices;
    EXPECT_EQ(theManager->enumerateDevices(devices), VnPtpResult::NoMore);
}

} // namespace
