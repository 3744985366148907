/*
 * Checks the ring that keeps the newest audio blocks, and the functions that turn its content into
 * a report. Blocks go in through Push and come out in one piece through Held, oldest first.
 * Readable letters stand in for audio, so a wrong order or a missing zero shows up directly in the
 * compared strings.
 */
#include "frontend/silence_buf.h"

#include <gmock/gmock.h>

#include <string>

#include "frontend/mxc_cloud_data_util.h"

namespace DodazOreduz::Speech::Utils {
namespace {

bool Push(SilenceBuf& ring, const std::string& block) {
    return ring.PushBuf(reinterpret_cast<const unsigned char*>(block.data()), block.size());
}

// Offers a destination of the given capacity and cuts the string to the number of bytes reported
// as written, so a refusal gives "".
std::string Held(const SilenceBuf& ring, uint32_t capacity) {
    std::string bytes(capacity, '?');
    bytes.resize(ring.WriteSilenceBuf(reinterpret_cast<unsigned char*>(bytes.data()), capacity));
    return bytes;
}

// The returned pointer points at the bytes but shares ownership of the whole string, which
// therefore lives as long as the pointer does.
std::shared_ptr<unsigned char> Share(std::string bytes) {
    const auto owner = std::make_shared<std::string>(std::move(bytes));
    return {owner, reinterpret_cast<unsigned char*>(owner->data())};
}

std::string Text(const std::shared_ptr<unsigned char>& bytes, size_t size) {
    return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), size) : "(empty)";
}

TEST(SilenceBuf, GivesTheNewestBlocksOldestFirst) {
    SilenceBuf ring(3, 2);
    Push(ring, "aa");
    Push(ring, "bb");
    EXPECT_EQ(Held(ring, 6), "aabb");
    // The ring holds only 4 bytes, but the check is against its full size of 3 * 2, so 5 are not
    // enough.
    EXPECT_EQ(Held(ring, 5), "") << "the destination must hold the whole ring";

    // "cc" takes the free place, then "dd" replaces "aa" and "ee" replaces "bb".
    for (const char* block : {"cc", "dd", "ee"}) {
        EXPECT_TRUE(Push(ring, block));
    }
    EXPECT_FALSE(Push(ring, "f"));
    // Its 2 used bytes would match the block size, but the buffer is 4 bytes long. A refused block
    // must leave the ring as it was.
    const SampleBuffer partlyFilled{Share("gggg"), 4, 2};
    EXPECT_FALSE(ring.PushBuf(&partlyFilled));
    EXPECT_EQ(Held(ring, 6), "ccddee");

    ring.Clear();
    EXPECT_EQ(Held(ring, 6), "");
}

TEST(SilenceBuf, GivesSamplesAsFloatsAndSkipsAnOddByte) {
    SilenceBuf ring(2, 5);
    // Each block is two samples and a stray byte that must not shift the samples of the next
    // block. The explicit length is needed because the literal contains zero bytes.
    Push(ring, std::string("\x09\x00\x09\x00x", 5));
    Push(ring, std::string("\xff\xff\x02\x00x", 5));
    Push(ring, std::string("\xff\x7f\x00\x80x", 5));
    std::vector<float> samples(5);
    // The capacity is counted in samples: the ring's 10 bytes call for 5, although only 4 samples
    // come out.
    EXPECT_EQ(ring.WriteChunkBuf(samples.data(), 4), 0U);
    samples.resize(ring.WriteChunkBuf(samples.data(), 5));
    // The bytes are little-endian, so ff 7f is 32767 and 00 80 is -32768. The values are not
    // scaled, and the first block has been pushed out.
    EXPECT_THAT(samples, testing::ElementsAre(-1, 2, 32767, -32768));
}

TEST(SilenceBuf, ARingOfARefusedSizeTakesNothing) {
    const std::string block(640, 'x');
    const struct {
        uint32_t blockCount;
        // The limit lies between 2000 and 2001 blocks of 640 bytes. The last count passes only if
        // the product is cut to 32 bits.
        bool usable;
    } cases[] = {{2000, true}, {2001, false}, {0, false}, {(1U << 25) + 1, false} /* 640 bytes modulo 2^32 */};
    for (const auto& c : cases) {
        SilenceBuf ring(c.blockCount, 640);
        EXPECT_EQ(Push(ring, block), c.usable) << c.blockCount;
        EXPECT_FALSE(Push(ring, ""));
    }
}

TEST(ReportAudio, IsTheRingFollowedByZerosOrNothing) {
    const auto ring = std::make_shared<SilenceBuf>(50, 2);
    auto report = Share("old");
    // Without a ring the old report stays, whereas an empty ring clears it.
    MxcCloudDataUtil::SaveReportPcm(nullptr, report, 100);
    EXPECT_EQ(Text(report, 3), "old");
    MxcCloudDataUtil::SaveReportPcm(ring, report, 100);
    EXPECT_FALSE(report);

    Push(*ring, "aa");
    Push(*ring, "bb");
    Share(std::string(100, 'x'));  // what the allocator hands out next
    MxcCloudDataUtil::SaveReportPcm(ring, report, 100);
    EXPECT_EQ(Text(report, 100), "aabb" + std::string(96, '\0'));

    const auto copy = MxcCloudDataUtil::GetCloudReportData(report, 3);
    EXPECT_NE(copy, report);
    EXPECT_EQ(Text(copy, 3), "aab");
    EXPECT_FALSE(MxcCloudDataUtil::GetCloudReportData(report, 0));
    EXPECT_FALSE(MxcCloudDataUtil::GetCloudReportData(nullptr, 3));

    // The report must have room for the whole ring of 50 * 2 bytes. 99 is refused although only 4
    // bytes are held, and the old report is dropped.
    MxcCloudDataUtil::SaveReportPcm(ring, report, 99);
    EXPECT_FALSE(report);
}

TEST(ReportAudio, OneChannelIsTakenOutOfABatch) {
    std::string blocks;
    // Four channels take turns in blocks of 640 bytes; the capitals are each channel's second
    // block.
    for (const char fill : std::string("abcdABCD")) {
        blocks.append(640, fill);
    }
    const auto batch = Share(blocks);
    const auto channel = [&](int index, int length) {
        return Text(MxcCloudDataUtil::GetCloudReportDataForBatch(batch, index, length, 4), length);
    };
    EXPECT_EQ(channel(2, 1280), std::string(640, 'c') + std::string(640, 'C'));
    // Only whole blocks are copied: after the first 640 bytes the remaining 360 are too few for
    // another block and stay zero.
    EXPECT_EQ(channel(3, 1000), std::string(640, 'd') + std::string(360, '\0'));
    EXPECT_EQ(channel(4, 1280), "(empty)");
    EXPECT_EQ(channel(-1, 1280), "(empty)");
    EXPECT_FALSE(MxcCloudDataUtil::GetCloudReportDataForBatch(nullptr, 0, 1280, 4));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Utils
