#pragma once

#include <optional>
#include <string>

#include "graph/bnf_parser.h"
#include "graph/phone_table.h"
#include "graph/vocabulary.h"
#include "graph/word_roles.h"

// The contents of the files that go with a graph.
namespace DodazOreduz::Speech::Asr {

// The id of the first word after "<eps>".
inline constexpr int kTgtWordsStartId = 1;

// "words.txt": an OpenFst symbol table.
std::string FormatWordTable(const Vocabulary& words);

// "w2p.idx", little-endian: an int32 count, as many int32 offsets by word id (-1 for none), then the int16 phone ids
// that they point into. Silence is left out; -1 ends a pronunciation and -2 a word's last.
// Fails if a phone is not in the table.
std::optional<std::string> FormatWordIdPhoneIndex(const Vocabulary& words, const PhoneTable& phones);

// "words.cfg" of a grammar build. Fails without sentence rules, default words or slot words.
std::optional<std::string> FormatCfg(const BnfResult& grammar, const Vocabulary& words, const SlotWordRoles& roles,
                                     const PhoneTable& phones);

// "words.cfg" of a keyword build.
std::string FormatCfgForKws(const KeywordRoles& roles, const PhoneTable& phones);

// "addr_map.txt": sorted lines of a word, a request word that may sound the same, and that request word's slots.
std::string FormatAddrMap(const Vocabulary& words);

}  // namespace DodazOreduz::Speech::Asr
