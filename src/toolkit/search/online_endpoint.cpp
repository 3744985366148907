/*
 * Decides whether an utterance has ended, from the frames decoded, the silence at the end of the
 * best path and the relative cost of a final state. The decoder overload gathers these figures and
 * hands them to the plain one, which tests them against five rules. The best path is read without
 * final costs, so the decoder must not be finalized yet.
 */
#include "toolkit/search/online_endpoint.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/error.h"
#include "toolkit/search/lattice_faster_online_decoder.h"

namespace kaldi {
namespace {

std::set<int32_t> ParsePhones(const std::string& text) {
    std::set<int32_t> phones;
    // The bound includes text.size() so that a trailing colon yields an empty last field, which is
    // rejected: "1:2" gives two phones, "1:" raises an error. Empty text gives an empty set.
    for (size_t begin = 0; !text.empty() && begin <= text.size();) {
        const size_t end = std::min(text.find(':', begin), text.size());
        int32_t phone = 0;
        const auto [stop, error] = std::from_chars(text.data() + begin, text.data() + end, phone);
        // Catches empty fields, numbers too large for int32_t, and leftovers as in "12x".
        if (error != std::errc() || stop != text.data() + end) {
            KALDI_ERROR("Bad --silence-phones option in endpointing config: ", text);
        }
        phones.insert(phone);
        begin = end + 1;
    }
    return phones;
}

}  // namespace

int32_t TrailingSilenceLength(const TransitionModel& transitions, const std::string& silencePhones,
                              const LatticeFasterOnlineDecoder& decoder) {
    const std::set<int32_t> silence = ParsePhones(silencePhones);
    int32_t length = 0;
    for (auto place = decoder.BestPathEnd(false); !place.Done();) {
        LatticeArc arc;
        place = decoder.TraceBackBestPath(place, &arc);
        // Epsilon arcs consume no frame, so they neither count nor end the silence.
        if (arc.ilabel == 0) {
            continue;
        }
        if (silence.count(transitions.TransitionIdToPhone(arc.ilabel)) == 0) {
            break;
        }
        ++length;
    }
    return length;
}

bool EndpointDetected(const OnlineEndpointConfig& config, int32_t numFrames, int32_t trailingSilenceFrames,
                      float frameShiftSeconds, float finalRelativeCost) {
    // With 200 frames of 0.01 s, 60 of them trailing silence, and a relative cost of 1.5, the
    // default rule2 holds: 0.6 >= 0.5 and 1.5 <= 2. An infinite max_relative_cost accepts even an
    // infinite cost, so such a rule needs no active final state.
    const auto holds = [&](const OnlineEndpointRule& rule) {
        return (!rule.must_contain_nonsilence || numFrames > trailingSilenceFrames) &&
               static_cast<float>(trailingSilenceFrames) * frameShiftSeconds >= rule.min_trailing_silence &&
               finalRelativeCost <= rule.max_relative_cost &&
               static_cast<float>(numFrames) * frameShiftSeconds >= rule.min_utterance_length;
    };
    const auto rules = {config.rule1, config.rule2, config.rule3, config.rule4, config.rule5};
    return std::any_of(rules.begin(), rules.end(), holds);
}

bool EndpointDetected(const OnlineEndpointConfig& config, const TransitionModel& transitions, float frameShiftSeconds,
                      const LatticeFasterOnlineDecoder& decoder) {
    // Before the first frame no rule is tried, not even one whose limits are all zero.
    return decoder.NumFramesDecoded() > 0 &&
           EndpointDetected(config, decoder.NumFramesDecoded(),
                            TrailingSilenceLength(transitions, config.silence_phones, decoder), frameShiftSeconds,
                            decoder.FinalRelativeCost());
}

}  // namespace kaldi
