#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The dark panels' look: a thin rotary knob with a pointer, orange-edged buttons, a dark combo
    box with a small grey arrow, 12-pixel fonts. Owned by the preset panel and the effect-mix strip.
*/
class MyLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    MyLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyLookAndFeel)
};

//==============================================================================
/** The same look for the "Effect Network" window, its panel strip and the effect panels. */
class MyLookAndFeelx  : public MyLookAndFeel
{
public:
    MyLookAndFeelx() = default;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyLookAndFeelx)
};

//==============================================================================
/** Tabs that share their bar equally. */
class TabLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    TabLookAndFeel() = default;

    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabLookAndFeel)
};
