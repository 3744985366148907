// Cutting a text model, and reading it into the DSP's tables.

#include <cmath>

#include "job_fixture.h"
#include "pruner/e2e_model.h"
#include "pruner/fixed_point.h"
#include "pruner/layer_extraction.h"
#include "pruner/model_surgery.h"
#include "support/test_paths.h"
#include "toolkit/model_support.h"

namespace DodazOreduz::Asr {
namespace {

using namespace Speech::Utils;
using kaldi::Testing::Replaced;
using Testing::E2EText;
using testing::ElementsAre;
using testing::HasSubstr;
using Testing::NetworkText;

// Tests the float to fixed-point conversion, the choice of what a pruned model needs, the cutting
// of a text model, its reading into tables, and the parsing and packing of the end-to-end model.
// Several tests join a transition part, this one or TriplesText, to a NetworkText network. Pruned
// cuts such a text and Extract reads one into tables, so the two can be chained. The refusal tests
// damage one spot, cut the text short or step past a limit, and expect an empty result.
constexpr char kTransitions[] =
    "<Triples> 3 \n5 0 0 \n5 1 1 \n6 1 2 \n</Triples> \n<LogProbs> \n [ 0 -1 -2 -3 -4 -5 -6 ]\n</LogProbs> \n";

// With phone 5 and pdfs that repeat after `pdfs`.
std::string TriplesText(int count, int pdfs) {
    std::string text = "<Triples> " + std::to_string(count) + " \n";
    for (int i = 0; i < count; ++i) {
        text += "5 0 " + std::to_string(i % pdfs) + " \n";
    }
    return text + "</Triples> \n";
}

std::string Pruned(const std::string& model, const ModelNeeds& needs, bool nas) {
    std::istringstream in(model);
    // ReorderPdfs reads the text that ParseForPrune wrote, so the order is fixed. value() throws
    // on an empty result, so the cut-short test also requires that both steps hand on a truncated
    // text.
    std::istringstream pruned(ParseForPrune(in, needs, 3, nas).text);
    return ReorderPdfs(pruned, needs.pdfIds, nas).value();
}

// Of a network with one hidden layer of 2 by 3.
std::optional<Kws1Tables> Extract(const std::string& model, PruneType type, bool hidden, const IdSet& pdfIds = {0, 2}) {
    Kws1ModelInfo info;
    info.layerNum = 3;
    info.bottleNodeNum = 2;
    info.layersNodeNum = {3};
    JobOptions options;
    options.type = type;
    options.features[kFeatureHiddenLayers] = hidden;
    std::istringstream in(model);
    return ParseForMdlResource(in, info, options, pdfIds, 0);
}

TEST(FixedPoint, RoundsHalfUpAndSaturates) {
    // 1/1024 with 9 fraction bits is exactly half a step and goes up to 1; minus half a step also
    // goes up, to 0.
    EXPECT_EQ(Fxpm<int16_t>(0.0009765625F, 9), 1);
    EXPECT_EQ(Fxpm<int16_t>(-0.0009765625F, 9), 0);
    EXPECT_EQ(Fxpm<int16_t>(70, 9), 32767);
    EXPECT_EQ(Fxpm<int16_t>(-70, 9), -32768);
    // 256 * 2^23 is 2^31, one more than an int32_t holds.
    EXPECT_EQ(Fxpm<int32_t>(256, 23), INT32_MAX);
    EXPECT_EQ(Fxpm<int32_t>(-1, INT32_MAX), INT32_MIN);
    EXPECT_EQ(Fxpm<int32_t>(NAN, 9), 0);
}

TEST(ModelNeeds, HoldWholeTriplesAndOnlyPhonesThatTheDspKnows) {
    kaldi::TransitionModel model;
    kaldi::ReadKaldiObject(Testing::DataPath("model/final.mdl"), &model);
    const auto firstIdOf = [&](int phone) {
        int id = 1;
        while (model.TransitionIdToPhone(id) != phone) {
            ++id;
        }
        return id;
    };
    const int id = firstIdOf(21);
    // Asking for one id of a triple brings in its other id too, and entry 0, which belongs to no
    // transition.
    EXPECT_THAT(FilterTransitionIds({id + 1}, model, false).value().transitionIds, ElementsAre(0, id, id + 1));

    for (int phone = 1; phone <= 21; ++phone) {
        // These three phones pass with either value of the last argument; 11 to 20 pass only when
        // it is true.
        const bool always = phone == 1 || phone == 10 || phone == 21;
        EXPECT_EQ(FilterTransitionIds({0, firstIdOf(phone)}, model, false).has_value(), always) << phone;
        EXPECT_EQ(FilterTransitionIds({0, firstIdOf(phone)}, model, true).has_value(), always || phone > 10) << phone;
    }
}

TEST(ModelSurgery, KeepsOnlyWhatIsNeededAndClosesTheMatrix) {
    // Pdf 1 belongs to the second triple, whose ids are 3 and 4, as each triple here has two. Its
    // row is not the last of the matrix, so the closing bracket has to move to it. The triple then
    // calls the pdf 0, while the row still shows that it was 1: bias 1/64, scale 1/512, prior
    // exp(-(1 + 1/512)).
    const ModelNeeds needs = {{1}, {{5, 1, 1}}, {0, 3, 4}};
    EXPECT_EQ(Pruned(kTransitions + NetworkText(1, {2}, 3), needs, false),
              "<Triples> 1 \n5 1 0\n</Triples> \n<LogProbs> \n [ 0 -3 -4 ] \n</LogProbs> \n"
              "<Nnet> <NumComponents> 11 <Components> <SpliceComponent> <InputDim> 1 <Context> [ 0 ]\n"
              "<AffineComponentPreconditionedOnline> <LearningRate> 0.002 <LinearParams>  [\n  1 0 ]\n"
              "<BiasParams>  [ 0 ]\n<RankIn> 4 <RankOut> 5 </AffineComponentPreconditionedOnline> \n"
              "<AffineComponentPreconditionedOnline> <LearningRate> 0.002 <LinearParams>  [\n  1 ]\n"
              "<BiasParams>  [ 0.015625 ] \n<RankIn> 4 <RankOut> 5 </AffineComponentPreconditionedOnline> \n"
              "<FixedScaleComponent> <Scales>  [ 0.001953125 ] \n</FixedScaleComponent> \n"
              "<SoftmaxComponent> <Dim> 1 <ValueSum>  [ 1 ] \n<DerivSum>  [ ]\n<Count> 0 </SoftmaxComponent> \n"
              "</Components> </Nnet>  [ 0.367161627856 ] \n");

    // With nas the pdf keeps its number 1, so the output layer has to keep all three rows for that
    // number to fit.
    const std::string nas = Pruned(kTransitions + NetworkText(1, {2}, 3), needs, true);
    EXPECT_THAT(nas, testing::StartsWith("<Triples> 1 \n5 1 1\n</Triples> \n<LogProbs> \n [ 0 -3 -4 ] \n"));
    EXPECT_THAT(nas, HasSubstr("[\n  1 \n  1 \n  1 ]\n<BiasParams>  [ 0 0.015625 0.03125 ] \n"));
    EXPECT_THAT(nas, HasSubstr("<Dim> 3 <ValueSum>  [ 0 1 2 ] \n"));
}

TEST(ModelSurgery, AModelCutShortAnywhereGivesNoTables) {
    const ModelNeeds needs = {{0, 2}, {{5, 0, 0}, {6, 1, 2}}, {0, 1, 2, 5, 6}};
    const std::string model = kTransitions + NetworkText(2, {3}, 3);
    for (size_t size = 0; size <= model.size(); ++size) {
        // ReorderPdfs has turned pdfs 0 and 2 into 0 and 1, hence the ids given to Extract.
        const auto tables = Extract(Pruned(model.substr(0, size), needs, false), kPruneKws1, true, {0, 1});
        // Only the last character may go; with one more gone the tables are refused.
        EXPECT_EQ(tables.has_value(), size + 1 >= model.size()) << size;
    }
}

TEST(LayerExtraction, DamageCountsOnlyInTablesThatTheResourceCarries) {
    // Tells which jobs read the damaged part: kHidden the keyword job with hidden layers, kOutput
    // the keyword job with or without them, kAlways the all-model job as well.
    enum Table { kHidden, kOutput, kAlways };
    const std::tuple<const char*, const char*, Table> cases[] = {
        {"  1 0.0009765625 0 ]", "  1 0.0009765625 ]", kHidden},
        {"  1 0 0 \n", "  1 nan 0 \n", kHidden},
        {"  1 0 0 \n", "  1 0 0 \n  1 0 0 \n", kHidden},
        {"[ 0 0.015625 ]", "[ 0 ]", kHidden},
        {"  1 0.001953125 ]", "  1 ]", kOutput},
        {"0.03125 ]", "]", kOutput},
        {"<FixedScaleComponent>", "<OtherComponent>", kOutput},
        {"<AffineComponentPreconditionedOnline>", "<AffineComponent>", kOutput},
        {"<SoftmaxComponent>", "<AffineComponentPreconditionedOnline>", kOutput},
        {"</Nnet>  [ 0.367879441171", "</Nnet>  [ 0", kAlways},
        {"</Nnet>  [ 0.367879441171", "</Nnet>  [", kAlways},
        {"<Triples>", "<Tuples>", kAlways},
        {"6 1 2 \n", "6 1\n", kAlways},
    };
    for (const auto& [from, to, table] : cases) {
        const std::string model = Replaced(kTransitions + NetworkText(2, {3}, 3), from, to);
        EXPECT_FALSE(Extract(model, kPruneKws1, true)) << to;
        EXPECT_EQ(Extract(model, kPruneKws1, false).has_value(), table == kHidden) << to;
        EXPECT_EQ(Extract(model, kPruneAllModel, true).has_value(), table != kAlways) << to;
    }
}

TEST(LayerExtraction, HoldsToTheDspsLimits) {
    const std::string network = NetworkText(2, {3}, 700);
    // Both sides of each limit: 50500 triples, 4052 pdfs among the triples, 650 used pdfs. 65546
    // triples would pass for 10 if the count were cut to 16 bits before the check.
    const std::tuple<int, int, int, bool> cases[] = {
        {50500, 10, 1, true},   {50501, 10, 1, false}, {65536 + 10, 10, 1, false}, {5000, 4052, 1, true},
        {5000, 4053, 1, false}, {700, 700, 650, true}, {700, 700, 651, false},
    };
    for (const auto& [triples, pdfs, used, accepted] : cases) {
        IdSet pdfIds;
        for (int pdf = 0; pdf < used; ++pdf) {
            pdfIds.insert(pdf);
        }
        EXPECT_EQ(Extract(TriplesText(triples, pdfs) + network, kPruneAllModel, false, pdfIds).has_value(), accepted)
            << triples << " " << pdfs << " " << used;
    }
}

TEST(E2EModel, RefusesMalformedAndOversizeModels) {
    const std::string text = E2EText({7, 8});
    const std::pair<const char*, const char*> cases[] = {
        {"CONTINUE_NUM 3", "CONTINUE_NUM 0"},
        {"WAKEUP_THRESHOLD=900", "WAKEUP_THRESHOLD"},
        {"WAKEUP_THRESHOLD", "OTHER"},
        {"bits: 10", "bits: 0"},
        {"length: 2", "length: 3"},
        {"length: 2", "length: 1"},
        {"length: 2", "length: -2"},
        {"length: 2", "size: 2"},
        {"{ 3 }", "} 3 {"},
        {"{ 5 }\n", ""},
    };
    EXPECT_TRUE(ParseE2EModel(text));
    for (const auto& [from, to] : cases) {
        EXPECT_FALSE(ParseE2EModel(Replaced(text, from, to))) << from << " -> " << to;
    }

    // 40 bytes of parameters, 58 of heads and other arrays; sizes are 4 more than a multiple of 8.
    const auto pack = [](size_t values) {
        return PackE2EModel(ParseE2EModel(E2EText(std::vector<int>(values, 1))).value(), {});
    };
    // 102349 values of two bytes fill the limit exactly. One more makes 204798 bytes, which rounds
    // up to 204804 and is over it.
    EXPECT_EQ(pack((204796 - 98) / 2).value().size(), 204796U + 12);
    EXPECT_FALSE(pack((204796 - 98) / 2 + 1));
}

}  // namespace
}  // namespace DodazOreduz::Asr
