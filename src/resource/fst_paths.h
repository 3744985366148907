#pragma once

#include <string>

namespace DodazOreduz::Speech::Asr {

// The five files of a graph set.
struct FstPaths {
    std::string hclgPath;     // HCLG.fst
    std::string wordsPath;    // words.txt
    std::string cfgPath;      // words.cfg
    std::string w2pPath;      // w2p.idx
    std::string addrMapPath;  // addr_map.txt, which a set may lack

    // Under those names.
    static FstPaths InFolder(const std::string& folder);
    // Under the names in one row of kKwsFstList, joined to `prefix` as they are.
    static FstPaths OfKwsSet(const std::string& prefix, int listIndex);
};

}  // namespace DodazOreduz::Speech::Asr
