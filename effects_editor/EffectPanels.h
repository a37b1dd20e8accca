#pragma once

#include "EffectPanelFrame.h"

//==============================================================================
/*  The ten effect panels, one per effect node, each with its own knobs, toggle and combo boxes
    on the shared frame. Every control is attached to its effect parameter, so host changes and
    program loads move it and its changes reach the host. Message thread only.
*/

/** "Reverb": room, damping, wet and dry levels, width, and the "No Tail" switch. */
class ReverbePanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 1;
    explicit ReverbePanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &room, &damp, &wet, &dry, &width;
    juce::TextButton& noTail;
};

/** "Delay": mix, time (or the tempo division when synced) and feedback. */
class DelayPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 2;
    explicit DelayPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &dryWet, &delay, &sync, &feedback;
    juce::TextButton& syncToggle;
};

/** "Chorus": rate, depth, centre delay, feedback and mix. */
class ChorusPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 3;
    explicit ChorusPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &rate, &depth, &centreDelay, &feedback, &mix;
};

/** "Phasor": depth, feedback, mix, centre frequency and rate. */
class PhaserPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 4;
    explicit PhaserPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &depth, &feedback, &mix, &centre, &rate;
};

/** "Distortion": mode, drive, mix, threshold and the tone cutoff. */
class DistortionPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 5;
    explicit DistortionPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &drive, &mix, &threshold, &cutoff;
    juce::ComboBox& mode;
};

/** "Decimator": sample-rate division, bit depth and the tone cutoff. */
class DecimatorPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 6;
    explicit DecimatorPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &rate, &bits, &cutoff;
};

/** "Vibrato": width and LFO rate. */
class VibratoPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 7;
    explicit VibratoPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &width, &frequency;
};

/** "Tremola": depth, LFO rate (or tempo division when synced) and LFO shape. */
class TremoloPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 8;
    explicit TremoloPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &depth, &frequency, &syncFrequency;
    juce::ComboBox& wave;
    juce::TextButton& syncToggle;
};

/** "PitchShift": a free pitch, or octave and semitones when musical, and the glide amount. */
class PitchShifterPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 9;
    explicit PitchShifterPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &pitch, &slide, &octave, &semitones;
    juce::TextButton& musical;
};

/** "CombFilter": delay, and an LFO with its rate (or tempo division), depth and shape. */
class CombFilterPanel  : public EffectPanelFrame
{
public:
    static constexpr int effectNode = 10;
    explicit CombFilterPanel (_velunSynthAudioProcessor&);
    void resized() override;

private:
    CustomRoratySlider &delay, &frequency, &syncFrequency, &depth;
    juce::ComboBox& wave;
    juce::TextButton& syncToggle;
};
