/*
 * Builds best paths by hand and checks how they are folded into runs of one phone, and where a
 * long silence cuts the runs into spans. Parse fills mRuns from a lattice, and the tests compare
 * mRuns or hand it on to the splitter. A run's start and end count arcs, while its frame count
 * leaves out arcs that carry no frame, so the two can disagree.
 */
#include "postprocess/phone_runs.h"

#include <gmock/gmock.h>

#include "postprocess/step_fixture.h"
#include "support/log_capture.h"

namespace DodazOreduz::Speech::Asr::Test {
namespace {

using testing::_;
using testing::ElementsAre;
using testing::FieldsAre;

class PhoneRunsTest : public StepFixture {
protected:
    int Parse(const kaldi::Lattice& path, bool withGraphCost = false) {
        return GetPhonemeScore(&path, mResource->mTransModel, withGraphCost, mRuns);
    }

    PhoneRuns mRuns;
};

TEST_F(PhoneRunsTest, ArcsWithoutAFrameLengthenARunButDoNotSplitOrScoreIt) {
    const auto path =
        MakePath({{0, 1}, {kSil, 2}, {kC, 4, -0.5f}, {0, 1, 9.0f}, {kC, 4, -0.25f}, {0, 2}, {kA, 2, 1.0f}});

    // On a path walked to its end the result is one less than the number of runs: 2 for these
    // three, -1 for the path without arcs in the next test.
    EXPECT_EQ(Parse(path), 2);
    // The C run spans arcs 3 to 14 but has 8 frames. Its score is 4 * -0.5 + 4 * -0.25 = -3, so
    // the 9 on the frameless arc in its middle is not added.
    EXPECT_THAT(mRuns, ElementsAre(FieldsAre(kSil, 1.0f, 2, 1, 3, false), FieldsAre(kC, -3.0f, 8, 3, 14, false),
                                   FieldsAre(kA, 2.0f, 2, 14, 16, false)));
    // The length comes from the arc positions, 21 - 12 = 9, but the mean from the frames, -3.2 /
    // 8.
    EXPECT_EQ(PrintIlablePhoneInfo({57, -3.2f, 8, 12, 21}), "57,9,-0.40");

    Parse(path, /*withGraphCost=*/true);
    // Eight arcs with a frame cost 8 * 0.125 = 1 more. With the three frameless arcs it would be
    // -4.375.
    EXPECT_EQ(mRuns[1].score, -4.0f);
}

TEST_F(PhoneRunsTest, PathsThatCannotBeWalkedGiveZero) {
    Testing::LogCapture log;
    EXPECT_EQ(Parse(MakePath({})), -1);
    EXPECT_EQ(Parse(kaldi::Lattice()), 0);
    EXPECT_TRUE(log.Contains("get phoneme score, invalid params"));

    // The fork lies in the third frame of the vowel: its run stays, marked as cut short.
    kaldi::Lattice forked = MakePath(Ca(0.5f));
    forked.AddArc(10, forked.Arcs(9)[0]);
    EXPECT_EQ(Parse(forked), 0);
    EXPECT_TRUE(log.Contains("arc not only"));
    // Half of the vowel's 2 points lies on its first frame and half on its last, so the two frames
    // before the fork hold 1.
    EXPECT_THAT(mRuns, ElementsAre(FieldsAre(kSil, 2.0f, 4, 0, 4, false), FieldsAre(kC, 2.0f, 4, 4, 8, false),
                                   FieldsAre(kA, 1.0f, 2, 8, _, true)));
}

TEST_F(PhoneRunsTest, OnlyLongSilencesPartSpans) {
    const struct {
        const char* name;
        Sounds sounds;
        std::vector<PhoneSpan> spans;
    } cases[] = {
        {"only silence", {{kSil, 200}, {kHum, 3}}, {}},
        {"at the limit", {{kSil, 200}, {kA, 3}, {kSil, 100}, {kE, 3}}, {{1, 3}}},
        {"over the limit", {{kA, 3}, {kSil, 101}, {kHum, 101}, {kE, 3}, {kO, 3}, {kSil, 101}}, {{0}, {3, 4}}},
        {"two silences do not add up", {{kA, 3}, {kSil, 60}, {kHum, 60}, {kE, 3}}, {{0, 3}}},
        {"the list decides, not the phone's number", {{kCough, 200}, {kHum, 3}, {kA, 3}}, {{0, 2}}},
    };
    for (const auto& c : cases) {
        Parse(MakePath(c.sounds));
        // Spans are pairs of run indices with both ends included: {1, 3} runs from A across the
        // silence of exactly 100 frames to E. A silence of 101 ends a span, and the silent runs at
        // the cut belong to neither side.
        EXPECT_EQ(SplitSpansByLongSilence(mRuns, mResource->mSilIds, 100), c.spans) << c.name;
    }
}

}  // namespace
}  // namespace DodazOreduz::Speech::Asr::Test
