#include "LoadedPlugin.h"
#include "SignalMeasures.h"
#include "WavOutput.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SignalMeasures;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int numFactoryPresets = 49;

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
}

//==============================================================================
TEST (PresetPrograms, TheBuiltBundleOffersInitAndTheFortyNineFactoryPrograms)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();

    ASSERT_EQ (plugin.getNumPrograms(), numFactoryPresets + 1);
    EXPECT_EQ (plugin.getProgramName (0), "Init");

    for (int i = 1; i <= numFactoryPresets; ++i)
        EXPECT_EQ (plugin.getProgramName (i), "Factory " + juce::String (i));

    EXPECT_TRUE (LoadedPlugin::getBuiltBundle().getChildFile (VELUN_BUNDLE_MODULE_FOLDER "/Factory.json").existsAsFile());
}

TEST (PresetPrograms, TheMonophonicProgramPlaysOneVoiceAfterTheNextPrepare)
{
    // Two overlapping notes: with six voices the first keeps sounding, with one it is taken over.
    const auto firstNoteLevelDuringSecond = [] (int program)
    {
        LoadedPlugin plugin;
        EXPECT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
        EXPECT_TRUE (plugin.selectProgram (program));
        EXPECT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

        auto midi = notes ({ 48 }, 0.8f, 0, 80 * blockSize);
        midi.addEvents (LoadedPlugin::makeNote (55, 0.8f, 20 * blockSize, 80 * blockSize), 0, -1, 0);
        const auto out = plugin.renderBlocks (80, midi);
        EXPECT_TRUE (allFinite (out));

        // Both programs play saws: note 48 has a partial at 130.8 Hz (the fundamental, or the fourth
        // harmonic two octaves down in "Factory 2") that no partial of note 55 comes near.
        const auto first = magnitudeAt (out, 0, 35 * blockSize, 16384, 130.81, sampleRate);
        const auto second = magnitudeAt (out, 0, 35 * blockSize, 16384, 196.0, sampleRate);
        return std::make_pair (first, second);
    };

    const auto mono = firstNoteLevelDuringSecond (2);
    const auto poly = firstNoteLevelDuringSecond (3);

    EXPECT_GT (mono.second, 1.0e-4);
    EXPECT_LT (mono.first, mono.second * 0.05);   // the first note is gone
    EXPECT_GT (poly.first, poly.second * 0.3);    // both notes sound
}

TEST (PresetPrograms, SelectingProgramsWhileRenderingLosesNoBlock)
{
    LoadedPlugin plugin;
    ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
    ASSERT_TRUE (plugin.selectProgram (1));
    ASSERT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

    int block = 0;

    // The notes start under program 1, whose attack is immediate ("Factory 3" swells in slowly);
    // every later program takes over notes that are already sounding.
    for (int program : { 1, 3, 9, 24, 1, 36 })
    {
        plugin.selectProgram (program);

        for (int i = 0; i < 20; ++i, ++block)
        {
            const auto midi = block == 0 ? notes ({ 57, 64 }, 0.8f, 0, 1000 * blockSize) : juce::MidiBuffer();
            const auto out = plugin.renderBlocks (1, midi);
            ASSERT_TRUE (allFinite (out)) << "block " << block;

            if (block >= 4)
            {
                EXPECT_GT (rms (out, 0, 0, blockSize), 1.0e-4) << "block " << block << " program " << program;
            }
        }
    }
}

TEST (PresetPrograms, EveryFactoryPresetIsAudibleUnclippedAndDistinct)
{
    const auto renderFolder = LoadedPlugin::getBuiltBundle().getParentDirectory().getChildFile ("factory-renders");
    renderFolder.createDirectory();

    std::vector<Rendered> renders;

    for (int program = 1; program <= numFactoryPresets; ++program)
    {
        LoadedPlugin plugin;
        ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
        ASSERT_TRUE (plugin.selectProgram (program));
        ASSERT_TRUE (plugin.prepare (sampleRate, blockSize, 2));

        const auto chord = plugin.renderBlocks (chordBlocks, notes ({ 60, 64, 67 }, 0.8f, 0, chordOff));
        const auto note = plugin.renderBlocks (noteBlocks, notes ({ 45 }, 0.8f, 0, noteOff));

        Rendered r;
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

        EXPECT_TRUE (allFinite (r.audio)) << r.name;
        juce::String wavError;
        EXPECT_TRUE (velun::writeWavFile (renderFolder.getChildFile (r.name.replaceCharacter (' ', '-') + ".wav"),
                                          r.audio, sampleRate, 24, wavError)) << r.name << ": " << wavError;
        renders.push_back (std::move (r));
    }

    for (auto& r : renders)
    {
        const auto chordDb = 20.0 * std::log10 (r.chordRms), noteDb = 20.0 * std::log10 (r.noteRms);
        std::cout << r.name << ": chord " << juce::String (chordDb, 1) << " dBFS, note " << juce::String (noteDb, 1)
                  << " dBFS, clipped " << r.clipped << "\n";
        // "Factory 43" keeps the master volume of 0 it was designed with: silent until turned up.
        if (r.name == "Factory 43")
        {
            EXPECT_LT (r.chordRms, 1.0e-6) << r.name;
            continue;
        }

        EXPECT_GT (chordDb, -40.0) << r.name;
        EXPECT_GT (noteDb, -40.0) << r.name;
        EXPECT_LE (r.clipped, 8) << r.name;
    }

    double closest = 1.0e9;
    juce::String closestPair;

    for (size_t a = 0; a < renders.size(); ++a)
    {
        for (size_t b = 0; b < a; ++b)
        {
            if (renders[a].name == "Factory 43" || renders[b].name == "Factory 43")
                continue;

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

    std::cout << "closest pair: " << closestPair << ", " << closest << " dB; renders in "
              << renderFolder.getFullPathName() << "\n";
}
