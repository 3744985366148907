#pragma once

#include <fst/fst-decl.h>

#include <atomic>
#include <vector>

namespace kaldi {
class ContextDependency;
class TransitionModel;
}  // namespace kaldi

// The composition of the decoding graph. Both steps look at `cancel` between their operations and return false once it
// is set. They throw when an operation fails.
namespace DodazOreduz::Speech::Asr {

// From phones and disambiguation symbols to words; deterministic and minimal.
bool MakeFstLG(const fst::StdVectorFst& lexicon, const fst::StdVectorFst& grammar, const std::atomic<bool>& cancel,
               fst::StdVectorFst& lg);

// From transition ids to words, with self-loops and without disambiguation symbols.
bool MakeFstHclg(const fst::StdVectorFst& lg, const std::vector<int>& disambigPhones,
                 const kaldi::ContextDependency& tree, const kaldi::TransitionModel& model,
                 const std::atomic<bool>& cancel, fst::StdVectorFst& hclg);

}  // namespace DodazOreduz::Speech::Asr
