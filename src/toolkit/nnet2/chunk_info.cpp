/*
 * Plans a batch backward: from the rows the network can output, it derives the input rows of each
 * component in turn and, for each splice, which of them its context entries read. At half rate the
 * opening splice joins two scales, as its outputs count double frames and its inputs single ones.
 * ComputeChunkInfo does not test the network's shape, so callers ask SupportsHalfRate before they
 * pass halfRate.
 */
#include "toolkit/nnet2/chunk_info.h"

#include <algorithm>
#include <numeric>

#include "toolkit/io/error.h"
#include "toolkit/nnet2/splice_components.h"

namespace kaldi::nnet2 {
namespace {

constexpr size_t kOpeningSpliceEntries = 5;

// Rounds toward minus infinity, where plain division rounds toward zero: -3 gives -2 and 3 gives
// 1.
int32 FloorHalf(int32 value) {
    return (value - (value & 1)) / 2;
}

bool CanBeHalved(const std::vector<int32>& context) {
    if (context.size() != 2) {
        return false;
    }
    // For {-3, 3} the halves -2 and 1 span 6 single frames of the 6 allowed; {-3, 4} would span 8
    // of 7 and is refused.
    const int32 first = context.front();
    const int32 last = context.back();
    // An odd first entry is rounded away from the frame, so the last must give way by as much.
    return first <= 0 && last >= 0 && 2 * (FloorHalf(last) - FloorHalf(first)) <= last - first;
}

// The input frame that a context entry of component `index` reads for an output frame.
int32 SourceOffset(int32 index, int32 entry, int32 offset, bool halfRate) {
    if (!halfRate) {
        return offset + entry;
    }
    return index == 0 ? 2 * offset - 2 + entry : offset + FloorHalf(entry);
}

void SetRange(int32 first, int32 count, std::vector<int32>* offsets) {
    offsets->resize(count);
    std::iota(offsets->begin(), offsets->end(), first);
}

}  // namespace

bool SupportsHalfRate(const Nnet& nnet) {
    for (int32 index = 0; index < nnet.NumComponents(); ++index) {
        const SplicingComponent* splice = nnet.AsSplicing(index);
        // A null splice is let pass except in front, where it makes the cast below fail.
        if (splice == nullptr && index > 0) {
            continue;
        }
        if (dynamic_cast<const SpliceComponent*>(splice) == nullptr ||
            !(index == 0 ? splice->Context().size() == kOpeningSpliceEntries : CanBeHalved(splice->Context()))) {
            return false;
        }
    }
    return nnet.NumComponents() > 0;
}

void Nnet::ComputeChunkInfo(int32 inputRows, bool halfRate, std::vector<ChunkInfo>* infos) const {
    const int32 frames = inputRows - LeftContext() - RightContext();
    if (frames < 1) {
        KALDI_ERROR("A batch of ", inputRows, " frames is no longer than the network's context");
    }
    infos->resize(NumComponents() + 1);
    // With 14 rows and a context of 5 on either side, 4 frames remain: offsets 5 to 8, or just 5
    // and 6 at half rate.
    SetRange(LeftContext(), halfRate ? std::max(frames / 2, 1) : frames, &infos->back().offsets);

    int32 firstSplice = 0;
    while (firstSplice < NumComponents() && AsSplicing(firstSplice) == nullptr) {
        ++firstSplice;
    }
    for (int32 index = NumComponents() - 1; index >= 0; --index) {
        const std::vector<int32>& outputs = (*infos)[index + 1].offsets;
        auto& [offsets, sources] = (*infos)[index];
        sources.clear();
        const SplicingComponent* splice = AsSplicing(index);
        if (splice == nullptr) {
            offsets = outputs;
            continue;
        }
        for (const int32 output : outputs) {
            for (const int32 entry : splice->Context()) {
                sources.push_back(SourceOffset(index, entry, output, halfRate));
            }
        }
        // Outputs and context entries both ascend, so the first source is the lowest and the last
        // the highest.
        if (index == firstSplice) {
            // The features come without gaps, whether all are needed or not.
            SetRange(sources.front(), sources.back() - sources.front() + 1, &offsets);
        } else {
            offsets = sources;
            std::sort(offsets.begin(), offsets.end());
            offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        }
        // Turns frame offsets into row numbers; the search hits exactly, as offsets holds every
        // source.
        for (int32& source : sources) {
            source = static_cast<int32>(std::lower_bound(offsets.begin(), offsets.end(), source) - offsets.begin());
        }
    }
}

}  // namespace kaldi::nnet2
