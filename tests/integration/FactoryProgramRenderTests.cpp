#include "LoadedPlugin.h"
#include "ProgramLoads.h"
#include "SignalMeasures.h"
#include "WavOutput.h"

#include <gtest/gtest.h>

#include <cmath>

// Every factory program rendered through the built module: each one on its own (audible,
// unclipped, finite), so that they run in parallel, and all of them together (distinct).
//
// With VELUN_FACTORY_RENDERS set to a folder, each program's render is also written there as a
// WAV file, for listening.

using namespace SignalMeasures;
using namespace ProgramLoads;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numFactoryPrograms = 49;

    // "Factory 43" keeps the master volume of 0 it was designed with: silent until turned up.
    constexpr int silentProgram = 43;

    juce::MidiBuffer notes (std::initializer_list<int> noteNumbers, float velocity, int onSample, int offSample)
    {
        juce::MidiBuffer midi;

        for (auto n : noteNumbers)
            midi.addEvents (LoadedPlugin::makeNote (n, velocity, onSample, offSample), 0, -1, 0);

        return midi;
    }

    /** Level in dB of 32 log-spaced bands from 60 Hz to 12 kHz, averaged over 4096-sample frames. */
    std::vector<double> bandLevels (const juce::AudioBuffer<float>& audio, int start, int length)
    {
        std::vector<double> bands;

        for (int b = 0; b < 32; ++b)
        {
            const auto frequency = 60.0 * std::pow (200.0, b / 31.0);
            double sum = 0.0;
            int frames = 0;

            for (int frame = start; frame + 4096 <= start + length; frame += 4096)
            {
                sum += magnitudeAt (audio, 0, frame, 4096, frequency, sampleRate)
                     + magnitudeAt (audio, 0, frame, 4096, frequency * 1.03, sampleRate)
                     + magnitudeAt (audio, 0, frame, 4096, frequency * 0.97, sampleRate);
                ++frames;
            }

            bands.push_back (20.0 * std::log10 (sum / juce::jmax (1, frames) + 1.0e-7));
        }

        return bands;
    }

    /** RMS in dB of 50 ms frames: the shape of the sound over time. */
    std::vector<double> envelope (const juce::AudioBuffer<float>& audio)
    {
        std::vector<double> frames;

        for (int start = 0; start + 2400 <= audio.getNumSamples(); start += 2400)
            frames.push_back (20.0 * std::log10 (rms (audio, 0, start, 2400) + 1.0e-7));

        return frames;
    }

    double meanAbsoluteDifference (const std::vector<double>& a, const std::vector<double>& b)
    {
        double sum = 0.0;

        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            sum += std::abs (juce::jmax (a[i], -100.0) - juce::jmax (b[i], -100.0));

        return sum / (double) juce::jmax ((size_t) 1, juce::jmin (a.size(), b.size()));
    }

    int clippedSamples (const juce::AudioBuffer<float>& audio)
    {
        int count = 0;

        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                count += std::abs (audio.getSample (c, i)) >= 0.9999f ? 1 : 0;

        return count;
    }

    struct Rendered
    {
        juce::String name;
        juce::AudioBuffer<float> audio;
        double chordRms = 0.0, noteRms = 0.0;
        int clipped = 0;
        std::vector<double> spectrum, shape;
    };

    // A chord held 1.5 s with 1 s of release, then one low note held 1.5 s with 1 s of release.
    constexpr int chordBlocks = 235, chordOff = 72000, noteBlocks = 235, noteOff = 72000;

    /** Renders the chord and the low note with the program loaded in a fresh instance. */
    Rendered renderProgram (int program)
    {
        Rendered r;
        LoadedPlugin plugin;

        if (! plugin.isLoaded())
        {
            ADD_FAILURE() << plugin.getLoadError();
            return r;
        }

        EXPECT_TRUE (selectFactoryProgram (plugin, program)) << "program " << program << " did not load";
        EXPECT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

        const auto chord = plugin.renderBlocks (chordBlocks, notes ({ 60, 64, 67 }, 0.8f, 0, chordOff));
        const auto note = plugin.renderBlocks (noteBlocks, notes ({ 45 }, 0.8f, 0, noteOff));

        r.name = plugin.getProgramName (program);
        r.audio.setSize (2, chord.getNumSamples() + note.getNumSamples());

        for (int c = 0; c < 2; ++c)
        {
            r.audio.copyFrom (c, 0, chord, c, 0, chord.getNumSamples());
            r.audio.copyFrom (c, chord.getNumSamples(), note, c, 0, note.getNumSamples());
        }

        r.chordRms = rms (chord, 0, 0, chordOff);
        r.noteRms = rms (note, 0, 0, noteOff);
        r.clipped = clippedSamples (r.audio);
        r.spectrum = bandLevels (chord, 0, chordOff);
        const auto noteSpectrum = bandLevels (note, 0, noteOff);
        r.spectrum.insert (r.spectrum.end(), noteSpectrum.begin(), noteSpectrum.end());
        r.shape = envelope (r.audio);
        return r;
    }

    /** The folder that VELUN_FACTORY_RENDERS names, or none. */
    juce::File requestedRenderFolder()
    {
        const auto path = juce::SystemStats::getEnvironmentVariable ("VELUN_FACTORY_RENDERS", {});
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
}

//==============================================================================
class FactoryProgram  : public ::testing::TestWithParam<int> {};

TEST_P (FactoryProgram, IsAudibleUnclippedAndFinite)
{
    const auto program = GetParam();
    const auto r = renderProgram (program);
    ASSERT_EQ (r.name, "Factory " + juce::String (program));

    EXPECT_TRUE (allFinite (r.audio));

    if (const auto folder = requestedRenderFolder(); folder != juce::File())
    {
        folder.createDirectory();
        juce::String wavError;
        EXPECT_TRUE (velun::writeWavFile (folder.getChildFile (r.name.replaceCharacter (' ', '-') + ".wav"),
                                          r.audio, sampleRate, 24, wavError)) << wavError;
    }

    const auto chordDb = 20.0 * std::log10 (r.chordRms), noteDb = 20.0 * std::log10 (r.noteRms);
    std::cout << r.name << ": chord " << juce::String (chordDb, 1) << " dBFS, note " << juce::String (noteDb, 1)
              << " dBFS, clipped " << r.clipped << "\n";

    if (program == silentProgram)
    {
        EXPECT_LT (r.chordRms, 1.0e-6);
        return;
    }

    EXPECT_GT (chordDb, -40.0);
    EXPECT_GT (noteDb, -40.0);
    EXPECT_LE (r.clipped, 8);
}

INSTANTIATE_TEST_SUITE_P (Programs, FactoryProgram, ::testing::Range (1, numFactoryPrograms + 1),
                          [] (const auto& testInfo) { return "Factory" + std::to_string (testInfo.param); });

//==============================================================================
TEST (FactoryPrograms, EverySoundingProgramIsDistinctFromEveryOther)
{
    std::vector<Rendered> renders;

    for (int program = 1; program <= numFactoryPrograms; ++program)
        if (program != silentProgram)
            renders.push_back (renderProgram (program));

    double closest = 1.0e9;
    juce::String closestPair;

    for (size_t a = 0; a < renders.size(); ++a)
    {
        for (size_t b = 0; b < a; ++b)
        {
            // Spectral shape and level over time, both in dB; either kind of difference is audible.
            const auto spectral = meanAbsoluteDifference (renders[a].spectrum, renders[b].spectrum);
            const auto temporal = meanAbsoluteDifference (renders[a].shape, renders[b].shape);
            const auto distance = spectral + temporal;

            if (distance < closest)
            {
                closest = distance;
                closestPair = renders[a].name + " / " + renders[b].name;
            }

            EXPECT_GT (distance, 3.0) << renders[a].name << " and " << renders[b].name
                                      << " (spectral " << spectral << " dB, temporal " << temporal << " dB)";
        }
    }

    std::cout << "closest pair: " << closestPair << ", " << closest << " dB\n";
}
