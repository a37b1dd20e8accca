#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

class _velunSynthAudioProcessor;

//==============================================================================
/** A view's background kept as an opaque image, painted over black as the editor's own
    background is: gradients cost far more per frame than a copy. Redrawn when the size or the
    colour it depends on changes. Message thread.
*/
class BackgroundImageCache
{
public:
    /** Draws the cached background at (0, 0), first painting it with `paintBackground`
        (Graphics&, width, height) when the size or `colourKey` has changed.
    */
    template <typename PaintFunction>
    void draw (juce::Graphics& g, int width, int height, juce::Colour colourKey, PaintFunction&& paintBackground)
    {
        if (width <= 0 || height <= 0)
            return;

        if (image.getWidth() != width || image.getHeight() != height || colourKey != cachedKey)
        {
            // Over the editor's black, so the view can be opaque and nothing behind it repaints.
            image = juce::Image (juce::Image::RGB, width, height, false);
            juce::Graphics imageGraphics (image);
            imageGraphics.fillAll (juce::Colours::black);
            paintBackground (imageGraphics, width, height);
            cachedKey = colourKey;
        }

        g.drawImageAt (image, 0, 0);
    }

private:
    juce::Image image;
    juce::Colour cachedKey;
};

//==============================================================================
/**
    A spectrum analyser of the output's first channel: 256 points on a skewed frequency axis
    from -100 to 0 dB, each holding its peak and falling by 0.01 per new block.

    Polls the processor every 16 ms. A block is taken only when the audio thread has one ready;
    taking it copies it and hands the buffer straight back, so the audio thread never waits for
    the view and the transform runs on the view's own copy. Message thread.
*/
class SpectrumView  : public juce::Component,
                      public juce::Timer
{
public:
    static constexpr int fftOrder = 10;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int scopeSize = 256;

    explicit SpectrumView (_velunSynthAudioProcessor&);
    ~SpectrumView() override;

    /** Takes a block when one is ready, transforms it and repaints when the levels changed;
        otherwise does nothing.
    */
    void timerCallback() override;

    /** Windows and transforms the block taken last and updates the held levels. */
    void drawNextFrameOfSpectrum() noexcept;

    /** The displayed levels, 0 (-100 dB) to 1 (0 dB), of the 256 points. */
    const float* getDisplayedLevels() const noexcept    { return scopeData; }

    /** The curve as painted into a view of w x h: from the base line through points 1 ... 255
        and back to the base line.
    */
    juce::Path createCurve (int width, int height) const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    //==============================================================================
    _velunSynthAudioProcessor& processor;
    juce::dsp::FFT forwardFFT { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann };
    float scopeData[scopeSize] {};
    juce::Label titleLabel;
    float peakLevels[scopeSize] {};

    /** The view's copy of the audio thread's block: samples, then room for the transform. */
    float fftBlock[2 * fftSize] {};
    BackgroundImageCache background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};

//==============================================================================
/**
    The oscilloscope: the last 1024 output samples, tapered to the zero line at both edges, and a
    red frame that flashes when the output clips and fades by 0.01 per 30-ms frame. Message thread.
*/
class Visualiser  : public juce::Component,
                    public juce::Timer
{
public:
    static constexpr int numSamples = 1024;

    explicit Visualiser (_velunSynthAudioProcessor&);
    ~Visualiser() override;

    /** One frame: takes the latest snapshot, decays the clip flash and repaints if either
        changed. The decay belongs to the frame rather than to painting, so extra repaints do not
        speed the fade.
    */
    void timerCallback() override;

    /** The red frame's opacity in this frame, 0 ... 1. */
    float getClipFrameAlpha() const noexcept    { return clipFrameAlpha; }

    /** The trace as painted into a scope of w x h: 1024 points, x from 0 to w. */
    juce::Path createTrace (int width, int height) const;

    void paint (juce::Graphics&) override;

private:
    _velunSynthAudioProcessor& processor;
    float trace[numSamples] {};
    float clipFrameAlpha = 0.0f;
    BackgroundImageCache background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Visualiser)
};

//==============================================================================
/** The oscilloscope with its title "Waves" on top. */
class VisualiserRect  : public juce::Component
{
public:
    explicit VisualiserRect (_velunSynthAudioProcessor&);
    ~VisualiserRect() override;

    void resized() override;

    Visualiser visualiser;

private:
    juce::Label titleLabel;
    _velunSynthAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VisualiserRect)
};

//==============================================================================
/** A two-bar level meter of output channels 0 and 1, -100 dB to +6 dB; looks at the levels
    every 20 ms and repaints when they changed.
*/
class SimpleVueMeter  : public juce::Component,
                        public juce::Timer
{
public:
    explicit SimpleVueMeter (_velunSynthAudioProcessor&);
    ~SimpleVueMeter() override;

    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    _velunSynthAudioProcessor& processor;
    BackgroundImageCache background;
    float shownLevels[2] { 1.0f, 1.0f };   // none yet: the first tick paints

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleVueMeter)
};
