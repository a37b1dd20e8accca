#include "VelunSynthAudioProcessor.h"
#include "EffectFilterLanes.h"

#include <cmath>

// "Distortion" and "Decimator": a shaper or a bit and rate reducer, each followed by a
// per-channel low-pass whose normalised cutoff is the cutoff parameter / 20000.

namespace
{

    // below this the cutoff parameter is ignored and the filter keeps its last cutoff
    constexpr float lowestNormalisedCutoff = 0.001f;

    /** Runs each channel in use through its filter, whose settings hold for the block. */
    void processFilters (VoiceFilter (&filters)[2], juce::AudioBuffer<float>& buffer, int numSamples, int numChannels) noexcept
    {
        if (numChannels == 2 && filters[0].mode == filters[1].mode)
        {
            processFilterPair (filters[0], filters[1], buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);
            return;
        }

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* samples = buffer.getWritePointer (channel);
            auto& filter = filters[channel];

            for (int j = 0; j < numSamples; ++j)
                samples[j] = (float) filter.processSample (samples[j]);
        }
    }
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

    if (numSamples == 0)
        return;

    // Drive and threshold move per sample so that knob moves do not click; held, they are
    // the same for the whole block.
    if (! distortionThreshold.isSmoothing() && ! distortionDrive.isSmoothing())
    {
        shaper.threshold = distortionThreshold.getTargetValue();
        shaper.drive = distortionDrive.getTargetValue();

        for (int channel = 0; channel < numChannels; ++channel)
            shaper.processBlock (nodeBuffer.getWritePointer (channel), numSamples);
    }
    else
    {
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
    }

    if (! distortionCutoff.isSmoothing())
    {
        // a held cutoff sets each filter once: the per-sample updates after the first change nothing
        const auto cutoff = distortionCutoff.getTargetValue();

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto& filter = distortionFilters[channel];

            if (cutoff > lowestNormalisedCutoff)
                filter.cutoff = cutoff;

            filter.updateCoefficients();
        }

        processFilters (distortionFilters, nodeBuffer, numSamples, numChannels);
        return;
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

    // no longer than the block, so that the group ends cannot overflow
    const auto groupLength = juce::jmin (holdLength, juce::jmax (1, numSamples));

    // cut towards zero to a multiple of the step
    auto quantise = [=] (float x)
    {
        if (stepIsPowerOfTwo && std::abs (x) < 1.0e30f)
            return std::trunc (x * levels) * step + 0.0f;   // + 0 gives +0, as x - fmod does

        return x - std::fmod (x, step);
    };

    // Each group of holdLength samples, counted from the block start, holds the first one's
    // value, so only that one is cut.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = nodeBuffer.getWritePointer (channel);

        for (int groupStart = 0; groupStart < numSamples; groupStart += groupLength)
        {
            const auto held = quantise (samples[groupStart]);
            std::fill (samples + groupStart, samples + juce::jmin (numSamples, groupStart + groupLength), held);
        }
    }

    processFilters (decimatorFilters, nodeBuffer, numSamples, numChannels);
}
