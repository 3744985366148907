/*
 * Builds the paths of a graph set by plain concatenation, without looking at the disk.
 */
#include "resource/fst_paths.h"

#include "utils/resource_names.h"
#include "utils/scene_tables.h"

namespace DodazOreduz::Speech::Asr {

FstPaths FstPaths::InFolder(const std::string& folder) {
    // Filled by position, so the order must match the fields of FstPaths. No separator is added.
    return {folder + ResName::kGraph, folder + ResName::kWords, folder + ResName::kWordsConfig,
            folder + ResName::kWordToPhone, folder + ResName::kAddrMap};
}

FstPaths FstPaths::OfKwsSet(const std::string& prefix, int listIndex) {
    // The index is used as it is and must be a valid row.
    const KwsFstFiles& files = kKwsFstList[listIndex];
    return {prefix + files.graph, prefix + files.words, prefix + files.wordsConfig, prefix + files.wordToPhone,
            prefix + files.addrMap};
}

}  // namespace DodazOreduz::Speech::Asr
