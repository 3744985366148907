#pragma once

#include <string>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// A request to build a decoding graph, or to check a phrase.
struct LexiconInfo {
    static constexpr int kNoUpdateIndex = -1;

    std::string mLexiconPath;  // The folder that receives the graph set.
    std::string mResPath;      // The resource folder.
    std::string mUpdateText;   // The request as JSON, or a word list.

    std::string modelPath;        // The acoustic model whose version record the graph set gets.
    std::string decryptRootPath;  // The folder whose "/decryptfile/" keeps the decrypted instruction file.
    std::string phrase;           // Read and written back by the phrase check.
    std::string cmdFileName;      // The instruction file; joined to `mResPath` as it is.

    std::vector<std::string> mEnrollWords;  // The words or phone strings of an enrolment.
    int mScene = 0;
    int mLongHotwordsThres = 0;
    bool mSupportLongVoice = false;

    // An enrolment: the builder takes `mEnrollWords` instead of `mUpdateText`, and its settings from this record
    // instead of the scene's configuration.
    bool mEnroll = false;
    bool usePackedNames = false;  // The packed names of the wake-up resource files, not the plain ones.
    bool useExtNames = false;
    int languageType = 0;              // A LanguageType.
    bool enrollInsertSilence = false;  // Silence after the target words.
    std::string mReservedText1;
    bool unencryptedCmd = false;
    bool unencryptedTree = false;
    int mUpdateIndex = kNoUpdateIndex;  // Selects a numbered wake-up graph set.
    int contextWidth = 3;               // The phonetic context of the model's decision tree.
    int centralPosition = 1;
    std::string mReservedText2;
    float mReservedThreshold = -1.0f;
};

}  // namespace DodazOreduz::Speech::Asr
