/*
 * Builds the English pronunciation files from a text list, then checks them by reading them back.
 * ReadEngG2pDict gathers the rewritten pronunciations of each word in mWordProns, and from that
 * map come the heap and a trie giving each word's offset in it. BuildEngG2pDict loads both files
 * from disk again, and CheckWords looks up each word and compares its record with the map.
 * WriteEngG2pDict works without the map and writes such a list as text.
 */
#include "lexicon/eng_dict_maker.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <utility>

#include "lexicon/darray_trie.h"
#include "lexicon/heap_file.h"
#include "lexicon/phonetics.h"
#include "lexicon/text_lines.h"
#include "utils/atomic_file.h"
#include "utils/file_util.h"
#include "utils/log.h"
#include "utils/make_shared.h"
#include "utils/string_util.h"
#include "utils/wakeup_conf.h"

namespace DodazOreduz::Asr {

using namespace Speech::Utils;
using Wakeup::WakeupConf;

namespace {

constexpr char kLogTag[] = "QZT EngDictMaker";
constexpr size_t kMaxLines = 10000;

// Whole phones are compared, so IH is replaced but IH1 is kept. A replacement may be two phones,
// and it is not looked up again.
constexpr std::pair<std::string_view, std::string_view> kReplacements[] = {
    {"V", "W"}, {"IH", "IY"}, {"DH", "S IY"}, {"OY", "UW AO"}, {"TH", "S"}, {"ZH", "X"},
};

// The view points into the table or, if nothing matches, at the caller's own text, so it must not
// outlive that.
std::string_view Replacement(std::string_view phone) {
    for (const auto& [from, to] : kReplacements) {
        if (phone == from) {
            return to;
        }
    }
    return phone;
}

}  // namespace

bool EngDictMaker::BuildEngG2pDict(const std::string& g2pPath, const std::string& outDir) {
    // A list that is too long is used as far as it was read; a missing one fails below, as an empty heap.
    ReadEngG2pDict(g2pPath.c_str());
    const HeapImage image(mWordProns);

    const std::string heapPath = outDir + WakeupConf::GetEngHeap();
    const std::string triePath = outDir + WakeupConf::GetEngTrie();
    if (!WriteFileAtomically(heapPath, image.bytes)) {
        ASR_LOGW("fill key value fail");
        return false;
    }
    const bool trieSaved = SaveOffsetTrie(image, triePath);

    const HeapBytes heap = ReadHeap(heapPath);
    if (!heap.bytes) {
        return false;
    }
    DArrayTrie trie;
    // `trieSaved` is tested first because a trie from an earlier build may still lie at this path
    // and would open normally.
    if (!trieSaved || trie.Open(triePath.c_str()) != 0) {
        ASR_LOGE("open failed");
        return false;
    }
    // The view borrows the bytes that `heap` owns, so `heap` has to live until the check returns.
    return CheckWords(trie, {heap.bytes.get(), heap.size});
}

void EngDictMaker::WriteEngG2pDict(std::ostream& out, const std::vector<std::string>& lines,
                                   const std::vector<std::string>& moreLines) {
    for (const auto* list : {&lines, &moreLines}) {
        // Each line ends with a newline, the last one too, so the two lists cannot run together.
        for (const std::string& line : *list) {
            out << line << '\n';
        }
    }
    out.flush();
}

EngDictMaker::HeapBytes EngDictMaker::ReadHeap(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return {};
    }
    // The file was opened at its end, so the position is its size. A failed tellg gives -1 and is
    // refused along with an empty file.
    const std::streamoff size = file.tellg();
    if (size <= 0) {
        ASR_LOGI("buildEngG2pDict,fileSize err,%{public}d", static_cast<int>(std::max<std::streamoff>(size, 0)));
        return {};
    }
    // A length beyond what the count can hold is passed as its largest value, which the allocation refuses too.
    auto bytes = MakeSharedArrayNoThrow<char>(
        static_cast<int32_t>(std::min<std::streamoff>(size, std::numeric_limits<int32_t>::max())));
    if (!bytes) {
        return {};
    }
    // The stream still stands at the end and must be rewound. A read that comes up short fails
    // too, so part of a heap is never returned.
    if (!file.seekg(0) || !file.read(bytes.get(), size)) {
        ASR_LOGI("buildEngG2pDict,read failed");
        return {};
    }
    return {std::move(bytes), static_cast<size_t>(size)};
}

// True for a lone vowel that ends in a digit, such as AY1. ReadEngG2pDict leaves these out and
// keeps the rest, such as K AY1.
bool EngDictMaker::ValidEngPron(const std::string& pron) {
    const std::vector<std::string> phones = Pieces(pron, " ");
    return phones.size() == 1 && StartsWithEngVowel(phones.front()) && EndsWithDigit(phones.front());
}

std::string EngDictMaker::FixEngPron(const std::string& pron) {
    std::vector<std::string> phones = Pieces(pron, " ");
    // A pronunciation without phones still yields a field, one space long.
    if (phones.empty()) {
        ASR_LOGW("Fix Eng Pron, split fial");
        return " ";
    }
    for (std::string& phone : phones) {
        // The string is built first because the view may point into `phone` itself. Once joined,
        // DH AH0 has become S IY AH0.
        phone = std::string(Replacement(phone));
    }
    return Join(phones, " ");
}

void EngDictMaker::ReadEngG2pDict(const char* path) {
    std::ifstream file(path);
    if (!file) {
        ASR_LOGW("read eng g2p dict, open fail");
        return;
    }
    const bool complete = ForEachLine(file, kMaxLines, [this](const std::string& line) {
        const std::vector<std::string> fields = Pieces(Trimmed(line), "\t");
        if (fields.size() == 2 && !ValidEngPron(fields[1])) {
            // A word on several lines collects its pronunciations in file order, and CheckWords
            // expects them back in that order.
            mWordProns[fields[0]].push_back(FixEngPron(fields[1]));
        }
    });
    if (!complete) {
        ASR_LOGW("Read Eng G2p Dict, line num invalid");
    }
}

bool EngDictMaker::CheckWords(const DArrayTrie& trie, std::string_view heap) const {
    for (const auto& [word, prons] : mWordProns) {
        const auto record = RecordAt(heap, trie.Search(word));
        if (!record) {
            ASR_LOGE("offset error");
            return false;
        }
        // The number of fields, their text and their order must all agree; one differing word
        // fails the build.
        if (FieldsOf(*record) != prons) {
            ASR_LOGI("buildEngG2pDict,check failed");
            return false;
        }
    }
    return true;
}

}  // namespace DodazOreduz::Asr
