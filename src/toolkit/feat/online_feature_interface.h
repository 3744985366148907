#pragma once

#include <algorithm>

#include "toolkit/matrix/matrix.h"

namespace kaldi {

// A growing sequence of feature frames, numbered from the start of the stream.
class OnlineFeatureInterface {
public:
    virtual ~OnlineFeatureInterface() = default;

    virtual int32 Dim() const = 0;
    virtual int32 NumFramesReady() const = 0;

    // True only once the input has ended, for frame NumFramesReady() - 1.
    virtual bool IsLastFrame(int32 frame) const = 0;

    virtual BaseFloat FrameShiftInSeconds() const = 0;

    // Writes the Dim() values of a ready frame. They may differ from an earlier fetch, as later audio revises pitch.
    virtual void GetFrame(int32 frame, BaseFloat* features) = 0;
};

// Whether there are frames and no more will come.
inline bool HasEnded(const OnlineFeatureInterface& features) {
    const int32 ready = features.NumFramesReady();
    return ready > 0 && features.IsLastFrame(ready - 1);
}

// Sets `rows` to `count` frames from `begin` on. The first and the last ready frame stand in for those beyond them.
inline void GetPaddedFrames(OnlineFeatureInterface* features, int32 begin, int32 count, Matrix<BaseFloat>* rows) {
    const int32 lastReady = features->NumFramesReady() - 1;
    rows->Resize(count, features->Dim(), kUndefined);
    for (int32 row = 0; row < count; ++row) {
        features->GetFrame(std::clamp(begin + row, 0, lastReady), rows->RowData(row));
    }
}

}  // namespace kaldi
