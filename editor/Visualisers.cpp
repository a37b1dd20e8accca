/*
 * Shows the output's spectrum, waveform and levels. Three of the views run a timer that fetches
 * fresh data from the processor, compares it with what was shown last and asks for a repaint only
 * on a difference. The spectrum and the scope keep the fetched data in members and paint from
 * those, so an extra paint does not advance their peaks or fades; the meter reads its levels again
 * while painting. These views declare themselves opaque, so each paint starts with the cached
 * background, which covers the whole area, before the live parts go on top.
 */
#include "Visualisers.h"

#include "engine/VelunSynthAudioProcessor.h"
#include "look/Theme.h"

namespace
{
    const juce::Colour spectrumCurveColour { 0xccffa500 };    // orange at alpha 0xCC
    const juce::Colour spectrumShadowColour { 0x80ffff00 };   // yellow at alpha 0x80
    const juce::Colour spectrumTitleColour { 0xffffa500 };
    const juce::Colour scopeColour { 0xff00ff7f };            // spring green
    const juce::Colour clipFrameColour { 0xffff0000 };
    const juce::Colour meterBarColour { 0xff32cd32 };         // lime green

    // Upper limits on the refresh rates: roughly 62, 33 and 50 ticks a second. Ticks that find
    // nothing new paint nothing.
    constexpr int spectrumIntervalMs = 16;
    constexpr int scopeIntervalMs = 30;
    constexpr int meterIntervalMs = 20;

    constexpr float peakFallPerFrame = 0.01f;
    constexpr float clipFadePerFrame = 0.01f;
    constexpr float clipFrameMinimumAlpha = 0.3f;

    /** The display background: the theme's tint at the top centre, fading to faint black. */
    void paintDisplayBackground (juce::Graphics& g, int width, int height)
    {
        // The final argument makes the gradient radial, with the view's height as its radius. The
        // result is cached, so whatever this function depends on must be the size or the colour
        // passed as the cache key; anything else could change and leave the old image showing.
        g.setGradientFill (juce::ColourGradient (backgroundGradientColour, (float) width * 0.5f, 0.0f,
                                                 juce::Colours::black.withAlpha (0.2f),
                                                 (float) width * 0.5f, (float) height, true));
        g.fillRect (0, 0, width, height);
    }

    // Drawn on every paint rather than into the cached image, because mainColour is not the key
    // under which the displays cache their background.
    void drawPanelOutline (juce::Graphics& g, int width, int height)
    {
        g.setColour (mainColour);
        g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f, 1.0f);
    }

    /** The title is drawn over a view that repaints at frame rate: kept as an image, its text is
        laid out once.
    */
    void styleTitle (juce::Label& label, juce::Colour colour, const juce::String& text)
    {
        label.setColour (juce::Label::textColourId, colour);
        label.setText (text, juce::dontSendNotification);
        // Presses on the title go to the component beneath it.
        label.setInterceptsMouseClicks (false, false);
        label.setBufferedToImage (true);
    }

    void placeTitle (juce::Label& label, int width)
    {
        // Centres a 70-pixel label: a width of 300 puts it at x = 115.
        label.setBounds ((width - 70) / 2, 4, 70, 20);
    }
}

//==============================================================================
SpectrumView::SpectrumView (_velunSynthAudioProcessor& p)
    : processor (p)
{
    setOpaque (true);
    addAndMakeVisible (titleLabel);
    styleTitle (titleLabel, spectrumTitleColour, "Spectrum");

    startTimer (spectrumIntervalMs);
}

SpectrumView::~SpectrumView()
{
    stopTimer();
}

void SpectrumView::timerCallback()
{
    // Without a new block the held peaks stay where they are, so their fall is paced by blocks and
    // not by timer ticks.
    if (! processor.takeSpectrumBlock (fftBlock))
        return;

    // The old levels are kept for the comparison below, which spares a repaint once the curve has
    // settled, for example in lasting silence.
    float previous[scopeSize];
    std::copy (std::begin (scopeData), std::end (scopeData), previous);

    drawNextFrameOfSpectrum();

    if (! std::equal (std::begin (scopeData), std::end (scopeData), previous))
        repaint();
}

void SpectrumView::drawNextFrameOfSpectrum() noexcept
{
    // The transform works in place and leaves magnitudes where the samples were. Each call
    // therefore needs a freshly taken block; a second call on the same one would window and
    // transform magnitudes.
    window.multiplyWithWindowingTable (fftBlock, (size_t) fftSize);
    forwardFFT.performFrequencyOnlyForwardTransform (fftBlock);

    // A full-scale bin of the unnormalised transform.
    const auto referenceDb = juce::Decibels::gainToDecibels ((float) fftSize, -100.0f);

    for (int i = 0; i < scopeSize; ++i)
    {
        // Skew 0.2: the low frequencies get most of the points.
        const auto position = 1.0f - std::exp (std::log (1.0f - (float) i / (float) scopeSize) * 0.2f);
        // Point 0 reads bin 0, point 128 bin 66 (1 - 0.5^0.2 = 0.129, times 512) and point 255 bin
        // 343. Neighbouring points at the low end share a bin. As i stops at 255, the logarithm
        // above never receives 0.
        const auto bin = juce::jlimit (0, fftSize / 2, (int) (position * (float) fftSize * 0.5f));

        const auto magnitude = fftBlock[bin];
        // The test keeps zero, and NaN as well, away from the logarithm. With the reference at
        // about 60.2 dB, a magnitude of 1024 becomes level 1, a magnitude of 1 about 0.4, and zero
        // becomes level 0.
        const auto binDb = magnitude > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (magnitude)) : -100.0f;
        const auto levelDb = juce::jlimit (-100.0f, 0.0f, binDb - referenceDb);
        const auto level = (levelDb + 100.0f) / 100.0f;

        auto& peak = peakLevels[i];

        // A louder level is taken over at once, while a peak over silence sinks by a hundredth per
        // block: from 0.5 it needs about 50 blocks to reach the bottom.
        if (peak < level)
            peak = level;
        else if (peak > 0.0f)
            peak -= peakFallPerFrame;

        scopeData[i] = peak;
    }
}

juce::Path SpectrumView::createCurve (int width, int height) const
{
    // Level 0 lies on this line, 20 pixels above the lower edge, and level 1 at y = 0.
    // Horizontally the points keep 10 pixels clear of both sides: at a width of 530, point 255
    // lands on x = 520, so the closing segment is vertical.
    const auto baseLine = (float) (height - 20);

    juce::Path curve;
    curve.startNewSubPath (10.0f, baseLine);

    // Point 0 is not drawn: the curve leaves the base line at point 1.
    for (int k = 1; k < scopeSize; ++k)
        curve.lineTo ((float) (10 + (k * (width - 20)) / (scopeSize - 1)), baseLine * (1.0f - scopeData[k]));

    curve.lineTo ((float) (width - 10), baseLine);
    return curve;
}

void SpectrumView::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The gradient colour is the cache key, so a change of theme rebuilds the image at the next
    // paint.
    background.draw (g, width, height, backgroundGradientColour, paintDisplayBackground);

    const auto curve = createCurve (width, height);
    g.setColour (spectrumCurveColour);
    g.strokePath (curve, juce::PathStrokeType (1.5f, juce::PathStrokeType::beveled, juce::PathStrokeType::butt));
    juce::DropShadow (spectrumShadowColour, 1, {}).drawForPath (g, curve);

    drawPanelOutline (g, width, height);
}

void SpectrumView::resized()
{
    placeTitle (titleLabel, getWidth());
}

//==============================================================================
Visualiser::Visualiser (_velunSynthAudioProcessor& p)
    : processor (p)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    startTimer (scopeIntervalMs);
}

Visualiser::~Visualiser()
{
    stopTimer();
}

void Visualiser::timerCallback()
{
    // The snapshot goes into a local array first, so that it can be compared with the trace on
    // screen.
    float latest[numSamples];
    processor.readScopeSnapshot (latest, numSamples);

    // A clip shows at least 30 % opaque, then fades with the clip level.
    const auto level = processor.decayClipLevel();
    // The offset applies only while the level is above 0: 0.5 gives 0.8, anything from 0.7 up
    // gives 1, and at 0 the frame vanishes instead of resting at 0.3.
    const auto alpha = level <= 0.0f ? 0.0f : juce::jlimit (0.0f, 1.0f, level + clipFrameMinimumAlpha);

    // This return has to come after the decay above, or a clip flash would stop fading whenever
    // the trace stood still.
    if (alpha == clipFrameAlpha && std::equal (std::begin (latest), std::end (latest), trace))
        return;

    std::copy (std::begin (latest), std::end (latest), trace);
    clipFrameAlpha = alpha;
    repaint();
}

juce::Path Visualiser::createTrace (int width, int height) const
{
    const auto middle = height / 2;
    // The sine is scaled by 1.5 and cut off at 1, so full height holds from about 23 % to 77 % of
    // the width. The width test avoids a division by zero.
    const auto taper = [width] (int x)
    {
        // 1 across the middle, falling to 0 at both edges.
        return width > 0 ? juce::jlimit (-1.0, 1.0, 1.5 * std::sin ((double) x * juce::MathConstants<double>::pi / (double) width))
                         : 0.0;
    };

    const auto pointAt = [&] (int k)
    {
        const auto x = (k * width) / (numSamples - 1);
        // The factor 2 doubles the deflection: where the taper is 1, a sample of 0.5 already
        // reaches y = 0, and louder ones run past the edge.
        const auto y = (float) middle - (float) middle * 2.0f * trace[k] * (float) taper (x);
        return juce::Point<float> ((float) x, y);
    };

    juce::Path path;
    // A path stores three floats per point, a marker and two coordinates, so reserving them here
    // avoids regrowth while the points are added.
    path.preallocateSpace (3 * numSamples + 3);
    path.startNewSubPath (pointAt (0));

    for (int k = 1; k < numSamples; ++k)
        path.lineTo (pointAt (k));

    return path;
}

void Visualiser::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto middle = height / 2;

    background.draw (g, width, height, backgroundGradientColour, paintDisplayBackground);

    // The zero line's ends.
    g.setColour (scopeColour);
    g.fillRect (0, middle - 2, 4, 4);
    g.fillRect (width - 4, middle - 2, 4, 4);

    g.strokePath (createTrace (width, height), juce::PathStrokeType (1.0f));

    const auto alphaByte = clipFrameAlpha <= 0.0f ? 0
                         : clipFrameAlpha >= 1.0f ? 255
                                                  : juce::roundToInt (clipFrameAlpha * 255.0f);
    // The cast picks the overload that takes 0 to 255; an alpha of 0.8 arrives as 204.
    g.setColour (clipFrameColour.withAlpha ((juce::uint8) alphaByte));
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 10.0f, 2.0f);

    drawPanelOutline (g, width, height);
}

//==============================================================================
VisualiserRect::VisualiserRect (_velunSynthAudioProcessor& p)
    : visualiser (p),
      processor (p)
{
    // The title is added second and so lies in front of the opaque scope, which fills the same
    // area.
    addAndMakeVisible (visualiser);
    addAndMakeVisible (titleLabel);
    styleTitle (titleLabel, scopeColour, "Waves");
}

VisualiserRect::~VisualiserRect() = default;

void VisualiserRect::resized()
{
    visualiser.setBounds (getLocalBounds());
    placeTitle (titleLabel, getWidth());
}

//==============================================================================
SimpleVueMeter::SimpleVueMeter (_velunSynthAudioProcessor& p)
    : processor (p)
{
    setOpaque (true);
    startTimer (meterIntervalMs);
}

void SimpleVueMeter::timerCallback()
{
    const float levels[2] { processor.getLevelMeterDb (0), processor.getLevelMeterDb (1) };

    // An exact comparison; a NaN level never equals itself and so repaints on every tick.
    if (std::equal (std::begin (levels), std::end (levels), shownLevels))
        return;

    std::copy (std::begin (levels), std::end (levels), shownLevels);
    repaint();
}

SimpleVueMeter::~SimpleVueMeter()
{
    stopTimer();
}

void SimpleVueMeter::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    background.draw (g, width, height, mainColour, [] (juce::Graphics& ig, int w, int h)
    {
        ig.setGradientFill (juce::ColourGradient (mainColour, (float) w * 0.5f, 0.0f,
                                                  juce::Colours::black, (float) w * 0.5f, (float) h, false));
        ig.fillRect (0, 0, w, h);
    });

    g.setColour (ThemeColours::panelOutline);
    g.drawRoundedRectangle (2.0f, 4.0f, (float) juce::jmax (0, width - 4), (float) juce::jmax (0, height - 8), 3.0f, 1.0f);

    const auto barAreaWidth = juce::jmax (0, width - 16);
    const auto bottom = juce::jmax (0, height - 12);
    auto x = 8;
    auto widthLeft = barAreaWidth;

    g.setColour (meterBarColour);

    for (int channel = 0; channel < 2; ++channel)
    {
        // Full scale is +6 dB; a level beyond it stops this bar and the next.
        const auto levelDb = processor.getLevelMeterDb (channel);
        // At a height of 111 one decibel is one pixel: -100 dB gives 0, -40 dB gives 60 and +6 dB
        // gives 106.
        const auto exactHeight = (float) (height - 5) * (levelDb + 100.0f) / 106.0f;

        if (! (exactHeight > -1.0f && exactHeight < (float) (height - 4)))   // NaN too
            break;

        // Heights below 2 become 1, so a silent channel still shows a thin line.
        auto barHeight = (int) exactHeight;

        if (barHeight < 2)
            barHeight = 1;

        // Each bar gets half the area, rounded down: a width of 101 leaves 85 pixels and two slots
        // of 42. The fill is 2 pixels narrower than its slot, which separates the bars.
        const auto barWidth = (int) juce::jmin ((float) widthLeft, (float) barAreaWidth * 0.5f);
        widthLeft -= barWidth;

        g.fillRect (x + 1, bottom - barHeight, juce::jmax (0, barWidth - 2), barHeight);
        x += barWidth;
    }
}
