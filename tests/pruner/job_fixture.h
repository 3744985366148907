#pragma once

#include <gmock/gmock.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "dodaz_asr/acoustic_pruner_wrapper.h"
#include "dsp_file.h"
#include "support/files.h"

namespace DodazOreduz::Testing {

// The text of a network with the sample model's components. Row r of layer l has the weights 1, r / 1024, l / 8, 0, ...
// and the bias r / 64; output r has the scale r / 512 and the prior e^-(1 + r / 512). Layers count from 0.
std::string NetworkText(size_t bottleneck, const std::vector<size_t>& hiddenInputs, size_t outputs);

// That network behind the sample's transition model, so that it fits the sample's tree.
std::string ModelText(size_t bottleneck, const std::vector<size_t>& hiddenInputs);

// Six arrays; the first has these values, and array i of the others the one value i.
std::string E2EText(const std::vector<int>& firstArray, int continueNum = 3);

// The sample's ids of phones such as "N_B IY3_E".
std::vector<int32_t> PhoneIds(const std::string& names);

// The states of a graph text, as DspFile has them.
std::vector<std::vector<Numbers>> StatesOf(const std::string& graphText);

// The pdfs, ascending, that the graph text uses of the model.
Numbers PdfsOf(const std::string& graphText, const std::string& modelPath);

// A pruner, small plain resources, and a request of type 0 for 你好小明 in scene 3.
class PrunerJob : public testing::Test {
protected:
    PrunerJob();

    void Set(std::initializer_list<size_t> features);
    void UseEnglish();
    // Writes a file of the resource folder.
    void Write(const std::string& name, const std::string& text) const { WriteFile(mRequest.resPath + name, text); }
    // The model's JSON file, with more members.
    void Configure(const std::string& members) const;

    // The resource; throws if the job fails.
    std::string Run();
    DspFile RunAndParse(int blocks) { return ParseDspFile(Run(), {blocks, kBottleneck, kHiddenInputs}); }
    // Whether the job fails with that in its log, and leaves no resource.
    testing::AssertionResult Fails(const std::string& logged);

    std::string Work(const std::string& name) const { return mRequest.workPath + "/" + name; }

    static constexpr size_t kBottleneck = 3;
    const std::vector<size_t> kHiddenInputs = {5, 6};

    TempDir mDir;
    Asr::AcWrapperInfo mRequest;
    Asr::AcousticPrunerWrapper mPruner;
};

}  // namespace DodazOreduz::Testing
