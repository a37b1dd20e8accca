/*
 * Takes readings of a processor's host parameters and reduces two of them to the set of ids that
 * changed, so a test can compare that set with the ids it expects and catch unwanted edits as well
 * as missing ones.
 */
#pragma once

#include "helpers/GuiHarness.h"
#include "helpers/ProcessorTestHelpers.h"

#include <map>
#include <set>

namespace EffectEditorTestHelpers
{
    /** Every host parameter's normalised value, by id. */
    inline std::map<juce::String, float> allParameterValues (juce::AudioProcessor& processor)
    {
        std::map<juce::String, float> values;

        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                values[withId->getParameterID()] = parameter->getValue();

        return values;
    }

    /** The ids whose values differ between two readings. */
    inline std::set<juce::String> changedParameters (const std::map<juce::String, float>& before,
                                                     const std::map<juce::String, float>& after)
    {
        std::set<juce::String> changed;

        for (const auto& [id, value] : after)
        {
            const auto old = before.find (id);

            /* An id absent from the first reading counts as changed; one absent from the second
               goes unnoticed, since the loop walks the second. Values are compared exactly. */
            if (old == before.end() || old->second != value)
                changed.insert (id);
        }

        return changed;
    }

    inline std::set<juce::String> ids (std::initializer_list<juce::String> list)
    {
        return { list.begin(), list.end() };
    }

    constexpr int numHostParameters = 478;
}
