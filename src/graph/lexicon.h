#pragma once

#include <memory>
#include <string>

#include "graph/lexicon_impl_base.h"

namespace DodazOreduz::Speech::Asr {

enum class LexiconType {
    kFstMake = 1,
    kLargeVocabulary = 2,  // No builder exists for it.
};

// The engine's only way to graph building. Each call goes to the builder (see LexiconImplBase).
// Without a builder Update returns kErrorGeneral, CheckPhrase -1, Init kSuccess, and the others do nothing.
class Lexicon {
public:
    // The two paths are for large-vocabulary builders.
    explicit Lexicon(LexiconType type, const std::string& resourcePath = {}, const std::string& packageFolder = {});
    explicit Lexicon(std::shared_ptr<LexiconImplBase> impl);

    int Init();
    void Release();
    int Update(LexiconInfo& info);
    void Cancel();
    int CheckPhrase(LexiconInfo& info);
    void MakeReplaceFst();
    void GetUpdatedFst(fst::StdVectorFst*& graph);

private:
    const std::shared_ptr<LexiconImplBase> mImpl;
};

}  // namespace DodazOreduz::Speech::Asr
