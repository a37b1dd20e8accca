/*
 * Each sample limits the cutoff afresh but reuses the stored feedback, then advances four cascaded
 * stages whose values form the output.
 */
#include "VoiceFilter.h"

#include <algorithm>

VoiceFilter::VoiceFilter() noexcept
{
    updateCoefficients();
}

double VoiceFilter::getLimitedCutoff() const noexcept
{
    return std::max (std::min (cutoff, 0.99), 0.01);
}

void VoiceFilter::updateCoefficients() noexcept
{
    const auto f = getLimitedCutoff();
    // The limit keeps the divisor at about 0.01 or more: cutoff 0.99 and resonance 0.3 give 0.3 /
    // 0.01 + 0.3 = 30.3.
    feedback = resonance / (1.0 - f) + resonance;
}

double VoiceFilter::processSample (double input) noexcept
{
    const auto f = getLimitedCutoff();

    // the feedback term uses the previous second stage, before it is advanced
    stage1 = stage1 + f * ((input - stage1) + feedback * (stage1 - stage2));
    // From here each stage reads the one before it already advanced; reordering would delay it by
    // a sample.
    stage2 = stage2 + f * (stage1 - stage2);
    stage3 = stage3 + f * (stage2 - stage3);
    stage4 = stage4 + f * (stage3 - stage4);

    switch (mode)
    {
        case 0:  return stage4;
        case 1:  return input - stage4;
        case 2:  return stage1 - stage4;
        default: return 0.0;
    }
}
