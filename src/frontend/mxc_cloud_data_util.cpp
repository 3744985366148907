/*
 * Builds separate byte arrays of audio for a cloud check, so that what the caller gets no longer
 * depends on the ring or batch it came from. The functions share no state. One unrolls a ring, one
 * duplicates a single stream, and one picks a channel out of interleaved blocks.
 */
#include "frontend/mxc_cloud_data_util.h"

#include <algorithm>

#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Utils {
namespace {

constexpr char kLogTag[] = "MxcCloudDataUtil";

}  // namespace

void MxcCloudDataUtil::SaveReportPcm(const std::shared_ptr<SilenceBuf>& ring, std::shared_ptr<unsigned char>& report,
                                     int size) {
    if (!ring) {
        ASR_LOGE("backtraceBuffer is null");
        return;
    }
    report = MakeSharedArrayNoThrow<unsigned char>(size);
    if (!report) {
        ASR_LOGW("fail to save report data");
        return;
    }
    const uint32_t written = ring->WriteSilenceBuf(report.get(), static_cast<uint32_t>(size));
    if (written == 0) {
        report.reset();
        return;
    }
    // The ring may be only partly filled: with 3200 bytes written and a `size` of 6400, bytes 3200
    // to 6399 become zero.
    std::fill(report.get() + written, report.get() + size, 0);
}

std::shared_ptr<unsigned char> MxcCloudDataUtil::GetCloudReportData(const std::shared_ptr<unsigned char>& source,
                                                                    int length) {
    auto copy = source ? MakeSharedArrayNoThrow<unsigned char>(length) : nullptr;
    if (copy) {
        std::copy_n(source.get(), length, copy.get());
    }
    return copy;
}

std::shared_ptr<unsigned char> MxcCloudDataUtil::GetCloudReportDataForBatch(const std::shared_ptr<unsigned char>& batch,
                                                                            int channel, int length,
                                                                            unsigned channelCount) {
    if (!batch || channel < 0 || static_cast<unsigned>(channel) >= channelCount) {
        return nullptr;
    }
    auto audio = MakeSharedArrayNoThrow<unsigned char>(length);
    if (!audio) {
        return nullptr;
    }
    unsigned char* next = audio.get();
    for (size_t block = 0; block < static_cast<size_t>(length) / kChannelBlockBytes; ++block) {
        // The channels take turns block by block. For channel 1 of 4, block 2 starts at (2 * 4 +
        // 1) * 640 = 5760.
        const size_t offset = (block * channelCount + channel) * kChannelBlockBytes;
        next = std::copy_n(batch.get() + offset, kChannelBlockBytes, next);
    }
    // `next` stands after the last whole block: a `length` of 1500 takes two blocks, 1280 bytes,
    // and leaves 220 to clear.
    std::fill(next, audio.get() + length, 0);
    return audio;
}

}  // namespace DodazOreduz::Speech::Utils
