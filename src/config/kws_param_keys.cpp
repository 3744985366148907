/*
 * Turns a wake-up scene or an update index into a row of a constant table and reads a graph set's
 * position or a section name from it. The scene is tested before the update index, so an unknown
 * scene gets the fallback whatever the index is. For a known scene with an unknown index the two
 * update look-ups differ: the graph set falls back to the scene's own, while the section name does
 * not.
 */
#include "config/kws_param_keys.h"

#include <iterator>

#include "utils/log.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "AsrConstants";

template <size_t N>
constexpr bool NamesOnlyKnownGraphSets(const KwsConfRow (&table)[N]) {
    for (const KwsConfRow& row : table) {
        // The cast turns a negative position into a huge one, so a single comparison rejects both
        // ends.
        if (static_cast<size_t>(row.fstListIndex) >= std::size(kKwsFstList)) {
            return false;
        }
    }
    return true;
}

// A row that points past the graph sets stops the build, so the look-ups can return positions
// without a test.
static_assert(NamesOnlyKnownGraphSets(kKwsSceneTable) && NamesOnlyKnownGraphSets(kKwsUpdateTable));

// Row 0 belongs to the first scene, so scene 409 needs row 409 - 401 = 8.
bool HasSceneRow(int scene) {
    return scene >= kSceneWakeupNormal && scene - kSceneWakeupNormal < static_cast<int>(std::size(kKwsSceneTable));
}

std::string SectionOf(const KwsConfRow& row, Nnet2ConfIndex column) {
    return static_cast<size_t>(column) < row.sections.size() ? row.sections[column] : "";
}

}  // namespace

bool IsValidUpdateIndex(int updateIndex) {
    return updateIndex >= 0 && updateIndex < static_cast<int>(std::size(kKwsUpdateTable));
}

int GetKwsFstListIdx(int scene) {
    if (!HasSceneRow(scene)) {
        ASR_LOGW("get kws fst listidx, invalid:%{public}d", scene);
        return 0;
    }
    return kKwsSceneTable[scene - kSceneWakeupNormal].fstListIndex;
}

int UpdateKwsFstListIdx(int scene, int updateIndex) {
    if (!HasSceneRow(scene)) {
        ASR_LOGW("update kws fst listidx, invalid:%{public}d", scene);
        return 0;
    }
    if (!IsValidUpdateIndex(updateIndex)) {
        ASR_LOGW("update index is invalid:%{public}d", updateIndex);
        return GetKwsFstListIdx(scene);
    }
    return kKwsUpdateTable[updateIndex].fstListIndex;
}

std::string GetNnet2ParamKey(int scene, Nnet2ConfIndex column) {
    if (!HasSceneRow(scene)) {
        ASR_LOGI("get nnet2 param key, scenario:%{public}d", scene);
        return "";
    }
    return SectionOf(kKwsSceneTable[scene - kSceneWakeupNormal], column);
}

std::string UpdateNnet2ParamKey(int scene, int updateIndex, Nnet2ConfIndex column) {
    if (!HasSceneRow(scene)) {
        ASR_LOGI("update nnet2 param key, scene:%{public}d", scene);
        return "";
    }
    return IsValidUpdateIndex(updateIndex) ? SectionOf(kKwsUpdateTable[updateIndex], column) : "";
}

}  // namespace DodazOreduz::Speech::Asr
