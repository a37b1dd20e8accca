#include "VelunSynthAudioProcessor.h"

#include <cmath>

// What the non-finite guard does to a node whose output went bad: everything that carries signal
// from one sample to the next goes back to where prepareToPlay leaves it, so no NaN survives in a
// line, a ring or a filter stage. Nothing is resized: the rings keep their prepared lengths.

namespace
{

    template <typename Smoother>
    void settleAtTarget (Smoother& smoother) noexcept
    {
        const auto target = smoother.getTargetValue();
        smoother.setCurrentAndTargetValue (std::isfinite (target) ? target : 0.0f);
    }

    void clearFilter (VoiceFilter& filter) noexcept
    {
        filter.stage1 = filter.stage2 = filter.stage3 = filter.stage4 = 0.0;

        if (! std::isfinite (filter.cutoff))
            filter.cutoff = VoiceFilter().cutoff;

        filter.updateCoefficients();
    }

    void clearRing (std::vector<float>& ring) noexcept
    {
        std::fill (ring.begin(), ring.end(), 0.0f);
    }
}

void _velunSynthAudioProcessor::resetEffectNode (int node) noexcept
{
    switch (node)
    {
        case EffectNode::reverb:
            // the sample rate again also settles its own parameter smoothers; same sizes, no allocation
            if (getSampleRate() > 0.0)
                reverb.setSampleRate (getSampleRate());

            reverb.reset();
            break;

        case EffectNode::delay:
            if (delayLine != nullptr)
                delayLine->reset();

            delayFeedbackSample[0] = delayFeedbackSample[1] = 0.0f;
            delayTimeSmoothed = 0.0f;
            delaySamples = 0.0f;
            break;

        case EffectNode::chorus:
            chorus.reset();
            settleAtTarget (chorusCentreDelay);
            break;

        case EffectNode::phaser:
            phaser.reset();
            break;

        case EffectNode::distortion:
            for (auto* smoother : { &distortionDrive, &distortionThreshold, &distortionCutoff })
                settleAtTarget (*smoother);

            for (auto& filter : distortionFilters)
                clearFilter (filter);

            break;

        case EffectNode::decimator:
            for (auto& filter : decimatorFilters)
                clearFilter (filter);

            break;

        case EffectNode::vibrato:
            for (auto& ring : vibratoBuffers)
                clearRing (ring);

            vibratoWriteIndex = 0;
            vibratoLfo.reset();
            break;

        case EffectNode::tremolo:
            tremoloLfo.reset();
            break;

        case EffectNode::pitchShift:
            for (auto& ring : pitchBuffers)
                clearRing (ring);

            pitchWriteIndex = 0;

            if (pitchShiftState != nullptr)
                *pitchShiftState = PitchShiftState ((float) pitchSampleRate);

            break;

        case EffectNode::combFilter:
            for (auto& ring : combBuffers)
                clearRing (ring);

            combWriteIndex = 0;
            settleAtTarget (combDelay);
            combFilterLfo.reset();
            break;

        default:
            break;   // "In" and "Out" only sum their inputs
    }
}
