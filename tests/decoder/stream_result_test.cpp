#include "decoder/stream_result.h"

#include <gmock/gmock.h>

#include <vector>

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr ResultMark kMark{"ReportResult", "true"};

struct Channel {
    bool marked;
    double score;
};

Json::Value Entry(Channel channel) {
    Json::Value entry;
    entry["ReportResult"] = channel.marked;
    entry["score"] = channel.score;
    return entry;
}

Json::Value Batch(const std::vector<Channel>& channels) {
    Json::Value batch;
    for (const Channel& channel : channels) {
        batch["BatchResultInfo"].append(Entry(channel));
        batch["BatchNum"] = batch["BatchResultInfo"].size();
    }
    return batch;
}

TEST(StreamResult, OfOneChannelTheBetterMarkedOneIsChosen) {
    const struct {
        Channel first;
        Channel second;
        const char* chosen;
    } cases[] = {
        {{false, 0.9}, {false, 0.1}, ""},      {{true, 0.1}, {false, 0.9}, "first"},
        {{false, 0.9}, {true, 0.1}, "second"}, {{true, 0.9}, {true, 0.8}, "first"},
        {{true, 0.8}, {true, 0.8}, "second"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPhoneResultString({"first", Entry(c.first)}, {"second", Entry(c.second)}, kMark), c.chosen);
    }
    EXPECT_EQ(GetPhoneResultString({}, {}, kMark), "");
}

TEST(StreamResult, OfABatchTheEarlierChannelIsChosenAndTheLastOneBreaksATie) {
    const struct {
        std::vector<Channel> first;
        std::vector<Channel> second;
        const char* chosen;
    } cases[] = {
        {{{false, 0.9}, {false, 0.9}}, {{false, 0.1}, {false, 0.1}}, ""},
        {{{false, 0.1}, {true, 0.6}}, {}, "first"},
        {{{false, 0.1}, {true, 0.9}}, {{true, 0.6}, {false, 0.1}}, "second"},
        {{{true, 0.9}, {false, 0.1}}, {{true, 0.6}, {false, 0.2}}, "second"},
        {{{true, 0.6}, {false, 0.2}}, {{true, 0.9}, {false, 0.1}}, "first"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetMxcResultString({"first", Batch(c.first)}, {"second", Batch(c.second)}, kMark, 2), c.chosen);
    }
}

TEST(StreamResult, AReportMarksEveryBestChannel) {
    Json::Value report = Batch({{false, 0.2}, {true, 0.7}, {true, 0.7}});
    MarkBestChannelsAsReport(report);
    std::vector<Json::Value> types;
    for (const Json::Value& entry : report["BatchResultInfo"]) {
        types.push_back(entry["result_type"]);
    }
    EXPECT_THAT(types, testing::ElementsAre("", "report", "report"));

    Json::Value flat = Entry({true, 0.7});
    MarkBestChannelsAsReport(flat);
    EXPECT_EQ(flat, Entry({true, 0.7}));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
