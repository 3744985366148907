/*
 * Writes a graph as tab-separated text and collects the input labels from such text. AudioPrintFst
 * hands one state at a time to PeloPrintState, which ends its lines through EndLine, so that arcs
 * and final states share one rule for weights. MoveStartToFront changes the graph in memory, so it
 * has to run before printing if the text is to begin with state 0.
 */
#include "pruner/graph_text.h"

#include <fst/statesort.h>
#include <fst/vector-fst.h>

#include <charconv>
#include <numeric>
#include <utility>

#include "pruner/text_input.h"
#include "utils/log.h"

namespace DodazOreduz::Asr {
namespace {

using StateId = fst::StdArc::StateId;

constexpr char kLogTag[] = "QZT AcousticPrunerExtra";
constexpr int kWeightDecimals = 9;
constexpr size_t kInputField = 2;

void EndLine(fst::TropicalWeight weight, std::string& text) {
    if (weight.Value() != 0) {
        // The longest finite float takes 50 characters here: a sign, 39 digits, the point and nine
        // decimals.
        char digits[100];
        const auto printed =
            std::to_chars(digits, std::end(digits), weight.Value(), std::chars_format::fixed, kWeightDecimals);
        text.append("\t").append(digits, printed.ptr);
    }
    text += '\n';
}

void PeloPrintState(const fst::StdVectorFst& graph, StateId state, std::string& text) {
    for (fst::ArcIterator<fst::StdVectorFst> arcs(graph, state); !arcs.Done(); arcs.Next()) {
        const fst::StdArc& arc = arcs.Value();
        text += std::to_string(state);
        for (const int field : {arc.nextstate, arc.ilabel, arc.olabel}) {
            text.append("\t").append(std::to_string(field));
        }
        EndLine(arc.weight, text);
    }
    if (graph.Final(state) != fst::TropicalWeight::Zero() || graph.NumArcs(state) == 0) {
        text += std::to_string(state);
        EndLine(graph.Final(state), text);
    }
}

}  // namespace

std::string AudioPrintFst(const fst::StdVectorFst& graph) {
    std::string text;
    if (graph.Start() == fst::kNoStateId) {
        return text;
    }
    PeloPrintState(graph, graph.Start(), text);
    for (StateId state = 0; state < graph.NumStates(); ++state) {
        if (state != graph.Start()) {
            PeloPrintState(graph, state, text);
        }
    }
    return text;
}

void MoveStartToFront(fst::StdVectorFst& graph) {
    if (graph.Start() <= 0) {
        return;
    }
    std::vector<StateId> numbers(graph.NumStates());
    std::iota(numbers.begin(), numbers.end(), 0);
    // Swapping two entries keeps this a permutation, which StateSort needs. With start 3 of 5
    // states it reads 3, 1, 2, 0, 4: old state 3 becomes 0 and old state 0 becomes 3.
    std::swap(numbers[0], numbers[graph.Start()]);
    fst::StateSort(&graph, numbers);
}

std::optional<std::set<int32_t>> GetTransitionIds(const std::string& graphText) {
    const auto lines = LinesOf(graphText);
    if (!lines) {
        ASR_LOGW("Get Transition Ids, line num invalid");
        return std::nullopt;
    }
    std::set<int32_t> ids;
    for (const std::string& line : *lines) {
        // A state's own line has at most two fields and an arc's at least four, so the field count
        // tells them apart.
        if (const std::vector<std::string> fields = FieldsOf(line, "\t"); fields.size() > kInputField) {
            ids.insert(ToInt(fields[kInputField]));
        }
    }
    if (ids.empty()) {
        ASR_LOGW("mTransIds num is 0");
    }
    return ids;
}

}  // namespace DodazOreduz::Asr
