// Makes the sample resource directory. Each kind of resource is one step of Assemble; docs/resources.md describes the
// result.

#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "dodaz_asr/lexicon_info.h"
#include "graph/lexicon.h"
#include "lexicon/chn_dict_maker.h"
#include "lexicon/eng_dict_maker.h"
#include "model_conversion.h"
#include "utils/resource_names.h"
#include "utils/scene_tables.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Tools {
namespace {

namespace fs = std::filesystem;
using namespace Speech::Asr;

// The engine's names carry their own slashes, so paths are joined as texts.
struct Folders {
    std::string data;
    std::string out;
};

void CreateParent(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
}

void Copy(const std::string& from, const std::string& to) {
    CreateParent(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// data/config/ is laid out as the resource directory is.
void AddConfigurations(const Folders& folders) {
    Copy(folders.data + "/config", folders.out);
    Copy(folders.out + ResName::kWakeupConfig, folders.out + ResName::kWakeupConfigUser);
}

void AddModels(const Folders& folders) {
    const std::string source = folders.data + "/model/final.mdl";
    const std::string model = folders.out + ResName::kNnet2Model;
    CreateParent(model);
    ConvertModel(source, model, ModelForm::kHalf);
    ConvertModelWithoutPitch(source, fs::path(model).parent_path() += ResName::kBoundaryModel, ModelForm::kHalf);
}

void Require(bool done, const std::string& what) {
    if (!done) {
        throw std::runtime_error("cannot build " + what);
    }
}

// What the library needs to build graphs, here and on the device.
void AddDictionaries(const Folders& folders) {
    const std::string to = folders.out + ResName::kDictDir;
    for (const fs::path file : {"/lexicon/pinyin2cmu", "/lexicon/pinyin.dict", "/model/phones.txt", "/model/tree"}) {
        Copy(folders.data + file.string(), to / file.filename());
    }
    Require(Asr::ChnDictMaker().BuildG2pDict(folders.data + "/lexicon/chinese_g2p.txt", to + "pinyin2cmu", to),
            "the Chinese dictionary");
    Require(Asr::EngDictMaker().BuildEngG2pDict(folders.data + "/lexicon/english_g2p.txt", to),
            "the English dictionary");
}

void BuildGraphSet(const Folders& folders, int scene, LexiconInfo request) {
    request.mScene = scene;
    request.mLexiconPath = folders.out + ResName::kFstDir;
    request.modelPath = folders.out + ResName::kNnet2Model;
    request.unencryptedTree = true;
    Require(Lexicon(LexiconType::kFstMake).Update(request) == kSuccess, "the graph of scene " + std::to_string(scene));
}

// Each from the config.bnf in the scene's folder.
void AddCommandGraphs(const Folders& folders) {
    LexiconInfo request;
    request.mResPath = folders.out;
    for (const int scene : {kSceneIncomingCall, kSceneCallAnswer}) {
        BuildGraphSet(folders, scene, request);
    }
}

// The default wake word is enrolled once. Every wake-up scene gets that set, under the names that it looks for.
void AddWakeupGraphs(const Folders& folders) {
    LexiconInfo request;
    request.mResPath = folders.out + ResName::kDictDir;
    request.mEnroll = true;
    request.mEnrollWords = {WakeWord::kDefault};
    request.cmdFileName = "instructions.txt";
    request.unencryptedCmd = true;
    BuildGraphSet(folders, kSceneWakeupNormal, request);

    const std::string folder = folders.out + ResName::kFstDir;
    for (const KwsConfRow& scene : kKwsSceneTable) {
        for (const auto file : {&KwsFstFiles::graph, &KwsFstFiles::words, &KwsFstFiles::wordsConfig,
                                &KwsFstFiles::wordToPhone, &KwsFstFiles::addrMap}) {
            const std::string from = folder + kPlainKwsFstFiles.*file;
            if (const std::string to = folder + kKwsFstList[scene.fstListIndex].*file; to != from) {
                Copy(from, to);
            }
        }
    }
}

// The pruner's resource folder is the dictionary folder. The sample has one set of lists for both wake-up types, and
// one of thresholds for all scenes.
void AddPrunerResources(const Folders& folders) {
    using Wakeup::WakeupConf;
    const std::string folder = folders.out + ResName::kDictDir;
    Copy(folders.data + "/lexicon/chinese_g2p.txt", folder + WakeupConf::GetG2PTxt());
    Copy(folder + WakeupConf::GetG2PTxt(), folder + WakeupConf::GetG2PTxtProper());
    Copy(folder + WakeupConf::GetBgWordsList(), folder + WakeupConf::GetBgWordsListProper());
    Copy(folder + WakeupConf::GetWakeupConf(), folder + WakeupConf::GetAllModelConf());

    const std::string model = folders.out + "/mdl/kws1/acoustic.mdl";
    CreateParent(model);
    ConvertModelForPruning(folders.data + "/model/final.mdl", model, ModelForm::kBinary);
}

void Assemble(const Folders& folders) {
    AddConfigurations(folders);
    AddModels(folders);
    AddDictionaries(folders);
    AddCommandGraphs(folders);
    AddWakeupGraphs(folders);
    AddPrunerResources(folders);
}

}  // namespace
}  // namespace DodazOreduz::Tools

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: assemble_resources DATA-DIR OUTPUT-DIR\n";
        return 2;
    }
    try {
        DodazOreduz::Tools::Assemble({argv[1], std::filesystem::absolute(argv[2])});
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "assemble_resources: " << e.what() << '\n';
        return 1;
    }
}
