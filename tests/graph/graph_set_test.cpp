// What a build writes.

#include <gmock/gmock.h>

#include <cmath>
#include <locale>

#include "graph/fst_maker.h"
#include "graph/fst_utils.h"
#include "graph/grammar_fst.h"
#include "graph/graph_set_files.h"
#include "graph/lexicon.h"
#include "lexicon/text_lines.h"
#include "support/graph_resources.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "toolkit/graph_support.h"
#include "toolkit/hmm/context_dependency.h"
#include "toolkit/hmm/transition_model.h"
#include "toolkit/io/file_io.h"
#include "utils/scope_guard.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using kaldi::Testing::ReadGraph;
using testing::ElementsAre;
using testing::IsSupersetOf;
using Testing::ReadFile;
using Testing::WriteFile;
using Strings = std::vector<std::string>;

// Allows four sentences: <verb>, <verb><name>, <verb><name><filler> and <App>. <App> has no
// default words, so it stays empty unless a request fills it.
constexpr char kGrammar[] =
    "!slot <verb>;\n!slot <name>;\n!slot <App>;\n!slot <filler>;\n!start <main>;\n<main>:<verb>|<order>|<App>;\n"
    "<order>:<verb><name>[<filler>];\n<verb>:打开;\n<name>:北京;\n<filler>:吧;\n";

// The transition ids of a sentence without silence, two frames in each state, worked out from the tree and the model.
std::vector<int> TransitionIds(const std::string& sentence, const std::string& dictDir) {
    kaldi::ContextDependency tree;
    kaldi::ReadKaldiObject(dictDir + "tree", &tree);
    kaldi::TransitionModel model;
    kaldi::ReadKaldiObject(Testing::DataPath("model/final.mdl"), &model);
    const PhoneTable table = ReadPhoneDict(dictDir + "phones.txt").value();
    // Zeros stand before the first phone and after the last as context. For phones 5 and 9 the
    // list is 0 5 9 0; the window of 5 is 0 5 9 at width 3 and 0 5 at width 2.
    std::vector<int> phones = {0};
    for (const std::string& name : Utils::Pieces(sentence, " ")) {
        phones.push_back(table.ids.at(name));
    }
    phones.push_back(0);

    std::vector<int> ids;
    for (auto phone = phones.begin() + 1; *phone != 0; ++phone) {
        for (int hmmState = 0, pdf = 0; hmmState < 3; ++hmmState) {
            EXPECT_TRUE(tree.Compute({phone - 1, phone - 1 + tree.ContextWidth()}, hmmState, &pdf));
            const int state = model.TupleToTransitionState(*phone, hmmState, pdf, pdf);
            // The transition out of the state comes before its self-loop, and the graph is
            // expected to have them in this order. Three states with two ids each make six ids for
            // a phone.
            ids.insert(ids.end(), {model.PairToTransitionId(state, 1), model.SelfLoopOf(state)});
        }
    }
    return ids;
}

// Builds graph sets through Lexicon or FstMaker and reads the written files back. GoogleTest makes
// a new fixture for each test, so a test that overwrites the tree or adds a whitelist does so
// through its own mResources.
class GraphSet : public testing::Test {
protected:
    static int Update(LexiconInfo info) { return Lexicon(LexiconType::kFstMake).Update(info); }

    static Strings Lines(const std::string& path) { return Utils::Pieces(ReadFile(path), "\n"); }

    // By id, without "<eps>" and the four symbols at the end.
    static Strings Words(const std::string& path) {
        Strings words;
        for (const std::string& line : Lines(path)) {
            words.push_back(line.substr(0, line.find('\t')));
        }
        return {words.begin() + 1, std::find(words.begin(), words.end(), "<UNK>")};
    }

    // Grammar requests write here; enrolment writes to the lexicon folder, which Enrolled names.
    std::string Out(const std::string& name) const { return mResources.GrammarOutDir() + name; }
    std::string Enrolled(const std::string& name) const { return mResources.LexiconDir() + name; }

    // Whether the graph turns the transition ids of these phones into these words.
    bool Gives(const std::string& graph, const std::string& phones, const std::vector<int>& words) const {
        // The cost is infinite when no path pairs this input with this output, so only a finite
        // one is a yes.
        return std::isfinite(
            kaldi::Testing::CheapestCost(ReadGraph(graph), TransitionIds(phones, mResources.DictDir()), words));
    }

    Testing::GraphResources mResources;
};

TEST_F(GraphSet, GraphTurnsASentencesTransitionIdsIntoItsWords) {
    const std::string verb = "D_B AA3_I K_I AY1_E ";
    const std::string name = "B_B EY3_I J_I IY1_I NG1_E ";
    const std::string filler = "B_B AA5_E ";
    kaldi::TransitionModel model;
    kaldi::ReadKaldiObject(Testing::DataPath("model/final.mdl"), &model);
    WriteFile(Enrolled("config.bnf"), kGrammar);

    // Width 3 has to come first: the round for width 2 overwrites the tree file with a biphone
    // tree, which does not fit the other width.
    for (const int width : {3, 2}) {
        SCOPED_TRACE(width);
        const std::string dir = mResources.DictDir();
        if (width == 2) {
            Testing::WriteBiphoneTree(dir + "tree");
        }
        FstParams params;
        params.contextWidth = width;
        FstMaker maker;
        maker.SetParameter(params);
        maker.SetTempDir(Enrolled(""));
        ASSERT_TRUE(maker.ParseBnf(Enrolled("config.bnf")) &&
                    maker.OpenChnG2pDict(dir + "chn-darts.dic", dir + "chn_heap") &&
                    maker.SetTreeModel(dir + "tree", Testing::DataPath("model/final.mdl"), true) &&
                    maker.MakeFst(dir + "phones.txt"));

        ASSERT_THAT(Words(Enrolled("words.txt")), ElementsAre("打开", "北京", "吧"));
        const std::string graph = Enrolled("HCLG.fst");
        EXPECT_TRUE(Gives(graph, verb, {1}));
        EXPECT_TRUE(Gives(graph, verb + name + filler, {1, 2, 3}));
        // Both words exist, but no sentence has the name before the verb.
        EXPECT_FALSE(Gives(graph, name + verb, {2, 1}));
        EXPECT_FALSE(Gives(graph, verb, {2}));

        const fst::StdVectorFst hclg = ReadGraph(graph);
        for (int state = 0; state < hclg.NumStates(); ++state) {
            for (fst::ArcIterator<fst::StdVectorFst> arc(hclg, state); !arc.Done(); arc.Next()) {
                // A larger input label matches no frame; a disambiguation symbol left on an arc
                // would be one.
                ASSERT_LE(arc.Value().ilabel, model.NumTransitionIds());
                ASSERT_LE(arc.Value().olabel, 4) << "only the three words and <UNK> may be written";
            }
        }
    }
}

TEST_F(GraphSet, RequestWordsReplaceDefaultsAndSmallSlotsComeFirst) {
    ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar, R"({"lexicon": {
        "<App>": ["一", "二", "三", "四", "五"], "<name>": ["小明", 12, "打开wifi"], "<verb>": ["一"],
        "<undeclared>": ["六"], "<filler>": []}})")),
              0);
    // Ids follow the size of the slots: <verb> has one word, <name> three, <App> five. 一 is in two
    // of them but keeps the single id 1, so <App> adds only ids 5 to 8. An empty list also
    // replaces the defaults, which is why 吧 is missing, and the undeclared slot is dropped.
    EXPECT_THAT(Words(Out("words.txt")), ElementsAre("一", "小明", "12", "打开^wifi", "二", "三", "四", "五"));
    // <App> has no default words, and so no targets.
    EXPECT_THAT(
        Lines(Out("words.cfg")),
        IsSupersetOf({"num_tgt_words=4", "tgt_words_id=1,2,3,4", "tgt_words_slot=<App> <verb>,<name>,<name>,<name>",
                      "aux_words_id=1,5,6,7,8", "default_words=<verb> 打开 0,<name> 北京 0,<filler> 吧 0"}));
    // The slots of 一 are listed here the other way round from words.cfg. The second column keeps
    // the text of the request, without the ^.
    EXPECT_THAT(Lines(Out("addr_map.txt")), IsSupersetOf({"一\t一\t<verb> <App>", "打开^wifi\t打开wifi\t<name>"}));
}

TEST_F(GraphSet, HomophonesStayReachableAndShareTheirAddresses) {
    ASSERT_EQ(Update(mResources.GrammarRequest("!slot <a>;\n!start <main>;\n<main>:<a>;\n<a>:是|市;\n")), 0);
    // Two words with one shared reading each list both addresses, which makes four lines.
    EXPECT_EQ(ReadFile(Out("addr_map.txt")), "市\t市\t<a>\n市\t是\t<a>\n是\t市\t<a>\n是\t是\t<a>\n");
    EXPECT_TRUE(Gives(Out("HCLG.fst"), "SH_B IY4_E", {1}));
    EXPECT_TRUE(Gives(Out("HCLG.fst"), "SH_B IY4_E", {2}));
}

TEST_F(GraphSet, LongAndOddWordsAreCutOrSkipped) {
    const std::string ten = "一二三四五六七八九十";
    const std::string digits(60, '1');
    std::string li;  // 57 bytes; a character of four bytes after it ends past the limit
    for (int i = 0; i < 19; ++i) {
        li += "李";
    }
    ASSERT_EQ(Update(mResources.GrammarRequest(
                  kGrammar, R"({"lexicon": {"<App>": ["open music video phone play hello open", "play )" + ten + R"("],
                      "<name>": [")" +
                                ten + ten + ten + R"(", ")" + digits + R"(", "小\t明\n好", "!!!", "qqqqqq", "",
                                 ")" +
                                ten + "十九八七六五四三二一" + "\xff" + R"(", ")" + li + "\xF0\xA0\x80\x80" +
                                R"("], "<verb>": [], "<filler>": []}})")),
              0);
    // The two <App> phrases have only 38 and 35 bytes, so a limit other than the 60 bytes cuts
    // them. In <name>, 90 bytes become 60, the 60 digits stay whole, and the tab and line break
    // disappear. The word that ends in a bad byte is refused entirely, though the fault lies after
    // byte 60.
    EXPECT_THAT(Words(Out("words.txt")),
                ElementsAre("open^music^video^phone^play", "play^一二三四五六七八", ten + ten, digits, "小明好", li));
    EXPECT_THAT(Lines(Out("addr_map.txt")), testing::Contains("小明好\t小 明 好\t<name>"));
}

TEST(FstUtils, CutsAWordAtTheLastCharacterThatFitsItsLimit) {
    const std::string li = "\xE6\x9D\x8E";       // 李
    const std::string far = "\xF0\xA0\x80\x80";  // U+20000
    std::string li19;
    for (int i = 0; i < 19; ++i) {
        li19 += li;
    }
    // The first three words have 61 bytes, one over the limit, and are cut to 57, 60 and 58 bytes,
    // since a cut falls only between characters.
    const struct {
        std::string word;
        size_t limit;
        std::string expected;
    } cases[] = {
        {li19 + far, 60, li19},                      // the limit falls inside a four-byte character
        {li19 + li + "a", 60, li19 + li},            // on a character boundary
        {"a" + li19 + li, 60, "a" + li19},           // inside a three-byte character
        {li19 + "a", 60, li19 + "a"},                // within the limit
        {far + li19, 60, far + li19.substr(0, 54)},  // a four-byte character counts its four bytes
        {"ab" + far, 5, "ab"},
        {far, 3, ""},
        {li19 + li + "\xFF", 60, ""},  // a text that is not UTF-8 is refused, wherever its fault lies
        {"\xFF" + li19 + li, 60, ""},
    };
    for (const auto& [word, limit, expected] : cases) {
        EXPECT_EQ(FstUtils::CutToFit(word, limit), expected) << word;
    }
}

TEST_F(GraphSet, SceneFlagsChooseFuzzyPiecesPinyinWordsAndPauses) {
    WriteFile(mResources.DictDir() + "whitelist", "北京\n");
    ASSERT_EQ(
        Update(mResources.GrammarRequest(kGrammar, R"({"lexicon": {"<name>": ["北京欢迎你"], "<verb>": ["北京人"]},
        "lexicon_attr": {"<name>": {"support_fuzzy_matching": true}, "<verb>": {"support_fuzzy_matching": "true"}}})")),
        0);
    // Only the JSON boolean turns on the pieces: 北京欢迎你 is split, while 北京人, with the string
    // "true", is entered whole. <filler> is not in the request and keeps its default.
    EXPECT_THAT(Words(Out("words.txt")), ElementsAre("北京", "欢迎你", "北京欢迎你", "迎你", "北京人", "吧"));
    EXPECT_THAT(Lines(Out("addr_map.txt")), testing::Contains("迎你\t北京欢迎你\t<name>"));

    const std::string request = R"({"lexicon": {"<verb>": ["很好"]}})";
    ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar, request, {"conv2pinyin_enable_"})), 0);
    EXPECT_THAT(Words(Out("words.txt")), ElementsAre("(hen3)^(hao3)", "(hen3)^(hao4)", "北京", "吧"));

    // Silence is left out of the index, so a word with a pause is there twice.
    const size_t plainBytes = ReadFile(Out("w2p.idx")).size();
    ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar, request, {"conv2pinyin_enable_", "tgt_words_insert_silence"})),
              0);
    // In the index a further pronunciation takes a separator and its phones, so five phones need
    // six int16_t, 12 bytes. This flag adds two such entries, 24 bytes; the aux flag below adds
    // one.
    EXPECT_EQ(ReadFile(Out("w2p.idx")).size(), plainBytes + 2 * sizeof(int16_t[6]));
    ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar, request, {"conv2pinyin_enable_", "aux_words_insert_silence"})),
              0);
    EXPECT_EQ(ReadFile(Out("w2p.idx")).size(), plainBytes + sizeof(int16_t[6]));
}

TEST_F(GraphSet, SceneFlagsChooseWhereTheGrammarBacksOff) {
    const std::string nameThenVerb = "B_B EY3_I J_I IY1_I NG1_E D_B AA3_I K_I AY1_E";
    // No rule puts the name before the verb, so this order is accepted only if the grammar can
    // back off. With aux_words_add_backoff alone it can; adding tgt_words_is_usr takes that away,
    // adding aux_words_is_usr does not.
    const std::pair<Strings, bool> cases[] = {
        {{"aux_words_add_backoff"}, true},
        {{"tgt_words_add_backoff"}, false},
        {{"aux_words_add_backoff", "tgt_words_is_usr"}, false},
        {{"aux_words_add_backoff", "aux_words_is_usr"}, true},
    };
    for (const auto& [flags, accepted] : cases) {
        ASSERT_EQ(Update(mResources.GrammarRequest(kGrammar, "", flags)), 0);
        EXPECT_EQ(Gives(Out("HCLG.fst"), nameThenVerb, {2, 1}), accepted) << flags.back();
    }
}

TEST_F(GraphSet, EnrolmentTakesItsCompetitorsFromTheInstructionList) {
    LexiconInfo info = mResources.EnrollRequest({"小明"},
                                                "打开wifi\tCMD.TGT\n"
                                                "qqqqqq\tCMD.TGT\n"
                                                "\n"
                                                "小明同学\tCMD.TGT\n"
                                                "一\t二\tCMD\n"
                                                " 北京 \t\t CMDX\r\n"
                                                "qqqqqqq\tPRE\n"
                                                "欢迎！\tPRE\n"
                                                "三\tPREX\n"
                                                "吧\tSFX\n");
    info.mScene = kSceneWakeupDriving;
    const Testing::LogCapture log;
    ASSERT_EQ(Update(info), 0);
    // The blank third line is counted, so the line with three fields is number 5.
    EXPECT_TRUE(log.Contains("unexpected instruction line:5"));
    EXPECT_TRUE(log.Contains("add solo cmds word:qqqqqq failed"));

    EXPECT_THAT(Testing::ListDir(Enrolled("")), ElementsAre("drv_addr_map.txt", "drv_wakeup.cfg", "drv_wakeup.fst",
                                                            "drv_wakeup.txt", "drv_wakeup.w2p"));
    // 小明同学, which begins with the enrolled 小明, is left out, as are both words of q. 北京 gets in
    // despite its spaces, its empty field and the tag CMDX, but 三 with the tag PREX does not.
    EXPECT_THAT(Words(Enrolled("drv_wakeup.txt")), ElementsAre("(xiao3)^(ming2)", "打开^wifi", "北京", "欢迎", "吧"));
    // Ids 1 to 3 are the phrase and two commands, of which only the CMD.TGT one is a target beside
    // the phrase. The prefix word 4 and the suffix word 5 are outside num_word.
    EXPECT_THAT(ReadFile(Enrolled("drv_wakeup.cfg")),
                testing::StartsWith("start_id=1\nnum_word=3\ntgt_words_id=1,2\n"));
    EXPECT_THAT(Lines(Enrolled("drv_addr_map.txt")), testing::Contains("(xiao3)^(ming2)\t小明"));

    const std::string prefix = "HH_B UW1_I AE1_I N1_I Y_I IY2_I NG2_E ";
    const std::string phrase = "X_B IY3_I AW3_I M_I IY2_I NG2_E ";
    const std::string suffix = "B_B AA5_E ";
    // A prefix may stand before the phrase and a suffix after it, but not a prefix after it.
    EXPECT_TRUE(Gives(Enrolled("drv_wakeup.fst"), prefix + phrase + suffix, {4, 1, 5}));
    EXPECT_FALSE(Gives(Enrolled("drv_wakeup.fst"), phrase + prefix, {1, 4}));
}

TEST_F(GraphSet, IntakeStopsAtTwoMillionPhones) {
    const std::string dir = mResources.DictDir();
    WriteFile(dir + "instructions", "");
    FstMaker maker;
    maker.SetInstructionDict(dir + "instructions", {}, false);
    ASSERT_TRUE(maker.OpenChnG2pDict(dir + "chn-darts.dic", dir + "chn_heap"));

    // 64 readings of 125 phones: "Y IY1" or "Y AW1" six times, "S AE1 N1" 37 times and "Q IY1".
    const std::string word = std::string(6, '1') + std::string(37, '3') + "7";
    // Six digits with two readings give 2^6 = 64. Each reading has 6 × 2 + 37 × 3 + 2 = 125
    // phones, so a word adds 8000 and 250 copies reach 2,000,000 exactly, which is still accepted.
    // Repeated words count each time. One more phone, from "2" below, goes over.
    EXPECT_TRUE(maker.AddWords({{{kEnrollSlot}, Strings(250, word)}}));
    const Testing::LogCapture log;
    EXPECT_FALSE(maker.AddWords({{{kEnrollSlot}, {"2", "3"}}}));
    EXPECT_TRUE(log.Contains("mAllPrnsNum size is error(2000001)"));
}

TEST(SlotBigrams, StopAtTwoMillionAndTheSmallestComeFirst) {
    Vocabulary words;
    SlotWordRoles roles;
    const int small = words.AssignWordId("small", "<small>");
    roles.tgtWordIds.insert(small);
    constexpr int kLargeWords = 50000;  // The pairs of these overflow 32 bits.
    for (int i = 0; i < kLargeWords; ++i) {
        roles.tgtWordIds.insert(words.AssignWordId(std::to_string(i), "<large>"));
    }
    for (const char* symbol : {"<UNK>", "#0", "<s>", "</s>"}) {
        words.AssignWordId(symbol, "NONE");
    }
    const auto build = [&](const std::set<std::string>& bigrams) {
        fst::StdVectorFst grammar;
        EXPECT_TRUE(MakeFstG(words, roles, bigrams, {}, grammar));
        return grammar;
    };
    // In the set "<large> <large>" sorts first. Taken in that order, its 2,500,000,000 pairs would
    // use up the limit and the one pair of <small> would be lost; the sentence checked below needs
    // it.
    const fst::StdVectorFst grammar = build({"<large> <large>", "<small> <small>"});
    EXPECT_EQ(fst::CountArcs(grammar) - fst::CountArcs(build({})), 2000001U);
    const std::vector<int> sentence = {small, small};
    EXPECT_TRUE(std::isfinite(kaldi::Testing::CheapestCost(grammar, sentence, sentence)));
}

TEST(WordTable, IsWrittenAlikeWhateverTheHostsLocale) {
    struct Thousands : std::numpunct<char> {
        std::string do_grouping() const override { return "\3"; }
    };
    // Streams take the global locale when they are made, so with this one a plain stream would
    // write 1000 as 1,000. The locale owns the facet and deletes it.
    const std::locale usual = std::locale::global(std::locale(std::locale::classic(), new Thousands));
    const Utils::ScopeGuard restore([&usual] { std::locale::global(usual); });
    Vocabulary words;
    for (int i = 1; i <= 1000; ++i) {
        words.AssignWordId("w" + std::to_string(i), "<a>");
    }
    const std::string text = FormatWordTable(words);
    EXPECT_EQ(text.substr(text.rfind('w')), "w1000\t1000\n");
}

TEST(WordToPhoneIndex, ListsPronunciationsWithoutSilence) {
    PhoneTable phones;
    phones.ids = {{"SIL", 1}, {"a", 5}, {"b", 6}, {"c", 7}};
    Vocabulary words;
    words.AddPronunciation("word", "c", "word", "<a>");
    words.AddPronunciation("word", "a SIL b", "word", "<a>");
    words.AssignWordId("gap", "<a>");
    words.AddPronunciation("quiet", "SIL", "quiet", "<a>");
    words.AssignWordId("#0", "NONE");

    // After the 4 come four offsets into the heap, for ids 0 to 3: -1 for id 0 and for gap, which
    // have no pronunciation, 1 for word and 0 for quiet. From 1 on stand 5 6, the separator -1, 7
    // and the end mark -2. The only pronunciation of quiet is empty without silence, so it points
    // straight at a -2.
    const int32_t head[] = {4, -1, 1, -1, 0};
    const int16_t heap[] = {-2, 5, 6, -1, 7, -2};
    EXPECT_EQ(FormatWordIdPhoneIndex(words, phones),
              std::string(reinterpret_cast<const char*>(head), sizeof(head)) +
                  std::string(reinterpret_cast<const char*>(heap), sizeof(heap)));

    // The table has no phone d, so the whole index is refused.
    words.AddPronunciation("word", "d", "word", "<a>");
    EXPECT_FALSE(FormatWordIdPhoneIndex(words, phones));
}

TEST(PhoneTable, SkipsDisambiguationSymbolsAndRefusesWhatABuildCannotUse) {
    const Testing::TempDir dir;
    const auto read = [&dir](const std::string& text) {
        Testing::WriteFile(dir / "phones.txt", text);
        return ReadPhoneDict(dir / "phones.txt");
    };
    // The ids are out of order and #0 has the highest, so 9 can come only from comparing the real
    // phones. ZH_B counts as a consonant; AA and the toned IY3_B and N2_E do not.
    const auto table = read("<eps> 0\nSIL 1\nSPN_S 2\nZH_B 9\n\nAA 3\nIY3_B 4\nN2_E 5\n#0 10\n");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->maxId, 9);
    EXPECT_THAT(table->silenceIds, ElementsAre(1, 2));
    EXPECT_THAT(table->consonantIds, ElementsAre(9));

    // One phone line and 511 blank ones make 512, the most allowed; blank lines count too.
    EXPECT_TRUE(read("SIL 1\n" + std::string(511, '\n')));
    EXPECT_FALSE(read("SIL 1\n" + std::string(512, '\n')));
    EXPECT_FALSE(read("SPN 1\n"));
    // 32768 is one more than an int16_t holds, the type in which the index stores phones.
    EXPECT_FALSE(read("SIL 1\nA 32768\n"));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
