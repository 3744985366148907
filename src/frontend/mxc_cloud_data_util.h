#pragma once

#include <cstdint>
#include <memory>

#include "frontend/silence_buf.h"

namespace DodazOreduz::Speech::Utils {

// Prepares the audio around a wake-up for the host's cloud check. Every failure gives an empty pointer.
class MxcCloudDataUtil {
public:
    // Audio of several channels is interleaved in blocks of this size: 20 ms of one channel.
    static constexpr uint32_t kChannelBlockBytes = 640;

    // Replaces `report` with `size` bytes: the ring's audio, oldest first, then zeros.
    // It becomes empty if the ring is, or if `size` is less than the whole ring. A null ring leaves it alone.
    static void SaveReportPcm(const std::shared_ptr<SilenceBuf>& ring, std::shared_ptr<unsigned char>& report,
                              int size);

    // A copy of the first `length` bytes of `source`.
    static std::shared_ptr<unsigned char> GetCloudReportData(const std::shared_ptr<unsigned char>& source, int length);

    // `length` bytes of one channel of `batch`, which must hold `channelCount` x `length` bytes.
    // What is left of `length` after the last whole block is zero.
    static std::shared_ptr<unsigned char> GetCloudReportDataForBatch(const std::shared_ptr<unsigned char>& batch,
                                                                     int channel, int length, unsigned channelCount);
};

}  // namespace DodazOreduz::Speech::Utils
