/*
 * Simulates mouse drags on the editor's knobs and checks which of them also move the other layer's
 * parameter. A Shift-drag on a layer-one knob should carry its layer-two twin along, while plain
 * drags, layer-two drags, the filter type, automation and preset loads should leave the other
 * layer alone. The tests place parameters with startAt, record their values, act, then compare
 * against the one processor that the fixture owns and the rig is built on.
 */
#include "KnobGroupRig.h"
#include "helpers/GuiHarness.h"
#include "presets/PresetRandomiser.h"

#include <gtest/gtest.h>

namespace
{
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);

    enum class Group { ampEnvelope, filterEnvelope, oscillator, filter };

    /** Layer `layer`'s knob of `row` in `group`. */
    MySlider& knobOf (LayerRowsRig& rig, Group group, int layer, int row)
    {
        // Three groups keep their knobs in an array indexed by row. The filter panel has named
        // knobs instead, so its case leaves the switch and is resolved below, where a row other
        // than 0 or 1 means the type knob.
        switch (group)
        {
            case Group::ampEnvelope:     return *rig.amp[layer]->sliders[row];
            case Group::filterEnvelope:  return *rig.filterEnv[layer]->sliders[row];
            case Group::oscillator:      return *rig.osc[layer]->sliders[row];
            case Group::filter:          break;
        }

        auto& panel = *rig.filter[layer];
        return row == 0 ? panel.cutoffKnob : (row == 1 ? panel.resonanceKnob : panel.typeKnob);
    }

    /** The rig in a window, with both layers' parameters away from their ends. */
    struct ShiftLinkFixture  : public ::testing::Test
    {
        void SetUp() override
        {
            // Skipping here also skips the test body, but TearDown still runs, so it must cope
            // with a null rig and window.
            if (! GuiHarness::hasDisplay())
                GTEST_SKIP() << "no display";

            rig = std::make_unique<LayerRowsRig> (processor);
            window = std::make_unique<GuiHarness::DesktopWindow> (*rig);
        }

        void TearDown() override
        {
            // The modifier state is global to the process, so a Shift left set by one test would
            // leak into the next.
            juce::ModifierKeys::currentModifiers = {};
            // The window was built on the rig and the rig on the processor, so they go in that
            // order.
            window.reset();
            rig.reset();
        }

        /** Puts a parameter at `share` of its range, then lets the state tree catch up, so
            that a later gesture's undo step holds only the gesture.
        */
        void startAt (const juce::String& id, float share)
        {
            auto& param = RigHelpers::parameter (processor, id);
            // automate takes the value in the parameter's own units, hence the conversion from a
            // 0-1 share.
            RigHelpers::automate (processor, id, param.convertFrom0to1 (share));
        }

        void settle()             { GuiHarness::pump (700); }

        /** A mouse drag of `pixels` upwards from the knob's centre, in `steps` drag events. */
        void dragUp (MySlider& knob, int pixels, juce::ModifierKeys keys, int steps)
        {
            const auto centre = knob.getLocalBounds().getCentre();
            // The end point does not depend on `steps`, which only sets how many drag events cover
            // the distance.
            GuiHarness::drag (knob, centre, centre.translated (0, -pixels), keys, false, steps);
        }

        _velunSynthAudioProcessor processor;
        std::unique_ptr<LayerRowsRig> rig;
        std::unique_ptr<GuiHarness::DesktopWindow> window;
    };

    struct LinkCase
    {
        const char* name;
        Group group;
        int row;
        const char* layerOneId;
        const char* layerTwoId;
        int steps;
    };

    const LinkCase linkedKnobs[]
    {
        { "attack, in ten drag steps", Group::ampEnvelope,    0, "attackEnvAmp",     "attackEnvAmp2",     10 },
        { "amp sustain",               Group::ampEnvelope,    2, "sustainEnvAmp",    "sustainEnvAmp2",    1 },
        { "filter-envelope decay",     Group::filterEnvelope, 1, "decayEnnvFilter",  "decayEnnvFilter2",  1 },
        { "oscillator fine tune",      Group::oscillator,     3, "finetune",         "finetune2",         1 },
        { "cutoff",                    Group::filter,         0, "cutoff",           "cutoff2",           1 },
        { "resonance",                 Group::filter,         1, "q",                "q2",                1 },
    };

    // Returns 0 for an id found in no table. Dividing a positive change by that gives infinity, so
    // a mistyped id fails the comparison instead of passing.
    double maximumOf (const juce::String& id)
    {
        double maximum = 0.0;

        forEachDescriptorTable ([&] (const ParameterDescriptorTable& table)
        {
            for (const auto& row : table)
                if (id == row.id)
                    maximum = row.maxValue;
        });

        return maximum;
    }
}

TEST_F (ShiftLinkFixture, ShiftDragOfALayerOneKnobMovesItsTwinByTheChangeOverTheTwinsMaximum)
{
    for (const auto& c : linkedKnobs)
    {
        SCOPED_TRACE (c.name);
        // Both start well inside their ranges: a value stopped by an end would move less than the
        // formula predicts.
        startAt (c.layerOneId, 0.3f);
        startAt (c.layerTwoId, 0.5f);
        settle();

        // Layer one is read in its own units but the twin as a 0-1 proportion, since the link
        // turns a change in units into a proportion.
        const auto layerOneBefore = RigHelpers::hostValue (processor, c.layerOneId);
        const auto twinBefore = RigHelpers::parameter (processor, c.layerTwoId).getValue();

        dragUp (knobOf (*rig, c.group, 0, c.row), 30, shift, c.steps);

        const auto change = RigHelpers::hostValue (processor, c.layerOneId) - layerOneBefore;
        // Without this, a drag that did nothing would pass as 0 against 0.
        ASSERT_GT (change, 0.0f) << "the drag moved the layer-one parameter";

        // The twin's own 0.01 grid rounds what it receives, by at most half a step per drag event.
        const auto twinRange = RigHelpers::parameter (processor, c.layerTwoId).getNormalisableRange().getRange().getLength();
        // The divisor is the twin's maximum, not its range length. With a maximum of 5, a change
        // of 0.5 should raise the twin by 0.1 of its range.
        const auto expected = change / maximumOf (c.layerTwoId);
        // The rounding allowance is in units, so it is divided by the range: ten steps over a
        // range of 5 allow about 0.0102.
        EXPECT_NEAR (RigHelpers::parameter (processor, c.layerTwoId).getValue() - twinBefore, expected,
                     0.0051 * c.steps / twinRange + 1.0e-6);
    }
}

TEST_F (ShiftLinkFixture, NoLinkWithoutShiftFromLayerTwoOrForTheFilterType)
{
    struct Case
    {
        const char* name;
        Group group;
        // Zero-based, so layer 1 is layer two.
        int layer, row;
        juce::ModifierKeys keys;
        const char* otherLayerId;
    };

    const Case cases[]
    {
        { "layer-one attack without Shift", Group::ampEnvelope, 0, 0, {},    "attackEnvAmp2" },
        { "layer-two attack with Shift",    Group::ampEnvelope, 1, 0, shift, "attackEnvAmp" },
        { "layer-two cutoff with Shift",    Group::filter,      1, 0, shift, "cutoff" },
        { "layer-one type with Shift",      Group::filter,      0, 2, shift, "ftype2" },
        { "layer-one wave with Shift, not linked elsewhere", Group::oscillator, 1, 1, shift, "waveselect" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& knob = knobOf (*rig, c.group, c.layer, c.row);
        // The knob's component name doubles as its parameter id. Starting at 0 leaves the upward
        // drag room to move.
        startAt (knob.getName(), 0.0f);
        startAt (c.otherLayerId, 0.5f);
        const auto otherBefore = RigHelpers::hostValue (processor, c.otherLayerId);
        const auto movedBefore = RigHelpers::hostValue (processor, knob.getName());

        dragUp (knob, 100, c.keys, 3);

        EXPECT_NE (RigHelpers::hostValue (processor, knob.getName()), movedBefore) << "the dragged knob moved";
        // Exact equality, because an unlinked parameter should not be written at all.
        EXPECT_EQ (RigHelpers::hostValue (processor, c.otherLayerId), otherBefore);
    }
}

TEST_F (ShiftLinkFixture, AutomationAndPresetLoadsNeverLinkEvenWithShiftHeld)
{
    startAt ("attackEnvAmp", 0.2f);
    startAt ("cutoff", 0.2f);
    startAt ("attackEnvAmp2", 0.5f);
    startAt ("cutoff2", 0.5f);
    addPresetFromCurrentState (processor, "linked start");
    // Taken after adding, so the new preset's program number equals the count, not the count less
    // one.
    const auto preset = (int) processor.presets.size();

    // Only layer one leaves the stored state, so the load has something to change there, while the
    // twins already hold their preset values and would move only through a link.
    startAt ("attackEnvAmp", 0.6f);
    startAt ("cutoff", 0.6f);
    const auto attackTwin = RigHelpers::hostValue (processor, "attackEnvAmp2");
    const auto cutoffTwin = RigHelpers::hostValue (processor, "cutoff2");

    // Automation and preset loads carry no mouse event, so Shift is set as held globally; TearDown
    // clears it.
    juce::ModifierKeys::currentModifiers = shift;

    // Automation on the message thread reaches the groups synchronously.
    RigHelpers::automate (processor, "attackEnvAmp", 4.0f);
    RigHelpers::automate (processor, "cutoff", 0.9f);
    GuiHarness::pump (20);
    EXPECT_FLOAT_EQ (RigHelpers::hostValue (processor, "attackEnvAmp2"), attackTwin);
    EXPECT_FLOAT_EQ (RigHelpers::hostValue (processor, "cutoff2"), cutoffTwin);

    processor.loadProgram (preset);
    GuiHarness::pump (20);
    EXPECT_NEAR (RigHelpers::hostValue (processor, "attackEnvAmp"), RigHelpers::parameter (processor, "attackEnvAmp").convertFrom0to1 (0.2f), 0.006f)
        << "the preset loaded";
    EXPECT_FLOAT_EQ (RigHelpers::hostValue (processor, "attackEnvAmp2"), attackTwin);
    EXPECT_FLOAT_EQ (RigHelpers::hostValue (processor, "cutoff2"), cutoffTwin);
}

TEST_F (ShiftLinkFixture, OneUndoBringsBothLayersBack)
{
    startAt ("releaseEnvAmp", 0.2f);
    startAt ("releaseEnvAmp2", 0.4f);
    // Lets the starting values settle first, or the undo below could take them back along with the
    // drag.
    settle();
    const auto layerOneBefore = RigHelpers::hostValue (processor, "releaseEnvAmp");
    const auto layerTwoBefore = RigHelpers::hostValue (processor, "releaseEnvAmp2");

    dragUp (*rig->amp[0]->sliders[3], 40, shift, 8);
    settle();
    ASSERT_GT (RigHelpers::hostValue (processor, "releaseEnvAmp"), layerOneBefore);
    ASSERT_GT (RigHelpers::hostValue (processor, "releaseEnvAmp2"), layerTwoBefore);

    // A single call must restore both layers; if the twin's change were a separate undo step, one
    // of them would stay moved.
    processor.undoManager.undo();
    GuiHarness::pump (20);
    EXPECT_FLOAT_EQ (RigHelpers::hostValue (processor, "releaseEnvAmp"), layerOneBefore);
    EXPECT_FLOAT_EQ (RigHelpers::hostValue (processor, "releaseEnvAmp2"), layerTwoBefore);
    // The slider is read as well as the parameter, since a correct parameter does not prove that
    // the knob was updated.
    EXPECT_FLOAT_EQ ((float) rig->amp[1]->sliders[3]->getValue(), layerTwoBefore) << "the twin's knob followed";
}
