// Plays one fixed phrase through our VST3 module and through Debian's synthv1 (LV2) in the
// same process, and prints the CPU time each needs per second of audio.

#include "Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double phraseSeconds = 8.0;

    /** Six overlapping notes, entering every half second, all held to the end, then released. */
    juce::MidiBuffer makePhrase()
    {
        juce::MidiBuffer phrase;
        const int notes[] { 36, 48, 55, 60, 64, 67 };
        const auto total = (int) (phraseSeconds * sampleRate);

        for (int i = 0; i < 6; ++i)
        {
            phrase.addEvent (juce::MidiMessage::noteOn (1, notes[i], 0.8f), (int) (i * 0.5 * sampleRate));
            phrase.addEvent (juce::MidiMessage::noteOff (1, notes[i]), total - (int) sampleRate + i * 100);
        }

        return phrase;
    }

    void setByIndex (juce::AudioPluginInstance& plugin, int index, float normalised)
    {
        if (auto* p = plugin.getParameters()[index])
            p->setValue (normalised);
    }

    /** Converts a real value of a parameter with a plain linear range to 0..1. */
    float norm (float value, float minimum, float maximum)   { return (value - minimum) / (maximum - minimum); }

    // Host indices of our module's parameters.
    int routingSwitch (int source, int destination)  { return 65 + 2 * (12 * source + destination) + 1; }
    int routingGain (int source, int destination)    { return 65 + 2 * (12 * source + destination); }
    constexpr int firstLfo = 417, firstOscillator = 407;

    void configureOurs (juce::AudioPluginInstance& plugin)
    {
        // Both layers sounding: layer two a square an octave up, FM and ring on.
        setByIndex (plugin, firstOscillator + 5 + 1, norm (3.0f, 0.0f, 4.0f));
        setByIndex (plugin, firstOscillator + 1, norm (1.0f, 0.0f, 4.0f));
        setByIndex (plugin, 472, 0.3f);    // ring
        setByIndex (plugin, 473, norm (1.0f, 0.0f, 8.0f));   // fm

        // All eight LFOs running at different rates and depths.
        for (int k = 0; k < 8; ++k)
        {
            setByIndex (plugin, firstLfo + 5 * k, norm (0.5f + (float) k, 0.0f, 10.0f));
            setByIndex (plugin, firstLfo + 5 * k + 2, 0.3f);
            setByIndex (plugin, firstLfo + 5 * k + 3, (float) (k % 5) / 4.0f);
        }

        // Every effect chained: In → 1 → 2 → … → 10 → Out.
        setByIndex (plugin, routingSwitch (0, 11), 0.0f);

        for (int node = 0; node < 11; ++node)
        {
            setByIndex (plugin, routingSwitch (node, node + 1), 1.0f);
            setByIndex (plugin, routingGain (node, node + 1), 1.0f);
        }

        setByIndex (plugin, 23 /* DISTMIX */, 0.6f);
    }

    void configureSynthv1 (juce::AudioPluginInstance& plugin)
    {
        // Both synths on, with every effect wet.
        for (auto* p : plugin.getParameters())
        {
            const auto name = p->getName (64).toUpperCase();

            if (name.contains ("WET") || name.contains ("FX SEND") || name.contains ("FXSEND"))
                p->setValue (0.5f);
        }
    }

    std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier,
                                                     juce::String& error)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, identifier);

        if (types.isEmpty())
        {
            error = "no plug-in found at " + identifier;
            return {};
        }

        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }

    /** CPU seconds spent per second of audio for one run of the phrase. */
    double runOnce (juce::AudioPluginInstance& plugin, const juce::MidiBuffer& phrase, double& rms)
    {
        const int channels = juce::jmax (2, plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer blockMidi;
        const auto total = (int) (phraseSeconds * sampleRate);

        plugin.prepareToPlay (sampleRate, blockSize);
        double sumOfSquares = 0.0;
        const auto start = velun::bench::threadCpuSeconds();

        for (int position = 0; position < total; position += blockSize)
        {
            blockMidi.clear();

            for (const auto metadata : phrase)
                if (metadata.samplePosition >= position && metadata.samplePosition < position + blockSize)
                    blockMidi.addEvent (metadata.getMessage(), metadata.samplePosition - position);

            buffer.clear();
            plugin.processBlock (buffer, blockMidi);

            const auto* left = buffer.getReadPointer (0);

            for (int i = 0; i < blockSize; ++i)
                sumOfSquares += (double) left[i] * left[i];
        }

        const auto elapsed = velun::bench::threadCpuSeconds() - start;
        rms = std::sqrt (sumOfSquares / total);
        plugin.releaseResources();
        return elapsed / phraseSeconds;
    }

    struct Figures { double minimum, median, rms; };

    Figures measure (juce::AudioPluginInstance& plugin, int runs)
    {
        const auto phrase = makePhrase();
        std::vector<double> results;
        double rms = 0.0;

        for (int i = 0; i < runs; ++i)
            results.push_back (runOnce (plugin, phrase, rms));

        std::sort (results.begin(), results.end());
        return { results.front(), results[results.size() / 2], rms };
    }
}

int main (int argc, char** argv)
{
    // synthv1 brings up Qt; without a display it must not look for one.
    velun::bench::setEnvironmentDefault ("QT_QPA_PLATFORM", "offscreen");
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::String bundle, lv2Uri { "http://synthv1.sourceforge.net/lv2" };
    int runs = 7;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--runs" && i + 1 < argc)        runs = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else if (arg == "--synthv1" && i + 1 < argc) lv2Uri = argv[++i];
        else if (arg == "--help")
        {
            std::cout << "usage: velun-bench <VelunSynthV-3-1.vst3> [--runs N] [--synthv1 URI]\n";
            return 0;
        }
        else bundle = arg;
    }

    if (bundle.isEmpty())
    {
        std::cerr << "velun-bench: give the path of the VelunSynthV-3-1.vst3 bundle\n";
        return 1;
    }

    juce::VST3PluginFormat vst3;
    juce::String error;
    auto ours = load (vst3, juce::File::getCurrentWorkingDirectory().getChildFile (bundle).getFullPathName(), error);

    if (ours == nullptr)
    {
        std::cerr << "velun-bench: " << error << "\n";
        return 1;
    }

    configureOurs (*ours);
    const auto oursFigures = measure (*ours, runs);

    std::cout << "phrase: 6 overlapping notes, " << phraseSeconds << " s at " << sampleRate << " Hz, blocks of "
              << blockSize << ", " << runs << " runs\n";
    std::cout << "VelunSynthV-3-1: CPU per second of audio: min " << oursFigures.minimum * 1000.0 << " ms, median "
              << oursFigures.median * 1000.0 << " ms (output RMS " << oursFigures.rms << ")\n";

    juce::LV2PluginFormat lv2;
    auto theirs = load (lv2, lv2Uri, error);

    if (theirs == nullptr)
    {
        std::cout << "synthv1: not measured (" << error << ")\n";
        return 0;
    }

    configureSynthv1 (*theirs);
    const auto theirFigures = measure (*theirs, runs);

    std::cout << "synthv1:          CPU per second of audio: min " << theirFigures.minimum * 1000.0 << " ms, median "
              << theirFigures.median * 1000.0 << " ms (output RMS " << theirFigures.rms << ")\n";
    std::cout << "ratio (ours / synthv1), median: " << oursFigures.median / theirFigures.median
              << ", min: " << oursFigures.minimum / theirFigures.minimum << "\n";
    return 0;
}
