#include "LoadedPlugin.h"

#include <gtest/gtest.h>

// The main thread is the message thread: VST3 wants setup, state and controller calls there,
// and our host renders on it too.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto result = RUN_ALL_TESTS();

    // Instances must go before the framework shuts down and unloads the module.
    LoadedPlugin::releaseShared();
    return result;
}
