#pragma once

#include <atomic>
#include <string>

#include "resource/decoder_resource.h"
#include "resource/graph_set.h"
#include "toolkit/hmm/transition_model.h"

namespace DodazOreduz::Speech::Utils {
struct ModelPath;
}

namespace DodazOreduz::Speech::Asr {

// A transition model and the graph set that belongs to it, shared by a decoder and its post-processor.
//
// It is loaded before decoding starts. During a run only the decoding thread touches it, except for mScene and
// mIndex, which the host may change.
class KaldiDecoderResource : public DecoderResource, public GraphSet {
public:
    ~KaldiDecoderResource() override;

    // Frees the graph set; the models stay, and so do the target range and the silence text of the set.
    void UnloadResource() override;

    // Replaces the graph set with one that fits the transition model. On failure the one that was loaded stays.
    bool LoadFst(const FstPaths& paths);

    // The word's text, or "" if there is none. No resource has rescoring words, so `rescore` always gives "".
    std::string FindWord(int wordId, bool rescore = false) const;

    // The code of VersionControl::CheckModelVersion for the model and the graph: 0 if they belong together.
    int CheckModelVersion(const Utils::ModelPath& paths) const;

    std::atomic<int> mScene = 0;
    std::atomic<int> mIndex = -1;
    bool mHalfModel = false;
    std::string mAcMdlPath;
    std::string mResPath;
    std::string mOnlineLexiconResPath;
    std::string mDataPath;
    kaldi::TransitionModel mTransModel;

private:
    void InternalUnload();
    void UnloadRescoreRes();
};

}  // namespace DodazOreduz::Speech::Asr
