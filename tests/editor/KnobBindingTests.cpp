/*
 * Checks that each listed parameter and its control in the built editor move each other. The
 * descriptor tables are flattened into cases, and one processor with one open editor then runs
 * them all in turn. Values set by one case stay for the next, so every check compares the controls
 * before and after a step instead of expecting defaults. Each case first goes from parameter to
 * control, with the value set on a second thread, and then from control back to the parameter and
 * the listening host.
 */
#include "KnobGroupRig.h"
#include "helpers/EditorTestHelpers.h"
#include "helpers/GuiHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    struct ControlCase
    {
        juce::String id;
        bool isSwitch;   // a toggle stands for it, not a knob
    };

    /** The 100 synth parameters in table order. */
    std::vector<ControlCase> synthControls()
    {
        std::vector<ControlCase> cases;

        forEachDescriptorTable ([&cases] (const ParameterDescriptorTable& table)
        {
            // The tables carry no mark for a switch, so they are told apart by address. The range
            // test on the pointers relies on the LFO tables lying side by side in one container.
            const auto hasSwitchRow = &table == &delayParameters
                                       || (&table >= &lfoParameters.front() && &table <= &lfoParameters.back());

            // Only the last row of such a table is the switch: with four rows, row 3 alone meets
            // row + 1 == 4.
            for (size_t row = 0; row < table.size(); ++row)
                cases.push_back ({ table[row].id, hasSwitchRow && row + 1 == table.size() });
        });

        return cases;
    }

    /** Records what a host hears of parameter changes. */
    struct HostListener  : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override
        {
            // Keeps just the latest value per index. During automation this runs on the thread
            // that sets the parameter, which is joined before the map is read.
            lastValues[index] = newValue;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        std::map<int, float> lastValues;
    };

    std::map<juce::Slider*, double> sliderValues (juce::Component& root)
    {
        std::map<juce::Slider*, double> values;

        for (auto* s : RigHelpers::findAll<juce::Slider> (root))
            values[s] = s->getValue();

        return values;
    }

    std::map<juce::ToggleButton*, bool> toggleStates (juce::Component& root)
    {
        std::map<juce::ToggleButton*, bool> states;

        for (auto* t : RigHelpers::findAll<juce::ToggleButton> (root))
            states[t] = t->getToggleState();

        return states;
    }

    // Compares exactly, so the smallest move counts. Both maps must come from the same live
    // components: a control found only in the later map makes at() throw, and one found only in
    // the earlier map goes unnoticed.
    template <typename Map>
    std::vector<typename Map::key_type> changedBetween (const Map& before, const Map& after)
    {
        std::vector<typename Map::key_type> changed;

        for (const auto& [control, value] : after)
            if (before.at (control) != value)
                changed.push_back (control);

        return changed;
    }

    /** Sets the parameter from another thread, as a host's automation does, and lets the
        message thread deliver it.
    */
    void automateFromHostThread (_velunSynthAudioProcessor& p, const juce::String& id, float realValue)
    {
        std::thread host ([&] { RigHelpers::automate (p, id, realValue); });
        // Joining first means the value is fully set before the message loop runs; without the
        // pump the controls could still show the old value.
        host.join();
        GuiHarness::pump (20);
    }

    /** Each case's controls in the built editor: exactly the ones it should have, moved by
        automation from another thread (and nothing else moved), and heard by the host when the
        control changes.
    */
    void expectBoundBothWays (const std::vector<ControlCase>& cases)
    {
        HostListener host;   // outlives the processor, which may call it until it goes
        _velunSynthAudioProcessor processor;
        // Declared after the processor, so the editor is closed before the processor goes.
        TestHelpers::OpenEditor open (processor);
        auto& editor = *open;
        processor.addListener (&host);

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.id.toStdString());
            auto& param = RigHelpers::parameter (processor, c.id);
            const auto knobs = RigHelpers::knobsNamed (editor, c.id);

            // Aims at the other side of the midpoint so that the value surely moves: on a plain 0
            // to 1 range, 0.3 goes to 0.8, while 0.5 or 0.7 goes to 0.2.
            const auto far = RigHelpers::hostValue (processor, c.id) < param.convertFrom0to1 (0.5f) ? 0.8f : 0.2f;
            const auto hostTarget = param.convertFrom0to1 (far);

            if (! c.isSwitch)
            {
                ASSERT_EQ (knobs.size(), 1u) << "one knob named by the id";
                auto& knob = *knobs.front();

                // Host side: automation from another thread moves this knob and no other control.
                const auto slidersBefore = sliderValues (editor);
                const auto togglesBefore = toggleStates (editor);
                automateFromHostThread (processor, c.id, hostTarget);
                // Read back instead of using hostTarget, since a stepped parameter may have
                // snapped it.
                const auto hostNow = RigHelpers::hostValue (processor, c.id);
                // The tolerance is a ten-thousandth of the knob's range, so 0.0005 on a range of 0
                // to 5.
                EXPECT_NEAR (knob.getValue(), hostNow, 1.0e-4 * (knob.getMaximum() - knob.getMinimum()));
                EXPECT_EQ (changedBetween (slidersBefore, sliderValues (editor)), std::vector<juce::Slider*> { &knob });
                EXPECT_TRUE (changedBetween (togglesBefore, toggleStates (editor)).empty());

                // Control side: the knob's change reaches the host under the parameter's index.
                host.lastValues.clear();
                // The round trip through the normalised value yields a target the parameter can
                // hold, so that rounding does not look like a lost change.
                const auto legalAt = [&param] (float share) { return param.convertFrom0to1 (param.convertTo0to1 (param.convertFrom0to1 (share))); };
                // On a coarse range the midpoint can snap to the value already set. With only 0
                // and 1, a share of 0.8 gives 1 and so does 0.5; the share 0.2 then gives 0.
                const auto controlTarget = legalAt (0.5f) != hostNow ? legalAt (0.5f) : legalAt (1.0f - far);
                knob.setValue (controlTarget, juce::sendNotificationSync);
                GuiHarness::pump (5);
                EXPECT_NEAR (RigHelpers::hostValue (processor, c.id), controlTarget, 1.0e-4 * (knob.getMaximum() - knob.getMinimum()));
                // Must come before the lookup below, as operator[] would insert a zero for a
                // missing index.
                ASSERT_EQ (host.lastValues.count (param.getParameterIndex()), 1u) << "the host heard of the change";
                EXPECT_FLOAT_EQ (host.lastValues[param.getParameterIndex()], param.getValue());
            }
            else
            {
                EXPECT_TRUE (knobs.empty()) << "a switch has a toggle, not a knob";

                const auto togglesBefore = toggleStates (editor);
                const auto slidersBefore = sliderValues (editor);
                const auto wasOn = param.getValue() >= 0.5f;
                automateFromHostThread (processor, c.id, wasOn ? 0.0f : 1.0f);
                // The toggle is found by its movement, not by a name.
                const auto changedToggles = changedBetween (togglesBefore, toggleStates (editor));
                ASSERT_EQ (changedToggles.size(), 1u) << "exactly one toggle follows the switch";
                auto& toggle = *changedToggles.front();
                EXPECT_EQ (toggle.getToggleState(), ! wasOn);
                EXPECT_TRUE (changedBetween (slidersBefore, sliderValues (editor)).empty());

                host.lastValues.clear();
                // triggerClick only posts a message, so the click takes effect during the pump.
                toggle.triggerClick();
                GuiHarness::pump (20);
                EXPECT_EQ (param.getValue() >= 0.5f, wasOn) << "clicking the toggle sets the switch back";
                EXPECT_EQ (host.lastValues.count (param.getParameterIndex()), 1u) << "the host heard of the click";
            }
        }

    }
}

TEST (KnobBinding, EverySynthParameterHasExactlyItsControlBoundBothWays)
{
    const auto cases = synthControls();
    // Guards against a table dropping out, which would leave its parameters untested without a
    // failure.
    ASSERT_EQ (cases.size(), 100u);
    expectBoundBothWays (cases);
}

TEST (KnobBinding, TheMonoSwitchHasOneToggleBoundBothWays)
{
    expectBoundBothWays ({ { monoParameterId, true } });
}
