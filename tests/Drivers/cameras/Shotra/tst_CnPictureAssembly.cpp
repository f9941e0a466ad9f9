/*
 * Checks CnPictureAssembly, which gathers a picture sent in offset-tagged chunks into one buffer.
 * start announces the expected size (0 for none), add places each chunk at its offset and grows
 * the buffer when needed, and take hands over the bytes with their count. A chunk that is out of
 * range or has no data fails the whole picture. After that, add keeps refusing and take yields
 * null with size 0.
 */
#include "CnPictureAssembly.h"

#include <QByteArray>
#include <QList>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Feeds aPicture in chunks of at most 2048 bytes, as the library does; the capacities seen.
QList<quint32> feed(CnPictureAssembly& anAssembly, const QByteArray& aPicture)
{
    QList<quint32> capacities;
    for (qsizetype offset = 0; offset < aPicture.size(); offset += 2048) {
        const quint32 length = quint32(std::min<qsizetype>(2048, aPicture.size() - offset));
        EXPECT_TRUE(
            anAssembly.add(quint32(offset), reinterpret_cast<const uchar*>(aPicture.constData()) + offset, length));
        // Only changes are recorded, so the list reads as the sequence of buffer sizes the
        // assembly went through.
        if (capacities.isEmpty() || capacities.last() != anAssembly.capacity())
            capacities.append(anAssembly.capacity());
    }
    return capacities;
}

QByteArray picture(int aSize)
{
    QByteArray bytes(aSize, '\0');
    // Each byte is i × 7 truncated to a char, so a chunk placed at the wrong offset changes the
    // content the test compares.
    for (int i = 0; i < aSize; ++i)
        bytes[i] = char(i * 7);
    return bytes;
}

TEST(CnPictureAssembly, GrowsOnlyWithoutAnAnnouncedSize)
{
    struct Case
    {
        const char* name;
        quint32 announced;
        QList<quint32> capacities;
    };
    // With no announced size, capacity starts at 20480 and doubles as the 50000 bytes arrive. An
    // exact announcement never grows, and 30000 is too small, so it doubles once to 60000.
    const Case cases[] = {
        {"no header block", 0, {20480, 40960, 81920}},
        {"announced size", 50000, {50000}},
        {"announced too small", 30000, {30000, 60000}},
    };
    const QByteArray bytes = picture(50000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CnPictureAssembly assembly;
        assembly.start(c.announced);
        EXPECT_EQ(feed(assembly, bytes), c.capacities);
        quint32 size = 0;
        // take gives up the buffer, which unique_ptr<uchar[]> frees with delete[]. size is the
        // 50000 bytes written, not the 81920 capacity of the first case.
        std::unique_ptr<uchar[]> taken(assembly.take(size));
        ASSERT_EQ(size, 50000u);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(taken.get()), int(size)), bytes);
    }
}

TEST(CnPictureAssembly, DamagedChunksFailThePicture)
{
    const uchar chunk[4] = {1, 2, 3, 4};
    struct Case
    {
        const char* name;
        quint32 announced;
        quint32 offset;
        const uchar* data;
        quint32 length;
    };
    // Each case trips one rejection: an offset at MaxSize, an offset of 0xFFFFFFFE where adding
    // the length 4 would pass 2^32, a null data pointer, and an announced size above MaxSize.
    const Case cases[] = {
        {"beyond any picture", 0, CnPictureAssembly::MaxSize, chunk, 4},
        {"offset that wraps", 0, 0xFFFFFFFE, chunk, 4},
        {"no bytes", 0, 0, nullptr, 4},
        {"announced beyond any picture", CnPictureAssembly::MaxSize + 1, 0, chunk, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CnPictureAssembly assembly;
        assembly.start(c.announced);
        EXPECT_FALSE(assembly.add(c.offset, c.data, c.length));
        EXPECT_FALSE(assembly.add(0, chunk, 4)); // the picture stays failed
        // size starts at 1 so the check shows that take writes 0, rather than leaving it
        // untouched.
        quint32 size = 1;
        EXPECT_EQ(assembly.take(size), nullptr);
        EXPECT_EQ(size, 0u);
    }
}

// A picture that is started but gets no chunk has nothing to take, even when a size was announced.
TEST(CnPictureAssembly, AnEndWithoutChunksGivesNoPicture)
{
    CnPictureAssembly assembly;
    assembly.start(1000);
    quint32 size = 1;
    EXPECT_EQ(assembly.take(size), nullptr);
    EXPECT_EQ(size, 0u);
}

} // namespace
