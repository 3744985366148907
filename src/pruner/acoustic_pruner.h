#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pruner/dsp_resource.h"
#include "pruner/job_options.h"
#include "pruner/kws1_model_info.h"
#include "pruner/model_needs.h"
#include "pruner/word_lists.h"

namespace DodazOreduz::Speech::Asr {
class FstMaker;
}

namespace DodazOreduz::Asr {

// Runs pruning jobs, one at a time: it knows the order of the steps and the files, and leaves texts and bytes to the
// functions of this folder.
//
// A job builds the keyword graph twice. The first graph has the background words too and decides which outputs the
// network keeps; the second is built on the pruned model and goes into the resource.
//
// For each job call ResetParams, the setters and Process, in the order below. A failure is a false result and a log
// line; only a lack of memory throws.
class AcousticPruner {
public:
    // Sets the process-wide resource names. With `conf`, the word lists are also encrypted.
    AcousticPruner(bool conf, bool nodesExt);
    // Empties the last work folder.
    ~AcousticPruner();
    AcousticPruner(const AcousticPruner&) = delete;
    AcousticPruner& operator=(const AcousticPruner&) = delete;

    void ResetParams();
    void SetAcousticFeature(const bool (&flags)[kFeatureCount]);
    // Also deletes the resource that an earlier job left in the work folder.
    bool SetResourcePath(const std::string& resPath, const std::string& modelPath, const std::string& workPath);
    void SetWakeupType(bool wakeupType) { mJob.options.wakeupType = wakeupType; }
    bool AddWords(const Words& words);
    bool AddPinyinPhoneList(const std::vector<std::string>& pinyins, const std::vector<std::vector<int32_t>>& phoneIds);
    bool Process(int32_t type, int32_t scene);

    // For good.
    void Cancel() { mCancel = true; }

private:
    // Files and folders of the work folder.
    static constexpr char kCmdList[] = "/cmd_list";
    static constexpr char kUnprunedFstDir[] = "/unpruned_fst";
    static constexpr char kPrunedFstDir[] = "/pruned_fst";
    static constexpr char kGraphText[] = "/HCLG.txt";  // In both of those.
    static constexpr char kPrunedModel[] = "/pruned_acoustic.txt";
    static constexpr char kReorderedModel[] = "/reordered_acoustic.txt";
    static constexpr char kDspResource[] = "/wakeup_dsp_config";

    struct Job {
        JobOptions options;
        std::string resPath;
        std::string modelPath;  // The request's, until there is a text copy.
        Words words;
        std::vector<std::string> pinyins;
        std::vector<std::vector<int32_t>> phoneIds;

        Kws1ModelInfo kws1Info;
        std::vector<std::string> id2Phone;
        Words soloWords;
        ModelNeeds needs;  // Those of the unpruned graph.
        int32_t outputDim = 0;
    };

    // acoustic_pruner.cpp
    bool CheckResourceFile() const;
    bool GenModel();
    bool PruneModel();
    bool GenerateAllModel();
    bool Preprune();
    bool ReadPhoneTable();
    bool GetTxtModelFromBin();
    bool Prune();
    bool ReorderPrunedModel() const;
    bool IsCancelled(const char* message) const;
    std::string GetAcousticFilePath(const std::string& name) const;

    // acoustic_pruner_words.cpp
    void AddSoloWords();
    std::optional<Words> ReadConfWords(const std::string& name, const std::string& key) const;
    std::optional<Words> ReadBgWords(const std::string& listPath) const;
    std::optional<std::string> CheckBgWordsFile() const;
    bool MakeCmdList(bool withBgWords) const;
    bool CreateDict() const;
    bool CreateChnDict() const;
    bool CreateEngDict() const;
    bool ListsAreEncrypted() const { return mEncrypted && !mJob.options.features[kFeaturePlainResources]; }
    std::optional<std::string> DecryptedCopy(const std::string& name, const char* missingMessage) const;

    // acoustic_pruner_graph.cpp
    bool MakeFst(const std::string& modelPath, const std::string& outDir) const;
    bool OpenG2pDict(Speech::Asr::FstMaker& maker) const;
    static bool ConvertFst2Text(const std::string& graphDir);
    bool GetPrunedFstTxt(const std::string& modelPath) const;
    static std::optional<std::string> ReadGraphText(const std::string& graphDir);
    std::optional<ModelNeeds> FindModelNeeds(const IdSet& labels, const std::string& modelPath) const;

    // acoustic_pruner_resource.cpp
    bool MakeDspResource() const;
    bool MakeE2EResource() const;
    std::optional<Kws1Resource> PrepareForWrite() const;
    std::optional<Kws1Tables> GetMdlResource(const std::optional<std::string>& graphText) const;
    std::optional<Thresholds> GetConfigResource() const;
    std::optional<std::vector<TgtInfo>> ReadTargets() const;
    std::optional<std::string> PruneE2E() const;

    const bool mEncrypted;
    bool mCancel = false;
    std::string mWorkPath;  // Outlives its job, until the folder has been emptied.
    Job mJob;
};

}  // namespace DodazOreduz::Asr
