/*
 * Works out where each visible text is drawn and fails if one is cut off or two overlap.
 * shownTexts walks the visible components, drawnTextOf measures each label or toggle, and
 * expectReadable judges the collected rectangles, which must all share one coordinate space. The
 * first test does this for the layer rows alone at extreme and middle values, the second for the
 * whole editor with three factory programs. Both need a display and are skipped without one. The
 * snapshots they write are not compared with any earlier image.
 */
#include "KnobGroupRig.h"
#include "helpers/EditorTestHelpers.h"
#include "helpers/GuiHarness.h"
#include "presets/FactoryPresets.h"

#include <gtest/gtest.h>

namespace
{
    /** Where a label's text is drawn, in `root`'s coordinates: its width at the label's font,
        squeezed at most to the framework's 0.7 before it would be cut, centred as the label
        justifies it.
    */
    struct DrawnText
    {
        // Null for a toggle, which expectReadable then reports as "(toggle)".
        juce::Label* label;
        juce::Rectangle<float> area;
        bool fits;
    };

    /** The part of `c` that its parents let it paint, in `root`'s coordinates. */
    juce::Rectangle<float> visibleArea (juce::Component& c, juce::Component& root)
    {
        auto area = root.getLocalArea (&c, c.getLocalBounds());

        // Clips by each parent between c and root, but not by root's own bounds. A component
        // scrolled or pushed wholly outside a parent ends with an empty area.
        for (auto* parent = c.getParentComponent(); parent != nullptr && parent != &root; parent = parent->getParentComponent())
            area = area.getIntersection (root.getLocalArea (parent, parent->getLocalBounds()));

        return area.toFloat();
    }

    DrawnText drawnTextOf (juce::Label& label, juce::Component& root)
    {
        const auto font = label.getFont();
        const auto available = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
        const auto fullWidth = font.getStringWidthFloat (label.getText());
        // Text wider than the label is taken to fill it exactly; whether the squeeze is acceptable
        // is decided separately below.
        const auto width = juce::jmin (fullWidth, available.getWidth());
        const auto height = juce::jmin (font.getHeight(), (float) label.getHeight());
        // Measured in the label's own coordinates and then only shifted by its origin, so this
        // holds as long as no scaling lies between the label and root.
        const auto area = juce::Rectangle<float> (width, height)
                              .withCentre (available.getCentre())
                              + root.getLocalPoint (&label, juce::Point<int>()).toFloat();
        // A text 100 wide passes in 69.5 pixels or more, since 70 must not exceed the available
        // width plus half a pixel for rounding.
        const auto uncut = fullWidth * 0.7f <= available.getWidth() + 0.5f;
        return { &label, area, uncut && visibleArea (label, root).expanded (0.5f).contains (area) };
    }

    /** The tick and text of a toggle as the framework's look draws them. */
    DrawnText drawnTextOf (juce::ToggleButton& toggle, juce::Component& root)
    {
        const auto h = (float) toggle.getHeight();
        const auto fontSize = juce::jmin (15.0f, h * 0.75f);
        const auto tickWidth = fontSize * 1.1f;
        const auto textWidth = juce::Font (fontSize).getStringWidthFloat (toggle.getButtonText());
        // A toggle 20 high gets font size 15 and a tick of 16.5, so a text of 60 takes 86.5 in
        // all. The cap ends the area at the toggle's right edge, so fits tells whether parents
        // hide part of it.
        const auto width = juce::jmin ((float) toggle.getWidth() - 4.0f, tickWidth + 10.0f + textWidth);
        const auto area = juce::Rectangle<float> (4.0f, (h - tickWidth) * 0.5f, width, tickWidth)
                              + root.getLocalPoint (&toggle, juce::Point<int>()).toFloat();
        return { nullptr, area, visibleArea (toggle, root).expanded (0.5f).contains (area) };
    }

    /** Every label with text and every toggle that shows in `root` (front tabs only). */
    std::vector<DrawnText> shownTexts (juce::Component& root)
    {
        std::vector<DrawnText> texts;

        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            // Leaves out the whole subtree, as children of a hidden or empty component cannot be
            // seen either.
            if (! c.isVisible() || c.getBounds().isEmpty())
                return;

            if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText().isNotEmpty())
                texts.push_back (drawnTextOf (*label, root));

            if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
                texts.push_back (drawnTextOf (*toggle, root));

            for (auto* child : c.getChildren())
                visit (*child);
        };

        // Starts at the children, so root's own visibility is not looked at and is left to the
        // caller.
        for (auto* child : root.getChildren())
            visit (*child);

        return texts;
    }

    void expectReadable (const std::vector<DrawnText>& texts)
    {
        const auto textOf = [] (const DrawnText& t) { return t.label != nullptr ? t.label->getText() : juce::String ("(toggle)"); };

        for (size_t i = 0; i < texts.size(); ++i)
        {
            const auto& a = texts[i];
            EXPECT_TRUE (a.fits) << "cut: \"" << textOf (a) << "\" " << a.area.toString();

            // Starts at i + 1, so each pair is tested once and no text against itself.
            for (size_t j = i + 1; j < texts.size(); ++j)
            {
                const auto& b = texts[j];
                // Each side gives up half a pixel, so neighbours may share up to one pixel: areas
                // ending at 50 and starting at 49 meet at 49.5 and do not intersect.
                EXPECT_FALSE (a.area.reduced (0.5f).intersects (b.area.reduced (0.5f)))
                    << "\"" << textOf (a) << "\" " << a.area.toString() << " overlaps \""
                    << textOf (b) << "\" " << b.area.toString();
            }
        }
    }

    void setEverySynthParameterTo (_velunSynthAudioProcessor& p, float share)
    {
        forEachDescriptorTable ([&] (const ParameterDescriptorTable& table)
        {
            // The share is a normalised value, 0 for the bottom of each range and 1 for its top,
            // unlike RigHelpers::automate, which takes real values.
            for (const auto& row : table)
                RigHelpers::parameter (p, row.id).setValueNotifyingHost (share);
        });
    }
}

TEST (KnobGroupSnapshots, EveryTextIsReadableAtBothSizesAndTheGroupsAreSnapshotted)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    struct Case { float scale; float share; const char* name; };
    const Case cases[]
    {
        { 1.0f, 1.0f,  "layer-rows-1150-maxima" },
        { 1.0f, 0.0f,  "layer-rows-1150-minima" },
        { 0.8f, 1.0f,  "layer-rows-920-maxima" },
        { 0.8f, 0.37f, "layer-rows-920-mid" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        _velunSynthAudioProcessor processor;
        setEverySynthParameterTo (processor, c.share);
        // Has to follow the call above, which writes every table row and would overwrite a switch
        // set earlier.
        RigHelpers::automate (processor, "lfosync2", 1.0f);   // one tab of each kind of view
        RigHelpers::automate (processor, "_2lfosync", 1.0f);

        LayerRowsRig rig (processor, c.scale);
        GuiHarness::DesktopWindow window (rig);
        // Layer 0 shows its second tab while layer 1 keeps the first, which the rig selects, since
        // only front tabs are measured.
        rig.lfo[0]->setCurrentTabIndex (1);
        GuiHarness::pump (50);

        const auto texts = shownTexts (rig);
        // Without a minimum, an empty or hidden rig would pass, as there would be nothing to find
        // unreadable.
        ASSERT_GT (texts.size(), 60u);
        expectReadable (texts);

        EXPECT_TRUE (GuiHarness::snapshot (rig, c.name).existsAsFile());
    }
}

TEST (KnobGroupSnapshots, TheEditorShowsEveryKnobTextReadablyForFactoryProgramsAtBothSizes)
{
    if (! GuiHarness::hasDisplay())
        GTEST_SKIP() << "no display";

    _velunSynthAudioProcessor processor;
    buildFactoryPresets (processor);
    // The highest program chosen below is 33, counted from 0, so 34 are needed.
    ASSERT_GE (processor.getNumPrograms(), 34);
    TestHelpers::OpenEditor editor (processor);

    {
        GuiHarness::DesktopWindow window (*editor);

        for (const auto program : { 1, 17, 33 })
        {
            processor.setCurrentProgram (program);

            // The smaller size is 0.8 times the larger in both directions, the same ratio as the
            // rig's two scales.
            for (const auto& [w, h] : { std::pair { 1150, 600 }, std::pair { 920, 480 } })
            {
                SCOPED_TRACE (processor.getProgramName (program) + " at " + juce::String (w));
                editor->setSize (w, h);
                GuiHarness::pump (50);
                // Stops if the editor did not take the size, since the results would then be filed
                // under the wrong width.
                ASSERT_EQ (editor->getWidth(), w);

                // The knob groups' own texts, all of them together, since neighbours may clash.
                std::vector<DrawnText> texts;

                // Asks for every component and sorts out the groups by type, because the three
                // kinds are gathered in one pass.
                for (auto* group : RigHelpers::findAll<juce::Component> (*editor))
                {
                    const auto isKnobGroup = dynamic_cast<SliderGroup*> (group) != nullptr
                                          || dynamic_cast<FilterGUI*> (group) != nullptr
                                          || dynamic_cast<LFOTabbedComponent*> (group) != nullptr;

                    // Each group's texts are measured from its own corner and moved into the
                    // editor's coordinates here, or overlaps between groups could not be compared.
                    // Whether a text fits was judged within its group and is carried over
                    // unchanged.
                    if (isKnobGroup && group->isVisible() && ! group->getBounds().isEmpty())
                        for (const auto& text : shownTexts (*group))
                            texts.push_back ({ text.label, text.area + editor->getLocalPoint (group, juce::Point<int>()).toFloat(), text.fits });
                }

                ASSERT_GT (texts.size(), 100u);
                expectReadable (texts);
                // Program and size are both in the name, giving six separate images such as
                // editor-program1-1150x600.
                GuiHarness::snapshot (*editor, "editor-program" + juce::String (program) + "-" + juce::String (w) + "x" + juce::String (h));
            }
        }
    }
}
