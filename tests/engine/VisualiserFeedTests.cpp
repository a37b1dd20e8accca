#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

// The scope ring and the spectrum FIFO are fed in runs and the meters sum both channels at once;
// a model fed one sample at a time, as the feed was first written, must end every block with the
// same snapshot, FFT input, index and meter levels.

namespace
{
    /** The visualiser feed as first written, sample by sample. */
    struct ReferenceFeed
    {
        void feed (const float* samples, int numSamples)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                if (scopeWriteIndex == 1023)
                    snapshot = ring;

                scopeWriteIndex = (scopeWriteIndex + 1) % 1024;
                ring[(size_t) scopeWriteIndex] = samples[i] * 3.0f;
            }

            for (int i = 0; i < numSamples; ++i)
            {
                if (fifoIndex == 1024)
                {
                    if (! fftReady)
                    {
                        std::fill (fft.begin(), fft.end(), 0.0f);
                        std::copy (fifo.begin(), fifo.end(), fft.begin());
                        fftReady = true;
                    }

                    fifoIndex = 0;
                }

                fifo[(size_t) fifoIndex++] = samples[i];
            }
        }

        std::array<float, 1024> ring {}, snapshot {}, fifo {};
        std::array<float, 2048> fft {};
        int scopeWriteIndex = 0, fifoIndex = 0;
        bool fftReady = false;
    };

    TEST (VisualiserFeed, MatchesTheSampleBySampleFeedAtAnyBlockLength)
    {
        constexpr double rate = 48000.0;
        constexpr int longest = 4096;
        constexpr int lengths[] = { 1, 4096, 1023, 1, 1024, 3, 2047, 1025, 7, 4095, 512, 2, 1022, 333 };

        _velunSynthAudioProcessor processor;
        ProcessorTestAccess inside (processor);
        processor.setRateAndBufferSizeDetails (rate, longest);
        processor.prepareToPlay (rate, longest);

        ReferenceFeed reference;
        juce::AudioBuffer<float> buffer (2, longest);
        juce::Random random (5);
        int snapshotsTaken = 0;

        for (int block = 0; block < 60; ++block)
        {
            const auto length = lengths[(size_t) block % std::size (lengths)];
            buffer.setSize (2, length, false, false, true);

            juce::MidiBuffer midi;

            if (block % 10 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block / 10, 0.8f), 0);

            // the editor takes the FFT input now and then
            if (random.nextInt (3) == 0)
            {
                inside.nextFFTBlockReady().store (false);
                reference.fftReady = false;
            }

            const auto previousSnapshot = reference.snapshot;
            std::remove_reference_t<decltype (inside.levelMeters()[0])> referenceMeters[] { inside.levelMeters()[0], inside.levelMeters()[1] };

            {
                ScopedAllocationCounter allocations;
                processor.processBlock (buffer, midi);
                EXPECT_EQ (allocations.getCount(), 0);
            }

            reference.feed (buffer.getReadPointer (0), length);

            // the meters as first written: each channel's sum of squares in double, in order
            for (int channel = 0; channel < 2; ++channel)
            {
                auto& meter = referenceMeters[channel];
                meter.skip (length);
                double sumOfSquares = 0.0;

                for (int i = 0; i < length; ++i)
                    sumOfSquares += (double) buffer.getSample (channel, i) * (double) buffer.getSample (channel, i);

                const auto rms = (float) std::sqrt (sumOfSquares / length);
                const auto level = buffer.hasBeenCleared() || ! (rms > 0.0f) ? -100.0f : juce::jmax (-100.0f, 20.0f * std::log10 (rms));

                if (level < meter.getCurrentValue())
                    meter.setTargetValue (level);
                else
                    meter.setCurrentAndTargetValue (level);

                ASSERT_EQ (inside.levelMeterValues()[(size_t) channel].load(), meter.getCurrentValue()) << "block " << block << ", channel " << channel;
            }

            snapshotsTaken += previousSnapshot != reference.snapshot ? 1 : 0;

            ASSERT_EQ (inside.scopeWriteIndex(), reference.scopeWriteIndex) << "block " << block;
            ASSERT_EQ (inside.nextFFTBlockReady().load(), reference.fftReady) << "block " << block;

            for (size_t k = 0; k < reference.snapshot.size(); ++k)
                ASSERT_EQ (inside.scopeSnapshot()[k].load(), reference.snapshot[k]) << "block " << block << ", scope " << k;

            ASSERT_EQ (0, std::memcmp (inside.fftData(), reference.fft.data(), sizeof (float) * reference.fft.size())) << "block " << block;
        }

        // the run must have reached the snapshots and hand-offs it compares
        EXPECT_GT (snapshotsTaken, 10);
    }
}
