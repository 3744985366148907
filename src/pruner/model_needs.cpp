/*
 * Looks up each input label of a graph in the transition model and gathers the pdfs, triples and
 * transitions that have to survive pruning. The result is all or nothing: one unknown phone
 * discards it.
 */
#include "pruner/model_needs.h"

#include "toolkit/hmm/transition_model.h"
#include "utils/log.h"

namespace DodazOreduz::Asr {
namespace {

constexpr char kLogTag[] = "AcousticPruner";

// Of the phones below the first spoken one, the DSP knows these two.
constexpr int32_t kSilence = 1;
constexpr int32_t kUnknownWord = 10;
constexpr int32_t kFirstEnglishPhone = 11;
constexpr int32_t kFirstChinesePhone = 21;

// Phone 15 is spoken in an English model but unknown otherwise; phones 2 to 9 are unknown in both.
bool IsKnownPhone(int32_t phone, bool english) {
    return phone <= kSilence || phone == kUnknownWord || phone >= (english ? kFirstEnglishPhone : kFirstChinesePhone);
}

}  // namespace

std::optional<ModelNeeds> FilterTransitionIds(const IdSet& labels, const kaldi::TransitionModel& model, bool english) {
    ModelNeeds needs;
    for (const int32_t id : labels) {
        // Label 0 is epsilon and stands for no transition, so it must not reach the lookups.
        if (id == 0) {
            continue;
        }
        const int32_t phone = model.TransitionIdToPhone(id);
        if (!IsKnownPhone(phone, english)) {
            ASR_LOGE("invalid phone: %{public}d", phone);
            return std::nullopt;
        }
        const int32_t pdf = model.TransitionIdToPdf(id);
        needs.pdfIds.insert(pdf);
        needs.triples.emplace(phone, model.TransitionIdToHmmState(id), pdf);
        // Goes from the label back to its state to reach the sibling transitions that the graph
        // may not mention.
        const int32_t state = model.TransitionIdToTransitionState(id);
        for (int32_t index = 0; index < model.NumTransitionIndices(state); ++index) {
            needs.transitionIds.insert(model.PairToTransitionId(state, index));
        }
    }
    return needs;
}

}  // namespace DodazOreduz::Asr
