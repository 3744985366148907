#pragma once

#include <mutex>

#include "graph/lexicon_impl_base.h"

namespace DodazOreduz::Speech::Asr {

struct FstMakerWrapper;

// The builder that writes graph sets to files. It runs one Update at a time, and throws nothing.
class FstMakeImpl : public LexiconImplBase {
public:
    // Unless it returns kSuccess, the old graph set is as it was.
    int Update(LexiconInfo& info) override;
    // Reaches an Update that has loaded its inputs.
    void Cancel() override;
    // Drops characters from the end of `info.phrase` until it has fewer than 19 phones.
    int CheckPhrase(LexiconInfo& info) override;

    void MakeReplaceFst() override {}
    void GetUpdatedFst(fst::StdVectorFst*& /*graph*/) override {}

private:
    bool CreateAndBuild(const LexiconInfo& info);
    void SetHandle(FstMakerWrapper* handle);

    std::mutex mMutex;                   // Keeps a cancel from reaching a handle that is being released.
    FstMakerWrapper* mHandle = nullptr;  // Of the running Update.
};

}  // namespace DodazOreduz::Speech::Asr
