#include "engine/SynthVoice.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    double centsBetween (double measured, double expected)  { return 1200.0 * std::log2 (measured / expected); }

    // Frequency from upward zero crossings, interpolated between samples.
    double measureFrequency (const std::vector<float>& signal, int from, double sampleRate)
    {
        double firstCrossing = -1.0, lastCrossing = -1.0;
        int numCrossings = 0;

        for (size_t i = (size_t) from + 1; i < signal.size(); ++i)
        {
            const auto a = signal[i - 1], b = signal[i];

            if (a < 0.0f && b >= 0.0f)
            {
                const auto position = (double) (i - 1) + a / (double) (a - b);

                if (numCrossings == 0)
                    firstCrossing = position;

                lastCrossing = position;
                ++numCrossings;
            }
        }

        if (numCrossings < 2)
            return 0.0;

        return (numCrossings - 1) * sampleRate / (lastCrossing - firstCrossing);
    }

    double peakOf (const std::vector<float>& signal, int from)
    {
        double peak = 0.0;

        for (size_t i = (size_t) from; i < signal.size(); ++i)
            peak = std::max (peak, (double) std::abs (signal[i]));

        return peak;
    }

    /** The share of a stretch's power that lies in one DFT bin: the stretch is a whole number of
        periods of that frequency, and a sine of amplitude A there has the power A^2 / 2.
    */
    double powerShareAt (const std::vector<float>& signal, int from, int length, double frequency,
                         double sampleRate)
    {
        double re = 0.0, im = 0.0, meanSquare = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double x = signal[(size_t) (from + i)];
            const auto angle = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
            re += x * std::cos (angle);
            im -= x * std::sin (angle);
            meanSquare += x * x;
        }

        const auto binPower = 2.0 * (re * re + im * im) / ((double) length * length);
        return meanSquare > 0.0 ? binPower / (meanSquare / length) : 0.0;
    }
}

//==============================================================================
/** A real processor's parameter table and wavetables, driving a synthesiser with one voice. */
class SynthVoiceTests  : public testing::Test
{
protected:
    _velunSynthAudioProcessor processor;
    RawParameterTable& raw = processor.rawParameters;
    juce::Synthesiser synth;
    SynthVoice* voice = nullptr;
    SynthSound* sound = nullptr;

    void SetUp() override
    {
        sound = new SynthSound();
        synth.addSound (sound);
        setNeutralSound();
    }

    static void set (RawParameterTable::RawValue value, float newValue)  { value->store (newValue); }

    /** A plain, steady sine on layer one only: quick attack, full sustain, the filter held open
        by its envelope, every LFO and modulation off.
    */
    void setNeutralSound()
    {
        for (int layer = 0; layer < 2; ++layer)
        {
            auto& amp = raw.ampEnvelope[layer];
            set (amp[0], 0.01f);  set (amp[1], 0.1f);  set (amp[2], 1.0f);  set (amp[3], 0.05f);
            set (amp[4], 1.0f);   set (amp[5], 0.01f);

            auto& fenv = raw.filterEnvelope[layer];
            set (fenv[0], 0.01f); set (fenv[1], 0.1f); set (fenv[2], 1.0f); set (fenv[3], 0.05f);
            set (fenv[4], 1.0f);  set (fenv[5], 0.01f);

            set (raw.filter[layer][0], 0.99f);
            set (raw.filter[layer][1], 0.01f);
            set (raw.filter[layer][2], 0.0f);

            set (raw.oscillator[layer][1], 0.0f);
            set (raw.oscillator[layer][2], 0.0f);
            set (raw.oscillator[layer][3], 0.0f);

            for (int i = 0; i < 4; ++i)
            {
                auto& lfo = raw.lfo[4 * layer + i];
                set (lfo[0], 1.0f);  set (lfo[1], 6.0f);  set (lfo[2], 0.0f);  set (lfo[3], 0.0f);
                set (raw.lfoSync[layer][(size_t) i], 0.0f);
            }

            raw.smoothedSync[layer] = 1.0f;
        }

        raw.smoothedLevel[0] = 1.0f;
        raw.smoothedLevel[1] = 0.0f;
        raw.smoothedRing = 0.0f;

        set (raw.global[0], 0.0f);   // ring
        set (raw.global[1], 0.0f);   // fm
        set (raw.global[2], 0.0f);   // wvefront
        set (raw.global[3], 0.1f);   // gliss
        set (raw.mono, 0.0f);
    }

    void addVoice (double sampleRate, int blockSize)
    {
        synth.setCurrentPlaybackSampleRate (sampleRate);
        voice = new SynthVoice (&processor.waveTables, &raw, 0);
        synth.addVoice (voice);
        voice->prepare (sampleRate, blockSize);
    }

    /** Renders channel 0 of a stereo buffer, block by block, through the synthesiser. */
    std::vector<float> render (int numSamples, int blockSize, std::vector<float>* rightChannel = nullptr)
    {
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer noMidi;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            const int n = std::min (blockSize, numSamples - done);
            buffer.clear();
            synth.renderNextBlock (buffer, noMidi, 0, n);

            for (int i = 0; i < n; ++i)
            {
                left.push_back (buffer.getSample (0, i));

                if (rightChannel != nullptr)
                    rightChannel->push_back (buffer.getSample (1, i));
            }
        }

        return left;
    }
};

//==============================================================================
TEST_F (SynthVoiceTests, PlaysOnlyTheSynthSound)
{
    addVoice (44100.0, 512);
    struct OtherSound  : public juce::SynthesiserSound
    {
        bool appliesToNote (int) override    { return true; }
        bool appliesToChannel (int) override { return true; }
    };
    OtherSound other;

    EXPECT_TRUE (voice->canPlaySound (sound));
    EXPECT_FALSE (voice->canPlaySound (&other));
    EXPECT_TRUE (sound->appliesToNote (0) && sound->appliesToNote (127) && sound->appliesToChannel (16));
}

TEST_F (SynthVoiceTests, NoteAndWheelGiveTheFrequency)
{
    addVoice (44100.0, 512);

    struct Case { int note, wheel; double expectedHz; };
    const Case cases[] = {
        { 69, 8192, 440.0 },
        { 81, 8192, 880.0 },
        { 57, 8192, 220.0 },
        { 60, 8192, 261.6255653005986 },
        { 69, 0, 220.0 },                              // one octave down
        { 69, 16383, 440.0 * 1.9998307843 },           // 2^(8191/8192): just short of an octave up
        { 69, 12288, 440.0 * 1.4142135624 },           // half way up: 2^0.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " wheel " << c.wheel);
        voice->startNote (c.note, 0.8f, sound, c.wheel);
        EXPECT_NEAR (voice->getTargetFrequency(), c.expectedHz, c.expectedHz * 1.0e-6);
    }

    // moving the wheel while the note sounds re-bends the same note
    voice->startNote (69, 0.8f, sound, 8192);
    voice->pitchWheelMoved (0);
    EXPECT_NEAR (voice->getTargetFrequency(), 220.0, 1.0e-4);
    voice->pitchWheelMoved (8192);
    EXPECT_NEAR (voice->getTargetFrequency(), 440.0, 1.0e-4);
}

TEST_F (SynthVoiceTests, RenderedSineHasTheNotesPitch)
{
    struct Case { double sampleRate; int blockSize, note; float octave, fine; double expectedHz; };
    const Case cases[] = {
        { 44100.0, 512,  69,  0.0f, 0.0f, 440.0 },
        { 48000.0, 256,  60,  0.0f, 0.0f, 261.6255653 },
        { 96000.0, 1024, 45,  0.0f, 0.0f, 110.0 },
        { 44100.0, 97,   69,  1.0f, 0.0f, 880.0 },              // "ocatave" +1
        { 48000.0, 128,  57, -1.0f, 7.0f, 110.0 * 1.4983071 },  // an octave down and a fifth up
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, block " << c.blockSize << ", note " << c.note);
        synth.clearVoices();
        setNeutralSound();
        set (raw.oscillator[0][2], c.octave);
        set (raw.oscillator[0][3], c.fine);
        addVoice (c.sampleRate, c.blockSize);

        synth.noteOn (1, c.note, 0.8f);
        const auto out = render ((int) c.sampleRate, c.blockSize);
        const auto measured = measureFrequency (out, (int) (c.sampleRate * 0.1), c.sampleRate);

        EXPECT_LT (std::abs (centsBetween (measured, c.expectedHz)), 1.0) << "measured " << measured;
    }
}

TEST_F (SynthVoiceTests, SteadyLevelIsEnvelopeGainTimesLevelTimesVelocityScaling)
{
    // With everything neutral a sine layer peaks at a^2 * e * level * 0.1 * (1 + amount * velocity);
    // after attack and decay a is the sustain level, so only a sustain below 1 shows the square.
    struct Case { int layer; float sustain, envGain, level, velocityAmount, velocity; double expectedPeak; };
    const Case cases[] = {
        { 0, 1.0f, 1.0f, 1.0f, 0.01f, 1.0f,  0.1 * 1.01 },
        { 0, 1.0f, 0.6f, 0.7f, 0.5f,  0.8f,  0.6 * 0.7 * 0.1 * 1.4 },
        { 1, 1.0f, 0.5f, 0.4f, 2.0f,  0.25f, 0.5 * 0.4 * 0.1 * 1.5 },
        { 0, 0.5f, 1.0f, 1.0f, 0.01f, 1.0f,  0.1 * 1.01 * 0.5 * 0.5 },   // 0.02525
        { 1, 0.2f, 1.0f, 1.0f, 0.01f, 1.0f,  0.1 * 1.01 * 0.2 * 0.2 },   // 0.00404
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "layer " << c.layer << " sustain " << c.sustain
                                         << " expected " << c.expectedPeak);
        synth.clearVoices();
        setNeutralSound();
        raw.smoothedLevel[0] = c.layer == 0 ? c.level : 0.0f;
        raw.smoothedLevel[1] = c.layer == 1 ? c.level : 0.0f;
        set (raw.ampEnvelope[c.layer][2], c.sustain);
        set (raw.ampEnvelope[c.layer][4], c.envGain);
        set (raw.ampEnvelope[c.layer][5], c.velocityAmount);
        addVoice (44100.0, 512);

        synth.noteOn (1, 69, c.velocity);
        std::vector<float> right;
        const auto left = render (44100, 512, &right);

        EXPECT_NEAR (peakOf (left, 22050), c.expectedPeak, c.expectedPeak * 0.01);
        EXPECT_EQ (left, right);   // the same signal on every channel
    }
}

TEST_F (SynthVoiceTests, IdleVoiceRendersNothing)
{
    addVoice (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);

    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, 256);

    voice->renderNextBlock (buffer, 0, 256);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.25f);

    EXPECT_FALSE (voice->isVoiceActive());
}

TEST_F (SynthVoiceTests, VoiceFreesItselfInTheBlockWhereItsReleaseEnds)
{
    // The note starts with a release of 0.05 s; a block before the note-off both layers may get
    // another one, which is all that changes in their envelopes and must still be applied.
    struct Case { float releaseAtNoteOff; int expectedBlocks; };
    const Case cases[] = {
        { 0.05f, 8 },    // 2205 samples need 7.35 blocks of 300: free after the eighth
        { 0.2f,  30 },   // 8820 samples, 29.4 blocks
        { 0.02f, 3 },    // 882 samples, 2.94 blocks
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "release at note-off " << c.releaseAtNoteOff);
        synth.clearVoices();
        setNeutralSound();
        addVoice (44100.0, 300);
        synth.noteOn (1, 69, 1.0f);
        render (3000, 300);

        for (int layer = 0; layer < 2; ++layer)
            set (raw.ampEnvelope[layer][3], c.releaseAtNoteOff);

        render (300, 300);
        ASSERT_TRUE (voice->isVoiceActive());

        synth.noteOff (1, 69, 0.5f, true);
        int blocksUntilFree = 0;

        while (voice->isVoiceActive() && blocksUntilFree < 100)
        {
            render (300, 300);
            ++blocksUntilFree;
        }

        EXPECT_EQ (blocksUntilFree, c.expectedBlocks);

        // and from then on it adds nothing at all
        const auto after = render (3000, 300);
        EXPECT_EQ (peakOf (after, 0), 0.0);
    }
}

TEST_F (SynthVoiceTests, StopWithoutTailFreesAtOnceButTheReleaseStillSounds)
{
    addVoice (44100.0, 256);
    voice->startNote (69, 1.0f, sound, 8192);
    juce::AudioBuffer<float> buffer (2, 256);

    for (int i = 0; i < 20; ++i)
    {
        buffer.clear();
        voice->renderNextBlock (buffer, 0, 256);
    }

    voice->stopNote (0.0f, false);
    EXPECT_FALSE (voice->isVoiceActive());

    // the envelopes are in release, so the voice keeps adding its tail
    buffer.clear();
    voice->renderNextBlock (buffer, 0, 256);
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.01f);
}

TEST_F (SynthVoiceTests, RenderAddsOnlyInsideItsRange)
{
    addVoice (44100.0, 512);
    synth.noteOn (1, 69, 1.0f);
    render (2048, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    voice->renderNextBlock (buffer, 100, 200);

    EXPECT_EQ (buffer.getMagnitude (0, 0, 100), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (0, 300, 212), 0.0f);
    EXPECT_GT (buffer.getMagnitude (0, 100, 200), 0.05f);
}

TEST_F (SynthVoiceTests, MonophonicGlideOf440HzAtGliss01Takes35msInWholeBlocks)
{
    // 440 * 2 * 0.1^2 / 250 = 0.0352 s, cut down to whole blocks.
    struct Case { double sampleRate; int blockSize; };
    const Case cases[] = { { 44100.0, 64 }, { 48000.0, 128 }, { 96000.0, 512 }, { 44100.0, 441 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, block " << c.blockSize);
        synth.clearVoices();
        setNeutralSound();
        set (raw.mono, 1.0f);
        addVoice (c.sampleRate, c.blockSize);
        juce::AudioBuffer<float> buffer (2, c.blockSize);

        // a new voice glides up from 0 Hz, here by 440 Hz
        voice->startNote (69, 1.0f, sound, 8192);
        EXPECT_EQ (voice->getGlideFrequency(), 0.0f);

        int blocks = 0;
        float halfWay = 0.0f;

        while (voice->getGlideFrequency() < 440.0f && blocks < 10000)
        {
            voice->renderNextBlock (buffer, 0, c.blockSize);
            ++blocks;

            if (halfWay == 0.0f && voice->getGlideFrequency() >= 220.0f)
                halfWay = (float) (blocks * c.blockSize / c.sampleRate);
        }

        const auto seconds = blocks * c.blockSize / c.sampleRate;
        EXPECT_LE (seconds, 0.0352 + 1.0e-6);
        EXPECT_GT (seconds, 0.0352 - c.blockSize / c.sampleRate);
        EXPECT_EQ (voice->getGlideFrequency(), 440.0f);
        // a straight ramp passes its middle about half way through
        EXPECT_NEAR (halfWay, seconds / 2.0, c.blockSize / c.sampleRate + 1.0e-9);

        // the next note glides from where the previous one arrived: 440 to 880 takes as long
        voice->startNote (81, 1.0f, sound, 8192);
        voice->renderNextBlock (buffer, 0, c.blockSize);
        EXPECT_GT (voice->getGlideFrequency(), 440.0f);
        EXPECT_LT (voice->getGlideFrequency(), 880.0f);
    }
}

TEST_F (SynthVoiceTests, MonophonicGlideRestartsFromWhereItIs)
{
    set (raw.mono, 1.0f);
    addVoice (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);

    // 0 -> 440 Hz takes 24 blocks of 64 at gliss 0.1; stop after 12, near 220 Hz
    voice->startNote (69, 1.0f, sound, 8192);

    for (int i = 0; i < 12; ++i)
        voice->renderNextBlock (buffer, 0, 64);

    const auto reached = voice->getGlideFrequency();
    ASSERT_NEAR (reached, 220.0f, 20.0f);

    // a new note mid-glide heads for 880 Hz from there, without first jumping to 440 Hz
    voice->startNote (81, 1.0f, sound, 8192);
    voice->renderNextBlock (buffer, 0, 64);
    EXPECT_GT (voice->getGlideFrequency(), reached);
    EXPECT_LT (voice->getGlideFrequency(), reached + 60.0f);
}

TEST_F (SynthVoiceTests, FilterEnvelopeDrivesTheCutoffWhateverTheKnob)
{
    // The cutoff knob is low (0.05). With the filter envelope amount at 1 and the envelope at
    // its sustain of 1 the filter opens fully; with the amount at its minimum the cutoff falls
    // to about 0.01 and a 440 Hz sine is four poles above a corner of roughly 75 Hz.
    struct Case { float amount; double lowestPeak, highestPeak; };
    const Case cases[] = { { 1.0f, 0.1 * 1.01 * 0.99, 0.1 * 1.01 * 1.01 }, { 0.01f, 0.0, 0.005 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "filter envelope amount " << c.amount);
        synth.clearVoices();
        setNeutralSound();
        set (raw.filter[0][0], 0.05f);
        set (raw.filterEnvelope[0][4], c.amount);
        addVoice (44100.0, 512);
        synth.noteOn (1, 69, 1.0f);
        const auto peak = peakOf (render (22050, 512), 11025);
        EXPECT_GE (peak, c.lowestPeak);
        EXPECT_LE (peak, c.highestPeak);
    }
}

TEST_F (SynthVoiceTests, PolyphonicModeIgnoresGlide)
{
    set (raw.global[3], 1.0f);   // the longest glide
    addVoice (44100.0, 512);
    synth.noteOn (1, 69, 1.0f);

    // from the first blocks on, the pitch is already the note's
    const auto out = render (4410, 512);
    EXPECT_LT (std::abs (centsBetween (measureFrequency (out, 441, 44100.0), 440.0)), 2.0);
    EXPECT_EQ (voice->getGlideFrequency(), 0.0f);
}

TEST_F (SynthVoiceTests, SumFoldsBackAtTheWavefrontBounds)
{
    // Both layers play the same slow square at a level that sums to +-1.2 on its flat parts:
    // per layer 1 * 1 * 1 * 0.1 * (1 + 5 * 1) = 0.6.
    struct Case { float wavefront, foldedHigh, foldedLow; };
    const Case cases[] = {
        { 0.0f,  0.8f, -0.8f },   // 1.2 -> 1 - (1.2 - 1)
        { 0.5f, -0.2f,  0.2f },   // 1.2 -> 0.5 - (1.2 - 0.5); -1.2 -> (-0.5 + 1.2) - 0.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "wvefront " << c.wavefront);
        synth.clearVoices();
        setNeutralSound();

        for (int layer = 0; layer < 2; ++layer)
        {
            set (raw.oscillator[layer][1], 3.0f);
            set (raw.ampEnvelope[layer][5], 5.0f);
            raw.smoothedLevel[layer] = 1.0f;
        }

        set (raw.global[2], c.wavefront);
        addVoice (44100.0, 512);
        synth.noteOn (1, 33, 1.0f);   // 55 Hz: about 400 flat samples per half cycle
        const auto out = render (22050, 512);

        int nearHigh = 0, nearLow = 0, counted = 0;

        for (size_t i = 4410; i < out.size(); ++i, ++counted)
        {
            nearHigh += std::abs (out[i] - c.foldedHigh) < 1.0e-4f ? 1 : 0;
            nearLow += std::abs (out[i] - c.foldedLow) < 1.0e-4f ? 1 : 0;
        }

        EXPECT_GT (nearHigh, counted * 2 / 5);
        EXPECT_GT (nearLow, counted * 2 / 5);
    }
}

TEST_F (SynthVoiceTests, RingReplacesLayerTwoByTheProductOfBothLayers)
{
    // Both layers: a unit sine (e = 0.5, velocity amount 1 at velocity 1 gives 0.5 * 2 = 1).
    // Layer one's own level is 0, so only layer two's path is heard.
    auto renderWithRing = [this] (float ring)
    {
        synth.clearVoices();
        setNeutralSound();

        for (int layer = 0; layer < 2; ++layer)
        {
            set (raw.ampEnvelope[layer][4], 0.5f);
            set (raw.ampEnvelope[layer][5], 1.0f);
        }

        raw.smoothedLevel[0] = 0.0f;
        raw.smoothedLevel[1] = 1.0f;
        raw.smoothedRing = ring;
        addVoice (44100.0, 441);
        synth.noteOn (1, 45, 1.0f);   // 110 Hz
        return render (44100, 441);
    };

    auto stats = [] (const std::vector<float>& s, double& low, double& high, double& mean)
    {
        low = 1.0; high = -1.0; mean = 0.0;
        // 0.5 s to 1 s: a whole number (55) of 110 Hz cycles
        for (size_t i = 22050; i < 44100; ++i)
        {
            low = std::min (low, (double) s[i]);
            high = std::max (high, (double) s[i]);
            mean += s[i];
        }
        mean /= 22050.0;
    };

    double low, high, mean;

    // ring 1: 0.25 * sin^2, between 0 and 0.25 around 0.125
    stats (renderWithRing (1.0f), low, high, mean);
    EXPECT_NEAR (high, 0.25, 0.0025);
    EXPECT_NEAR (low, 0.0, 0.001);
    EXPECT_NEAR (mean, 0.125, 0.002);

    // ring 0: layer two unchanged, 1 * level 1 * 0.1
    stats (renderWithRing (0.0f), low, high, mean);
    EXPECT_NEAR (high, 0.1, 0.001);
    EXPECT_NEAR (low, -0.1, 0.001);
    EXPECT_NEAR (mean, 0.0, 0.001);
}

TEST_F (SynthVoiceTests, FrequencyModulationDepthScalesWithTheModulatedLayersPitch)
{
    // Layer one, a 110 Hz sine at level 0, only modulates layer two, two octaves up at 440 Hz.
    // Layer two's frequency swings by "fm" * 1.01 * 440 Hz at 110 Hz: for "fm" 0.5 an index of
    // 2.02, which leaves J0(2.02)^2 = 0.045 of the power at 440 Hz and J1(2.02)^2 = 0.331 in each
    // first side band. Without modulation all of it is at 440 Hz.
    struct Case { float fm; double carrierShare, sideBandShare; };
    const Case cases[] = { { 0.5f, 0.045, 0.331 }, { 0.0f, 1.0, 0.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fm " << c.fm);
        synth.clearVoices();
        setNeutralSound();
        set (raw.oscillator[1][2], 2.0f);   // "ocatave2"
        raw.smoothedLevel[0] = 0.0f;
        raw.smoothedLevel[1] = 1.0f;
        set (raw.global[1], c.fm);
        addVoice (44100.0, 512);
        synth.noteOn (1, 45, 1.0f);   // 110 Hz
        const auto out = render (48510, 512);

        // one second from 0.1 s on, a whole number of cycles of every component
        EXPECT_NEAR (powerShareAt (out, 4410, 44100, 440.0, 44100.0), c.carrierShare, 0.02);
        EXPECT_NEAR (powerShareAt (out, 4410, 44100, 330.0, 44100.0), c.sideBandShare, 0.02);
        EXPECT_NEAR (powerShareAt (out, 4410, 44100, 550.0, 44100.0), c.sideBandShare, 0.02);
    }
}

TEST_F (SynthVoiceTests, SyncRatioIsHeldBetweenOneAndTwelve)
{
    // The sync ratio also multiplies the frequency; whole ratios leave a pure sine, so the
    // measured pitch shows the ratio that was used.
    struct Case { float smoothedSync; double expectedRatio; };
    const Case cases[] = { { 0.0f, 1.0 }, { 0.5f, 1.0 }, { 3.0f, 3.0 }, { 12.0f, 12.0 }, { 30.0f, 12.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "smoothed sync " << c.smoothedSync);
        synth.clearVoices();
        setNeutralSound();
        raw.smoothedSync[0] = c.smoothedSync;
        addVoice (44100.0, 512);
        synth.noteOn (1, 45, 1.0f);   // 110 Hz
        const auto out = render (22050, 512);
        const auto measured = measureFrequency (out, 4410, 44100.0);
        EXPECT_LT (std::abs (centsBetween (measured, 110.0 * c.expectedRatio)), 1.0) << "measured " << measured;
    }
}

TEST_F (SynthVoiceTests, SyncLfoCannotPushTheRatioOutOfRange)
{
    // A 20 Hz square sync LFO of depth 6 moves the ratio by +-6 for half of the time each.
    // Around 12 it gives 18 and 6, held to 12 and 6: on average 9 times the note. Around 1 it
    // gives 7 and -5, held to 7 and 1: on average 4 times the note.
    struct Case { float base; double averageRatio; };
    const Case cases[] = { { 12.0f, 9.0 }, { 1.0f, 4.0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "base ratio " << c.base);
        synth.clearVoices();
        setNeutralSound();
        raw.smoothedSync[0] = c.base;
        auto& syncLfo = raw.lfo[3];
        set (syncLfo[0], 20.0f);
        set (syncLfo[2], 6.0f);
        set (syncLfo[3], 3.0f);    // square
        addVoice (44100.0, 512);
        synth.noteOn (1, 45, 1.0f);   // 110 Hz
        const auto out = render (44100 * 2, 512);

        // each ratio change can gain or lose a crossing: 40 changes a second
        const auto measured = measureFrequency (out, 4410, 44100.0);
        EXPECT_NEAR (measured, 110.0 * c.averageRatio, 40.0) << "measured " << measured;
    }
}

TEST_F (SynthVoiceTests, RenderingMakesNoAllocation)
{
    addVoice (44100.0, 256);
    voice->startNote (60, 0.9f, sound, 8192);
    juce::AudioBuffer<float> buffer (2, 256);
    std::size_t allocations = 0;

    for (int block = 0; block < 400; ++block)
    {
        // vary what a host or a preset could change between blocks
        set (raw.ampEnvelope[0][0], 0.01f + 0.001f * (float) (block % 7));
        set (raw.filterEnvelope[1][3], 0.05f + 0.01f * (float) (block % 5));
        set (raw.lfo[1][3], (float) (block % 5));
        set (raw.lfo[2][2], 2.0f);
        set (raw.lfoSync[0][2], block % 2 == 0 ? 1.0f : 0.0f);
        set (raw.oscillator[1][1], (float) (block % 5));
        set (raw.mono, block >= 200 ? 1.0f : 0.0f);
        raw.smoothedLevel[1] = 0.5f;

        buffer.clear();
        const int n = block % 3 == 0 ? 256 : 100 + block % 50;

        ScopedAllocationCounter counter;

        if (block == 150)
            voice->startNote (67, 0.5f, sound, 9000);

        voice->renderNextBlock (buffer, 0, n);

        if (block == 300)
            voice->stopNote (0.0f, true);

        allocations += counter.getCount();
    }

    EXPECT_EQ (allocations, 0u);
}
