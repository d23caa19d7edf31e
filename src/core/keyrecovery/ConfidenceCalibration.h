#pragma once

// Made by scripts/calibrate-keys; do not edit. The weights of a logistic
// regression of "the best keyword is right" on its evidence
// (keyrecovery::ConfidenceEvidence), fitted on 3280 texts of the calibration
// part of the fortunes (every fifth cookie of a file): Debian packages
// fortunes-de 0.35-1; fortunes-min 1:1.99.1-7.3, fortunes 1:1.99.1-7.3.
// Licences of the source: GPL-2+ (fortunes-de), BSD-3-clause (fortunes-min,
// fortunes). Keywords of 3 to 15 letters, 3, 4, 5, 6, 7, 8, 10, 12, 15, 20, 30
// characters per keyword letter, 150 texts per row and language, seed 11.
namespace keyrecovery::calibration {

constexpr double Bias = 3.419047;
// candidate margin, weakest letter, letter doubt, ln characters per
// letter, cost per symbol
constexpr double Weights[] = {0.092302, 0.238355, -0.866467, -0.305840, -2.242293};

} // namespace keyrecovery::calibration
