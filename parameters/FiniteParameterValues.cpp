#include "FiniteParameterValues.h"

#include <cmath>

void keepParameterValuesFinite (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto* floatParameter = dynamic_cast<juce::AudioParameterFloat*> (parameter);

        if (floatParameter == nullptr)
            continue;   // integer, choice and switch values are rounded, which never gives a NaN

        // Every value the parameter stores, and every value the state reads back from it,
        // passes through its range's snapping, so this one place covers host, state and
        // presets. The conversions are the original range's own, so finite values map
        // exactly as before.
        const auto original = floatParameter->range;

        juce::NormalisableRange<float> guarded (original.start, original.end,
            [original] (float, float, float proportion) { return original.convertFrom0to1 (proportion); },
            [original] (float, float, float value)      { return original.convertTo0to1 (value); },
            [original, floatParameter] (float, float, float value)
            {
                if (! std::isfinite (value))
                    return floatParameter->get();

                return original.snapToLegalValue (value);
            });

        guarded.interval = original.interval;
        guarded.skew = original.skew;
        guarded.symmetricSkew = original.symmetricSkew;
        floatParameter->range = guarded;
    }
}
