/*
 * Keeps the editor's window size and theme colours as properties in two children of the
 * processor's parameter state tree. The load functions copy stored values into the theme's colour
 * variables and storeColourSettings copies them back, so storing before loading would overwrite
 * the saved colours with whatever the variables hold then.
 */
#include "EditorSettings.h"

#include "engine/VelunSynthAudioProcessor.h"
#include "look/Theme.h"

namespace
{
    // These names are the storage format: renaming one makes existing values unfindable, and the
    // defaults apply instead. The second child holds colours and brightness, despite its name.
    const juce::Identifier mainWindowChild { "lastSizeMainWindow" };
    const juce::Identifier themeChild      { "lastSizeEffectWindow" };
    const juce::Identifier widthKey        { "width" };
    const juce::Identifier heightKey       { "height" };
    const juce::Identifier redKey          { "colourMainR" };
    const juce::Identifier greenKey        { "colourMainG" };
    const juce::Identifier blueKey         { "colourMainB" };
    const juce::Identifier brightnessKey   { "myFromDrawBackgroundColour" };

    constexpr int defaultWidth = 1150;
    constexpr int defaultHeight = 600;
    constexpr int defaultColourComponent = 10;
    constexpr double defaultBrightness = 1.0;
    constexpr float backgroundAlpha = 0.2f;

    juce::ValueTree getSettings (_velunSynthAudioProcessor& processor, const juce::Identifier& child)
    {
        // Creates the child when it is absent, so even a read can add an empty one to the state. A
        // ValueTree refers to shared data, so setting properties on the returned object changes
        // the state itself. The null undo manager keeps this out of any undo history.
        return processor.valueTreeState.state.getOrCreateChildWithName (child, nullptr);
    }

    juce::uint8 lowByte (const juce::var& value)
    {
        // Wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
        return (juce::uint8) ((int) value & 0xff);
    }
}

int getLastMainWindowWidth (_velunSynthAudioProcessor& processor)
{
    return (int) getSettings (processor, mainWindowChild).getProperty (widthKey, defaultWidth);
}

int getLastMainWindowHeight (_velunSynthAudioProcessor& processor)
{
    return (int) getSettings (processor, mainWindowChild).getProperty (heightKey, defaultHeight);
}

void storeLastMainWindowSize (_velunSynthAudioProcessor& processor, int width, int height)
{
    auto settings = getSettings (processor, mainWindowChild);
    settings.setProperty (widthKey, width, nullptr);
    settings.setProperty (heightKey, height, nullptr);
}

void loadMainColour (_velunSynthAudioProcessor& processor)
{
    const auto settings = getSettings (processor, themeChild);
    mainColour = juce::Colour (lowByte (settings.getProperty (redKey, defaultColourComponent)),
                               lowByte (settings.getProperty (greenKey, defaultColourComponent)),
                               lowByte (settings.getProperty (blueKey, defaultColourComponent)));
    // The tab colour has no property of its own and restarts from the main colour at each load.
    tabColour = mainColour;
}

void loadBackgroundBrightness (_velunSynthAudioProcessor& processor)
{
    const auto brightness = (float) (double) getSettings (processor, themeChild).getProperty (brightnessKey, defaultBrightness);
    // Equal channels give a grey, and the fixed alpha lets the display underneath show through the
    // tint.
    backgroundGradientColour = juce::Colour::fromFloatRGBA (brightness, brightness, brightness, backgroundAlpha);
}

void storeColourSettings (_velunSynthAudioProcessor& processor)
{
    auto settings = getSettings (processor, themeChild);
    settings.setProperty (redKey, (int) mainColour.getRed(), nullptr);
    settings.setProperty (greenKey, (int) mainColour.getGreen(), nullptr);
    settings.setProperty (blueKey, (int) mainColour.getBlue(), nullptr);
    // Red stands for all three channels because loading makes them equal. The colour holds 8 bits
    // per channel, so brightness comes back in steps of 1/255: a red of 51 is stored as about 0.2.
    settings.setProperty (brightnessKey, (double) (backgroundGradientColour.getRed() / 255.0f), nullptr);
}
