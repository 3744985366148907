// The two-stage composite's decisions, as tables from the members' events to the composite's.

#include "composite/two_stage_judge.h"

#include <gmock/gmock.h>
#include <json/json.h>

#include "decoder/asr_decoder_listener.h"
#include "utils/string_util.h"

namespace DodazOreduz::Speech::Asr {
namespace {

using testing::FieldsAre;
using testing::Optional;
using Utils::Message;

Json::Value Parse(const std::string& text) {
    Json::Value json;
    EXPECT_TRUE(Utils::StringUtil::ParseJsonStr(text, json)) << text;
    return json;
}

// The changes win over equal keys, and keys they do not name stay. The caller's result is left
// alone, since this works on a copy.
Json::Value With(Json::Value result, const std::string& changes) {
    const Json::Value values = Parse(changes);
    for (const std::string& key : values.getMemberNames()) {
        result[key] = values[key];
    }
    return result;
}

// Passed on to TwoStageSettings by position, so the order of the fields matters. Scene 401 leaves
// a couple to its plain rules; 402 and 403 make it build on the TDNN result.
struct Settings {
    int mode;
    int scene = 401;
    int wakeupType = 0;
    bool unconfidentWord = false;
};

struct Case {
    const char* name;
    Settings settings;
    std::vector<Json::Value> results;
    std::vector<std::pair<int, Json::Value>> sent;
    std::optional<int> modeAfter = std::nullopt;  // If it changes.
};

class TwoStageJudgeTest : public testing::Test {
protected:
    static void Check(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            TwoStageSettings settings{c.settings.mode, c.settings.scene, c.settings.wakeupType,
                                      c.settings.unconfidentWord};
            // The mode is read back from `settings` at the end, so the judge has to change this
            // very object, which therefore has to outlive it.
            TwoStageJudge judge(settings);
            std::vector<std::pair<int, Json::Value>> sent;
            for (const Json::Value& result : c.results) {
                if (const auto info = judge.ProcessDecoderEvents({kAsrEventResult, 0, 0, result.toStyledString()})) {
                    sent.emplace_back(info->event, Parse(info->text));
                }
            }
            EXPECT_EQ(sent, c.sent) << c.name;
            EXPECT_EQ(settings.mDecoderMode, c.modeAfter.value_or(c.settings.mode)) << c.name;
        }
    }

    static std::pair<int, Json::Value> Final(const Json::Value& result, const std::string& changes = "{}") {
        return {kAsrEventResult, With(result, changes)};
    }
    static std::pair<int, Json::Value> Boundary(const Json::Value& result) { return {kAsrEventBoundaryResult, result}; }

    // Channel 0 is the TDNN member, 1 the end-to-end one and 2 the boundary one. The "tdnn" key
    // marks what was built on a TDNN result. The scores are binary fractions such as 0.25, so they
    // compare equal after the trip through text.
    const Json::Value tdnnMisses = Parse(R"({"channel": 0, "result_type": "unconfident", "score": 0.25, "tdnn": 1})");
    const Json::Value tdnnWakes =
        With(tdnnMisses, R"({"result_type": "wakeup", "word": "小棠小棠", "pinyin": "by tdnn", "score": 0.5})");
    const Json::Value tdnnWakesOnOwnWord = With(tdnnWakes, R"({"word": "你好小明"})");
    const Json::Value e2eMisses = Parse(R"({"channel": 1, "result_type": "no_speech", "E2EScore": 0.125})");
    const Json::Value e2eWakes = Parse(
        R"({"channel": 1, "result_type": "wakeup", "word": "e2e", "pinyin": "by e2e", "score": 0.75, "E2EScore": 0.875})");
    const Json::Value boundaryWakes = With(tdnnWakes, R"({"channel": 2})");
    const Json::Value boundaryMisses = With(tdnnMisses, R"({"channel": 2})");

    // What a TDNN miss takes over when the end-to-end member wakes: every value of that result,
    // word and pinyin included.
    const std::string fromE2E = R"({"channel": 1, "result_type": "wakeup", "word": "e2e", "pinyin": "by e2e",
                                    "score": 0.75, "E2EScore": 0.875})";
    // If both wake, the TDNN word and pinyin stay and only these three values are replaced.
    const std::string confirmedByE2E = R"({"channel": 1, "score": 0.75, "E2EScore": 0.875})";
};

TEST_F(TwoStageJudgeTest, InNormalModeTheNormalMembersFirstResultIsFinal) {
    const Json::Value noChannel = Parse(R"({"result_type": "failure"})");
    // In the first case the results from channels 2 and 1 are passed over, channel 0's miss is
    // final, and its wake-up comes too late.
    Check({
        {"once", {kModeNormal}, {boundaryWakes, e2eWakes, tdnnMisses, tdnnWakes}, {Final(tdnnMisses)}},
        {"no channel means the normal member", {kModeNormal}, {noChannel}, {Final(noChannel)}},
        {"an unknown mode decides nothing", {7}, {tdnnWakes, e2eWakes, boundaryWakes}, {}},
    });
}

TEST_F(TwoStageJudgeTest, ACoupleEndsWithItsFirstWakeupOrItsSecondResult) {
    const Settings couple{kModeCouple};
    // In the last case neither a second TDNN result nor a boundary result completes the couple, so
    // the judge is still waiting for the end-to-end member.
    Check({
        {"TDNN", couple, {tdnnWakes, e2eWakes}, {Final(tdnnWakes)}},
        {"end-to-end", couple, {e2eWakes, tdnnWakes}, {Final(e2eWakes)}},
        {"after a miss", couple, {tdnnMisses, e2eWakes}, {Final(e2eWakes)}},
        {"two misses", couple, {tdnnMisses, e2eMisses}, {Final(e2eMisses)}},
        {"each member has one say", couple, {tdnnMisses, tdnnWakes, boundaryWakes}, {}},
    });
}

TEST_F(TwoStageJudgeTest, InDrivingAndOfficeScenesACoupleBuildsOnTheTdnnResult) {
    for (const int scene : {402, 403}) {
        const Settings couple{kModeCouple, scene};
        // The names give the TDNN outcome first, whatever the order of arrival. A TDNN wake-up is
        // enough for an answer, while an end-to-end wake-up or a TDNN miss waits for the other
        // member.
        Check({
            {"none, wake-up", couple, {e2eWakes}, {}},
            {"miss, none", couple, {tdnnMisses}, {}},
            {"wake-up, none", couple, {tdnnWakes}, {Final(tdnnWakes)}},
            {"wake-up, wake-up", couple, {e2eWakes, tdnnWakes}, {Final(tdnnWakes, confirmedByE2E)}},
            {"wake-up, miss", couple, {e2eMisses, tdnnWakes}, {Final(tdnnWakes, R"({"E2EScore": 0.125})")}},
            {"miss, wake-up", couple, {tdnnMisses, e2eWakes}, {Final(tdnnMisses, fromE2E)}},
            {"miss, miss", couple, {tdnnMisses, e2eMisses}, {Final(tdnnMisses, R"({"E2EScore": 0.125})")}},
        });
    }
}

TEST_F(TwoStageJudgeTest, TheHostCanDistrustTheEndToEndMember) {
    const Settings tdnnOnly{kModeCouple, 401, /*wakeupType=*/2};
    const Settings unconfidentWord{kModeCouple, 401, 0, /*unconfidentWord=*/true};
    // Under tdnnOnly an end-to-end wake-up still counts as the second result, but as an
    // unconfident one. The unconfidentWord setting shows only when the end-to-end wake-up came
    // first: a TDNN wake-up on another word then makes the outcome unconfident, while the default
    // word or a miss is merged as in scenes 402 and 403. With the TDNN result first, the plain
    // couple rules hold.
    Check({
        {"it cannot wake", tdnnOnly, {tdnnMisses, e2eWakes}, {Final(e2eWakes, R"({"result_type": "unconfident"})")}},
        {"the other can", tdnnOnly, {e2eWakes, tdnnWakes}, {Final(tdnnWakes)}},

        {"another word undoes both",
         unconfidentWord,
         {e2eWakes, tdnnWakesOnOwnWord},
         {Final(tdnnWakesOnOwnWord, R"({"result_type": "unconfident", "E2EScore": 0.875})")}},
        {"the default word", unconfidentWord, {e2eWakes, tdnnWakes}, {Final(tdnnWakes, confirmedByE2E)}},
        {"no word", unconfidentWord, {e2eWakes, tdnnMisses}, {Final(tdnnMisses, fromE2E)}},
        {"the TDNN member first", unconfidentWord, {tdnnWakesOnOwnWord}, {Final(tdnnWakesOnOwnWord)}},
        {"the end-to-end member second", unconfidentWord, {tdnnMisses, e2eWakes}, {Final(e2eWakes)}},
    });
}

TEST_F(TwoStageJudgeTest, ABoundaryResultSwitchesTheMode) {
    const Settings toNormal{kModeBoundaryToNormal};
    const Settings toCouple{kModeBoundaryToCouple};
    const Json::Value unconfident = Parse(R"({"result_type": "unconfident"})");
    // If the awaited results come before the boundary one, the round ends as unconfident with
    // nothing but a type and a channel, and the mode stays. To normal, the TDNN result alone does
    // that; to couple, it takes both members, and the second gives the channel. A single early
    // result counts as that member's say: after tdnnWakes and the boundary, e2eMisses is the
    // second result and final, so the early wake-up is lost.
    Check({
        {"to normal",
         toNormal,
         {e2eWakes, boundaryWakes, tdnnWakes},
         {Boundary(boundaryWakes), Final(tdnnWakes)},
         kModeNormal},
        {"to couple", toCouple, {boundaryWakes, e2eWakes}, {Boundary(boundaryWakes), Final(e2eWakes)}, kModeCouple},
        {"after a miss the couple is merged",
         toCouple,
         {boundaryMisses, e2eWakes, tdnnMisses},
         {Boundary(boundaryMisses), Final(tdnnMisses, fromE2E)},
         kModeCouple},
        {"a result before it is no wake-up",
         toNormal,
         {tdnnWakes, boundaryWakes},
         {Final(unconfident, R"({"channel": 0})")}},
        {"nor are two", toCouple, {tdnnWakes, e2eWakes}, {Final(unconfident, R"({"channel": 1})")}},
        {"one counts for the couple",
         toCouple,
         {tdnnWakes, boundaryWakes, e2eMisses},
         {Boundary(boundaryWakes), Final(e2eMisses)},
         kModeCouple},
    });
}

TEST_F(TwoStageJudgeTest, OtherEventsPassOnlyWithAJsonText) {
    TwoStageSettings settings;
    TwoStageJudge judge(settings);
    // The text is parsed and written anew, so "[1]" comes back in styled form, with the numbers 3
    // and 4 unchanged.
    EXPECT_THAT(judge.ProcessDecoderEvents({kAsrEventPartialResult, 3, 4, "[1]"}),
                Optional(FieldsAre(kAsrEventPartialResult, 3, 4, Parse("[1]").toStyledString())));
    EXPECT_FALSE(judge.ProcessDecoderEvents({kAsrEventPartialResult, 0, 0, "小棠"}));
    EXPECT_FALSE(judge.ProcessDecoderEvents(Message(kAsrEventEnded)));

    EXPECT_FALSE(judge.ProcessDecoderEvents({kAsrEventResult, 0, 0, "{"}));
    // This text is valid JSON but an array, and JsonCpp throws when an array is asked for a key.
    EXPECT_THROW(judge.ProcessDecoderEvents({kAsrEventResult, 0, 0, "[1]"}), Json::LogicError);
    // Neither the unreadable text nor the throw has used up the round's one result.
    EXPECT_TRUE(judge.ProcessDecoderEvents({kAsrEventResult, 0, 0, tdnnWakes.toStyledString()}));
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
