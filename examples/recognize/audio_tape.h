#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// The audio of one input in blocks of 40 ms, the unit in which the engine takes it. Blocks are read when they are
// first asked for and kept until they are discarded, so that even a pipe can be wound back.
class AudioTape {
public:
    using Block = std::vector<unsigned char>;
    static constexpr size_t kBlockMs = 40;
    static constexpr size_t kBlockBytes = 1280;

    // A 16 kHz mono 16-bit WAV file, or "-" for such samples without a header on standard input. Throws otherwise.
    explicit AudioTape(const std::string& path);

    // Waits for the block if need be; null beyond the end. Only the last block may be short.
    Block* At(size_t index);

    void DiscardBefore(size_t index);

private:
    void ReadWavHeader();
    void CheckFormat(const Block& format) const;
    Block Read(size_t bytes);

    const std::string mPath;
    std::unique_ptr<FILE, int (*)(FILE*)> mOwnedFile{nullptr, &std::fclose};
    FILE* mFile = stdin;
    uint64_t mBytesLeft = UINT64_MAX;

    std::deque<Block> mBlocks;
    size_t mFirstIndex = 0;
};
