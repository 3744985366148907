#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/darray_trie.h"

namespace DodazOreduz::Asr {

// Builds an English pronunciation dictionary for TrieUtils. One builder serves one build.
class EngDictMaker {
public:
    // Reads a word list (word, TAB, phones), writes the heap and the trie into `outDir`, under the names that
    // WakeupConf gives, and checks them by reading them back.
    bool BuildEngG2pDict(const std::string& g2pPath, const std::string& outDir);

    // Writes a word list: `lines`, then `moreLines`.
    static void WriteEngG2pDict(std::ostream& out, const std::vector<std::string>& lines,
                                const std::vector<std::string>& moreLines);

    // True for the pronunciations that are left out: a lone stressed vowel.
    static bool ValidEngPron(const std::string& pron);

    // Replaces the phones that the acoustic model lacks.
    static std::string FixEngPron(const std::string& pron);

    // A heap file read back whole, in an array of exactly its length.
    struct HeapBytes {
        std::shared_ptr<char> bytes;  // null if the file is empty, too large to hold or cannot be read
        size_t size = 0;
    };

    // Opening the file fails without a line of its own.
    static HeapBytes ReadHeap(const std::string& path);

private:
    void ReadEngG2pDict(const char* path);
    bool CheckWords(const Speech::Utils::DArrayTrie& trie, std::string_view heap) const;

    std::map<std::string, std::vector<std::string>> mWordProns;
};

}  // namespace DodazOreduz::Asr
