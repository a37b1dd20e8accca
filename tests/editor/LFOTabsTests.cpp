/*
 * Checks the LFO tabs in an on-screen window: which of the two rate knobs shows, and which
 * waveform a layer's display draws. A test sets parameters through RigHelpers::automate, calls
 * open() to build the rig and its window, then changes something by click, automation or preset
 * load and reads the components back. Parameters set before open() test the state at construction,
 * those set after it test the updates. The helpers that read components need open() first, because
 * the rig does not exist until then.
 */
#include "KnobGroupRig.h"
#include "helpers/GuiHarness.h"
#include "presets/PresetRandomiser.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Indices into the parallel sliders, valueLabels and nameLabels of a knob group. The two rates
    // are separate sliders that share one place.
    constexpr int rateKnob = 0, syncedRateKnob = 1, waveformKnob = 3;

    struct LFOTabsFixture  : public ::testing::Test
    {
        void SetUp() override
        {
            // A skip in SetUp also keeps the test body from running, so no window is opened
            // without a display.
            if (! GuiHarness::hasDisplay())
                GTEST_SKIP() << "no display";
        }

        void open()
        {
            // The window is built on the rig, so the rig comes first. SetUp leaves this to the
            // test so that parameters can be set beforehand.
            rig = std::make_unique<LayerRowsRig> (processor);
            window = std::make_unique<GuiHarness::DesktopWindow> (*rig);
        }

        // Both indices count from zero.
        LFOSliderGroup& group (int layer, int tab)      { return *rig->lfo[layer]->lfoTabs[(size_t) tab]->knobGroup; }

        /** The synced rate shows exactly when `synced`, in place of the rate. */
        void expectSyncView (LFOSliderGroup& g, bool synced)
        {
            // isVisible() reads the component's own flag and not its parents', so groups on tabs
            // behind the front one can be checked too.
            EXPECT_EQ (g.sliders[syncedRateKnob]->isVisible(), synced);
            EXPECT_EQ (g.valueLabels[syncedRateKnob]->isVisible(), synced);
            EXPECT_EQ (g.sliders[rateKnob]->isVisible(), ! synced);
            EXPECT_EQ (g.valueLabels[rateKnob]->isVisible(), ! synced);
            EXPECT_FALSE (g.nameLabels[syncedRateKnob]->isVisible()) << "the synced rate has no caption";
            EXPECT_EQ (g.sliders[rateKnob]->getBounds(), g.sliders[syncedRateKnob]->getBounds()) << "one place for both";
        }

        // Members are destroyed in reverse order: the window goes before the rig it shows, and the
        // rig before the processor it was built with.
        _velunSynthAudioProcessor processor;
        std::unique_ptr<LayerRowsRig> rig;
        std::unique_ptr<GuiHarness::DesktopWindow> window;
    };
}

TEST_F (LFOTabsFixture, EachLayerHasTheFourTabsWithTheFrontTabFirst)
{
    open();

    for (int layer = 0; layer < 2; ++layer)
    {
        SCOPED_TRACE (layer);
        auto& tabs = *rig->lfo[layer];
        EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "Amp", "Filter", "Pitch", "Sync" }));
        EXPECT_EQ (tabs.getCurrentTabIndex(), 0);
        EXPECT_EQ (tabs.getTabBarDepth(), 30) << "at the reference size";

        for (int tab = 0; tab < 4; ++tab)
        {
            EXPECT_EQ (tabs.getTabContentComponent (tab), tabs.lfoTabs[(size_t) tab]);
            // The parameter table holds four rows for layer one, then four for layer two: layer 1,
            // tab 2 reads row 4 * 1 + 2 = 6.
            EXPECT_EQ (group (layer, tab).sliders[2]->getName(), juce::String (lfoParameters[(size_t) (4 * layer + tab)][2].id));
        }
    }
}

TEST_F (LFOTabsFixture, SyncOnWhenOpenedShowsTheSyncedRateInsteadOfTheRate)
{
    // Set before the rig exists, so the knobs must take the sync state when they are built, with
    // no later change to prompt them.
    RigHelpers::automate (processor, "lfosync", 1.0f);
    RigHelpers::automate (processor, "_2lfosync3", 1.0f);
    open();

    expectSyncView (group (0, 0), true);
    expectSyncView (group (0, 1), false);
    expectSyncView (group (1, 2), true);
    EXPECT_TRUE (rig->lfo[0]->lfoTabs[0]->syncToggle.getToggleState());
    // The test sets no synced rate, so this is the text of the value a new processor starts with.
    EXPECT_EQ (group (0, 0).valueLabels[syncedRateKnob]->getText(), "1/4");
}

TEST_F (LFOTabsFixture, ClickingSyncSwapsTheRateKnobsBackAndForth)
{
    open();
    RigHelpers::automate (processor, "lfosync2", 0.0f);
    RigHelpers::automate (processor, "lforate2", 2.5f);
    // The value 8 is the one expected to read "1/2" once sync is on.
    RigHelpers::automate (processor, "lforate2sync", 8.0f);

    auto& tabs = *rig->lfo[0];
    // The Filter tab has to be in front before its sync toggle can be clicked.
    GuiHarness::click (*tabs.getTabbedButtonBar().getTabButton (1), { 10, 10 });
    ASSERT_EQ (tabs.getCurrentTabIndex(), 1);

    auto& tab = *tabs.lfoTabs[1];
    auto& g = *tab.knobGroup;
    expectSyncView (g, false);
    EXPECT_EQ (g.valueLabels[rateKnob]->getText(), "2.50Hz");

    GuiHarness::click (tab.syncToggle, { 6, tab.syncToggle.getHeight() / 2 });
    EXPECT_FLOAT_EQ (RigHelpers::hostValue (processor, "lfosync2"), 1.0f);
    EXPECT_TRUE (g.syncFlag);
    expectSyncView (g, true);
    EXPECT_EQ (g.valueLabels[syncedRateKnob]->getText(), "1/2");

    GuiHarness::click (tab.syncToggle, { 6, tab.syncToggle.getHeight() / 2 });
    EXPECT_FLOAT_EQ (RigHelpers::hostValue (processor, "lfosync2"), 0.0f);
    expectSyncView (g, false);
}

TEST_F (LFOTabsFixture, HostChangesAndPresetLoadsSwapWithoutAClick)
{
    addPresetFromCurrentState (processor, "all unsynced");
    // Programs count from one, so the size after adding is the new preset's number: if it is the
    // fourth, the number is 4.
    const auto unsynced = (int) processor.presets.size();
    open();

    // Automation arrives from the host's own thread.
    std::thread host ([this]
    {
        RigHelpers::automate (processor, "lfosync4", 1.0f);
        RigHelpers::automate (processor, "_2lfosync", 1.0f);
    });
    host.join();
    // The changes came from another thread, so the message loop has to run before the knobs are
    // read.
    GuiHarness::pump (30);

    expectSyncView (group (0, 3), true);
    expectSyncView (group (1, 0), true);
    expectSyncView (group (0, 0), false);

    // A hidden knob stays attached: the rate follows while the synced rate shows.
    RigHelpers::automate (processor, "_2lforate", 7.25f);
    EXPECT_FLOAT_EQ ((float) group (1, 0).sliders[rateKnob]->getValue(), 7.25f);

    processor.loadProgram (unsynced);
    GuiHarness::pump (10);
    expectSyncView (group (0, 3), false);
    expectSyncView (group (1, 0), false);
    // The preset was stored before any automation, so loading it also takes the rate back from
    // 7.25.
    EXPECT_EQ (group (1, 0).valueLabels[rateKnob]->getText(), "0.00Hz");
}

TEST_F (LFOTabsFixture, TheFrontTabShowsItsWaveformInItsOwnLayersDisplay)
{
    // Amp, Filter, Pitch, Sync waveforms of layer one; layer two differs from all of them.
    const char* layerOneWaves[] = { "lfotypr", "lfotypr2", "lfotypr3", "lfotypr4" };
    // Four different values, so a display that follows the wrong tab shows a wrong index.
    const int waves[] = { 1, 2, 3, 4 };

    for (int i = 0; i < 4; ++i)
        RigHelpers::automate (processor, layerOneWaves[i], (float) waves[i]);

    RigHelpers::automate (processor, "_2lfotypr", 0.0f);
    open();

    auto& display = rig->lfoView;
    EXPECT_EQ (display.views[0]->waveIndex, 1) << "the Amp tab is in front at first";
    EXPECT_EQ (display.views[0]->waveNameLabel.getText(), "Saw");

    auto& bar = rig->lfo[0]->getTabbedButtonBar();

    // Starts away from tab 0, which is already in front, so each click changes the tab. It ends on
    // tab 0, which the checks after the loop rely on.
    for (int tab : { 2, 3, 1, 0 })
    {
        SCOPED_TRACE (tab);
        GuiHarness::click (*bar.getTabButton (tab), { 10, 10 });
        EXPECT_EQ (rig->lfo[0]->getCurrentTabIndex(), tab);
        EXPECT_EQ (display.views[0]->waveIndex, waves[tab]);
        EXPECT_EQ (display.views[0]->waveNameLabel.getText(), lfoWaveNames[waves[tab]]);
        EXPECT_EQ (display.views[1]->waveIndex, 0) << "layer two's trace stays";
        EXPECT_EQ (display.views[1]->waveNameLabel.getText(), "Sin");
    }

    // The front tab's waveform knob moves the display; a tab behind it does not take it over.
    RigHelpers::automate (processor, "lfotypr", 3.0f);
    EXPECT_EQ (display.views[0]->waveNameLabel.getText(), "Square");
    // Tab 2 is behind now. If it took over the display, the name would become "Sin", the name of
    // wave 0.
    RigHelpers::automate (processor, "lfotypr3", 0.0f);
    EXPECT_EQ (display.views[0]->waveNameLabel.getText(), "Square");
}
