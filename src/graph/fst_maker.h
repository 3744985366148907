#pragma once

#include <string>
#include <vector>

#include "graph/fst_params.h"

namespace DodazOreduz::Speech::Asr {

// Builds one graph set: HCLG.fst, words.txt, words.cfg, w2p.idx and addr_map.txt.
//
// Set it up (dictionaries; a grammar or an instruction dictionary; tree and model; output folder), add the request's
// words, then call MakeFst once. A failure is a false result and a log line. Only CancelMake is for other threads.
class FstMaker {
public:
    FstMaker();
    ~FstMaker();

    void SetLanguageType(int languageType);  // 0 Chinese, 1 English.
    void SetParameter(const FstParams& params);

    bool OpenChnG2pDict(const std::string& triePath, const std::string& heapPath);
    bool OpenEngG2pDict(const std::string& triePath, const std::string& heapPath);
    bool CloseChnG2pDict();
    bool CloseEngG2pDict();
    bool ReadPinyinDict(const std::string& path);
    bool ReadPy2phDict(const std::string& path);
    bool ReadWhiteListDict(const std::string& path);
    bool LoadEngG2pModelWfst(const std::string& path);

    bool ParseBnf(const std::string& path);
    // Makes this a keyword build. With `dropContaining`, commands that hold the last enrolled word are left out.
    void SetInstructionDict(const std::string& path, const std::vector<std::string>& enrolledWords,
                            bool dropContaining);

    bool SetTreeModel(const std::string& treePath, const std::string& modelPath, bool treeUnencrypted);
    // The existing folder that receives the five files.
    void SetTempDir(const std::string& path);

    // Words that cannot be pronounced are skipped.
    bool AddWords(const SlotWordList& slots);
    // The phones of the longest character-by-character reading of `text`; 0 if it has none.
    unsigned GetWordPhoneNum(const std::string& text);

    bool MakeFst(const std::string& phonesPath);
    // Makes AddWords and MakeFst fail at their next check, for good.
    void CancelMake();
    // Appends the model's version record to four files of a graph set.
    bool AddVersion(const std::string& hclgPath, const std::string& wordsPath, const std::string& cfgPath,
                    const std::string& w2pPath);
};

}  // namespace DodazOreduz::Speech::Asr
