/*
 * Drives the knob groups through their parameters and through simulated clicks, then checks texts,
 * marks, visibility and layout. Parameters are set on the test's own thread and the labels read
 * straight after without pumping, so the groups must update within the call. Marked knobs are also
 * listed by name in the processor's randomizeExclusions, which new groups read when they are
 * built, so tests on marks check both the knobs and that list. Tests that click need a display and
 * are skipped without one. Layout depends on the global guiScale, which must be set before a group
 * is sized.
 */
#include "KnobGroupRig.h"
#include "helpers/GuiHarness.h"
#include "presets/PresetRandomiser.h"

#include <gtest/gtest.h>

namespace
{
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);

    struct ValueTextCase
    {
        const ParameterDescriptorTable* table;
        // Index of the row in its table and also of the matching entry in the group's valueLabels.
        int row;
        float value;
        const char* expected;
    };

    /** Texts the knob groups must show; values with more decimals than shown use rows with a
        continuous range, so that the parameter keeps them.
    */
    const ValueTextCase valueTexts[]
    {
        { &ampEnvelopeParameters[0],    0, 0.53f,   "0.53s" },
        { &ampEnvelopeParameters[1],    3, 5.0f,    "5.00s" },
        { &ampEnvelopeParameters[0],    2, 0.8f,    "0.80" },     // sustain: an empty unit
        { &ampEnvelopeParameters[0],    4, 0.8f,    "0.80" },     // no unit
        { &filterEnvelopeParameters[0], 5, 100.0f,  "100.00" },
        { &filterEnvelopeParameters[0], 2, 0.29f,   "0.29" },     // 0.29 is a hair below in single precision
        { &oscillatorParameters[0],     0, 1.0f,    "1.00" },
        { &oscillatorParameters[0],     1, 1.0f,    "Saw" },
        { &oscillatorParameters[1],     1, 4.0f,    "Noise" },
        { &oscillatorParameters[0],     2, -1.0f,   "-1" },
        { &oscillatorParameters[0],     3, -1.25f,  "-1.25" },
        { &oscillatorParameters[0],     3, 0.0f,    "0.00" },
        { &reverbParameters,            0, 0.538f,  "53%" },      // truncated, not rounded
        { &reverbParameters,            0, 0.999f,  "99%" },
        { &reverbParameters,            1, 0.2f,    "0.20" },
        { &chorusParameters,            5, 1.0f,    "1" },
        { &chorusParameters,            2, 12.5f,   "12.50" },
        { &globalParameters,            2, 0.987f,  "0.98" },     // truncated, not rounded
        { &globalParameters,            3, 0.1234f, "0.12" },
    };

    // Kept apart from the list above because these rows are shown by an LFOSliderGroup, which
    // needs a display to be built with. Choices are given by their number and shown by name, so 6
    // reads "1/4", while 9.999 is truncated to "9.99Hz".
    const ValueTextCase lfoValueTexts[]
    {
        { &lfoParameters[0], 0, 1.25f,  "1.25Hz" },
        { &lfoParameters[2], 0, 9.999f, "9.99Hz" },
        { &lfoParameters[0], 1, 6.0f,   "1/4" },
        { &lfoParameters[5], 1, 11.0f,  "1" },
        { &lfoParameters[2], 2, 7.5f,   "7.50" },
        { &lfoParameters[7], 3, 4.0f,   "InvSaw" },
    };

    // Looks at the component alone, not at its parents. One that was never laid out has empty
    // bounds and counts as not showing.
    bool isShowingToTheUser (juce::Component& c)
    {
        return c.isVisible() && ! c.getBounds().isEmpty();
    }
}

TEST (KnobGroups, ValueTextsCarryTheirUnitsAndTruncate)
{
    _velunSynthAudioProcessor processor;

    for (const auto& c : valueTexts)
    {
        const auto& row = (*c.table)[(size_t) c.row];
        SCOPED_TRACE (row.id);
        // Built before the value is set, so the text has to follow the change and cannot merely be
        // filled in at construction. The processor is shared, but each case sets the row it reads.
        SliderGroup group (processor, *c.table, "Values");
        RigHelpers::automate (processor, row.id, c.value);
        EXPECT_EQ (group.valueLabels[c.row]->getText(), juce::String (c.expected));
    }

    // Lives outside the loop because every group built below is handed this display and must not
    // outlive it.
    WaveFormGUI display (1);

    for (const auto& c : lfoValueTexts)
    {
        const auto& row = (*c.table)[(size_t) c.row];
        SCOPED_TRACE (row.id);
        LFOSliderGroup group (processor, *c.table, display, 0, 0);
        RigHelpers::automate (processor, row.id, c.value);
        EXPECT_EQ (group.valueLabels[c.row]->getText(), juce::String (c.expected));
    }
}

TEST (KnobGroups, ValueTextsAreFilledAtConstruction)
{
    _velunSynthAudioProcessor processor;
    // Both values are set before any group exists, so the texts checked below can only come from
    // construction.
    RigHelpers::automate (processor, "roomSize", 0.4f);
    RigHelpers::automate (processor, "waveselect2", 3.0f);

    SliderGroup reverb (processor, reverbParameters, "Reverb");
    ADSRGui envelopes;
    WaveFormGUI waves (0);
    SliderGroup oscillator (processor, oscillatorParameters[1], "Osc", &waves, 1);

    // This row was left untouched and still has to show its default instead of an empty label.
    EXPECT_EQ (reverb.valueLabels[0]->getText(), "0%");
    EXPECT_EQ (reverb.valueLabels[1]->getText(), "0.40");
    EXPECT_EQ (oscillator.valueLabels[1]->getText(), "Square");
    // Layers count from 0 in the code and from 1 on screen, so layer 1 reads "Osc 2". The reverb
    // is built without a layer and keeps its bare title.
    EXPECT_EQ (oscillator.titleLabel.getText(), "Osc 2");
    EXPECT_EQ (reverb.titleLabel.getText(), "Reverb");
}

TEST (KnobGroups, FilterPanelShowsCutoffInHertzResonanceAndTypeName)
{
    _velunSynthAudioProcessor processor;
    FilterFreqGui display;
    FilterGUI panel (processor, 1, display);

    EXPECT_EQ (panel.titleLabel.getText(), "Filter 2");
    // Checked before anything is automated, so this is the text for the default filter type.
    EXPECT_EQ (panel.typeValueLabel.getText(), "LP");

    // The pointer to member lets each row name the label it expects to change.
    struct Case { const char* id; float value; juce::Label FilterGUI::* label; const char* expected; };
    // Cutoff is shown as the value times 20000, so 0.501 gives 10020 and 0.001 gives 20. The order
    // matters: the last value set for each parameter is what the panel reopened below must show.
    const Case cases[]
    {
        { "cutoff2", 0.501f, &FilterGUI::cutoffValueLabel,    "10020Hz" },
        { "cutoff2", 0.991f, &FilterGUI::cutoffValueLabel,    "19820Hz" },
        { "cutoff2", 0.001f, &FilterGUI::cutoffValueLabel,    "20Hz" },
        { "cutoff2", 1.0f,   &FilterGUI::cutoffValueLabel,    "20000Hz" },
        { "q2",      0.57f,  &FilterGUI::resonanceValueLabel, "0.57" },
        { "ftype2",  1.0f,   &FilterGUI::typeValueLabel,      "HP" },
        { "ftype2",  2.0f,   &FilterGUI::typeValueLabel,      "BP" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        RigHelpers::automate (processor, c.id, c.value);
        EXPECT_EQ ((panel.*c.label).getText(), juce::String (c.expected));
    }

    // A panel opened on a band-pass filter says so from the start.
    FilterGUI reopened (processor, 1, display);
    // Matches the final automated values, which are type 2, cutoff 1.0 and resonance 0.57.
    EXPECT_EQ (reopened.typeValueLabel.getText(), "BP");
    EXPECT_EQ (reopened.cutoffValueLabel.getText(), "20000Hz");
    EXPECT_EQ (reopened.resonanceValueLabel.getText(), "0.57");
}

TEST (KnobGroups, CtrlClickOnATitleInvertsEveryMarkOfItsGroup)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    _velunSynthAudioProcessor processor;
    LayerRowsRig rig (processor);
    // The rig holds no delay group, so this one is sized by hand and gets a window of its own to
    // be clicked in.
    DelaySliderGroup delay (processor, "Delay");
    delay.setSize (200, 117);
    GuiHarness::DesktopWindow window (rig);
    GuiHarness::DesktopWindow delayWindow (delay);

    struct Case
    {
        const char* name;
        juce::Component* title;
        std::vector<MySlider*> knobs;
    };

    // The rig brings the first tab to the front, so this title can be reached by a click.
    auto* lfoTab = rig.lfo[1]->lfoTabs[0];
    // The filter panel keeps its knobs as separate members, so they are gathered here to be
    // treated like the other groups' lists.
    std::vector<MySlider*> filterKnobs { &rig.filter[0]->cutoffKnob, &rig.filter[0]->resonanceKnob, &rig.filter[0]->typeKnob };
    const Case cases[]
    {
        { "envelope group", &rig.amp[1]->titleLabel,      { rig.amp[1]->sliders.begin(), rig.amp[1]->sliders.end() } },
        { "filter group",   &rig.filter[0]->titleLabel,   filterKnobs },
        { "LFO tab",        &lfoTab->titleLabel,          { lfoTab->knobGroup->sliders.begin(), lfoTab->knobGroup->sliders.end() } },
        { "delay group",    &delay.titleLabel,            { delay.sliders.begin(), delay.sliders.end() } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Empties only the list and leaves marks on knobs alone. That is enough because no group
        // appears in two cases, and it keeps the names of the previous case out of the comparison.
        processor.randomizeExclusions.clear();
        ASSERT_TRUE (isShowingToTheUser (*c.title));

        // Mark the first two knobs the way a user does: Ctrl-click on each (the delay knobs are
        // marked through their own toggle, as the delay group is never laid out in the editor).
        for (size_t i = 0; i < 2; ++i)
        {
            auto& knob = *c.knobs[i];

            if (isShowingToTheUser (knob))
                GuiHarness::click (knob, knob.getLocalBounds().getCentre(), ctrl);
            else
            {
                // A direct call brings no mouse event with it, so Ctrl is placed in the
                // framework's global state and removed right after, or it would seem held in later
                // steps.
                juce::ModifierKeys::currentModifiers = ctrl;
                knob.toggleSelection();
                juce::ModifierKeys::currentModifiers = {};
            }
        }

        // Inverting is only proven from a mixed start, with two knobs marked and the rest not.
        ASSERT_TRUE (c.knobs[0]->selectedMark && c.knobs[1]->selectedMark);

        GuiHarness::click (*c.title, { 5, 5 });   // without Ctrl: no change
        EXPECT_TRUE (c.knobs[0]->selectedMark && c.knobs[1]->selectedMark);
        EXPECT_EQ (processor.randomizeExclusions.size(), 2);

        GuiHarness::click (*c.title, { 5, 5 }, ctrl);

        juce::StringArray expected;

        for (size_t i = 0; i < c.knobs.size(); ++i)
        {
            // The first two lose their marks and the others gain one. In the filter group of
            // three, only the type knob ends up marked and listed.
            EXPECT_EQ (c.knobs[i]->selectedMark, i >= 2) << c.knobs[i]->getName();

            if (i >= 2)
                expected.add (c.knobs[i]->getName());
        }

        // Both lists are sorted because the order of marking is not part of the rule. The
        // processor's list is copied first, so its own order stays as it was.
        expected.sort (false);
        auto listed = processor.randomizeExclusions;
        listed.sort (false);
        EXPECT_EQ (listed, expected);
    }

    processor.randomizeExclusions.clear();
}

TEST (KnobGroups, ClearSelectionsClearsOnlyTheListedMarksInEitherLayer)
{
    _velunSynthAudioProcessor processor;
    // Filled before the groups are built, since marks are restored at that point. The names cover
    // both layers, a filter, an LFO tab and the delay.
    processor.randomizeExclusions.addArray ({ "decayEnvAmp", "decayEnvAmp2", "cutoff2", "_2lfodept3", "timedelay" });

    LayerRowsRig rig (processor);
    DelaySliderGroup delay (processor, "Delay");

    // Marks come back from the processor's list when the knobs get their names.
    ASSERT_TRUE (rig.amp[0]->sliders[1]->selectedMark);
    ASSERT_TRUE (rig.filter[1]->cutoffKnob.selectedMark);
    ASSERT_TRUE (rig.lfo[1]->lfoTabs[2]->knobGroup->sliders[2]->selectedMark);
    ASSERT_TRUE (delay.sliders[1]->selectedMark);

    // An empty list must clear nothing, not everything.
    rig.amp[0]->clearSelections ({});
    rig.amp[1]->clearSelections ({});
    EXPECT_TRUE (rig.amp[0]->sliders[1]->selectedMark);

    for (int layer = 0; layer < 2; ++layer)
    {
        // Every group in both layers gets the same names, so each must pick out its own knobs and
        // ignore the rest.
        rig.amp[layer]->clearSelections ({ "decayEnvAmp2", "cutoff2", "_2lfodept3" });
        rig.filter[layer]->clearSelections ({ "decayEnvAmp2", "cutoff2", "_2lfodept3" });
        rig.lfo[layer]->clearSelections ({ "decayEnvAmp2", "cutoff2", "_2lfodept3" });
    }

    // This name is the beginning of decayEnvAmp2, which was cleared, so names have to match as a
    // whole.
    EXPECT_TRUE (rig.amp[0]->sliders[1]->selectedMark);
    EXPECT_FALSE (rig.amp[1]->sliders[1]->selectedMark);
    EXPECT_FALSE (rig.filter[1]->cutoffKnob.selectedMark);
    EXPECT_FALSE (rig.lfo[1]->lfoTabs[2]->knobGroup->sliders[2]->selectedMark);
    // Clearing a mark also takes the name off the processor's list. The delay group has not been
    // asked yet, so its entry remains.
    EXPECT_EQ (processor.randomizeExclusions, juce::StringArray ({ "decayEnvAmp", "timedelay" }));

    delay.clearSelections ({ "timedelay" });
    EXPECT_FALSE (delay.sliders[1]->selectedMark);
    EXPECT_EQ (processor.randomizeExclusions, juce::StringArray ({ "decayEnvAmp" }));
}

TEST (KnobGroups, DelaySyncSwapsTheTimeKnobsByClickHostAndPresetLoad)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    _velunSynthAudioProcessor processor;
    // Saved while the switch is still off, so that loading it later has to turn sync off again.
    addPresetFromCurrentState (processor, "unsynced");
    // Taken after adding, so the new size serves as the number of the newest preset.
    const auto unsyncedPreset = (int) processor.presets.size();

    DelaySliderGroup delay (processor, "Delay");
    delay.setSize (200, 117);
    GuiHarness::DesktopWindow window (delay);

    // Exactly one of the two time knobs may show, its caption goes with it, and the parameter has
    // to agree with what is shown.
    const auto expectSynced = [&] (bool synced)
    {
        EXPECT_EQ (delay.sliders[1]->isVisible(), ! synced);
        EXPECT_EQ (delay.nameLabels[1]->isVisible(), ! synced);
        EXPECT_EQ (delay.sliders[2]->isVisible(), synced);
        EXPECT_EQ (delay.nameLabels[2]->isVisible(), synced);
        EXPECT_EQ (RigHelpers::hostValue (processor, "delaysync") >= 0.5f, synced);
    };

    expectSynced (false);

    GuiHarness::click (delay.syncToggle, { 8, 10 });
    expectSynced (true);

    // The host changes the switch in both directions, because the step before only covered turning
    // it on by a click.
    RigHelpers::automate (processor, "delaysync", 0.0f);
    expectSynced (false);

    RigHelpers::automate (processor, "delaysync", 1.0f);
    expectSynced (true);

    // The hidden time knob stays attached.
    RigHelpers::automate (processor, "timedelay", 1.5f);
    // Sync is on here, so the knob is hidden, yet it must hold the right time when it comes back.
    EXPECT_FLOAT_EQ ((float) delay.sliders[1]->getValue(), 1.5f);

    processor.loadProgram (unsyncedPreset);
    expectSynced (false);

    // A group built while the switch is on starts synced.
    RigHelpers::automate (processor, "delaysync", 1.0f);
    // Nothing changes after this group is built, so it must read the switch itself at
    // construction.
    DelaySliderGroup reopened (processor, "Delay");
    EXPECT_FALSE (reopened.sliders[1]->isVisible());
    EXPECT_TRUE (reopened.sliders[2]->isVisible());
}

TEST (KnobGroups, SixKnobRowsSqueezeOnlyWhenTheKnobsWouldNotFit)
{
    _velunSynthAudioProcessor processor;
    SliderGroup group (processor, chorusParameters, "Chorus");
    // Other tests leave their own scale in this global when they lay out a rig, so it is set
    // before the first setSize to make the result independent of test order.
    guiScale = 1.0f;
    const auto b = group.knobLookAndFeel.knobImage.getWidth();
    ASSERT_GT (b, 0) << "the knob look has its film strip";

    for (const auto width : { 6 * b + 7, 270, 400 })
    {
        SCOPED_TRACE (width);
        group.setSize (width, 117);

        // Six knobs sit at the six inner divisions of seven equal parts. At width 400, 400 / 7 is
        // 57, so the centres are at 57, 114 and so on to 342, give or take a pixel.
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR (group.sliders[i]->getBounds().getCentreX(), (i + 1) * (width / 7), 1)
                << "knob " << i << " sits at its division of the width";
    }

    for (const auto width : { 6 * b - 20, 150 })
    {
        SCOPED_TRACE (width);
        group.setSize (width, 117);
        // At width 150 a division is 21, so unsqueezed knobs would span 105 from first to last and
        // the measured spread has to be smaller.
        const auto spread = group.sliders[5]->getX() - group.sliders[0]->getX();
        EXPECT_LT (spread, 5 * (width / 7)) << "squeezed together";

        // Squeezed knobs may overlap, but they must stay inside the group and keep their order
        // from left to right.
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_GE (group.sliders[i]->getX(), 0);
            EXPECT_LE (group.sliders[i]->getRight(), width);

            if (i > 0)
            {
                EXPECT_GT (group.sliders[i]->getX(), group.sliders[i - 1]->getX());
            }
        }
    }
}

TEST (KnobGroups, SizesScaleWithTheEditorWidth)
{
    _velunSynthAudioProcessor processor;

    struct Case { float scale; int knob, filterKnob, lfoKnob; float nameFont, filterNameFont, lfoNameFont; int lfoCaptionOffset; };
    // Sizes are cut to whole pixels, so at 0.8 a knob of 38 becomes 30 (from 30.4) and one of 32
    // becomes 25 (from 25.6). Fonts keep their fractions, as 14 becomes 11.2. The LFO knobs stay
    // at 32 in both cases.
    const Case cases[]
    {
        { 1.0f, 38, 32, 32, 14.0f, 14.0f, 12.0f, 9 },
        { 0.8f, 30, 25, 32, 11.2f, 11.2f, 9.6f, 12 },   // 9 / 0.8 = 11.25 above the knob's bottom, on the pixel above
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        // Building the rig sets guiScale and lays everything out, so a new one is needed for each
        // scale.
        LayerRowsRig rig (processor, c.scale);

        for (int layer = 0; layer < 2; ++layer)
        {
            auto& amp = *rig.amp[layer];
            EXPECT_EQ (amp.sliders[0]->getWidth(), c.knob);
            EXPECT_EQ (amp.sliders[0]->getHeight(), c.knob);
            EXPECT_FLOAT_EQ (amp.nameLabels[0]->getFont().getHeight(), c.nameFont);
            // The title's place and size are the same at both scales.
            EXPECT_EQ (amp.titleLabel.getBounds(), juce::Rectangle<int> (10, 0, 120, 30));

            auto& filter = *rig.filter[layer];
            EXPECT_EQ (filter.cutoffKnob.getWidth(), c.filterKnob);
            EXPECT_FLOAT_EQ (filter.typeNameLabel.getFont().getHeight(), c.filterNameFont);

            // Covers the tabs behind the front one too, which must be laid out before they are
            // ever shown.
            for (auto* tab : rig.lfo[layer]->lfoTabs)
            {
                auto& group = *tab->knobGroup;
                auto& depth = *group.sliders[2];
                EXPECT_EQ (depth.getWidth(), c.lfoKnob);
                EXPECT_FLOAT_EQ (group.nameLabels[2]->getFont().getHeight(), c.lfoNameFont);
                EXPECT_EQ (depth.getBottom() - group.nameLabels[2]->getY(), c.lfoCaptionOffset)
                    << "the caption's top sits 9 / scale above the knob's bottom";
            }
        }

        EXPECT_EQ (rig.lfo[0]->getTabBarDepth(), (int) (30 * c.scale));
        // The unit is cut to whole pixels before it is multiplied, as in the rig: 225 wide at full
        // scale and 36 * 5 = 180 at 0.8.
        EXPECT_EQ (rig.osc[0]->getWidth(), (int) (45 * c.scale) * 5);
        // The extra 40 does not scale, which gives 175 at full scale and 36 * 3 + 40 = 148 at 0.8.
        EXPECT_EQ (rig.filter[0]->getWidth(), (int) (45 * c.scale) * 3 + 40);
    }
}
