/*
 * Prepares the dictionaries, phone trees and requests that tests of graph building start from. The
 * constructor fills the dictionary folder and makes the lexicon folder. Request gives the common
 * part of a LexiconInfo, and GrammarRequest and EnrollRequest add to it what their scene needs and
 * write the files it names. A request carries paths and not contents, so the files must still be
 * there when it is used.
 */
#include "support/graph_resources.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "dodaz_asr/crypt.h"
#include "dodaz_asr/scene.h"
#include "lexicon/chn_dict_maker.h"
#include "lexicon/eng_dict_maker.h"
#include "support/test_paths.h"
#include "toolkit/hmm/context_dependency.h"
#include "toolkit/io/file_io.h"

namespace DodazOreduz::Testing {

using Speech::Asr::LexiconInfo;

void WriteGraphDictionaries(const std::string& folder) {
    WriteFile(folder + "/whitelist", "");
    for (const std::filesystem::path file :
         {"lexicon/pinyin2cmu", "lexicon/pinyin.dict", "model/phones.txt", "model/tree"}) {
        WriteFile(folder / file.filename(), ReadFile(DataPath(file)));
    }
    // The Chinese builder is handed the copied pinyin2cmu, so the copying has to come first.
    if (!Asr::ChnDictMaker().BuildG2pDict(DataPath("lexicon/chinese_g2p.txt"), folder + "/pinyin2cmu", folder) ||
        !Asr::EngDictMaker().BuildEngG2pDict(DataPath("lexicon/english_g2p.txt"), folder)) {
        throw std::runtime_error("cannot build the dictionaries in " + folder);
    }
}

// Each phone gets the pdfs that the sample's tree gives it between silences, and others after phone 0.
void WriteBiphoneTree(const std::string& path) {
    constexpr int kPhones = 497;
    constexpr int kMaxPdfClasses = 5;
    constexpr int kSilence = 1;
    kaldi::ContextDependency triphones;
    kaldi::ReadKaldiObject(DataPath("model/tree"), &triphones);

    std::stringstream text;
    // The header says a context of 2 phones with the central one at position 1, which leaves just
    // the left neighbour. The split then asks whether that neighbour is phone 0.
    text << "ContextDependency 2 1 ToPdf SE 0 [ 0 ] { ";
    // The order is fixed by the split: the first branch is taken for phone 0, the second for any
    // other left phone. That second one is worked out after silence and so stands for all of them.
    for (const int left : {0, kSilence}) {
        text << "TE 1 " << kPhones << " ( ";
        for (int phone = 0; phone < kPhones; ++phone) {
            // The key -1 stands for the pdf class in a Kaldi event map, where 0 and 1 are
            // positions in the context.
            text << "TE -1 " << kMaxPdfClasses << " ( ";
            for (int pdfClass = 0, pdf = 0; pdfClass < kMaxPdfClasses; ++pdfClass) {
                // Compute returns false where the tree has no pdf for the class. Writing NULL
                // keeps the slot, as the table finds its entries by position.
                text << (triphones.Compute({left, phone, kSilence}, pdfClass, &pdf) ? "CE " + std::to_string(pdf) + " "
                                                                                    : "NULL ");
            }
            text << ") ";
        }
        text << ") ";
    }
    text << "} EndContextDependency ";

    kaldi::ContextDependency biphones;
    biphones.Read(text, false);
    std::ostringstream bytes;
    // Writes the marker by which Kaldi tells a binary file from a text one; Write alone does not
    // add it.
    kaldi::InitKaldiOutputStream(bytes, true);
    biphones.Write(bytes, true);
    WriteFile(path, bytes.str());
}

void EncryptFile(const std::string& path) {
    // Goes through a second file, so that the input is not overwritten while it is read, and the
    // rename then puts the result under the old name.
    const std::string encrypted = path + ".encrypted";
    Speech::Utils::Crypt().Encrypt(path, encrypted);
    std::filesystem::rename(encrypted, path);
}

GraphResources::GraphResources() {
    WriteGraphDictionaries(DictDir());
    std::filesystem::create_directory(LexiconDir());
}

LexiconInfo GraphResources::Request() const {
    LexiconInfo info;
    info.mLexiconPath = LexiconDir();
    info.modelPath = DataPath("model/final.mdl");
    // The sample tree is stored unencrypted, as WriteBiphoneTree shows by reading it directly, and
    // it is copied unchanged.
    info.unencryptedTree = true;
    return info;
}

LexiconInfo GraphResources::GrammarRequest(const std::string& bnf, const std::string& lexiconJson,
                                           const std::vector<std::string>& flags) const {
    std::string members;
    for (const std::string& flag : flags) {
        // The flags a and b become "a": "true", "b": "true", with strings for values and no comma
        // before the first. Without flags the object stays empty.
        members += (members.empty() ? "\"" : ", \"") + flag + "\": \"true\"";
    }
    // The folder has to fit the resource path and the scene set below, as the files of this scene
    // lie under fst/incomingcall.
    WriteFile(mDir / "res/fst/incomingcall/config.json",
              R"({"AsrEngineParams": {"FstMakerParams": {)" + members + "}}}");
    WriteFile(mDir / "res/fst/incomingcall/config.bnf", bnf);

    LexiconInfo info = Request();
    info.mResPath = mDir / "res";
    info.mScene = Speech::Asr::kSceneIncomingCall;
    info.mUpdateText = lexiconJson;
    return info;
}

LexiconInfo GraphResources::EnrollRequest(const std::vector<std::string>& words,
                                          const std::string& instructions) const {
    LexiconInfo info = Request();
    info.mResPath = DictDir();
    info.mScene = Speech::Asr::kSceneWakeupNormal;
    info.mEnroll = true;
    info.mEnrollWords = words;
    info.cmdFileName = "instructions.txt";
    info.unencryptedCmd = true;
    info.decryptRootPath = mDir.Path();
    // The two parts are joined without a slash, so DictDir() has to end in one for the file to
    // land inside the folder.
    WriteFile(info.mResPath + info.cmdFileName, instructions);
    return info;
}

}  // namespace DodazOreduz::Testing
