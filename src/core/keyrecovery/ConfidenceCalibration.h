#pragma once

// Made by scripts/calibrate-keys; do not edit. The weights of a logistic
// regression of "the best keyword is right" on its evidence
// (keyrecovery::ConfidenceEvidence), fitted on 2196 texts of the calibration
// part of the fortunes (every fifth cookie of a file): Debian packages
// fortunes-de 0.35-1; fortunes-min 1:1.99.1-7.3, fortunes 1:1.99.1-7.3.
// Licences of the source: GPL-2+ (fortunes-de), BSD-3-clause (fortunes-min,
// fortunes). Keywords of 3 to 15 letters, 3, 4, 5, 6, 7, 8, 10, 12, 15, 20, 30
// characters per keyword letter, 100 texts per row and language, seed 11.
namespace keyrecovery::calibration {

constexpr double Bias = 7.365668;
// candidate margin, weakest letter, letter doubt, ln characters per
// letter, cost per symbol
constexpr double Weights[] = {0.072962, 0.202503, -3.291481, -0.618765, -3.740418};

} // namespace keyrecovery::calibration
