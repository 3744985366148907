#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace DodazOreduz::Speech::Asr {

// An engine's progress as a set of bits. One thread at a time changes it; any thread may read it.
class EngineState {
public:
    enum Bit : uint32_t {
        kError = 0,  // No bit: initialisation has failed.
        kCreated = 0x1,
        kInitializing = 0x2,
        kInitialized = 0x4,
        kLexiconUpdating = 0x8,
        kLexiconUpdated = 0x10,
        kStarting = 0x20,
        kRecognizing = 0x40,
        kRecognized = 0x80,
        kEnd = 0x100,
    };

    uint32_t Bits() const { return mBits; }
    bool HasAny(uint32_t bits) const { return (mBits & bits) != 0; }

    // Initialisation has succeeded, and the engine is not destroyed.
    bool IsReady() const { return mBits >= kInitialized && !HasAny(kEnd); }

    void Reset(uint32_t bits) { mBits = bits; }
    void Change(uint32_t clear, uint32_t set) { mBits = (mBits & ~clear) | set; }

    // Such as "lexicon_updated|recognized|".
    std::string ToString() const;

private:
    std::atomic<uint32_t> mBits = kCreated;
};

}  // namespace DodazOreduz::Speech::Asr
