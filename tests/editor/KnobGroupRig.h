#pragma once

#include "editor/ADSRGui.h"
#include "editor/FilterFreqGui.h"
#include "editor/FilterGUI.h"
#include "editor/LFOTabbedComponent.h"
#include "editor/SliderGroup.h"
#include "editor/WaveFormGUI.h"
#include "editor/look/Theme.h"
#include "engine/VelunSynthAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/**
    The two layer rows and the display row of the main window, built and wired as the editor
    builds them, laid out at the editor's row sizes for a window `scale` × 1150 wide. Lets the
    groups and displays be driven in a window of their own.
*/
struct LayerRowsRig  : public juce::Component
{
    explicit LayerRowsRig (_velunSynthAudioProcessor& p, float newScale = 1.0f)
        : scale (newScale)
    {
        for (int layer = 0; layer < 2; ++layer)
        {
            amp[layer]       = std::make_unique<SliderGroup> (p, ampEnvelopeParameters[(size_t) layer], "ASDR Amp", &ampView, layer);
            filterEnv[layer] = std::make_unique<SliderGroup> (p, filterEnvelopeParameters[(size_t) layer], "ASDR Filter", &filterEnvView, layer);
            filter[layer]    = std::make_unique<FilterGUI> (p, layer, filterView);
            osc[layer]       = std::make_unique<SliderGroup> (p, oscillatorParameters[(size_t) layer], "Osc", &oscView, layer);
            lfo[layer]       = std::make_unique<LFOTabbedComponent> (p, layer, lfoView);

            for (auto* c : row (layer))
                addAndMakeVisible (c);

            lfo[layer]->setCurrentTabIndex (0);
        }

        for (auto* c : displays())
            addAndMakeVisible (c);

        setSize ((int) (1150.0f * scale), rowHeight() * 2 + (int) (rowHeight() * 5.0 / 6.0));
    }

    int rowHeight() const      { return ((int) (600.0f * scale) - 15) / 5; }

    std::array<juce::Component*, 5> row (int layer)
    {
        return { osc[layer].get(), amp[layer].get(), filter[layer].get(), filterEnv[layer].get(), lfo[layer].get() };
    }

    std::array<juce::Component*, 5> displays()
    {
        return { &oscView, &ampView, &filterView, &filterEnvView, &lfoView };
    }

    void resized() override
    {
        guiScale = scale;   // as the editor sets it before it lays out its rows
        const auto t = rowHeight();
        const auto knobUnit = (int) (guiScale * 45.0f);
        const int widths[] = { 5 * knobUnit, 6 * knobUnit, 3 * knobUnit + 40, 6 * knobUnit };

        auto area = getLocalBounds();
        auto first = area.removeFromTop (t);
        auto middle = area.removeFromTop ((int) (t * 5.0 / 6.0));
        auto second = area.removeFromTop (t);

        for (auto [layer, rowArea] : { std::pair { 0, first }, std::pair { 1, second } })
        {
            auto cells = row (layer);

            for (size_t i = 0; i < 4; ++i)
                cells[i]->setBounds (rowArea.removeFromLeft (widths[i]));

            cells[4]->setBounds (rowArea);
        }

        auto views = displays();

        for (size_t i = 0; i < 4; ++i)
            views[i]->setBounds (middle.removeFromLeft (widths[i]).reduced (1));

        views[4]->setBounds (middle.reduced (1));
    }

    float scale;
    ADSRGui ampView, filterEnvView;
    FilterFreqGui filterView;
    WaveFormGUI oscView { 0 }, lfoView { 1 };
    std::unique_ptr<SliderGroup> amp[2], filterEnv[2], osc[2];
    std::unique_ptr<FilterGUI> filter[2];
    std::unique_ptr<LFOTabbedComponent> lfo[2];
};

//==============================================================================
namespace RigHelpers
{
    /** Every component of type T below `root`, in depth-first order, including the contents
        of tabs behind the front one (a tabbed component keeps only the front one as a child).
    */
    template <typename T>
    std::vector<T*> findAll (juce::Component& root)
    {
        std::vector<T*> found;

        std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
        {
            if (auto* t = dynamic_cast<T*> (&c))
                found.push_back (t);

            for (auto* child : c.getChildren())
                visit (*child);

            if (auto* tabs = dynamic_cast<juce::TabbedComponent*> (&c))
                for (int i = 0; i < tabs->getNumTabs(); ++i)
                    if (auto* content = tabs->getTabContentComponent (i); content != nullptr && content->getParentComponent() != &c)
                        visit (*content);
        };

        visit (root);
        return found;
    }

    /** The knobs below `root` named `id`. */
    inline std::vector<MySlider*> knobsNamed (juce::Component& root, const juce::String& id)
    {
        std::vector<MySlider*> knobs;

        for (auto* knob : findAll<MySlider> (root))
            if (knob->getName() == id)
                knobs.push_back (knob);

        return knobs;
    }

    inline juce::RangedAudioParameter& parameter (_velunSynthAudioProcessor& p, const juce::String& id)
    {
        auto* parameter = p.valueTreeState.getParameter (id);
        jassert (parameter != nullptr);
        return *parameter;
    }

    /** The parameter's real value as the host reads it (through its normalised value). */
    inline float hostValue (_velunSynthAudioProcessor& p, const juce::String& id)
    {
        auto& param = parameter (p, id);
        return param.convertFrom0to1 (param.getValue());
    }

    /** Sets a real value as host automation would, from the calling thread. */
    inline void automate (_velunSynthAudioProcessor& p, const juce::String& id, float realValue)
    {
        auto& param = parameter (p, id);
        param.beginChangeGesture();
        param.setValueNotifyingHost (param.convertTo0to1 (realValue));
        param.endChangeGesture();
    }
}
