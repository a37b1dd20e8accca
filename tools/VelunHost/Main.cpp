// velun-host: a headless VST3 host for inspecting, rendering and state handling from the shell.

#include "EditorWindow.h"
#include "HostedPlugin.h"
#include "MidiSources.h"
#include "OfflineRenderer.h"
#include "WavOutput.h"

#include <atomic>
#include <functional>
#include <iostream>
#include <thread>

namespace
{

// Printed as it stands by run(). The defaults quoted here repeat the fallback numbers in
// runRender() and runEditor(), and the option names repeat their checkKnown() lists, so a change
// in one place needs the same change in the other.
const char* const usageText =
R"(usage: velun-host <command> <bundle.vst3> [options]

commands:
  info <bundle> [--own]
      Name, vendor, version, category, buses and every parameter, tab-separated:
      index, owner, name, default (normalised), steps, text at default, at 0 and at 1.
      Owner "plugin" marks the plug-in's own parameters; "framework:..." marks those that
      JUCE's VST3 wrapper adds after them (bypass, program, MIDI CC proxies).
      --own lists only the plug-in's own parameters.
  programs <bundle> [--select N]
      Lists the programs (index and name, "*" on the current one); --select N selects
      program N first.
  render <bundle> --out FILE.wav [options]
      Renders a MIDI file, or the built-in test phrase, to a WAV file.
      --midi FILE       standard MIDI file to play (default: built-in phrase)
      --rate HZ         sample rate (default 48000)
      --block N         block size in samples (default 512)
      --channels 1|2    mono or stereo output (default 2)
      --tail SECONDS    render time after the last MIDI event (default 2)
      --bpm BPM         host tempo (default 120)
      --bits 16|24|32   WAV sample format, 32 = float (default 24)
      --state FILE      load a component state first
      --program N       select program N before the first block (after --state)
      --set KEY=VALUE   set a parameter (after --program); repeatable
  state-save <bundle> <file> [--program N] [--set KEY=VALUE]...
      Writes the component state (what a VST3 host keeps in a project) to a file.
  state-load <bundle> <file> [--all]
      Loads a component state and lists the plug-in's parameters that then differ from
      their defaults (--all: every one of the plug-in's parameters).
  editor <bundle> [options]
      Opens the plug-in's editor in a window of its own, as a host does (an X display is
      needed), and prints what happens at each step, in this order:
      --state FILE      load a component state before opening
      --snapshot DIR    save the window as DIR/editor-WxH.png after opening and after each
                        resize
      --resize WxH      resize the window as a host does (size check, then the new size);
                        repeatable
      --click X,Y       a left click at that point of the editor; repeatable
      --hold SECONDS    keep the window open that long before closing it (first time only),
                        for a screenshot taken from outside; prints "holding WxH at X,Y"
      --cycles N        do all of it N times, closing and reopening the editor (default 1;
                        snapshots only the first time)
      --render          render the built-in phrase over and over on an audio thread all the
                        while, and check it against the same audio from an instance that
                        never opens its editor
      Lines: "windows before: N", "opened WxH", "windows open: N", "resized WxH -> WxH",
      "snapshot FILE", "clicked X,Y: N windows", "closed: N windows" (N: this process's
      top-level windows on the screen), "rendered ...".

KEY is a parameter id ("cutoff"), a display name that only one parameter has, or #index.
VALUE is text as the plug-in reads it ("0.5", "1/4", "On", "Saw"), or @0..1 for a
normalised value.

Exit status: 0 on success, 1 on any failure (one-line message on stderr), 2 on bad usage.
)";

//==============================================================================
struct UsageError
{
    // main() puts the program name before this text and a pointer to --help after it, then exits
    // with 2.
    juce::String message;
};

struct Failure
{
    // main() prints this after "error:" and exits with 1, so the text should fit on one line.
    juce::String message;
};

/** The command line after the command and bundle: options with values, and positionals. */
class Arguments
{
public:
    // Splits the arguments in one pass, keeping their order. An option not listed in
    // flagsWithoutValue takes the argument after it as its value, whatever that looks like. Names
    // are not checked here; that is left to checkKnown().
    Arguments (const juce::StringArray& args, const juce::StringArray& flagsWithoutValue)
    {
        for (int i = 0; i < args.size(); ++i)
        {
            const auto& arg = args[i];

            if (arg.startsWith ("--"))
            {
                // A flag is stored with an empty value, so has() is the way to ask for it; get()
                // could not tell it from an absent option.
                if (flagsWithoutValue.contains (arg))
                {
                    options.add ({ arg, {} });
                    continue;
                }

                if (i + 1 >= args.size())
                    throw UsageError { "option " + arg + " needs a value" };

                // The increment consumes the value, so that the loop does not read it again as a
                // positional.
                options.add ({ arg, args[++i] });
            }
            else
            {
                positionals.add (arg);
            }
        }
    }

    bool has (const juce::String& name) const
    {
        for (auto& option : options)
            if (option.first == name)
                return true;

        return false;
    }

    // When an option is repeated, the first one counts: "--rate 44100 --rate 48000" gives 44100.
    // Options meant to be repeated are read with getAll() instead.
    juce::String get (const juce::String& name, const juce::String& fallback = {}) const
    {
        for (auto& option : options)
            if (option.first == name)
                return option.second;

        return fallback;
    }

    // Values come back in command-line order. applySettings() depends on that: of two --set
    // options for the same parameter, the later is applied last.
    juce::StringArray getAll (const juce::String& name) const
    {
        juce::StringArray values;

        for (auto& option : options)
            if (option.first == name)
                values.add (option.second);

        return values;
    }

    // Both limits are inclusive. The fallback is returned as it is, without a range check, so a
    // caller must pass one that fits.
    double getNumber (const juce::String& name, double fallback, double minimum, double maximum) const
    {
        if (! has (name))
            return fallback;

        const auto text = get (name).trim();

        // getDoubleValue() reads a leading number and ignores what follows, so without this test
        // "48k" would pass as 48. Exponents are allowed: "1e3" gives 1000.
        if (text.isEmpty() || ! text.containsOnly ("0123456789.-+eE"))
            throw UsageError { name + " needs a number, not \"" + text + "\"" };

        const auto value = text.getDoubleValue();

        if (value < minimum || value > maximum)
            throw UsageError { name + " must lie between " + juce::String (minimum) + " and " + juce::String (maximum) };

        return value;
    }

    // The commands call this before loading the plug-in, so a misspelt option is reported at once
    // instead of being silently ignored.
    void checkKnown (const juce::StringArray& known) const
    {
        for (auto& option : options)
            if (! known.contains (option.first))
                throw UsageError { "unknown option " + option.first };
    }

    // A list of pairs instead of a map, because options may repeat and their order matters.
    juce::Array<std::pair<juce::String, juce::String>> options;
    juce::StringArray positionals;
};

//==============================================================================
std::unique_ptr<velun::HostedPlugin> loadPlugin (const juce::String& path)
{
    juce::String error;
    // getChildFile() returns an absolute path unchanged, so the bundle may be given either way. A
    // failed load becomes a Failure here, which means callers never have to test the returned
    // pointer.
    auto plugin = velun::HostedPlugin::load (juce::File::getCurrentWorkingDirectory().getChildFile (path), error);

    if (plugin == nullptr)
        throw Failure { error };

    return plugin;
}

juce::String describeLayout (const juce::AudioChannelSet& set)
{
    // A disabled bus has an empty channel set, for which a description and a count of 0 channels
    // would say little.
    if (set.isDisabled())
        return "disabled";

    return set.getDescription() + ", " + juce::String (set.size()) + (set.size() == 1 ? " channel" : " channels");
}

juce::String formatSteps (const juce::AudioProcessorParameter& parameter)
{
    // JUCE reports its default step count, a huge number, for parameters without discrete steps.
    // Printing "continuous" keeps that number out of the table.
    const auto steps = parameter.getNumSteps();
    return steps == juce::AudioProcessor::getDefaultNumParameterSteps() ? juce::String ("continuous")
                                                                          : juce::String (steps);
}

// Lists the current layout of each bus, inputs first, and then asks the plug-in about a fixed set
// of main output layouts. A plug-in without output buses is not asked.
void printBuses (velun::HostedPlugin& plugin)
{
    auto& instance = plugin.getInstance();

    for (const bool isInput : { true, false })
    {
        const auto count = instance.getBusCount (isInput);
        std::cout << (isInput ? "Input buses: " : "Output buses: ") << count << "\n";

        for (int i = 0; i < count; ++i)
        {
            auto* bus = instance.getBus (isInput, i);
            std::cout << "  " << i << ": \"" << bus->getName() << "\" (" << describeLayout (bus->getCurrentLayout())
                      << (bus->isEnabledByDefault() ? ", on by default" : ", off by default") << ")\n";
        }
    }

    if (instance.getBusCount (false) > 0)
    {
        const std::pair<const char*, juce::AudioChannelSet> candidates[] {
            { "mono", juce::AudioChannelSet::mono() },
            { "stereo", juce::AudioChannelSet::stereo() },
            { "LCR", juce::AudioChannelSet::createLCR() },
            { "quadraphonic", juce::AudioChannelSet::quadraphonic() },
            { "5.1", juce::AudioChannelSet::create5point1() },
            { "7.1", juce::AudioChannelSet::create7point1() }
        };

        juce::StringArray accepted, refused;

        // Both arrays are lvalues of the same type, so the conditional yields a reference and
        // add() changes the chosen array itself, not a copy.
        for (auto& candidate : candidates)
            (plugin.supportsOutputLayout (candidate.second) ? accepted : refused).add (candidate.first);

        std::cout << "Main output layouts accepted: " << accepted.joinIntoString (", ")
                  << "; refused: " << refused.joinIntoString (", ") << "\n";
    }
}

// Prints the descriptive lines first and the parameter table last, one row per parameter with tabs
// between the columns. --own shortens the table but not the counts above it.
int runInfo (const juce::String& bundle, const Arguments& args)
{
    args.checkKnown ({ "--own" });
    auto plugin = loadPlugin (bundle);
    const auto& description = plugin->getDescription();

    std::cout << "Name: " << description.name << "\n"
              << "Vendor: " << description.manufacturerName << "\n"
              << "Version: " << description.version << "\n"
              << "Category: " << description.category << "\n"
              << "Format: " << description.pluginFormatName << (description.isInstrument ? " instrument" : "") << "\n"
              << "Bundle: " << plugin->getBundle().getFullPathName() << "\n";

    printBuses (*plugin);

    auto& instance = plugin->getInstance();
    std::cout << "MIDI: " << (instance.acceptsMidi() ? "in" : "no in") << ", "
              << (instance.producesMidi() ? "out" : "no out") << "\n";

    const auto parameters = plugin->getParameters();
    const auto numOwn = plugin->getNumOwnParameters();

    std::cout << "Parameters: " << parameters.size() << " (plug-in's own: " << numOwn << ", indices 0-"
              << (numOwn - 1) << "; added by the framework after them: " << (parameters.size() - numOwn) << ")\n";

    std::cout << "index\towner\tname\tdefault\tsteps\ttext@default\ttext@0\ttext@1\n";

    for (int i = 0; i < parameters.size(); ++i)
    {
        // The plug-in's own parameters come first, so the first index past them ends the listing;
        // nothing after it could still qualify.
        if (args.has ("--own") && i >= numOwn)
            break;

        const auto& parameter = *parameters[i];
        const auto defaultValue = parameter.getDefaultValue();

        // The three text columns ask the parameter to format a given value, so the table shows its
        // range without changing its setting.
        std::cout << i << "\t" << velun::getOwnerLabel (plugin->getOwner (i)) << "\t" << parameter.getName (128)
                  << "\t" << juce::String (defaultValue, 6) << "\t" << formatSteps (parameter)
                  << "\t" << parameter.getText (defaultValue, 128) << "\t" << parameter.getText (0.0f, 128)
                  << "\t" << parameter.getText (1.0f, 128) << "\n";
    }

    return 0;
}

// Text that is not a plain number is a usage error (exit status 2), while a number the plug-in has
// no program for is a failure (exit status 1). That is why the plug-in must be loaded before this
// is called.
int parseProgramIndex (velun::HostedPlugin& plugin, const juce::String& text)
{
    // Allowing digits alone also turns away signs, so "-1" is refused here as not being a number.
    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        throw UsageError { "program must be a number, not \"" + text + "\"" };

    const auto index = text.getIntValue();

    // Valid indices run from 0 to the count less one: with 16 programs, 15 passes and 16 fails. A
    // plug-in without programs refuses every index.
    if (! juce::isPositiveAndBelow (index, plugin.getNumPrograms()))
        throw Failure { "no program " + text + " (the plug-in has " + juce::String (plugin.getNumPrograms()) + ")" };

    return index;
}

int runPrograms (const juce::String& bundle, const Arguments& args)
{
    args.checkKnown ({ "--select" });
    auto plugin = loadPlugin (bundle);

    // Selecting comes before the current program is read below, so the "*" shows where the plug-in
    // stands after the selection.
    if (args.has ("--select"))
        plugin->selectProgram (parseProgramIndex (*plugin, args.get ("--select")));

    const auto count = plugin->getNumPrograms();
    const auto current = plugin->getCurrentProgram();
    std::cout << "Programs: " << count << "\n";

    for (int i = 0; i < count; ++i)
        std::cout << (i == current ? "*" : " ") << i << "\t" << plugin->getProgramName (i) << "\n";

    return 0;
}

/** Applies --state, --program and --set in that order, so later settings win. Returns the
    chosen program as the summary names it ("program 3, \"Factory 3\""), or nothing.
*/
juce::String applySettings (velun::HostedPlugin& plugin, const Arguments& args)
{
    juce::String chosenProgram;

    if (args.has ("--state"))
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("--state"));
        juce::MemoryBlock state;

        // An empty file is treated like an unreadable one, so the plug-in is never handed a state
        // of no bytes.
        if (! file.loadFileAsData (state) || state.isEmpty())
            throw Failure { "cannot read state file \"" + file.getFullPathName() + "\"" };

        plugin.setComponentState (state);
    }

    if (args.has ("--program"))
    {
        // The index is checked before the selection, so a wrong number ends the command without
        // changing the program.
        const auto index = parseProgramIndex (plugin, args.get ("--program"));
        plugin.selectProgram (index);
        chosenProgram = "program " + juce::String (index) + ", \"" + plugin.getProgramName (index) + "\"";
    }

    // The assignments run in command-line order, and the first one that fails ends the command.
    for (auto& assignment : args.getAll ("--set"))
    {
        const auto key = assignment.upToFirstOccurrenceOf ("=", false, false);

        // Without a "=", upToFirstOccurrenceOf() returns the whole text, so an empty key alone
        // would not reveal the mistake. An empty value is let through to the plug-in: "cutoff="
        // passes "" on.
        if (key.isEmpty() || ! assignment.containsChar ('='))
            throw UsageError { "--set needs KEY=VALUE, not \"" + assignment + "\"" };

        juce::String error;

        // Splitting at the first "=" keeps later ones in the value: "a=b=c" sets "a" to "b=c".
        if (! plugin.setParameterFromText (key, assignment.fromFirstOccurrenceOf ("=", false, false), error))
            throw Failure { error };
    }

    return chosenProgram;
}

/** " of program 3, "Factory 3"" for a summary line, or nothing. */
juce::String ofProgram (const juce::String& chosenProgram)
{
    return chosenProgram.isNotEmpty() ? " of " + chosenProgram : juce::String();
}

// Checks the numbers and reads the MIDI file before loading the plug-in, so mistakes there show up
// quickly. After that the order is settings, prepare, tempo, render, write; the WAV file is not
// touched until the audio is complete.
int runRender (const juce::String& bundle, const Arguments& args)
{
    args.checkKnown ({ "--out", "--midi", "--rate", "--block", "--channels", "--tail", "--bpm", "--bits",
                       "--state", "--program", "--set" });

    if (! args.has ("--out"))
        throw UsageError { "render needs --out FILE.wav" };

    const auto sampleRate = args.getNumber ("--rate", 48000.0, 8000.0, 384000.0);
    // The cast drops any fraction, so "--block 512.9" means 512. The range is tested first, on the
    // number as typed.
    const auto blockSize = (int) args.getNumber ("--block", 512, 1, 65536);
    const auto channels = (int) args.getNumber ("--channels", 2, 1, 2);
    const auto tail = args.getNumber ("--tail", 2.0, 0.0, 600.0);
    const auto bpm = args.getNumber ("--bpm", 120.0, 1.0, 999.0);
    const auto bits = (int) args.getNumber ("--bits", 24, 16, 32);

    juce::MidiMessageSequence sequence;

    if (args.has ("--midi"))
    {
        juce::String error;

        if (! velun::loadMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("--midi")),
                                   sequence, error))
            throw Failure { error };
    }
    else
    {
        sequence = velun::makeTestPhrase();
    }

    auto plugin = loadPlugin (bundle);
    // The settings are in place before prepare() and the first block, so the whole render is made
    // with them.
    const auto chosenProgram = applySettings (*plugin, args);

    // The channel count is the plug-in's to accept or refuse. Going on after a refusal would
    // render with an output it did not agree to.
    if (! plugin->prepare (sampleRate, blockSize, channels))
        throw Failure { "the plug-in refuses a " + juce::String (channels == 1 ? "mono" : "stereo") + " output" };

    // Set before rendering starts, so the first block already sees the requested tempo.
    plugin->getPlayHead().setTempo (bpm);

    // Rounding up keeps a fraction of a sample from shortening the tail. A sequence ending at 3.5
    // s with a 2 s tail at 48000 Hz gives 5.5 * 48000 = 264000 samples. The 64-bit type leaves
    // room for long files at high rates.
    const auto numSamples = (juce::int64) std::ceil ((velun::getEndTime (sequence) + tail) * sampleRate);
    velun::OfflineRenderer renderer (*plugin);
    const auto audio = renderer.render (sequence, numSamples);

    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("--out"));
    juce::String error;

    if (! velun::writeWavFile (outFile, audio, sampleRate, bits, error))
        throw Failure { error };

    // The length in seconds is worked out from the samples actually returned, so 264000 samples at
    // 48000 Hz print as 5.500 s.
    std::cout << "Rendered " << audio.getNumSamples() << " samples (" << juce::String (audio.getNumSamples() / sampleRate, 3)
              << " s, " << channels << (channels == 1 ? " channel" : " channels") << ", " << sampleRate << " Hz, blocks of "
              << blockSize << ")" << ofProgram (chosenProgram) << " to " << outFile.getFullPathName() << "; peak "
              << juce::String (velun::getPeakLevel (audio), 4) << "\n";
    return 0;
}

// --state is not among the known options, so applySettings() can only apply a program and
// parameter values here, starting from the plug-in as freshly loaded.
int runStateSave (const juce::String& bundle, const Arguments& args)
{
    args.checkKnown ({ "--program", "--set" });

    if (args.positionals.size() != 1)
        throw UsageError { "state-save needs one output file" };

    auto plugin = loadPlugin (bundle);
    const auto chosenProgram = applySettings (*plugin, args);

    const auto state = plugin->getComponentState();

    // Tested before the file is opened, so an empty state does not replace an earlier good file.
    if (state.isEmpty())
        throw Failure { "the plug-in returned an empty state" };

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.positionals[0]);

    // replaceWithData() writes to a temporary file and then swaps it in, so a failed write leaves
    // an existing file as it was.
    if (! file.replaceWithData (state.getData(), state.getSize()))
        throw Failure { "cannot write \"" + file.getFullPathName() + "\"" };

    std::cout << "Saved " << state.getSize() << " bytes of state" << ofProgram (chosenProgram) << " to " << file.getFullPathName() << "\n";
    return 0;
}

// Compares the values after loading with the parameters' defaults, not with the values before
// loading. The file is read first, so a wrong path is reported without loading the plug-in.
int runStateLoad (const juce::String& bundle, const Arguments& args)
{
    args.checkKnown ({ "--all" });

    if (args.positionals.size() != 1)
        throw UsageError { "state-load needs one state file" };

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (args.positionals[0]);
    juce::MemoryBlock state;

    if (! file.existsAsFile() || ! file.loadFileAsData (state) || state.isEmpty())
        throw Failure { "cannot read state file \"" + file.getFullPathName() + "\"" };

    auto plugin = loadPlugin (bundle);
    plugin->setComponentState (state);

    const auto parameters = plugin->getParameters();
    const bool listAll = args.has ("--all");
    int differing = 0;
    // The rows are gathered here because the summary line printed above them contains a count that
    // is known only after the loop.
    juce::String lines;

    // Stops at the plug-in's own parameters; those the framework adds after them are neither
    // listed nor counted.
    for (int i = 0; i < plugin->getNumOwnParameters(); ++i)
    {
        const auto& parameter = *parameters[i];
        const auto value = parameter.getValue();
        // Compared with a small tolerance, because a value that went through the saved state may
        // come back with a rounding error and would otherwise count as changed.
        const bool differs = ! juce::approximatelyEqual (value, parameter.getDefaultValue());

        differing += differs ? 1 : 0;

        if (differs || listAll)
            lines << i << "\t" << parameter.getName (128) << "\t" << juce::String (value, 6) << "\t"
                  << parameter.getText (value, 128) << "\n";
    }

    std::cout << "Loaded " << state.getSize() << " bytes of state from " << file.getFullPathName() << "; "
              << differing << " of the plug-in's " << plugin->getNumOwnParameters()
              << " parameters differ from their defaults\n"
              << lines;
    return 0;
}

//==============================================================================
/** Two whole numbers with a separator between them, as in "1150x600" or "940,15". */
std::pair<int, int> parsePair (const juce::String& text, const juce::String& separator, const juce::String& option)
{
    // Spaces around either number are trimmed, so "940, 15" in quotes reads as 940 and 15.
    const auto first = text.upToFirstOccurrenceOf (separator, false, false).trim();
    const auto second = text.fromFirstOccurrenceOf (separator, false, false).trim();

    // Allowing digits alone rejects negative numbers, and also a third part: "10x20x30" splits
    // into "10" and "20x30", and the second fails. The separator is tested by itself because text
    // without one would come back whole as the first part.
    if (! text.contains (separator) || first.isEmpty() || second.isEmpty()
         || ! first.containsOnly ("0123456789") || ! second.containsOnly ("0123456789"))
        throw UsageError { option + " needs two numbers with \"" + separator + "\" between them, not \"" + text + "\"" };

    return { first.getIntValue(), second.getIntValue() };
}

// Used both in the printed lines and in the snapshot file names, so changing the format renames
// the files too.
juce::String describeSize (juce::Rectangle<int> size)
{
    return juce::String (size.getWidth()) + "x" + juce::String (size.getHeight());
}

/** Renders the built-in phrase again and again until told to stop, keeping every pass. Runs on
    a thread of its own at the pace the audio plays, as a host's audio thread runs next to its
    editor; only this thread touches the plug-in's processing meanwhile.
*/
class PhraseLoop
{
public:
    // Creating the loop starts nothing, so runEditor() can hold one even without --render. The
    // plug-in must outlive it and be prepared before start().
    explicit PhraseLoop (velun::HostedPlugin& pluginToRender) : plugin (pluginToRender) {}

    // Each start() must be matched by one stop(), which joins the thread. The thread uses this
    // object's members, so the object has to stay in place until then.
    void start()
    {
        thread = std::thread ([this]
        {
            // The start time is taken once and later deadlines are counted from it, so small
            // sleeping errors do not add up over the passes.
            const auto startMs = juce::Time::getMillisecondCounterHiRes();
            juce::int64 played = 0;

            // The test comes after the pass, so at least one is rendered even if stop() is called
            // at once. runEditor() relies on that when it takes the first pass.
            do
            {
                passes.push_back (renderPass (plugin, [&] (int numSamples)
                {
                    played += numSamples;
                    // The time by which the samples so far would have been played. At 48000 Hz
                    // with blocks of 512, three blocks are due after 32 ms; if 30 ms have gone by,
                    // the thread sleeps for 2.
                    const auto dueMs = startMs + (double) played * 1000.0 / plugin.getSampleRate();
                    const auto waitMs = (int) (dueMs - juce::Time::getMillisecondCounterHiRes());

                    // When rendering is late the wait is zero or negative and the next block
                    // follows at once, which lets the loop catch up.
                    if (waitMs > 0)
                        juce::Thread::sleep (waitMs);
                }));
            }
            while (! stopRequested.load());
        });
    }

    /** Stops after the pass being rendered; returns the passes. */
    std::vector<juce::AudioBuffer<float>> stop()
    {
        // The flag is looked at between passes, not between blocks, so join() may wait for most of
        // a pass. Joining before the move matters: until the thread has ended it may still be
        // adding to the vector.
        stopRequested = true;
        thread.join();
        return std::move (passes);
    }

    /** One pass of the phrase and half a second after it, block by block; `afterBlock` hears
        of each block's length.
    */
    static juce::AudioBuffer<float> renderPass (velun::HostedPlugin& plugin,
                                                const std::function<void (int)>& afterBlock = {})
    {
        // Static and free of shared state, so the reference instance can be rendered by the same
        // code without a thread. The plug-in is not reset here, so whatever it still holds from
        // one pass carries over into the next.
        const auto phrase = velun::makeTestPhrase();
        // Depends on the phrase and the sample rate alone, so passes at one sample rate all have
        // the same length.
        const auto length = (int) std::ceil ((velun::getEndTime (phrase) + 0.5) * plugin.getSampleRate());
        juce::AudioBuffer<float> pass (plugin.getNumOutputChannels(), length);
        // One renderer serves the whole pass and is asked for one block at a time; the next pass
        // gets a new one.
        velun::OfflineRenderer renderer (plugin);

        for (int position = 0; position < length; position += plugin.getMaxBlockSize())
        {
            // The last block may be shorter: a length of 1200 with blocks of 512 is rendered as
            // 512, 512 and 176. Without the limit the copy would run past the end of the buffer.
            const auto numSamples = juce::jmin (plugin.getMaxBlockSize(), length - position);
            const auto block = renderer.render (phrase, numSamples);

            for (int channel = 0; channel < pass.getNumChannels(); ++channel)
                pass.copyFrom (channel, position, block, channel, 0, numSamples);

            // An empty function is the default and calling it would throw, so it is tested first.
            // The reference passes use this and run without pacing.
            if (afterBlock != nullptr)
                afterBlock (numSamples);
        }

        return pass;
    }

private:
    velun::HostedPlugin& plugin;
    std::thread thread;
    // Atomic because one thread sets it while the other reads it. The passes need no lock, since
    // the caller takes them only after join().
    std::atomic<bool> stopRequested { false };
    std::vector<juce::AudioBuffer<float>> passes;
};

/** Where two renders first differ, or -1 when they are the same to the bit. */
juce::int64 findFirstDifference (const std::vector<juce::AudioBuffer<float>>& a, const std::vector<juce::AudioBuffer<float>>& b)
{
    // Counts the samples in the passes already found equal, so the result is a position in the
    // whole render. With passes of 1000 samples, a difference at sample 20 of the third gives
    // 2020.
    juce::int64 offset = 0;

    for (size_t pass = 0; pass < a.size() && pass < b.size(); ++pass)
    {
        const auto& x = a[pass];
        const auto& y = b[pass];

        // Passes of different shape cannot be compared sample by sample, so the start of the pass
        // is reported as the difference.
        if (x.getNumSamples() != y.getNumSamples() || x.getNumChannels() != y.getNumChannels())
            return offset;

        // Samples are the outer loop and channels the inner one, so the earliest moment is found,
        // whichever channel it is in.
        for (int i = 0; i < x.getNumSamples(); ++i)
            for (int channel = 0; channel < x.getNumChannels(); ++channel)
                if (x.getSample (channel, i) != y.getSample (channel, i))
                    return offset + i;

        offset += x.getNumSamples();
    }

    // With everything shared being equal, a surplus pass on one side still counts as a difference,
    // placed where the shorter render ends.
    return a.size() == b.size() ? -1 : offset;
}

// Runs the whole editor session: parse, load, optionally start the audio thread, go through the
// cycles, then compare the audio. The plug-in is loaded once and keeps its state over the cycles;
// only the window is made anew each time.
int runEditor (const juce::String& bundle, const Arguments& args)
{
    args.checkKnown ({ "--state", "--snapshot", "--resize", "--click", "--cycles", "--render", "--hold" });

    const auto cycles = (int) args.getNumber ("--cycles", 1, 1, 10000);
    const auto holdSeconds = args.getNumber ("--hold", 0.0, 0.0, 3600.0);
    std::vector<std::pair<int, int>> resizes, clicks;

    // Sizes and clicks are parsed before anything is loaded or opened, so a malformed one is
    // reported with no window having appeared.
    for (auto& text : args.getAll ("--resize"))
        resizes.push_back (parsePair (text, "x", "--resize"));

    for (auto& text : args.getAll ("--click"))
        clicks.push_back (parsePair (text, ",", "--click"));

    // Left as an empty File when no snapshots are wanted; the loop below tests for that.
    juce::File snapshotFolder;

    if (args.has ("--snapshot"))
    {
        snapshotFolder = juce::File::getCurrentWorkingDirectory().getChildFile (args.get ("--snapshot"));

        if (! snapshotFolder.createDirectory())
            throw Failure { "cannot create \"" + snapshotFolder.getFullPathName() + "\"" };
    }

    auto plugin = loadPlugin (bundle);
    applySettings (*plugin, args);

    const auto render = args.has ("--render");
    std::unique_ptr<velun::HostedPlugin> reference;
    PhraseLoop loop (*plugin);

    if (render)
    {
        // The second instance gets the same settings and the same preparation as the first, so
        // that the editor and the timing of the blocks are what sets them apart.
        reference = loadPlugin (bundle);
        applySettings (*reference, args);

        // Both instances are prepared before the thread starts, because from then on the
        // processing of the first belongs to that thread.
        if (! plugin->prepare (48000.0, 512, 2) || ! reference->prepare (48000.0, 512, 2))
            throw Failure { "the plug-in refuses a stereo output" };

        // Started before the first window opens and stopped after the last one closes, so opening
        // and closing are covered by the comparison as well.
        loop.start();
    }

    // Gives the later counts something to be compared with: a number that stays higher after
    // closing means a window was left behind.
    std::cout << "windows before: " << velun::EditorWindow::countVisibleTopLevelWindows() << "\n";

    // The file name carries the current size, so returning to an earlier size writes to the same
    // file name again.
    const auto snapshot = [&snapshotFolder] (velun::EditorWindow& window)
    {
        const auto file = snapshotFolder.getChildFile ("editor-" + describeSize (window.getSize()) + ".png");

        if (! window.saveSnapshot (file))
            throw Failure { "cannot write the snapshot \"" + file.getFullPathName() + "\"" };

        std::cout << "snapshot " << file.getFullPathName() << "\n";
    };

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        juce::String error;
        auto window = velun::EditorWindow::open (*plugin, error);

        if (window == nullptr)
            throw Failure { error };

        // Later cycles repeat the same steps, so they would only write the same names again.
        const auto takeSnapshots = cycle == 0 && snapshotFolder != juce::File();
        std::cout << "opened " << describeSize (window->getSize()) << "\n"
                  << "windows open: " << velun::EditorWindow::countVisibleTopLevelWindows() << "\n";

        if (takeSnapshots)
            snapshot (*window);

        for (const auto& [w, h] : resizes)
        {
            // The size after the arrow is the one resize() returned, which need not be the one
            // asked for.
            const auto size = window->resize (w, h);
            std::cout << "resized " << w << "x" << h << " -> " << describeSize (size) << "\n";

            if (takeSnapshots)
                snapshot (*window);
        }

        // Clicks come after all the resizes, so their coordinates refer to the editor at its last
        // size. The count printed after each shows whether the click opened or closed a window,
        // such as a menu.
        for (const auto& [x, y] : clicks)
        {
            window->click ({ x, y });
            std::cout << "clicked " << x << "," << y << ": " << velun::EditorWindow::countVisibleTopLevelWindows() << " windows\n";
        }

        if (cycle == 0 && holdSeconds > 0.0)
        {
            const auto area = window->getScreenBounds();
            // std::endl flushes the line before the wait begins, so a script reading the output
            // through a pipe knows when and where to take its screenshot.
            std::cout << "holding " << describeSize (area) << " at " << area.getX() << "," << area.getY() << std::endl;
            velun::EditorWindow::pump (juce::roundToInt (holdSeconds * 1000.0));
        }

        // The window is destroyed here, not at the end of the scope, so that the count below no
        // longer includes it.
        window.reset();
        std::cout << "closed: " << velun::EditorWindow::countVisibleTopLevelWindows() << " windows\n";
    }

    if (render)
    {
        const auto alongside = loop.stop();
        std::vector<juce::AudioBuffer<float>> alone;

        // The reference renders as many passes as the loop did, from its first one on. Comparing a
        // single pass would not do, since later passes may contain sound left over from earlier
        // ones.
        for (size_t pass = 0; pass < alongside.size(); ++pass)
            alone.push_back (PhraseLoop::renderPass (*reference));

        const auto difference = findFirstDifference (alongside, alone);
        // All passes have the same length, so one length times their number is the total. The loop
        // leaves at least one pass, which makes front() valid.
        const auto numSamples = alongside.size() * (size_t) alongside.front().getNumSamples();

        if (difference >= 0)
            throw Failure { "the audio rendered alongside the editor differs from an instance without one at sample "
                              + juce::String (difference) };

        std::cout << "rendered " << numSamples << " samples in " << alongside.size()
                  << " passes alongside the editor: the same as without it, peak "
                  << juce::String (velun::getPeakLevel (alongside.front()), 4) << "\n";
    }

    return 0;
}

int run (const juce::StringArray& argv)
{
    // The empty case is tested first and counts as bad usage (2), although it prints the same text
    // as a request for help (0). "--help" and "-h" work anywhere on the line, "help" only as the
    // first word.
    if (argv.isEmpty() || argv.contains ("--help") || argv.contains ("-h") || argv[0] == "help")
    {
        std::cout << usageText;
        return argv.isEmpty() ? 2 : 0;
    }

    const auto command = argv[0];

    // An option in second place means the path was left out, as in "info --own"; without this test
    // "--own" would be taken for the bundle.
    if (argv.size() < 2 || argv[1].startsWith ("--"))
        throw UsageError { "missing bundle path after \"" + command + "\"" };

    const auto bundle = argv[1];
    juce::StringArray rest (argv);
    rest.removeRange (0, 2);

    // Each command names its options that take no value. A new flag has to be added to this list
    // as well as to checkKnown(), or it would take the next argument as its value.
    if (command == "info")        return runInfo (bundle, Arguments (rest, { "--own" }));
    if (command == "programs")    return runPrograms (bundle, Arguments (rest, {}));
    if (command == "render")      return runRender (bundle, Arguments (rest, {}));
    if (command == "state-save")  return runStateSave (bundle, Arguments (rest, {}));
    if (command == "state-load")  return runStateLoad (bundle, Arguments (rest, { "--all" }));
    if (command == "editor")      return runEditor (bundle, Arguments (rest, { "--render" }));

    throw UsageError { "unknown command \"" + command + "\"" };
}

} // namespace

//==============================================================================
int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    // Starts at 1 to leave out the program's own name, so the command is the first element in
    // run().
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Before the framework opens the display, which looks the window-manager atoms up once.
    if (arguments[0] == "editor")
        velun::EditorWindow::prepareDisplay();

    // VST3 hosting needs a message thread; this one is it for the whole run.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        // run() returns or throws before the initialiser above goes out of scope, so the plug-ins
        // and windows it holds are destroyed while JUCE is still running.
        return run (arguments);
    }
    catch (const UsageError& error)
    {
        // Errors go to stderr, so they stay out of the listings on stdout that a script may be
        // reading.
        std::cerr << "velun-host: " << error.message << " (see velun-host --help)" << std::endl;
        return 2;
    }
    catch (const Failure& failure)
    {
        std::cerr << "velun-host: error: " << failure.message << std::endl;
        return 1;
    }
}
