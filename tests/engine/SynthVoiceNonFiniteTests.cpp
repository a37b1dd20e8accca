/*
 * Corrupts one voice's filter or oscillator state in the middle of a note and checks that just
 * that voice drops out, without heap calls, and that it later plays as if new. Three rigs read one
 * processor's tables and parameters: one gets the bad value, one plays just the healthy note, one
 * stays unused until the last note. The second and third supply the expected output, compared bit
 * for bit, so rigs being compared must get the same notes and render in step. The sequence repeats
 * for each case on each render path the machine supports.
 */
#include "engine/SynthVoice.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "engine/VelunSynthesiser.h"
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestAccess.h"
#include "helpers/SynthVoiceTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockLength = 300;   // more than one checked stretch per block

    void set (RawParameterTable::RawValue value, float newValue)  { value->store (newValue); }

    /** Both layers sounding, with resonance, LFOs, FM and sync, so every state the guard looks
        at is in use.
    */
    void setBusySound (RawParameterTable& raw)
    {
        for (int layer = 0; layer < 2; ++layer)
        {
            auto& amp = raw.ampEnvelope[layer];
            set (amp[EnvelopeRow::attack], 0.01f);  set (amp[EnvelopeRow::decay], 0.1f);
            set (amp[EnvelopeRow::sustain], 0.7f);  set (amp[EnvelopeRow::release], 0.2f);
            set (amp[EnvelopeRow::gain], 0.9f);     set (amp[EnvelopeRow::velocityAmount], 0.2f);

            auto& fenv = raw.filterEnvelope[layer];
            set (fenv[EnvelopeRow::attack], 0.02f);  set (fenv[EnvelopeRow::decay], 0.3f);
            set (fenv[EnvelopeRow::sustain], 0.5f);  set (fenv[EnvelopeRow::release], 0.2f);
            set (fenv[EnvelopeRow::gain], 0.8f);     set (fenv[EnvelopeRow::velocityAmount], 0.1f);

            set (raw.filter[layer][FilterRow::cutoff], 0.6f);
            set (raw.filter[layer][FilterRow::resonance], 0.7f);
            set (raw.filter[layer][FilterRow::type], (float) layer);

            set (raw.oscillator[layer][OscillatorRow::wave], layer == 0 ? 1.0f : 3.0f);
            set (raw.oscillator[layer][OscillatorRow::octave], 0.0f);
            set (raw.oscillator[layer][OscillatorRow::fineTune], 0.0f);

            for (int i = 0; i < 4; ++i)
            {
                // The eight LFOs lie in one array, four per layer: layer 1 starts at index 4.
                // Within a layer they take waveforms 0 to 3.
                auto& lfo = raw.lfo[4 * layer + i];
                set (lfo[LfoRow::rate], 3.0f + (float) i);  set (lfo[LfoRow::division], 6.0f);
                set (lfo[LfoRow::depth], 0.3f);             set (lfo[LfoRow::waveform], (float) i);
                set (raw.lfoSync[layer][(size_t) i], 0.0f);
            }

            // The rigs drive the synthesiser directly and the test never calls processBlock, so
            // the smoothed values are set by hand.
            raw.smoothedSync[layer] = 2.0f;
            raw.smoothedLevel[layer] = 0.8f;
        }

        raw.smoothedRing = 0.2f;
        set (raw.global[GlobalRow::fm], 0.3f);
        set (raw.global[GlobalRow::foldThreshold], 0.0f);
        set (raw.global[GlobalRow::glide], 0.1f);
        set (raw.mono, 0.0f);
    }

    /** A synthesiser with its own voices over a shared processor's tables. */
    struct Rig
    {
        Rig (ProcessorTestAccess& inside, RawParameterTable& raw, int numVoices, SynthVoice::RenderPath path)
        {
            synth.setCurrentPlaybackSampleRate (sampleRate);
            // The synthesiser takes ownership of the sound and the voices, hence no delete.
            // Without a sound, noteOn would start nothing.
            synth.addSound (new SynthSound());

            for (int i = 0; i < numVoices; ++i)
            {
                auto* voice = new SynthVoice (&inside.waveTables(), &raw, i);
                voice->prepare (sampleRate, blockLength);
                voice->setRenderPath (path);
                synth.addVoice (voice);
            }
        }

        // The cast holds because the constructor adds nothing but SynthVoice objects. The index
        // must be below numVoices, as getVoice returns null beyond that.
        SynthVoice& voice (int index)   { return *static_cast<SynthVoice*> (synth.getVoice (index)); }

        /** One block of channel 0 (both channels get the same); counts the render's heap calls. */
        std::vector<float> renderBlock()
        {
            // Voices add to what is in the buffer, so the last block has to be wiped first.
            buffer.clear();
            {
                // The inner scope ends the count before the returned vector is allocated.
                ScopedAllocationCounter counter;
                synth.renderNextBlock (buffer, noMidi, 0, blockLength);
                allocationsInLastRender = counter.getCount();
            }
            const auto* left = buffer.getReadPointer (0);
            return { left, left + blockLength };
        }

        VelunSynthesiser synth;
        juce::AudioBuffer<float> buffer { 2, blockLength };
        juce::MidiBuffer noMidi;
        std::size_t allocationsInLastRender = 0;
    };

    bool allFinite (const std::vector<float>& samples)
    {
        for (auto x : samples)
            if (! std::isfinite (x))
                return false;

        return true;
    }

    // Stricter than == on floats: 0.0f and -0.0f differ. The size check comes first so that memcmp
    // stays within both vectors.
    bool sameBits (const std::vector<float>& a, const std::vector<float>& b)
    {
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    // Used to rule out a comparison that passes because both sides are silent.
    bool anyNonZero (const std::vector<float>& samples)
    {
        for (auto x : samples)
            if (x != 0.0f)
                return true;

        return false;
    }
}

//==============================================================================
TEST (SynthVoiceNonFinite, ABadVoiceIsSilencedAndItsNextNotePlaysLikeAFreshVoice)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* what;
        std::function<void (SynthVoice&)> poison;
    };

    const Case cases[] = {
        { "NaN in layer one's first filter stage", [=] (SynthVoice& v) { SynthVoiceTestAccess::filter (v, 0).stage1 = nan; } },
        { "infinity in layer two's last filter stage", [=] (SynthVoice& v) { SynthVoiceTestAccess::filter (v, 1).stage4 = -inf; } },
        // finite state whose output overflows a float
        { "a huge filter stage", [] (SynthVoice& v) { SynthVoiceTestAccess::filter (v, 0).stage4 = 1.0e300; } },
        // the oscillator reads a NaN phase as silence, so only the state shows it
        { "NaN sync master phase", [=] (SynthVoice& v) { SynthVoiceTestAccess::oscillator (v, 1).masterPhase = nan; } },
        { "infinite sync master phase", [=] (SynthVoice& v) { SynthVoiceTestAccess::oscillator (v, 0).masterPhase = inf; } },
    };

    // A path this machine cannot run is left out, so coverage depends on the processor the test
    // runs on.
    std::vector<SynthVoice::RenderPath> paths;

    for (auto path : { SynthVoice::RenderPath::perSample, SynthVoice::RenderPath::runs,
                       SynthVoice::RenderPath::sse2Lanes, SynthVoice::RenderPath::avx2Lanes })
        if (SynthVoice::canRenderPath (path))
            paths.push_back (path);

    for (const auto path : paths)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << c.what << ", render path " << (int) path);

            _velunSynthAudioProcessor processor;
            ProcessorTestAccess inside { processor };
            // The rigs keep pointers to this table and to the wave tables, so the processor must
            // outlive them; being declared first, it is destroyed last.
            auto& raw = processor.rawParameters;
            setBusySound (raw);

            // voice 0 plays note 60 and is poisoned; voice 1 plays note 67 throughout
            Rig poisoned (inside, raw, 2, path);
            // Note 67 plays in voice 0 here but in voice 1 of the poisoned rig, so the match also
            // needs a voice's sound not to depend on its index.
            Rig secondVoiceAlone (inside, raw, 1, path);
            Rig fresh (inside, raw, 1, path);

            poisoned.synth.noteOn (1, 60, 0.8f);
            poisoned.synth.noteOn (1, 67, 0.6f);
            secondVoiceAlone.synth.noteOn (1, 67, 0.6f);
            ASSERT_EQ (poisoned.voice (0).getCurrentlyPlayingNote(), 60);

            // Both rigs render 900 samples, so the bad value lands in a voice that is already
            // sounding and the healthy notes stay in step.
            for (int block = 0; block < 3; ++block)
            {
                poisoned.renderBlock();
                secondVoiceAlone.renderBlock();
            }

            c.poison (poisoned.voice (0));

            // The first block after the bad value must already be right: none of it may reach the
            // output, not even for one stretch.
            const auto out = poisoned.renderBlock();
            EXPECT_EQ (poisoned.allocationsInLastRender, 0u);
            const auto expected = secondVoiceAlone.renderBlock();

            EXPECT_TRUE (allFinite (out));
            EXPECT_TRUE (anyNonZero (expected));
            EXPECT_TRUE (sameBits (out, expected)) << "the other voice must come through untouched";
            EXPECT_FALSE (poisoned.voice (0).isVoiceActive()) << "the bad voice frees itself";

            // the healthy voice plays on unaffected through its release, after which the next note
            // sounds alone, in the voice just reset
            poisoned.synth.noteOff (1, 67, 0.0f, true);
            secondVoiceAlone.synth.noteOff (1, 67, 0.0f, true);
            // 0.25 * 48000 / 300 gives 40 blocks, a margin over the release of 0.2 set in
            // setBusySound().
            const int releaseBlocks = (int) (0.25 * sampleRate) / blockLength;

            for (int block = 0; block < releaseBlocks; ++block)
            {
                SCOPED_TRACE (testing::Message() << "block " << block << " of the release");
                ASSERT_TRUE (sameBits (poisoned.renderBlock(), secondVoiceAlone.renderBlock()));
            }

            ASSERT_FALSE (anyNonZero (secondVoiceAlone.renderBlock())) << "the release has ended";
            poisoned.renderBlock();

            // Voice 0 last played note 60 and was cut off with bad state, while the fresh rig's
            // voice has never played. Anything left over that affects the sound would show up as
            // different bits.
            poisoned.synth.noteOn (1, 72, 0.9f);
            fresh.synth.noteOn (1, 72, 0.9f);
            ASSERT_EQ (poisoned.voice (0).getCurrentlyPlayingNote(), 72);

            for (int block = 0; block < 4; ++block)
            {
                SCOPED_TRACE (testing::Message() << "block " << block << " of the next note");
                const auto next = poisoned.renderBlock();
                const auto reference = fresh.renderBlock();
                EXPECT_TRUE (anyNonZero (reference));
                EXPECT_TRUE (sameBits (next, reference));
            }
        }
    }
}
