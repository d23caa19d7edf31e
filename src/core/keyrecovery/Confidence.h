#pragma once

// How sure the key recovery is of a keyword: the text's own evidence, and
// the probability it gives, calibrated on held-out fortune cookies by
// scripts/calibrate-keys (ConfidenceCalibration.h).
namespace keyrecovery {

struct ConfidenceEvidence
{
    // How much likelier (ln, nats) the text is with this keyword than with
    // the best other keyword found (of another length or language);
    // negative for all but the best.
    double CandidateMargin = 0;
    // The least (nats) that changing one keyword letter, the others kept,
    // makes the text less likely: the weakest letter's lead.
    double WeakestLetter = 0;
    // -ln of the chance that every letter is right, each weighed against
    // its 25 alternatives by the likelihood they give.
    double LetterDoubt = 0;
    double CharactersPerLetter = 0;
    // The mean cost (nats) of a symbol of the decrypted text: how well it
    // fits the language.
    double CostPerSymbol = 0;
};

// Margins beyond this many nats say no more.
constexpr double LongestMargin = 30;

// The probability that the keyword is right, in whole percent (rounded down).
int ConfidencePercent(const ConfidenceEvidence &evidence);

} // namespace keyrecovery
