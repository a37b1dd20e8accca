// The knob groups of the built module's editor in our host's window, for three factory
// programs at both ends of the editor's size range.

#include "EditorWindow.h"
#include "LoadedPlugin.h"

#include <gtest/gtest.h>

namespace
{

/** Runs velun-host on an X server of its own when xvfb-run is there: the snapshots are taken
    from the screen, where windows of tests running alongside would cover the editor.
*/
juce::String runHost (const juce::StringArray& arguments, int& exitCode)
{
    juce::StringArray command;
    const juce::File xvfbRun ("/usr/bin/xvfb-run");

    if (xvfbRun.existsAsFile())
        command.addArray ({ xvfbRun.getFullPathName(), "-a", "-s", "-screen 0 1280x1024x24" });

    command.add (LoadedPlugin::getHostExecutable().getFullPathName());
    command.addArray (arguments);

    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << command.joinIntoString (" ");
        exitCode = -1;
        return {};
    }

    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (240000);
    exitCode = (int) process.getExitCode();
    return output;
}

/** Pixels that differ between two images of one size inside `area`. */
int countDifferences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int differing = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    return differing;
}

} // namespace

TEST (KnobGroupsInHost, ThreeFactoryProgramsShowTheirOwnKnobsAtBothSizes)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    // Kept in the build folder for a person to look at; never committed.
    const auto folder = juce::File (VELUN_SNAPSHOT_DIR).getChildFile ("host-knob-groups");
    folder.deleteRecursively();
    folder.createDirectory();

    const int programs[] { 1, 17, 33 };
    std::map<int, juce::Image> large;

    for (const auto program : programs)
    {
        SCOPED_TRACE (program);
        const auto state = folder.getChildFile ("program-" + juce::String (program) + ".state");
        const auto snapshots = folder.getChildFile ("program-" + juce::String (program));

        // The program as a host stores it in a project; the plug-in loads a program change on
        // its message thread, so the loop runs before the state is taken.
        {
            LoadedPlugin plugin;
            ASSERT_TRUE (plugin.isLoaded()) << plugin.getLoadError();
            ASSERT_TRUE (plugin.selectProgram (program));
            velun::EditorWindow::pump (200);
            ASSERT_EQ (plugin.getCurrentProgram(), program);
            ASSERT_TRUE (state.replaceWithData (plugin.saveState().getData(), plugin.saveState().getSize()));
        }

        int exitCode = -1;
        const auto output = runHost ({ "editor", LoadedPlugin::getBuiltBundle().getFullPathName(), "--state", state.getFullPathName(),
                            "--snapshot", snapshots.getFullPathName(), "--resize", "920x480" }, exitCode);
        ASSERT_EQ (exitCode, 0) << output;
        EXPECT_TRUE (output.contains ("resized 920x480 -> 920x480")) << output;

        large[program] = juce::ImageFileFormat::loadFrom (snapshots.getChildFile ("editor-1150x600.png"));
        const auto small = juce::ImageFileFormat::loadFrom (snapshots.getChildFile ("editor-920x480.png"));
        ASSERT_TRUE (large[program].isValid()) << output;
        ASSERT_TRUE (small.isValid()) << output;
        EXPECT_EQ (large[program].getBounds(), juce::Rectangle<int> (1150, 600));
        EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (920, 480));
    }

    // Each program sets its own knobs: the first layer row (y 30, 117 high) looks different.
    const juce::Rectangle<int> firstLayerRow { 0, 30, 1150, 117 };
    EXPECT_GT (countDifferences (large[1], large[17], firstLayerRow), 500);
    EXPECT_GT (countDifferences (large[17], large[33], firstLayerRow), 500);
    EXPECT_GT (countDifferences (large[1], large[33], firstLayerRow), 500);
}
