/*
 * Loads the files of a graph set into one GraphSet, or gives nothing. ReadGraphSet first checks
 * that the required files exist, then runs one reader per file, each filling its own fields of the
 * shared set. The first failure stops the chain, and the half-filled set is discarded. The scene
 * matters only to the config, where it decides which keys hold the start and the size of the
 * vocabulary.
 */
#include "resource/graph_set.h"

#include <fst/symbol-table.h>

#include <charconv>
#include <sstream>

#include "dodaz_asr/scene.h"
#include "resource/read_fst_util.h"
#include "resource/text_lines.h"
#include "toolkit/search/decoding_graph.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using Utils::FileUtil;

constexpr char kLogTag[] = "KaldiDecoderResource";
constexpr int kGraphReadErrorCode = 80;

// Blanks before the number and anything after it are passed over: the version record may continue the last line.
std::optional<int> LeadingInt(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" \t+"), text.size()));
    int value = 0;
    // An empty or blank text ends here too, as from_chars finds no digits. Trailing text is no
    // error: "12 v3" gives 12.
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

// A part that is no number is skipped.
void SaveCfgValue(std::string_view list, std::string_view separator, std::vector<int>& values) {
    while (!list.empty()) {
        // Each call takes one field off the front of `list`, which ends the loop. "12,x,7" gives
        // 12 and 7.
        if (const std::optional<int> value = LeadingInt(TakeField(list, separator))) {
            values.push_back(*value);
        }
    }
}

// A key need only begin with its name.
void SaveConfig(std::string_view value, std::string_view key, int scene, GraphSet& set) {
    // The two kinds of scene name the same two values differently. A key of the other kind matches
    // nothing below and is only logged.
    const bool keyword = IsKeywordScene(scene);
    if (Utils::StartsWith(key, keyword ? "start_id" : "tgt_words_start_id")) {
        // A value that is no number gives 0, as if the key were absent.
        set.mVocabStartId = LeadingInt(value).value_or(0);
    } else if (Utils::StartsWith(key, keyword ? "num_word" : "num_tgt_words")) {
        set.mVocabSize = LeadingInt(value).value_or(0);
    } else if (Utils::StartsWith(key, "tgt_words_id")) {
        // The ids are appended, so a repeated key extends the list, whereas a repeated start or
        // size replaces the earlier one.
        SaveCfgValue(value, ",", set.mTgtWordIds);
    } else if (Utils::StartsWith(key, "consonant_id")) {
        SaveCfgValue(value, ",", set.mConsonantIds);
    } else if (Utils::StartsWith(key, "sil_id")) {
        // Kept as written beside the parsed ids: "1:2:3" stays whole and also gives 1, 2 and 3.
        set.mSilIdText = value;
        SaveCfgValue(value, ":", set.mSilIds);
    } else {
        ASR_LOGI("config item is undefined");
    }
}

bool ReadConfig(const std::string& path, int scene, GraphSet& set) {
    const std::optional<std::string> text = FileUtil::ReadFile(path);
    if (!text) {
        ASR_LOGE("cannot read vocab config file");
        return false;
    }
    std::string_view rest = *text;
    for (unsigned number = 1; !rest.empty(); ++number) {
        if (number > kMaxGraphSetLines) {
            ASR_LOGW("config file lines exceed max");
            // Too many lines are no failure: what was read up to the limit counts.
            return true;
        }
        std::string_view line = TakeLine(rest);
        const std::string_view key = TakeField(line, "=");
        // What is left is the text after the first "=". It is empty for a line without one or
        // without a value, and such a line is skipped.
        if (!line.empty()) {
            // Cutting at "=" again drops whatever follows a second one, so "sil_id=1=2" gives 1.
            SaveConfig(TakeField(line, "="), key, scene, set);
        }
    }
    ASR_LOGI("vocab start id is %{public}d, vocab_size is %{public}d", set.mVocabStartId, set.mVocabSize);
    return true;
}

bool ReadAddrMap(const std::string& path, GraphSet& set) {
    const std::optional<std::string> text = FileUtil::ReadFile(path);
    if (!text) {
        ASR_LOGW("addr map file not exist");
        return false;
    }
    std::string_view rest = *text;
    std::vector<std::string> parts;
    for (unsigned number = 1; !rest.empty(); ++number) {
        if (number > kMaxGraphSetLines) {
            ASR_LOGI("addr map lines exceed max");
            break;
        }
        Utils::StringUtil::Split(std::string(TakeLine(rest)), "\t", parts);
        // Lines without a tab are passed over, and columns after the second are ignored.
        if (parts.size() >= 2) {
            set.mAddrMap.emplace(std::move(parts[0]), std::move(parts[1]));
        }
    }
    return true;
}

bool ReadGraph(const std::string& path, GraphSet& set) {
    try {
        // The constructor reads the file and reports failure by throwing, which is turned into a
        // plain false here.
        set.mHclg = std::make_shared<kaldi::DecodingGraph>(path);
        return true;
    } catch (const std::exception&) {
        ASR_LOGE("ReadFstKaldi ERROR %{public}d", kGraphReadErrorCode);
        return false;
    }
}

bool ReadWordTable(const std::string& path, GraphSet& set) {
    // OpenFst would take the empty text of a failed read for an empty table.
    if (const std::string text = ReadFstUtil::ReadFstString(path); !text.empty()) {
        std::istringstream stream(text);
        set.mWordTable.reset(fst::SymbolTable::ReadText(stream, path));
    }
    // Null both when the file gave no text and when ReadText could not parse it.
    if (!set.mWordTable) {
        ASR_LOGE("read symbol table from file failed");
        return false;
    }
    return true;
}

bool ReadWord2Phone(const std::string& path, GraphSet& set) {
    set.mWord2Phone = MakeSharedNoThrow<WordPhoneIndexer>();
    if (!set.mWord2Phone) {
        ASR_LOGE("mWord2Phone new failed");
        return false;
    }
    if (!set.mWord2Phone->Init(path)) {
        ASR_LOGE("mWord2Phone init failed");
        return false;
    }
    return true;
}

// The word-to-phone file is not checked here; ReadWord2Phone leaves it to Init.
bool RequiredFilesExist(const FstPaths& paths) {
    if (!FileUtil::FileExist(paths.hclgPath.c_str())) {
        ASR_LOGE("fst file not exist");
        return false;
    }
    if (!FileUtil::FileExist(paths.wordsPath.c_str())) {
        ASR_LOGE("vocab file not exist");
        return false;
    }
    if (!FileUtil::FileExist(paths.cfgPath.c_str())) {
        ASR_LOGE("vocab config file not exist");
        return false;
    }
    return true;
}

}  // namespace

std::optional<GraphSet> ReadGraphSet(const FstPaths& paths, int scene) {
    GraphSet set;
    // The order counts: the existence checks come before the graph is read. An absent address map
    // is passed over, but one that exists and cannot be read fails the set.
    const bool complete = RequiredFilesExist(paths) && ReadGraph(paths.hclgPath, set) &&
                          ReadWordTable(paths.wordsPath, set) && ReadWord2Phone(paths.w2pPath, set) &&
                          (!FileUtil::FileExist(paths.addrMapPath.c_str()) || ReadAddrMap(paths.addrMapPath, set)) &&
                          ReadConfig(paths.cfgPath, scene, set);
    if (!complete) {
        return std::nullopt;
    }
    return set;
}

}  // namespace DodazOreduz::Speech::Asr
