#include "postprocess/post_processor.h"

#include "toolkit/search/lattice.h"

namespace DodazOreduz::Speech::Asr {

void PostProcessor::ReleaseProcessor() {
    mResource.reset();
    mEngineParams.reset();
}

void PostProcessor::GetDecSentence(const kaldi::Lattice* bestPath) {
    mWordIds.clear();
    mWords.clear();
    if (bestPath == nullptr) {
        mInputLabels.clear();
        return;
    }
    fst::GetLinearSymbolSequence(*bestPath, &mInputLabels, &mWordIds, nullptr);
}

}  // namespace DodazOreduz::Speech::Asr
