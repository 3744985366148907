#include <gtest/gtest.h>

#include <thread>

#include "config/local_asr_engine_params.h"

namespace DodazOreduz::Speech::Asr {
namespace {

TEST(WorkingCopy, ChangesOnlyWhenItIsRefreshedAfterAPublication) {
    LocalAsrEngineParams record;
    record.chunk_length_ms_ = 80;
    record.Publish();
    record.chunk_length_ms_ = 120;
    const auto copy = record.MakeWorkingCopy();
    const ScoreJudgeParams& judge = copy->judge_params_;
    EXPECT_FALSE(copy->Refresh()) << "an older publication must not undo what the copy was made with";
    EXPECT_EQ(copy->chunk_length_ms_, 120);

    record.judge_params_.phone_thres_[5] = 0.5f;
    EXPECT_FALSE(copy->Refresh());
    record.Publish();
    EXPECT_TRUE(judge.phone_thres_.empty());
    EXPECT_TRUE(copy->Refresh());
    EXPECT_EQ(judge.phone_thres_.at(5), 0.5f);
    EXPECT_FALSE(copy->Refresh());
}

TEST(WorkingCopy, NeverHoldsHalfOfAChange) {
    constexpr int kChanges = 2000;
    LocalAsrEngineParams record;
    record.skip_noise_ms_ = 0;
    std::thread reader([copy = record.MakeWorkingCopy()] {
        while (copy->skip_noise_ms_ < kChanges) {
            copy->Refresh();
            ASSERT_EQ(copy->judge_params_.hotword_thres_.size(), static_cast<size_t>(copy->skip_noise_ms_ % 7));
        }
    });
    for (int change = 1; change <= kChanges; ++change) {
        record.skip_noise_ms_ = change;
        record.judge_params_.hotword_thres_ = std::vector<HotWordThres>(change % 7);
        record.Publish();
    }
    reader.join();
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr
