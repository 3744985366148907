#pragma once

#include <set>
#include <string>
#include <vector>

namespace DodazOreduz::Speech::Asr {

// What a grammar file comes down to. Names keep their angle brackets.
struct BnfResult {
    std::vector<std::string> slots;         // In the order of their declaration.
    std::set<std::string> sentenceRules;    // Every sequence of slots that is a sentence: "<verb><name>".
    std::set<std::string> bigrams;          // Every pair of neighbours in those: "<verb> <name>".
    std::vector<std::string> defaultWords;  // Slot, word and id, in file order: "<verb> call 0".
};

// Reads a scene's "config.bnf": one statement a line, without blank lines or comments.
//
//     #BNF+IAT 1.0 UTF-8;
//     !grammar calls;
//     !slot <verb>;
//     !slot <name>;
//     !start <main>;
//     <main>:<verb>|<order>;        the alternatives: slots or sub-rules
//     <order>:<verb>[<name>];       a sub-rule: slots, some of them optional
//     <verb>:call|dial;             default words; with ids: call!id(1)|dial!id(2)
//
// A statement is recognised by the names that occur in it, so they must be declared first. One parser reads one file.
class BnfParser {
public:
    // Leaves `result` as it was on failure.
    bool ParseBnf(const std::string& path, BnfResult& result);

private:
    bool CheckBnfFormat(const std::string& line);
    bool GetSlots(const std::string& line);
    bool CheckMainRuleNameFormat(const std::string& line);
    bool CheckMainRuleFormat(const std::string& line);
    bool CheckSubRuleFormat(const std::string& line);
    bool IsSubRuleMatchSlot(const std::vector<std::string>& elements) const;
    void GetDefaultWords(const std::string& line);
    bool GetSentenceRules();
    void GetBigram();

    std::string mMainRuleName;
    std::vector<std::string> mSubRuleNames;
    std::vector<std::vector<std::string>> mRuleBodies;  // The elements of each sub-rule.
    BnfResult mResult;
};

}  // namespace DodazOreduz::Speech::Asr
