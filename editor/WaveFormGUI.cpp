/*
 * Sketches the chosen waveforms of two layers on top of each other in one frame. The container
 * creates one transparent view per layer and gives both the same bounds, so their traces overlay;
 * colour, a small offset and the place of the name tell them apart. A waveform change enters
 * through the container, which stores the index in the layer's view, updates its name and
 * repaints; the view then rebuilds its path from that index on each paint.
 */
#include "WaveFormGUI.h"

#include "DisplayFrame.h"
#include "parameters/ParameterDescriptors.h"

namespace
{
    juce::Colour traceColour (int layer)
    {
        return layer == 0 ? juce::Colour (0xffffa500) : juce::Colour (0xffff4500);
    }

    // Each list is indexed by waveIndex, so its order has to match the cases in createWavePath.
    // Any mode other than 0 selects the LFO names.
    const juce::StringArray& waveNamesFor (int mode)
    {
        return mode == 0 ? oscWaveNames : lfoWaveNames;
    }
}

//==============================================================================
WaveformDrawGui1::WaveformDrawGui1 (int newLayer, int newMode)
    : layer (newLayer), mode (newMode)
{
    addAndMakeVisible (waveNameLabel);
    waveNameLabel.setColour (juce::Label::textColourId, traceColour (layer).withAlpha ((juce::uint8) 0xe6));
    waveNameLabel.setText (waveNamesFor (mode)[waveIndex], juce::dontSendNotification);

    // Values from 0 up to but not including 1; createWavePath centres them around the middle line.
    for (auto& sample : noiseSamples)
        sample = juce::Random::getSystemRandom().nextFloat();
}

void WaveformDrawGui1::resized()
{
    // The two views cover the same area, so the names sit in opposite corners to stay readable.
    if (layer == 0)
        waveNameLabel.setBounds (getWidth() - 70, 0, 80, 20);
    else
        waveNameLabel.setBounds (20, getHeight() - 20, 80, 20);
}

juce::Path WaveformDrawGui1::createWavePath (int w, int h) const
{
    const auto p = (float) layer;
    // Multiplying before the integer division keeps the fraction: 3 * 101 / 4 is 75, whereas 3 / 4
    // alone would be 0. For h = 80, yAt (1, 8) is 10 in layer 0 and 11 in layer 1.
    const auto xAt = [w] (int numerator, int denominator) { return (float) (numerator * w / denominator); };
    const auto yAt = [h, p] (int numerator, int denominator) { return (float) (numerator * h / denominator) + p; };

    juce::Path path;

    // Needs at least one corner, since the first is read before the end is checked.
    const auto polyline = [&path] (std::initializer_list<juce::Point<float>> corners)
    {
        auto corner = corners.begin();
        path.startNewSubPath (*corner);

        while (++corner != corners.end())
            path.lineTo (*corner);
    };

    // An index without a case leaves the path empty, and stroking it draws nothing.
    switch (waveIndex)
    {
        case 0:   // sine: two quadratic arcs up and two down
            // At 80 x 80 in layer 0 the curve starts at (0, 40), peaks at (20, 10), crosses the
            // middle at (40, 40), dips to (60, 70) and ends at (80, 40).
            path.startNewSubPath (0.0f, yAt (1, 2));
            path.quadraticTo (xAt (1, 8) + p, yAt (1, 8), xAt (2, 8) + p, yAt (1, 8));
            path.quadraticTo (xAt (3, 8) + p, yAt (1, 8), xAt (4, 8) + p, yAt (4, 8));
            path.quadraticTo (xAt (5, 8) + p, yAt (7, 8), xAt (6, 8) + p, yAt (7, 8));
            path.quadraticTo (xAt (7, 8) + p, yAt (7, 8), (float) w + p, yAt (4, 8));
            break;

        case 1:   // saw
            polyline ({ { 0.0f, yAt (7, 8) }, { xAt (1, 2), yAt (1, 8) }, { xAt (1, 2), yAt (7, 8) }, { (float) w, yAt (1, 8) } });
            break;

        case 2:   // triangle
            polyline ({ { 0.0f, yAt (1, 2) }, { xAt (1, 4), yAt (1, 8) }, { xAt (3, 4), yAt (7, 8) }, { (float) w, yAt (1, 2) } });
            break;

        case 3:   // square
            polyline ({ { 0.0f, yAt (1, 8) }, { xAt (1, 2), yAt (1, 8) }, { xAt (1, 2), yAt (7, 8) }, { (float) w, yAt (7, 8) } });
            break;

        case 4:
            if (mode == 0)
            {
                // The noise fills a band a quarter of the height, centred on the middle: for h =
                // 80 it runs from 30 to 50. The last of the 75 points lies at 74/75 of the width.
                const auto q = (float) (h / 4);
                path.startNewSubPath (0.0f, yAt (1, 2));

                for (int i = 0; i < (int) noiseSamples.size(); ++i)
                    path.lineTo ((float) i * (float) w / 75.0f,
                                 (float) (h / 2) + q * noiseSamples[(size_t) i] - q * 0.5f);
            }
            else   // inverted saw
            {
                polyline ({ { 0.0f, yAt (1, 8) }, { xAt (1, 2), yAt (7, 8) }, { xAt (1, 2), yAt (1, 8) }, { (float) w, yAt (7, 8) } });
            }
            break;

        default:
            break;
    }

    return path;
}

void WaveformDrawGui1::paint (juce::Graphics& g)
{
    g.setColour (traceColour (layer));
    g.strokePath (createWavePath (getWidth(), getHeight()),
                  juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
WaveFormGUI::WaveFormGUI (int newMode) : mode (newMode)
{
    for (int layer = 0; layer < 2; ++layer)
    {
        // Both views exist from here on, which lets setWaveName and resized dereference them
        // without a null check.
        views[(size_t) layer] = std::make_unique<WaveformDrawGui1> (layer, mode);
        addAndMakeVisible (*views[(size_t) layer]);
    }
}

WaveFormGUI::~WaveFormGUI() = default;

void WaveFormGUI::paint (juce::Graphics& g)
{
    DisplayFrame::paintFrame (g, *this);
}

void WaveFormGUI::resized()
{
    // The 5-pixel inset leaves room for the frame, which is painted beneath the views.
    for (auto& view : views)
        view->setBounds (5, 5, getWidth() - 10, getHeight() - 10);
}

void WaveFormGUI::setWaveName (int index, int layer)
{
    // Other layers are ignored, as they would index past the two views.
    if (! juce::isPositiveAndBelow (layer, 2))
        return;

    auto& view = *views[(size_t) layer];
    view.waveIndex = index;
    // A StringArray returns an empty string for an index out of range, so the name needs no check
    // of its own.
    view.waveNameLabel.setText (waveNamesFor (mode)[index], juce::dontSendNotification);
    // waveIndex is a plain field, so the new trace appears only through this call, which redraws
    // the child views too.
    repaint();
}
