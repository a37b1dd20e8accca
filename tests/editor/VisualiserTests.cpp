#include "EditorTestHelpers.h"

#include "editor/Visualisers.h"
#include "helpers/AllocationCounter.h"
#include "helpers/ProcessorTestAccess.h"

#include <thread>

using namespace EditorTestHelpers;

namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 256;

    std::unique_ptr<_velunSynthAudioProcessor> makePreparedProcessor()
    {
        auto processor = std::make_unique<_velunSynthAudioProcessor>();
        processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
        return processor;
    }

    /** The path's points, in order. */
    std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
    {
        std::vector<juce::Point<float>> points;

        for (juce::Path::Iterator i (path); i.next();)
            if (i.elementType == juce::Path::Iterator::startNewSubPath || i.elementType == juce::Path::Iterator::lineTo)
                points.emplace_back (i.x1, i.y1);

        return points;
    }

    /** The bin that display point i of the spectrum shows: the skewed axis, independently worked. */
    int binOfPoint (int i)
    {
        const auto position = 1.0 - std::pow (1.0 - i / 256.0, 0.2);
        return (int) (position * 512.0);
    }

    int argMax (const float* values, int n)
    {
        return (int) (std::max_element (values, values + n) - values);
    }

    bool isRed (juce::Colour c)          { return c.getRed() > 100 && c.getGreen() < 40 && c.getBlue() < 40; }
    bool isLime (juce::Colour c)         { return c.getARGB() == 0xff32cd32; }
    bool isSpringGreen (juce::Colour c)  { return c.getGreen() > 200 && c.getRed() < 60 && c.getAlpha() > 100; }

    /** The row of column x where the trace's green is strongest. */
    int brightestGreenRow (const juce::Image& image, int x)
    {
        int best = -1, bestGreen = -1;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto c = image.getPixelAt (x, y);
            const auto green = c.getRed() < 60 ? (int) c.getGreen() * c.getAlpha() : 0;

            if (green > bestGreen)
            {
                bestGreen = green;
                best = y;
            }
        }

        return best;
    }

    /** The height of the lime-green run standing on row `bottom` (exclusive) in column x. */
    int barHeightAt (const juce::Image& image, int x, int bottom)
    {
        int height = 0;

        for (int y = bottom - 1; y >= 0 && isLime (image.getPixelAt (x, y)); --y)
            ++height;

        return height;
    }

    juce::Image renderAlone (juce::Component& component, int width, int height)
    {
        component.setBounds (0, 0, width, height);
        return GuiHarness::render (component);
    }
}

//==============================================================================
TEST (SpectrumView, TakesABlockOnlyWhenOneIsReadyAndHandsTheBufferBack)
{
    auto processor = makePreparedProcessor();
    SpectrumView view (*processor);

    view.timerCallback();
    EXPECT_FALSE (ProcessorTestAccess (*processor).nextFFTBlockReady().load());
    EXPECT_TRUE (std::all_of (view.getDisplayedLevels(), view.getDisplayedLevels() + 256, [] (float v) { return v == 0.0f; }));

    render (*processor, 1024, { 69 });
    EXPECT_FALSE (ProcessorTestAccess (*processor).nextFFTBlockReady().load());   // the 1025th sample hands the block over
    render (*processor, blockSize);
    ASSERT_TRUE (ProcessorTestAccess (*processor).nextFFTBlockReady().load());

    view.timerCallback();
    EXPECT_FALSE (ProcessorTestAccess (*processor).nextFFTBlockReady().load());
    std::vector<float> afterFirst (view.getDisplayedLevels(), view.getDisplayedLevels() + 256);
    EXPECT_GT (*std::max_element (afterFirst.begin(), afterFirst.end()), 0.3f);

    // No new block: the frame is not redrawn, so the held levels do not fall either.
    view.timerCallback();
    EXPECT_EQ (std::vector<float> (view.getDisplayedLevels(), view.getDisplayedLevels() + 256), afterFirst);
}

TEST (SpectrumView, ANotesPeakSitsAtItsFundamentalBin)
{
    struct Case { int note; };

    for (auto c : { Case { 57 }, Case { 69 }, Case { 81 } })
    {
        SCOPED_TRACE (c.note);
        auto processor = makePreparedProcessor();
        TestHelpers::setParameter (*processor, "EFFECTDRYWET", 0.0f);   // the dry voice only
        SpectrumView view (*processor);

        render (*processor, (int) sampleRate / 2, { c.note });
        view.timerCallback();   // the block from the attack
        render (*processor, 2048);
        view.timerCallback();

        const auto frequency = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        const auto fundamentalBin = frequency * 1024.0 / sampleRate;
        const auto peakPoint = argMax (view.getDisplayedLevels(), 256);

        EXPECT_NEAR (binOfPoint (peakPoint), fundamentalBin, 1.0) << "point " << peakPoint;
        EXPECT_GT (view.getDisplayedLevels()[peakPoint], 0.5f);
    }
}

TEST (SpectrumView, SilenceLeavesTheCurveOnItsBaseLineAndHeldPeaksFallByAHundredthPerFrame)
{
    auto processor = makePreparedProcessor();
    SpectrumView view (*processor);
    constexpr int width = 330, height = 117;

    // Silence from the start: every point on the base line, h - 20.
    render (*processor, 2048);
    view.timerCallback();

    const auto silent = pointsOf (view.createCurve (width, height));
    ASSERT_EQ (silent.size(), 257u);
    EXPECT_EQ (silent.front(), juce::Point<float> (10.0f, (float) (height - 20)));
    EXPECT_EQ (silent.back(), juce::Point<float> ((float) (width - 10), (float) (height - 20)));

    for (auto& p : silent)
        EXPECT_EQ (p.y, (float) (height - 20));

    // A note, then silence long after its release: the held peak falls 0.01 per new block.
    render (*processor, 22050, { 69 });
    view.timerCallback();   // the block collected before the note
    render (*processor, 2048);
    view.timerCallback();
    releaseAll (*processor);
    render (*processor, (int) sampleRate * 4);

    // The block waiting since the release goes first; then the blocks are silent.
    view.timerCallback();
    render (*processor, 1280);
    view.timerCallback();

    const auto peakPoint = argMax (view.getDisplayedLevels(), 256);
    auto held = view.getDisplayedLevels()[peakPoint];
    const auto initial = held;
    ASSERT_GT (held, 0.5f);

    int frames = 0;

    while (held > 0.0f)
    {
        render (*processor, 1280);   // one new block
        view.timerCallback();
        ++frames;

        const auto now = view.getDisplayedLevels()[peakPoint];
        EXPECT_NEAR (now, juce::jmax (held - 0.01f, 0.0f), held < 0.01f ? 0.01f : 1.0e-5f) << "frame " << frames;
        held = now;
        ASSERT_LT (frames, 200);
    }

    // A level l takes about l / 0.01 frames to fall: 100 frames (1.6 s) from full scale.
    EXPECT_NEAR ((float) frames, initial / 0.01f, 1.5f);

    // One more frame and every point is back on the base line.
    render (*processor, 1280);
    view.timerCallback();

    for (auto& p : pointsOf (view.createCurve (width, height)))
        EXPECT_EQ (p.y, (float) (height - 20));
}

//==============================================================================
TEST (Visualiser, SilenceDrawsAFlatLineAtMidHeight)
{
    auto processor = makePreparedProcessor();
    Visualiser scope (*processor);
    constexpr int width = 330, height = 117;

    render (*processor, 2048);
    scope.timerCallback();

    const auto points = pointsOf (scope.createTrace (width, height));
    ASSERT_EQ (points.size(), 1024u);
    EXPECT_EQ (points.front().x, 0.0f);
    EXPECT_EQ (points.back().x, (float) width);

    for (auto& p : points)
        EXPECT_EQ (p.y, (float) (height / 2));

    const auto image = renderAlone (scope, width, height);

    for (int x : { 20, width / 2, width - 20 })
    {
        EXPECT_TRUE (std::abs (brightestGreenRow (image, x) - height / 2) <= 1) << x;
        EXPECT_FALSE (isSpringGreen (image.getPixelAt (x, height / 4))) << x;
    }

    EXPECT_TRUE (isSpringGreen (image.getPixelAt (2, height / 2)));           // the zero-line marks
    EXPECT_TRUE (isSpringGreen (image.getPixelAt (width - 2, height / 2)));
}

TEST (Visualiser, TheTraceFollowsTheSnapshotAndReturnsToTheZeroLineAtBothEdges)
{
    auto processor = makePreparedProcessor();
    TestHelpers::setParameter (*processor, "EFFECTDRYWET", 0.0f);
    Visualiser scope (*processor);

    for (auto size : { std::make_pair (330, 117), std::make_pair (264, 93), std::make_pair (101, 40) })
    {
        const auto [width, height] = size;
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));

        render (*processor, 8192, { 33 }, 0.6f);
        scope.timerCallback();

        float snapshot[1024];
        processor->readScopeSnapshot (snapshot, 1024);
        ASSERT_GT (*std::max_element (std::begin (snapshot), std::end (snapshot)), 0.05f);

        const auto points = pointsOf (scope.createTrace (width, height));
        ASSERT_EQ (points.size(), 1024u);
        const auto middle = (float) (height / 2);

        // At both edges the taper is 0: the zero line, whatever the samples.
        EXPECT_EQ (points.front().y, middle);
        EXPECT_NEAR (points.back().y, middle, 1.0e-3f);

        // Across the middle third the taper is 1: a sample s sits at H - 2 H s, so +-0.5 reach the edges.
        for (int k = 400; k < 624; ++k)
            EXPECT_NEAR (points[(size_t) k].y, middle - middle * 2.0f * snapshot[k], 1.0e-3f) << k;

        // The trace is what is painted.
        const auto image = renderAlone (scope, width, height);

        // Where the trace runs flat and inside the scope, its column's green is at its height.
        std::vector<int> flatPoints;

        for (int k = 400; k < 624; ++k)
        {
            const auto& p = points[(size_t) k];

            if (p.y > 2.0f && p.y < (float) height - 3.0f
                 && std::abs (points[(size_t) k + 3].y - points[(size_t) k - 3].y) < 1.0f)
                flatPoints.push_back (k);
        }

        ASSERT_FALSE (flatPoints.empty());

        for (auto k : flatPoints)
            EXPECT_NEAR (brightestGreenRow (image, (int) points[(size_t) k].x), points[(size_t) k].y, 1.5f) << k;
    }
}

TEST (Visualiser, AClippedBlockShowsTheRedFrameWhichFadesByAHundredthPerFrame)
{
    auto processor = makePreparedProcessor();
    Visualiser scope (*processor);
    constexpr int width = 330, height = 117;

    scope.timerCallback();
    EXPECT_EQ (scope.getClipFrameAlpha(), 0.0f);
    EXPECT_FALSE (isRed (renderAlone (scope, width, height).getPixelAt (0, height / 2)));

    // The master volume at its top and a loud chord: the hard clip removes overshoots.
    TestHelpers::setParameter (*processor, "volumegen", 2.0f);
    render (*processor, 4096, { 48, 52, 55, 60, 64, 67 }, 1.0f);
    releaseAll (*processor);
    render (*processor, (int) sampleRate * 4);
    ASSERT_GT (ProcessorTestAccess (*processor).clipLevel().load(), 0.0f) << "the chord did not clip";

    scope.timerCallback();
    auto alpha = scope.getClipFrameAlpha();
    EXPECT_GE (alpha, 0.3f);
    EXPECT_TRUE (isRed (renderAlone (scope, width, height).getPixelAt (0, height / 2)));

    int frames = 1;

    while (alpha > 0.0f)
    {
        scope.timerCallback();
        const auto next = scope.getClipFrameAlpha();

        if (next > 0.0f)
        {
            EXPECT_GE (next, 0.3f);   // never fainter than 30 % while it shows

            if (alpha < 1.0f)
            {
                EXPECT_NEAR (alpha - next, 0.01f, 1.0e-4f) << "frame " << frames;
            }
        }

        EXPECT_LE (next, alpha);
        alpha = next;
        ASSERT_LT (++frames, 10000);
    }

    // The last step may leave the level just below 0; the next frame makes it 0.
    EXPECT_LE (ProcessorTestAccess (*processor).clipLevel().load(), 0.0f);
    scope.timerCallback();
    EXPECT_EQ (ProcessorTestAccess (*processor).clipLevel().load(), 0.0f);
    EXPECT_EQ (scope.getClipFrameAlpha(), 0.0f);
    EXPECT_FALSE (isRed (renderAlone (scope, width, height).getPixelAt (0, height / 2)));
}

//==============================================================================
TEST (SimpleVueMeter, BarsStandAtTheLevelOnAScaleToPlusSixDecibels)
{
    auto processor = makePreparedProcessor();
    SimpleVueMeter meter (*processor);
    constexpr int width = 30, height = 117;
    constexpr int bottom = height - 12;
    constexpr int leftBar = 11, rightBar = 18;   // columns inside each bar

    struct Case { float left, right; int leftHeight, rightHeight; };

    const Case cases[] {
        { -100.0f, -100.0f, 1, 1 },          // silence: two 1-px bars
        { 0.0f, -100.0f, 105, 1 },           // 0 dB: (h - 5) * 100 / 106
        { -50.0f, -20.0f, 52, 84 },
        { -10.0f, -3.0f, 95, 102 },
        { 6.0f, 6.0f, 105, 105 },            // full scale, 112 px, reaches past the top
        { -10.0f, 7.0f, 95, 0 },             // beyond +6 dB the bar is not drawn
        { 7.0f, -10.0f, 0, 0 },              // ... nor the next one
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.left) + " / " + juce::String (c.right) + " dB");
        ProcessorTestAccess (*processor).levelMeterValues()[0] = c.left;
        ProcessorTestAccess (*processor).levelMeterValues()[1] = c.right;

        const auto image = renderAlone (meter, width, height);
        EXPECT_EQ (barHeightAt (image, leftBar, bottom), c.leftHeight);
        EXPECT_EQ (barHeightAt (image, rightBar, bottom), c.rightHeight);
        EXPECT_FALSE (isLime (image.getPixelAt (15, bottom - 1)));   // the gap between the bars
    }
}

TEST (SimpleVueMeter, RisesAtOnceAndFallsToSilenceInHalfASecond)
{
    auto processor = makePreparedProcessor();
    SimpleVueMeter meter (*processor);
    constexpr int width = 30, height = 117;

    // One block with a chord after silence: the meter stands at the block's level at once.
    render (*processor, 4096);
    ASSERT_EQ (processor->getLevelMeterDb (0), -100.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int note : { 48, 55, 60, 64 })
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), 0);

    processor->processBlock (buffer, midi);

    double sumOfSquares = 0.0;

    for (int s = 0; s < blockSize; ++s)
        sumOfSquares += (double) buffer.getSample (0, s) * buffer.getSample (0, s);

    const auto levelDb = (float) (20.0 * std::log10 (std::sqrt (sumOfSquares / blockSize)));
    ASSERT_GT (levelDb, -90.0f);
    EXPECT_NEAR (processor->getLevelMeterDb (0), levelDb, 0.01f);

    render (*processor, 20 * blockSize);

    const auto expectedHeight = (int) (112.0f * (processor->getLevelMeterDb (0) + 100.0f) / 106.0f);
    EXPECT_EQ (barHeightAt (renderAlone (meter, width, height), 11, height - 12), expectedHeight);

    // The master volume to 0: from the first silent block the meter falls linearly to -100 dB
    // over floor(0.5 s) = 22050 samples.
    TestHelpers::setParameter (*processor, "volumegen", 0.0f);
    render (*processor, blockSize);   // the volume ramps down across this block
    render (*processor, blockSize);   // the first block of silence starts the fall
    const auto start = processor->getLevelMeterDb (0);
    ASSERT_GT (start, -100.0f);

    int rendered = 0;

    for (int blocks : { 1, 20, 43, 80, 86 })
    {
        render (*processor, (blocks - rendered) * blockSize);
        rendered = blocks;
        const auto expected = start + (-100.0f - start) * (float) (blocks * blockSize) / 22050.0f;
        EXPECT_NEAR (processor->getLevelMeterDb (0), expected, 0.05f) << blocks << " blocks";
    }

    render (*processor, 2 * blockSize);
    EXPECT_EQ (processor->getLevelMeterDb (0), -100.0f);
    EXPECT_EQ (barHeightAt (renderAlone (meter, width, height), 11, height - 12), 1);
}

//==============================================================================
TEST (Visualisers, TheAudioThreadNeitherAllocatesNorWaitsWhileTheViewsRead)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    auto processor = makePreparedProcessor();
    juce::Component holder;
    holder.setSize (700, 120);
    SpectrumView spectrum (*processor);
    VisualiserRect scope (*processor);
    SimpleVueMeter meter (*processor);

    for (auto* c : { (juce::Component*) &spectrum, (juce::Component*) &scope, (juce::Component*) &meter })
        holder.addAndMakeVisible (c);

    spectrum.setBounds (0, 0, 330, 117);
    scope.setBounds (330, 0, 330, 117);
    meter.setBounds (660, 0, 30, 117);
    GuiHarness::DesktopWindow window (holder);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::size_t allocations = 0;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        ScopedAllocationCounter counter;

        for (int n = 0; running; ++n)
        {
            midi.clear();

            if (n % 100 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60 + n % 7, 0.9f), 0);

            processor->processBlock (buffer, midi);
            ++blocks;

            // Roughly in real time, so the views see the blocks as a host would give them.
            std::this_thread::sleep_for (std::chrono::microseconds (2000));
        }

        allocations = counter.getCount();
    });

    // The views' timers run on this thread while the audio thread renders.
    GuiHarness::pump (1500);
    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 200);
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (*std::max_element (spectrum.getDisplayedLevels(), spectrum.getDisplayedLevels() + 256), 0.3f);
}

//==============================================================================
namespace
{
    using VisualiserSnapshots = EditorTest;

    /** Renders on this thread about as fast as the audio would play, letting the timers run. */
    void playFor (_velunSynthAudioProcessor& processor, int milliseconds, std::initializer_list<int> notes = {})
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blocksPerSlice = juce::roundToInt (sampleRate * 0.016 / blockSize) + 1;
        bool first = true;

        for (int elapsed = 0; elapsed < milliseconds; elapsed += 16)
        {
            for (int b = 0; b < blocksPerSlice; ++b)
            {
                midi.clear();

                if (first)
                    for (auto note : notes)
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.8f), 0);

                first = false;
                processor.processBlock (buffer, midi);
            }

            GuiHarness::pump (16);
        }
    }
}

TEST_F (VisualiserSnapshots, TheEditorWhileAChordPlaysAndAfterItStops)
{
    makeProcessor (sampleRate, blockSize);
    openEditor();
    ASSERT_EQ (editor->getWidth(), 1150);
    ASSERT_EQ (editor->getHeight(), 600);

    playFor (*processor, 600, { 48, 55, 60, 64 });
    EXPECT_GT (processor->getLevelMeterDb (0), -40.0f);
    EXPECT_GT (*std::max_element (editor->spectrum->getDisplayedLevels(), editor->spectrum->getDisplayedLevels() + 256), 0.5f);
    GuiHarness::snapshot (*editor, "editor-chord-playing");
    GuiHarness::snapshot (*editor->spectrum, "spectrum-chord-playing");
    GuiHarness::snapshot (editor->visualiser, "scope-chord-playing");
    GuiHarness::snapshot (editor->levelMeter, "meter-chord-playing");

    releaseAll (*processor);
    playFor (*processor, 3000);
    EXPECT_EQ (processor->getLevelMeterDb (0), -100.0f);
    EXPECT_EQ (*std::max_element (editor->spectrum->getDisplayedLevels(), editor->spectrum->getDisplayedLevels() + 256), 0.0f);
    EXPECT_TRUE (GuiHarness::snapshot (*editor, "editor-chord-stopped").existsAsFile());
}
