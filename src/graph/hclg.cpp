/*
 * Composes the decoding graph in two stages: the lexicon with the grammar, then the result with
 * phone context and the HMMs. MakeFstHclg takes the graph that MakeFstLG leaves in `lg`, so they
 * run in that order. Both hand steps to RunUntilCancelled that work on the output graph in place;
 * after a false return, that graph is whatever the last finished step left.
 */
#include "graph/hclg.h"

#include <fst/vector-fst.h>

#include <functional>
#include <initializer_list>

#include "toolkit/fstext/context_fst.h"
#include "toolkit/fstext/fst_ops.h"
#include "toolkit/fstext/hmm_fst.h"
#include "toolkit/hmm/context_dependency.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr float kTransitionScale = 1.0F;
constexpr float kSelfLoopScale = 0.1F;

// `cancel` is read before each step but not after the last, so a request that arrives during the
// last step still ends in true.
bool RunUntilCancelled(const std::atomic<bool>& cancel, std::initializer_list<std::function<void()>> steps) {
    for (const auto& step : steps) {
        if (cancel) {
            return false;
        }
        step();
    }
    return true;
}

}  // namespace

bool MakeFstLG(const fst::StdVectorFst& lexicon, const fst::StdVectorFst& grammar, const std::atomic<bool>& cancel,
               fst::StdVectorFst& lg) {
    // The closing sort prepares `lg` for MakeFstHclg, which receives it as const and composes on
    // its input labels.
    return RunUntilCancelled(cancel, {
                                         [&] { kaldi::TableCompose(lexicon, grammar, &lg); },
                                         [&] { kaldi::DeterminizeStarInLog(&lg); },
                                         [&] { kaldi::MinimizeEncoded(&lg); },
                                         [&] { kaldi::PushSpecial(&lg); },
                                         [&] { kaldi::ArcSortByInput(&lg); },
                                     });
}

bool MakeFstHclg(const fst::StdVectorFst& lg, const std::vector<int>& disambigPhones,
                 const kaldi::ContextDependency& tree, const kaldi::TransitionModel& model,
                 const std::atomic<bool>& cancel, fst::StdVectorFst& hclg) {
    fst::StdVectorFst clg;
    kaldi::ContextLabels labels;
    // Fills `labels`, the key to the input labels of `clg`, so H has to be built from it
    // afterwards. Both run before the first look at `cancel`.
    kaldi::ComposeContext(disambigPhones, tree.ContextWidth(), tree.CentralPosition(), lg, &clg, &labels);
    kaldi::ArcSortByInput(&clg);

    std::vector<int> disambigIds;
    const fst::StdVectorFst h = kaldi::GetHTransducer(labels, tree, model, kTransitionScale, &disambigIds);
    // Disambiguation symbols must stay until determinization is done and are then turned into
    // epsilons. `clg` is emptied once composed, to free its memory. Self-loops come last, so that
    // the earlier steps work on a smaller graph.
    return RunUntilCancelled(cancel, {
                                         [&] { kaldi::TableCompose(h, clg, &hclg); },
                                         [&] { clg.DeleteStates(); },
                                         [&] { kaldi::DeterminizeStarInLog(&hclg); },
                                         [&] { kaldi::RemoveSomeInputSymbols(disambigIds, &hclg); },
                                         [&] { kaldi::RemoveEpsLocalInLog(&hclg); },
                                         [&] { kaldi::MinimizeEncoded(&hclg); },
                                         [&] { kaldi::AddSelfLoops(model, kSelfLoopScale, &hclg); },
                                     });
}

}  // namespace DodazOreduz::Speech::Asr
