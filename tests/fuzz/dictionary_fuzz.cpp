// The pronunciation dictionaries and word tables: a built Chinese or English dictionary (trie, then heap), the word
// lists they are built from (list, then the phones of initials and finals), the instruction dictionary, the pinyin
// tables and the phone table. The first byte picks one.

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "graph/instruction_dict.h"
#include "graph/pinyin_tables.h"
#include "lexicon/chn_dict_maker.h"
#include "lexicon/eng_dict_maker.h"
#include "lexicon/phone_util.h"
#include "lexicon/trie_utils.h"
#include "utils/wakeup_conf.h"

namespace {

using namespace DodazOreduz::Fuzz;
using DodazOreduz::Speech::Utils::TrieUtils;
using DodazOreduz::Wakeup::WakeupConf;

// Words of the sample lists, and some that no dictionary holds.
const std::string kChineseWords[] = {"你", "你好", "小宇", "打开", "\xe4", ""};
// "hello" is given in two cases, so both spellings go through the lookup.
const std::string kEnglishWords[] = {"hello", "HELLO", "call", "a", ""};

// Runs each Chinese lookup on every word and drops the results, since only a crash or a sanitizer
// report matters. "\xe4" is the first byte of a three-byte UTF-8 character without the rest. The
// UTF-16 overload gets a fixed word, the same one in every round.
void SearchChinese(const TrieUtils& trie) {
    for (const std::string& word : kChineseWords) {
        trie.TrieChnWordPySearch(word);
        trie.TrieChnWordPhSearch(word);
        trie.TrieChnWordsPySearch(word);
        trie.TrieChnWordsPhSearch(word);
        trie.TrieChnWordsExist(word);
        trie.TrieChnWordsPhSearch(u"\u4f60\u597d");
    }
}

// The English counterpart, with the two lookups that take an English word.
void SearchEnglish(const TrieUtils& trie) {
    for (const std::string& word : kEnglishWords) {
        trie.TrieEngWordPhSearch(word);
        trie.TrieEngWordExist(word);
    }
}

}  // namespace

// Splits the input after its first byte into two files and gives them to the chosen reader. A
// dictionary is searched only if it opened, so most damaged input ends at the open, and whatever
// passes its checks has to survive the searches too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace DodazOreduz;
    std::string_view input = Text(data, size);
    // Seven choices: 0 to 5 have their own case, and 6 falls to the default.
    const size_t choice = TakeChoice(input, 7);
    const auto parts = Parts(input, 2);
    const std::string first = WriteScratch("first", parts[0]);
    const std::string second = WriteScratch("second", parts[1]);
    // A prefix rather than a folder: the names of the trie and heap files are appended to it.
    const std::string out = Scratch() + "/built";

    // Made anew for each input, so nothing loaded from an earlier one can affect the result.
    TrieUtils trie;
    switch (choice) {
        case 0:
            if (trie.TrieChnOpen(first, second)) {
                SearchChinese(trie);
            }
            break;
        case 1:
            if (trie.TrieEngOpen(first, second)) {
                SearchEnglish(trie);
            }
            break;
        case 2:
            // The order matters: the trie is opened only after a successful build, as files of an
            // earlier build may still lie under the same names.
            if (Asr::ChnDictMaker().BuildG2pDict(first, second, out) &&
                trie.TrieChnOpen(out + WakeupConf::GetChnTrie(), out + WakeupConf::GetChnHeap())) {
                SearchChinese(trie);
            }
            break;
        case 3:
            // The English maker needs only the word list, so the second part goes unused here.
            if (Asr::EngDictMaker().BuildEngG2pDict(first, out) &&
                trie.TrieEngOpen(out + WakeupConf::GetEngTrie(), out + WakeupConf::GetEngHeap())) {
                SearchEnglish(trie);
            }
            break;
        case 4: {
            Speech::Asr::InstructionDict dict;
            Speech::Asr::LoadInstructionDict(first, {"小宇", "你好"}, true, dict);
            break;
        }
        case 5: {
            Speech::Asr::PinyinTables tables;
            // Both tables are read into the same object, and the second read follows even if the
            // first one failed, so it also meets a half-filled state.
            tables.ReadPinyinDict(first);
            tables.ReadPy2phDict(second);
            break;
        }
        default: {
            std::vector<std::string> id2phone;
            Speech::Utils::PhoneUtil::ReadId2Phone(first, id2phone);
            break;
        }
    }
    return 0;
}
