#pragma once

#include <iosfwd>
#include <tuple>
#include <vector>

#include "toolkit/hmm/hmm_topology.h"
#include "toolkit/matrix/vector.h"
#include "toolkit/memory/bulk_memory.h"

namespace kaldi {

// Numbers the HMM transitions of an acoustic model and holds their probabilities.
//
// A transition state is a phone's HMM state together with the pdfs that it has in some context. A transition id is one
// transition out of a transition state, and is what graphs carry as input labels. Both count from 1. A pruned model
// need not cover all phones or all pdfs. An id or state out of range raises a toolkit error.
class TransitionModel {
public:
    // Raises a toolkit error on a malformed or inconsistent model, and then leaves this one as it was.
    void Read(std::istream& is, bool binary);
    void Write(std::ostream& os, bool binary) const;

    const HmmTopology& GetTopo() const { return mTopology; }
    const std::vector<int32>& GetPhones() const { return mTopology.GetPhones(); }

    int32 NumTransitionIds() const { return static_cast<int32>(mPdfOfId.size()) - 1; }
    int32 NumTransitionStates() const { return static_cast<int32>(mTuples.size()); }
    // The highest pdf plus one.
    int32 NumPdfs() const { return mNumPdfs; }

    int32 TransitionIdToPdf(int32 id) const { return mPdfOfId[CheckedId(id)]; }
    // The same as a table, for callers that have checked their ids.
    const int32* PdfsOfTransitionIds() const { return mPdfOfId.data(); }
    int32 TransitionIdToTransitionState(int32 id) const { return mStateOfId[CheckedId(id)]; }
    // The transition's position among those of its topology state.
    int32 TransitionIdToTransitionIndex(int32 id) const;
    int32 TransitionIdToPhone(int32 id) const { return TupleOfId(id).phone; }
    int32 TransitionIdToHmmState(int32 id) const { return TupleOfId(id).hmmState; }
    bool IsSelfLoop(int32 id) const;
    // Whether the transition enters its phone's last state.
    bool IsFinal(int32 id) const;

    // Raises a toolkit error if the model has no such transition state.
    int32 TupleToTransitionState(int32 phone, int32 hmmState, int32 forwardPdf, int32 selfLoopPdf) const;
    int32 NumTransitionIndices(int32 state) const;
    int32 PairToTransitionId(int32 state, int32 transitionIndex) const;
    // The id of the state's self-loop, or 0 if it has none.
    int32 SelfLoopOf(int32 state) const;

    BaseFloat GetTransitionLogProb(int32 id) const { return mLogProbs(CheckedId(id)); }
    // The log-probability of leaving the state; 0 if it has no self-loop.
    BaseFloat GetNonSelfLoopLogProb(int32 state) const;
    // The log-probability of a transition other than a self-loop, given that its state is left.
    BaseFloat GetTransitionLogProbIgnoringSelfLoops(int32 id) const;

private:
    struct Tuple {
        int32 phone;
        int32 hmmState;
        int32 forwardPdf;
        int32 selfLoopPdf;

        bool operator<(const Tuple& other) const {
            return std::tie(phone, hmmState, forwardPdf, selfLoopPdf) <
                   std::tie(other.phone, other.hmmState, other.forwardPdf, other.selfLoopPdf);
        }
    };

    int32 CheckedId(int32 id) const {
        if (id < 1 || id > NumTransitionIds()) {
            FailOnId(id);
        }
        return id;
    }
    [[noreturn]] void FailOnId(int32 id) const;
    const Tuple& TupleOfState(int32 state) const;
    const Tuple& TupleOfId(int32 id) const { return mTuples[TransitionIdToTransitionState(id) - 1]; }
    const HmmTopology::HmmState& TopologyStateOf(const Tuple& tuple) const;
    int32 DestinationOf(int32 id) const;
    void ReadTuples(std::istream& is, bool binary);
    void NumberTransitions();

    HmmTopology mTopology;
    BulkVector<Tuple> mTuples;  // ascending; transition state s is element s - 1
    int32 mNumPdfs = 0;

    // Indexed by transition state or id, with element 0 unused.
    BulkVector<int32> mFirstIdOfState = {0};
    BulkVector<int32> mStateOfId = {0};
    BulkVector<int32> mPdfOfId = {0};
    Vector<BaseFloat> mLogProbs;
};

}  // namespace kaldi
