// Usage: reference_verdicts LABELS DIR
//
// For each row of LABELS (clip, graph set, expected word; with a header) prints the clip, the graph set and the word
// that the sample's rule accepts: the first chunk whose partial best path the set's post-processor takes under the
// default settings, with the search set up as for the sample's expected paths. Empty if no chunk is accepted.

#include <json/value.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "dodaz_asr/scene.h"
#include "postprocess/post_processor_factory.h"
#include "postprocess/step_fixture.h"
#include "toolkit/sample_decoder.h"

namespace {

using namespace DodazOreduz::Speech::Asr;
namespace Sample = kaldi::Testing;

int SceneOf(const std::string& graph) {
    return graph == "incomingcall" ? kSceneIncomingCall : graph == "tavix" ? kSceneCallAnswer : kSceneWakeupNormal;
}

std::shared_ptr<KaldiDecoderResource> LoadSampleSet(const std::string& graph) {
    auto resource = Test::MakeBareResource(SceneOf(graph));
    const std::string dir = DodazOreduz::Testing::TestDataPath("sample/graphs/" + graph);
    if (!resource->LoadFst(
            {dir + "/HCLG.fst", dir + "/words.txt", dir + "/words.cfg", dir + "/w2p.idx", dir + "/addr_map.txt"})) {
        throw std::runtime_error("cannot load the graph set " + graph);
    }
    return resource;
}

// The word of a run that has this one step.
std::string Judge(const std::shared_ptr<KaldiDecoderResource>& resource, const kaldi::Lattice& path) {
    const auto processor = PostProcessorFactory::CreatePostProcessor(resource->mScene);
    processor->InitProcessor(resource, std::make_shared<LocalAsrEngineParams>());
    PostProcessInfo info;
    info.bestPath = &path;
    std::string out;
    processor->PostProcess(info, out);
    info.isResult = true;
    processor->PostProcess(info, out);
    const Json::Value result = Test::ParseJson(out);
    return (result["result_type"] == "raw" ? result["result"][0] : result)["word"].asString();
}

std::string FirstAccepted(const std::shared_ptr<KaldiDecoderResource>& resource, const std::string& wav) {
    Sample::SampleDecoder search(*resource->mHclg);
    std::string word;
    Sample::Feed(Sample::ReadAudio(wav), &search.features, [&] {
        if (word.empty()) {
            search.decoder.AdvanceDecoding();
            search.decoder.GetBestPath(false, &search.path, &search.secondPath);
            word = Judge(resource, search.path);
        }
    });
    return word;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: reference_verdicts LABELS DIR\n";
        return 2;
    }
    std::ifstream labels(argv[1]);
    if (!labels) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    std::map<std::string, std::shared_ptr<KaldiDecoderResource>> sets;
    std::string line;
    std::getline(labels, line);
    while (std::getline(labels, line)) {
        std::istringstream fields(line);
        std::string clip;
        std::string graph;
        std::getline(fields, clip, '\t');
        std::getline(fields, graph, '\t');
        auto& set = sets[graph];
        if (!set) {
            set = LoadSampleSet(graph);
        }
        std::cout << clip << '\t' << graph << '\t' << FirstAccepted(set, std::string(argv[2]) + "/" + clip) << '\n';
    }
    return 0;
}
