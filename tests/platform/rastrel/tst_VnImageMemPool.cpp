/*
 * Exercises VnImageMemPool, which hands out aligned byte buffers through acquire and takes them
 * back through release with the same size. It keeps released buffers idle up to a byte budget set
 * by setEnabled, and reuses one only for a request of exactly its size. getIdleBytes,
 * getReuseCount and getBudget expose the pool's state, so each test can check what was kept,
 * evicted or reused. The tests cover exact-size reuse, eviction of the oldest buffers, shrinking
 * or switching off the pool, concurrent use, reuse by same-sized VnImage frames through the shared
 * instance, and sanitizer poisoning of idle buffers.
 */
#include "VnImage.h"
#include "VnImageMemPool.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

TEST(VnImageMemPool, ReleasedBuffersAreHandedOutAgainForTheSameSize)
{
    VnImageMemPool pool;
    pool.setEnabled(true, 1000);
    // The pool starts empty, so this buffer comes from the system and does not count as a reuse.
    unsigned char* first = pool.acquire(300);
    ASSERT_NE(first, nullptr);
    // Every buffer handed out, fresh or reused, must start on a kAlignment boundary.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % VnImageMemPool::kAlignment, 0u);
    pool.release(first, 300);
    EXPECT_EQ(pool.getIdleBytes(), 300);

    // No idle buffer has 200 bytes, so this one comes from the system and the idle 300-byte buffer
    // stays where it is.
    unsigned char* other = pool.acquire(200);
    EXPECT_NE(other, first) << "only a buffer of exactly the size is reused";
    unsigned char* again = pool.acquire(300);
    EXPECT_EQ(again, first);
    // Only the second 300-byte acquire was a hit, so the count is 1 and nothing is idle any more.
    EXPECT_EQ(pool.getReuseCount(), 1);
    EXPECT_EQ(pool.getIdleBytes(), 0);
    pool.release(again, 300);
    pool.release(other, 200);
    // Both fit the 1000-byte budget together: 300 + 200 = 500 idle bytes.
    EXPECT_EQ(pool.getIdleBytes(), 500);
    // A zero-byte request gets no buffer at all.
    EXPECT_EQ(pool.acquire(0), nullptr);
}

TEST(VnImageMemPool, TheBudgetBoundsWhatIsKeptOldestFirst)
{
    // Each case releases its sizes in order into a 1000-byte pool. idle is the expected idle
    // total, reusable lists sizes that must come back as a released buffer, and gone lists sizes
    // that must have been dropped. For "the oldest makes room", 300 + 400 + 500 = 1200 exceeds
    // 1000, so the oldest (300) goes and 900 stays. A 1500-byte buffer is above the whole budget
    // and is never kept.
    struct Case
    {
        const char* name;
        std::vector<std::size_t> released; // in this order
        qint64 idle;
        std::vector<std::size_t> reusable;
        std::vector<std::size_t> gone;
    } cases[] = {
        {"all fit", {300, 400}, 700, {300, 400}, {}},
        {"the oldest makes room", {300, 400, 500}, 900, {400, 500}, {300}},
        {"larger than the budget is not kept", {300, 1500}, 300, {300}, {1500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnImageMemPool pool;
        pool.setEnabled(true, 1000);
        std::vector<unsigned char*> buffers;
        for (std::size_t size : c.released)
            buffers.push_back(pool.acquire(size));
        for (std::size_t i = 0; i < buffers.size(); ++i)
            pool.release(buffers[i], c.released[i]);
        EXPECT_EQ(pool.getIdleBytes(), c.idle);
        for (std::size_t size : c.reusable) {
            unsigned char* buffer = pool.acquire(size);
            // A reusable size must come back as one of the released pointers; releasing it again
            // restores the idle set for the next size.
            EXPECT_NE(std::find(buffers.begin(), buffers.end(), buffer), buffers.end()) << size;
            pool.release(buffer, size);
        }
        // The count is taken after the reusable loop, so any rise below could only come from an
        // evicted size being handed out again.
        const qint64 reused = pool.getReuseCount();
        for (std::size_t size : c.gone) {
            unsigned char* buffer = pool.acquire(size);
            pool.release(buffer, size);
        }
        EXPECT_EQ(pool.getReuseCount(), reused) << "evicted sizes come from the system again";
    }
}

TEST(VnImageMemPool, SwitchingOffFreesTheIdleBuffers)
{
    VnImageMemPool pool;
    pool.setEnabled(true, 1000);
    pool.release(pool.acquire(400), 400);
    // Lowering the budget to 300 while 400 bytes sit idle frees that buffer.
    pool.setEnabled(true, 300);
    EXPECT_EQ(pool.getIdleBytes(), 0) << "a lower budget frees what no longer fits";
    pool.release(pool.acquire(200), 200);
    pool.setEnabled(false, 1000);
    EXPECT_EQ(pool.getIdleBytes(), 0);
    EXPECT_FALSE(pool.isEnabled());
    pool.release(pool.acquire(200), 200);
    EXPECT_EQ(pool.getIdleBytes(), 0) << "nothing is kept while off";
}

TEST(VnImageMemPool, ThreadsShareThePoolSafely)
{
    VnImageMemPool pool;
    // The budget is 64 KiB. Each worker cycles through sizes of 1024 to 8192 bytes, offset by its
    // index, so the workers ask for different sizes at the same moment.
    pool.setEnabled(true, 64 * 1024);
    std::atomic<bool> corrupted{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&pool, &corrupted, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::size_t size = 1024 * std::size_t(1 + (i + t) % 8);
                unsigned char* buffer = pool.acquire(size);
                // Each worker fills the whole buffer with its own index. If two threads ever held
                // the same buffer, the bytes read back could be the other thread's.
                std::memset(buffer, t, size);
                if (buffer[0] != t || buffer[size - 1] != t)
                    corrupted = true;
                pool.release(buffer, size);
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_FALSE(corrupted);
    EXPECT_LE(pool.getIdleBytes(), pool.getBudget());
    EXPECT_GT(pool.getReuseCount(), 0);
}

TEST(VnImageMemPool, FramesOfOneSizeReuseTheirBuffers)
{
    // This switches on VnImageMemPool::instance(), the shared pool that VnImage allocates from,
    // with a 10 000 000-byte budget.
    VnImage::setUseMemPool(true, 10'000'000);
    const uchar* previous = nullptr;
    {
        VnImage frame(640, 480, 3);
        // The frame is destroyed at the end of the block and releases its buffer into the pool;
        // only its address is kept.
        previous = frame.getData();
    }
    VnImage next(640, 480, 3);
    // The same width, height and channel count ask for the same size, so the idle buffer is handed
    // out again.
    EXPECT_EQ(next.getData(), previous);
    VnImage copy(next);
    EXPECT_NE(copy.getData(), next.getData()) << "a recycled buffer is never shared";
    VnImage::setUseMemPool(false, 0);
    // Switching the shared pool off frees every idle buffer it held.
    EXPECT_EQ(VnImageMemPool::instance().getIdleBytes(), 0);
}

TEST(VnImageMemPool, IdleBuffersAreOutOfBoundsToTheAddressSanitizer)
{
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
    GTEST_SKIP() << "only an address-sanitized build can tell";
#else
    // A kept buffer is out of bounds until it is handed out again.
    VnImageMemPool pool;
    pool.setEnabled(true, 1000);
    unsigned char* kept = pool.acquire(300);
    pool.release(kept, 300);
    // Both the first and the last of the 300 bytes are poisoned while the buffer sits idle.
    EXPECT_TRUE(__asan_address_is_poisoned(kept));
    EXPECT_TRUE(__asan_address_is_poisoned(kept + 299));
    unsigned char* again = pool.acquire(300);
    ASSERT_EQ(again, kept);
    // Once the buffer is handed out again, none of its 300 bytes is poisoned, so the caller can
    // write it without a sanitizer report.
    EXPECT_EQ(__asan_region_is_poisoned(again, 300), nullptr);
    pool.release(again, 300);
    pool.setEnabled(false, 0); // back to the system, which must take it without a report
#endif
}
