/*
 * Loads and saves the transition model and answers queries about its transition ids. Read takes
 * the topology, the sorted tuples and the log-probabilities, and then NumberTransitions derives
 * the id tables, which are not stored. Those tables lead from an id to its transition state, from
 * there to its tuple, and from the tuple to the topology state that lists the transitions. The
 * numbering therefore follows from the order of the tuples and of the transitions within a
 * topology state, and changing either would give existing graphs other meanings.
 */
#include "toolkit/hmm/transition_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/io/basic_io.h"
#include "toolkit/io/error.h"

namespace kaldi {
namespace {

// Stands in for the probability of leaving a state whose self-loop takes all of it.
constexpr BaseFloat kLeastLeaveProbability = 1e-10f;

bool IsPdf(int32 pdf) {
    // The largest int32 is excluded because ReadTuples adds one to a pdf to get the number of
    // pdfs.
    return pdf >= 0 && pdf < std::numeric_limits<int32>::max();
}

}  // namespace

void TransitionModel::Read(std::istream& is, bool binary) {
    TransitionModel read;
    ExpectToken(is, binary, "<TransitionModel>");
    // The topology has to come first, as ReadTuples looks up the phone and HMM state of every
    // tuple in it.
    read.mTopology.Read(is, binary);
    read.ReadTuples(is, binary);
    ExpectToken(is, binary, "<LogProbs>");
    read.mLogProbs.Read(is, binary);
    ExpectToken(is, binary, "</LogProbs>");
    ExpectToken(is, binary, "</TransitionModel>");
    // This needs the topology, tuples and log-probabilities in place, and tables that still hold
    // just their unused element 0, as those of a fresh object do.
    read.NumberTransitions();
    *this = std::move(read);
}

void TransitionModel::ReadTuples(std::istream& is, bool binary) {
    std::string token;
    ReadToken(is, binary, &token);
    const bool triples = token == "<Triples>";
    if (!triples && token != "<Tuples>") {
        FailOnToken("<Tuples>", token);
    }
    const int32 count = ReadCount(is, binary);
    // In either form an entry takes at least this many bytes.
    constexpr int64 kLeastEntrySize = 6;
    // If StreamHolds denies the count, nothing is reserved and the vector grows with the tuples
    // that are really read, so a wrong count claims no memory in advance.
    mTuples.reserve(StreamHolds(is, count, kLeastEntrySize) ? count : 0);
    while (NumTransitionStates() < count) {
        Tuple tuple{};
        tuple.phone = ReadBasicType<int32>(is, binary);
        tuple.hmmState = ReadBasicType<int32>(is, binary);
        tuple.forwardPdf = ReadBasicType<int32>(is, binary);
        // A triple has one pdf, which serves the self-loop as well.
        tuple.selfLoopPdf = triples ? tuple.forwardPdf : ReadBasicType<int32>(is, binary);
        // TopologyForPhone itself raises an error for an unknown phone, and the cast rejects
        // negative HMM states. The order matters because TupleToTransitionState searches by
        // bisection.
        if (static_cast<size_t>(tuple.hmmState) >= mTopology.TopologyForPhone(tuple.phone).size() ||
            !IsPdf(tuple.forwardPdf) || !IsPdf(tuple.selfLoopPdf) || (!mTuples.empty() && tuple < mTuples.back())) {
            KALDI_ERROR("Transition state ", mTuples.size() + 1, " is invalid or out of order");
        }
        mTuples.push_back(tuple);
        mNumPdfs = std::max({mNumPdfs, tuple.forwardPdf + 1, tuple.selfLoopPdf + 1});
    }
    ExpectToken(is, binary, triples ? "</Triples>" : "</Tuples>");
}

void TransitionModel::NumberTransitions() {
    int64 numIds = 0;
    for (const Tuple& tuple : mTuples) {
        numIds += TopologyStateOf(tuple).transitions.size();
    }
    // There is one value per id plus the unused element 0, so 4 ids need 5 values.
    if (mLogProbs.Dim() != numIds + 1) {
        KALDI_ERROR("The transition model has ", mLogProbs.Dim(), " log-probabilities for ", numIds, " transition ids");
    }
    if (!std::all_of(mLogProbs.begin(), mLogProbs.end(), [](BaseFloat value) { return std::isfinite(value); })) {
        KALDI_ERROR("The transition model has a log-probability that is not finite");
    }
    mFirstIdOfState.reserve(mTuples.size() + 1);
    mStateOfId.reserve(numIds + 1);
    mPdfOfId.reserve(numIds + 1);
    for (const Tuple& tuple : mTuples) {
        // The table starts with its unused element, so the first tuple becomes state 1.
        const auto state = static_cast<int32>(mFirstIdOfState.size());
        // The id that the next transition will get. Two tuples with two transitions each have the
        // first ids 1 and 3, and mStateOfId becomes 0, 1, 1, 2, 2. The line must run before the
        // tuple's own ids are appended.
        mFirstIdOfState.push_back(NumTransitionIds() + 1);
        for (const auto& transition : TopologyStateOf(tuple).transitions) {
            mStateOfId.push_back(state);
            // A transition back to its own HMM state is the self-loop and uses that pdf; the
            // others share the forward pdf.
            mPdfOfId.push_back(transition.first == tuple.hmmState ? tuple.selfLoopPdf : tuple.forwardPdf);
        }
    }
}

void TransitionModel::Write(std::ostream& os, bool binary) const {
    const auto writeLine = [&](const char* token) {
        WriteToken(os, binary, token);
        WriteLineEnd(os, binary);
    };
    // The short form is for topologies with one pdf class per state. Reading it back sets the
    // self-loop pdf to the forward one.
    const bool triples = mTopology.IsHmm();
    writeLine("<TransitionModel>");
    mTopology.Write(os, binary);
    WriteToken(os, binary, triples ? "<Triples>" : "<Tuples>");
    WriteBasicType(os, binary, NumTransitionStates());
    WriteLineEnd(os, binary);
    for (const Tuple& tuple : mTuples) {
        WriteBasicType(os, binary, tuple.phone);
        WriteBasicType(os, binary, tuple.hmmState);
        WriteBasicType(os, binary, tuple.forwardPdf);
        if (!triples) {
            WriteBasicType(os, binary, tuple.selfLoopPdf);
        }
        WriteLineEnd(os, binary);
    }
    writeLine(triples ? "</Triples>" : "</Tuples>");
    writeLine("<LogProbs>");
    mLogProbs.Write(os, binary);
    writeLine("</LogProbs>");
    writeLine("</TransitionModel>");
}

int32 TransitionModel::TransitionIdToTransitionIndex(int32 id) const {
    // If state 2 starts at id 3, then id 4 has index 1. The lookup of the state also checks the
    // id.
    return id - mFirstIdOfState[TransitionIdToTransitionState(id)];
}

bool TransitionModel::IsSelfLoop(int32 id) const {
    return DestinationOf(id) == TransitionIdToHmmState(id);
}

bool TransitionModel::IsFinal(int32 id) const {
    // The last state's position is the number of states minus one.
    return DestinationOf(id) + 1 == static_cast<int32>(mTopology.TopologyForPhone(TransitionIdToPhone(id)).size());
}

int32 TransitionModel::TupleToTransitionState(int32 phone, int32 hmmState, int32 forwardPdf, int32 selfLoopPdf) const {
    const Tuple tuple{phone, hmmState, forwardPdf, selfLoopPdf};
    const auto found = std::lower_bound(mTuples.begin(), mTuples.end(), tuple);
    // lower_bound gives the first tuple that is not less than the wanted one, so the two are equal
    // unless the wanted one is less.
    if (found == mTuples.end() || tuple < *found) {
        KALDI_ERROR("No transition state for phone ", phone, ", HMM state ", hmmState, " and pdfs ", forwardPdf, ", ",
                    selfLoopPdf, " (incompatible tree and model?)");
    }
    return static_cast<int32>(found - mTuples.begin()) + 1;
}

int32 TransitionModel::NumTransitionIndices(int32 state) const {
    return static_cast<int32>(TopologyStateOf(TupleOfState(state)).transitions.size());
}

int32 TransitionModel::PairToTransitionId(int32 state, int32 transitionIndex) const {
    // NumTransitionIndices raises an error for a bad state, so the table below is not reached with
    // one.
    if (transitionIndex < 0 || transitionIndex >= NumTransitionIndices(state)) {
        KALDI_ERROR("Transition state ", state, " has no transition ", transitionIndex);
    }
    return mFirstIdOfState[state] + transitionIndex;
}

int32 TransitionModel::SelfLoopOf(int32 state) const {
    for (int32 index = 0; index < NumTransitionIndices(state); ++index) {
        if (const int32 id = mFirstIdOfState[state] + index; IsSelfLoop(id)) {
            return id;
        }
    }
    // Ids count from 1, which leaves 0 free to mean none.
    return 0;
}

BaseFloat TransitionModel::GetNonSelfLoopLogProb(int32 state) const {
    const int32 selfLoop = SelfLoopOf(state);
    if (selfLoop == 0) {
        return 0;
    }
    // A self-loop probability of 0.75 leaves 0.25, whose logarithm is about -1.39. At a
    // probability of 1, or slightly above it by rounding, the difference is not positive and the
    // floor keeps the result finite.
    const BaseFloat leave = 1 - std::exp(mLogProbs(selfLoop));
    return std::log(leave > 0 ? leave : kLeastLeaveProbability);
}

BaseFloat TransitionModel::GetTransitionLogProbIgnoringSelfLoops(int32 id) const {
    // Subtracting logarithms divides the probabilities: with a self-loop of 0.5, a transition of
    // 0.3 becomes 0.3 / 0.5 = 0.6.
    return GetTransitionLogProb(id) - GetNonSelfLoopLogProb(TransitionIdToTransitionState(id));
}

void TransitionModel::FailOnId(int32 id) const {
    KALDI_ERROR("Transition id ", id, " is not in 1 to ", NumTransitionIds(), " (incompatible graph and model?)");
}

const TransitionModel::Tuple& TransitionModel::TupleOfState(int32 state) const {
    if (state < 1 || state > NumTransitionStates()) {
        KALDI_ERROR("Transition state ", state, " is not in 1 to ", NumTransitionStates());
    }
    return mTuples[state - 1];
}

const HmmTopology::HmmState& TransitionModel::TopologyStateOf(const Tuple& tuple) const {
    // The HMM state is used unchecked, because ReadTuples has compared it with the size of this
    // same entry.
    return mTopology.TopologyForPhone(tuple.phone)[tuple.hmmState];
}

int32 TransitionModel::DestinationOf(int32 id) const {
    // The index fits because NumberTransitions gave out ids in the order of this list.
    return TopologyStateOf(TupleOfId(id)).transitions[TransitionIdToTransitionIndex(id)].first;
}

}  // namespace kaldi
