#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "graph/bnf_parser.h"
#include "graph/fst_params.h"
#include "graph/instruction_dict.h"
#include "graph/phone_table.h"
#include "graph/pronouncer.h"
#include "graph/vocabulary.h"
#include "graph/word_roles.h"

namespace kaldi {
class ContextDependency;
}

namespace DodazOreduz::Speech::Asr {

// Builds one graph set: HCLG.fst, words.txt, words.cfg, w2p.idx and addr_map.txt.
//
// Set it up (dictionaries; a grammar or an instruction dictionary; tree and model; output folder), add the request's
// words, then call MakeFst once. A failure is a false result and a log line; of the calls before MakeFst, any may
// throw when memory runs out. Calls take turns, except CancelMake, which another thread may make at any time.
class FstMaker {
public:
    FstMaker();

    void SetLanguageType(int languageType);  // A LanguageType.
    void SetParameter(const FstParams& params);

    bool OpenChnG2pDict(const std::string& triePath, const std::string& heapPath);
    bool OpenEngG2pDict(const std::string& triePath, const std::string& heapPath);
    // Destruction closes them too.
    bool CloseChnG2pDict();
    bool CloseEngG2pDict();
    bool ReadPinyinDict(const std::string& path);
    bool ReadPy2phDict(const std::string& path);
    bool ReadWhiteListDict(const std::string& path);
    bool LoadEngG2pModelWfst(const std::string& path);

    bool ParseBnf(const std::string& path);
    // Makes this a keyword build, if the path exists. With `dropContaining`, commands that hold the last enrolled word
    // are left out.
    void SetInstructionDict(const std::string& path, const std::vector<std::string>& enrolledWords,
                            bool dropContaining);

    bool SetTreeModel(const std::string& treePath, const std::string& modelPath, bool treeUnencrypted);
    // The existing folder that receives the five files.
    void SetTempDir(const std::string& path);

    // Skips the words that cannot be pronounced and, in a grammar build, the slots that the grammar lacks.
    // False if there are no slots, or if a cancel or the limit on all words' phones cut the intake short.
    bool AddWords(const SlotWordList& slots);
    // Whether a keyword build would listen for anything: some enrolled word was taken or, if none was offered, the
    // instruction dictionary names a target.
    bool HasWakeWord();
    // The phones of the longest character-by-character reading of `text`; 0 if it has none.
    unsigned GetWordPhoneNum(const std::string& text);

    // A failure leaves what was written so far.
    bool MakeFst(const std::string& phonesPath);
    // Makes AddWords and MakeFst fail at their next check, for good.
    void CancelMake();
    // Appends the model's version record, if it has one, to four files of a graph set.
    bool AddVersion(const std::string& hclgPath, const std::string& wordsPath, const std::string& cfgPath,
                    const std::string& w2pPath);

private:
    // fst_maker_words.cpp. Adding a word gives its id; with an id for each pronunciation, the last of them.
    std::optional<int> AddWord(const std::string& word, const SlotInfo& slot);
    std::optional<int> AddWord(const Utils::SubWords& subWords, const std::string& requestWord, const SlotInfo& slot);
    bool AddWhiteListPieces(const std::string& text, const std::string& requestWord, const SlotInfo& slot);
    std::string CheckWord(const std::string& word, const std::string& slot) const;
    bool AddBnfDefaultWords();
    void AddInstructionDictWords();
    bool MakeWordId();
    Pronouncer MakePronouncer() const;

    // fst_maker_build.cpp
    bool Build(const std::string& phonesPath);
    bool MakeWordIdPhoneIndex(const PhoneTable& phones) const;
    bool MakeGraph(const PhoneTable& phones, const kaldi::ContextDependency& tree) const;
    bool WriteCfg(const PhoneTable& phones) const;
    bool WriteAddrMap() const;
    bool WriteFile(const char* name, const std::string& bytes, const char* openError) const;

    std::mutex mMutex;
    std::atomic<bool> mCancel{false};

    FstParams mFstParams;
    int mLanguageType = kLanguageChinese;
    std::string mTreePath;
    std::string mModelPath;
    bool mTreeUnencrypted = false;
    std::string mTempDir;

    Utils::TrieUtils mTrie;
    Utils::FuzzyProcess mFuzzy;
    PinyinTables mPinyinTables;

    Vocabulary mVocabulary;
    int64_t mAllPrnsNum = 0;  // The phones of all candidates so far, those of refused words too.
    bool mInsertSil = false;  // For the words that are being added.
    bool mWordsOffered = false;
    std::set<std::string> mFilledSlots;  // Those that the request names.

    BnfResult mBnfResult;
    SlotWordRoles mSlotRoles;

    bool mKwsMode = false;
    InstructionDict mInstructions;
    KeywordRoles mKeywordRoles;
};

}  // namespace DodazOreduz::Speech::Asr
