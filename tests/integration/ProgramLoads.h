#pragma once

#include "LoadedPlugin.h"

#include <limits>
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
    /** The plug-in's own value of a parameter, read from its state chunk (what it holds now,
        before the host has heard of it); NaN when the chunk has no such parameter.
    */
    inline float stateValue (LoadedPlugin& plugin, const juce::String& parameterId)
    {
        const auto chunk = plugin.host().getComponentState();

        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == parameterId)
                    return (float) param->getDoubleAttribute ("value");

        return std::numeric_limits<float>::quiet_NaN();
    }

    inline bool selectFactoryProgram (LoadedPlugin& plugin, int program)
    {
        if (! plugin.selectProgram (program))
            return false;

        // A load writes the "Out" node's y position last, and every factory program moves it from
        // 50 to 100. Loads from the host's thread land before selectProgram returns; the host
        // itself hears of the values with the next processed block.
        return pollUntil ([&plugin] { return stateValue (plugin, "YCOORD11") == 100.0f; }, [] {});
    }
}
