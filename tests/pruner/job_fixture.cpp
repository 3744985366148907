/*
 * Builds small models and resource folders with predictable values, runs the pruner on them, and
 * works out from a graph's text what the resource should hold. The fixture's constructor writes a
 * complete set of inputs, fills in a request that succeeds and creates the pruner. Tests then
 * change the request or overwrite single files before they call Run or Fails, both of which prune
 * with the request as it stands. The network's shape is stated twice, in the model's text and in
 * the JSON that Configure writes, and the two must agree.
 */
#include "job_fixture.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/log_capture.h"
#include "support/test_paths.h"
#include "toolkit/model_support.h"

namespace DodazOreduz::Testing {
namespace {

std::string VectorText(size_t size, const std::function<double(double)>& valueAt) {
    std::ostringstream text;
    // The default of 6 digits would round some of the values: 1 / 1024 is 0.0009765625, which
    // needs 7.
    text.precision(12);
    for (size_t i = 0; i < size; ++i) {
        text << valueAt(i) << ' ';
    }
    return text.str();
}

std::string AffineText(size_t layer, size_t rows, size_t columns) {
    std::string text = "<AffineComponentPreconditionedOnline> <LearningRate> 0.002 <LinearParams>  [";
    for (size_t row = 0; row < rows; ++row) {
        // Row 2 of layer 1 begins 1, 0.001953125, 0.125, so a weight tells its row and layer, and
        // a mixed-up order shows. Columns past the third are 0.
        const std::vector<double> first = {1, row / 1024.0, layer / 8.0};
        text += "\n  " + VectorText(columns, [&](size_t column) { return column < first.size() ? first[column] : 0; });
    }
    return text + "]\n<BiasParams>  [ " + VectorText(rows, [](double row) { return row / 64; }) +
           "]\n<RankIn> 4 <RankOut> 5 </AffineComponentPreconditionedOnline> \n";
}

}  // namespace

std::string NetworkText(size_t bottleneck, const std::vector<size_t>& hiddenInputs, size_t outputs) {
    std::string text = "<Nnet> <NumComponents> 12 <Components> <SpliceComponent> <InputDim> 1 <Context> [ 0 ]\n";
    text += "<FixedAffineComponent> <LinearParams>  [\n  7 ]\n<BiasParams>  [ 7 ]\n</FixedAffineComponent> \n";
    // Each hidden layer has `bottleneck` rows and its own number of columns. With a bottleneck of
    // 3 and inputs of 5 and 6 that makes 3 x 5 and 3 x 6, then `outputs` x 3 for the last layer.
    for (size_t layer = 0; layer < hiddenInputs.size(); ++layer) {
        text += AffineText(layer, bottleneck, hiddenInputs[layer]);
    }
    // The output layer takes the next layer number, so its weights differ from those of the hidden
    // ones. The priors are exponentials so that their logarithms are even steps: output 256 has
    // the logarithm -1.5.
    return text + AffineText(hiddenInputs.size(), outputs, bottleneck) + "<FixedScaleComponent> <Scales>  [ " +
           VectorText(outputs, [](double row) { return row / 512; }) +
           "]\n</FixedScaleComponent> \n<SoftmaxComponent> <Dim> " + std::to_string(outputs) + " <ValueSum>  [ " +
           VectorText(outputs, [](double row) { return row; }) +
           "]\n<DerivSum>  [ ]\n<Count> 0 </SoftmaxComponent> \n</Components> </Nnet>  [ " +
           VectorText(outputs, [](double row) { return std::exp(-1 - row / 512); }) + "]\n";
}

std::string ModelText(size_t bottleneck, const std::vector<size_t>& hiddenInputs) {
    kaldi::TransitionModel transitions;
    kaldi::ReadKaldiObject(DataPath("model/final.mdl"), &transitions);
    // The network gets one output per pdf of the transition model; with another number the two
    // halves would not belong together.
    return kaldi::Testing::Serialize(transitions, false) + NetworkText(bottleneck, hiddenInputs, transitions.NumPdfs());
}

std::string E2EText(const std::vector<int>& firstArray, int continueNum) {
    std::ostringstream text;
    text << "#define CONTINUE_NUM " << continueNum << "\nWAKEUP_THRESHOLD=900\n";
    text << "// length: " << firstArray.size() << ", bits: 10\nshort first[] = {";
    for (const int value : firstArray) {
        text << value << ",";
    }
    text << "};\n";
    // The other arrays announce 11 to 15 bits, so each can be told apart by its bits as well as by
    // its value.
    for (int i = 1; i < 6; ++i) {
        text << "bits: " << 10 + i << " length: 1\n{ " << i << " }\n";
    }
    return text.str();
}

std::vector<int32_t> PhoneIds(const std::string& names) {
    std::map<std::string, int32_t> table;
    std::istringstream lines(ReadFile(DataPath("model/phones.txt")));
    for (std::string name; lines >> name;) {
        lines >> table[name];
    }
    std::vector<int32_t> ids;
    std::istringstream wanted(names);
    for (std::string name; wanted >> name;) {
        // A misspelt phone throws here; operator[] would quietly add it with id 0.
        ids.push_back(table.at(name));
    }
    return ids;
}

std::vector<std::vector<Numbers>> StatesOf(const std::string& graphText) {
    std::vector<std::vector<Numbers>> states;
    std::istringstream lines(graphText);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        size_t state = 0;
        fields >> state;
        // A line with just a final weight still makes its state, with no arcs. A state that is
        // merely the target of an arc is not added.
        states.resize(std::max(states.size(), state + 1));
        // Final lines such as "0 1.5" or "1 inf" do not yield three integers and so add no arc.
        if (Numbers arc(3); fields >> arc[0] >> arc[1] >> arc[2]) {
            float weight = 0;
            fields >> weight;
            // A weight left out of the text stays 0. Otherwise 0.5 becomes 256, and -0.693 becomes
            // floor(-354.9 + 0.5) = -355. The cap covers large weights; nothing limits negative
            // ones here.
            arc.push_back(static_cast<int64_t>(std::min(32767.0, std::floor(weight * 512.0 + 0.5))));
            states[state].push_back(arc);
        }
    }
    return states;
}

Numbers PdfsOf(const std::string& graphText, const std::string& modelPath) {
    kaldi::TransitionModel transitions;
    kaldi::ReadKaldiObject(modelPath, &transitions);
    std::set<int64_t> pdfs;
    for (const auto& arcs : StatesOf(graphText)) {
        for (const Numbers& arc : arcs) {
            // Input 0 is epsilon, which has no transition and so no pdf to look up. The set drops
            // repeats and gives the ascending order.
            if (arc[1] != 0) {
                pdfs.insert(transitions.TransitionIdToPdf(arc[1]));
            }
        }
    }
    return {pdfs.begin(), pdfs.end()};
}

PrunerJob::PrunerJob() {
    mRequest.pruneType = Speech::Utils::kPruneKws1;
    mRequest.sceneIndex = Asr::kModelCodec;
    mRequest.resPath = mDir / "zh/condict";
    mRequest.acousticModelPath = mDir / "model.txt";
    mRequest.workPath = mDir / "work";
    mRequest.words = {"你好，小明!"};
    mRequest.pinyins = {"你(ni3)^好(hao3)^小(xiao3)^明(ming2)"};
    mRequest.phoneIds = {PhoneIds("N_B IY3_I HH_I AW3_I X_I IY3_I AW3_I M_I IY2_I NG2_E")};
    Set({Asr::kFeaturePlainResources});

    // The pruner refuses a work folder that does not exist, so it must be made before the first
    // job.
    std::filesystem::create_directory(mRequest.workPath);
    WriteFile(mRequest.acousticModelPath, ModelText(kBottleneck, kHiddenInputs));
    // This file lies beside the condict folder and not in it, hence the "/../" in tests that reach
    // it by the resource path.
    WriteFile(mDir / "zh/kws1_acousticsModel_03.pb", E2EText({7}));
    for (const std::filesystem::path file : {"lexicon/pinyin2cmu", "model/phones.txt", "model/tree"}) {
        Write("/" + file.filename().string(), ReadFile(DataPath(file)));
    }
    Write("/g2p.txt", "中\tzhong1\n国\tguo2\n大\tda4\n");
    Write("/bg_words_list", "中国\n\n大\n");
    Write("/wakeup_config", "<beam>\t10\n");
    Write("/allmodel_wakeup_config", "<beam>\t12\n");
    Configure("");
    // Without Create a job fails at once, as it does after Release.
    mPruner.Create(false, false);
}

void PrunerJob::Set(std::initializer_list<size_t> features) {
    for (const size_t feature : features) {
        // Features are only ever switched on here; a test that wants one off clears it in the
        // request itself.
        mRequest.acousticFeature[feature] = true;
    }
}

void PrunerJob::UseEnglish() {
    Set({Asr::kFeatureEnglish});
    mRequest.words = {"hey robot"};
    mRequest.pinyins = {"unused"};
    mRequest.phoneIds = {PhoneIds("HH_B EY_I R_I OW_I B_I AA_I T_E")};
    // COMMON may exist already, even as a link to another folder. It is then kept, and the renames
    // below go through it. They move the files, so a second call would throw.
    std::filesystem::create_directory(mDir / "COMMON");
    for (const std::string name : {"/phones.txt", "/tree"}) {
        std::filesystem::rename(mRequest.resPath + name, mDir / "COMMON" + name);
    }
    Write("/proper_g2p.txt", "hey\tHH EY\nrobot\tR OW B AA T\ndoor\tD AO R\n");
    Write("/bg_words_list", "door\n");
}

void PrunerJob::Configure(const std::string& members) const {
    // These numbers repeat kBottleneck and kHiddenInputs and must change with them.
    const std::string shape = R"({"layerNum": 4, "bottleNode": 3, "layersNodeNum": [5, 6, 1]})";
    // The whole file is replaced, so Configure("") takes back the members of an earlier call. The
    // comma is written just when members follow, as JSON allows none at the end.
    Write("/kws1_domainDict_27.dat",
          R"({"lpModel": )" + shape + R"(, "normalModel": )" + shape + (members.empty() ? "" : ", ") + members + "}");
}

std::string PrunerJob::Run() {
    // The capture starts before the job so that the exception can show what the job logged.
    const LogCapture log;
    if (!mPruner.Prune(mRequest)) {
        throw std::runtime_error("the job failed: " + testing::PrintToString(log.Lines()));
    }
    return ReadFile(Work("wakeup_dsp_config"));
}

testing::AssertionResult PrunerJob::Fails(const std::string& logged) {
    const LogCapture log;
    // A failed job must also have removed the resource of an earlier one, so a test can plant a
    // file under that name first. Tests where something must remain there call Prune directly.
    if (mPruner.Prune(mRequest) || std::filesystem::exists(Work("wakeup_dsp_config"))) {
        return testing::AssertionFailure() << "the job succeeded or left a resource";
    }
    if (!log.Contains(logged)) {
        return testing::AssertionFailure() << "the job failed otherwise: " << testing::PrintToString(log.Lines());
    }
    return testing::AssertionSuccess();
}

}  // namespace DodazOreduz::Testing
