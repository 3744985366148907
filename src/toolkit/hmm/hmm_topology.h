#pragma once

#include <iosfwd>
#include <utility>
#include <vector>

#include "toolkit/io/types.h"

namespace kaldi {

// The pdf class of a state that emits nothing.
constexpr int32 kNoPdf = -1;

// The states and transitions of each phone's HMM. A phone starts in state 0 and ends in its last state, which has
// neither a pdf nor transitions.
class HmmTopology {
public:
    struct HmmState {
        int32 forward_pdf_class = kNoPdf;
        int32 self_loop_pdf_class = kNoPdf;
        std::vector<std::pair<int32, BaseFloat>> transitions;  // destination state and probability
    };
    using TopologyEntry = std::vector<HmmState>;

    // Raises a toolkit error on a malformed or inconsistent topology.
    void Read(std::istream& is, bool binary);
    void Write(std::ostream& os, bool binary) const;

    // In ascending order.
    const std::vector<int32>& GetPhones() const { return mPhones; }

    // Both raise a toolkit error for a phone that has no entry.
    const TopologyEntry& TopologyForPhone(int32 phone) const;
    int32 NumPdfClasses(int32 phone) const;

    // Whether every state uses one pdf class for its self-loop and its other transitions.
    bool IsHmm() const;

private:
    void ReadBinary(std::istream& is);
    void ReadText(std::istream& is);
    void ReadTextPhones(std::istream& is);
    void WriteBinary(std::ostream& os) const;
    void WriteText(std::ostream& os) const;
    void Check() const;

    std::vector<int32> mPhones;
    std::vector<int32> mEntryOfPhone;  // -1 for an id that is no phone
    std::vector<TopologyEntry> mEntries;
};

}  // namespace kaldi
