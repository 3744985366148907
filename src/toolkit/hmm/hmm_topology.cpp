/*
 * Reads, checks, writes and looks up the HMM topologies of phones. A table indexed by phone id
 * leads to a list of states, so several phones can share one entry. Read fills a fresh object from
 * the binary or the text form, runs Check on it and then moves it into place, and the later
 * lookups rely on what Check has established. Writing uses IsHmm to choose between one and two pdf
 * classes per state, and the data shows the choice by a leading mark in binary and by its tokens
 * in text.
 */
#include "toolkit/hmm/hmm_topology.h"

#include <algorithm>

#include "toolkit/io/basic_io.h"
#include "toolkit/io/error.h"

namespace kaldi {
namespace {

using HmmState = HmmTopology::HmmState;
using TopologyEntry = HmmTopology::TopologyEntry;

constexpr int32 kNoEntry = -1;
// Stands ahead of the binary entry count when states have two pdf classes.
constexpr int32 kTwoClassMark = -1;
// Phone ids index tables, and in text nothing else bounds them.
constexpr int32 kMaxPhone = 1 << 20;

std::string NextToken(std::istream& is) {
    std::string token;
    ReadToken(is, false, &token);
    return token;
}

void Require(const std::string& token, const char* expected) {
    if (token != expected) {
        FailOnToken(expected, token);
    }
}

void ReadTransition(std::istream& is, bool binary, HmmState* state) {
    // The destination comes first in the stream and needs its own statement, because the order in
    // which function arguments are evaluated is unspecified.
    const auto destination = ReadBasicType<int32>(is, binary);
    state->transitions.emplace_back(destination, ReadBasicType<BaseFloat>(is, binary));
}

HmmState ReadTextState(std::istream& is) {
    HmmState state;
    // The caller has consumed "<State>" and the number. A state without a pdf class token keeps
    // kNoPdf for both classes.
    std::string token = NextToken(is);
    if (token == "<PdfClass>" || token == "<ForwardPdfClass>") {
        // "<PdfClass> 0" gives the classes 0 and 0, while "<ForwardPdfClass> 0 <SelfLoopPdfClass>
        // 1" gives 0 and 1, the second number replacing the copy made here.
        state.forward_pdf_class = state.self_loop_pdf_class = ReadBasicType<int32>(is, false);
        if (token == "<ForwardPdfClass>") {
            ExpectToken(is, false, "<SelfLoopPdfClass>");
            state.self_loop_pdf_class = ReadBasicType<int32>(is, false);
        }
        token = NextToken(is);
    }
    for (; token == "<Transition>"; token = NextToken(is)) {
        ReadTransition(is, false, &state);
    }
    Require(token, "</State>");
    return state;
}

TopologyEntry ReadTextStates(std::istream& is) {
    TopologyEntry entry;
    for (std::string token = NextToken(is); token != "</TopologyEntry>"; token = NextToken(is)) {
        Require(token, "<State>");
        // Transitions name their destination by its position in the entry, so a state's number has
        // to equal the count of states before it.
        if (ReadBasicType<int32>(is, false) != static_cast<int32>(entry.size())) {
            KALDI_ERROR("States are expected to be in order from zero, expected ", entry.size());
        }
        entry.push_back(ReadTextState(is));
    }
    return entry;
}

void WriteTextState(std::ostream& os, int32 number, const HmmState& state, bool oneClass) {
    const auto field = [&os](const char* token, int32 value) {
        WriteToken(os, false, token);
        WriteBasicType(os, false, value);
    };
    field("<State>", number);
    // Testing one class is enough, because Check lets through either two real classes or none. The
    // reader restores kNoPdf from the missing token.
    if (state.forward_pdf_class != kNoPdf) {
        field(oneClass ? "<PdfClass>" : "<ForwardPdfClass>", state.forward_pdf_class);
        if (!oneClass) {
            field("<SelfLoopPdfClass>", state.self_loop_pdf_class);
        }
    }
    for (const auto& [destination, probability] : state.transitions) {
        field("<Transition>", destination);
        WriteBasicType(os, false, probability);
    }
    os << "</State> \n";
}

void CheckEntry(const TopologyEntry& entry) {
    // The size is tested first, so that back() is not called on an empty entry.
    if (entry.size() < 2 || !entry.back().transitions.empty() || entry.back().forward_pdf_class != kNoPdf) {
        KALDI_ERROR("HmmTopology: an entry must end in a state without pdf and transitions, after another state");
    }
    const auto numStates = static_cast<int32>(entry.size());
    for (const HmmState& state : entry) {
        // Pdf classes are numbered without gaps, and a state has at most two.
        const auto [low, high] = std::minmax(state.forward_pdf_class, state.self_loop_pdf_class);
        // With three states, classes 0 to 5 pass, and so does the pair -1, -1 of a state that
        // emits nothing. The pair -1, 2 is refused, as half a pdf assignment has no meaning.
        if (low < kNoPdf || high >= 2 * numStates || (low == kNoPdf && high != kNoPdf)) {
            KALDI_ERROR("HmmTopology: invalid pdf classes ", state.forward_pdf_class, ", ", state.self_loop_pdf_class);
        }
        for (const auto& [destination, probability] : state.transitions) {
            // Written as a negation so that NaN is refused along with zero and negative
            // probabilities.
            if (destination < 0 || destination >= numStates || !(probability > 0)) {
                KALDI_ERROR("HmmTopology: invalid transition to ", destination, " with probability ", probability);
            }
        }
    }
}

}  // namespace

void HmmTopology::Read(std::istream& is, bool binary) {
    HmmTopology read;
    ExpectToken(is, binary, "<Topology>");
    // Both readers also consume "</Topology>": the binary one expects it at its end, the text one
    // stops its loop on it.
    binary ? read.ReadBinary(is) : read.ReadText(is);
    // Neither reader verifies entry numbers, destinations or pdf classes, so this must come before
    // the result is moved into place.
    read.Check();
    *this = std::move(read);
}

void HmmTopology::ReadBinary(std::istream& is) {
    ReadIntegerVector(is, true, &mPhones);
    ReadIntegerVector(is, true, &mEntryOfPhone);
    // Either the number of entries or the mark, in which case the number follows. Another negative
    // number yields no entries, and Check accepts no topology without them.
    auto entriesLeft = ReadBasicType<int32>(is, true);
    const bool twoClasses = entriesLeft == kTwoClassMark;
    if (twoClasses) {
        entriesLeft = ReadCount(is, true);
    }
    for (; entriesLeft > 0; --entriesLeft) {
        TopologyEntry& entry = mEntries.emplace_back();
        for (int32 statesLeft = ReadCount(is, true); statesLeft > 0; --statesLeft) {
            HmmState& state = entry.emplace_back();
            state.forward_pdf_class = ReadBasicType<int32>(is, true);
            // With one class per state the form holds a single number, which then serves both
            // uses.
            state.self_loop_pdf_class = twoClasses ? ReadBasicType<int32>(is, true) : state.forward_pdf_class;
            for (int32 transitionsLeft = ReadCount(is, true); transitionsLeft > 0; --transitionsLeft) {
                ReadTransition(is, true, &state);
            }
        }
    }
    ExpectToken(is, true, "</Topology>");
}

void HmmTopology::ReadText(std::istream& is) {
    for (std::string token = NextToken(is); token != "</Topology>"; token = NextToken(is)) {
        Require(token, "<TopologyEntry>");
        ReadTextPhones(is);
        mEntries.push_back(ReadTextStates(is));
    }
    // Phones arrive grouped by entry, but Check and GetPhones need them ascending. If entry 0
    // lists 2 and 5 and entry 1 lists 3, this turns 2, 5, 3 into 2, 3, 5, and mEntryOfPhone is -1,
    // -1, 0, 1, -1, 0.
    std::sort(mPhones.begin(), mPhones.end());
}

// Gives the listed phones to the entry that is read next.
void HmmTopology::ReadTextPhones(std::istream& is) {
    ExpectToken(is, false, "<ForPhones>");
    // The list has no count; the "<" of its closing token ends it. An empty list is accepted.
    while (Peek(is, false) != '<') {
        const auto phone = ReadBasicType<int32>(is, false);
        if (phone <= 0 || phone > kMaxPhone) {
            KALDI_ERROR("HmmTopology: invalid phone ", phone);
        }
        // The table only grows, as a later phone may have a lower id. The range check above keeps
        // phone + 1 from overflowing and the table from becoming huge.
        mEntryOfPhone.resize(std::max<size_t>(mEntryOfPhone.size(), phone + 1), kNoEntry);
        // ReadText appends the entry after its phones, so the present size is the index it will
        // get.
        mEntryOfPhone[phone] = static_cast<int32>(mEntries.size());
        mPhones.push_back(phone);
    }
    ExpectToken(is, false, "</ForPhones>");
}

void HmmTopology::Check() const {
    std::vector<int32> phonesWithEntry;
    for (size_t phone = 0; phone < mEntryOfPhone.size(); ++phone) {
        if (mEntryOfPhone[phone] == kNoEntry) {
            continue;
        }
        // The cast makes negative entries other than -1 fail too. Phone 0 may not have an entry.
        if (phone == 0 || static_cast<size_t>(mEntryOfPhone[phone]) >= mEntries.size()) {
            KALDI_ERROR("HmmTopology: invalid entry ", mEntryOfPhone[phone], " for phone ", phone);
        }
        phonesWithEntry.push_back(static_cast<int32>(phone));
    }
    // The right side is ascending and free of duplicates by construction. The comparison therefore
    // catches a phone listed twice, one without an entry, an entry for an unlisted phone and a
    // wrong order.
    if (mPhones.empty() || mPhones != phonesWithEntry) {
        KALDI_ERROR("HmmTopology: there must be phones, each with exactly one entry");
    }
    std::for_each(mEntries.begin(), mEntries.end(), CheckEntry);
}

void HmmTopology::Write(std::ostream& os, bool binary) const {
    WriteToken(os, binary, "<Topology>");
    binary ? WriteBinary(os) : WriteText(os);
    WriteToken(os, binary, "</Topology>");
    WriteLineEnd(os, binary);
}

void HmmTopology::WriteBinary(std::ostream& os) const {
    const auto writeInt = [&os](auto value) { WriteBasicType(os, true, static_cast<int32>(value)); };
    const bool twoClasses = !IsHmm();
    WriteIntegerVector(os, true, mPhones);
    WriteIntegerVector(os, true, mEntryOfPhone);
    // The mark must precede the count, since ReadBinary decides by the first number how many
    // classes to read per state.
    if (twoClasses) {
        writeInt(kTwoClassMark);
    }
    writeInt(mEntries.size());
    for (const TopologyEntry& entry : mEntries) {
        writeInt(entry.size());
        for (const HmmState& state : entry) {
            writeInt(state.forward_pdf_class);
            if (twoClasses) {
                writeInt(state.self_loop_pdf_class);
            }
            writeInt(state.transitions.size());
            for (const auto& [destination, probability] : state.transitions) {
                writeInt(destination);
                WriteBasicType(os, true, probability);
            }
        }
    }
}

void HmmTopology::WriteText(std::ostream& os) const {
    const bool oneClass = IsHmm();
    os << "\n";
    for (size_t entry = 0; entry < mEntries.size(); ++entry) {
        os << "<TopologyEntry> \n<ForPhones> \n";
        for (const int32 phone : mPhones) {
            // An entry that no phone uses is still written, with an empty list, so the numbering
            // of entries survives a round trip.
            if (static_cast<size_t>(mEntryOfPhone[phone]) == entry) {
                WriteBasicType(os, false, phone);
            }
        }
        os << "\n</ForPhones> \n";
        // Numbers restart at zero in every entry, as ReadTextStates demands.
        int32 number = 0;
        for (const HmmState& state : mEntries[entry]) {
            WriteTextState(os, number++, state, oneClass);
        }
        os << "</TopologyEntry> \n";
    }
}

const TopologyEntry& HmmTopology::TopologyForPhone(int32 phone) const {
    // The cast turns a negative phone into a huge index, so one comparison covers both ends.
    if (static_cast<size_t>(phone) >= mEntryOfPhone.size() || mEntryOfPhone[phone] == kNoEntry) {
        KALDI_ERROR("TopologyForPhone(), phone ", phone, " not covered.");
    }
    return mEntries[mEntryOfPhone[phone]];
}

int32 HmmTopology::NumPdfClasses(int32 phone) const {
    // Starting from kNoPdf makes the result 0 if no state emits. States with the classes 0, 1 and
    // 2, 3 before the final one give 4.
    int32 highest = kNoPdf;
    for (const HmmState& state : TopologyForPhone(phone)) {
        highest = std::max({highest, state.forward_pdf_class, state.self_loop_pdf_class});
    }
    return highest + 1;
}

bool HmmTopology::IsHmm() const {
    // A state that emits nothing counts as having one class, because both its fields are kNoPdf.
    const auto oneClass = [](const HmmState& state) { return state.forward_pdf_class == state.self_loop_pdf_class; };
    return std::all_of(mEntries.begin(), mEntries.end(),
                       [&](const TopologyEntry& entry) { return std::all_of(entry.begin(), entry.end(), oneClass); });
}

}  // namespace kaldi
