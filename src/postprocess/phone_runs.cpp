#include "postprocess/phone_runs.h"

#include <algorithm>
#include <utility>

#include "toolkit/hmm/transition_model.h"
#include "toolkit/search/lattice.h"
#include "utils/log.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "KaldiScoreMatcher";

constexpr int kScoreDecimals = 2;

void AddFrame(PhoneRuns& runs, int32_t phone, float score, int32_t position) {
    if (runs.empty() || runs.back().phone != phone) {
        runs.push_back({phone, 0.0f, 0, position, position});
    }
    runs.back().score += score;
    ++runs.back().frames;
}

int ParsePhonemeScoreFromLattice(const kaldi::Lattice& path, const kaldi::TransitionModel& transModel,
                                 bool withGraphCost, PhoneRuns& runs) {
    kaldi::StateId state = path.Start();
    for (int32_t position = 0; !path.IsFinal(state); ++position) {
        if (path.NumArcs(state) != 1) {
            ASR_LOGW("arc not only");
            if (!runs.empty()) {
                runs.back().cutShort = true;
            }
            return 0;
        }
        const kaldi::LatticeArc& arc = path.Arcs(state)[0];
        if (arc.ilabel != 0) {
            const float cost = withGraphCost ? arc.weight.Total() : arc.weight.acoustic_cost;
            AddFrame(runs, transModel.TransitionIdToPhone(arc.ilabel), -cost, position);
        }
        if (!runs.empty()) {
            runs.back().end = position + 1;
        }
        state = arc.nextstate;
    }
    return static_cast<int>(runs.size()) - 1;
}

bool IsSilence(const PhonemeScore& run, const std::vector<int>& silIds) {
    return std::binary_search(silIds.begin(), silIds.end(), run.phone);
}

PhoneSpan FindNonsilSpan(size_t begin, size_t end, const PhoneRuns& runs, const std::vector<int>& silIds) {
    PhoneSpan span;
    for (size_t i = begin; i < end; ++i) {
        if (!IsSilence(runs[i], silIds)) {
            span.push_back(static_cast<int>(i));
        }
    }
    return span;
}

}  // namespace

int GetPhonemeScore(const kaldi::Lattice* bestPath, const kaldi::TransitionModel& transModel, bool withGraphCost,
                    PhoneRuns& runs) {
    runs.clear();
    if (bestPath == nullptr || bestPath->Start() == kaldi::kNoStateId) {
        ASR_LOGE("get phoneme score, invalid params");
        return 0;
    }
    return ParsePhonemeScoreFromLattice(*bestPath, transModel, withGraphCost, runs);
}

std::vector<PhoneSpan> SplitSpansByLongSilence(const PhoneRuns& runs, const std::vector<int>& silIds,
                                               uint32_t longSilence) {
    std::vector<PhoneSpan> spans;
    size_t begin = 0;
    for (size_t end = 0; end <= runs.size(); ++end) {
        if (end == runs.size() ||
            (IsSilence(runs[end], silIds) && static_cast<uint32_t>(runs[end].frames) > longSilence)) {
            if (PhoneSpan span = FindNonsilSpan(begin, end, runs, silIds); !span.empty()) {
                spans.push_back(std::move(span));
            }
            begin = end + 1;
        }
    }
    return spans;
}

std::string PrintIlablePhoneInfo(const PhonemeScore& run) {
    return std::to_string(run.phone) + ',' + std::to_string(run.end - run.start) + ',' +
           Utils::StringUtil::Float2String(run.Average(), kScoreDecimals);
}

}  // namespace DodazOreduz::Speech::Asr
