#include "toolkit/hmm/prior_scaler.h"

#include <algorithm>
#include <cmath>

#include "toolkit/io/error.h"

namespace kaldi {
namespace {

// Half precision stores every prior below this as zero, which would give its pdf an infinite score.
constexpr BaseFloat kSmallestHalf = 0x1p-24f;

// Far beyond any real score, yet a search can add up days of such frames.
constexpr BaseFloat kScoreLimit = 1e10f;

BaseFloat LogPrior(BaseFloat prior) {
    if (!std::isfinite(prior) || prior < 0) {
        KALDI_ERROR("The model has the invalid prior ", prior);
    }
    return std::log(prior > 0 ? prior : kSmallestHalf);
}

}  // namespace

PriorScaler::PriorScaler(const TransitionModel& transitions, int32 outputDim, const VectorBase<BaseFloat>& priors,
                         BaseFloat acousticScale)
    : mLogPriors(outputDim), mScale(acousticScale) {
    if (transitions.NumPdfs() != outputDim || (priors.Dim() != 0 && priors.Dim() != outputDim)) {
        KALDI_ERROR("The model has ", transitions.NumPdfs(), " pdfs, ", outputDim, " network outputs and ",
                    priors.Dim(), " priors");
    }
    std::transform(priors.begin(), priors.end(), mLogPriors.begin(), LogPrior);
}

void PriorScaler::Apply(MatrixBase<BaseFloat>* rows) const {
    const auto score = [scale = mScale](BaseFloat logPrior, BaseFloat logPosterior) {
        BaseFloat value = (logPosterior - logPrior) * scale;
        value = value > -kScoreLimit ? value : -kScoreLimit;  // also catches NaN
        return value < kScoreLimit ? value : kScoreLimit;
    };
    for (int32 row = 0; row < rows->NumRows(); ++row) {
        std::transform(mLogPriors.begin(), mLogPriors.end(), rows->RowData(row), rows->RowData(row), score);
    }
}

}  // namespace kaldi
