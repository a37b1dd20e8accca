/*
 * Checks the effects window against the processor's parameters through simulated mouse input,
 * parameter changes and rendered pixels. The fixture owns one processor and a ControlPanel2 whose
 * effectWindow is the window under test; tests find a control by parameter id through
 * panelOfParameter, act on it, and let the message loop run before they read anything back. The
 * two tables at the top hold the expected wiring, so the window is compared with them and not with
 * itself. Many tests take a snapshot of controls or parameter values before and after an action
 * and assert on the difference.
 */
#include "EffectEditorTestHelpers.h"
#include "editor/look/Theme.h"
#include "effects_editor/ControlPanel2.h"
#include "effects_editor/MainWindow.h"
#include "presets/PresetRandomiser.h"

#include <gtest/gtest.h>

using namespace EffectEditorTestHelpers;
using namespace TestHelpers;
namespace Node = NetworkNode;

namespace
{
    /** Which panel has a control for which effect parameter. Every other effect parameter has
        none in the window.
    */
    const std::map<juce::String, int> panelOfParameter
    {
        { "REVERBROOMSIZE", Node::reverb }, { "REVERBDAMPING", Node::reverb }, { "REVERBWETLEVEL", Node::reverb },
        { "REVERBDRYLEVEL", Node::reverb }, { "REVERBWIDTH", Node::reverb }, { "REVERBINST", Node::reverb },
        { "DELAYDREYWETDELAY", Node::delay }, { "DELAYFEEDBACKDELAY", Node::delay }, { "DELAYTIMEDELAY", Node::delay },
        { "DELAYTIMEDELAYSYNC", Node::delay }, { "DELAYSYNC", Node::delay },
        { "CHORUSRATE", Node::chorus }, { "CHORUSDEPTH", Node::chorus }, { "CHORUSDELAY", Node::chorus },
        { "CHORUSFEEDBACK", Node::chorus }, { "CHORUSMIX", Node::chorus },
        { "PHASERDEPTH", Node::phasor }, { "PHASERPEEDBAC", Node::phasor }, { "PHASERRATE", Node::phasor },
        { "PHASERDECAY", Node::phasor }, { "PHASERMIX", Node::phasor },
        { "DISTMODE", Node::distortion }, { "DISTDRIVE", Node::distortion }, { "DISTMIX", Node::distortion },
        { "DISTTRESHOLD", Node::distortion }, { "DISTCUTOFF", Node::distortion },
        { "RATEDECIMATOR", Node::decimator }, { "BITDECIMATOR", Node::decimator }, { "CUTOFFDECIMATOR", Node::decimator },
        { "VIBRATOWIDTH", Node::vibrato }, { "VIBRATOLFOFREQ", Node::vibrato },
        { "TREMOLOFWAVE", Node::tremola }, { "TREMOLOFREQ", Node::tremola }, { "TREMOLOFREQSYNC", Node::tremola },
        { "TREMOLODEPTH", Node::tremola }, { "TREMOLOSYNC", Node::tremola },
        { "PITCHVALUE", Node::pitchShift }, { "PITCHMUSICALOCTAVE", Node::pitchShift }, { "PITCHMUSICALFINE", Node::pitchShift },
        { "PITCHSLIDEVALUE", Node::pitchShift }, { "PITCHMUSICALSET", Node::pitchShift },
        { "COMBFILTERDELAY", Node::combFilter }, { "COMBFILTERLFOFREQ", Node::combFilter },
        { "COMBFILTERLFOFREQSYNC", Node::combFilter }, { "COMBFILTERDEPTH", Node::combFilter },
        { "COMBFILTERSYNC", Node::combFilter }, { "COMBFILTERLFOWAVE", Node::combFilter },
    };

    /** What "Rand" may change on each panel. */
    const std::map<int, std::set<juce::String>> randomisedParameters
    {
        { Node::reverb, { "REVERBROOMSIZE", "REVERBDAMPING", "REVERBWETLEVEL", "REVERBDRYLEVEL", "REVERBWIDTH" } },
        { Node::delay, { "DELAYDREYWETDELAY", "DELAYTIMEDELAY", "DELAYTIMEDELAYSYNC", "DELAYFEEDBACKDELAY" } },
        { Node::chorus, { "CHORUSRATE", "CHORUSDEPTH", "CHORUSDELAY", "CHORUSFEEDBACK", "CHORUSMIX" } },
        { Node::phasor, { "PHASERDEPTH", "PHASERPEEDBAC", "PHASERMIX", "PHASERDECAY", "PHASERRATE" } },
        { Node::distortion, { "DISTDRIVE", "DISTMIX", "DISTTRESHOLD", "DISTMODE" } },
        { Node::decimator, { "RATEDECIMATOR", "BITDECIMATOR" } },
        { Node::vibrato, { "VIBRATOWIDTH", "VIBRATOLFOFREQ" } },
        { Node::tremola, { "TREMOLODEPTH", "TREMOLOFREQ", "TREMOLOFREQSYNC", "TREMOLOFWAVE" } },
        { Node::pitchShift, { "PITCHVALUE", "PITCHSLIDEVALUE", "PITCHMUSICALOCTAVE", "PITCHMUSICALFINE" } },
        { Node::combFilter, { "COMBFILTERDELAY" } },
    };

    //==============================================================================
    /** Every slider, button and combo box under a component, with a reading of its state. */
    struct ControlReading
    {
        // Entry i here and entry i of states describe the same control, so the two vectors must
        // grow together. The pointers are not owned and are good only while the window keeps its
        // controls.
        std::vector<juce::Component*> controls;
        std::vector<double> states;
    };

    // Walks the tree depth first in child order, so two readings of an unchanged tree put the same
    // control at the same index. changedControls relies on that.
    void collectControls (juce::Component& component, ControlReading& reading)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
            {
                reading.controls.push_back (slider);
                reading.states.push_back (slider->getValue());
            }
            else if (auto* button = dynamic_cast<juce::Button*> (child))
            {
                reading.controls.push_back (button);
                // A push button whose toggle state stays off reads 0.0 in both readings and so
                // does not count as changed.
                reading.states.push_back (button->getToggleState() ? 1.0 : 0.0);
            }
            else if (auto* comboBox = dynamic_cast<juce::ComboBox*> (child))
            {
                reading.controls.push_back (comboBox);
                reading.states.push_back (comboBox->getSelectedId());
            }

            // Sits outside the chain above, so it runs for matched controls too: a button nested
            // inside a slider would get an entry of its own.
            collectControls (*child, reading);
        }
    }

    ControlReading readControls (juce::Component& root)
    {
        ControlReading reading;
        collectControls (root, reading);
        return reading;
    }

    // Matches entries by index, not by pointer, so both readings must come from the same root with
    // no control added or removed in between. The comparison is exact: the smallest change of a
    // slider value counts.
    std::vector<juce::Component*> changedControls (const ControlReading& before, const ControlReading& after)
    {
        std::vector<juce::Component*> changed;

        for (size_t i = 0; i < before.controls.size(); ++i)
            if (before.states[i] != after.states[i])
                changed.push_back (before.controls[i]);

        return changed;
    }

    /** The parameter indices that the processor announced to its host. */
    struct HostView  : public juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override   { changed.insert (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::set<int> changed;
    };

    // The listener above reports indices while the tests name parameters by id, so this searches
    // the processor's list for the id. An unknown id gives -1, which is no parameter's index, so a
    // comparison with announced indices fails instead of matching by chance.
    int parameterIndex (juce::AudioProcessor& processor, const juce::String& id)
    {
        for (auto* parameter : processor.getParameters())
            if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
                if (withId->getParameterID() == id)
                    return parameter->getParameterIndex();

        return -1;
    }

    // Converts the normalised value back to the parameter's own units and asks whether snapping
    // would leave it alone. In a range of 0 to 11 with an interval of 1, 3.0 passes, while 3.4
    // fails because it snaps to 3.0.
    bool isLegalValue (juce::RangedAudioParameter& parameter)
    {
        const auto value = parameter.convertFrom0to1 (parameter.getValue());
        const auto& range = parameter.getNormalisableRange();
        return value >= range.start && value <= range.end && range.snapToLegalValue (value) == value;
    }

    //==============================================================================
    struct EffectPanelTest  : public ::testing::Test
    {
        // GTEST_SKIP returns from here, so without a display strip stays null and the test body
        // does not run. TearDown still does, and resetting a null pointer is harmless.
        void SetUp() override
        {
            if (! GuiHarness::hasDisplay())
                GTEST_SKIP() << "no display";

            open();
        }

        void TearDown() override
        {
            // Menus go first, while the components that may have opened them still exist.
            GuiHarness::dismissMenus();
            strip.reset();
        }

        // Builds the window from the processor's present state. A test may reset strip, change
        // parameters and call this again to see how a new window starts.
        void open()
        {
            strip = std::make_unique<ControlPanel2> (processor);
            window().setVisible (true);
            window().toFront (true);
            settle (100);
        }

        // Parameter changes can reach their controls, and control changes their parameters, by way
        // of queued messages. Without this pause a test may read the old state. The paint at the
        // end brings the window up to date with what the messages changed.
        void settle (int milliseconds = 30)
        {
            GuiHarness::pump (milliseconds);
            GuiHarness::paintNow (window());
        }

        // These three go through strip at each call, so open() must have run. A reference obtained
        // from them must not be used after strip is reset.
        MainWindow& window()                { return *strip->effectWindow; }
        EffectPanel& panels()               { return window().getEffectPanel(); }
        EffectPanelFrame& panel (int node)  { return *panels().getPanel (node); }

        juce::Component& control (const juce::String& id)
        {
            // at() throws for an id that has no row in panelOfParameter, so a test can ask only
            // for parameters the table gives a control.
            auto* c = panel (panelOfParameter.at (id)).getControlFor (id);
            jassert (c != nullptr);
            return *c;
        }

        // The lookup gives null for an id the processor does not declare, so the id must exist
        // before the result is dereferenced.
        juce::RangedAudioParameter& parameter (const juce::String& id)
        {
            return *processor.valueTreeState.getParameter (id);
        }

        // Sends the click to the window at the button's centre instead of calling the button, so
        // the press has to find its way to the right child as a user's would.
        void clickRand (int node)
        {
            auto& button = panel (node).getRandButton();
            GuiHarness::click (window(), GuiHarness::centreOf (button, window()));
            settle (60);   // the knobs write their parameters asynchronously
        }

        // Members are destroyed in reverse order of declaration, so the processor has to stand
        // before strip, which was constructed with it.
        _velunSynthAudioProcessor processor;
        std::unique_ptr<ControlPanel2> strip;
    };
}

//==============================================================================
TEST_F (EffectPanelTest, EveryEffectParameterWithAControlHasExactlyOneBoundBothWays)
{
    HostView host;
    processor.addListener (&host);

    for (const auto& id : effectParameterIds)
    {
        SCOPED_TRACE (id);
        auto& p = parameter (id);

        // A host change moves the parameter's one control, and no other.
        const auto before = readControls (panels());
        // Jumps to the other half of the range, so the value moves by at least 0.3 and a switch
        // flips: 0 goes to 0.8, which rounds to on, and 1 goes to 0.2, which rounds to off.
        p.setValueNotifyingHost (p.getValue() < 0.5f ? 0.8f : 0.2f);
        GuiHarness::pump (10);
        // Reads all the panels, not just the expected one, so a second control bound to the same
        // parameter elsewhere would show up here.
        const auto moved = changedControls (before, readControls (panels()));

        const auto expected = panelOfParameter.find (id);

        // Parameters outside the table are changed as well, since that is how a stray binding to
        // one of them would be noticed.
        if (expected == panelOfParameter.end())
        {
            EXPECT_TRUE (moved.empty()) << "a control follows a parameter that has none";
            continue;
        }

        // Fatal, because the lines below use moved.front(), which is undefined for an empty
        // vector.
        ASSERT_EQ (moved.size(), 1u);
        // Finds the panel by climbing from the control that moved, so the result does not depend
        // on getControlFor.
        auto* owner = moved.front()->findParentComponentOfClass<EffectPanelFrame>();
        ASSERT_NE (owner, nullptr);
        EXPECT_EQ (owner->getNode(), expected->second);

        // The control's own change reaches the host's view of that parameter, and only it.
        host.changed.clear();
        // Taken after the host's change, so the comparison at the end of the pass sees the
        // control's own edit alone.
        const auto valuesBefore = allParameterValues (processor);
        auto* c = moved.front();

        if (auto* slider = dynamic_cast<juce::Slider*> (c))
        {
            // Goes to 0.1 or 0.9 of the slider's travel, whichever is on the far side: a thumb at
            // 0.8 goes to 0.1. Working in travel and not in value keeps the jump large on a skewed
            // range. The synchronous notification runs the listeners before setValue returns, so
            // the parameter can be read on the next line.
            slider->setValue (slider->proportionOfLengthToValue (slider->valueToProportionOfLength (slider->getValue()) > 0.5 ? 0.1 : 0.9),
                              juce::sendNotificationSync);
            // Needs a tolerance because the value passes through a normalised float on its way,
            // while the slider holds a double.
            EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), slider->getValue(), 1.0e-4);
        }
        else if (auto* button = dynamic_cast<juce::Button*> (c))
        {
            button->setToggleState (! button->getToggleState(), juce::sendNotificationSync);
            EXPECT_EQ (p.getValue() >= 0.5f, button->getToggleState());
        }
        else if (auto* comboBox = dynamic_cast<juce::ComboBox*> (c))
        {
            // Picks whichever of ids 1 and 2 is not selected, so the box needs at least two items
            // for a change to happen.
            comboBox->setSelectedId (comboBox->getSelectedId() == 1 ? 2 : 1, juce::sendNotificationSync);
            // Choice indices start at 0 and item ids at 1, because JUCE keeps id 0 for "nothing
            // selected": index 1 must match id 2.
            EXPECT_EQ ((int) p.convertFrom0to1 (p.getValue()) + 1, comboBox->getSelectedId());
        }

        GuiHarness::pump (10);
        EXPECT_EQ (host.changed, std::set<int> { parameterIndex (processor, id) });
        // The line above checks what was announced, this one what changed. A parameter altered
        // without the host being told would pass there and fail here.
        EXPECT_EQ (changedParameters (valuesBefore, allParameterValues (processor)), ids ({ id }));
    }

    // The listener lives on this function's stack while the processor belongs to the fixture, so
    // it has to be unregistered before it goes out of scope.
    processor.removeListener (&host);
}

TEST_F (EffectPanelTest, RandChangesExactlyThePanelsListWithinRange)
{
    // Seeds JUCE's shared generator, so that draws taken from it repeat from run to run.
    juce::Random::getSystemRandom().setSeed (20240611);

    for (const auto& [node, allowed] : randomisedParameters)
    {
        SCOPED_TRACE (effectCatalog[(size_t) node].name);
        std::set<juce::String> everChanged;

        // Several presses: a draw can land on the value a parameter already has.
        for (int press = 0; press < 8; ++press)
        {
            const auto before = allParameterValues (processor);
            clickRand (node);
            const auto changed = changedParameters (before, allParameterValues (processor));

            for (const auto& id : changed)
            {
                EXPECT_EQ (allowed.count (id), 1u) << id << " changed";
                EXPECT_TRUE (isLegalValue (parameter (id))) << id;
            }

            everChanged.insert (changed.begin(), changed.end());
        }

        // With the check inside the loop this makes the match exact: no press changed anything
        // outside the list, and each parameter on it changed in at least one of the eight.
        EXPECT_EQ (everChanged, allowed);
    }

    // Both cutoffs have a control on a randomised panel but are missing from its list, so the
    // presses must leave them at 20000.
    EXPECT_EQ (getParameter (processor, "DISTCUTOFF"), 20000.0f);
    EXPECT_EQ (getParameter (processor, "CUTOFFDECIMATOR"), 20000.0f);
}

TEST_F (EffectPanelTest, RandOnAComboBoxPanelPicksEveryItemInRange)
{
    juce::Random::getSystemRandom().setSeed (99);
    std::set<int> modes, shapes;

    // If twelve modes are equally likely, a given one is missed by all 60 presses with a chance of
    // (11/12)^60, about 0.5 %, so some mode is missing from roughly 6 % of sequences. The result
    // therefore depends on the seed as well as on the number of presses, and changing either can
    // change it.
    for (int press = 0; press < 60; ++press)
    {
        clickRand (Node::distortion);
        clickRand (Node::tremola);
        modes.insert ((int) getParameter (processor, "DISTMODE"));
        shapes.insert ((int) getParameter (processor, "TREMOLOFWAVE"));
    }

    // Choice indices 0 ... 11 and 0 ... 3 are item ids 1 ... 12 and 1 ... 4.
    EXPECT_EQ (modes.size(), 12u);
    // Twelve distinct integers with 0 the lowest and 11 the highest can only be 0 to 11 without a
    // gap.
    EXPECT_EQ (*modes.begin(), 0);
    EXPECT_EQ (*modes.rbegin(), 11);
    EXPECT_EQ (shapes, (std::set<int> { 0, 1, 2, 3 }));
}

TEST_F (EffectPanelTest, SwappingTogglesShowOneSetOfKnobsFromAClickAndFromTheHost)
{
    // The two lists name knobs that take each other's place, and they need not be equally long:
    // the pitch toggle swaps one knob for two.
    struct Case { const char* toggle; std::vector<const char*> whenOn, whenOff; };

    for (const auto& c : { Case { "DELAYSYNC", { "DELAYTIMEDELAYSYNC" }, { "DELAYTIMEDELAY" } },
                           Case { "TREMOLOSYNC", { "TREMOLOFREQSYNC" }, { "TREMOLOFREQ" } },
                           Case { "COMBFILTERSYNC", { "COMBFILTERLFOFREQSYNC" }, { "COMBFILTERLFOFREQ" } },
                           Case { "PITCHMUSICALSET", { "PITCHMUSICALOCTAVE", "PITCHMUSICALFINE" }, { "PITCHVALUE" } } })
    {
        SCOPED_TRACE (c.toggle);

        // Checks both lists at each call, so a toggle that shows the new knobs but forgets to hide
        // the old ones fails. isVisible() reads the knob's own flag, not that of its parents.
        const auto expectShown = [&] (bool on)
        {
            for (auto* id : c.whenOn)
                EXPECT_EQ (control (id).isVisible(), on) << id;

            for (auto* id : c.whenOff)
                EXPECT_EQ (control (id).isVisible(), ! on) << id;
        };

        // Fatal, because the click below flips the toggle: starting from on, it would switch it
        // off and the later checks would say nothing useful.
        ASSERT_EQ (getParameter (processor, c.toggle), 0.0f);
        expectShown (false);

        auto& toggle = control (c.toggle);
        GuiHarness::click (window(), GuiHarness::centreOf (toggle, window()));
        settle();
        EXPECT_EQ (getParameter (processor, c.toggle), 1.0f);
        expectShown (true);

        // The same two states again, reached this time by the parameter alone and without a click.
        setParameter (processor, c.toggle, 0.0f);
        settle();
        expectShown (false);

        setParameter (processor, c.toggle, 1.0f);
        settle();
        expectShown (true);
        setParameter (processor, c.toggle, 0.0f);
        settle();
    }
}

TEST_F (EffectPanelTest, PitchPanelPutsPitchInTheCentreAndOctaveAndSemiBesideIt)
{
    // Row 2 of a 100 x 250 panel: centre (30, 85, 40, 55), left (13, ...), right (53, ...).
    ASSERT_EQ (panel (Node::pitchShift).getBounds().getWidth(), 100);
    // Each arrangement is centred on x = 50: this knob spans 30 to 70, and the pair spans 13 to 47
    // and 53 to 87. They overlap, which is fine because the toggle shows one set at a time. Bounds
    // can be read from a hidden knob too.
    EXPECT_EQ (control ("PITCHVALUE").getBounds(), juce::Rectangle<int> (30, 85, 40, 55));
    EXPECT_EQ (control ("PITCHMUSICALOCTAVE").getBounds(), juce::Rectangle<int> (13, 85, 34, 55));
    EXPECT_EQ (control ("PITCHMUSICALFINE").getBounds(), juce::Rectangle<int> (53, 85, 34, 55));
}

TEST_F (EffectPanelTest, APanelOpensWithItsToggleStateAndFollowsAProgramLoad)
{
    // The toggle is set while no window exists, so the new panel gets no change to follow and has
    // to read the state as it is built.
    strip.reset();
    setParameter (processor, "DELAYSYNC", 1.0f);
    open();

    EXPECT_TRUE (control ("DELAYTIMEDELAYSYNC").isVisible());
    EXPECT_FALSE (control ("DELAYTIMEDELAY").isVisible());

    addPresetFromCurrentState (processor, "Free delay");
    auto& preset = processor.presets.back();
    // The preset was made from the present state, where sync is on. Two values are altered so that
    // loading it has something to change in the window.
    preset.effectValues[(size_t) EffectParam::delaySync] = 0.0f;
    preset.effectValues[(size_t) EffectParam::reverbRoomSize] = 0.9f;

    // The last preset is loaded as program size(), one more than its index, so program numbers of
    // presets start at 1.
    processor.setCurrentProgram ((int) processor.presets.size());
    settle();

    EXPECT_FALSE (control ("DELAYTIMEDELAYSYNC").isVisible());
    EXPECT_TRUE (control ("DELAYTIMEDELAY").isVisible());
    // The float 0.9f lies about 2.4e-8 below the double 0.9, so an exact comparison would fail.
    EXPECT_NEAR (dynamic_cast<juce::Slider&> (control ("REVERBROOMSIZE")).getValue(), 0.9, 1.0e-6);
}

TEST_F (EffectPanelTest, ControlsSitWhereTheReferenceLayoutPutsThem)
{
    // Bounds are relative to the control's parent, not to the window, so rows from different
    // panels can be compared with each other.
    struct Case { const char* id; juce::Rectangle<int> bounds; };

    for (const auto& c : { Case { "REVERBINST", { 30, 200, 40, 20 } },
                           Case { "REVERBROOMSIZE", { 13, 30, 34, 55 } },
                           Case { "REVERBDAMPING", { 53, 30, 34, 55 } },
                           Case { "REVERBWIDTH", { 30, 140, 40, 55 } },
                           Case { "DELAYSYNC", { 30, 153, 40, 20 } },
                           Case { "DISTMODE", { 10, 43, 80, 29 } },
                           Case { "TREMOLOFWAVE", { 14, 45, 72, 25 } },
                           Case { "TREMOLOSYNC", { 23, 150, 54, 20 } },
                           Case { "PITCHMUSICALSET", { 24, 47, 52, 21 } },
                           Case { "COMBFILTERDELAY", { 30, 30, 40, 55 } },
                           Case { "COMBFILTERLFOWAVE", { 14, 85, 72, 25 } },
                           Case { "COMBFILTERLFOFREQ", { 13, 125, 34, 55 } },
                           Case { "COMBFILTERDEPTH", { 53, 125, 34, 55 } },
                           Case { "COMBFILTERSYNC", { 23, 190, 54, 20 } } })
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (control (c.id).getBounds(), c.bounds);
    }

    // Relies on the node numbers from reverb to combFilter having no gap. Reverb is node 1, hence
    // node - 1 below: node 3 starts at x = 200.
    for (int node = Node::reverb; node <= Node::combFilter; ++node)
    {
        SCOPED_TRACE (node);
        EXPECT_EQ (panel (node).getBounds(), juce::Rectangle<int> ((node - 1) * 100, 0, 100, 250));
        EXPECT_EQ (panel (node).getRandButton().getBounds(), juce::Rectangle<int> (25, 218, 50, 27));
        EXPECT_EQ (panel (node).getRandButton().getButtonText(), juce::String ("Rand"));
        EXPECT_EQ (panel (node).getTitle().getText(), effectCatalog[(size_t) node].name);
        EXPECT_EQ (panel (node).getTitle().findColour (juce::Label::textColourId), juce::Colour (effectCatalog[(size_t) node].colour));
    }

    // Casting to a reference throws std::bad_cast if the knob is of another class, so a wrong type
    // fails the test too.
    EXPECT_TRUE (dynamic_cast<CustomRoratySlider&> (control ("COMBFILTERDELAY")).getLabelText().isEmpty());
    EXPECT_EQ (dynamic_cast<CustomRoratySlider&> (control ("PHASERDECAY")).getLabelText(), juce::String ("Center"));
}

TEST_F (EffectPanelTest, AtNineHundredNinetyFiveWideThePanelsLeaveFivePixelsBlack)
{
    // Ten panels share 995 pixels: 99.5 each, cut to 99 whole pixels. They cover 990 and leave
    // columns 990 to 994 free.
    window().setSize (995, 597);
    settle (60);

    for (int node = Node::reverb; node <= Node::combFilter; ++node)
        EXPECT_EQ (panel (node).getBounds(), juce::Rectangle<int> ((node - 1) * 99, 0, 99, panels().getHeight())) << node;

    const auto image = GuiHarness::render (panels());

    for (int x = 990; x < 995; ++x)
        for (int y = 0; y < image.getHeight(); y += 7)
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff000000u) << x << ", " << y;

    // The panels themselves are painted in the theme colour.
    EXPECT_EQ (image.getPixelAt (985, 100), tabColour);
}

TEST_F (EffectPanelTest, PressingAPanelDarkensItsNodeUntilTheRelease)
{
    const auto& knob = control ("DELAYFEEDBACKDELAY");
    const auto onKnob = GuiHarness::centreOf (const_cast<juce::Component&> (knob), window());
    const auto delayBox = window().getNodeBounds()[Node::delay];
    // The same pixel just inside the node's box is read before, during and after the press, so the
    // three colours can be compared directly.
    const auto inBox = delayBox.getTopLeft() + juce::Point<int> (4, 4);
    const auto colour = juce::Colour (effectCatalog[Node::delay].colour);

    EXPECT_EQ (GuiHarness::render (window()).getPixelAt (inBox.x, inBox.y), colour);

    // The press lands on a knob, a child of the panel, so this also shows that pressing a child
    // counts as pressing its panel.
    GuiHarness::mouseDown (window(), onKnob);
    settle();
    EXPECT_EQ (window().getHighlightedNode(), Node::delay);
    EXPECT_EQ (GuiHarness::render (window()).getPixelAt (inBox.x, inBox.y), ThemeColours::darker (colour));

    // Released over the graph, outside every panel.
    GuiHarness::mouseUp (window(), { 600, 150 });
    settle();
    // -1 stands for no node. JUCE sends a release to the component that was pressed, wherever the
    // pointer is by then, so the highlight has to end out here as well.
    EXPECT_EQ (window().getHighlightedNode(), -1);
    EXPECT_EQ (GuiHarness::render (window()).getPixelAt (inBox.x, inBox.y), colour);
}

TEST_F (EffectPanelTest, PressingANodeEmphasisesItsPanelTitleUntilTheRelease)
{
    auto& title = panel (Node::chorus).getTitle();
    const auto colour = juce::Colour (effectCatalog[Node::chorus].colour);
    // No outline colour may be set before the first press, or the one found below could not be put
    // down to it.
    EXPECT_FALSE (title.isColourSpecified (juce::Label::outlineColourId));

    const auto centre = window().getNodeBounds()[Node::chorus].getCentre();
    GuiHarness::mouseDown (window(), centre);
    settle();
    EXPECT_FLOAT_EQ (title.getFont().getHeight(), 18.0f);
    // withBrightness keeps hue and saturation and raises the brightness to full, so the title
    // stays recognisable as the effect's own colour.
    EXPECT_EQ (title.findColour (juce::Label::textColourId), colour.withBrightness (1.0f));
    EXPECT_FLOAT_EQ (title.findColour (juce::Label::textColourId).getBrightness(), 1.0f);
    EXPECT_EQ (title.findColour (juce::Label::outlineColourId), juce::Colour (0xff90ee90));

    GuiHarness::mouseUp (window(), centre);
    settle();
    EXPECT_FLOAT_EQ (title.getFont().getHeight(), 15.0f);
    EXPECT_EQ (title.findColour (juce::Label::textColourId), colour);
    EXPECT_EQ (title.findColour (juce::Label::outlineColourId), juce::Colour (0xff000000));

    // "In" and "Out" have no panel: no title changes.
    std::vector<float> heights;

    // Collects the resting heights in node order, so node n is found at index n - 1.
    for (int node = Node::reverb; node <= Node::combFilter; ++node)
        heights.push_back (panel (node).getTitle().getFont().getHeight());

    for (auto node : { Node::in, Node::out })
    {
        const auto c = window().getNodeBounds()[(size_t) node].getCentre();
        GuiHarness::mouseDown (window(), c);

        // Compared while the button is still down, since a title is enlarged during the press and
        // not after it.
        for (int n = Node::reverb; n <= Node::combFilter; ++n)
            EXPECT_EQ (panel (n).getTitle().getFont().getHeight(), heights[(size_t) n - 1]) << n;

        GuiHarness::mouseUp (window(), c);
    }
}

TEST_F (EffectPanelTest, DraggingAKnobWritesItsParameterWithUndo)
{
    auto& knob = control ("CHORUSDEPTH");
    const auto from = GuiHarness::centreOf (knob, window());
    // Empties the history, so that the undo() below has nothing but the drag to take back.
    processor.undoManager.clearUndoHistory();

    const auto before = allParameterValues (processor);
    // y grows downwards, so -40 is a drag upwards, which raises the knob.
    GuiHarness::drag (window(), from, from + juce::Point<int> (0, -40));
    settle (100);

    EXPECT_EQ (changedParameters (before, allParameterValues (processor)), ids ({ "CHORUSDEPTH" }));
    EXPECT_GT (getParameter (processor, "CHORUSDEPTH"), 0.3f);

    // One undo() has to restore the starting value of 0.3, so all the writes made during the drag
    // must belong to one transaction.
    processor.undoManager.undo();
    settle();
    EXPECT_NEAR (getParameter (processor, "CHORUSDEPTH"), 0.3f, 1.0e-6f);
    EXPECT_NEAR (dynamic_cast<juce::Slider&> (knob).getValue(), 0.3, 1.0e-6);
}

TEST_F (EffectPanelTest, Snapshots)
{
    auto file = GuiHarness::snapshot (window(), "effect-network-with-panels-default");
    // getSize() is 0 for a file that does not exist, so this shows that an image was written. What
    // the image shows is not compared.
    EXPECT_GT (file.getSize(), 0);

    // Every swapped knob's other side, so that all of them are seen once.
    for (auto* id : { "DELAYSYNC", "TREMOLOSYNC", "COMBFILTERSYNC", "PITCHMUSICALSET" })
        setParameter (processor, id, 1.0f);

    window().setSize (995, 597);
    settle (100);
    file = GuiHarness::snapshot (window(), "effect-network-with-panels-995");
    EXPECT_GT (file.getSize(), 0);
}
