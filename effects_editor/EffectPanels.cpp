/*
 * Defines the controls and layout of each effect panel. Constructors bind knobs, toggles and combo
 * boxes to effect parameters; resized first calls placeFrame, then puts the controls into grid
 * cells. Where a toggle chooses between knobs, the alternatives share or overlap cells and resized
 * ends by showing one set and hiding the other. It therefore serves as the refresh after a toggle
 * change as well as after a size change. The pixel examples below assume a panel 100 wide and 300
 * high, which gives a work width of 80 and rows 67 high.
 */
#include "EffectPanels.h"

#include "parameters/ParameterDescriptors.h"

namespace
{
    /** Shows `onKnobs` and hides `offKnobs` when the toggle is on, the reverse when it is off. */
    void showForToggle (const juce::TextButton& toggle, std::initializer_list<juce::Component*> onKnobs,
                        std::initializer_list<juce::Component*> offKnobs)
    {
        // Only visibility changes. A hidden knob stays attached, so it keeps following its
        // parameter and is still given a value by "Rand" if it was added as randomised.
        const auto on = toggle.getToggleState();

        for (auto* knob : onKnobs)
            knob->setVisible (on);

        for (auto* knob : offKnobs)
            knob->setVisible (! on);
    }

    /** A toggle at height y, `inset` in from both sides of the work area. */
    juce::Rectangle<int> toggleIn (const EffectPanelFrame::Grid& grid, int y, int inset)
    {
        // The 10 is the work area's left edge. An inset of 13 gives x 23 and width 80 - 26 = 54.
        return { 10 + inset, y, juce::jmax (grid.workWidth - 2 * inset, 0), EffectPanelFrame::toggleHeight };
    }
}

//==============================================================================
ReverbePanel::ReverbePanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      room (addKnob ("Room", EffectParam::reverbRoomSize, true)),
      damp (addKnob ("Damp", EffectParam::reverbDamping, true)),
      wet (addKnob ("Wet", EffectParam::reverbWetLevel, true)),
      dry (addKnob ("Dry", EffectParam::reverbDryLevel, true)),
      width (addKnob ("Width", EffectParam::reverbWidth, true)),
      noTail (addToggle ("No Tail", EffectParam::reverbInst))
{
}

void ReverbePanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    room.setBounds (grid.left (1));
    damp.setBounds (grid.right (1));
    wet.setBounds (grid.left (2));
    dry.setBounds (grid.right (2));
    width.setBounds (grid.centre (3));

    const auto below = width.getBounds();
    // Hangs from the "Width" knob rather than from a row. That knob ends at 231, so the toggle
    // covers 236 to 256, just above the "Rand" button at 260.
    noTail.setBounds (below.getX(), below.getBottom() + 5, below.getWidth(), toggleHeight);
}

//==============================================================================
DelayPanel::DelayPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      dryWet (addKnob ("DryWet", EffectParam::delayDryWet, true)),
      delay (addKnob ("Delay", EffectParam::delayTime, true)),
      sync (addKnob ("Sync", EffectParam::delayTimeSync, true)),
      feedback (addKnob ("FeedB", EffectParam::delayFeedback, true)),
      syncToggle (addToggle ("Sync", EffectParam::delaySync))
{
    // Changes the component's name only; the button still reads "Sync".
    syncToggle.setName ("DSync");
    // Called in the constructor body, when every control reference is bound, since the handler
    // runs resized and that touches all of them.
    swapKnobsWith (syncToggle);
}

void DelayPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    dryWet.setBounds (grid.left (1));
    feedback.setBounds (grid.right (1));
    delay.setBounds (grid.centre (2));
    // Deliberately the same cell as the delay knob; the call at the end leaves just one of the two
    // visible.
    sync.setBounds (grid.centre (2));

    const auto column = grid.centre (3);
    // Thirteen pixels into row 3, which starts at 164, so the toggle covers 177 to 197.
    syncToggle.setBounds (column.getX(), grid.rowTop (3) + 13, column.getWidth(), toggleHeight);

    // Needed on each layout, because both knobs were made visible when they were added and the
    // toggle may already be on from its parameter.
    showForToggle (syncToggle, { &sync }, { &delay });
}

//==============================================================================
ChorusPanel::ChorusPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      rate (addKnob ("Rate", EffectParam::chorusRate, true)),
      depth (addKnob ("Depth", EffectParam::chorusDepth, true)),
      centreDelay (addKnob ("CDelay", EffectParam::chorusDelay, true)),
      feedback (addKnob ("FeedBack", EffectParam::chorusFeedback, true)),
      mix (addKnob ("Dry/Wet", EffectParam::chorusMix, true))
{
}

void ChorusPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    rate.setBounds (grid.left (1));
    depth.setBounds (grid.right (1));
    centreDelay.setBounds (grid.left (2));
    feedback.setBounds (grid.right (2));
    // The odd fifth knob takes the centre cell of its own row, 40 wide against 34 for the paired
    // cells.
    mix.setBounds (grid.centre (3));
}

//==============================================================================
PhaserPanel::PhaserPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      depth (addKnob ("Depth", EffectParam::phaserDepth, true)),
      feedback (addKnob ("FeedBack", EffectParam::phaserFeedback, true)),
      mix (addKnob ("Dry/Wet", EffectParam::phaserMix, true)),
      centre (addKnob ("Center", EffectParam::phaserDecay, true)),
      rate (addKnob ("Rate", EffectParam::phaserRate, true))
{
}

void PhaserPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    depth.setBounds (grid.left (1));
    feedback.setBounds (grid.right (1));
    rate.setBounds (grid.left (2));
    // This knob is bound to phaserDecay, so getControlFor finds it under that parameter's id and
    // not under one resembling its caption.
    centre.setBounds (grid.right (2));
    mix.setBounds (grid.centre (3));
}

//==============================================================================
DistortionPanel::DistortionPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      drive (addKnob ("Drive", EffectParam::distDrive, true)),
      mix (addKnob ("Dry/Wet", EffectParam::distMix, true)),
      threshold (addKnob ("Trhs/Vol", EffectParam::distThreshold, true)),
      cutoff (addKnob ("CutOff", EffectParam::distCutoff, false)),
      mode (addComboBox ("Mode", distortionModeNames, EffectParam::distMode, true))
{
}

void DistortionPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    // The box is centred in row 1 by taking 13 off the top and 13 off the bottom: y 43, height 67
    // - 26 = 41. Rows shorter than 26 give height 0, never a negative one.
    mode.setBounds (10, grid.titleHeight + 13, grid.workWidth, juce::jmax (grid.rowHeight - 26, 0));
    drive.setBounds (grid.left (2));
    mix.setBounds (grid.right (2));
    threshold.setBounds (grid.left (3));
    // Added with isRandomised false, so "Rand" leaves the cutoff where it is while it changes the
    // mode and the other three knobs.
    cutoff.setBounds (grid.right (3));
}

//==============================================================================
DecimatorPanel::DecimatorPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      rate (addKnob ("Rate", EffectParam::rateDecimator, true)),
      bits (addKnob ("Bit", EffectParam::bitDecimator, true)),
      cutoff (addKnob ("CutOff", EffectParam::cutoffDecimator, false))
{
}

void DecimatorPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    // One knob to a row, so each can use the wider centre cell without overlapping a neighbour.
    rate.setBounds (grid.centre (1));
    bits.setBounds (grid.centre (2));
    // Like the distortion cutoff, this one is left out of the randomiser.
    cutoff.setBounds (grid.centre (3));
}

//==============================================================================
VibratoPanel::VibratoPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      width (addKnob ("Width", EffectParam::vibratoWidth, true)),
      frequency (addKnob ("Freq", EffectParam::vibratoLfoFreq, true))
{
}

void VibratoPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    width.setBounds (grid.centre (1));
    // Rows 3 and 4 hold no knobs here; the "Rand" button keeps its place at the bottom regardless.
    frequency.setBounds (grid.centre (2));
}

//==============================================================================
TremoloPanel::TremoloPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      depth (addKnob ("Depth", EffectParam::tremoloDepth, true)),
      frequency (addKnob ("Freq", EffectParam::tremoloFreq, true)),
      syncFrequency (addKnob ("SyncFreq", EffectParam::tremoloFreqSync, true)),
      wave (addComboBox ("Wave", lfoShapeCodes, EffectParam::tremoloWave, true)),
      syncToggle (addToggle ("Sync", EffectParam::tremoloSync))
{
    swapKnobsWith (syncToggle);
}

void TremoloPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    // Four pixels further in than the work area on each side and 15 at top and bottom: x 14, y 45,
    // 72 wide and 37 high.
    wave.setBounds (14, grid.titleHeight + 15, juce::jmax (grid.workWidth - 8, 0), juce::jmax (grid.rowHeight - 30, 0));
    frequency.setBounds (grid.left (2));
    // Shares the cell of the free-running frequency, so exactly one of them may be visible; the
    // toggle decides below.
    syncFrequency.setBounds (grid.left (2));
    depth.setBounds (grid.right (2));
    // Row 3 starts at 164, which puts the toggle at 174 to 194.
    syncToggle.setBounds (toggleIn (grid, grid.rowTop (3) + 10, 13));

    showForToggle (syncToggle, { &syncFrequency }, { &frequency });
}

//==============================================================================
PitchShifterPanel::PitchShifterPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      pitch (addKnob ("Pitch", EffectParam::pitchValue, true)),
      slide (addKnob ("Down/Up", EffectParam::pitchSlideValue, true)),
      octave (addKnob ("Octave", EffectParam::pitchMusicalOctave, true)),
      semitones (addKnob ("Semi", EffectParam::pitchMusicalFine, true)),
      musical (addToggle ("Musical", EffectParam::pitchMusicalSet))
{
    musical.setName ("Wave");
    swapKnobsWith (musical);
}

void PitchShifterPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    // Row 1, inset a seventh of the panel at the sides and 0.32 of the row at top and bottom.
    const auto g = getWidth() / 7;
    const auto d = (int) (grid.rowHeight * 1.6 / 5.0);
    // Here g = 100 / 7 = 14 and d = 67 * 0.32 = 21 after truncation, so the toggle sits at x 24, y
    // 51, 52 wide and 25 high.
    musical.setBounds (10 + g, grid.titleHeight + d, juce::jmax (grid.workWidth - 2 * g, 0), juce::jmax (grid.rowHeight - 2 * d, 0));

    // The centre cell spans x 30 to 70 and overlaps octave (13 to 47) and semitones (53 to 87), so
    // the single knob and the pair must not be shown together.
    pitch.setBounds (grid.centre (2));
    octave.setBounds (grid.left (2));
    semitones.setBounds (grid.right (2));
    // Stays out of the swap and is visible in both modes.
    slide.setBounds (grid.centre (3));

    showForToggle (musical, { &octave, &semitones }, { &pitch });
}

//==============================================================================
CombFilterPanel::CombFilterPanel (_velunSynthAudioProcessor& p)
    : EffectPanelFrame (p, effectNode),
      delay (addKnob ({}, EffectParam::combFilterDelay, true)),
      frequency (addKnob ("Freq", EffectParam::combFilterLfoFreq, false)),
      syncFrequency (addKnob ("SyncFreq", EffectParam::combFilterLfoFreqSync, false)),
      depth (addKnob ("Depth", EffectParam::combFilterDepth, false)),
      wave (addComboBox ("Wave", lfoShapeCodes, EffectParam::combFilterLfoWave, false)),
      syncToggle (addToggle ("Sync", EffectParam::combFilterSync))
{
    swapKnobsWith (syncToggle);
}

void CombFilterPanel::resized()
{
    placeFrame();
    const auto grid = getGrid();

    // The delay is the one control of this panel that "Rand" changes; the others were added with
    // isRandomised false.
    delay.setBounds (grid.centre (1));
    // Starts at the very top of row 2 and gives up all 30 pixels at the bottom, covering 97 to
    // 134. That leaves the room into which row 3 is moved.
    wave.setBounds (14, grid.rowTop (2), juce::jmax (grid.workWidth - 8, 0), juce::jmax (grid.rowHeight - 30, 0));

    // Row 3 moves up by 15, under the shorter combo box.
    const auto shift = 15;
    frequency.setBounds (grid.left (3).translated (0, -shift));
    syncFrequency.setBounds (grid.left (3).translated (0, -shift));
    depth.setBounds (grid.right (3).translated (0, -shift));
    // Follows the moved row: 164 - 15 + 67 + 10 = 226, ten pixels below the knobs' end at 216. It
    // ends at 246, clear of the "Rand" button at 260, so a change to the shift moves this toggle
    // too.
    syncToggle.setBounds (toggleIn (grid, grid.rowTop (3) - shift + grid.rowHeight + 10, 13));

    showForToggle (syncToggle, { &syncFrequency }, { &frequency });
}
