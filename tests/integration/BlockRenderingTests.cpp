/*
 * Plays notes through the plug-in and judges the rendered samples: pitch, level, clipping, bus
 * layouts, block sizes and the mono switch. Each test gets its instances from loadFresh(), sets
 * any parameters first, then calls prepare() and measures what comes back with the SignalMeasures
 * helpers. No instance is shared between tests, so their order does not matter.
 */
#include "LoadedPlugin.h"
#include "SignalMeasures.h"

#include <gtest/gtest.h>

using namespace SignalMeasures;

namespace
{
    constexpr double rate = 48000.0;

    // A failed load is recorded with EXPECT, since ASSERT needs a function that returns void; the
    // instance is handed back even then.
    std::unique_ptr<LoadedPlugin> loadFresh()
    {
        auto plugin = std::make_unique<LoadedPlugin>();
        EXPECT_TRUE (plugin->isLoaded()) << plugin->getLoadError();
        return plugin;
    }
}

TEST (BlockRendering, HeldNoteComesOutAtItsPitchAndFadesInFromZero)
{
    auto plugin = loadFresh();
    ASSERT_TRUE (plugin->prepare (rate, 512, 2));

    const auto out = plugin->renderBlocks (100, LoadedPlugin::makeNote (69, 0.8f, 0, 100 * 512));

    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    EXPECT_EQ (out.getSample (1, 0), 0.0f);
    EXPECT_TRUE (allFinite (out));

    // The window runs from sample 24000 to 48000, inside the 51200 rendered. The error is taken in
    // cents, so the bound of 1.0 allows about 0.25 Hz at 440 Hz.
    const double frequency = zeroCrossingFrequency (out, 0, 24000, 24000, rate);
    EXPECT_NEAR (1200.0 * std::log2 (frequency / 440.0), 0.0, 1.0) << frequency << " Hz";
    EXPECT_GT (rms (out, 0, 24000, 4800), 0.01);
}

TEST (BlockRendering, DefaultRoutingGivesPointNineFiveOfTheDrySum)
{
    // Two instances get the same note and differ in one parameter only, so their outputs can be
    // divided sample by sample.
    auto wet = loadFresh();
    auto dry = loadFresh();
    dry->setValue ("EFFECTDRYWET", 0.0f);

    ASSERT_TRUE (wet->prepare (rate, 256, 2));
    ASSERT_TRUE (dry->prepare (rate, 256, 2));

    const auto note = LoadedPlugin::makeNote (60, 0.9f, 0, 40 * 256);
    const auto wetOut = wet->renderBlocks (40, note);
    const auto dryOut = dry->renderBlocks (40, note);

    // From the second block on, both mixes have finished their first-block ramps.
    int compared = 0;

    for (int i = 256; i < 40 * 256; ++i)
    {
        // Near a zero crossing the quotient would magnify rounding errors, so quiet samples are
        // left out.
        if (std::abs (dryOut.getSample (0, i)) < 1.0e-3f)
            continue;

        ASSERT_NEAR (wetOut.getSample (0, i) / dryOut.getSample (0, i), 0.95f, 1.0e-4f) << "sample " << i;
        ++compared;
    }

    // Guards against a silent render, which would skip each sample and pass: of the 9984 samples
    // looked at, more than 5000 must have been compared.
    EXPECT_GT (compared, 5000);
}

TEST (BlockRendering, OutputStaysWithinUnityWhenDrivenHard)
{
    auto plugin = loadFresh();
    plugin->setValue ("volumegen", 2.0f);
    plugin->setChoiceIndex ("waveselect", 3);     // square
    plugin->setChoiceIndex ("waveselect2", 3);
    ASSERT_TRUE (plugin->prepare (rate, 512, 2));

    juce::MidiBuffer chord;

    for (int note : { 48, 52, 55, 60, 64, 67 })
        chord.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);

    const auto out = plugin->renderBlocks (40, chord);

    EXPECT_TRUE (allFinite (out));
    EXPECT_LE (peak (out), 1.0f);
    // The bound above would also hold for a quiet render; reaching exactly 1 proves that the limit
    // was really met.
    EXPECT_EQ (peak (out), 1.0f);   // it does clip
}

TEST (BlockRendering, MonoAndStereoBusesBothRender)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto plugin = loadFresh();
        ASSERT_TRUE (plugin->prepare (rate, 512, channels));

        const auto out = plugin->renderBlocks (20, LoadedPlugin::makeNote (64, 0.8f, 0, 20 * 512));
        ASSERT_EQ (out.getNumChannels(), channels);
        // Looks at the last channel, 0 for mono and 1 for stereo, so a stereo bus with an empty
        // right side fails.
        EXPECT_GT (rms (out, channels - 1, 5120, 4096), 0.01);
        EXPECT_TRUE (allFinite (out));
    }
}

TEST (BlockRendering, BlockSizesFromOneUpAndASecondLargerPrepareWork)
{
    for (int blockSize : { 1, 64, 512 })
    {
        SCOPED_TRACE (blockSize);
        auto plugin = loadFresh();
        ASSERT_TRUE (plugin->prepare (rate, blockSize, 2));

        // Rounds up so that the window ending at sample 9600 is always filled: 9600 blocks of 1,
        // 150 of 64, or 19 of 512 (9728 samples).
        const int numBlocks = (9600 + blockSize - 1) / blockSize;
        const auto out = plugin->renderBlocks (numBlocks, LoadedPlugin::makeNote (69, 0.8f, 0, 9600));
        EXPECT_TRUE (allFinite (out));
        EXPECT_GT (rms (out, 0, 4800, 4800), 0.01);
    }

    // A block smaller than the prepared size, then a second prepare with a larger one.
    auto plugin = loadFresh();
    ASSERT_TRUE (plugin->prepare (rate, 512, 2));

    auto& instance = plugin->instance();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.8f), 0);
    juce::AudioBuffer<float> small (2, 100);

    for (int block = 0; block < 100; ++block)
    {
        small.clear();
        instance.processBlock (small, midi);
        // The note-on belongs to the first block only; left in the buffer, it would start the note
        // again every 100 samples.
        midi.clear();
        ASSERT_TRUE (allFinite (small));
    }

    EXPECT_GT (rms (small, 0, 0, 100), 0.01);

    // Prepares the same instance again, now for blocks four times as large, without loading it
    // anew.
    ASSERT_TRUE (plugin->prepare (rate, 2048, 2));
    const auto out = plugin->renderBlocks (10, LoadedPlugin::makeNote (69, 0.8f, 0, 10 * 2048));
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (rms (out, 0, 8192, 8192), 0.01);
}

TEST (BlockRendering, MonoSwitchLeavesOnlyTheLastNoteSoundingAfterPrepare)
{
    // Returns the strengths of the two notes' fundamentals. Neither note is released, so only the
    // mono switch can silence the first. The window starts at 19200, 14400 samples after the
    // second note-on, and ends at 27392 of 30720.
    auto measure = [] (bool mono)
    {
        auto plugin = loadFresh();
        plugin->setText ("syhthMono", mono ? "On" : "Off");
        plugin->setValue ("gliss", 0.0f);
        EXPECT_TRUE (plugin->prepare (rate, 512, 2));

        juce::MidiBuffer notes;
        notes.addEvent (juce::MidiMessage::noteOn (1, 57, 0.8f), 0);      // 220 Hz
        notes.addEvent (juce::MidiMessage::noteOn (1, 76, 0.8f), 4800);   // 659.3 Hz
        const auto out = plugin->renderBlocks (60, notes);

        return std::pair { magnitudeAt (out, 0, 19200, 8192, 220.0, rate),
                           magnitudeAt (out, 0, 19200, 8192, 659.255, rate) };
    };

    const auto [polyLow, polyHigh] = measure (false);
    const auto [monoLow, monoHigh] = measure (true);

    // The limits are ratios between measured strengths, so they do not depend on the absolute
    // output level.
    EXPECT_GT (polyLow, 0.2 * polyHigh);      // both notes sound with six voices
    EXPECT_GT (monoHigh, 0.5 * polyHigh);     // one voice took the second note…
    EXPECT_LT (monoLow, 0.01 * monoHigh);     // …and the first is gone
}
