#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "config/ve_lq_conf_params.h"

// The settings of the streaming conformer. They are loaded and kept, but no decoder of this library reads them, so
// the positional arrays of the file stay positional here. Members are named after their configuration keys.
namespace DodazOreduz::Speech::Asr {

using WordListMap = std::map<std::string, std::vector<std::string>>;

struct ShortWordsWakeupConfig {
    // Position 0 switches short words on.
    std::tuple<bool, uint32_t, int, int, float, float, float, float, int, int, bool> ShortWordsParams{
        false, 2, 50, 50, 0.5f, 17.5f, 0.5f, 17.0f, 200, 100, false};
    WordListMap ShortWordsMapCfg;
    std::vector<std::string> ShortWordsPartialMatchBlackList;
    std::vector<std::string> ShortWordsTotalMatchBlackList;
    std::vector<float> ShortWordsWakeupThres;
    std::vector<float> ShortWordsEnergyThres;
    std::vector<std::vector<int>> ShortWordsEnergyCalcParams;
    std::vector<std::vector<float>> ShortWordsBlackListWordsThres;
    std::vector<std::vector<float>> ShortWordsBlackListEnergyThres;
    std::vector<std::string> ShortWordsRejudgeSpecificWords;
};

struct StreamConformerConfig {
    using U = uint32_t;

    bool short_words_enable_ = false;  // The host's switch, not the file's.
    std::tuple<U, U, U, U, U, U, U, U, U, U, float, U, U, U, U, bool, int, int, int, U, U, U> ConformerDecoderParms{
        1, 5, 5, 4, 7, 14, 10, 4, 64, 256, 3.0f, 100, 10, 0, 0, false, 75, 2, -4, 2, 2, 3};
    std::vector<uint32_t> ConformerDecoderValues;  // The streaming decoders' own; no configuration key fills it.
    std::vector<uint32_t> InputSizes;
    std::vector<uint32_t> OutputSizes;
    std::vector<uint32_t> CacheSizes;
    WordListMap PrefixSimilarWords;
    std::vector<std::vector<float>> CtcWordsThres;
    std::vector<std::vector<float>> CtcWordsEnergyThres;
    std::vector<int> LongWordsTimeIntervalParams;
    VeLqConfParams nnet_params_;
    std::tuple<float, float, float, float, float, int, int, float, float, float> CtcWfstDecodeParams{
        10.0f, 1.0f, 0.98f, 1.0f, 16.0f, std::numeric_limits<int>::max(), 200, 10.0f, 0.0f, -1.0f};
    std::tuple<U, U, bool> CtcPrefixDecodeParams{10, 5, false};
    std::tuple<float, float, float, U> CtcDynamicThres{0.27f, 0.24f, 0.2f, 20};
    ShortWordsWakeupConfig short_words_wakeup_config_;
    bool conformer_debug_ = false;
};

}  // namespace DodazOreduz::Speech::Asr
