// Plays one phrase through our VST3 module, in several configurations, and through Debian's
// synthv1 (LV2) in the same process, and prints the CPU time each needs per second of audio as a
// table over voice counts and sample rates.

#include "ParameterFinder.h"
#include "Platform.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <optional>

namespace
{
    using velun::bench::ParameterFinder;

    // The longest block announced to prepareToPlay and the exact length of each block that runOnce
    // processes. The played time is therefore rounded up to whole blocks, and a different value
    // changes the per-block overhead in every figure.
    constexpr int blockSize = 512;
    constexpr double phraseSeconds = 8.0;
    // With the last of six onsets at 5 * 0.5 = 2.5 s and the release at 7 s, all voices overlap
    // for 4.5 s, and about one second is left for release and effect tails. Notes must start
    // before releaseSeconds, or a note-off would precede its note-on.
    constexpr double noteSpacingSeconds = 0.5;
    constexpr double releaseSeconds = 7.0;
    constexpr float velocity = 0.8f;
    constexpr int phraseNotes[] { 36, 48, 55, 60, 64, 67 };
    // Derived from the array, because makePhrase indexes phraseNotes with every number below the
    // voice count. Adding a note raises the limit that parseVoices, the usage text and the error
    // message share.
    constexpr int maximumVoices = (int) std::size (phraseNotes);

    // The goal of the work on speed, judged at one cell of the table.
    constexpr int goalVoices = 6;
    constexpr double goalRate = 48000.0;
    // Upper limits for the median CPU time of one of our rows divided by that of synthv1 defaults.
    // 0.5 is met when the row needs half the time or less.
    constexpr double fullGoal = 0.5, defaultsGoal = 0.33;

    /** `voices` overlapping notes, the first of phraseNotes, one every half second from the start,
        all held to releaseSeconds and released a hundred samples apart.
    */
    juce::MidiBuffer makePhrase (int voices, double sampleRate)
    {
        juce::MidiBuffer phrase;
        const auto releaseAt = (int) (releaseSeconds * sampleRate);

        // Positions are in samples, so a phrase fits only the rate it was made for. At 48 kHz note
        // 1 starts at sample 24000; releaseAt is 336000, and with six voices the last note-off
        // falls at 336000 + 5 * 100 = 336500.
        for (int i = 0; i < voices; ++i)
        {
            phrase.addEvent (juce::MidiMessage::noteOn (1, phraseNotes[i], velocity),
                             (int) (i * noteSpacingSeconds * sampleRate));
            phrase.addEvent (juce::MidiMessage::noteOff (1, phraseNotes[i]), releaseAt + i * 100);
        }

        return phrase;
    }

    /** Converts a real value of a parameter with a plain linear range to 0..1. */
    float norm (float value, float minimum, float maximum)   { return (value - minimum) / (maximum - minimum); }

    //==============================================================================
    enum class Configuration { defaults, modulated, chain, full };

    /** k = 4 · layer + i, i = 0 amplitude, 1 filter, 2 pitch, 3 sync: the names of LFO k's rate
        division and waveform, which, unlike its rate and depth, the module names uniquely.
    */
    juce::String lfoName (const char* stem, int k, const char* tail)
    {
        // The first layer has no prefix and the first LFO of a layer no number. With stem
        // "lforate" and tail "sync", k = 0 gives "lforatesync", k = 3 "lforate4sync" and k = 5
        // "_2lforate2sync".
        const auto layerPrefix = k < 4 ? juce::String() : juce::String ("_2");
        const auto number = k % 4 == 0 ? juce::String() : juce::String (k % 4 + 1);
        return layerPrefix + stem + number + tail;
    }

    juce::String connectionName (const char* prefix, int source, int destination)
    {
        // Builds names such as "EFFECTCONN0-11" for the link from node 0 to node 11.
        return prefix + juce::String (source) + "-" + juce::String (destination);
    }

    // Settings go through norm, since hosted parameters take 0..1: waveform 1 of 0..4 becomes
    // 0.25, waveform 3 becomes 0.75, and FM 1 of 0..8 becomes 0.125. A name that cannot be found
    // is not handled here; configureOurs' caller reads it from problems().
    void setModulation (ParameterFinder& find, juce::StringArray* log)
    {
        // Both layers modulated: layer one a saw frequency-modulating layer two, a square, and
        // ring modulation on.
        find.set (find.occurrence ("Wave", 0, 2), norm (1.0f, 0.0f, 4.0f), log);
        find.set (find.occurrence ("Wave", 1, 2), norm (3.0f, 0.0f, 4.0f), log);
        find.set (find.unique ("Ring "), 0.3f, log);
        find.set (find.unique ("FM "), norm (1.0f, 0.0f, 8.0f), log);

        // All eight LFOs running at different rates, each with another waveform.
        for (int k = 0; k < 8; ++k)
        {
            // The rate and depth names do not tell the LFOs apart, so the uniquely named division
            // serves as the anchor: the rate is looked up one place before it and the depth one
            // place after. A change in the module's parameter order would break this lookup.
            const auto division = lfoName ("lforate", k, "sync");
            // Rates run from 0.5 Hz at k = 0 to 7.5 Hz at k = 7 on a 0..10 scale, so k = 3 is set
            // to 0.35. The waveform value below steps through 0, 0.25, 0.5, 0.75 and 1, then
            // starts again at 0 for k = 5.
            find.set (find.beside (division, -1, "LFO Rate"), norm (0.5f + (float) k, 0.0f, 10.0f), log);
            find.set (find.beside (division, 1, "LFO Dept"), 0.3f, log);
            find.set (find.unique (lfoName ("lfotypr", k, "")), (float) (k % 5) / 4.0f, log);
        }
    }

    void setEffectChain (ParameterFinder& find, juce::StringArray* log)
    {
        // Every effect chained, In → 1 → 2 → … → 10 → Out, instead of In → Out.
        constexpr int in = 0, out = 11;
        // The direct link has to go, or the dry voices would reach the output in parallel with the
        // chain.
        find.set (find.unique (connectionName ("EFFECTCONN", in, out)), 0.0f, log);

        // Node runs from 0 to 10 and each pass makes the link to node + 1, which gives eleven
        // links for ten effects. Each link needs both its switch and its volume at 1 for the
        // signal to pass on at full level.
        for (int node = in; node < out; ++node)
        {
            find.set (find.unique (connectionName ("EFFECTCONN", node, node + 1)), 1.0f, log);
            find.set (find.unique (connectionName ("PAREFFECTCONNVOL", node, node + 1)), 1.0f, log);
        }

        // On the -1..1 scale a mix of 0.2 is 0.6 as a normalised value.
        find.set (find.unique ("DISTMIX"), norm (0.2f, -1.0f, 1.0f), log);
    }

    /** Sets up one of our configurations; find.problems() then lists what it could not find. */
    void configureOurs (ParameterFinder& find, Configuration configuration, juce::StringArray* log)
    {
        // Every configuration plays polyphonically, or the phrase would not hold its voices.
        if (auto* mono = find.unique ("syhthMono"); mono != nullptr && mono->getValue() >= 0.5f)
            find.set (mono, 0.0f, log);

        // The two tests are independent rather than exclusive: full passes both and so gets the
        // modulation and the chain, while defaults passes neither and keeps everything but a mono
        // switch that was on.
        if (configuration == Configuration::modulated || configuration == Configuration::full)
            setModulation (find, log);

        if (configuration == Configuration::chain || configuration == Configuration::full)
            setEffectChain (find, log);
    }

    /** Every wet and effect-send amount of synthv1 at half; returns how many it set. */
    int configureSynthv1Wet (juce::AudioPluginInstance& plugin, ParameterFinder& find, juce::StringArray* log)
    {
        int count = 0;

        for (auto* p : plugin.getParameters())
        {
            // Matching is done on the upper-case name, so the spelling "Wet" or "wet" makes no
            // difference. The count lets the caller drop the wet row when nothing matched.
            const auto name = p->getName (1024).toUpperCase();

            if (name.contains ("WET") || name.contains ("FX SEND") || name.contains ("FXSEND"))
            {
                find.set (p, 0.5f, log);
                ++count;
            }
        }

        return count;
    }

    //==============================================================================
    std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormat& format, const juce::String& identifier,
                                                     double sampleRate, juce::String& error)
    {
        // A file or URI can describe several plug-ins; the first is taken. On failure the result
        // is null and error holds the text to print, either the message set here or the one the
        // format gives.
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, identifier);

        if (types.isEmpty())
        {
            error = "no plug-in found at " + identifier;
            return {};
        }

        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }

    // CPU time is a fraction of one core: 0.05 means 50 ms of work per second of audio and is
    // printed as 5.00%. The level is there to show that the subject really sounded.
    struct Run
    {
        double cpuPerAudioSecond = 0.0;
        double rms = 0.0;
    };

    /** Plays the phrase once, in whole blocks; CPU time is the calling thread's, from the first
        block to the last, divided by the audio time of those blocks.
    */
    Run runOnce (juce::AudioPluginInstance& plugin, const juce::MidiBuffer& phrase, double sampleRate)
    {
        // processBlock uses one buffer for input and output, so it needs room for the larger of
        // the two channel counts. At least two channels are given even to a plug-in that reports
        // fewer.
        const int channels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer blockMidi;
        // Rounded up so that no part of the phrase is cut. At 48 kHz this is exactly 750 blocks;
        // at 44.1 kHz 352800 / 512 = 689.06 becomes 690.
        const auto blocks = (int) std::ceil (phraseSeconds * sampleRate / blockSize);

        plugin.prepareToPlay (sampleRate, blockSize);
        double sumOfSquares = 0.0;
        // Read after prepareToPlay, so that allocation and set-up stay out of the figure. The MIDI
        // cutting and the level sum inside the loop are counted, but they are the same work for
        // every subject.
        const auto start = velun::bench::threadCpuSeconds();

        for (int block = 0; block < blocks; ++block)
        {
            const auto position = block * blockSize;
            blockMidi.clear();

            // Picks the events of this block and makes their positions relative to its start. At
            // 48 kHz the event at 24000 falls in block 46, which starts at 23552, and is passed on
            // at offset 448. The half-open range hands each event to exactly one block.
            for (const auto metadata : phrase)
                if (metadata.samplePosition >= position && metadata.samplePosition < position + blockSize)
                    blockMidi.addEvent (metadata.getMessage(), metadata.samplePosition - position);

            // The buffer still holds the last block's output, which a plug-in with audio inputs
            // would otherwise receive as its input.
            buffer.clear();
            plugin.processBlock (buffer, blockMidi);

            const auto* left = buffer.getReadPointer (0);

            for (int i = 0; i < blockSize; ++i)
                sumOfSquares += (double) left[i] * left[i];
        }

        // Taken before releaseResources, so that tearing down is not counted either.
        const auto elapsed = velun::bench::threadCpuSeconds() - start;
        // Uses the blocks really played, not phraseSeconds: 690 blocks at 44.1 kHz are 353280
        // samples or about 8.01 s. Dividing by 8 would overstate the load.
        const auto audioSeconds = blocks * blockSize / sampleRate;
        plugin.releaseResources();
        return { elapsed / audioSeconds, std::sqrt (sumOfSquares / (blocks * blockSize)) };
    }

    //==============================================================================
    /** One row of the table: a plug-in in one configuration. */
    struct Subject
    {
        juce::String label, description;
        // Held by pointer, so the instance keeps its address when a Subject is moved, as when the
        // vector grows, and the reference inside its ParameterFinder stays valid.
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<ParameterFinder> parameters;   // after the plug-in, which it refers to
        // Selects the rows that get a ratio; the synthv1 rows show a dash instead.
        bool isOurs = true;
    };

    /** Prints what every subject lost of its settings; returns false if any did. */
    bool settingsKept (const std::vector<Subject>& subjects, const char* when)
    {
        // The loop goes on after the first loss, so one call reports every affected subject.
        bool allKept = true;

        for (const auto& subject : subjects)
        {
            const auto lost = subject.parameters->settingsLost();

            if (! lost.isEmpty())
            {
                std::cerr << "velun-bench: \"" << subject.label << "\" lost settings " << when << ":\n  "
                          << lost.joinIntoString ("\n  ") << "\n";
                allKept = false;
            }
        }

        return allKept;
    }

    /** What the runs of one subject at one sample rate and voice count gave. */
    struct Cell
    {
        // One entry per run, as CPU seconds per second of audio. The level beside it is
        // overwritten by each run and so ends up as that of the last.
        std::vector<double> runs;
        double rms = 0.0;

        bool isMeasured() const noexcept  { return ! runs.empty(); }

        double median() const
        {
            // Sorts a copy, which leaves the runs in the order they were made. An even count
            // averages the middle pair: 1, 2, 4, 9 gives 3. At least one run is required, here and
            // in minimum(); main ensures it by refusing --runs below 1.
            auto sorted = runs;
            std::sort (sorted.begin(), sorted.end());
            const auto n = sorted.size();
            return n % 2 != 0 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
        }

        double minimum() const  { return *std::min_element (runs.begin(), runs.end()); }
    };

    juce::String rateLabel (double rate)
    {
        // One decimal is kept only where it says something: 44100 becomes "44.1 kHz" and 48000
        // becomes "48 kHz".
        auto text = juce::String (rate / 1000.0, 1);
        return (text.endsWith (".0") ? text.dropLastCharacters (2) : text) + " kHz";
    }

    juce::String voicesLabel (int voices)  { return juce::String (voices) + (voices == 1 ? " voice" : " voices"); }

    juce::String fixed (double value, int decimals, int width)
    {
        // The width is a minimum: a longer number is not cut but pushes the rest of its row to the
        // right.
        return juce::String (value, decimals).paddedLeft (' ', width);
    }

    /** Parses "44.1,48,96" (kHz) or "44100,48000" (Hz); returns nothing for anything else. */
    std::optional<std::vector<double>> parseRates (const juce::String& list)
    {
        // A single bad item refuses the whole list, so a typing error cannot quietly drop a
        // column. An empty item reads as 0 and is refused too.
        std::vector<double> rates;

        for (auto item : juce::StringArray::fromTokens (list, ",", ""))
        {
            item = item.trim();

            if (! item.containsOnly ("0123456789.") || item.getDoubleValue() <= 0.0)
                return {};

            const auto value = item.getDoubleValue();
            // Numbers below 1000 are taken as kHz, so 48 and 48000 both give 48000. That product
            // is exact, which the search for goalRate by equality near the end relies on.
            rates.push_back (value < 1000.0 ? value * 1000.0 : value);
        }

        return rates.empty() ? std::nullopt : std::optional (rates);
    }

    std::optional<std::vector<int>> parseVoices (const juce::String& list)
    {
        std::vector<int> voices;

        for (auto item : juce::StringArray::fromTokens (list, ",", ""))
        {
            item = item.trim();
            const auto value = item.getIntValue();

            if (! item.containsOnly ("0123456789") || ! juce::isPositiveAndNotGreaterThan (value, maximumVoices))
                return {};

            voices.push_back (value);
        }

        return voices.empty() ? std::nullopt : std::optional (voices);
    }

    void printUsage (std::ostream& stream)
    {
        stream << "usage: velun-bench <VelunSynthV-3-1.vst3> [--runs N] [--quick] [--rates LIST] [--voices LIST]\n"
                  "                   [--synthv1 URI] [--only ROW] [--verbose]\n"
                  "  --runs N        runs of the phrase per cell; median and minimum are printed (default 5)\n"
                  "  --quick         6 voices at 48 kHz only\n"
                  "  --rates LIST    sample rates, in kHz or Hz, comma separated (default 44.1,48,96)\n"
                  "  --voices LIST   overlapping notes, 1 to " << maximumVoices << ", comma separated (default 1,2,4,6)\n"
                  "  --synthv1 URI   the LV2 plug-in to compare with (default synthv1's)\n"
                  "  --only ROW      of our rows, measure only this one (defaults, modulated, chain or full), as for a profiler\n"
                  "  --verbose       also list every parameter set, with its index, name and value\n";
    }
}

//==============================================================================
int main (int argc, char** argv)
{
    // synthv1 brings up Qt; without a display it must not look for one.
    velun::bench::setEnvironmentDefault ("QT_QPA_PLATFORM", "offscreen");
    // Declared before the subjects and so destroyed after them: the hosted plug-ins need JUCE's
    // message manager for as long as they exist.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::String bundle, lv2Uri { "http://synthv1.sourceforge.net/lv2" };
    int runs = 5;
    std::vector<double> rates { 44100.0, 48000.0, 96000.0 };
    std::vector<int> voiceCounts { 1, 2, 4, 6 };
    bool isVerbose = false;
    juce::String onlyRow;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // An option that lacks its value matches none of the branches that need one and falls
        // through to the "unexpected argument" error, since it starts with a dash.
        const bool hasValue = i + 1 < argc;

        if (arg == "--runs" && hasValue)
        {
            runs = juce::String (argv[++i]).getIntValue();

            if (runs < 1)
            {
                std::cerr << "velun-bench: --runs needs a whole number of at least 1\n";
                return 1;
            }
        }
        else if (arg == "--quick")
        {
            // Arguments apply from left to right, so --quick replaces lists given before it, and a
            // later --rates or --voices replaces its choice in turn.
            rates = { goalRate };
            voiceCounts = { goalVoices };
        }
        else if (arg == "--rates" && hasValue)
        {
            const auto parsed = parseRates (argv[++i]);

            if (! parsed)
            {
                std::cerr << "velun-bench: --rates needs sample rates such as 44.1,48,96\n";
                return 1;
            }

            rates = *parsed;
        }
        else if (arg == "--voices" && hasValue)
        {
            const auto parsed = parseVoices (argv[++i]);

            if (! parsed)
            {
                std::cerr << "velun-bench: --voices needs voice counts from 1 to " << maximumVoices
                          << " such as 1,2,4,6\n";
                return 1;
            }

            voiceCounts = *parsed;
        }
        else if (arg == "--synthv1" && hasValue)  lv2Uri = argv[++i];
        else if (arg == "--only" && hasValue)     onlyRow = "ours " + juce::String (argv[++i]);
        else if (arg == "--verbose")              isVerbose = true;
        else if (arg == "--help")
        {
            printUsage (std::cout);
            return 0;
        }
        else if (arg.startsWith ("-") || bundle.isNotEmpty())
        {
            std::cerr << "velun-bench: unexpected argument \"" << arg << "\"\n";
            printUsage (std::cerr);
            return 1;
        }
        else bundle = arg;
    }

    if (bundle.isEmpty())
    {
        std::cerr << "velun-bench: give the path of the VelunSynthV-3-1.vst3 bundle\n";
        return 1;
    }

    //==============================================================================
    // Every subject is loaded before anything is measured, so that the runs can take turns.
    std::vector<Subject> subjects;
    juce::VST3PluginFormat vst3;
    // A relative path is resolved against the working directory, because the format is given a
    // full path; an absolute path passes through getChildFile unchanged.
    const auto bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (bundle).getFullPathName();
    juce::StringArray parameterLog;

    const struct { Configuration configuration; const char* label; const char* description; } ourRows[]
    {
        { Configuration::defaults,  "ours defaults",  "no parameter touched: the voices into In -> Out" },
        { Configuration::modulated, "ours modulated", "all 8 LFOs at 0.5 ... 7.5 Hz, depth 0.3 of each range, every "
                                                      "waveform; layer one saw, FM 1 into layer two square, ring 0.3; "
                                                      "In -> Out" },
        { Configuration::chain,     "ours chain",     "defaults, with all 10 effects chained In -> 1 -> ... -> 10 -> "
                                                      "Out at gain 1 (In -> Out off), distortion mix 0.2" },
        { Configuration::full,      "ours full",      "modulated and chain together: the full configuration" },
    };

    // onlyRow already carries the prefix "ours ", so "--only chain" is compared as "ours chain".
    // Checking before the loop ends a mistyped run before any plug-in is loaded.
    if (onlyRow.isNotEmpty()
        && std::none_of (std::begin (ourRows), std::end (ourRows), [&] (const auto& row) { return onlyRow == row.label; }))
    {
        std::cerr << "velun-bench: --only needs defaults, modulated, chain or full\n";
        return 1;
    }

    for (const auto& row : ourRows)
    {
        if (onlyRow.isNotEmpty() && onlyRow != row.label)
            continue;

        juce::String error;
        // Each row gets its own instance, so the settings of one configuration cannot leak into
        // another. The rate given here is provisional, as runOnce prepares the plug-in again for
        // each rate.
        auto plugin = load (vst3, bundlePath, rates.front(), error);

        if (plugin == nullptr)
        {
            std::cerr << "velun-bench: " << error << "\n";
            return 1;
        }

        juce::StringArray log;
        auto parameters = std::make_unique<ParameterFinder> (*plugin);
        configureOurs (*parameters, row.configuration, &log);
        // A missing parameter ends the program, because the row would otherwise measure something
        // other than what its description says.
        const auto problems = parameters->problems();

        if (! problems.isEmpty())
        {
            std::cerr << "velun-bench: " << plugin->getName() << " lacks parameters the \"" << row.label
                      << "\" configuration sets:\n  " << problems.joinIntoString ("\n  ") << "\n";
            return 1;
        }

        if (! log.isEmpty())
            parameterLog.add (juce::String (row.label) + ":\n  " + log.joinIntoString ("\n  "));

        subjects.push_back ({ row.label, row.description, std::move (plugin), std::move (parameters), true });
    }

    // This text is printed as the reason when LV2 hosting is not built in; otherwise load replaces
    // it if it fails.
    juce::String synthv1Error { "this build hosts no LV2 plug-ins" };
    // Index of the reference row in subjects, or -1 without one. Everything that divides by the
    // reference must test for -1 before casting it to size_t.
    int synthv1Defaults = -1;

   #if JUCE_PLUGINHOST_LV2
    juce::LV2PluginFormat lv2;

    // Unlike a failure to load our own module, this one is not fatal: our rows are still measured,
    // without ratios and without a verdict on the goal.
    if (auto defaults = load (lv2, lv2Uri, rates.front(), synthv1Error))
    {
        auto wet = load (lv2, lv2Uri, rates.front(), synthv1Error);
        // Taken before the push_back, so it is the index the new row is about to get: 4 when all
        // four of our rows are loaded.
        synthv1Defaults = (int) subjects.size();
        auto untouched = std::make_unique<ParameterFinder> (*defaults);
        subjects.push_back ({ "synthv1 defaults", "no parameter touched", std::move (defaults), std::move (untouched),
                              false });

        juce::StringArray log;
        auto parameters = wet != nullptr ? std::make_unique<ParameterFinder> (*wet) : nullptr;
        const auto count = parameters != nullptr ? configureSynthv1Wet (*wet, *parameters, &log) : 0;

        // Without anything to set, a wet row would only measure the defaults again.
        if (wet != nullptr && count == 0)
            std::cerr << "velun-bench: synthv1 has no wet or effect-send parameter; measuring its defaults only\n";

        // A count above zero also implies that the second instance loaded, since the count stays 0
        // when wet is null.
        if (count > 0)
        {
            parameterLog.add ("synthv1 fx wet:\n  " + log.joinIntoString ("\n  "));
            subjects.push_back ({ "synthv1 fx wet", "its " + juce::String (count) + " wet and effect-send amounts at "
                                                    "half, everything else untouched", std::move (wet),
                                  std::move (parameters), false });
        }
    }
   #endif

    // The framework's LV2 hosting instantiates the plug-in anew in every prepareToPlay, from the
    // values it last ran with, and hands it a value set only in the next block it runs: values set
    // before that are lost. Set again after preparing, one silent block makes them the ones it ran with.
    for (auto& subject : subjects)
    {
        juce::AudioBuffer<float> silence (juce::jmax (2, subject.plugin->getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer noMidi;
        silence.clear();
        subject.plugin->prepareToPlay (rates.front(), blockSize);
        subject.parameters->reapply();
        subject.plugin->processBlock (silence, noMidi);
        subject.plugin->releaseResources();
    }

    // Stops before the long measurement if a setting did not survive the preparation above; the
    // figures would belong to some other configuration.
    if (! settingsKept (subjects, "before they were measured"))
        return 1;

    //==============================================================================
    std::cout << "velun-bench: " << subjects.front().plugin->getName() << " (VST3) against synthv1 (LV2), "
              << "in one process and thread, the runs taking turns\n"
              << "phrase: N overlapping notes, the first N of MIDI";

    for (auto note : phraseNotes)
        std::cout << " " << note;

    std::cout << ", one every " << noteSpacingSeconds << " s from the start, velocity " << velocity
              << ", all released at " << releaseSeconds << " s; " << phraseSeconds << " s of audio in blocks of "
              << blockSize << "\n"
              << "figures: % of one core (thread CPU time / audio time), median and minimum of " << runs
              << (runs == 1 ? " run" : " runs") << "; ratio = median / median of synthv1 defaults, "
              << "same voices and rate\n";

    for (const auto& subject : subjects)
        std::cout << "  " << subject.label.paddedRight (' ', 18) << subject.description << "\n";

    if (synthv1Defaults < 0)
        std::cout << "synthv1: not measured (" << synthv1Error << ")\n";

    if (isVerbose)
        std::cout << "parameters set (index, name, normalised value, text):\n" << parameterLog.joinIntoString ("\n")
                  << "\n";

    // Progress goes to std::cerr and the report to std::cout. Flushing here puts the heading on
    // screen before the first progress line, and redirected output holds the report alone.
    std::cout << std::flush;

    //==============================================================================
    // cells[rate][voices][subject]; each run goes once through every subject in turn, so that a
    // slow spell of the machine falls on all of them alike.
    std::vector<std::vector<std::vector<Cell>>> cells (rates.size(),
        std::vector<std::vector<Cell>> (voiceCounts.size(), std::vector<Cell> (subjects.size())));

    for (size_t r = 0; r < rates.size(); ++r)
    {
        for (size_t v = 0; v < voiceCounts.size(); ++v)
        {
            // Made once per rate and voice count and outside runOnce, so building it is not timed
            // and all subjects play the same events.
            const auto phrase = makePhrase (voiceCounts[v], rates[r]);

            for (int run = 0; run < runs; ++run)
            {
                // The carriage return rewrites the same line, and the trailing blanks cover what
                // is left of a slightly longer one before it.
                std::cerr << "\rmeasuring " << rateLabel (rates[r]) << ", " << voicesLabel (voiceCounts[v])
                          << ", run " << run + 1 << " of " << runs << "   " << std::flush;

                for (size_t s = 0; s < subjects.size(); ++s)
                {
                    const auto result = runOnce (*subjects[s].plugin, phrase, rates[r]);
                    cells[r][v][s].runs.push_back (result.cpuPerAudioSecond);
                    cells[r][v][s].rms = result.rms;
                }
            }
        }
    }

    std::cerr << "\r" << juce::String().paddedRight (' ', 60) << "\r" << std::flush;

    // Checked again because every run prepared the plug-in anew, which could have reset a value.
    // The table is printed only if all settings held.
    if (! settingsKept (subjects, "while measured"))
        return 1;

    //==============================================================================
    constexpr int labelWidth = 18, numberWidth = 7, ratioWidth = 7;
    // Two spaces between groups plus three columns of 7 make 23. The heading, the column titles
    // and the cells must each fill this width, so the three printing loops have to change
    // together.
    const auto groupWidth = 2 * numberWidth + ratioWidth + 2;

    const auto ratio = [&] (size_t r, size_t v, size_t s) -> std::optional<double>
    {
        if (synthv1Defaults < 0 || ! subjects[s].isOurs)
            return {};

        // The reference comes from the same rate and voice count. A median of 0, which a coarse
        // thread clock could give, yields no ratio rather than a division by zero.
        const auto reference = cells[r][v][(size_t) synthv1Defaults].median();
        return reference > 0.0 ? std::optional (cells[r][v][s].median() / reference) : std::nullopt;
    };

    for (size_t r = 0; r < rates.size(); ++r)
    {
        std::cout << "\n" << rateLabel (rates[r]).paddedRight (' ', labelWidth);

        for (auto voices : voiceCounts)
            std::cout << "  " << voicesLabel (voices).paddedLeft (' ', groupWidth - 2);

        std::cout << "\n" << juce::String().paddedRight (' ', labelWidth);

        for (size_t v = 0; v < voiceCounts.size(); ++v)
            std::cout << "  " << juce::String ("median").paddedLeft (' ', numberWidth)
                      << juce::String ("min").paddedLeft (' ', numberWidth)
                      << juce::String ("ratio").paddedLeft (' ', ratioWidth);

        std::cout << "\n";

        for (size_t s = 0; s < subjects.size(); ++s)
        {
            std::cout << subjects[s].label.paddedRight (' ', labelWidth);

            for (size_t v = 0; v < voiceCounts.size(); ++v)
            {
                const auto& cell = cells[r][v][s];
                const auto cellRatio = ratio (r, v, s);
                // The median and the ratio are padded to one character less than their column,
                // which the "%" or "x" then fills: 0.0312 prints as "  3.12%", seven characters.
                std::cout << "  " << fixed (100.0 * cell.median(), 2, numberWidth - 1) << "%"
                          << fixed (100.0 * cell.minimum(), 2, numberWidth)
                          << (cellRatio ? fixed (*cellRatio, 2, ratioWidth - 1) + "x"
                                        : juce::String ("-").paddedLeft (' ', ratioWidth));
            }

            std::cout << "\n";
        }
    }

    //==============================================================================
    // The output level of the last cell shows that every configuration took and that none is silent.
    const auto lastRate = rates.size() - 1, lastVoices = voiceCounts.size() - 1;
    std::cout << "\noutput RMS, left, " << rateLabel (rates[lastRate]) << ", " << voicesLabel (voiceCounts[lastVoices])
              << ", last run:";

    bool anySilent = false;

    for (size_t s = 0; s < subjects.size(); ++s)
    {
        const auto rms = cells[lastRate][lastVoices][s].rms;
        // The exact comparison is intended: the sum of squares is 0 only when every left sample
        // was 0, so a very quiet subject does not count as silent.
        anySilent = anySilent || rms == 0.0;
        std::cout << (s == 0 ? " " : ", ") << subjects[s].label << " " << juce::String (rms, 4);
    }

    std::cout << "\n";

    if (anySilent)
        std::cout << "warning: a silent subject was measured doing nothing\n";

    //==============================================================================
    const auto goalRateIndex = (size_t) (std::find (rates.begin(), rates.end(), goalRate) - rates.begin());
    // When the value is absent, std::find returns end() and the index equals the size of the list.
    // The test below uses that to report the goal as not in the table.
    const auto goalVoicesIndex = (size_t) (std::find (voiceCounts.begin(), voiceCounts.end(), goalVoices)
                                           - voiceCounts.begin());
    const auto goalHeading = "goal at " + voicesLabel (goalVoices) + ", " + rateLabel (goalRate);

    if (synthv1Defaults < 0)
    {
        std::cout << goalHeading << ": not measured (synthv1 not measured)\n";
    }
    else if (goalRateIndex == rates.size() || goalVoicesIndex == voiceCounts.size())
    {
        std::cout << goalHeading << ": not measured (not in the table)\n";
    }
    else
    {
        std::cout << goalHeading << ", medians (minima):\n";
        const auto r = goalRateIndex, v = goalVoicesIndex;
        const auto& reference = cells[r][v][(size_t) synthv1Defaults];

        // Our subjects come first, in the order of Configuration.
        const struct { Configuration configuration; double goal; } goals[]
        {
            { Configuration::full, fullGoal },
            { Configuration::defaults, defaultsGoal }
        };

        for (const auto& goal : goals)
        {
            const auto subject = (size_t) goal.configuration;
            const auto& cell = cells[r][v][subject];
            const auto medianRatio = cell.median() / reference.median();
            const auto minimumRatio = cell.minimum() / reference.minimum();

            std::cout << "  " << subjects[subject].label.paddedRight (' ', labelWidth - 2) << " <= "
                      << juce::String (goal.goal, 2) << " x synthv1 defaults: " << juce::String (medianRatio, 2)
                      << " x (" << juce::String (minimumRatio, 2) << " x)  "
                      << (medianRatio <= goal.goal ? "met" : "not met") << "\n";
        }
    }

    // Zero means that the measurement was completed. A goal that is not met, a silent subject or
    // an absent synthv1 appears only in the text, so a script has to read the output.
    return 0;
}
