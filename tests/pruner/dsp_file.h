#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Reads "wakeup_dsp_config" as a DSP would. Written from docs/resources.md; it must share no code with the pruner.
namespace DodazOreduz::Testing {

using Numbers = std::vector<int64_t>;

// What the file does not say about itself. A DSP is built for one of these.
struct DspLayout {
    enum Block {
        kNone = 0,
        kWide = 1,     // Counts and arcs take 4 bytes.
        kAligned = 2,  // Fill may end either section.
        kFlags = 4,
        kDtw = 8,
        kExtra = 16,
        kE2E = 32,
        kHidden = 64,
        kNoNetwork = 128,
    };

    bool Has(Block block) const { return (blocks & block) != 0; }

    int blocks = kNone;
    size_t bottleneck = 0;
    std::vector<size_t> hiddenInputs;
};

struct DspLayer {
    Numbers weights;
    Numbers biases;
    int64_t biasBits = 0;  // Hidden layers only.
};

struct DspE2E {
    Numbers head;                 // The two size words, the two keyed values and the eight parameters.
    std::vector<Numbers> arrays;  // Each after its fraction bits.
};

struct DspFile {
    int64_t networkBytes = 0;
    int64_t decoderBytes = 0;

    bool hiddenLayersFlagged = false;
    size_t rows = 0;
    DspLayer output;
    Numbers scales;
    Numbers logPriors;
    Numbers pdfs;
    std::vector<DspLayer> hidden;

    Numbers thresholds;                        // All eight.
    std::vector<Numbers> targets;              // The word, then its phones.
    std::vector<Numbers> triples;              // Phone and pdf.
    std::vector<std::vector<Numbers>> states;  // Each arc: next state, input, output and weight.
    Numbers flags;
    size_t decoderFill = 0;
    Numbers dtwParams;
    Numbers extra;  // As 32-bit words.

    std::optional<DspE2E> e2e;
};

// Both throw unless every byte is accounted for, every length holds and all fill is zero.
DspFile ParseDspFile(const std::string& bytes, const DspLayout& layout);
DspE2E ParseE2EBlock(const std::string& bytes);

}  // namespace DodazOreduz::Testing
