#include "frontend/mfcc_processor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "utils/log.h"
#include "utils/make_shared.h"

namespace DodazOreduz::Speech::Asr {
namespace {

constexpr char kLogTag[] = "MfccProcessor";

// Models depend on all three.
constexpr double kFullScale = 32767.0;
constexpr double kLogThreshold = 1e-6;
constexpr float kLogFloor = -27.0f;

// An initialised part, or null.
template <typename Part, typename Options>
std::shared_ptr<Part> MakePart(const char* name, const Options& options) {
    auto part = MakeSharedNoThrow<Part>(options);
    if (!part) {
        ASR_LOGE("%{public}s alloc failed", name);
        return nullptr;
    }
    return part->Init() ? part : nullptr;
}

}  // namespace

bool MfccProcessor::Init(FeatureOptions options) {
    Uninit();
    mOptions = std::move(options);
    return (mFilterbank = MakePart<MfccMelFilterbank>("melFilterBank", mOptions.melBank)) &&
           (mWindow = MakePart<WindowProcessor>("wimProcessor", mOptions.window)) &&
           (mDct = MakePart<MfccDct>("mDct", mOptions.dct));
}

bool MfccProcessor::Compute(const std::vector<int16_t>& samples, unsigned count, std::vector<float>& features) {
    if (samples.empty() || samples.size() < count || count != mOptions.window.frameLength) {
        ASR_LOGE("Input para invalid. inputsize = %{public}lu, inputLen: %{public}u, mWindowSize: %{public}u",
                 static_cast<unsigned long>(samples.size()), count, mOptions.window.frameLength);
        return false;
    }
    if (!mDct) {
        ASR_LOGE("mfcc processor not initialized");
        return false;
    }
    mPing.resize(count);
    std::transform(samples.begin(), samples.begin() + count, mPing.begin(),
                   [](int16_t sample) { return static_cast<float>(sample / kFullScale); });

    if (!mWindow->Compute(mPing, mPong) || !RealFftFloat(mPong, mPing) || !FftToAmp(mPing, mPong)) {
        return false;
    }
    AmpSqrt(mPong, mPing);
    if (!mFilterbank->Compute(mPing, mPong)) {
        return false;
    }
    VecLogFloat(mPong, mPing);
    return mDct->Compute(mPing, features);
}

void MfccProcessor::Uninit() {
    mFilterbank.reset();
    mWindow.reset();
    mDct.reset();
}

void MfccProcessor::VecLogFloat(const std::vector<float>& in, std::vector<float>& out) const {
    out.resize(in.size());
    std::transform(in.begin(), in.end(), out.begin(),
                   [](float value) { return std::fabs(value) < kLogThreshold ? kLogFloor : std::log(value); });
}

}  // namespace DodazOreduz::Speech::Asr
