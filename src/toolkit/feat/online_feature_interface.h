#pragma once

#include "toolkit/io/types.h"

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

}  // namespace kaldi
