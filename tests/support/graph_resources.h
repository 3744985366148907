#pragma once

#include <string>
#include <vector>

#include "dodaz_asr/lexicon_info.h"
#include "support/files.h"

// Resources for graph builds, made from the sample's model and word lists. Everything here throws when it fails.
namespace DodazOreduz::Testing {

// Puts into `folder`, under their plain names, all that a build reads besides its grammar or instruction list: both
// dictionaries, "pinyin2cmu", "pinyin.dict", "phones.txt", the unencrypted "tree" and an empty "whitelist".
void WriteGraphDictionaries(const std::string& folder);

// A tree for the sample model whose window is a phone and the one before it.
void WriteBiphoneTree(const std::string& path);

// Encrypts a file in place with the key that the environment holds.
void EncryptFile(const std::string& path);

// A temporary resource folder with those dictionaries, and requests that build from it into a lexicon folder.
class GraphResources {
public:
    GraphResources();

    // Both end in a slash.
    std::string DictDir() const { return mDir / "res/condict/"; }
    std::string LexiconDir() const { return mDir / "lexicon/"; }

    // Makes `bnf` the grammar of the incoming-call scene. `flags` are the "FstMakerParams" that are true.
    Speech::Asr::LexiconInfo GrammarRequest(const std::string& bnf, const std::string& lexiconJson = {},
                                            const std::vector<std::string>& flags = {}) const;
    // Where that request's graph set goes; ends in a slash.
    std::string GrammarOutDir() const { return LexiconDir() + "incomingcall/"; }

    // Makes `instructions` the instruction list, and enrols the words for the normal wake-up scene.
    Speech::Asr::LexiconInfo EnrollRequest(const std::vector<std::string>& words,
                                           const std::string& instructions = {}) const;

private:
    Speech::Asr::LexiconInfo Request() const;

    TempDir mDir;
};

}  // namespace DodazOreduz::Testing
