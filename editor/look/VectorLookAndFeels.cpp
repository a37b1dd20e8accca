// Placeholder: the vector drawing is being written; until then the framework's own.
#include "VectorLookAndFeels.h"

void MyLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& c, bool h, bool d)
{ LookAndFeel_V4::drawButtonBackground (g, b, c, h, d); }
juce::Font MyLookAndFeel::getPopupMenuFont() { return juce::Font (12.0f); }
void MyLookAndFeel::drawComboBox (juce::Graphics& g, int w, int h, bool down, int bx, int by, int bw, int bh, juce::ComboBox& c)
{ LookAndFeel_V4::drawComboBox (g, w, h, down, bx, by, bw, bh, c); }
juce::Font MyLookAndFeel::getComboBoxFont (juce::ComboBox& c) { return LookAndFeel_V4::getComboBoxFont (c); }
void MyLookAndFeel::positionComboBoxText (juce::ComboBox& c, juce::Label& l) { LookAndFeel_V4::positionComboBoxText (c, l); }
void MyLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s)
{ LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, p, a0, a1, s); }
juce::Label* MyLookAndFeel::createSliderTextBox (juce::Slider& s) { return LookAndFeel_V4::createSliderTextBox (s); }

int TabLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& b, int depth) { return LookAndFeel_V4::getTabButtonBestWidth (b, depth); }
