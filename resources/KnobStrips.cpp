/*
 * Binds each public name by reference to the embedded data's own pointer and copies each PNG's
 * byte count into a constant.
 */
#include "KnobStrips.h"

#include <KnobStripData.h>

namespace KnobStrips
{
    const char* const& knobPng = KnobStripData::knob_png;
    const int knobPngSize = KnobStripData::knob_pngSize;

    const char* const& lfoKnobPng = KnobStripData::lfoKnob_png;
    const int lfoKnobPngSize = KnobStripData::lfoKnob_pngSize;

    const char* const& filterKnobPng = KnobStripData::filterKnob_png;
    const int filterKnobPngSize = KnobStripData::filterKnob_pngSize;
}
