/*
 * Supplies the common base of the effect panels. A derived constructor adds its controls here;
 * each one is created, attached to its parameter and recorded under the parameter's id, and some
 * are also listed for the randomiser. A derived resized then calls placeFrame and positions its
 * controls with the cells from getGrid. Presses travel the other way, from the panel through its
 * parent strip to the window that marks the node.
 */
#include "EffectPanelFrame.h"

#include "MainWindow.h"
#include "editor/look/Theme.h"
#include "engine/VelunSynthAudioProcessor.h"

namespace
{
    const juce::Colour randTextOff { 0xfffff2cc };
    const juce::Colour randTextOn { 0xffffffff };
    const juce::Colour randFace { 0x00000000 };
    const juce::Colour randFaceOn { 0xffffa500 };
    const juce::Colour randOutline { 0x4cff00ff };

    const juce::Colour panelOutline { 0xff000000 };
    const juce::Colour titleFrameColour { 0xffffffff };
    const juce::Colour titleShade { 0x1a000000 };
    const juce::Colour highlightedTitleOutline { 0xff90ee90 };
    const juce::Colour titleOutline { 0xff000000 };
    const juce::Colour comboListBackground { 0xff000000 };

    constexpr float highlightedTitleHeight = 18.0f, titleHeight = 15.0f;
    constexpr int maximumTitleHeight = 30, workAreaInset = 10, cellInset = 3;
}

//==============================================================================
void styleRandButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::textColourOffId, randTextOff);
    button.setColour (juce::TextButton::textColourOnId, randTextOn);
    button.setButtonText ("Rand");
    button.setColour (juce::TextButton::buttonColourId, randFace);
    button.setColour (juce::TextButton::buttonOnColourId, randFaceOn);
    // The framework's text button draws its outline in this colour.
    button.setColour (juce::ComboBox::outlineColourId, randOutline);
}

void placeRandButton (juce::Rectangle<int> area, juce::TextButton& button)
{
    const auto w = area.getWidth(), h = area.getHeight();
    // The quarter is taken in whole pixels first. In a 100 by 300 panel, 300 / 4 = 75 gives a band
    // of 45, so the button sits at x 25, y 260, 50 wide and 35 high.
    const auto band = juce::jmin (h, (int) ((double) (h / 4) * 3.0 / 5.0));
    button.setBounds (w / 4, h - band + 5, juce::jmax (w - 2 * (w / 4), 0), juce::jmax (band - 10, 0));
}

void paintTitleFrame (juce::Graphics& g, const juce::Label& title)
{
    // The label is a child of the panel being painted, so its bounds are already in the panel's
    // coordinates, and it draws its text on top of this frame afterwards.
    const auto b = title.getBounds();

    g.setColour (titleFrameColour);
    g.drawRoundedRectangle ((float) b.getX() + 4.0f, (float) b.getY() + 2.0f,
                            (float) juce::jmax (b.getWidth() - 8, 0), (float) juce::jmax (b.getHeight() - 4, 0),
                            1.0f, 0.3f);

    g.setColour (titleShade);
    g.fillRect (b.getX() + 6, b.getY() + 4, juce::jmax (b.getWidth() - 12, 0), juce::jmax (b.getHeight() - 8, 0));
}

void highlightEffectNode (juce::Component& panel, int node, bool on)
{
    // The chain is exact: the panel's direct parent must be the strip and the strip's direct
    // parent the window. Putting another component in between would silently stop the
    // highlighting.
    auto* strip = dynamic_cast<EffectPanel*> (panel.getParentComponent());

    if (strip == nullptr)
        return;

    if (auto* window = dynamic_cast<MainWindow*> (strip->getParentComponent()))
        window->setHighlightedNode (node, on);
}

//==============================================================================
juce::Rectangle<int> EffectPanelFrame::Grid::left (int row) const
{
    // With a work width of 80 this cell starts at x 13 and is 40 - 6 = 34 wide, ending at 47; the
    // right cell then runs from 53 to 87.
    return { workAreaInset + cellInset, rowTop (row), juce::jmax (workWidth / 2 - 2 * cellInset, 0), rowHeight };
}

juce::Rectangle<int> EffectPanelFrame::Grid::right (int row) const
{
    // The right half takes the spare pixel of an odd work width: 81 splits into 40 and 41, giving
    // cells 34 and 35 wide.
    return { workWidth / 2 + workAreaInset + cellInset, rowTop (row),
             juce::jmax (workWidth - workWidth / 2 - 2 * cellInset, 0), rowHeight };
}

juce::Rectangle<int> EffectPanelFrame::Grid::centre (int row) const
{
    // Half the work width, without the cell inset. At a work width of 80 it covers x 30 to 70 and
    // so overlaps both the left and the right cell of the same row.
    return { workAreaInset + workWidth / 4, rowTop (row), juce::jmax (workWidth - 2 * (workWidth / 4), 0), rowHeight };
}

EffectPanelFrame::Grid EffectPanelFrame::getGrid() const noexcept
{
    Grid grid;
    grid.titleHeight = juce::jmin (getHeight(), maximumTitleHeight);
    grid.workWidth = juce::jmax (getWidth() - 2 * workAreaInset, 0);
    // A height of 300 leaves 270 under the title, so rows are 67 high and 2 pixels stay unused at
    // the bottom. A panel no taller than its title gets rows of height 0.
    grid.rowHeight = juce::jmax (getHeight() - grid.titleHeight, 0) / 4;
    return grid;
}

//==============================================================================
EffectPanelFrame::EffectPanelFrame (_velunSynthAudioProcessor& p, int panelNode)
    : processor (p), node (panelNode)
{
    // A press anywhere on the panel, its children included, highlights the node.
    addMouseListener (this, true);

    addAndMakeVisible (randButton);
    styleRandButton (randButton);
    randButton.onClick = [this] { randomizePanelKnobs(); };

    // The node number indexes the catalogue directly, so a derived class must pass a valid entry.
    const auto& info = effectCatalog[(size_t) node];
    addAndMakeVisible (title);
    title.setText (info.name, juce::dontSendNotification);
    title.setColour (juce::Label::textColourId, juce::Colour (info.colour));
    title.setJustificationType (juce::Justification::centred);
}

EffectPanelFrame::~EffectPanelFrame()
{
    // This body runs while the look and the combo boxes are both still alive, so no box refers to
    // the look by the time it is destroyed.
    for (auto* comboBox : comboBoxes)
        comboBox->setLookAndFeel (nullptr);
}

CustomRoratySlider& EffectPanelFrame::addKnob (const juce::String& caption, int parameterCode, bool isRandomised)
{
    // The array owns the knob through a pointer, so the returned reference stays valid as more
    // controls are added; derived panels keep it for their whole life.
    auto* knob = knobs.add (std::make_unique<CustomRoratySlider>());
    addAndMakeVisible (knob);

    const auto& id = effectParameterIds[parameterCode];
    // The attachment sets the slider's range and value from the parameter, replacing the
    // constructor's defaults.
    sliderAttachments.add (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.valueTreeState, id, *knob));
    knob->setLabelText (caption);
    boundControls.emplace_back (id, knob);

    if (isRandomised)
        randomisedKnobs.push_back (knob);

    return *knob;
}

juce::TextButton& EffectPanelFrame::addToggle (const juce::String& text, int parameterCode)
{
    auto* toggle = toggles.add (std::make_unique<juce::TextButton>());
    addAndMakeVisible (toggle);

    const auto& id = effectParameterIds[parameterCode];
    buttonAttachments.add (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.valueTreeState, id, *toggle));
    ThemeColours::styleTextButton (*toggle);
    toggle->setButtonText (text);
    // The attachment reads the toggle state on a click; without this a click would leave that
    // state, and so the parameter, unchanged.
    toggle->setClickingTogglesState (true);
    boundControls.emplace_back (id, toggle);

    return *toggle;
}

juce::ComboBox& EffectPanelFrame::addComboBox (const juce::String& name, const juce::StringArray& items,
                                               int parameterCode, bool isRandomised)
{
    auto* comboBox = comboBoxes.add (std::make_unique<juce::ComboBox>());
    addAndMakeVisible (comboBox);
    // Set on the look that all combo boxes of this panel share, so repeating it for a further box
    // changes nothing.
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, comboListBackground);

    // Item id = position + 1, as the attachment maps a choice index; an empty entry keeps its id.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].isNotEmpty())
            comboBox->addItem (items[i], i + 1);

    const auto& id = effectParameterIds[parameterCode];
    // Made after the items are in, because the attachment selects the parameter's current choice
    // while it is being constructed.
    comboBoxAttachments.add (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.valueTreeState, id, *comboBox));
    comboBox->setLookAndFeel (&lookAndFeel);
    comboBox->setName (name);
    boundControls.emplace_back (id, comboBox);

    if (isRandomised)
        randomisedComboBoxes.push_back (comboBox);

    return *comboBox;
}

void EffectPanelFrame::swapKnobsWith (juce::TextButton& toggle)
{
    // The framework also fires this when the pointer enters, leaves or presses the button, so a
    // panel's resized must stay cheap and give the same result when repeated. The call is virtual
    // and reaches the derived panel's layout.
    toggle.onStateChange = [this] { resized(); };
}

juce::Component* EffectPanelFrame::getControlFor (const juce::String& parameterId) const
{
    for (const auto& [id, control] : boundControls)
        if (id == parameterId)
            return control;

    return nullptr;
}

//==============================================================================
void EffectPanelFrame::setTitleHighlighted (bool on)
{
    // Starts from the catalogue colour each time, so repeated calls cannot drift. Full brightness
    // keeps the hue and saturation.
    const auto colour = juce::Colour (effectCatalog[(size_t) node].colour);

    title.setFont (juce::Font (on ? highlightedTitleHeight : titleHeight));
    title.setColour (juce::Label::textColourId, on ? colour.withBrightness (1.0f) : colour);
    title.setColour (juce::Label::outlineColourId, on ? highlightedTitleOutline : titleOutline);
}

void EffectPanelFrame::randomizePanelKnobs()
{
    auto& random = juce::Random::getSystemRandom();

    // The knob's interval snaps the value; its attachment then writes the parameter.
    for (auto* knob : randomisedKnobs)
    {
        const auto r = random.nextFloat();
        const auto range = knob->getRange();
        // Uniform over the value range, whatever the skew: a range of 20 to 120 with r = 0.25
        // gives 45. The notification is asynchronous, so the parameters may still hold their old
        // values when this function returns.
        knob->setValue ((float) (range.getStart() + range.getLength() * (double) r), juce::sendNotificationAsync);
    }

    for (auto* comboBox : randomisedComboBoxes)
        comboBox->setSelectedId (1 + random.nextInt (comboBox->getNumItems()), juce::sendNotificationAsync);
}

//==============================================================================
void EffectPanelFrame::placeFrame()
{
    title.setBounds (0, 0, getWidth(), getGrid().titleHeight);
    // The button lies inside row 4, so whatever a panel puts below row 3 has to end above it: in a
    // 300-high panel, row 4 starts at 231 and the button at 260.
    placeRandButton (getLocalBounds(), randButton);
}

void EffectPanelFrame::paint (juce::Graphics& g)
{
    g.fillAll (tabColour);

    g.setColour (panelOutline);
    g.drawRoundedRectangle (2.0f, 2.0f, (float) juce::jmax (getWidth() - 4, 0), (float) juce::jmax (getHeight() - 4, 0),
                            3.0f, 1.0f);

    paintTitleFrame (g, title);
}

void EffectPanelFrame::mouseDown (const juce::MouseEvent&)
{
    highlightEffectNode (*this, node, true);
}

void EffectPanelFrame::mouseUp (const juce::MouseEvent&)
{
    // The framework sends the release to the component that took the press, even if the pointer
    // has left it, so a drag off the panel still clears the highlight.
    highlightEffectNode (*this, node, false);
}
