/*
 * Indexes the plug-in's parameter names once, at construction, and answers later lookups from that
 * index. The lookups count how many parameters share a name, turn the chosen index back into a
 * parameter, and on a miss add a line to one shared list and return nullptr. Because set() ignores
 * nullptr, a caller can chain a lookup into it and check for failures once at the end. Values that
 * are set are also remembered, and both reapply() and settingsLost() work from that memory.
 */
#include "ParameterFinder.h"

#include <algorithm>
#include <cmath>

namespace velun::bench
{
    namespace
    {
        // Longer than any name a plug-in gives, so that nothing is cut short before comparing.
        constexpr int maximumNameLength = 1024;

        juce::String quoted (const juce::String& name)  { return "\"" + name + "\""; }
    }

    ParameterFinder::ParameterFinder (juce::AudioPluginInstance& pluginToSearch)
        : plugin (pluginToSearch)
    {
        const auto& parameters = plugin.getParameters();

        // Indices are added in ascending order, so each name's array is in host order, which
        // occurrence() relies on.
        for (int i = 0; i < parameters.size(); ++i)
            indicesByName[parameters[i]->getName (maximumNameLength)].add (i);
    }

    juce::AudioProcessorParameter* ParameterFinder::at (int index) const
    {
        // The array's operator[] gives nullptr for an index out of range, negative ones included,
        // so beside() can step past either end.
        return plugin.getParameters()[index];
    }

    int ParameterFinder::count (const juce::String& name) const
    {
        // find() is used because operator[] would insert an empty entry for an unknown name.
        const auto found = indicesByName.find (name);
        return found == indicesByName.end() ? 0 : found->second.size();
    }

    juce::AudioProcessorParameter* ParameterFinder::unique (const juce::String& name)
    {
        const auto n = count (name);

        if (n == 1)
            return at (indicesByName.at (name).getFirst());

        failures.add (n == 0 ? "no parameter named " + quoted (name)
                             : juce::String (n) + " parameters named " + quoted (name) + ", expected one");
        return nullptr;
    }

    juce::AudioProcessorParameter* ParameterFinder::occurrence (const juce::String& name, int which,
                                                                int expectedCount)
    {
        const auto n = count (name);

        // The total is checked too: if four parameters share a name and three were expected, even
        // the first is refused, since the positions can no longer be relied on.
        if (n == expectedCount && juce::isPositiveAndBelow (which, n))
            return at (indicesByName.at (name)[which]);

        failures.add (juce::String (n) + " parameters named " + quoted (name) + ", expected "
                      + juce::String (expectedCount));
        return nullptr;
    }

    juce::AudioProcessorParameter* ParameterFinder::beside (const juce::String& anchor, int offset,
                                                            const juce::String& expectedName)
    {
        auto* anchorParameter = unique (anchor);

        // unique() has already recorded this miss, so a second line would report one problem
        // twice.
        if (anchorParameter == nullptr)
            return nullptr;

        auto* neighbour = at (anchorParameter->getParameterIndex() + offset);

        if (neighbour != nullptr && neighbour->getName (maximumNameLength) == expectedName)
            return neighbour;

        failures.add ("the parameter " + juce::String (offset) + " places from " + quoted (anchor) + " is "
                      + (neighbour != nullptr ? quoted (neighbour->getName (maximumNameLength)) : "missing")
                      + ", expected " + quoted (expectedName));
        return nullptr;
    }

    void ParameterFinder::set (juce::AudioProcessorParameter* parameter, float normalisedValue,
                               juce::StringArray* log)
    {
        if (parameter == nullptr)
            return;

        parameter->setValue (normalisedValue);

        // One entry is kept per parameter, in the order of first setting: A to 0.2, B to 0.5, then
        // A to 0.7 leaves A 0.7, B 0.5.
        const auto previous = std::find_if (settings.begin(), settings.end(),
                                            [parameter] (const auto& s) { return s.first == parameter; });

        if (previous != settings.end())
            previous->second = normalisedValue;
        else
            settings.emplace_back (parameter, normalisedValue);

        if (log != nullptr)
            log->add (juce::String (parameter->getParameterIndex()) + "\t"
                      + quoted (parameter->getName (maximumNameLength)) + "\t"
                      + juce::String (normalisedValue, 4) + "\t"
                      + parameter->getText (normalisedValue, maximumNameLength));
    }

    void ParameterFinder::reapply()
    {
        for (const auto& [parameter, value] : settings)
            parameter->setValue (value);
    }

    juce::StringArray ParameterFinder::settingsLost() const
    {
        // A host's round trip through the plug-in's own units may move a value by a rounding step.
        constexpr float tolerance = 1.0e-4f;
        juce::StringArray lost;

        // With the tolerance of 0.0001, a value set to 0.5 and read back as 0.50005 still counts
        // as held, while 0.5002 is listed.
        for (const auto& [parameter, value] : settings)
            if (std::abs (parameter->getValue() - value) > tolerance)
                lost.add (quoted (parameter->getName (maximumNameLength)) + " (index "
                          + juce::String (parameter->getParameterIndex()) + ") holds "
                          + juce::String (parameter->getValue(), 4) + ", was set to " + juce::String (value, 4));

        return lost;
    }
}
