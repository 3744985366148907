#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pruner/fst_table.h"
#include "pruner/job_options.h"
#include "pruner/kws1_model_info.h"
#include "pruner/layer_extraction.h"
#include "pruner/targets.h"
#include "pruner/thresholds.h"

namespace DodazOreduz::Asr {

// What a job has gathered for the DSP, all within the limits that its parsers check.
struct Kws1Resource {
    Kws1Tables model;
    Thresholds thresholds;
    std::vector<TgtInfo> targets;
    FstTable fst;
};

// The bytes of "wakeup_dsp_config"; docs/resources.md has the layout. `e2eBlock` is empty or comes from PackE2EModel.
// Fails if the part before that block exceeds the DSP's memory.
std::optional<std::string> FormatDspResource(const Kws1Resource& resource, const Kws1ModelInfo& info,
                                             const JobOptions& options, std::string_view e2eBlock);

}  // namespace DodazOreduz::Asr
