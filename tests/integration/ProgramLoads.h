#pragma once

#include "LoadedPlugin.h"

#include <vector>

// Program changes reach the plug-in through the host's program parameter; the plug-in may load
// them on a thread of its own. These helpers wait for a load by polling what the host sees,
// with a time limit, never for a fixed time.

namespace ProgramLoads
{
    /** The plug-in's own parameters' values as the host sees them, in host order. */
    inline std::vector<float> hostValues (LoadedPlugin& plugin)
    {
        std::vector<float> values;
        const auto parameters = plugin.host().getParameters();

        for (int i = 0; i < plugin.host().getNumOwnParameters(); ++i)
            values.push_back (parameters[i]->getValue());

        return values;
    }

    /** Calls `render` (which may render a block) until `isDone` holds; false if it has not
        within the time limit.
    */
    template <typename Condition, typename Step>
    bool pollUntil (Condition&& isDone, Step&& render, int timeoutMs = 10000)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! isDone())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            render();
            juce::Thread::yield();
        }

        return true;
    }

    /** Selects a factory program in an instance that still holds "Init" and returns once the
        host sees it loaded: a load writes the "Out" node's y position last, and every factory
        program moves it from 50 to 100. False when the load has not arrived in time.
    */
    inline bool selectFactoryProgram (LoadedPlugin& plugin, int program)
    {
        if (! plugin.selectProgram (program))
            return false;

        // normalised 100 / 10000
        return pollUntil ([&plugin] { return std::abs (plugin.getNormalised ("YCOORD11") - 0.01f) < 1.0e-6f; },
                          [] {});
    }
}
