#include "VelunSynthAudioProcessor.h"

#include <cmath>

// "Distortion" and "Decimator": a shaper or a bit and rate reducer, each followed by a
// per-channel low-pass whose normalised cutoff is the cutoff parameter / 20000.

namespace
{

    // below this the cutoff parameter is ignored and the filter keeps its last cutoff
    constexpr float lowestNormalisedCutoff = 0.001f;
}

void _velunSynthAudioProcessor::processDistortion() noexcept
{
    jassert (distortionShaper != nullptr);   // prepareToPlay first

    if (distortionShaper == nullptr)
        return;

    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::distortion);
    auto& shaper = *distortionShaper;

    auto retarget = [] (auto& smoother, float newTarget)
    {
        if (smoother.getTargetValue() != newTarget)
            smoother.setTargetValue (newTarget);
    };

    retarget (distortionDrive, effectParameterValues[EffectParam::distDrive]->load());
    retarget (distortionThreshold, effectParameterValues[EffectParam::distThreshold]->load());
    retarget (distortionCutoff, effectParameterValues[EffectParam::distCutoff]->load() / 20000.0f);

    shaper.mode = (int) effectParameterValues[EffectParam::distMode]->load();
    shaper.mix = effectParameterValues[EffectParam::distMix]->load();

    // Drive and threshold move per sample so that knob moves do not click.
    for (int i = 0; i < numSamples; ++i)
    {
        shaper.threshold = distortionThreshold.getNextValue();
        shaper.drive = distortionDrive.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = nodeBuffer.getWritePointer (channel);
            samples[i] = shaper.processSample (samples[i]);
        }
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto cutoff = distortionCutoff.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& filter = distortionFilters[channel];

            if (cutoff > lowestNormalisedCutoff)
                filter.cutoff = cutoff;

            filter.updateCoefficients();

            auto* samples = nodeBuffer.getWritePointer (channel);
            samples[i] = (float) filter.processSample (samples[i]);
        }
    }
}

void _velunSynthAudioProcessor::processDecimator() noexcept
{
    const auto [nodeBuffer, numSamples, numChannels] = beginNode (EffectNode::decimator);

    const auto cutoff = effectParameterValues[EffectParam::cutoffDecimator]->load() / 20000.0f;

    // both filters follow the cutoff, even when only one channel runs
    for (auto& filter : decimatorFilters)
    {
        if (cutoff > lowestNormalisedCutoff)
            filter.cutoff = cutoff;

        filter.updateCoefficients();
    }

    const auto levels = std::pow (2.0f, effectParameterValues[EffectParam::bitDecimator]->load());
    const auto step = 1.0f / levels;

    // With a power-of-two step, truncating x · levels is exactly what subtracting fmod leaves.
    const bool stepIsPowerOfTwo = levels >= 1.0f && levels <= 65536.0f && levels == std::exp2 (std::round (std::log2 (levels)));
    const auto holdLength = juce::jmax (1, (int) effectParameterValues[EffectParam::rateDecimator]->load());

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = nodeBuffer.getWritePointer (channel);

        for (int j = 0; j < numSamples; ++j)
        {
            // cut towards zero to a multiple of the step
            const auto x = samples[j];

            if (stepIsPowerOfTwo && std::abs (x) < 1.0e30f)
                samples[j] = std::trunc (x * levels) * step + 0.0f;   // + 0 gives +0, as x - fmod does
            else
                samples[j] = x - std::fmod (x, step);

            // each group of holdLength samples, counted from the block start, holds its first value
            const auto offset = j % holdLength;

            if (offset != 0)
                samples[j] = samples[j - offset];
        }
    }

    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = nodeBuffer.getWritePointer (channel);
        auto& filter = decimatorFilters[channel];

        for (int j = 0; j < numSamples; ++j)
            samples[j] = (float) filter.processSample (samples[j]);
    }
}
