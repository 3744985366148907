// Makes the sample resource directory. Each kind of resource is one step of Assemble; docs/resources.md describes the
// result.

#include <filesystem>
#include <iostream>

#include "model_conversion.h"
#include "utils/resource_names.h"
#include "utils/scene_tables.h"

namespace DodazOreduz::Tools {
namespace {

namespace fs = std::filesystem;
using namespace Speech::Asr;

// The engine's names carry their own slashes, so paths are joined as texts.
struct Folders {
    std::string data;
    std::string graphs;  // Ready-made graph sets, a folder each.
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

void AddModel(const Folders& folders) {
    const std::string model = folders.out + ResName::kNnet2Model;
    CreateParent(model);
    ConvertModel(folders.data + "/model/final.mdl", model, ModelForm::kHalf);
}

void AddCommandGraphs(const Folders& folders) {
    for (const int scene : {kSceneIncomingCall, kSceneCallAnswer}) {
        const std::string from = folders.graphs + SceneFolder(scene);
        const std::string to = folders.out + ResName::kFstDir + SceneFolder(scene);
        for (const char* file :
             {ResName::kGraph, ResName::kWords, ResName::kWordsConfig, ResName::kWordToPhone, ResName::kAddrMap}) {
            Copy(from + file, to + file);
        }
    }
}

// Every wake-up scene gets the same set, under the names that it looks for.
void AddWakeupGraphs(const Folders& folders) {
    const std::string from = folders.graphs + "/wakeup";
    const std::string to = folders.out + ResName::kFstDir;
    for (const KwsConfRow& scene : kKwsSceneTable) {
        const KwsFstFiles& files = kKwsFstList[scene.fstListIndex];
        Copy(from + ResName::kGraph, to + files.graph);
        Copy(from + ResName::kWords, to + files.words);
        Copy(from + ResName::kWordsConfig, to + files.wordsConfig);
        Copy(from + ResName::kWordToPhone, to + files.wordToPhone);
        Copy(from + ResName::kAddrMap, to + files.addrMap);
    }
}

void Assemble(const Folders& folders) {
    AddConfigurations(folders);
    AddModel(folders);
    AddCommandGraphs(folders);
    AddWakeupGraphs(folders);
}

}  // namespace
}  // namespace DodazOreduz::Tools

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: assemble_resources DATA-DIR GRAPHS-DIR OUTPUT-DIR\n";
        return 2;
    }
    try {
        DodazOreduz::Tools::Assemble({argv[1], argv[2], argv[3]});
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "assemble_resources: " << e.what() << '\n';
        return 1;
    }
}
