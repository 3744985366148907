/*
 * Reads a graph from tab-separated text into a table that holds the arcs of state n at index n.
 * GetFstResource passes each recognised line to AddLine, which enforces the limits as the table
 * grows, and lets CheckArcs test targets and labels once all states are known. One violation
 * discards the whole table.
 */
#include "pruner/fst_table.h"

#include <algorithm>

#include "pruner/fixed_point.h"
#include "pruner/text_input.h"
#include "utils/log.h"

namespace DodazOreduz::Asr {
namespace {

using Fields = std::vector<std::string>;

constexpr char kLogTag[] = "AcousticPruner";
constexpr uint32_t kMaxStates = 1000;
constexpr uint32_t kMaxArcSlots = 3000;
constexpr size_t kMaxArcsOfState = 40;

// A weight is one more.
constexpr size_t kStateLineFields = 1;
constexpr size_t kArcLineFields = 4;

bool Has(const Fields& fields, size_t count) {
    return fields.size() == count || fields.size() == count + 1;
}

FstArc ParseArc(const Fields& fields) {
    // A missing weight costs 0. With 9 fraction bits 1.5 becomes 768, and from 64 upwards the
    // value saturates at 32767.
    const float weight = fields.size() > kArcLineFields ? ToFloat(fields.back()) : 0;
    return {ToInt(fields[1]), ToInt(fields[2]), ToInt(fields[3]), Fxpm<int16_t>(weight, kCostBits)};
}

// A state without arcs takes the slot of one.
bool AddLine(const Fields& fields, FstTable& table, uint32_t& arcSlots) {
    const bool isArc = Has(fields, kArcLineFields);
    // A negative state turns into a large unsigned number and so fails the limit below.
    const auto state = static_cast<uint32_t>(ToInt(fields[0]));
    if (state < kMaxStates) {
        // Grows but never shrinks the table. States skipped on the way exist without arcs and take
        // no slot in the count.
        table.resize(std::max<size_t>(table.size(), state + 1));
        std::vector<FstArc>& arcs = table[state];
        if (isArc) {
            arcs.push_back(ParseArc(fields));
        }
        if (arcs.size() > kMaxArcsOfState) {
            ASR_LOGE("arc num %{public}d error, more than limit num", static_cast<int>(arcs.size()));
            return false;
        }
        // A state's own line counts only while the state has no arcs, so it is free after its arcs
        // but takes a slot before them.
        arcSlots += isArc || arcs.empty() ? 1 : 0;
    }
    if (state >= kMaxStates || arcSlots > kMaxArcSlots) {
        ASR_LOGE("fst num %{public}u or arc num %{public}u error, more than limit",
                 std::max(state + 1, static_cast<uint32_t>(table.size())), arcSlots);
        return false;
    }
    return true;
}

// Has to wait for the last line, because an arc may lead to a state that appears later.
bool CheckArcs(const FstTable& table, bool wide) {
    for (const std::vector<FstArc>& arcs : table) {
        for (const FstArc& arc : arcs) {
            // The cast makes a negative target too large. In the narrow table labels must fit 16
            // bits; targets do so already, being below the state limit.
            if (static_cast<size_t>(arc.nextState) >= table.size() ||
                (!wide && !(FitsU16(arc.inputLabel) && FitsU16(arc.outputLabel)))) {
                ASR_LOGE("the arc %{public}d:%{public}d to state %{public}d does not fit the fst table", arc.inputLabel,
                         arc.outputLabel, arc.nextState);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

std::optional<FstTable> GetFstResource(const std::string& graphText, bool wide) {
    const auto lines = LinesOf(graphText);
    if (!lines) {
        ASR_LOGW("Get FstResource, line num invalid");
        return std::nullopt;
    }
    FstTable table;
    uint32_t arcSlots = 0;
    for (const std::string& line : *lines) {
        const Fields fields = FieldsOf(line, "\t");
        if (!Has(fields, kStateLineFields) && !Has(fields, kArcLineFields)) {
            // Lines with another number of fields, such as three, are skipped with a warning and
            // do not fail the graph.
            ASR_LOGW("fst state %{public}lu is not expected", fields.size());
        } else if (!AddLine(fields, table, arcSlots)) {
            return std::nullopt;
        }
    }
    if (!CheckArcs(table, wide)) {
        return std::nullopt;
    }
    return table;
}

}  // namespace DodazOreduz::Asr
