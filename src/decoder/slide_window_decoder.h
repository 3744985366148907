#pragma once

#include <cstdint>
#include <vector>

#include "compute/nnet_computer.h"
#include "decoder/decoder.h"

namespace DodazOreduz::Speech::Asr {

// Keeps the features of the last two seconds, and runs the network on them once, when the run ends by itself.
class SlideWindowDecoder : public Decoder {
public:
    explicit SlideWindowDecoder(E2EDecoder& owner);

    void Decode(const unsigned char* bytes, unsigned size) override;
    void FinalDecodeProcess() override;

private:
    void MfccCompute(const unsigned char* bytes, unsigned size);
    void WriteSampleBuf2ShiftMem(const unsigned char* bytes, size_t sampleCount);
    void MfccRun();
    bool NnetCompute(Utils::NnetTensors& outputs);

    std::vector<int16_t> mShiftMem;   // The unit that is being filled, with the gain applied.
    std::vector<int16_t> mWindowBuf;  // The last two whole units.
    std::vector<float> mFrame;
    std::vector<float> mMfccBuf;  // The network's input: the newest frame last, zeros before the first.
    uint32_t mMfccCnt = 0;        // The units seen.
};

}  // namespace DodazOreduz::Speech::Asr
