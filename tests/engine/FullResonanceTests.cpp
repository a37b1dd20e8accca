/*
 * Renders held notes offline through whole processor instances and checks that the output stays
 * bounded when the filter resonance is at or near its top. A helper sets the filter parameters,
 * plays one note and reduces the sound to a list of peaks, which two tests compare with fixed
 * ceilings. A third test skips the audio and checks the filter's feedback coefficient directly
 * against its formula. Each render builds its own processor, so no filter or envelope state passes
 * between cases.
 */
#include "engine/VoiceFilter.h"
#include "helpers/ProcessorTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    constexpr int blockSize = 512;
    constexpr double sampleRate = 44100.0;

    struct Settings
    {
        const char* resonanceId;
        // A negative decay or envelopeAmount leaves that parameter as the new processor has it;
        // the other three are always written.
        float resonance, attack, decay, velocityAmount, envelopeAmount;    // normalised
    };

    /** The peak of each quarter second of a held note through a fresh instance. */
    std::vector<float> quarterSecondPeaks (const Settings& settings, double seconds, float velocity = 1.0f)
    {
        _velunSynthAudioProcessor processor;
        processor.setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);

        // The resonance id also picks the layer: "q2" sends the envelope settings to the ids
        // ending in "2", any other id to the plain ones.
        const bool isLayerTwo = juce::String (settings.resonanceId) == "q2";
        const juce::String suffix (isLayerTwo ? "2" : "");

        const auto setNormalised = [&processor] (const juce::String& id, float value)
        {
            processor.valueTreeState.getParameter (id)->setValueNotifyingHost (value);
        };

        setNormalised (settings.resonanceId, settings.resonance);
        setNormalised ("attackEnvFlter" + suffix, settings.attack);
        setNormalised ("envVelEnvFilter" + suffix, settings.velocityAmount);

        if (settings.decay >= 0.0f)
            setNormalised ("decayEnnvFilter" + suffix, settings.decay);

        if (settings.envelopeAmount >= 0.0f)
            setNormalised ("envGainEnvFilter" + suffix, settings.envelopeAmount);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, velocity), 0);
        std::vector<float> peaks;
        // Rounds down: 44100 / 4 / 512 = 21.5 gives 21 blocks, so a peak really spans 10752
        // samples, about 0.244 s.
        const int blocksPerPeak = (int) (sampleRate / 4 / blockSize);
        float peak = 0.0f;

        for (int b = 0; b < (int) (seconds * sampleRate / blockSize); ++b)
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            buffer.clear();
            processor.processBlock (buffer, midi);
            // The note-on must reach only the first block; left in, it would retrigger the note
            // every block. No note-off follows, so the note stays held.
            midi.clear();

            // A NaN or infinity counts as 2.0, above every ceiling tested here, and the maximum
            // keeps it until the peak is stored. Without this, std::max (peak, NaN) would return
            // the old peak and hide the fault.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    peak = std::isfinite (buffer.getSample (channel, i)) ? std::max (peak, std::abs (buffer.getSample (channel, i)))
                                                                         : 2.0f;

            // Blocks after the last full group are dropped: 8 s is 689 blocks, giving 32 peaks
            // with 17 blocks left over.
            if ((b + 1) % blocksPerPeak == 0)
            {
                peaks.push_back (peak);
                peak = 0.0f;
            }
        }

        return peaks;
    }
}

TEST (FullResonance, TheRunawayCaseStaysBelowFullScale)
{
    // layer two, filter-envelope attack 0.202 and velocity amount 1: held at full scale before
    for (auto velocity : { 0.5f, 1.0f })
    {
        SCOPED_TRACE (velocity);
        const auto peaks = quarterSecondPeaks ({ "q2", 1.0f, 0.202f, -1.0f, 1.0f, -1.0f }, 4.0, velocity);
        EXPECT_LT (*std::max_element (peaks.begin(), peaks.end()), 0.6f);
    }
}

TEST (FullResonance, ResonanceNearTheTopWithTheFilterEnvelopeAtItsExtremesStaysBounded)
{
    int numCases = 0;

    for (auto* id : { "q", "q2" })
        for (auto resonance : { 0.99f, 1.0f })     // the top two settings: resonance steps by 0.01
            for (auto attack : { 0.0f, 0.202f, 1.0f })
                for (auto decay : { 0.0f, 1.0f })
                    for (auto velocityAmount : { 0.0f, 1.0f })
                        for (auto envelopeAmount : { 0.0f, 1.0f })
                            for (auto velocity : { 0.1f, 1.0f })
                            {
                                SCOPED_TRACE (juce::String (id) + " " + juce::String (resonance) + " A " + juce::String (attack)
                                              + " D " + juce::String (decay) + " vel amount " + juce::String (velocityAmount)
                                              + " env " + juce::String (envelopeAmount) + " velocity " + juce::String (velocity));
                                const auto peaks = quarterSecondPeaks ({ id, resonance, attack, decay, velocityAmount, envelopeAmount },
                                                                       8.0, velocity);

                                // A resonance this high may ring loud while the envelope sweeps
                                // (at most 7 s); once the cutoff stands still it settles.
                                EXPECT_LE (*std::max_element (peaks.begin(), peaks.end()), 1.0f);   // finite
                                // The last four of the 32 peaks cover roughly 6.8 s to 7.8 s.
                                EXPECT_LT (*std::max_element (peaks.end() - 4, peaks.end()), 1.0f);
                                ++numCases;
                            }

    // 2 ids * 2 resonances * 3 attacks * 2 decays * 2 velocity amounts * 2 envelope amounts * 2
    // velocities = 192.
    EXPECT_EQ (numCases, 192);
}

TEST (FullResonance, OnlyResonanceAboveTheLimitChangesTheFeedback)
{
    for (auto cutoff : { 0.01, 0.2, 0.5, 0.99 })
    {
        for (auto resonance : { 0.01, 0.3, 0.99, VoiceFilter::maximumResonance, 1.0 })
        {
            VoiceFilter filter;
            filter.cutoff = cutoff;
            filter.resonance = resonance;
            filter.updateCoefficients();

            const auto r = std::min (resonance, VoiceFilter::maximumResonance);
            // Compared exactly, so the filter must round as this expression does. Cutoff 0.5 with
            // resonance 0.3 gives 0.6 + 0.3 = 0.9; the cutoffs stay below 1 because the divisor is
            // 1 - cutoff.
            EXPECT_EQ (filter.feedback, r / (1.0 - cutoff) + r) << cutoff << " " << resonance;
        }
    }
}
