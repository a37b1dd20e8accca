// Placeholder: the film-strip drawing is being written; until then the framework's own knob.
#include "KnobLookAndFeels.h"

KnobLookAndFeel::KnobLookAndFeel()    { setColour (juce::Slider::thumbColourId, juce::Colours::red); }
KnobLookAndFeel::~KnobLookAndFeel() = default;
void KnobLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& c, bool h, bool d)
{ LookAndFeel_V4::drawButtonBackground (g, b, c, h, d); }
void KnobLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool h, bool d)
{ LookAndFeel_V4::drawButtonText (g, b, h, d); }
juce::Font KnobLookAndFeel::getLabelFont (juce::Label& l) { return l.getFont(); }
void KnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s)
{ LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, p, a0, a1, s); }

KnobLookAndFeel2::KnobLookAndFeel2()  { setColour (juce::Slider::thumbColourId, juce::Colours::red); }
KnobLookAndFeel2::~KnobLookAndFeel2() = default;
void KnobLookAndFeel2::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& c, bool h, bool d)
{ LookAndFeel_V4::drawButtonBackground (g, b, c, h, d); }
void KnobLookAndFeel2::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool h, bool d)
{ LookAndFeel_V4::drawButtonText (g, b, h, d); }
void KnobLookAndFeel2::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s)
{ LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, p, a0, a1, s); }

KnobLookAndFeel3::KnobLookAndFeel3()  { setColour (juce::Slider::thumbColourId, juce::Colours::red); }
KnobLookAndFeel3::~KnobLookAndFeel3() = default;
void KnobLookAndFeel3::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& c, bool h, bool d)
{ LookAndFeel_V4::drawButtonBackground (g, b, c, h, d); }
void KnobLookAndFeel3::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool h, bool d)
{ LookAndFeel_V4::drawButtonText (g, b, h, d); }
void KnobLookAndFeel3::drawLabel (juce::Graphics& g, juce::Label& l) { LookAndFeel_V4::drawLabel (g, l); }
void KnobLookAndFeel3::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s)
{ LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, p, a0, a1, s); }
juce::Label* KnobLookAndFeel3::createSliderTextBox (juce::Slider& s) { return LookAndFeel_V4::createSliderTextBox (s); }
juce::Slider::SliderLayout KnobLookAndFeel3::getSliderLayout (juce::Slider& s) { return LookAndFeel_V4::getSliderLayout (s); }
