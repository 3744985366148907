/*
 * Checks the grammar parser through files: Parse writes a text to config.bnf in a temporary
 * folder, runs the parser on it and hands back its verdict and result. Accepted texts are compared
 * with the expected slots, sentences, bigrams and default words, refused ones with the logged
 * message. Rules are tried after kHead, which declares the slots that they use.
 */
#include "graph/bnf_parser.h"

#include <gmock/gmock.h>

#include "support/files.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

const std::string kHead = "#BNF+IAT 1.0 UTF-8;\n!grammar g;\n!slot <a>;\n!slot <b>;\n!slot <c>;\n!start <main>;\n";

bool Parse(const std::string& text, BnfResult& result) {
    const Testing::TempDir dir;
    Testing::WriteFile(dir / "config.bnf", text);
    return BnfParser().ParseBnf(dir / "config.bnf", result);
}

std::string Repeat(const std::string& text, int count) {
    std::string all;
    while (count-- > 0) {
        all += text;
    }
    return all;
}

TEST(BnfParser, ExpandsOptionalSlotsIntoSentencesAndBigrams) {
    // Each optional slot is either in or out, so two of them make four sentences; <c> from the
    // main rule is the fifth. The bigrams are the distinct neighbours in these. The second body
    // shows that spaces inside a rule change nothing.
    for (const char* body : {"<a>[<b>][<c>]<a>", " <a> [<b>]  [<c>] <a>"}) {
        BnfResult result;
        ASSERT_TRUE(Parse(kHead + "<main>:<rule>|<c>;\n<rule>:" + body + "; ignored\n<c>:one|two;\n<a>:x\n", result));
        EXPECT_THAT(result.slots, ElementsAre("<a>", "<b>", "<c>"));
        EXPECT_THAT(result.sentenceRules, ElementsAre("<a><a>", "<a><b><a>", "<a><b><c><a>", "<a><c><a>", "<c>"));
        EXPECT_THAT(result.bigrams, ElementsAre("<a> <a>", "<a> <b>", "<a> <c>", "<b> <a>", "<b> <c>", "<c> <a>"));
        EXPECT_THAT(result.defaultWords, ElementsAre("<c> one 0", "<c> two 0", "<a> x 0"));
    }
}

TEST(BnfParser, ReadsIdsOnlyWhereTheLineHasTheIdForm) {
    BnfResult result;
    ASSERT_TRUE(
        Parse(kHead + "<main>:<a>;\n<a>:video|audio;\n<b>:yes!id(7)|bad|worse!id|no!id(8);\n<c>:x:y;\n", result));
    // In a line that uses ids, words without a complete one are dropped: bad and worse!id go, 7
    // and 8 stay. In a line without ids each word gets 0.
    EXPECT_THAT(result.defaultWords, ElementsAre("<a> video 0", "<a> audio 0", "<b> yes 7", "<b> no 8"));
}

TEST(BnfParser, AcceptsFilesAtItsLimits) {
    BnfResult result;
    EXPECT_TRUE(Parse(Repeat("!grammar g;\n", 512), result));
    EXPECT_TRUE(Parse("!slot <" + std::string(126, 'x') + ">;", result));
    EXPECT_TRUE(Parse("", result));
    // The result is reused, so the slot from the parse before must be gone.
    EXPECT_THAT(result.slots, IsEmpty());
}

TEST(BnfParser, RefusesABadFileAndKeepsTheResult) {
    const std::string rule = kHead + "<main>:<rule>;\n<rule>:";
    // Limits are probed one past the accepted value, as with 513 lines. The last rule has 64
    // optional slots, which stand for 2^64 combinations, so it must be refused before they are all
    // expanded.
    const std::pair<std::string, const char*> cases[] = {
        {Repeat("!grammar g;\n", 513), "bnf file line is too big"},
        {"#BNF+IAT 1.0 utf-8;", "The coding format is utf-8, not correct"},
        {"#BNF+IAT 1.0 UTF-8 more;", "The version_coding tmp size is not correct"},
        {"!grammar;", "The grammar_name tmp size is not correct"},
        {"!slot <" + std::string(127, 'x') + ">;", "The name format length is 129"},
        {"!slot <>;", "The name format length is 2"},
        {"!slot <a_b>;", "The string name should be letters"},
        {"!start main;", "The start_format is not correct"},
        {"\n" + kHead, "split error"},
        {kHead + "\n", "bnf format other error"},
        {kHead + "<main>:<a> | <b>;", "The main_rule_format is not correct"},
        {rule + "<a><rule>;", "SubRule do not match slots in bnf"},
        {rule + "[<a><b>;", "The format should be [ ]"},
        {rule + "<a>:<b>;", "The sub_rule tmp size is not correct"},
        {rule + Repeat("[<a>][<b>]", 32), "too many sentence rules"},
    };
    for (const auto& [text, message] : cases) {
        const Testing::LogCapture log;
        BnfResult result{{"kept"}, {}, {}, {}};
        EXPECT_FALSE(Parse(text, result)) << message;
        EXPECT_TRUE(log.Contains(message)) << message;
        EXPECT_THAT(result.slots, ElementsAre("kept"));
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
