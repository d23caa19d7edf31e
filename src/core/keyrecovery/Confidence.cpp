/*
 * Turns the evidence into a percentage with a logistic model: clipped features are weighted by the
 * calibration's constants, summed with its bias and squashed into 0..1.
 */
#include "keyrecovery/Confidence.h"

#include "keyrecovery/ConfidenceCalibration.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace keyrecovery {

int ConfidencePercent(const ConfidenceEvidence &evidence)
{
    const double features[] = {
        std::clamp(evidence.CandidateMargin, -LongestMargin, LongestMargin),
        std::min(evidence.WeakestLetter, LongestMargin),
        std::min(evidence.LetterDoubt, LongestMargin),
        std::log(std::max(evidence.CharactersPerLetter, 1.0)),
        evidence.CostPerSymbol,
    };
    double z = calibration::Bias;
    for (std::size_t i = 0; i < std::size(features); ++i)
        z += calibration::Weights[i] * features[i];
    // z = 0 gives p = 0.5, so 50 percent; floor makes 99.9 percent 99.
    const double p = 1 / (1 + std::exp(-z));
    return std::clamp(static_cast<int>(std::floor(100 * p)), 0, 100);
}

} // namespace keyrecovery
