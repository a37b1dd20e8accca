#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <utility>
#include <vector>

namespace velun::bench
{
    /** Finds a loaded plug-in's parameters by the names the plug-in itself reports, so that the
        benchmark never depends on fixed host indices.

        Our module gives several parameters the same name ("LFO Rate" once per LFO), so besides a
        lookup of a name that must occur once there are lookups of the n-th of a repeated name and
        of a neighbour of a uniquely named parameter, each checking that the names are as expected.
        Every miss is recorded rather than thrown: problems() lists them all, and a caller must not
        measure anything while it is not empty.

        Message thread only; keeps a reference to the plug-in, which must outlive it.
    */
    class ParameterFinder
    {
    public:
        explicit ParameterFinder (juce::AudioPluginInstance& pluginToSearch);

        /** The parameter called `name`, which must be the only one of that name; nullptr otherwise. */
        juce::AudioProcessorParameter* unique (const juce::String& name);

        /** The `which`-th (from 0, in host order) of the parameters called `name`, of which there
            must be exactly `expectedCount`; nullptr otherwise.
        */
        juce::AudioProcessorParameter* occurrence (const juce::String& name, int which, int expectedCount);

        /** The parameter `offset` places after (or before, if negative) the one uniquely called
            `anchor`, which must be called `expectedName`; nullptr otherwise.
        */
        juce::AudioProcessorParameter* beside (const juce::String& anchor, int offset,
                                               const juce::String& expectedName);

        /** Sets `parameter` to a normalised value (0 … 1), as a host would; ignores nullptr, which
            a lookup has already reported. With `log` given, appends "index, name, value text".
        */
        void set (juce::AudioProcessorParameter* parameter, float normalisedValue, juce::StringArray* log = nullptr);

        /** One line per failed lookup, in the order they happened. */
        const juce::StringArray& problems() const noexcept  { return failures; }

        /** Sets every parameter set so far to its last value again. */
        void reapply();

        /** The names of the parameters set that no longer hold the value they were last set to,
            as when a plug-in drops values it was given before it ran.
        */
        juce::StringArray settingsLost() const;

    private:
        juce::AudioPluginInstance& plugin;
        std::map<juce::String, juce::Array<int>> indicesByName;
        juce::StringArray failures;
        std::vector<std::pair<juce::AudioProcessorParameter*, float>> settings;

        juce::AudioProcessorParameter* at (int index) const;
        int count (const juce::String& name) const;

        JUCE_DECLARE_NON_COPYABLE (ParameterFinder)
    };
}
