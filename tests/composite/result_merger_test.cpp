// Both merge strategies, as tables from the members' events to the composite's.

#include <gmock/gmock.h>
#include <json/json.h>

#include <sstream>

#include "composite/conformer_merger.h"
#include "composite/score_merger.h"
#include "decoder/asr_decoder_listener.h"
#include "decoder/decoder_type.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using Utils::Message;

constexpr char kWake[] = "小棠小棠";
// The pinyin form in which an unconfident TDNN result can name the wake word. One case sends it to
// lift the suppression that kMistake sets off.
constexpr char kWakePinyin[] = "(xiao3)^(tang2)^(xiao3)^(tang2)";
constexpr char kMistake[] = "声音小一点";
constexpr char kOwnWord[] = "你好小明";
// Goes into each built result unless a case overrides it, and comes back as the first argument of
// the sync request.
constexpr unsigned kChunk = 37;

// Two audio channels. The end-to-end member has the channel numbers 2 and 3.
enum Member : unsigned { kTdnn0, kTdnn1, kE2E, kConformer };

Json::Value Parse(const std::string& text) {
    Json::Value json;
    Utils::StringUtil::ParseJsonStr(text, json);
    return json;
}

// One channel's result, used on its own or as a batch item. Without a word the key is left out
// altogether, so a merger meets a missing member and not an empty string.
Json::Value Heard(int channel, const char* type, const char* word = nullptr, double score = 0) {
    Json::Value item;
    item["channel"] = channel;
    item["result_type"] = type;
    item["score"] = score;
    item["trunk_cnt_decoded"] = kChunk;
    if (word != nullptr) {
        item["word"] = word;
    }
    return item;
}

Message Text(const std::string& text) {
    return {kAsrEventResult, 0, 0, text};
}

// The chunk count is filled in only where the result has none, so a case can pass its own, such as
// the 0 among the malformed results.
Message From(unsigned member, Json::Value result) {
    result["DecoderId"] = member;
    result["decoder_trunk_cnt_decoded"] = result.get("decoder_trunk_cnt_decoded", kChunk);
    return Text(result.toStyledString());
}

// The channel number doubles as the member's id, which works because kTdnn0 is 0 and kTdnn1 is 1.
Message Tdnn(int channel, const char* type, const char* word = nullptr, double score = 0) {
    return From(channel, Heard(channel, type, word, score));
}

Message Batch(unsigned member, std::initializer_list<Json::Value> items) {
    Json::Value result;
    result["BatchNum"] = static_cast<int>(items.size());
    for (const Json::Value& item : items) {
        result["BatchResultInfo"].append(item);
    }
    return From(member, result);
}

Json::Value With(Json::Value json, const char* key, const Json::Value& value) {
    json[key] = value;
    return json;
}

// One member's answer to a sync request. A cycle ends when as many of these have come in as the
// rig's `others`: two in the ScoreMerger table, one in the ConformerMerger table.
const Message kSync(kAsrEventSyncReached);

// "wakeup WORD SCORE@CHANNEL [CHANNEL:SCORE ...]", "report@CHANNEL", or the result type alone.
std::string Describe(const MsgInfo& info) {
    const Json::Value json = Parse(info.text);
    std::ostringstream out;
    out << json["result_type"].asString();
    if (info.event == kAsrEventReport) {
        out << "@" << json["channel"].asInt();
    } else if (json.isMember("ResultInfo")) {
        out << " " << json["word"].asString() << " " << json["score"].asFloat() << "@" << json["channel"].asInt();
        // The first entry gets the opening bracket and the later ones a space: entries 1:0.8 and
        // 0:0 give " [1:0.8 0:0]".
        const char* separator = " [";
        for (const Json::Value& entry : json["ResultInfo"]) {
            out << std::exchange(separator, " ") << entry["ChannelNum"].asInt() << ":" << entry["Score"].asFloat();
        }
        out << "]";
    }
    return out.str();
}

// Runs one merger with its callbacks wired to the rig's own members. The callbacks capture `this`,
// so a rig must stay where it was built.
template <typename Merger>
struct Rig {
    // `others` members answer a sync request.
    explicit Rig(uint32_t others, const std::string& ownWord = "") : merger(MakeContext(others, ownWord)) {}

    MergeContext MakeContext(uint32_t others, const std::string& ownWord) {
        MergeContext context;
        // With two composite channels, the end-to-end channels 2 and 3 become 0 and 1 in a
        // wake-up. Slots 0 to 4 exist, which makes 5 the first channel number to be refused.
        context.compositeNum = 2;
        context.channelSlotNum = 5;
        context.decoderTypes = {{kTdnn0, kDecoderTdnnNnet2},
                                {kTdnn1, kDecoderTdnnNnet3},
                                {kE2E, kDecoderE2E},
                                {kConformer, kDecoderConformer}};
        context.mistakeCmdWords = {kMistake};
        // The return value tells the merger how many answers to wait for; with 0 it sends at once.
        context.requestSync = [this, others](uint32_t chunk, uint32_t id, int type) {
            syncRequests.emplace_back(chunk, id, type);
            return others;
        };
        // Nothing in the rig counts writes, so a side that has reported once stays blocked for the
        // rest of the case.
        context.beginReportHold = [this](ReportHolds::Side side) { return holds.TryBegin(side); };
        context.selfDefWakeupWord = [ownWord] { return ownWord; };
        context.notify = [this](const MsgInfo& info) { sent.push_back(info); };
        return context;
    }

    // Reads the outcome straight after the last event, so whatever the merger sends must be sent
    // inside the calls. Clearing first lets a rig play more than once, and `sent` keeps the raw
    // messages for tests that need more than the short form.
    std::vector<std::string> Play(const std::vector<Message>& events) {
        sent.clear();
        for (const Message& event : events) {
            merger.ProcessDecoderEvents(event);
        }
        std::vector<std::string> described;
        std::transform(sent.begin(), sent.end(), std::back_inserter(described), Describe);
        return described;
    }

    std::vector<MsgInfo> sent;
    std::vector<std::tuple<uint32_t, uint32_t, int>> syncRequests;
    ReportHolds holds;
    // Last, because its context's callbacks refer to the members above: these exist before the
    // merger is built and outlive it.
    Merger merger;
};

struct Case {
    const char* name;
    std::vector<Message> events;
    std::vector<std::string> sent;
};

// Two members answer each sync request.
TEST(ScoreMerger, MergesTheMembersResults) {
    const Message e2eWakes = Batch(kE2E, {Heard(2, "unconfident"), Heard(3, "wakeup", kWake, 0.9)});
    // The entries in brackets follow the order in which the channels first woke, then come the
    // silent ones with 0. For example, a TDNN wake-up of 0.5 on channel 1 and an end-to-end one of
    // 0.9 on channel 3 share one entry, since 3 is folded to 1: the better score stays and channel
    // 0 is added, giving 0.9@1 [1:0.9 0:0]. A mistaken command acts on the whole cycle, so it also
    // cancels an end-to-end wake-up that came before it.
    const Case cases[] = {
        {"nothing before the last answer", {Tdnn(0, "wakeup", kWake, 0.8), kSync}, {}},
        {"the other channel is filled in",
         {Tdnn(1, "wakeup", kWake, 0.8), kSync, kSync},
         {"wakeup 小棠小棠 0.8@1 [1:0.8 0:0]"}},
        {"a later, better wake-up wins",
         {Tdnn(0, "wakeup", kWake, 0.8), Tdnn(1, "wakeup", kOwnWord, 0.9), kSync, kSync},
         {"wakeup 你好小明 0.9@1 [0:0.8 1:0.9]"}},
        {"an equal or worse one does not",
         {Tdnn(0, "wakeup", kWake, 0.8), Tdnn(1, "wakeup", kOwnWord, 0.8), Tdnn(0, "wakeup", kWake, 0.5), kSync, kSync},
         {"wakeup 小棠小棠 0.8@0 [0:0.8 1:0.8]"}},
        {"both sides share an audio channel",
         {Tdnn(1, "wakeup", kWake, 0.5), e2eWakes, kSync, kSync},
         {"wakeup 小棠小棠 0.9@1 [1:0.9 0:0]"}},
        {"each cycle starts afresh",
         {Tdnn(0, "wakeup", kWake, 0.9), kSync, kSync, Tdnn(1, "wakeup", kWake, 0.4), kSync, kSync},
         {"wakeup 小棠小棠 0.9@0 [0:0.9 1:0]", "wakeup 小棠小棠 0.4@1 [1:0.4 0:0]"}},
        {"a score of 0 does not wake", {Tdnn(0, "wakeup", kWake, 0), kSync, kSync}, {}},

        {"hints go up at once",
         {Tdnn(0, "pre_wakeup"), Tdnn(1, "low_thres_report")},
         {"pre_wakeup", "low_thres_report"}},
        {"but not after a wake-up",
         {Tdnn(0, "wakeup", kWake, 0.8), Tdnn(1, "pre_wakeup"), Tdnn(1, "low_thres_report"), kSync, kSync},
         {"wakeup 小棠小棠 0.8@0 [0:0.8 1:0]"}},

        {"a mistaken command suppresses the end-to-end side, for one cycle",
         {e2eWakes, Tdnn(0, "unconfident", kMistake), kSync, kSync, Tdnn(0, "pre_wakeup"), e2eWakes, kSync, kSync},
         {"pre_wakeup", "wakeup 小棠小棠 0.9@1 [1:0.9 0:0]"}},
        {"unless a TDNN channel heard the wake word",
         {e2eWakes, Tdnn(0, "unconfident", kMistake), Tdnn(1, "unconfident", kWakePinyin), kSync, kSync},
         {"wakeup 小棠小棠 0.9@1 [1:0.9 0:0]"}},
        {"only a channel's latest word counts",
         {Tdnn(0, "unconfident", kMistake), e2eWakes, Tdnn(0, "unconfident", "今天"), kSync, kSync},
         {"wakeup 小棠小棠 0.9@1 [1:0.9 0:0]"}},
        {"the command itself is not suppressed",
         {Tdnn(0, "wakeup", kMistake, 0.6), kSync, kSync},
         {"wakeup 声音小一点 0.6@0 [0:0.6 1:0]"}},

        {"one report for each side, without disturbing the cycle",
         {Tdnn(0, "wakeup", kWake, 0.8), Tdnn(1, "report"), Tdnn(0, "report"), kSync,
          Batch(kE2E, {Heard(2, "report"), Heard(3, "wakeup", kWake, 0.9)}), kSync},
         {"report@1", "report@2", "wakeup 小棠小棠 0.8@0 [0:0.8 1:0]"}},
        {"a member's own multi-channel report is passed on",
         {Text(R"({"report_type": "multi_channel_report", "result_type": "anything"})")},
         {"anything"}},

        {"what is no member's result is dropped",
         {Text(""), Text("{"), Text(Heard(0, "wakeup", kWake, 1).toStyledString()),
          From(9, Heard(0, "wakeup", kWake, 1)), From(kConformer, Heard(0, "wakeup", kWake, 1)),
          From(kTdnn0, Heard(5, "wakeup", kWake, 1)), From(kTdnn0, Heard(-5, "wakeup", kWake, 1)),
          Message(kAsrEventPartialResult, 0, 0, e2eWakes.mText), kSync, kSync},
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rig<ScoreMerger>(2).Play(c.events), c.sent) << c.name;
    }
}

TEST(ScoreMerger, OnlyTheFirstWakeupAsksForTheSync) {
    Rig<ScoreMerger> rig(2);
    // The second wake-up has the better score and still triggers no request, so the one on record
    // names the first member, its type and its chunk.
    rig.Play({Tdnn(1, "wakeup", kWake, 0.5), Tdnn(0, "wakeup", kWake, 0.9)});
    EXPECT_THAT(rig.syncRequests, ElementsAre(FieldsAre(kChunk, kTdnn1, kDecoderTdnnNnet3)));
}

TEST(ScoreMerger, ALoneMemberWakesAtOnceWithAllItsValues) {
    Rig<ScoreMerger> rig(0);
    rig.Play({Text(R"({"DecoderId": 1, "channel": 1, "result_type": "wakeup", "word": "w", "score": 0.5, "energy": 60.5,
        "word_start_frame": 20, "word_end_frame": 170, "word_end_to_end_frame": 30, "time_interval": 7,
        "trigger_type": 2})")});

    ASSERT_THAT(rig.sent, ElementsAre(FieldsAre(kAsrEventResult, 0, 0, testing::_)));
    // Comparing parsed values makes key order and spacing irrelevant, but JsonCpp tells integers
    // from reals, hence 0.0 for the silent channel's score and energy. That channel still gets a
    // full entry.
    EXPECT_EQ(Parse(rig.sent[0].text), Parse(R"({
        "result_type": "wakeup", "word": "w", "score": 0.5, "energy": 60.5, "channel": 1, "ResultInfo": [
            {"ChannelNum": 1, "Word": "w", "Score": 0.5, "Energy": 60.5, "word_start_frame": 20, "word_end_frame": 170,
             "word_end_to_end_frame": 30, "time_interval": 7, "trigger_type": 2, "decoder_type_id": 1},
            {"ChannelNum": 0, "Word": "", "Score": 0.0, "Energy": 0.0, "word_start_frame": 0, "word_end_frame": 0,
             "word_end_to_end_frame": 0, "time_interval": 0, "trigger_type": 0, "decoder_type_id": 0}]})"));
}

TEST(ScoreMerger, AReportNamesItsMemberAndItsOwnWord) {
    Rig<ScoreMerger> rig(0);
    // The item with the empty result type is passed over. In the report, ReportWord replaces the
    // word, the 1 turns into true, and the channel stays 3 instead of being folded to 1.
    rig.Play({Batch(kE2E, {Heard(2, ""), Parse(R"({"channel": 3, "result_type": "report", "word": "w", "score": 0.5,
        "ReportWord": "r", "report_with_wakeup": 1, "report_type": "e2e"})")})});

    ASSERT_THAT(rig.sent, ElementsAre(FieldsAre(kAsrEventReport, 0, 0, testing::_)));
    EXPECT_EQ(Parse(rig.sent[0].text), Parse(R"({"result_type": "report", "word": "r", "channel": 3, "score": 0.5,
        "report_with_wakeup": true, "report_type": "e2e", "DecoderId": 2, "decoder_type_id": 4})"));
}

// One member answers each sync request.
TEST(ConformerMerger, AppliesTheFirstRuleThatFits) {
    const Message e2eWakes = Batch(kE2E, {Heard(2, "wakeup", kWake, 0.7), Heard(3, "wakeup", kWake, 0.9)});
    const std::string e2eResult = "wakeup 小棠小棠 0.9@1 [0:0.7 1:0.9]";
    const auto conformer = [](std::initializer_list<Json::Value> items) { return Batch(kConformer, items); };
    const Json::Value shortWord = Heard(1, "short_words_wakeup", "暂停", 0.3);
    const Json::Value otherWord = Heard(1, "wakeup", "播放音乐", 0.4);
    const Json::Value intercept = Heard(0, "intercep_e2e_wakeup");
    // As a wake-up from the conformer member, the mistaken command vetoes the cycle. ScoreMerger,
    // in contrast, lets a TDNN wake-up on that word through.
    const Json::Value mistake = Heard(0, "wakeup", kMistake, 0.2);

    // The order is own word, default word, short word, end-to-end member, other word. Scores do
    // not matter between these ranks: the own word with 0.2 beats 0.8 and 0.9. Among the
    // end-to-end channels the score decides. When a second batch raises channel 0 from 0.7 to 0.9,
    // channel 1 keeps its 0.9 over the later 0.6, and the tie goes to channel 0. A batch with one
    // bad item, such as channel 5, is lost together with its good ones.
    const Case cases[] = {
        {"the user's word before the default one",
         {conformer({Heard(0, "wakeup", kWake, 0.8), Heard(1, "wakeup", kOwnWord, 0.2)}), e2eWakes, kSync},
         {"wakeup 你好小明 0.2@1 [0:0.8 1:0.2]"}},
        {"the default word before a short one",
         {e2eWakes, conformer({shortWord, Heard(0, "wakeup", kWake, 0.1)}), kSync},
         {"wakeup 小棠小棠 0.1@0 [1:0.3 0:0.1]"}},
        {"the lowest channel, whatever the scores",
         {conformer({Heard(1, "wakeup", kWake, 0.8), Heard(0, "wakeup", kWake, 0.2)}), kSync},
         {"wakeup 小棠小棠 0.2@0 [1:0.8 0:0.2]"}},
        {"a short word before the end-to-end member",
         {e2eWakes, From(kConformer, shortWord), kSync},
         {"wakeup 暂停 0.3@1 [1:0.3 0:0]"}},
        {"that before any other word", {conformer({otherWord}), e2eWakes, kSync}, {e2eResult}},
        {"which comes last", {conformer({otherWord}), kSync}, {"wakeup 播放音乐 0.4@1 [1:0.4 0:0]"}},

        {"a channel that did not wake is never chosen",
         {Batch(kE2E, {Heard(2, "unconfident", nullptr, 0.8), Heard(3, "wakeup", kWake, 0.7)}), kSync},
         {"wakeup 小棠小棠 0.7@1 [1:0.7 0:0]"}},
        {"each channel keeps its best, and the earlier wins a tie",
         {e2eWakes, Batch(kE2E, {Heard(2, "wakeup", kWake, 0.9), Heard(3, "wakeup", kWake, 0.6)}), kSync},
         {"wakeup 小棠小棠 0.9@0 [0:0.9 1:0.9]"}},

        {"an intercept vetoes, other words too, for one cycle",
         {e2eWakes, conformer({intercept, otherWord}), kSync, e2eWakes, kSync},
         {e2eResult}},
        {"so does a mistaken command", {e2eWakes, conformer({mistake, otherWord}), kSync}, {}},
        {"also without the end-to-end member", {conformer({mistake, otherWord}), kSync}, {}},
        {"an intercept alone", {conformer({intercept}), kSync}, {}},
        {"TDNN members never wake", {Tdnn(0, "wakeup", kWake, 0.9), kSync}, {}},
        {"but they open a cycle", {Tdnn(0, "wakeup", kWake, 1), e2eWakes, kSync}, {e2eResult}},

        {"reports pass at any time",
         {e2eWakes, Batch(kE2E, {Heard(2, ""), Heard(3, "report")}),
          Text(R"({"report_type": "multi_channel_report", "result_type": "anything"})"), kSync},
         {"report@3", "anything", e2eResult}},
        {"malformed results are dropped whole",
         {Text(""), From(kE2E, With(Parse(e2eWakes.mText), "decoder_trunk_cnt_decoded", 0)),
          From(kE2E, With(Parse(e2eWakes.mText), "BatchNum", 1)), From(9, Parse(e2eWakes.mText)),
          Batch(kE2E, {Heard(2, "wakeup", kWake, 1), Heard(5, "wakeup", kWake, 1)}),
          From(kConformer, Heard(-1, "wakeup", kWake, 1)), kSync},
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rig<ConformerMerger>(1, kOwnWord).Play(c.events), c.sent) << c.name;
    }
}

TEST(ReportHolds, BlockOneSideForTheGivenWrites) {
    ReportHolds holds;
    holds.SetLength(2);
    EXPECT_TRUE(holds.TryBegin(ReportHolds::kTdnnSide));
    holds.CountWrite();
    EXPECT_FALSE(holds.TryBegin(ReportHolds::kTdnnSide));
    EXPECT_TRUE(holds.TryBegin(ReportHolds::kE2ESide));
    holds.CountWrite();
    // Two writes have passed since the first hold began, so the TDNN side is free; the refused
    // attempt in between did not prolong it. The end-to-end side began one write later and has one
    // to go.
    EXPECT_TRUE(holds.TryBegin(ReportHolds::kTdnnSide));
    EXPECT_FALSE(holds.TryBegin(ReportHolds::kE2ESide));

    // The TDNN side was taken again just above. With length 0 that hold does not run out, not even
    // after 200 writes.
    holds.SetLength(0);
    for (int i = 0; i < 200; ++i) {
        holds.CountWrite();
    }
    EXPECT_FALSE(holds.TryBegin(ReportHolds::kTdnnSide));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
