// The velun-host command line, run as a separate process as a user or script would run it.

#include "LoadedPlugin.h"
#include "WavOutput.h"

#include <gtest/gtest.h>

#include <map>

namespace
{

// What one run of the host left behind. An exitCode of -1 means the process never started; the
// tests expect 0, 1 or 2, so a failed start cannot pass for a real result.
struct RunResult
{
    int exitCode = -1;
    juce::String output;   // stdout and stderr together
};

// Starts the host, collects what it prints until it ends, then takes its exit code. The executable
// and its arguments are separate list items, so a path with spaces needs no quoting by the caller.
RunResult runHost (const juce::StringArray& arguments)
{
    juce::StringArray command { LoadedPlugin::getHostExecutable().getFullPathName() };
    command.addArray (arguments);

    juce::ChildProcess process;
    RunResult result;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // A fatal ASSERT cannot be used here, because it returns without a value and this function
        // has to return a RunResult. The failure is recorded and the caller goes on with exitCode
        // -1.
        ADD_FAILURE() << "cannot start " << command.joinIntoString (" ");
        return result;
    }

    // Reading comes before waiting. The read empties the pipe while the process writes; a process
    // that filled an unread pipe would stall and never finish.
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    // Asked for only after the wait, since a running process has no exit code yet.
    result.exitCode = (int) process.getExitCode();
    return result;
}

/** A scratch folder with things that look like plug-ins but are not. */
class NonPluginFiles
{
public:
    // Each item gets a little further towards being a plug-in: a wrong extension, the right
    // extension on a plain file, a bundle with nothing inside, a module that is no library, and a
    // library without the factory. A bundle's module folder must exist before its module is
    // written, so makeBundle comes first each time.
    NonPluginFiles()
    {
        root.createDirectory();

        textFile = root.getChildFile ("notes.txt");
        textFile.replaceWithText ("not a plug-in\n");

        textNamedVst3 = root.getChildFile ("Fake.vst3");
        textNamedVst3.replaceWithText ("not a plug-in either\n");

        emptyBundle = root.getChildFile ("Empty.vst3");
        emptyBundle.createDirectory();

        garbageBundle = makeBundle ("Garbage");
        getModule (garbageBundle).replaceWithText ("this is no shared library\n");

        // A real shared library that loads but has no VST3 factory.
        foreignBundle = makeBundle ("Foreign");
        juce::File ("/usr/lib/x86_64-linux-gnu/libz.so.1").copyFileTo (getModule (foreignBundle));
    }

    // Also removes whatever a test directed into the folder, such as an out.wav.
    ~NonPluginFiles()
    {
        root.deleteRecursively();
    }

    // The Uuid gives each object its own folder, so the destructor of one cannot delete the files
    // of another running at the same time.
    juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velun-host-cli-" + juce::Uuid().toString()) };
    juce::File textFile, textNamedVst3, emptyBundle, garbageBundle, foreignBundle;

private:
    // Creating the innermost folder creates the bundle folder above it as well. The module itself
    // is left for the caller to write.
    juce::File makeBundle (const juce::String& name)
    {
        auto bundle = root.getChildFile (name + ".vst3");
        getModule (bundle).getParentDirectory().createDirectory();
        return bundle;
    }

    // The module takes the bundle's name without the extension: Garbage.vst3 holds Garbage.so in
    // its module folder.
    static juce::File getModule (const juce::File& bundle)
    {
        return bundle.getChildFile (VELUN_BUNDLE_MODULE_FOLDER).getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    }
};

} // namespace

//==============================================================================
TEST (VelunHostCli, PathsThatAreNoPluginGiveOneLineErrorAndStatusOne)
{
    const NonPluginFiles files;
    const auto missing = files.root.getChildFile ("Missing.vst3");

    // Six paths with two commands each make twelve runs. The first path is never created.
    const juce::File cases[] { missing, files.textFile, files.textNamedVst3, files.emptyBundle,
                               files.garbageBundle, files.foreignBundle };

    for (const auto& path : cases)
    {
        for (const char* command : { "info", "render" })
        {
            juce::StringArray arguments { command, path.getFullPathName() };

            // Without --out, render would end as bad usage with status 2 and the path would not be
            // what is tested.
            if (juce::String (command) == "render")
                arguments.addArray ({ "--out", files.root.getChildFile ("out.wav").getFullPathName() });

            const auto result = runHost (arguments);
            // The newline that ends the message is dropped first, so that a line break found below
            // can only lie between two lines.
            const auto message = result.output.trimEnd();

            EXPECT_EQ (result.exitCode, 1) << command << " " << path.getFullPathName();
            EXPECT_TRUE (message.startsWith ("velun-host: error: ")) << message;
            EXPECT_FALSE (message.containsAnyOf ("\r\n")) << "more than one line: " << message;
            EXPECT_TRUE (message.contains (path.getFullPathName())) << message;
        }
    }

    EXPECT_FALSE (files.root.getChildFile ("out.wav").exists());
}

TEST (VelunHostCli, MissingFileIsReportedAsMissing)
{
    // The whole output is compared, so an extra line on either stdout or stderr fails the test
    // too.
    const auto result = runHost ({ "info", "/nonexistent/Nothing.vst3" });

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_EQ (result.output.trimEnd(), "velun-host: error: no such file or directory: \"/nonexistent/Nothing.vst3\"");
}

TEST (VelunHostCli, BadUsageGivesStatusTwo)
{
    // The bundle is a real one, so that only the arguments can be the reason for a refusal.
    const auto bundle = LoadedPlugin::getBuiltBundle().getFullPathName();

    // In order: an unknown command, no bundle, render without --out, a channel count of 6, and an
    // unknown option.
    const juce::StringArray cases[] { { "explode", bundle }, { "info" }, { "render", bundle },
                                      { "render", bundle, "--out", "/tmp/x.wav", "--channels", "6" },
                                      { "info", bundle, "--bogus" } };

    for (const auto& arguments : cases)
    {
        const auto result = runHost (arguments);
        EXPECT_EQ (result.exitCode, 2) << arguments.joinIntoString (" ");
        EXPECT_TRUE (result.output.startsWith ("velun-host: ")) << result.output;
    }
}

TEST (VelunHostCli, InfoMarksThePluginsOwnParametersAndTheFrameworks)
{
    const auto result = runHost ({ "info", LoadedPlugin::getBuiltBundle().getFullPathName() });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    // StringArray::contains compares whole lines, so the expected texts below must match from
    // start to end, not just appear somewhere.
    juce::StringArray lines;
    lines.addLines (result.output);

    EXPECT_TRUE (lines.contains ("Name: VelunSynthV-3-1"));
    EXPECT_TRUE (lines.contains ("Vendor: Velun"));
    EXPECT_TRUE (lines.contains ("Version: 3.1.0"));
    EXPECT_TRUE (lines.contains ("Category: Instrument|Synth"));
    EXPECT_TRUE (lines.contains ("Main output layouts accepted: mono, stereo; refused: LCR, quadraphonic, 5.1, 7.1"));

    int own = 0, framework = 0;

    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", {});

        // Parameter rows have eight tab-separated fields and begin with a decimal index; headings
        // and the other lines are passed over.
        if (fields.size() != 8 || ! fields[0].containsOnly ("0123456789"))
            continue;

        if (fields[1] == "plugin")
        {
            // The index must equal the number of own rows seen so far: 0 for the first and 477 for
            // the last. A framework row in between would push the next own index one ahead of the
            // count.
            EXPECT_EQ (fields[0].getIntValue(), own) << "own parameters must come first";
            ++own;
        }
        else
        {
            EXPECT_TRUE (fields[1].startsWith ("framework:")) << line;
            ++framework;
        }
    }

    EXPECT_EQ (own, 478);
    // Only a lower bound, 1 + 2080 = 2081, while the plug-in's own count above must be exact.
    EXPECT_GE (framework, 1 + 16 * 130);

    // Host index 401 is layer one's cutoff: shown as "Freq." from 0.00 to 1.00, starting at 0.991.
    EXPECT_TRUE (lines.contains ("401\tplugin\tFreq.\t0.990991\tcontinuous\t0.99\t0.00\t1.00"));
}

TEST (VelunHostCli, RenderWritesWavInTheRequestedFormat)
{
    const auto out = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velun-render-" + juce::Uuid().toString() + ".wav");

    // A block of 100 does not divide the expected length: 154350 samples are 1543 blocks and a
    // half. The exact length check below therefore also shows that the file is not rounded up to
    // whole blocks.
    const auto result = runHost ({ "render", LoadedPlugin::getBuiltBundle().getFullPathName(), "--out", out.getFullPathName(),
                                   "--rate", "44100", "--block", "100", "--channels", "1", "--tail", "0.5",
                                   "--set", "cutoff=0.5", "--set", "lforatesync=1/8" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    juce::WavAudioFormat wav;
    // The released stream belongs to the reader from here on; true makes createReaderFor delete it
    // if the file cannot be opened as WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);

    // The built-in phrase ends at 3.0 s; with a 0.5 s tail that is 3.5 × 44100 samples.
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, 154350);
    // The command line names no bit depth, so this is the one the host uses by default.
    EXPECT_EQ (reader->bitsPerSample, 24u);

    // The reader holds the file open, and some systems refuse to delete an open file.
    reader.reset();
    out.deleteFile();
}

TEST (VelunHostCli, SetRefusesUnknownParameters)
{
    // The arguments are well formed, so an unknown parameter gives status 1, like an unusable
    // path, and not the 2 of bad usage. Nothing may be written before the refusal.
    const auto result = runHost ({ "state-save", LoadedPlugin::getBuiltBundle().getFullPathName(), "/tmp/velun-unused.state",
                                   "--set", "noSuchParameter=1" });

    EXPECT_EQ (result.exitCode, 1);
    EXPECT_TRUE (result.output.startsWith ("velun-host: error: no parameter \"noSuchParameter\"")) << result.output;
    EXPECT_FALSE (juce::File ("/tmp/velun-unused.state").exists());
}

TEST (VelunHostCli, AProgramChosenOnTheCommandLineIsWhatIsSavedAndPlayedFromTheFirstBlock)
{
    const auto bundle = LoadedPlugin::getBuiltBundle().getFullPathName();
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velun-program-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());

    // Turns a component state into a map from parameter id to value text, so that two states
    // compare by content, whatever the order of their entries. A chunk that cannot be decoded
    // gives an empty map, which the size check of 478 further down catches.
    const auto chunkValues = [] (const juce::MemoryBlock& componentState)
    {
        std::map<juce::String, juce::String> values;
        const auto chunk = LoadedPlugin::getPluginChunk (componentState);

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
            for (auto* child : xml->getChildIterator())
                values[child->getStringAttribute ("id")] = child->getStringAttribute ("value");

        return values;
    };

    // A file that cannot be read gives an empty block here, not a failure, so callers have to
    // check the size or the contents.
    const auto fileBytes = [] (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    };

    // What a program gives inside one instance, for comparison.
    const auto programState = [] (int program)
    {
        // A new instance for each call, so that nothing set by an earlier program can remain in
        // the state.
        LoadedPlugin plugin;
        EXPECT_TRUE (plugin.selectProgram (program));
        return plugin.saveState();
    };

    // The state of an instance in which no program was chosen. It serves to show that the programs
    // tested really change something.
    const auto initValues = chunkValues (LoadedPlugin().saveState());

    for (int program : { 3, 12 })
    {
        SCOPED_TRACE (program);
        // The files stay until the end of the test, because the render from a saved state below
        // reads program-3.state.
        const auto stateFile = folder.getChildFile ("program-" + juce::String (program) + ".state");

        const auto saved = runHost ({ "state-save", bundle, stateFile.getFullPathName(), "--program", juce::String (program) });
        ASSERT_EQ (saved.exitCode, 0) << saved.output;
        EXPECT_TRUE (saved.output.contains ("of program " + juce::String (program) + ", \"Factory " + juce::String (program) + "\""))
            << saved.output;

        const auto expected = chunkValues (programState (program));
        ASSERT_EQ (expected.size(), 478u);
        // If the program's values equalled the initial ones, a host that ignored --program would
        // pass the next comparison.
        ASSERT_NE (expected, initValues);
        EXPECT_EQ (chunkValues (fileBytes (stateFile)), expected);
    }

    // The install script's demo: rendered twice it gives the same file, and the same as a render
    // that starts from the program's saved state, which holds from the first block.
    const auto render = [&] (const juce::String& name, const juce::StringArray& choice)
    {
        const auto out = folder.getChildFile (name + ".wav");
        juce::StringArray arguments { "render", bundle, "--out", out.getFullPathName(), "--rate", "48000", "--block", "512",
                                      "--tail", "0.5" };
        // The chosen program or state is the only difference between the renders apart from the
        // output file, so differing audio can only come from it.
        arguments.addArray (choice);
        const auto result = runHost (arguments);
        EXPECT_EQ (result.exitCode, 0) << result.output;
        return std::make_pair (fileBytes (out), result.output);
    };

    const auto first = render ("first", { "--program", "3" });
    const auto second = render ("second", { "--program", "3" });
    const auto fromState = render ("state", { "--state", folder.getChildFile ("program-3.state").getFullPathName() });
    const auto init = render ("init", {});

    EXPECT_TRUE (first.second.contains ("of program 3, \"Factory 3\"")) << first.second;
    // Two failed renders would both be empty and so compare equal. One second at 48000 Hz takes
    // more bytes than this, so a real file passes easily.
    ASSERT_GT (first.first.getSize(), 48000u);
    EXPECT_TRUE (first.first == second.first);
    EXPECT_TRUE (first.first == fromState.first);
    // Shows that the program is audible at all; otherwise the two equalities above would prove
    // nothing about it.
    EXPECT_FALSE (first.first == init.first);

    folder.deleteRecursively();
}
