/*
 * Reads audio on demand into a window of blocks that slides along the input. The constructor takes
 * a named file past its WAV header to the first sample, or leaves standard input as it is; At then
 * reads forward as far as asked, and DiscardBefore frees blocks from the front. mFirstIndex plus
 * the window's length is the number of blocks read so far, which ties an index to its place in the
 * stream.
 */
#include "audio_tape.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace {

constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kPlainFormatBytes = 16;
constexpr size_t kExtensibleFormatBytes = 40;
constexpr uint32_t kPcm = 1;
constexpr uint32_t kExtensible = 0xFFFE;
constexpr uint32_t kSampleRate = 16000;

bool HasTag(const AudioTape::Block& bytes, size_t offset, std::string_view tag) {
    return bytes.size() >= offset + tag.size() && std::equal(tag.begin(), tag.end(), bytes.begin() + offset);
}

// Starts from the last byte, the highest: 80 3E 00 00 gives 0, 0, 0x3E and then 0x3E80, which is
// 16000. The caller must make sure that the bytes exist.
uint32_t LittleEndian(const AudioTape::Block& bytes, size_t offset, size_t size) {
    uint32_t value = 0;
    while (size-- > 0) {
        value = value << 8 | bytes[offset + size];
    }
    return value;
}

}  // namespace

AudioTape::AudioTape(const std::string& path) : mPath(path) {
    if (path == "-") {
        return;
    }
    mOwnedFile.reset(std::fopen(path.c_str(), "rb"));
    if (!mOwnedFile) {
        throw std::runtime_error(path + ": " + std::generic_category().message(errno));
    }
    mFile = mOwnedFile.get();
    ReadWavHeader();
}

void AudioTape::ReadWavHeader() {
    const Block riff = Read(kRiffHeaderBytes);
    const bool isWave = HasTag(riff, 0, "RIFF") && HasTag(riff, 8, "WAVE");
    Block format;
    while (isWave) {
        const Block chunk = Read(kChunkHeaderBytes);
        if (chunk.size() < kChunkHeaderBytes) {
            break;
        }
        const uint64_t size = LittleEndian(chunk, 4, 4);
        if (HasTag(chunk, 0, "data") && format.size() >= kPlainFormatBytes) {
            CheckFormat(format);
            // A recorder that could not go back to its header leaves 0 there, or a huge size.
            mBytesLeft = size > 0 ? size : UINT64_MAX;
            return;
        }

        // RIFF pads a chunk of odd size with one byte, so 5 bytes take up 6. In 64 bits the sum
        // cannot overflow, even for the largest 32-bit size.
        uint64_t unread = size + size % 2;
        if (HasTag(chunk, 0, "fmt ")) {
            format = Read(std::min<uint64_t>(size, kExtensibleFormatBytes));
            unread -= format.size();
        }
        while (unread > 0 && std::fgetc(mFile) != EOF) {
            --unread;
        }
    }
    throw std::runtime_error(mPath + ": not a WAV file");
}

void AudioTape::CheckFormat(const Block& format) const {
    uint32_t encoding = LittleEndian(format, 0, 2);
    if (encoding == kExtensible && format.size() == kExtensibleFormatBytes) {
        // In the extensible format, the actual encoding is in the first two bytes of the subformat
        // GUID, at offset 24.
        encoding = LittleEndian(format, 24, 2);
    }
    const uint32_t channels = LittleEndian(format, 2, 2);
    const uint32_t rate = LittleEndian(format, 4, 4);
    const uint32_t bits = LittleEndian(format, 14, 2);
    if (encoding != kPcm || channels != 1 || rate != kSampleRate || bits != 16) {
        throw std::runtime_error(mPath + ": must be 16000 Hz, mono, 16-bit PCM, but is " + std::to_string(rate) +
                                 " Hz, " + (channels == 1 ? "mono" : std::to_string(channels) + " channels") + ", " +
                                 std::to_string(bits) + "-bit" + (encoding == kPcm ? "" : ", not PCM"));
    }
}

AudioTape::Block AudioTape::Read(size_t bytes) {
    Block block(bytes);
    block.resize(std::fread(block.data(), 1, bytes, mFile));
    if (std::ferror(mFile) != 0) {
        throw std::runtime_error(mPath + ": " + std::generic_category().message(errno));
    }
    return block;
}

AudioTape::Block* AudioTape::At(size_t index) {
    while (index >= mFirstIndex + mBlocks.size()) {
        if (mBytesLeft == 0) {
            return nullptr;
        }
        Block block = Read(std::min<uint64_t>(kBlockBytes, mBytesLeft));
        // A short block means that the input is over, so nothing more is read. With 3000 bytes of
        // data the blocks have 1280, 1280 and 440 bytes, and the next index gives null.
        mBytesLeft = block.size() < kBlockBytes ? 0 : mBytesLeft - kBlockBytes;
        if (!block.empty()) {
            mBlocks.push_back(std::move(block));
        }
    }
    // For a discarded index the subtraction wraps round, and at() throws. The pointer stays valid
    // until its block is discarded, since a deque does not move its elements when its ends change.
    return &mBlocks.at(index - mFirstIndex);
}

void AudioTape::DiscardBefore(size_t index) {
    // Stops after the last block read, even if `index` lies beyond it: counting on would break the
    // link between mFirstIndex and the stream.
    for (; mFirstIndex < index && !mBlocks.empty(); ++mFirstIndex) {
        mBlocks.pop_front();
    }
}
