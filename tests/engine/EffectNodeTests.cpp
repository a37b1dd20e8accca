#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    enum Node { reverbNode = 1, delayNode, chorusNode, phaserNode, distortionNode, decimatorNode,
                vibratoNode, tremoloNode, pitchShiftNode, combFilterNode };

    using Signal = std::vector<float>;

    /** A prepared processor whose nodes are driven one at a time, block by block. */
    class EffectNodeTests  : public ::testing::Test
    {
    protected:
        void prepare (double newSampleRate, int newBlockSize)
        {
            sampleRate = newSampleRate;
            blockSize = newBlockSize;

            // as a host does: the rate is known to the processor before it is prepared
            processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            processor.numChannelsInUse = 2;
        }

        void set (int code, float rawValue)    { processor.effectParameterValues[code]->store (rawValue); }

        /** Sets a parameter by its place in its range (0 .. 1), as a host does. */
        void setNormalised (int code, float value)
        {
            processor.valueTreeState.getParameter (effectParameterIds[code])->setValueNotifyingHost (value);
        }

        /** Runs both channels through one node in blocks of the prepared size. */
        std::pair<Signal, Signal> run (int node, const Signal& left, const Signal& right)
        {
            Signal outLeft (left.size()), outRight (right.size());
            auto& buffer = processor.nodeBuffers[(size_t) node];

            for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
            {
                const auto n = (int) std::min ((size_t) blockSize, left.size() - start);
                buffer.clear();
                buffer.copyFrom (0, 0, left.data() + start, n);
                buffer.copyFrom (1, 0, right.data() + start, n);

                processor.currentBlockLength = n;
                (processor.*effectCatalog[(size_t) node].process)();

                std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, outLeft.begin() + (long) start);
                std::copy (buffer.getReadPointer (1), buffer.getReadPointer (1) + n, outRight.begin() + (long) start);
            }

            return { outLeft, outRight };
        }

        Signal runMono (int node, const Signal& input)   { return run (node, input, input).first; }

        static Signal noise (size_t length, int seed, float level = 1.0f)
        {
            juce::Random random (seed);
            Signal s (length);

            for (auto& x : s)
                x = (random.nextFloat() * 2.0f - 1.0f) * level;

            return s;
        }

        static Signal sine (size_t length, double frequency, double rate, float level = 0.5f)
        {
            Signal s (length);

            for (size_t i = 0; i < length; ++i)
                s[i] = level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) i / rate);

            return s;
        }

        static Signal impulseAt (size_t length, size_t position)
        {
            Signal s (length, 0.0f);
            s[position] = 1.0f;
            return s;
        }

        _velunSynthAudioProcessor processor;
        double sampleRate = 44100.0;
        int blockSize = 512;
    };

    /** The first sample at which a signal reaches its largest magnitude, from `from` on. */
    size_t peakIndex (const Signal& s, size_t from)
    {
        size_t best = from;

        for (size_t i = from; i < s.size(); ++i)
            if (std::abs (s[i]) > std::abs (s[best]))
                best = i;

        return best;
    }
}

//==============================================================================
TEST_F (EffectNodeTests, ReverbAtUnityDryAndNoWetPassesTheInput)
{
    prepare (44100.0, 256);
    set (EffectParam::reverbDryLevel, 0.5f);   // the reverb's dry scale is 2
    set (EffectParam::reverbWetLevel, 0.0f);

    const auto input = noise (22050, 11, 0.5f);
    const auto output = runMono (reverbNode, input);

    // past the reverb's own 10 ms gain glide
    for (size_t i = 4410; i < input.size(); ++i)
        ASSERT_NEAR (output[i], input[i], 1.0e-5f) << "at " << i;
}

TEST_F (EffectNodeTests, ReverbWetOnlyLeavesATailAfterAnImpulse)
{
    prepare (48000.0, 512);
    set (EffectParam::reverbDryLevel, 0.0f);
    set (EffectParam::reverbWetLevel, 1.0f);
    set (EffectParam::reverbRoomSize, 0.9f);

    const auto output = runMono (reverbNode, impulseAt (48000, 4800));

    double tailEnergy = 0.0;

    for (size_t i = 4800 + 9600; i < output.size(); ++i)   // from 200 ms after the impulse
        tailEnergy += output[i] * output[i];

    EXPECT_EQ (output[4800], 0.0f);   // no dry path, and the wet path needs time
    EXPECT_GT (tailEnergy, 1.0e-4);
}

//==============================================================================
TEST_F (EffectNodeTests, DelayWithoutFeedbackHasASilentWetPath)
{
    prepare (44100.0, 512);
    set (EffectParam::delayFeedback, 0.0f);
    set (EffectParam::delayTime, 0.01f);

    set (EffectParam::delayDryWet, 1.0f);
    for (auto x : runMono (delayNode, noise (20000, 3)))
        ASSERT_EQ (x, 0.0f);

    set (EffectParam::delayDryWet, 0.25f);
    const auto input = noise (20000, 4);
    const auto output = runMono (delayNode, input);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (output[i], 0.75f * input[i]);
}

TEST_F (EffectNodeTests, DelayWithNoMixPassesTheInputUnchanged)
{
    prepare (48000.0, 32);
    set (EffectParam::delayDryWet, 0.0f);
    set (EffectParam::delayFeedback, 0.9f);
    set (EffectParam::delayTime, 0.05f);

    const auto input = noise (30000, 5);
    EXPECT_EQ (runMono (delayNode, input), input);
}

TEST_F (EffectNodeTests, SyncedDelayIsADivisionOfABarAndHeldAtFiveSeconds)
{
    // division "1" is a whole four-beat bar: 4 s at 60 BPM; 6 s at 40 BPM, beyond the line's 5 s
    struct Case { double rate, bpm, expectedSeconds, toleranceSeconds; };
    const Case cases[] =
    {
        { 44100.0, 60.0, 4.0, 0.00025 },   // the single-precision glide settles a few samples short
        { 48000.0, 60.0, 4.0, 0.00025 },
        { 44100.0, 40.0, 5.0, 0.0 },
        { 48000.0, 40.0, 5.0, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.bpm << " BPM");
        prepare (c.rate, 512);
        processor.hostBpm = c.bpm;
        set (EffectParam::delaySync, 1.0f);
        set (EffectParam::delayTimeSync, 11.0f);
        set (EffectParam::delayTime, 0.2f);   // ignored while synced
        set (EffectParam::delayFeedback, 1.0f);
        set (EffectParam::delayDryWet, 1.0f);

        // let the delay time glide to its target (time constant 1000 samples) before the impulse
        const auto impulse = (size_t) 40000;
        const auto output = runMono (delayNode, impulseAt (impulse + (size_t) (c.rate * 5.2), impulse));

        // a fractional delay spreads the echo over two neighbouring samples
        const auto echo = peakIndex (output, impulse);
        EXPECT_NEAR (output[echo - 1] + output[echo] + output[echo + 1], 1.0f, 1.0e-3f);
        EXPECT_NEAR ((double) (echo - impulse), c.expectedSeconds * c.rate, c.toleranceSeconds * c.rate + 0.5);

        for (size_t i = impulse; i < echo - 1; ++i)
            ASSERT_EQ (output[i], 0.0f) << "early output at " << i;
    }
}

TEST_F (EffectNodeTests, FreeDelayTimeGlidesFromZero)
{
    prepare (44100.0, 100);
    set (EffectParam::delayTime, 0.5f);
    set (EffectParam::delayFeedback, 1.0f);
    set (EffectParam::delayDryWet, 1.0f);

    // each sample closes 0.1 % of the gap: after 1000 samples 0.5 * (1 - 0.999^1000) = 0.31615 s
    runMono (delayNode, Signal (1000, 0.0f));
    EXPECT_NEAR (processor.delaySamples, 0.316152 * 44100.0, 0.5);

    // settled, the echo is 0.5 s behind
    prepare (44100.0, 128);
    const auto settled = runMono (delayNode, impulseAt (40000 + 23000, 40000));
    EXPECT_NEAR ((double) peakIndex (settled, 40000) - 40000.0, 22050.0, 6.0);
}

//==============================================================================
TEST_F (EffectNodeTests, ChorusWithoutMixPassesTheInput)
{
    prepare (44100.0, 512);
    set (EffectParam::chorusMix, 0.0f);

    const auto input = noise (20000, 6, 0.5f);
    const auto output = runMono (chorusNode, input);

    // past the chorus's own 50 ms mix glide
    for (size_t i = 4410; i < input.size(); ++i)
        ASSERT_NEAR (output[i], input[i], 1.0e-6f) << "at " << i;
}

TEST_F (EffectNodeTests, ChorusCentreDelayMovesOneStepPerBlock)
{
    // floor (44100 * 0.01) = 441 steps, one per block whatever the block size
    for (const int size : { 32, 512 })
    {
        SCOPED_TRACE (size);
        _velunSynthAudioProcessor fresh;
        fresh.setRateAndBufferSizeDetails (44100.0, size);
        fresh.prepareToPlay (44100.0, size);
        fresh.currentBlockLength = size;
        fresh.effectParameterValues[EffectParam::chorusDelay]->store (44.1f);

        for (int block = 0; block < 10; ++block)
            fresh.processChorus();

        // from 0 towards 44.1 ms in 441 steps of 0.1 ms
        EXPECT_NEAR (fresh.chorusCentreDelay.getCurrentValue(), 1.0f, 1.0e-4f);

        for (int block = 10; block < 441; ++block)
            fresh.processChorus();

        EXPECT_FLOAT_EQ (fresh.chorusCentreDelay.getCurrentValue(), 44.1f);
    }
}

TEST_F (EffectNodeTests, ChorusFullyWetChangesTheSignal)
{
    prepare (44100.0, 512);
    set (EffectParam::chorusMix, 1.0f);
    set (EffectParam::chorusDepth, 1.0f);

    const auto input = sine (44100, 440.0, 44100.0);
    const auto output = runMono (chorusNode, input);

    double difference = 0.0;

    for (size_t i = 22050; i < input.size(); ++i)
        difference += std::abs (output[i] - input[i]);

    EXPECT_GT (difference / 22050.0, 0.01);
}

//==============================================================================
TEST_F (EffectNodeTests, PhaserMixMapsMinusOneToDryAndOneToWet)
{
    prepare (44100.0, 512);
    const auto input = sine (44100, 1000.0, 44100.0);

    set (EffectParam::phaserMix, -1.0f);
    const auto dry = runMono (phaserNode, input);

    // past the phaser's own 50 ms mix glide
    for (size_t i = 4410; i < input.size(); ++i)
        ASSERT_NEAR (dry[i], input[i], 1.0e-6f) << "at " << i;

    set (EffectParam::phaserMix, 1.0f);
    const auto wet = runMono (phaserNode, input);

    double difference = 0.0;

    for (size_t i = 22050; i < input.size(); ++i)
        difference += std::abs (wet[i] - input[i]);

    EXPECT_GT (difference / 22050.0, 0.01);
}

//==============================================================================
TEST_F (EffectNodeTests, DistortionShapesThenLowPasses)
{
    // "Hard Clip" at threshold 1: a steady 0.5 becomes 0.1, which the low-pass passes once settled
    prepare (44100.0, 512);
    set (EffectParam::distMode, 3.0f);
    set (EffectParam::distThreshold, 1.0f);
    set (EffectParam::distMix, 1.0f);

    auto output = runMono (distortionNode, Signal (8820, 0.5f));
    EXPECT_NEAR (output.back(), 0.1f, 1.0e-4f);

    set (EffectParam::distMix, -1.0f);   // dry
    output = runMono (distortionNode, Signal (8820, 0.5f));
    EXPECT_NEAR (output.back(), 0.5f, 1.0e-4f);

    set (EffectParam::distMix, 0.0f);    // the average
    output = runMono (distortionNode, Signal (8820, 0.5f));
    EXPECT_NEAR (output.back(), 0.3f, 1.0e-4f);
}

TEST_F (EffectNodeTests, DistortionOutputIsTheShapedSignalThroughTheToneFilter)
{
    // "Sqr root" at the steady drive 100 and threshold 0.5 after the 10 ms ramps, cutoff 20000:
    // each sample is sqrt (1 - (min (4x, 1) - 1)^2) * 0.05, then the open low-pass of a fresh filter.
    prepare (44100.0, 64);
    set (EffectParam::distMode, 8.0f);
    set (EffectParam::distDrive, 100.0f);
    set (EffectParam::distThreshold, 0.5f);
    set (EffectParam::distMix, 1.0f);
    set (EffectParam::distCutoff, 20000.0f);

    runMono (distortionNode, Signal (4410, 0.0f));   // ramps done; the filter rests at 0

    const Signal input { 0.125f, 0.0625f, -0.125f, 0.5f, 0.2f, -0.03f, 0.0f, 0.25f };
    const double shaped[] { 0.0433012702, 0.0330718914, -0.0433012702, 0.05, 0.0489897949,
                            -0.0237486842, 0.0, 0.05 };

    VoiceFilter reference;   // cutoff 0.99, resonance 0.3, low-pass, as the node's filters
    const auto output = runMono (distortionNode, input);

    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (output[i], reference.processSample (shaped[i]), 1.0e-5) << "at " << i;
}

TEST_F (EffectNodeTests, DistortionCutoffParameterDampsHighFrequencies)
{
    prepare (44100.0, 512);
    set (EffectParam::distMode, 0.0f);
    set (EffectParam::distCutoff, 100.0f);   // 0.005, used as 0.01

    Signal alternating (44100);

    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = (i % 2 == 0) ? 0.5f : -0.5f;

    const auto output = runMono (distortionNode, alternating);

    for (size_t i = 22050; i < output.size(); ++i)
        ASSERT_LT (std::abs (output[i]), 0.005f) << "at " << i;
}

//==============================================================================
TEST_F (EffectNodeTests, DecimatorCutsSamplesTowardsZeroToTheBitStep)
{
    // one bit: steps of 0.5. Steady inputs, so the open low-pass settles on the cut value.
    prepare (44100.0, 512);
    set (EffectParam::bitDecimator, 1.0f);
    set (EffectParam::rateDecimator, 1.0f);

    struct Case { float input, expected; };
    const Case cases[] = { { 0.7f, 0.5f }, { -0.7f, -0.5f }, { 0.3f, 0.0f }, { 0.999f, 0.5f }, { 1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        const auto output = runMono (decimatorNode, Signal (4410, c.input));
        EXPECT_NEAR (output.back(), c.expected, 1.0e-5f);
    }
}

TEST_F (EffectNodeTests, DecimatorHoldsGroupsCountedFromEachBlockStart)
{
    // rate 10 in blocks of 32: samples 0, 10, 20, 30 of each block each hold for their group.
    // The ramp values are multiples of 1/1024, which 16 bits leave untouched.
    prepare (44100.0, 32);
    set (EffectParam::bitDecimator, 16.0f);
    set (EffectParam::rateDecimator, 10.9f);   // truncated to 10

    Signal input (96);

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) i / 1024.0f;

    VoiceFilter reference;
    const auto output = runMono (decimatorNode, input);

    for (size_t i = 0; i < input.size(); ++i)
    {
        const auto inBlock = i % 32;
        const auto held = input[i - inBlock + (inBlock / 10) * 10];
        EXPECT_NEAR (output[i], reference.processSample (held), 1.0e-6) << "at " << i;
    }
}

TEST_F (EffectNodeTests, DecimatorAtRateOneHoldsNothing)
{
    prepare (44100.0, 64);
    set (EffectParam::bitDecimator, 16.0f);
    set (EffectParam::rateDecimator, 1.0f);

    Signal input (128);

    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (float) ((int) (i * 37) % 64 - 32) / 256.0f;

    VoiceFilter reference;
    const auto output = runMono (decimatorNode, input);

    for (size_t i = 0; i < input.size(); ++i)
        EXPECT_NEAR (output[i], reference.processSample (input[i]), 1.0e-6) << "at " << i;
}

TEST_F (EffectNodeTests, DecimatorBitReductionIsExactlyTheInputMinusItsRemainder)
{
    // Bit for bit what x - fmod (x, 1 / 2^bits) leaves, at every bit depth, for loud, quiet,
    // tiny and denormal samples of both signs; without a hold the open filter follows directly.
    prepare (44100.0, 256);
    set (EffectParam::rateDecimator, 1.0f);

    auto input = noise (2048, 91);

    for (size_t i = 0; i < input.size(); i += 4)
        input[i] *= 1.0e-3f;

    for (size_t i = 1; i < input.size(); i += 16)
        input[i] *= 1.0e-38f;

    input[2] = 0.0f;
    input[3] = -0.0f;
    input[5] = -1.0f;
    input[6] = 1.0f - 1.0f / 65536.0f;

    for (int bits = 1; bits <= 16; ++bits)
    {
        SCOPED_TRACE (bits);
        set (EffectParam::bitDecimator, (float) bits);
        const auto step = 1.0f / std::pow (2.0f, (float) bits);

        auto reference = processor.decimatorFilters[0];   // it has seen every block so far
        reference.cutoff = 1.0;
        reference.updateCoefficients();

        const auto output = runMono (decimatorNode, input);

        for (size_t i = 0; i < input.size(); ++i)
        {
            const auto cut = input[i] - std::fmod (input[i], step);
            ASSERT_EQ (output[i], (float) reference.processSample (cut)) << "at " << i;
        }
    }
}

//==============================================================================
TEST_F (EffectNodeTests, VibratoAtWidthZeroDelaysBothChannelsBy101Samples)
{
    for (const int size : { 32, 512 })
    {
        SCOPED_TRACE (size);
        prepare (48000.0, size);
        set (EffectParam::vibratoWidth, 0.0f);
        set (EffectParam::vibratoLfoFreq, 7.0f);

        const auto left = noise (5000, 21);
        const auto right = noise (5000, 22);
        const auto [outLeft, outRight] = run (vibratoNode, left, right);

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (outLeft[i], i < 101 ? 0.0f : left[i - 101]) << "at " << i;
            ASSERT_EQ (outRight[i], i < 101 ? 0.0f : right[i - 101]) << "at " << i;
        }
    }
}

TEST_F (EffectNodeTests, VibratoAtFullWidthSwingsBetweenOneAnd201Samples)
{
    // on a ramp the delay is the input minus the output
    prepare (44100.0, 512);
    set (EffectParam::vibratoWidth, 1.0f);
    set (EffectParam::vibratoLfoFreq, 10.0f);

    Signal ramp (20000);

    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i;

    const auto output = runMono (vibratoNode, ramp);
    float shortest = 1.0e9f, longest = 0.0f;

    for (size_t i = 1000; i < ramp.size(); ++i)
    {
        const auto delay = ramp[i] - output[i];
        shortest = std::min (shortest, delay);
        longest = std::max (longest, delay);
    }

    EXPECT_NEAR (shortest, 1.0f, 0.1f);
    EXPECT_NEAR (longest, 201.0f, 0.1f);
}

TEST_F (EffectNodeTests, VibratoReadPositionIsTheRemainderOfTheRingLength)
{
    // Bit for bit the interpolated read at fmod (w - d + L - 1, L), across the ring's wrap:
    // a second, independent LFO bank gives the same LFO samples as the node's.
    const double rate = 8000.0;
    const int size = 100;
    prepare (rate, size);
    set (EffectParam::vibratoWidth, 0.73f);
    set (EffectParam::vibratoLfoFreq, 3.3f);
    set (EffectParam::vibratoLfoWave, 0.0f);

    EffectLFOBank lfo;
    lfo.prepare ({ rate, (juce::uint32) size, 2 });

    const auto length = (int) rate * 5;
    std::vector<float> ring ((size_t) length, 0.0f);
    const auto input = noise ((size_t) length + 20000, 92);
    const auto output = runMono (vibratoNode, input);

    juce::ScopedNoDenormals noDenormals;   // as the node runs

    for (size_t i = 0; i < input.size(); ++i)
    {
        if (i % (size_t) size == 0)
        {
            lfo.setFrequency (3.3f);
            lfo.setSelectedIndex (0);
        }

        const auto w = (int) (i % (size_t) length);
        ring[(size_t) w] = input[i];

        const auto d = (float) (((double) lfo.processSample() * 0.73f + 1.0) * 100.0);
        const auto p = std::fmod ((float) w - d + (float) length - 1.0f, (float) length);
        const auto k = (int) std::floor (p);
        const auto a = ring[(size_t) k], b = ring[(size_t) ((k + 1) % length)];

        ASSERT_EQ (output[i], a + (b - a) * (p - (float) k)) << "at " << i;
    }
}

//==============================================================================
TEST_F (EffectNodeTests, TremoloDepthZeroLeavesTheSignal)
{
    prepare (44100.0, 512);
    set (EffectParam::tremoloDepth, 0.0f);
    set (EffectParam::tremoloFreq, 13.0f);

    const auto input = noise (10000, 31);
    EXPECT_EQ (runMono (tremoloNode, input), input);
}

TEST_F (EffectNodeTests, TremoloSquareAtHalfDepthGatesAndAtFullDepthFlipsTheSign)
{
    struct Case { float depth; float gainLow, gainHigh; };
    const Case cases[] = { { 0.5f, 0.0f, 1.0f }, { 1.0f, -1.0f, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.depth);
        prepare (44100.0, 512);
        set (EffectParam::tremoloWave, 1.0f);
        set (EffectParam::tremoloFreq, 5.0f);
        set (EffectParam::tremoloDepth, c.depth);

        const auto output = runMono (tremoloNode, Signal (44100, 0.5f));
        int low = 0, high = 0;

        for (auto x : output)
        {
            if (x == 0.5f * c.gainLow)        ++low;
            else if (x == 0.5f * c.gainHigh)  ++high;
            else                              FAIL() << "gain " << x / 0.5f;
        }

        // 5 Hz square: half the time each way
        EXPECT_NEAR (low, 22050, 600);
        EXPECT_NEAR (high, 22050, 600);
    }
}

TEST_F (EffectNodeTests, TremoloSyncedToAQuarterBarRunsAtTwoHertzAt120Bpm)
{
    prepare (44100.0, 256);
    processor.hostBpm = 120.0;
    set (EffectParam::tremoloWave, 1.0f);
    set (EffectParam::tremoloFreq, 40.0f);   // ignored while synced
    set (EffectParam::tremoloSync, 1.0f);
    set (EffectParam::tremoloFreqSync, 6.0f);   // "1/4"
    set (EffectParam::tremoloDepth, 1.0f);

    const auto output = runMono (tremoloNode, Signal (44100 * 3, 1.0f));

    // after the rate glide, the square flips every quarter second
    std::vector<size_t> flips;

    for (size_t i = 11025; i < output.size(); ++i)
        if (output[i] != output[i - 1])
            flips.push_back (i);

    ASSERT_GE (flips.size(), 5u);

    for (size_t k = 1; k < flips.size(); ++k)
        EXPECT_NEAR ((double) (flips[k] - flips[k - 1]), 44100.0 / 4.0, 12.0);
}

//==============================================================================
TEST_F (EffectNodeTests, PitchShiftWithoutShiftPassesTheInput)
{
    struct Case { float value, musicalSet, octave, fine; };
    const Case cases[] = { { 0.0f, 0.0f, 2.0f, 5.0f },    // free mode: only the value counts
                           { 1.5f, 1.0f, 0.0f, 0.0f } };  // musical mode: only octave and fine count

    for (const auto& c : cases)
    {
        prepare (44100.0, 512);
        set (EffectParam::pitchValue, c.value);
        set (EffectParam::pitchMusicalSet, c.musicalSet);
        set (EffectParam::pitchMusicalOctave, c.octave);
        set (EffectParam::pitchMusicalFine, c.fine);

        const auto left = noise (6000, 41);
        const auto right = noise (6000, 42);
        const auto [outLeft, outRight] = run (pitchShiftNode, left, right);
        EXPECT_EQ (outLeft, left);
        EXPECT_EQ (outRight, right);
    }
}

TEST_F (EffectNodeTests, PitchShiftWithSlideButNoShiftIsSilent)
{
    prepare (44100.0, 512);
    set (EffectParam::pitchSlideValue, 0.5f);
    set (EffectParam::pitchValue, 0.0f);

    for (auto x : runMono (pitchShiftNode, noise (6000, 43)))
        ASSERT_EQ (x, 0.0f);
}

TEST_F (EffectNodeTests, PitchShiftOneOctaveUpSweepsEachHeadInATenthOfASecond)
{
    // ratio 2: each head's phase falls by 10 / sr per sample, a whole sweep every 0.1 s
    prepare (44100.0, 441);
    set (EffectParam::pitchValue, 1.0f);

    runMono (pitchShiftNode, Signal (2205, 0.0f));   // 0.05 s: half a sweep
    EXPECT_NEAR (processor.pitchShiftState->headPhase[0], 0.5, 1.0e-4);
    EXPECT_NEAR (std::fmod (processor.pitchShiftState->headPhase[1] + 0.5, 1.0), 0.5, 1.0e-4);   // near 0 or 1

    runMono (pitchShiftNode, Signal (2205, 0.0f));   // a whole sweep: back where they started
    EXPECT_NEAR (std::fmod (processor.pitchShiftState->headPhase[0] + 0.5, 1.0), 0.5, 1.0e-4);
    EXPECT_NEAR (processor.pitchShiftState->headPhase[1], 0.5, 1.0e-4);
}

TEST_F (EffectNodeTests, PitchShiftOneOctaveUpDoublesTheFrequency)
{
    // a 441 Hz sine crosses zero 882 times a second; an octave up, 1764 times
    prepare (44100.0, 512);
    set (EffectParam::pitchValue, 1.0f);

    const auto output = runMono (pitchShiftNode, sine (44100 + 4410, 441.0, 44100.0));

    // from 0.1 s on the heads read only what was written
    int crossings = 0;

    for (size_t i = 4411; i < output.size(); ++i)
        if ((output[i - 1] < 0.0f) != (output[i] < 0.0f))
            ++crossings;

    EXPECT_NEAR (crossings, 1764, 40);
}

TEST_F (EffectNodeTests, PitchShiftMusicalTwelveFineIsOneOctave)
{
    prepare (44100.0, 512);
    set (EffectParam::pitchValue, 1.0f);
    const auto input = noise (10000, 44);
    const auto free = runMono (pitchShiftNode, input);

    prepare (44100.0, 512);
    set (EffectParam::pitchValue, 0.0f);
    set (EffectParam::pitchMusicalSet, 1.0f);
    set (EffectParam::pitchMusicalFine, 12.0f);
    const auto musical = runMono (pitchShiftNode, input);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (musical[i], free[i], 1.0e-6f) << "at " << i;
}

//==============================================================================
TEST_F (EffectNodeTests, CombFilterAtDelayZeroTriplesTheInput)
{
    for (const int size : { 32, 512 })
    {
        SCOPED_TRACE (size);
        prepare (44100.0, size);
        set (EffectParam::combFilterDelay, 0.0f);
        set (EffectParam::combFilterDepth, 1.0f);

        // from the first sample on, and across the ring's wrap after one second
        const auto left = noise (50000, 51, 0.3f);
        const auto right = noise (50000, 52, 0.3f);
        const auto [outLeft, outRight] = run (combFilterNode, left, right);

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_NEAR (outLeft[i], 3.0f * left[i], 1.0e-6f) << "at " << i;
            ASSERT_NEAR (outRight[i], 3.0f * right[i], 1.0e-6f) << "at " << i;
        }
    }
}

TEST_F (EffectNodeTests, CombFilterAddsTheSignalDelayedByTenSamplesPerUnit)
{
    // delay 5 with no depth: d = 50 samples, once the half-second glide from 0 is over
    prepare (44100.0, 512);
    set (EffectParam::combFilterDelay, 5.0f);
    set (EffectParam::combFilterDepth, 0.0f);

    const size_t impulse = 30000;
    const auto output = runMono (combFilterNode, impulseAt (impulse + 200, impulse));

    for (size_t i = impulse; i < output.size(); ++i)
    {
        const auto expected = i == impulse ? 2.0f : (i == impulse + 50 ? 1.0f : 0.0f);
        ASSERT_NEAR (output[i], expected, 1.0e-5f) << "at " << i;
    }
}

TEST_F (EffectNodeTests, CombFilterDelaySwingsWithItsOwnLfo)
{
    // Delay 5 at depth 1 under a 2 Hz square: d = (lfo * 5 + 5) * 10, so 0 samples in the first
    // half cycle (lfo -1) and 100 in the second (lfo +1). The other nodes' LFOs stay as prepared.
    prepare (44100.0, 512);
    set (EffectParam::combFilterDelay, 5.0f);
    set (EffectParam::combFilterDepth, 1.0f);
    set (EffectParam::combFilterSync, 0.0f);
    set (EffectParam::combFilterLfoFreq, 2.0f);
    set (EffectParam::combFilterLfoWave, 1.0f);   // "SQR"

    // the first block hands the rate to the sine it replaces, the second to the square; the
    // new prepare makes the delay and the square's rate jump to their targets, phase at -pi
    runMono (combFilterNode, Signal (1024, 0.0f));
    prepare (44100.0, 512);

    Signal input (15300, 0.0f);
    input[5000] = 1.0f;    // 0.113 s: d = 0, the input three times
    input[15000] = 1.0f;   // 0.340 s: d = 100, twice the input and a copy 100 samples later
    const auto output = runMono (combFilterNode, input);

    for (size_t i = 0; i < output.size(); ++i)
    {
        const auto expected = i == 5000 ? 3.0f : (i == 15000 ? 2.0f : (i == 15100 ? 1.0f : 0.0f));
        ASSERT_NEAR (output[i], expected, 1.0e-5f) << "at " << i;
    }
}

TEST_F (EffectNodeTests, CombFilterPastTheRingEndReadsAtTheUnwrappedPositionsPrecision)
{
    // Delay 0.03 with no depth: d = 0.29999998. The read position is taken behind the unwrapped
    // write position and only then wrapped: at ring position 44105 (44100 + 5), 44105 - d
    // rounds to 44104.69921875 (steps of 1/256 there), so the tap is 4.69921875, weight
    // 0.69921875 on the newer sample, where 5 - d would give 0.7.
    prepare (44100.0, 512);
    set (EffectParam::combFilterDelay, 0.03f);
    set (EffectParam::combFilterDepth, 0.0f);
    runMono (combFilterNode, Signal (512, 0.0f));   // the smoother takes the new target...
    prepare (44100.0, 512);                         // ...and jumps to it here

    const size_t impulse = 44105;   // in the block that starts at 44032
    const auto output = runMono (combFilterNode, impulseAt (impulse + 10, impulse));

    EXPECT_EQ (output[impulse - 1], 0.0f);
    EXPECT_FLOAT_EQ (output[impulse], 1.0f + 0.69921875f + 1.0f);
    EXPECT_FLOAT_EQ (output[impulse + 1], 1.0f - 0.69921875f);
    EXPECT_EQ (output[impulse + 2], 0.0f);
}

TEST_F (EffectNodeTests, MonoBlocksLeaveTheSecondChannelOfPerChannelNodes)
{
    // "PitchShift", "CombFilter", "Distortion", "Decimator" and "Delay" process only the
    // channels in use
    for (const int node : { delayNode, distortionNode, decimatorNode, pitchShiftNode, combFilterNode })
    {
        SCOPED_TRACE (node);
        prepare (44100.0, 512);
        processor.numChannelsInUse = 1;
        set (EffectParam::pitchValue, 1.0f);

        const auto right = noise (2048, 61);
        EXPECT_EQ (run (node, noise (2048, 60), right).second, right);
    }
}

//==============================================================================
namespace
{
    /** The parameters each node reads, for the extreme-value sweeps. */
    struct NodeParameters
    {
        int node;
        std::vector<int> codes;
    };

    const NodeParameters nodeParameters[] =
    {
        { reverbNode,     { EffectParam::reverbRoomSize, EffectParam::reverbDamping, EffectParam::reverbWetLevel,
                            EffectParam::reverbDryLevel, EffectParam::reverbWidth } },
        { delayNode,      { EffectParam::delayDryWet, EffectParam::delayTime, EffectParam::delayTimeSync,
                            EffectParam::delayFeedback, EffectParam::delaySync } },
        { chorusNode,     { EffectParam::chorusRate, EffectParam::chorusDepth, EffectParam::chorusDelay,
                            EffectParam::chorusFeedback, EffectParam::chorusMix } },
        { phaserNode,     { EffectParam::phaserDepth, EffectParam::phaserFeedback, EffectParam::phaserMix,
                            EffectParam::phaserDecay, EffectParam::phaserRate } },
        { distortionNode, { EffectParam::distMode, EffectParam::distDrive, EffectParam::distMix,
                            EffectParam::distThreshold, EffectParam::distCutoff } },
        { decimatorNode,  { EffectParam::rateDecimator, EffectParam::bitDecimator, EffectParam::cutoffDecimator } },
        { vibratoNode,    { EffectParam::vibratoWidth, EffectParam::vibratoLfoFreq, EffectParam::vibratoLfoWave } },
        { tremoloNode,    { EffectParam::tremoloWave, EffectParam::tremoloFreq, EffectParam::tremoloDepth,
                            EffectParam::tremoloSync, EffectParam::tremoloFreqSync } },
        { pitchShiftNode, { EffectParam::pitchValue, EffectParam::pitchMusicalSet, EffectParam::pitchMusicalOctave,
                            EffectParam::pitchMusicalFine, EffectParam::pitchSlideValue } },
        { combFilterNode, { EffectParam::combFilterDelay, EffectParam::combFilterLfoWave, EffectParam::combFilterDepth,
                            EffectParam::combFilterLfoFreq, EffectParam::combFilterSync,
                            EffectParam::combFilterLfoFreqSync } },
    };

    /** Settings as places in each parameter's range: all lowest, all highest, and alternating. */
    std::vector<std::vector<float>> extremeSettings (size_t numCodes)
    {
        std::vector<std::vector<float>> settings { std::vector<float> (numCodes, 0.0f),
                                                   std::vector<float> (numCodes, 1.0f),
                                                   std::vector<float> (numCodes), std::vector<float> (numCodes) };

        for (size_t i = 0; i < numCodes; ++i)
        {
            settings[2][i] = (i % 2 == 0) ? 0.0f : 1.0f;
            settings[3][i] = (i % 2 == 0) ? 1.0f : 0.0f;
        }

        return settings;
    }
}

TEST_F (EffectNodeTests, NoNodeProducesNonFiniteSamplesAtParameterExtremes)
{
    struct Config { double rate; int size; double bpm; };
    const Config configs[] = { { 44100.0, 32, 120.0 }, { 44100.0, 512, 300.0 }, { 48000.0, 32, 40.0 },
                               { 48000.0, 512, 120.0 }, { 96000.0, 32, 20.0 }, { 96000.0, 512, 999.0 } };

    for (const auto& config : configs)
    {
        for (const auto& entry : nodeParameters)
        {
            auto settings = extremeSettings (entry.codes.size());

            // every shaper curve at the corners of drive and threshold
            if (entry.node == distortionNode)
                for (int mode = 0; mode < 12; ++mode)
                    for (const float drive : { 0.0f, 1.0f })
                        for (const float threshold : { 0.0f, 1.0f })
                            settings.push_back ({ (float) mode / 11.0f, drive, 1.0f, threshold, 0.5f });

            for (const auto& setting : settings)
            {
                SCOPED_TRACE (testing::Message() << config.rate << " Hz, block " << config.size << ", "
                                                 << effectCatalog[(size_t) entry.node].name);
                prepare (config.rate, config.size);
                processor.hostBpm = config.bpm;

                for (size_t i = 0; i < entry.codes.size(); ++i)
                    setNormalised (entry.codes[i], setting[i]);

                // full-scale noise, then a full-scale square, for a quarter second each
                const auto length = (size_t) (config.rate * 0.25);
                auto input = noise (length, 71);

                for (size_t i = 0; i < length; ++i)
                    input.push_back (((i / 50) % 2 == 0) ? 1.0f : -1.0f);

                const auto [left, right] = run (entry.node, input, input);

                for (size_t i = 0; i < left.size(); ++i)
                    ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]))
                        << "sample " << i << ", setting " << juce::String (setting[0]) << "...";
            }
        }
    }
}

TEST_F (EffectNodeTests, NoNodeAllocatesWhileProcessing)
{
    for (const auto& setting : { 0.0f, 1.0f, 0.5f })
    {
        SCOPED_TRACE (setting);
        prepare (48000.0, 512);

        for (const auto& entry : nodeParameters)
            for (const auto code : entry.codes)
                setNormalised (code, setting);

        const auto input = noise (512, 81);

        for (const auto& entry : nodeParameters)
        {
            SCOPED_TRACE (effectCatalog[(size_t) entry.node].name);
            auto& buffer = processor.nodeBuffers[(size_t) entry.node];
            processor.currentBlockLength = 512;

            // the first block after preparation, then a few more with odd lengths
            for (const int length : { 512, 512, 1, 77, 512 })
            {
                buffer.copyFrom (0, 0, input.data(), 512);
                buffer.copyFrom (1, 0, input.data(), 512);
                processor.currentBlockLength = length;

                ScopedAllocationCounter counter;
                (processor.*effectCatalog[(size_t) entry.node].process)();
                EXPECT_EQ (counter.getCount(), 0u) << "block of " << length;
            }
        }
    }
}
