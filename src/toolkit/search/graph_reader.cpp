/*
 * Turns the bytes of a binary OpenFst graph into a flat ArcTable and, for callers that want one,
 * copies that into a StdVectorFst. A Cursor walks the bytes and checks each size before it takes
 * anything. The header decides which of two state readers runs, and both hand their states to
 * AddState, which checks weights, labels and targets. States must be added in file order, because
 * a state's number is the count of those added before it. KALDI_ERROR has to leave by throwing,
 * since the code behind each check relies on that check.
 */
#include "toolkit/search/graph_reader.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include <fst/vector-fst.h>

#include "toolkit/io/error.h"
#include "toolkit/io/file_io.h"

namespace fst {
namespace {

constexpr int32_t kGraphMagic = 2125659606;
constexpr int32_t kSymbolTableMagic = 2125658996;
constexpr int32_t kCurrentVersion = 2;
constexpr int32_t kAlignedConstVersion = 1;
constexpr size_t kAlignment = 16;

using kaldi::ArcTable;
using FileArc = ArcTable::Arc;
// Arcs are copied out of the file byte for byte, so the struct must be exactly as large as a
// record there.
static_assert(sizeof(FileArc) == 16);

// One state record of the "const" type, copied whole from the file: five fields of 4 bytes make 20
// without padding, so neither their order nor their widths may change.
struct FileConstState {
    float final;
    uint32_t firstArc;
    uint32_t numArcs;
    uint32_t numInputEpsilons;
    uint32_t numOutputEpsilons;
};

// Holds a view, so the bytes must outlive the cursor and whatever Take() returns. The position
// never passes the end, which keeps the subtraction in BytesLeft() from wrapping around.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : mBytes(bytes) {}

    size_t BytesLeft() const { return mBytes.size() - mPosition; }

    // Returns the count, if that many items can follow.
    size_t Expect(int64_t count, size_t itemSize) const {
        // Dividing the bytes left cannot overflow, as multiplying an unchecked count could. With
        // 40 bytes left and items of 16, 40 / 16 = 2, so a count of 3 fails.
        if (count < 0 || static_cast<uint64_t>(count) > BytesLeft() / itemSize) {
            KALDI_ERROR("Graph is cut short or has a bad size at byte ", mPosition);
        }
        return static_cast<size_t>(count);
    }

    std::string_view Take(int64_t count, size_t itemSize = 1) {
        const std::string_view taken = mBytes.substr(mPosition, Expect(count, itemSize) * itemSize);
        mPosition += taken.size();
        return taken;
    }

    template <typename T>
    T Read() {
        T value;
        // The position may have any alignment, so the value is copied and not read through a cast
        // pointer.
        std::memcpy(&value, Take(1, sizeof(T)).data(), sizeof(T));
        return value;
    }

    std::string_view ReadString() { return Take(Read<int32_t>()); }

    // Skips to the next multiple of 16, counted from the start of this cursor's bytes. At 36 the
    // remainder is 4 and 12 bytes go; at 48 the outer remainder turns 16 into 0.
    void Align() { Take(static_cast<int64_t>((kAlignment - mPosition % kAlignment) % kAlignment)); }

private:
    std::string_view mBytes;
    size_t mPosition = 0;
};

struct Header {
    std::string_view type;
    int32_t version;
    int32_t flags;
    int64_t start;
    int64_t numStates;
    int64_t numArcs;  // not filled in for the vector type
};

void SkipSymbolTable(Cursor* in) {
    if (in->Read<int32_t>() != kSymbolTableMagic) {
        KALDI_ERROR("Graph has a bad symbol table");
    }
    in->ReadString();     // the table's name
    in->Read<int64_t>();  // its next free key
    // Each entry takes at least 12 bytes, a string length and a key, so an absurd count fails
    // before the loop begins.
    for (size_t left = in->Expect(in->Read<int64_t>(), sizeof(int32_t) + sizeof(int64_t)); left > 0; --left) {
        in->ReadString();
        in->Read<int64_t>();
    }
}

Header ReadHeader(Cursor* in) {
    if (in->Read<int32_t>() != kGraphMagic) {
        KALDI_ERROR("Not a binary OpenFst graph");
    }
    Header header;
    header.type = in->ReadString();
    if (in->ReadString() != StdArc::Type()) {
        KALDI_ERROR("Graph's arc type is not \"", StdArc::Type(), "\"");
    }
    header.version = in->Read<int32_t>();
    header.flags = in->Read<int32_t>();
    in->Read<uint64_t>();  // the properties, which are worked out anew and not believed
    header.start = in->Read<int64_t>();
    header.numStates = in->Read<int64_t>();
    header.numArcs = in->Read<int64_t>();
    // The tables lie between the header and the states, input symbols first, so the cursor must
    // pass them to reach the first state.
    for (const int32_t table : {FstHeader::HAS_ISYMBOLS, FstHeader::HAS_OSYMBOLS}) {
        if ((header.flags & table) != 0) {
            SkipSymbolTable(in);
        }
    }
    return header;
}

void CheckWeight(float weight, int32_t state) {
    // Plus infinity is a member and passes; as a final cost it marks a state that is not final.
    if (!TropicalWeight(weight).Member()) {
        KALDI_ERROR("Graph has the weight ", weight, " at state ", state);
    }
}

void Reserve(size_t numStates, size_t mostArcs, ArcTable* graph) {
    graph->arcs.reserve(mostArcs);
    graph->finalCosts.reserve(numStates);
    graph->firstArcs.reserve(numStates + 1);
}

// Here numStates is the count for the whole graph, not the states added so far, so an arc may
// point to a later state.
void AddState(float final, std::string_view arcBytes, size_t numStates, ArcTable* graph) {
    const int32_t state = graph->NumStates();
    CheckWeight(final, state);
    const size_t numArcs = arcBytes.size() / sizeof(FileArc);
    Cursor arcs(arcBytes);
    for (size_t i = 0; i < numArcs; ++i) {
        const auto arc = arcs.Read<FileArc>();
        if (arc.ilabel < 0 || arc.olabel < 0) {
            KALDI_ERROR("Graph has a negative label at state ", state);
        }
        if (arc.nextstate < 0 || static_cast<size_t>(arc.nextstate) >= numStates) {
            KALDI_ERROR("Graph has an arc from state ", state, " to the missing state ", arc.nextstate);
        }
        CheckWeight(arc.weight, state);
        graph->arcs.push_back(arc);
    }
    graph->EndState(final);
}

void ReadVectorStates(const Header& header, Cursor* in, ArcTable* graph) {
    constexpr size_t kStateBytes = sizeof(float) + sizeof(int64_t);
    const size_t numStates = in->Expect(header.numStates, kStateBytes);
    // What the states do not need for themselves bounds the arcs: 100 bytes left and 3 states of
    // 12 give room for (100 - 36) / 16 = 4. Expect() has made sure that the subtraction cannot
    // wrap.
    Reserve(numStates, (in->BytesLeft() - numStates * kStateBytes) / sizeof(FileArc), graph);
    for (size_t state = 0; state < numStates; ++state) {
        // Read in a statement of its own, because C++ does not fix the order in which a call's
        // arguments are evaluated.
        const auto final = in->Read<float>();
        AddState(final, in->Take(in->Read<int64_t>(), sizeof(FileArc)), numStates, graph);
    }
}

void ReadConstStates(const Header& header, Cursor* in, ArcTable* graph) {
    const auto takeTable = [&](int64_t count, size_t itemSize) {
        if (header.version == kAlignedConstVersion || (header.flags & FstHeader::IS_ALIGNED) != 0) {
            in->Align();
        }
        return Cursor(in->Take(count, itemSize));
    };
    Cursor states = takeTable(header.numStates, sizeof(FileConstState));
    Cursor arcs = takeTable(header.numArcs, sizeof(FileArc));
    // The casts of both counts are sound only after takeTable has refused negative ones.
    const auto numStates = static_cast<size_t>(header.numStates);
    Reserve(numStates, static_cast<size_t>(header.numArcs), graph);
    // States that could share arcs would let a small file describe a huge graph.
    uint64_t nextArc = 0;
    for (size_t state = 0; state < numStates; ++state) {
        const auto entry = states.Read<FileConstState>();
        // Arc runs must follow each other without gap or overlap: states with 2, 0 and 3 arcs have
        // to begin at 0, 2 and 2.
        if (entry.firstArc != nextArc) {
            KALDI_ERROR("Graph has a bad arc position at state ", state);
        }
        AddState(entry.final, arcs.Take(entry.numArcs, sizeof(FileArc)), numStates, graph);
        nextArc += entry.numArcs;
    }
}

ArcTable ParseArcTable(std::string_view bytes) {
    Cursor in(bytes);
    const Header header = ReadHeader(&in);
    ArcTable graph;
    if (header.type == "vector" && header.version == kCurrentVersion) {
        ReadVectorStates(header, &in, &graph);
    } else if (header.type == "const" &&
               (header.version == kCurrentVersion || header.version == kAlignedConstVersion)) {
        ReadConstStates(header, &in, &graph);
    } else {
        KALDI_ERROR("Graph is not of the type \"vector\" or \"const\" in a known version");
    }
    // kNoStateId passes, so a graph without a start is still read. The upper bound also makes the
    // cast to 32 bits below lossless.
    if (header.start < kNoStateId || header.start >= graph.NumStates()) {
        KALDI_ERROR("Graph starts in the missing state ", header.start);
    }
    graph.start = static_cast<int32_t>(header.start);
    return graph;
}

std::unique_ptr<StdVectorFst> ToVectorFst(const ArcTable& table) {
    auto graph = std::make_unique<StdVectorFst>();
    graph->ReserveStates(table.NumStates());
    for (const float finalCost : table.finalCosts) {
        const int32_t state = graph->AddState();
        graph->SetFinal(state, finalCost);
        for (uint32_t i = table.firstArcs[state]; i < table.firstArcs[state + 1]; ++i) {
            const ArcTable::Arc& arc = table.arcs[i];
            graph->AddArc(state, StdArc(arc.ilabel, arc.olabel, arc.weight, arc.nextstate));
        }
    }
    graph->SetStart(table.start);
    return graph;
}

}  // namespace

std::unique_ptr<StdVectorFst> ParseFst(std::string_view bytes) {
    return ToVectorFst(ParseArcTable(bytes));
}

std::unique_ptr<StdVectorFst> ReadFstKaldi(const std::string& path) {
    return ToVectorFst(ReadArcTable(path));
}

ArcTable ReadArcTable(const std::string& path) {
    kaldi::Input input(path);
    std::istream& file = input.Stream();
    // If seeking fails, tellg() gives -1, which the next check refuses.
    const std::streamoff size = file.seekg(0, std::ios::end).tellg();
    // Below this size states and arcs can be numbered in 32 bits.
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) {
        KALDI_ERROR("Graph ", path, " has the size ", size);
    }
    kaldi::BulkVector<char> bytes(static_cast<size_t>(size));
    if (!file.seekg(0).read(bytes.data(), size)) {
        KALDI_ERROR("Cannot read graph ", path);
    }
    // The table holds copies of the arcs, so the buffer may go when this returns.
    return ParseArcTable({bytes.data(), bytes.size()});
}

}  // namespace fst
