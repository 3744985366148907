#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "resource/fst_paths.h"
#include "resource/word_phone_indexer.h"

namespace fst {
class SymbolTable;
}
namespace kaldi {
class DecodingGraph;
}

#include "toolkit/search/decoding_graph.h"

namespace DodazOreduz::Speech::Asr {

// A decoding graph with what is needed to make sense of its words.
struct GraphSet {
    std::shared_ptr<const kaldi::DecodingGraph> mHclg;  // Shared, so that a search outlives a reload.
    std::shared_ptr<const fst::SymbolTable> mWordTable;
    std::shared_ptr<WordPhoneIndexer> mWord2Phone;
    std::map<std::string, std::string> mAddrMap;  // From a word to the text that is shown for it.

    // From "words.cfg". The lists are in file order, which is ascending.
    int mVocabStartId = 0;  // The first target word.
    int mVocabSize = 0;     // The number of target words.
    std::vector<int> mTgtWordIds;
    std::vector<int> mConsonantIds;
    std::vector<int> mSilIds;
    std::string mSilIdText;
};

// Reads all five files, or logs why it cannot. The scene decides how "words.cfg" names the range of target words.
std::optional<GraphSet> ReadGraphSet(const FstPaths& paths, int scene);

}  // namespace DodazOreduz::Speech::Asr
