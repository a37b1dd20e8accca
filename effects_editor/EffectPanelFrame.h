#pragma once

#include "CustomRoratySlider.h"
#include "editor/look/VectorLookAndFeels.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class _velunSynthAudioProcessor;
class EffectPanelFrame;

//==============================================================================
/** Gives a text button the "Rand" look: pale text, transparent face, magenta outline. */
void styleRandButton (juce::TextButton&);

/** Places the "Rand" button in the bottom band of `area` (a panel's local bounds). */
void placeRandButton (juce::Rectangle<int> area, juce::TextButton&);

/** Draws the thin white frame and the faint shade behind a panel's title label. */
void paintTitleFrame (juce::Graphics&, const juce::Label& title);

/** Darkens (on) or restores a node's box in the "Effect Network" window that holds `panel` in
    its strip; does nothing for a panel outside such a window.
*/
void highlightEffectNode (juce::Component& panel, int node, bool on);

//==============================================================================
/**
    What the ten effect panels share: the title with the node's name and colour, the panel
    background and title frame, the cell grid, the "Rand" button and its randomiser, and the
    highlighting of the panel's node while the panel is pressed.

    A panel adds its controls through addKnob, addToggle and addComboBox; each is attached to
    its effect parameter with the parameter state's undo manager, and the attachments go before
    the controls, the controls before the look they use. Message thread only.
*/
class EffectPanelFrame  : public juce::Component
{
public:
    ~EffectPanelFrame() override;

    /** The panel's node in the effect network. */
    int getNode() const noexcept   { return node; }

    juce::Label& getTitle() noexcept             { return title; }
    juce::TextButton& getRandButton() noexcept   { return randButton; }

    /** The control attached to an effect parameter, or nullptr when this panel has none. */
    juce::Component* getControlFor (const juce::String& parameterId) const;

    /** Emphasises the title while the panel's node is pressed in the graph. */
    void setTitleHighlighted (bool on);

    /** Gives the panel's randomised knobs and combo boxes random values in their ranges,
        through their attachments.
    */
    void randomizePanelKnobs();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The cells of the panel grid: rows 1 to 4 below the title, left, right and centre. */
    struct Grid
    {
        int titleHeight = 0, workWidth = 0, rowHeight = 0;

        int rowTop (int row) const noexcept   { return titleHeight + (row - 1) * rowHeight; }
        juce::Rectangle<int> left (int row) const;
        juce::Rectangle<int> right (int row) const;
        juce::Rectangle<int> centre (int row) const;
    };

    Grid getGrid() const noexcept;

    static constexpr int toggleHeight = 20;

protected:
    EffectPanelFrame (_velunSynthAudioProcessor&, int node);

    CustomRoratySlider& addKnob (const juce::String& caption, int parameterCode, bool isRandomised);
    juce::TextButton& addToggle (const juce::String& text, int parameterCode);
    juce::ComboBox& addComboBox (const juce::String& name, const juce::StringArray& items,
                                 int parameterCode, bool isRandomised);

    /** Lays the panel out again whenever the toggle changes, so its swapped knobs follow the
        parameter at once: a click, a host change or a program load. Call from the panel's
        constructor once its controls are known.
    */
    void swapKnobsWith (juce::TextButton& toggle);

    /** Places the title and the "Rand" button; every panel's resized starts with it. */
    void placeFrame();

private:
    juce::Label title;
    MyLookAndFeelx lookAndFeel;
    _velunSynthAudioProcessor& processor;
    const int node;

    juce::OwnedArray<CustomRoratySlider> knobs;
    juce::OwnedArray<juce::TextButton> toggles;
    juce::OwnedArray<juce::ComboBox> comboBoxes;
    juce::TextButton randButton;

    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboBoxAttachments;

    std::vector<std::pair<juce::String, juce::Component*>> boundControls;
    std::vector<CustomRoratySlider*> randomisedKnobs;
    std::vector<juce::ComboBox*> randomisedComboBoxes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectPanelFrame)
};
