#pragma once

#include <juce_core/juce_core.h>

namespace TestHelpers
{
    /** The plug-in folder of this test process: a temporary folder, so that processors built by
        the tests keep their bank files away from the test program and from parallel test runs.
    */
    juce::File testPluginFolder();
}
