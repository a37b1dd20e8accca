/*
 * Starts a test process: it readies the display, then the framework, then runs the tests with a
 * plug-in folder that is created before the first and deleted after the last.
 */
#include "GuiHarness.h"
#include "TestPluginFolder.h"
#include "presets/BankFiles.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

namespace
{
    juce::File processFolder;

    /** Gives every test process a plug-in folder of its own. */
    struct PluginFolderEnvironment  : public ::testing::Environment
    {
        void SetUp() override
        {
            // The random name keeps test processes that run at once out of each other's files.
            processFolder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("velun-tests-" + juce::Uuid().toString());
            processFolder.createDirectory();
            setPluginFolderOverride (processFolder);
        }

        void TearDown() override
        {
            setPluginFolderOverride ({});
            processFolder.deleteRecursively();
        }
    };
}

juce::File TestHelpers::testPluginFolder()
{
    return processFolder;
}

int main (int argc, char** argv)
{
    GuiHarness::prepareDisplay();   // before the framework opens the display
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    testing::InitGoogleTest (&argc, argv);
    // The test framework takes ownership and deletes it.
    testing::AddGlobalTestEnvironment (new PluginFolderEnvironment());
    return RUN_ALL_TESTS();
}
