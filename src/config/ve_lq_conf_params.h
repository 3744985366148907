#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// What one output class of an end-to-end model means. A class without a word never wakes.
struct E2EOutJudge {
    int index = 0;
    std::string word;
    std::string pinyin;
    double threshold = 0.0;
};

struct DecryptConfig {
    bool decrypt_enable_ = false;
    uint32_t decrypt_param_ = 0;
};

// The settings of one model that a network executor runs. Members are named after their configuration keys.
struct VeLqConfParams {
    int E2ENpuComputeType = 0;  // The kind of executor, 0 to 5.
    int E2ENpuInitType = 0;
    int NpuImplementorType = 2;  // The NPU executor's back end.
    bool E2ENpuLoadAsyn = true;
    bool E2ENpuComputeAsyn = false;
    std::string E2ENpuModelName;
    std::string E2ENpuModelId;
    int E2EOutDimension = 2;  // The number of output classes.
    double E2EScoreThres = 0.0;
    std::vector<std::string> inputTensorNames;
    std::vector<std::string> outputTensorNames;
    std::vector<E2EOutJudge> out_judges_;
    int Num = 0;
    uint32_t Dimension = 0;
    double e2e_report_delta_ = 0.0;
    uint32_t ModelType = 0;
    uint32_t LastStateSize = 300;
    uint32_t TfModelType = 0;
    std::string E2ENpuLibraryPath;
    DecryptConfig decrypt_config_;
};

}  // namespace DodazOreduz::Speech::Asr
