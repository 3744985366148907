#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "postprocess/post_process_info.h"

namespace kaldi {
class TransitionModel;
}  // namespace kaldi

// A best path seen as a sequence of phones.
namespace DodazOreduz::Speech::Asr {

// Consecutive frames of one phone. Scores are negated costs: higher is better.
struct PhonemeScore {
    int32_t phone = 0;
    float score = 0.0f;  // The sum over the frames.
    int32_t frames = 0;

    // The positions of its first arc and of the next run's. Positions count arcs, also those that carry no frame.
    int32_t start = 0;
    int32_t end = 0;

    // A fork in the path ended the walk inside the run, so where it ends is unknown: it is a run of the path, but no
    // part of its word boundary, its phone list or its texts.
    bool cutShort = false;

    float Average() const { return score / static_cast<float>(frames); }
};

using PhoneRuns = std::vector<PhonemeScore>;

// One stretch of speech: the indices of its runs, without those of the short silences in it.
using PhoneSpan = std::vector<int>;

// In arc positions, like a run.
struct WordBoundary {
    int32_t startFrame = 0;
    int32_t endFrame = 0;
};

// Replaces `runs` with those of a linear path and returns the index of the last one, which is -1 if there is none.
// Returns 0 for a path that is missing or not linear; `runs` then holds the runs up to the fork, the last one cut
// short. Scores come from the acoustic costs alone unless `withGraphCost` is set.
int GetPhonemeScore(const kaldi::Lattice* bestPath, const kaldi::TransitionModel& transModel, bool withGraphCost,
                    PhoneRuns& runs);

// Cuts the runs at every silence of more than `longSilence` frames. `silIds` must be ascending. No span is empty.
std::vector<PhoneSpan> SplitSpansByLongSilence(const PhoneRuns& runs, const std::vector<int>& silIds,
                                               uint32_t longSilence);

// The phone, the length in arcs and the average score, as in "57,8,-0.40".
std::string PrintIlablePhoneInfo(const PhonemeScore& run);

}  // namespace DodazOreduz::Speech::Asr
