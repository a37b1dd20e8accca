// The editor of the built module in our host's window: opening, host resizes, snapshots, the
// colour selector open at close, and many open-close cycles while audio renders.

#include "LoadedPlugin.h"

#include <gtest/gtest.h>

namespace
{

struct HostRun
{
    int exitCode = -1;
    juce::StringArray lines;   // stdout and stderr together
    juce::String output;
};

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}

/** velun-host editor on the built bundle, as a separate process: the module is loaded, used and
    unloaded there, so what goes wrong at unload shows in its exit and output.
*/
HostRun runEditor (const juce::StringArray& options, int timeoutMs = 240000)
{
    juce::StringArray command { LoadedPlugin::getHostExecutable().getFullPathName(), "editor",
                                LoadedPlugin::getBuiltBundle().getFullPathName() };
    command.addArray (options);

    juce::ChildProcess process;
    HostRun run;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << command.joinIntoString (" ");
        return run;
    }

    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    run.exitCode = (int) process.getExitCode();
    run.lines.addLines (run.output);
    run.lines.removeEmptyStrings();
    return run;
}

juce::StringArray linesStartingWith (const HostRun& run, const juce::String& start)
{
    juce::StringArray found;

    for (auto& line : run.lines)
        if (line.startsWith (start))
            found.add (line);

    return found;
}

/** "1150x600" as a size. */
juce::Rectangle<int> parseSize (const juce::String& text)
{
    return { text.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
             text.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
}

bool isWithinLimitsAndOnAspect (juce::Rectangle<int> size)
{
    const auto w = size.getWidth();
    const auto h = size.getHeight();
    return w >= 920 && w <= 1150 && h >= 480 && h <= 600 && std::abs (w - juce::roundToInt (h * 1150.0 / 600.0)) <= 1;
}

/** Faults a Debug build of the module reports as it unloads or as things go wrong. */
void expectNoFrameworkComplaints (const HostRun& run)
{
    EXPECT_FALSE (run.output.contains ("Leaked objects")) << run.output;
    EXPECT_FALSE (run.output.contains ("JUCE Assertion failure")) << run.output;
    EXPECT_FALSE (run.output.contains ("ERROR: AddressSanitizer")) << run.output;
    EXPECT_FALSE (run.output.contains ("ERROR: LeakSanitizer")) << run.output;
}

class EditorInHost  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no display";
    }

    // Kept in the build folder for a person to look at; never committed.
    juce::File folder { juce::File (VELUN_SNAPSHOT_DIR).getChildFile ("host-editor") };
};

// The "Select Colour" button's centre at the reference size.
const juce::String selectColourAt1150 { "940,15" };

} // namespace

//==============================================================================
TEST_F (EditorInHost, OpensAtItsReferenceSizeAndTakesHostResizesWithinItsLimits)
{
    folder.deleteRecursively();
    const auto run = runEditor ({ "--snapshot", folder.getFullPathName(),
                                  "--resize", "920x480", "--resize", "1000x600", "--resize", "1100x480",
                                  "--resize", "2000x1000", "--resize", "300x200" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    expectNoFrameworkComplaints (run);

    EXPECT_EQ (linesStartingWith (run, "opened "), juce::StringArray ("opened 1150x600"));

    const auto resizes = linesStartingWith (run, "resized ");
    ASSERT_EQ (resizes.size(), 5) << run.output;

    struct Expected { const char* asked; int width, height; };
    const Expected expected[]
    {
        { "920x480", 920, 480 },
        { "1000x600", -1, -1 },     // off the aspect: within the limits and on it
        { "1100x480", -1, -1 },
        { "2000x1000", 1150, 600 },
        { "300x200", 920, 480 },
    };

    for (int i = 0; i < resizes.size(); ++i)
    {
        SCOPED_TRACE (resizes[i]);
        EXPECT_TRUE (resizes[i].startsWith ("resized " + juce::String (expected[i].asked) + " -> "));
        const auto size = parseSize (resizes[i].fromFirstOccurrenceOf ("-> ", false, false));
        EXPECT_TRUE (isWithinLimitsAndOnAspect (size)) << size.toString();

        if (expected[i].width > 0)
        {
            EXPECT_EQ (size, juce::Rectangle<int> (expected[i].width, expected[i].height));
        }
    }

    // The snapshots show the plug-in's own window: the brightness strip sits in the top bar.
    const auto reference = juce::ImageFileFormat::loadFrom (folder.getChildFile ("editor-1150x600.png"));
    ASSERT_TRUE (reference.isValid()) << run.output;
    EXPECT_EQ (reference.getBounds(), juce::Rectangle<int> (1150, 600));
    EXPECT_EQ (reference.getPixelAt (1010, 8), juce::Colour (0xff2f4f4f));
    EXPECT_EQ (reference.getPixelAt (100, 28), juce::Colours::black) << "the editor's own fill, below the title";

    const auto smallest = juce::ImageFileFormat::loadFrom (folder.getChildFile ("editor-920x480.png"));
    ASSERT_TRUE (smallest.isValid());
    EXPECT_EQ (smallest.getBounds(), juce::Rectangle<int> (920, 480));
    EXPECT_EQ (smallest.getPixelAt (780, 8), juce::Colour (0xff2f4f4f));
}

/** The number at the end of the one line that starts with `start`, or -1. */
int countAfter (const HostRun& run, const juce::String& start)
{
    const auto lines = linesStartingWith (run, start);
    return lines.size() == 1 ? lines[0].fromFirstOccurrenceOf (start, false, false).getIntValue() : -1;
}

TEST_F (EditorInHost, OpensOnlyItsOwnWindow)
{
    const auto run = runEditor ({});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto before = countAfter (run, "windows before: ");
    ASSERT_GE (before, 0) << run.output;

    // The "Effect Network" window is made with the editor but stays hidden until its toggle.
    EXPECT_EQ (countAfter (run, "windows open: "), before + 1) << run.output;
    EXPECT_EQ (countAfter (run, "closed: "), before) << run.output;
}

TEST_F (EditorInHost, HoldKeepsTheResizedWindowOpenOnceAndSaysWhereItIs)
{
    // What a screenshot from outside (the Windows check) relies on.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto run = runEditor ({ "--resize", "920x480", "--hold", "1", "--cycles", "2" });
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto held = linesStartingWith (run, "holding ");
    ASSERT_EQ (held.size(), 1) << run.output;
    EXPECT_TRUE (held[0].startsWith ("holding 920x480 at ")) << held[0];

    const auto position = held[0].fromFirstOccurrenceOf (" at ", false, false);
    EXPECT_TRUE (position.containsOnly ("0123456789,") && position.containsChar (',')) << held[0];

    // Held after the resize and before the first close, for at least the second asked for.
    const auto closes = linesStartingWith (run, "closed: ");
    ASSERT_EQ (closes.size(), 2) << run.output;
    EXPECT_GT (run.lines.indexOf (held[0]), run.lines.indexOf (linesStartingWith (run, "resized ")[0]));
    EXPECT_LT (run.lines.indexOf (held[0]), run.lines.indexOf (closes[0]));
    EXPECT_GE (elapsedMs, 1000.0);
}

TEST_F (EditorInHost, ClosesCleanlyWithTheColourSelectorOpen)
{
    const auto run = runEditor ({ "--click", selectColourAt1150 });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    expectNoFrameworkComplaints (run);

    const auto before = countAfter (run, "windows before: ");
    const auto open = countAfter (run, "windows open: ");
    ASSERT_GE (before, 0) << run.output;
    ASSERT_GE (open, 0) << run.output;

    EXPECT_EQ (countAfter (run, "clicked " + selectColourAt1150 + ": "), open + 1) << "the colour selector's box";
    EXPECT_EQ (countAfter (run, "closed: "), before) << "a window stays on the screen without its editor";
}

TEST_F (EditorInHost, FiftyOpenCloseCyclesLeaveAudioAndWindowsAlone)
{
    const auto run = runEditor ({ "--click", selectColourAt1150, "--cycles", "50", "--render" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    expectNoFrameworkComplaints (run);

    EXPECT_EQ (linesStartingWith (run, "opened 1150x600").size(), 50);
    const auto windowsBefore = linesStartingWith (run, "windows before: ")[0].fromFirstOccurrenceOf (": ", false, false);

    for (auto& line : linesStartingWith (run, "closed: "))
        EXPECT_EQ (line, "closed: " + windowsBefore + " windows");

    const auto rendered = linesStartingWith (run, "rendered ");
    ASSERT_EQ (rendered.size(), 1) << run.output;
    EXPECT_TRUE (rendered[0].contains ("the same as without it")) << rendered[0];
}
