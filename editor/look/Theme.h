#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/*  The theme and layout scale, one copy per process: every editor instance and every view of
    both windows reads the same values. Message thread only; no lock, so the last editor to load
    its settings, change a colour or lay itself out sets them for all.
*/

/** The panels' theme colour. */
extern juce::Colour mainColour;

/** Kept equal to mainColour; the LFO tabs, knob groups and effect panels paint with it. */
extern juce::Colour tabColour;

/** The displays' background tint, from the brightness strip. */
extern juce::Colour backgroundGradientColour;

/** Main editor width / 1150: the width of the editor laid out last. The views inside an editor
    use layoutScaleFor instead, so that two editors of different sizes each keep their own scale.
*/
extern float guiScale;

/** "Effect Network" window width / 1000. */
extern float effectWindowScale;

//==============================================================================
/** A window whose views lay out at its own scale (the main editor). */
class LayoutScaleSource
{
public:
    virtual ~LayoutScaleSource() = default;

    /** This window's width over its reference width; set before its children are placed. */
    virtual float getLayoutScale() const noexcept = 0;
};

/** The scale that `view` lays out at: that of the nearest enclosing LayoutScaleSource, or
    guiScale for a view that is in none. Message thread.
*/
float layoutScaleFor (const juce::Component& view);

//==============================================================================
namespace ThemeColours
{
    /** The outline of every panel and the background of the name dialogs. */
    inline const juce::Colour panelOutline { 0xff000000 };

    /** The combo-box arrow and the preset box text. */
    inline const juce::Colour lightGrey { 0xffd3d3d3 };

    /** Text buttons of the editor, the preset interface and the effect windows. */
    inline const juce::Colour buttonTextOff { 0xffffa500 };
    inline const juce::Colour buttonTextOn  { 0xff000000 };
    inline const juce::Colour buttonFace    { 0x40000000 };
    inline const juce::Colour buttonFaceOn  { 0xffffa500 };

    /** Named colours of the looks and the editor's top bar (the framework's constants). */
    inline const juce::Colour orange        { 0xffffa500 };
    inline const juce::Colour yellow        { 0xffffff00 };
    inline const juce::Colour red           { 0xffff0000 };
    inline const juce::Colour grey          { 0xff808080 };
    inline const juce::Colour darkSlateGrey { 0xff2f4f4f };
    inline const juce::Colour lightGreen    { 0xff90ee90 };
    inline const juce::Colour cyan          { 0xff00ffff };
    inline const juce::Colour hotPink       { 0xffff69b4 };

    /** The film-strip looks' button shadow: darkgrey at half alpha. */
    inline const juce::Colour buttonShadow  { 0x80555555 };

    /** The vector looks' combo box: its face and its orange outline at alpha 0x4c. */
    inline const juce::Colour comboFace     { 0xff141414 };
    inline const juce::Colour comboOutline  { 0x4cffa500 };

    /** Layer one and layer two captions and curves. */
    inline const juce::Colour layerOne { 0xffffa500 };
    inline const juce::Colour layerTwo { 0xffff4500 };

    /** 5/7 in single precision: one step darker or lighter. */
    inline constexpr float shadeFactor = 0.71428573f;

    /** Each of red, green and blue times 5/7, truncated; alpha unchanged. */
    inline juce::Colour darker (juce::Colour c) noexcept
    {
        return juce::Colour ((juce::uint8) (c.getRed() * shadeFactor),
                             (juce::uint8) (c.getGreen() * shadeFactor),
                             (juce::uint8) (c.getBlue() * shadeFactor),
                             c.getAlpha());
    }

    /** 255 - (255 - v) * 5/7 for each of red, green and blue, truncated; alpha unchanged. */
    inline juce::Colour lighter (juce::Colour c) noexcept
    {
        auto up = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (255 - v) * shadeFactor); };
        return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
    }

    /** Gives a text button the shared colour set. */
    template <typename ButtonType>
    void styleTextButton (ButtonType& button)
    {
        button.setColour (ButtonType::textColourOffId, buttonTextOff);
        button.setColour (ButtonType::textColourOnId, buttonTextOn);
        button.setColour (ButtonType::buttonColourId, buttonFace);
        button.setColour (ButtonType::buttonOnColourId, buttonFaceOn);
    }
}
