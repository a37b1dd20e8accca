#include "engine/SynthVoice.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "engine/VelunSynthesiser.h"
#include "engine/VoiceLanes.h"
#include "engine/WaveTableOscillator.h"
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestAccess.h"
#include "helpers/SynthVoiceTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <iostream>
#include <memory>
#include <vector>

namespace
{
    constexpr int maximumBlockLength = 4096;
    constexpr int numVoices = 6;

    void set (RawParameterTable::RawValue value, float newValue)  { value->store (newValue); }

    float between (juce::Random& random, float low, float high)   { return low + random.nextFloat() * (high - low); }

    /** Any value, now and then zero, so a factor that skips its LFO is met too. */
    float depthOrZero (juce::Random& random, float high)
    {
        return random.nextInt (3) == 0 ? 0.0f : between (random, 0.0f, high);
    }

    /** Every voice setting drawn at random; the uniform ones (wave, filter mode) over all their
        values, and on layer two one beyond.
    */
    void randomiseSound (RawParameterTable& raw, juce::Random& random)
    {
        for (int layer = 0; layer < 2; ++layer)
        {
            for (auto* envelope : { &raw.ampEnvelope[layer], &raw.filterEnvelope[layer] })
            {
                auto& e = *envelope;
                set (e[EnvelopeRow::attack], random.nextInt (4) == 0 ? 0.0f : between (random, 0.0f, 0.05f));
                set (e[EnvelopeRow::decay], random.nextInt (4) == 0 ? 0.0f : between (random, 0.0f, 0.1f));
                set (e[EnvelopeRow::sustain], random.nextInt (4) == 0 ? 1.0f : random.nextFloat());
                set (e[EnvelopeRow::release], random.nextInt (4) == 0 ? 0.0f : between (random, 0.0f, 0.08f));
                set (e[EnvelopeRow::gain], between (random, -0.5f, 1.5f));
                set (e[EnvelopeRow::velocityAmount], between (random, 0.0f, 2.0f));
            }

            set (raw.filter[layer][FilterRow::cutoff], random.nextFloat());
            set (raw.filter[layer][FilterRow::resonance], random.nextInt (5) == 0 ? 1.0f : random.nextFloat());
            // the values beyond (silent) only on layer two, so the voice sounds
            set (raw.filter[layer][FilterRow::type], (float) random.nextInt (3 + layer));

            set (raw.oscillator[layer][OscillatorRow::wave], (float) random.nextInt (5 + layer));
            set (raw.oscillator[layer][OscillatorRow::octave], (float) (random.nextInt (5) - 2));
            set (raw.oscillator[layer][OscillatorRow::fineTune], between (random, -12.0f, 12.0f));

            for (int role = 0; role < 4; ++role)
            {
                auto& lfo = raw.lfo[4 * layer + role];
                set (lfo[LfoRow::rate], between (random, 0.05f, 30.0f));
                set (lfo[LfoRow::division], (float) random.nextInt (20));
                set (lfo[LfoRow::depth], depthOrZero (random, role == 2 ? 200.0f : (role == 3 ? 6.0f : 1.0f)));
                set (lfo[LfoRow::waveform], (float) random.nextInt (5));
                set (raw.lfoSync[layer][(size_t) role], random.nextInt (3) == 0 ? 1.0f : 0.0f);
            }

            raw.smoothedSync[layer] = random.nextBool() ? 1.0f : (float) (1 + random.nextInt (12));
            raw.smoothedLevel[layer] = random.nextFloat();
        }

        raw.smoothedRing = random.nextBool() ? 0.0f : random.nextFloat();
        raw.tempoRate = between (random, 0.5f, 4.0f);
        set (raw.global[GlobalRow::fm], depthOrZero (random, 2.0f));
        set (raw.global[GlobalRow::foldThreshold], depthOrZero (random, 0.6f));
        set (raw.global[GlobalRow::glide], random.nextFloat());
        set (raw.mono, random.nextInt (3) == 0 ? 1.0f : 0.0f);
    }

    /** A sound that holds still for long stretches, as the defaults do: LFOs at rate 0 (or
        tempo-synced to a tempo of 0), depths of 0, of their maximum and far beyond, envelopes
        that go straight to sustain or hold there a long while, and a level the smoother
        reaches early; now and then a stage or an LFO that moves, so that steady and moving
        stretches meet inside one chunk.
    */
    void randomiseSteadySound (RawParameterTable& raw, juce::Random& random)
    {
        randomiseSound (raw, random);

        const auto pickOf = [&random] (std::initializer_list<float> values)
        {
            return *(values.begin() + random.nextInt ((int) values.size()));
        };

        for (int layer = 0; layer < 2; ++layer)
        {
            for (auto* envelope : { &raw.ampEnvelope[layer], &raw.filterEnvelope[layer] })
            {
                auto& e = *envelope;
                set (e[EnvelopeRow::attack], pickOf ({ 0.0f, 0.0f, 0.002f }));
                set (e[EnvelopeRow::decay], pickOf ({ 0.0f, 0.0f, 0.004f, 0.05f }));
                set (e[EnvelopeRow::sustain], pickOf ({ 1.0f, 0.0f, 0.8f, random.nextFloat() }));
                set (e[EnvelopeRow::release], pickOf ({ 0.0f, 0.01f, 0.08f }));
            }

            for (int role = 0; role < 4; ++role)
            {
                auto& lfo = raw.lfo[4 * layer + role];
                const auto maximum = role == 2 ? 10.0f : (role == 3 ? 6.0f : 1.0f);
                set (lfo[LfoRow::rate], random.nextInt (4) == 0 ? between (random, 0.05f, 30.0f) : 0.0f);
                set (lfo[LfoRow::depth], pickOf ({ 0.0f, 0.0f, maximum, between (random, 0.0f, maximum), 1.0e4f }));
            }
        }

        raw.tempoRate = random.nextBool() ? 0.0f : between (random, 0.5f, 4.0f);
    }

    /** Between blocks: a few settings move, as a host's automation moves them. */
    void nudgeSound (RawParameterTable& raw, juce::Random& random)
    {
        const auto layer = random.nextInt (2);

        switch (random.nextInt (6))
        {
            case 0:  set (raw.lfo[4 * layer + random.nextInt (4)][LfoRow::rate], between (random, 0.05f, 30.0f)); break;
            case 1:  set (raw.filter[layer][FilterRow::cutoff], random.nextFloat()); break;
            case 2:  set (raw.ampEnvelope[layer][EnvelopeRow::gain], between (random, 0.0f, 1.5f)); break;
            case 3:  set (raw.filterEnvelope[layer][EnvelopeRow::release], between (random, 0.0f, 0.05f)); break;
            case 4:  raw.smoothedSync[layer] = (float) (1 + random.nextInt (12)); break;
            default: break;
        }
    }

    /** nudgeSound(), or an LFO stopped or started, or the tempo a synced one follows moved to or from 0. */
    void nudgeSteadySound (RawParameterTable& raw, juce::Random& random)
    {
        switch (random.nextInt (3))
        {
            case 0:  set (raw.lfo[random.nextInt (8)][LfoRow::rate], random.nextBool() ? 0.0f : 2.0f); break;
            case 1:  raw.tempoRate = random.nextBool() ? 0.0f : 2.0f; break;
            default: nudgeSound (raw, random); break;
        }
    }

    void leaveSoundAlone (RawParameterTable&, juce::Random&) {}

    /** Every parameter at its default, with the layers' level and sync where the processor's
        smoothers settle for them.
    */
    void useDefaultSound (RawParameterTable& raw, juce::Random&)
    {
        for (int layer = 0; layer < 2; ++layer)
        {
            raw.smoothedLevel[layer] = raw.oscillator[layer][OscillatorRow::level]->load();
            raw.smoothedSync[layer] = raw.oscillator[layer][OscillatorRow::syncRatio]->load();
        }
    }

    /** A synthesiser with numVoices voices over a shared table, all rendering one way. */
    struct Rig
    {
        Rig (ProcessorTestAccess& inside, RawParameterTable& raw, double sampleRate, SynthVoice::RenderPath path)
        {
            synth.setCurrentPlaybackSampleRate (sampleRate);
            synth.addSound (new SynthSound());

            for (int i = 0; i < numVoices; ++i)
            {
                auto* voice = new SynthVoice (&inside.waveTables(), &raw, i);
                voice->prepare (sampleRate, maximumBlockLength);
                voice->setRenderPath (path);

                // the noise sources seeded alike in every rig
                for (int layer = 0; layer < 2; ++layer)
                    SynthVoiceTestAccess::oscillator (*voice, layer).random.setSeed (1000 * i + layer);

                synth.addVoice (voice);
            }
        }

        VelunSynthesiser synth;
    };

    bool sameBits (double a, double b)   { return std::memcmp (&a, &b, sizeof (double)) == 0; }

    /** The voices' double-precision state, bit for bit: a last-bit difference there is mostly
        rounded away in the single-precision output, but it stays in the filters.
    */
    bool sameState (VelunSynthesiser& a, VelunSynthesiser& b)
    {
        for (int v = 0; v < numVoices; ++v)
        {
            auto& x = *static_cast<SynthVoice*> (a.getVoice (v));
            auto& y = *static_cast<SynthVoice*> (b.getVoice (v));

            for (int layer = 0; layer < 2; ++layer)
            {
                const auto& f = SynthVoiceTestAccess::filter (x, layer);
                const auto& g = SynthVoiceTestAccess::filter (y, layer);
                const auto& o = SynthVoiceTestAccess::oscillator (x, layer);
                const auto& p = SynthVoiceTestAccess::oscillator (y, layer);

                if (! (sameBits (f.stage1, g.stage1) && sameBits (f.stage2, g.stage2) && sameBits (f.stage3, g.stage3)
                       && sameBits (f.stage4, g.stage4) && sameBits (f.cutoff, g.cutoff) && sameBits (f.feedback, g.feedback)
                       && sameBits (o.phase, p.phase) && sameBits (o.masterPhase, p.masterPhase)))
                    return false;
            }
        }

        return true;
    }

    bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int numSamples)
    {
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) numSamples) != 0)
                return false;

        return true;
    }
}

namespace
{
    /** Every way of rendering against the plain per-sample voice, sample for sample and bit for
        bit, over sounds drawn by randomise and moved by nudge between blocks, random notes,
        takeovers and block lengths.
    */
    template <typename Randomise, typename Nudge>
    void expectEveryPathRendersThePerSampleVoicesBits (std::initializer_list<int> seeds, Randomise randomise, Nudge nudge)
    {
        std::vector<SynthVoice::RenderPath> paths;

        for (auto path : { SynthVoice::RenderPath::runs, SynthVoice::RenderPath::sse2Lanes, SynthVoice::RenderPath::avx2Lanes })
            if (SynthVoice::canRenderPath (path))
                paths.push_back (path);

        std::cout << "[ paths    ] comparing " << paths.size() << " ways with the per-sample voice (the lane paths this processor has)\n";

        for (const auto seed : seeds)
        {
            SCOPED_TRACE (testing::Message() << "seed " << seed);
            juce::Random random (seed);

            _velunSynthAudioProcessor processor;
            ProcessorTestAccess inside { processor };
            auto& raw = processor.rawParameters;
            randomise (raw, random);

            const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
            const auto sampleRate = sampleRates[random.nextInt (3)];

            Rig reference (inside, raw, sampleRate, SynthVoice::RenderPath::perSample);
            std::vector<std::unique_ptr<Rig>> rigs;

            for (auto path : paths)
                rigs.push_back (std::make_unique<Rig> (inside, raw, sampleRate, path));

            juce::AudioBuffer<float> expected (2, maximumBlockLength), actual (2, maximumBlockLength);
            juce::MidiBuffer midi;
            bool anySound = false;
            std::size_t allocations = 0;

            for (int block = 0; block < 60; ++block)
            {
                const auto pick = random.nextInt (4);
                const auto length = pick == 0 ? 1 + random.nextInt (8)
                                  : pick == 1 ? maximumBlockLength - random.nextInt (2) * random.nextInt (maximumBlockLength)
                                              : 1 + random.nextInt (700);

                // notes on and off anywhere in the block, more at once than there are voices now and then
                midi.clear();

                for (int e = random.nextInt (5); --e >= 0;)
                {
                    const auto position = random.nextInt (length);
                    const auto note = 36 + random.nextInt (48);

                    if (random.nextInt (3) != 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), position);
                    else if (random.nextInt (8) == 0)
                        midi.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), position);
                    else
                        midi.addEvent (juce::MidiMessage::allNotesOff (1), position);
                }

                if (random.nextInt (3) == 0)
                    nudge (raw, random);

                expected.clear();
                reference.synth.renderNextBlock (expected, midi, 0, length);
                anySound = anySound || expected.getMagnitude (0, length) > 0.0f;

                for (size_t p = 0; p < rigs.size(); ++p)
                {
                    actual.clear();
                    {
                        ScopedAllocationCounter counter;
                        rigs[p]->synth.renderNextBlock (actual, midi, 0, length);
                        allocations += counter.getCount();
                    }

                    ASSERT_TRUE (sameBits (expected, actual, length)) << "path " << (int) paths[p] << ", block " << block
                                                                      << " of " << length << " samples";
                    ASSERT_TRUE (sameState (reference.synth, rigs[p]->synth)) << "path " << (int) paths[p] << ", block " << block;
                }
            }

            EXPECT_TRUE (anySound) << "the scene must sound for the comparison to mean anything";
            EXPECT_EQ (allocations, 0u) << "rendering, notes and takeovers allocate nothing";
        }
    }
}

//==============================================================================
TEST (SynthVoicePaths, EveryPathRendersThePerSampleVoicesBits)
{
    expectEveryPathRendersThePerSampleVoicesBits ({ 1, 2, 3, 4, 5, 6, 7, 8, 11, 42, 1999, 31337 }, randomiseSound, nudgeSound);
}

/** The steady stretches the faster ways fill at once (LFOs standing still or skipped, envelopes
    in sustain or idle, a settled level) give the per-sample voice's bits, where they begin and
    end inside a chunk too.
*/
TEST (SynthVoicePaths, SteadySoundsRenderThePerSampleVoicesBits)
{
    expectEveryPathRendersThePerSampleVoicesBits ({ 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 2718, 4242 },
                                                  randomiseSteadySound, nudgeSteadySound);
}

/** The untouched sound: every LFO at rate and depth 0, the envelopes' slow decay. */
TEST (SynthVoicePaths, TheDefaultSoundRendersThePerSampleVoicesBits)
{
    expectEveryPathRendersThePerSampleVoicesBits ({ 7, 8, 9 }, useDefaultSound, leaveSoundAlone);
}

#if VELUN_VOICE_LANES
namespace
{
    using LaneRender = void (*) (VoiceLane* const*, const VoiceLaneSettings&, int) noexcept;

    struct LaneWay
    {
        const char* name;
        LaneRender render;
        int width;
        bool needsAvx2;
    };

    /** One lane's oscillator: where it starts and the frequency and sync ratio it is driven with. */
    struct DrivenOscillator
    {
        double phase, masterPhase;
        std::vector<float> frequency, ratio;
    };

    /** Starting phases the sample loop must treat apart from the rest: outside the table, beyond
        an int, not a number, signed zero, subnormal, at and near the edges.
    */
    const double oddPhases[] { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 1.0e12, -1.0e12, -0.0, 4.9e-324,
                               1023.9999999999999, 1024.0, 2147483647.0, -2147483648.0, 2147483646.5, -2147483647.5,
                               3000.0, -5.0, -1500.0, 511.99999999, 512.0, 0.0 };

    /** A lane driven one of the ways the sample loop takes apart; lanes side by side are drawn
        apart, so that a vector mixes lanes inside the table with lanes outside it.
    */
    DrivenOscillator driveAtRandom (juce::Random& random, double sampleRate, int numSamples)
    {
        const auto anyOf = [&random] (const auto& values) { return values[random.nextInt ((int) std::size (values))]; };
        const float ratios[] { 1.0f, 1.0f, 2.0f, 3.5f, 12.0f, 1.0001f };
        const auto kind = random.nextInt (7);
        auto ratio = anyOf (ratios);

        DrivenOscillator d;
        d.phase = random.nextDouble() * 1024.0;
        d.masterPhase = random.nextDouble() * 1024.0 * ratio;
        auto low = 20.0f, high = 5000.0f;

        switch (kind)
        {
            case 1:  low = 5000.0f; high = 20000.0f; break;                     // near an edge often
            case 2:  low = -20000.0f; high = -20.0f; break;                     // run backwards, as FM does
            case 3:  low = (float) sampleRate; high = (float) (4.0 * sampleRate); break;   // a whole table a sample
            case 4:  low = (float) (-4.0 * sampleRate); high = (float) -sampleRate; break;
            case 5:  low = 0.0f; high = 1.0e-3f; break;                          // standing still or nearly
            case 6:
                d.phase = anyOf (oddPhases);
                d.masterPhase = random.nextBool() ? anyOf (oddPhases) : d.masterPhase;
                break;
            default: break;
        }

        auto f = low + random.nextFloat() * (high - low);

        for (int i = 0; i < numSamples; ++i)
        {
            // mostly held, so the division is skipped for a steady pitch; now and then moved
            switch (random.nextInt (24))
            {
                case 0:  f = low + random.nextFloat() * (high - low); break;
                case 1:  f = std::nextafter (f, 1.0e9f); break;
                case 2:  ratio = anyOf (ratios); break;
                default: break;
            }

            d.frequency.push_back (f);
            d.ratio.push_back (ratio);
        }

        return d;
    }

    bool sameFloatBits (float a, float b)   { return std::memcmp (&a, &b, sizeof (float)) == 0; }
}

/** Each lane of every vector loop against the scalar oscillator, sample for sample and bit for
    bit, with the rest of the voice set so that its output is the oscillator's sample (no FM,
    ring, velocity or filtering; the other layer silent): starting phases inside, outside and far
    beyond the table, NaN, frequencies backwards and beyond the sample rate, hard sync, tables
    shorter than the usual 1024, and call lengths from 1 to 4096.
*/
TEST (SynthVoiceLanes, EveryLaneIsTheScalarOscillatorsSampleBitForBit)
{
    const LaneWay ways[] { { "SSE2", renderVoiceLanesSse2, 2, false },
                           { "SSE2 twice", renderVoiceLanesSse2Twice, 4, false },
                           { "AVX2", renderVoiceLanesAvx2, 4, true },
                           { "AVX2 and SSE2", renderVoiceLanesAvx2Sse2, 6, true } };

    WaveTableSet wholeTables, shortTables;

    // a phase past the end of a shorter table reads 0, as does one outside a whole table
    for (auto* table : { &shortTables.sine, &shortTables.saw, &shortTables.triangle, &shortTables.square })
        table->removeRange (1000, table->size() - 1000);

    const juce::ScopedNoDenormals noDenormals;   // as on the audio thread
    juce::Random random (20261228);
    const std::vector<float> ones ((size_t) maximumBlockLength, 1.0f);
    const std::vector<double> zeros ((size_t) maximumBlockLength, 0.0);
    float outputs[6][maximumBlockLength];
    const int lengths[] { 1, 2, 3, 4, 5, 7, 63, 64, 65, 127, 128, 129, 1000, 4095, 4096 };
    const double sampleRates[] { 22050.0, 44100.0, 48000.0, 96000.0 };

    for (const auto& way : ways)
    {
        if (way.needsAvx2 && ! juce::SystemStats::hasAVX2())
            continue;

        for (int round = 0; round < 48; ++round)
        {
            const auto wave = round % 4;
            const auto layer = (round / 4) % 2;
            const auto& tables = round % 3 == 2 ? shortTables : wholeTables;
            const auto sampleRate = sampleRates[random.nextInt (4)];
            std::vector<int> chunks;
            int total = 0;

            for (int c = 1 + random.nextInt (3); --c >= 0;)
            {
                chunks.push_back (random.nextBool() ? lengths[random.nextInt ((int) std::size (lengths))]
                                                    : 1 + random.nextInt (maximumBlockLength));
                total += chunks.back();
            }

            SCOPED_TRACE (testing::Message() << way.name << ", wave " << wave << ", layer " << layer
                                             << (&tables == &shortTables ? ", short tables" : "") << ", round " << round);

            VoiceLane lanes[6] {};
            VoiceLane* pointers[6];
            std::vector<DrivenOscillator> driven;
            std::vector<std::unique_ptr<WaveTableOscillator>> expected;

            for (int lane = 0; lane < way.width; ++lane)
            {
                driven.push_back (driveAtRandom (random, sampleRate, total));
                expected.push_back (std::make_unique<WaveTableOscillator> (&tables, 1024.0, sampleRate));
                expected.back()->phase = driven.back().phase;
                expected.back()->masterPhase = driven.back().masterPhase;

                auto& l = lanes[lane];
                l.fm = 0.0;
                l.ring = 0.0;
                l.ringComplement = 1.0;
                l.upperBound = std::numeric_limits<double>::infinity();
                l.lowerBound = -std::numeric_limits<double>::infinity();
                l.output = outputs[lane];

                for (int y = 0; y < 2; ++y)
                {
                    auto& x = l.layers[y];
                    x.pitch = 1.0;
                    x.velocityFactor = 0.0;
                    x.levelFactor = 1.0;
                    x.sampleRate = sampleRate;
                    x.sine = tables.sine.begin();
                    x.saw = tables.saw.begin();
                    x.triangle = tables.triangle.begin();
                    x.square = tables.square.begin();
                    x.sineWrapped = tables.sineWrapped.begin();
                    x.triangleWrapped = tables.triangleWrapped.begin();
                    x.tableLength = tables.sine.size();
                    x.phase = y == layer ? driven.back().phase : 0.0;
                    x.masterPhase = y == layer ? driven.back().masterPhase : 0.0;
                    x.increment = 0.0;
                    x.syncLength = 1024.0;
                    x.stage1 = x.stage2 = x.stage3 = x.stage4 = 0.0;
                    x.noise = zeros.data();
                }

                pointers[lane] = &l;
            }

            // the layer under test is high-passed with its cutoff at 0: its own sample
            VoiceLaneSettings settings {};
            settings.waves[layer] = wave;
            settings.modes[layer] = 1;
            settings.waves[1 - layer] = 5;   // silent
            settings.modes[1 - layer] = 3;

            int start = 0;

            for (const auto length : chunks)
            {
                for (int lane = 0; lane < way.width; ++lane)
                {
                    for (int y = 0; y < 2; ++y)
                    {
                        auto& x = lanes[lane].layers[y];
                        x.pitchFrequency = y == layer ? driven[(size_t) lane].frequency.data() + start : ones.data();
                        x.ratio = y == layer ? driven[(size_t) lane].ratio.data() + start : ones.data();
                        x.amplitude = ones.data();
                        x.cutoff = zeros.data();
                        x.feedback = zeros.data();
                    }
                }

                way.render (pointers, settings, length);

                for (int lane = 0; lane < way.width; ++lane)
                {
                    auto& oscillator = *expected[(size_t) lane];
                    const auto& d = driven[(size_t) lane];

                    for (int i = 0; i < length; ++i)
                    {
                        const auto ratio = (double) d.ratio[(size_t) (start + i)];
                        const auto frequency = (double) (float) (ratio * (double) d.frequency[(size_t) (start + i)]);
                        const auto sample = oscillator.nextSample (frequency, ratio, wave);
                        ASSERT_TRUE (std::isfinite (sample)) << "a case for this test keeps the oscillator finite";

                        // the voice's sum starts from +0, so a -0 sample comes out as +0
                        ASSERT_TRUE (sameFloatBits ((float) (0.0 + sample), outputs[lane][i]))
                            << "lane " << lane << ", sample " << start + i << ": " << (float) (0.0 + sample)
                            << " expected, " << outputs[lane][i] << " rendered; the lane started at phase "
                            << d.phase << ", master " << d.masterPhase << ", frequency " << d.frequency[0];
                    }

                    const auto& x = lanes[lane].layers[layer];
                    ASSERT_TRUE (sameBits (x.phase, oscillator.phase) && sameBits (x.masterPhase, oscillator.masterPhase)
                                 && sameBits (x.increment, oscillator.increment) && sameBits (x.syncLength, oscillator.syncLength))
                        << "lane " << lane << " after " << start + length << " samples: phase " << x.phase << " for "
                        << oscillator.phase << ", master " << x.masterPhase << " for " << oscillator.masterPhase;
                }

                start += length;
            }
        }
    }
}
#endif
