#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** One row of a synth-parameter descriptor table.

    Range values are single-precision constants held in doubles, except three double
    constants: the "cutoff"/"cutoff2" default 0.99, the "wvefront" maximum 0.99 and the
    "gliss" default 0.1. `kind` means something per table: the parameter class (filter and
    oscillator tables: 0 float, 1 integer, 2 choice), the value step (LFO, delay, reverb,
    chorus and global tables) or nothing (envelope tables).

    Every table, list and constant here is built at static initialisation, never changed
    and safe to read from any thread.
*/
struct ParameterDescriptor
{
    const char* id;
    const char* name;
    double minValue;
    double maxValue;
    double defaultValue;
    float kind;
    const char* unit;   // knob value-text unit, or nullptr for none
};

using ParameterDescriptorTable = std::vector<ParameterDescriptor>;

//==============================================================================
/** Row positions within the tables below, which are also the positions of the matching
    RawParameterTable vectors and preset vectors.
*/
namespace EnvelopeRow   { enum : int { attack, decay, sustain, release, gain, velocityAmount }; }
namespace FilterRow     { enum : int { cutoff, resonance, type }; }
namespace OscillatorRow { enum : int { level, wave, octave, fineTune, syncRatio }; }
namespace LfoRow        { enum : int { rate, division, depth, waveform, sync }; }
namespace DelayRow      { enum : int { dryWet, time, syncedTime, feedback, sync }; }
namespace GlobalRow     { enum : int { ring, fm, foldThreshold, glide, masterVolume }; }

//==============================================================================
/** Amplitude envelopes of layer one and two: A, D, S, R, envelope gain, velocity amount. */
inline const std::array<ParameterDescriptorTable, 2> ampEnvelopeParameters
{{
    {
        { "attackEnvAmp", "A", 0.01f, 5.0f, 0.0f, 0.0f, "s" },
        { "decayEnvAmp", "D", 0.1f, 2.0f, 0.8f, 0.0f, "s" },
        { "sustainEnvAmp", "S", 0.1f, 1.0f, 0.8f, 0.0f, "" },
        { "releaseEnvAmp", "R", 0.01f, 5.0f, 0.8f, 0.0f, "s" },
        { "envGainEnvAmp", "Env", 0.01f, 1.0f, 0.8f, 0.0f, nullptr },
        { "envVelEnvAmp", "Vel", 0.01f, 5.0f, 0.8f, 0.0f, nullptr },
    },
    {
        { "attackEnvAmp2", "A", 0.01f, 5.0f, 0.0f, 0.0f, "s" },
        { "decayEnvAmp2", "D", 0.1f, 2.0f, 0.8f, 0.0f, "s" },
        { "sustainEnvAmp2", "S", 0.1f, 1.0f, 0.8f, 0.0f, "" },
        { "releaseEnvAmp2", "R", 0.01f, 5.0f, 0.8f, 0.0f, "s" },
        { "envGainEnvAmp2", "Env", 0.01f, 1.0f, 0.8f, 0.0f, nullptr },
        { "envVelEnvAmp2", "Vel", 0.01f, 5.0f, 0.8f, 0.0f, nullptr },
    }
}};

/** Filter envelopes of layer one and two, in the same row order as the amplitude envelopes. */
inline const std::array<ParameterDescriptorTable, 2> filterEnvelopeParameters
{{
    {
        { "attackEnvFlter", "A", 0.01f, 5.0f, 0.0f, 0.0f, "s" },
        { "decayEnnvFilter", "D", 0.1f, 2.0f, 0.8f, 0.0f, "s" },
        { "sustainEnvFilter", "S", 0.1f, 1.0f, 0.8f, 0.0f, "" },
        { "releaseEnvFilter", "R", 0.01f, 5.0f, 0.8f, 0.0f, "s" },
        { "envGainEnvFilter", "Env", 0.01f, 1.0f, 0.8f, 0.0f, nullptr },
        { "envVelEnvFilter", "Vel", 0.01f, 100.0f, 0.8f, 0.0f, nullptr },
    },
    {
        { "attackEnvFlter2", "A", 0.01f, 5.0f, 0.0f, 0.0f, "s" },
        { "decayEnnvFilter2", "D", 0.1f, 2.0f, 0.8f, 0.0f, "s" },
        { "sustainEnvFilter2", "S", 0.1f, 1.0f, 0.8f, 0.0f, "" },
        { "releaseEnvFilter2", "R", 0.01f, 5.0f, 0.8f, 0.0f, "s" },
        { "envGainEnvFilter2", "Env", 0.01f, 1.0f, 0.8f, 0.0f, nullptr },
        { "envVelEnvFilter2", "Vel", 0.01f, 100.0f, 0.8f, 0.0f, nullptr },
    }
}};

/** Filters of layer one and two: cutoff (normalised), resonance, type (integer 0 … 2). */
inline const std::array<ParameterDescriptorTable, 2> filterParameters
{{
    {
        { "cutoff", "Freq.", 0.001f, 1.0f, 0.99, 0.0f, nullptr },
        { "q",      "Q",     0.01f,  1.0f, 0.3f, 0.0f, nullptr },
        { "ftype",  "Type",  0.0f,   2.0f, 0.0f, 1.0f, nullptr },
    },
    {
        { "cutoff2", "Freq.", 0.001f, 1.0f, 0.99, 0.0f, nullptr },
        { "q2",      "Q",     0.01f,  1.0f, 0.3f, 0.0f, nullptr },
        { "ftype2",  "Type",  0.0f,   2.0f, 0.0f, 1.0f, nullptr },
    }
}};

/** Oscillators of layer one and two: level, wave, octave, fine tune, sync ratio. */
inline const std::array<ParameterDescriptorTable, 2> oscillatorParameters
{{
    {
        { "volumeosc1", "Vol",  0.0f,   1.0f,  1.0f, 0.0f, nullptr },
        { "waveselect", "Wave", 0.0f,   4.0f,  0.0f, 2.0f, nullptr },
        { "ocatave",    "Oct.", -2.0f,  2.0f,  0.0f, 1.0f, nullptr },
        { "finetune",   "Fine", -12.0f, 12.0f, 0.0f, 0.0f, nullptr },
        { "oscsync",    "Sync", 1.0f,   12.0f, 1.0f, 0.0f, nullptr },
    },
    {
        { "volumeosc2",  "Vol",  0.0f,   1.0f,  1.0f, 0.0f, nullptr },
        { "waveselect2", "Wave", 0.0f,   3.0f,  0.0f, 2.0f, nullptr },
        { "ocatave2",    "Oct.", -2.0f,  2.0f,  0.0f, 1.0f, nullptr },
        { "finetune2",   "Fine", -12.0f, 12.0f, 0.0f, 0.0f, nullptr },
        { "oscsync2",    "Sync", 1.0f,   12.0f, 1.0f, 0.0f, nullptr },
    }
}};

/** The eight LFOs, k = 4 · layer + i with i = 0 amplitude, 1 filter, 2 pitch, 3 sync:
    rate, rate division, depth, waveform, tempo-sync switch.
*/
inline const std::array<ParameterDescriptorTable, 8> lfoParameters
{{
    {
        { "lforate", "LFO Rate", 0.0f, 10.0f, 0.0f, 0.0f, "Hz" },
        { "lforatesync", "----", 0.0f, 7.0f, 0.0f, 2.0f, nullptr },
        { "lfodept", "LFO Dept", 0.0f, 1.0f, 0.0f, 0.0f, nullptr },
        { "lfotypr", "LFO Type", 0.0f, 3.0f, 0.0f, 2.0f, nullptr },
        { "lfosync", "LFO Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
    },
    {
        { "lforate2", "LFO Rate", 0.0f, 10.0f, 0.0f, 0.0f, "Hz" },
        { "lforate2sync", "Sync", 0.0f, 7.0f, 0.0f, 2.0f, nullptr },
        { "lfodept2", "LFO Dept", 0.0f, 1.0f, 0.0f, 0.0f, nullptr },
        { "lfotypr2", "LFO Type", 0.0f, 3.0f, 0.0f, 2.0f, nullptr },
        { "lfosync2", "LFO Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
    },
    {
        { "lforate3", "LFO Rate", 0.0f, 10.0f, 0.0f, 0.0f, "Hz" },
        { "lforate3sync", "Sync", 0.0f, 7.0f, 0.0f, 2.0f, nullptr },
        { "lfodept3", "LFO Dept", 0.0f, 10.0f, 0.0f, 0.0f, nullptr },
        { "lfotypr3", "LFO Type", 0.0f, 3.0f, 0.0f, 2.0f, nullptr },
        { "lfosync3", "LFO Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
    },
    {
        { "lforate4", "LFO Rate", 0.0f, 10.0f, 0.0f, 0.0f, "Hz" },
        { "lforate4sync", "Sync", 0.0f, 7.0f, 0.0f, 2.0f, nullptr },
        { "lfodept4", "LFO Dept", 0.0f, 6.0f, 0.0f, 0.0f, nullptr },
        { "lfotypr4", "LFO Type", 0.0f, 3.0f, 0.0f, 2.0f, nullptr },
        { "lfosync4", "LFO Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
    },
    {
        { "_2lforate", "LFO Rate", 0.0f, 10.0f, 0.0f, 0.0f, "Hz" },
        { "_2lforatesync", "Sync", 0.0f, 7.0f, 0.0f, 2.0f, nullptr },
        { "_2lfodept", "LFO Dept", 0.0f, 1.0f, 0.0f, 0.0f, nullptr },
        { "_2lfotypr", "LFO Type", 0.0f, 3.0f, 0.0f, 2.0f, nullptr },
        { "_2lfosync", "LFO Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
    },
    {
        { "_2lforate2", "LFO Rate", 0.0f, 10.0f, 0.0f, 0.0f, "Hz" },
        { "_2lforate2sync", "Sync", 0.0f, 7.0f, 0.0f, 2.0f, nullptr },
        { "_2lfodept2", "LFO Dept", 0.0f, 1.0f, 0.0f, 0.0f, nullptr },
        { "_2lfotypr2", "LFO Type", 0.0f, 3.0f, 0.0f, 2.0f, nullptr },
        { "_2lfosync2", "LFO Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
    },
    {
        { "_2lforate3", "LFO Rate", 0.0f, 10.0f, 0.0f, 0.0f, "Hz" },
        { "_2lforate3sync", "Sync", 0.0f, 7.0f, 0.0f, 2.0f, nullptr },
        { "_2lfodept3", "LFO Dept", 0.0f, 10.0f, 0.0f, 0.0f, nullptr },
        { "_2lfotypr3", "LFO Type", 0.0f, 3.0f, 0.0f, 2.0f, nullptr },
        { "_2lfosync3", "LFO Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
    },
    {
        { "_2lforate4", "LFO Rate", 0.0f, 10.0f, 0.0f, 0.0f, "Hz" },
        { "_2lforate4sync", "Sync", 0.0f, 7.0f, 0.0f, 2.0f, nullptr },
        { "_2lfodept4", "LFO Dept", 0.0f, 6.0f, 0.0f, 0.0f, nullptr },
        { "_2lfotypr4", "LFO Type", 0.0f, 3.0f, 0.0f, 2.0f, nullptr },
        { "_2lfosync4", "LFO Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
    }
}};

/** Synth-side delay settings (stored and shown, not processed). */
inline const ParameterDescriptorTable delayParameters
{
    { "dreywetdelay",  "Dry Wet ",   0.0f, 1.0f, 0.0f, 0.0f, "%" },
    { "timedelay",     "D. Time",    0.0f, 2.0f, 0.5f, 0.0f, nullptr },
    { "timedelaysync", "D. Time",    0.0f, 7.0f, 0.0f, 1.0f, nullptr },
    { "feedbackdelay", "Feed Back",  0.0f, 1.0f, 0.2f, 0.0f, nullptr },
    { "delaysync",     "Delay Sync", 0.0f, 1.0f, 0.0f, 1.0f, nullptr },
};

/** Synth-side reverb settings (stored and shown, not processed). */
inline const ParameterDescriptorTable reverbParameters
{
    { "drywetreverb", "Dry Wet ",  0.0f, 1.0f, 0.0f, 0.0f, "%" },
    { "roomSize",     "Room Size", 0.0f, 1.0f, 0.2f, 0.0f, nullptr },
    { "damping",      "Damp",      0.0f, 1.0f, 0.2f, 0.0f, nullptr },
    { "width",        "Width",     0.0f, 1.0f, 0.2f, 0.0f, nullptr },
};

/** Synth-side chorus settings (stored and shown, not processed). */
inline const ParameterDescriptorTable chorusParameters
{
    { "drywetchorusfla",   "Dry Wet ", 0.0f, 1.0f,   0.0f,  0.0f, "%" },
    { "depthchorus",       "Depth",    0.0f, 1.0f,   0.1f,  0.0f, nullptr },
    { "ratechorus",        "Rate",     0.0f, 20.0f,  10.0f, 0.0f, nullptr },
    { "phaseoffsetchorus", "Phase",    0.0f, 1.0f,   0.0f,  0.0f, nullptr },
    { "feedbackchorus",    "FeedBack", 0.0f, 0.98f,  0.1f,  0.0f, nullptr },
    { "cftype",            "type",     0.0f, 1.0f,   0.0f,  1.0f, nullptr },
};

/** Ring amount, FM amount, fold threshold, glide time, master volume. */
inline const ParameterDescriptorTable globalParameters
{
    { "ring",      "Ring ",  0.0f, 1.0f,  0.0f, 0.0f, nullptr },
    { "fm",        "FM ",    0.0f, 8.0f,  0.0f, 0.0f, nullptr },
    { "wvefront",  "WF-D ",  0.0f, 0.99,  0.0f, 0.0f, nullptr },
    { "gliss",     "Gliss ", 0.0f, 1.0f,  0.1,  0.0f, nullptr },
    { "volumegen", "M-Vol",  0.0f, 2.0f,  0.5f, 0.0f, nullptr },
};

//==============================================================================
/** Tempo divisions of the LFO rate rows and of the synced effect parameters. */
inline const juce::StringArray syncDivisionNames
{ "1/32", "1/24", "1/16", "1/12", "1/8", "1/6", "1/4", "1/3", "1/2", "2/3", "3/4", "1" };

/** The same divisions as fractions of a bar, indexed by a truncated sync-division value. */
inline constexpr std::array<double, 12> effectSyncDivisions
{ 1.0 / 32.0, 1.0 / 24.0, 1.0 / 16.0, 1.0 / 12.0, 1.0 / 8.0, 1.0 / 6.0,
   1.0 / 4.0, 1.0 / 3.0, 1.0 / 2.0, 2.0 / 3.0, 3.0 / 4.0, 1.0 };

inline const juce::StringArray noteNames
{ "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

inline const juce::StringArray interpolationModeNames { "None", "Linear", "Cubic" };

inline const juce::StringArray lfoShapeCodes { "SIN", "SQR", "SAW", "INV" };

inline const juce::StringArray distortionModeNames
{ "ByPass", "AnalogClip 1", "AnalogClip 2", "Hard Clip", "Hard Analog", "Rectifier",
   "FoldBack", "Non Linear 1", "Sqr root", "Non Linear 2", "Waveshaper 1", "Waveshaper 2" };

inline const juce::StringArray oscWaveNames { "Sin", "Saw", "Triangle", "Square", "Noise" };

inline const juce::StringArray lfoWaveNames { "Sin", "Saw", "Triangle", "Square", "InvSaw" };

inline constexpr std::array<const char*, 3> filterTypeNames { "LP", "HP", "BP" };

/** The 65 effect parameter ids; the index is the parameter's code. */
inline const juce::StringArray effectParameterIds
{
    "CHORUSRATE", "CHORUSDEPTH", "CHORUSDELAY", "CHORUSFEEDBACK", "CHORUSMIX",
    "REVERBROOMSIZE", "REVERBDAMPING", "REVERBWETLEVEL", "REVERBDRYLEVEL", "REVERBWIDTH",
    "DELAYDREYWETDELAY", "DELAYTIMEDELAY", "DELAYTIMEDELAYSYNC", "DELAYFEEDBACKDELAY", "DELAYSYNC",
    "PHASERDEPTH", "PHASERPEEDBAC", "PHASERMIX", "PHASERDECAY", "PHASERRATE",
    "DISTMODE", "DISTDRIVE", "DISTMIX", "DISTTRESHOLD", "PITCHVALUE",
    "RATEDECIMATOR", "BITDECIMATOR", "COMBFILTERDELAY", "REPEATERDIVIDE", "PITCHSLIDEVALUE",
    "LFOFREQ", "LFODEPTH", "LFOWAVETYPE", "LFOSYNC", "LFOSYNCFREQ",
    "REPEATEFADOUT", "FILTERAPPLYEFFECT", "TREMOLOFWAVE", "TREMOLOFREQ", "TREMOLODEPTH",
    "RINGLOFWAVE", "RINGLOFREQ", "RINGODEPTH", "VIBRATOWIDTH", "VIBRATOLFOFREQ",
    "VIBRATOLFOWAVE", "VIBRATOINTERPOLATION", "TREMOLOSYNC", "TREMOLOFREQSYNC", "RINGMUSICALSET",
    "RINGMUSICALNOTE", "RINGMUSICALOCTAVE", "RINGMUSICALFINE", "PITCHMUSICALSET", "PITCHMUSICALOCTAVE",
    "PITCHMUSICALFINE", "REVERBINST", "EFFECTDRYWET", "COMBFILTERLFOWAVE", "COMBFILTERDEPTH",
    "COMBFILTERLFOFREQ", "COMBFILTERLFOFREQSYNC", "COMBFILTERSYNC", "CUTOFFDECIMATOR", "DISTCUTOFF"
};

/** Effect parameter codes, the indices into effectParameterIds and effectParameterValues. */
namespace EffectParam
{
    enum : int
    {
        chorusRate, chorusDepth, chorusDelay, chorusFeedback, chorusMix,
        reverbRoomSize, reverbDamping, reverbWetLevel, reverbDryLevel, reverbWidth,
        delayDryWet, delayTime, delayTimeSync, delayFeedback, delaySync,
        phaserDepth, phaserFeedback, phaserMix, phaserDecay, phaserRate,
        distMode, distDrive, distMix, distThreshold, pitchValue,
        rateDecimator, bitDecimator, combFilterDelay, repeaterDivide, pitchSlideValue,
        lfoFreq, lfoDepth, lfoWaveType, lfoSync, lfoSyncFreq,
        repeatFadeOut, filterApplyEffect, tremoloWave, tremoloFreq, tremoloDepth,
        ringLfoWave, ringLfoFreq, ringDepth, vibratoWidth, vibratoLfoFreq,
        vibratoLfoWave, vibratoInterpolation, tremoloSync, tremoloFreqSync, ringMusicalSet,
        ringMusicalNote, ringMusicalOctave, ringMusicalFine, pitchMusicalSet, pitchMusicalOctave,
        pitchMusicalFine, reverbInst, effectDryWet, combFilterLfoWave, combFilterDepth,
        combFilterLfoFreq, combFilterLfoFreqSync, combFilterSync, cutoffDecimator, distCutoff,
        numEffectParameters
    };
}

//==============================================================================
inline const juce::String connectionGainPrefix   { "PAREFFECTCONNVOL" };
inline const juce::String connectionSwitchPrefix { "EFFECTCONN" };
inline const juce::String nodeXPrefix            { "XCOORD" };
inline const juce::String nodeYPrefix            { "YCOORD" };
inline const juce::String monoParameterId        { "syhthMono" };
inline const juce::String presetBankKey          { "VelunSynthPresets" };

/** The nodes of the effect network by number: the numbers in the routing and position
    identifiers ("EFFECTCONN0-11" connects "In" to "Out") and the order of the node catalogue.
*/
namespace EffectNode
{
    enum : int
    {
        in, reverb, delay, chorus, phaser, distortion, decimator, vibrato, tremolo, pitchShift,
        combFilter, out,
        numNodes
    };
}

/** Number of nodes of the effect network ("In", ten effects, "Out"). */
inline constexpr int numEffectNodes = EffectNode::numNodes;

/** Id of the gain of the connection from node `source` to node `destination`. */
inline juce::String connectionGainId (int source, int destination)
{
    return connectionGainPrefix + juce::String (source) + "-" + juce::String (destination);
}

/** Id of the switch of the connection from node `source` to node `destination`. */
inline juce::String connectionSwitchId (int source, int destination)
{
    return connectionSwitchPrefix + juce::String (source) + "-" + juce::String (destination);
}

inline juce::String nodeXId (int node) { return nodeXPrefix + juce::String (node); }
inline juce::String nodeYId (int node) { return nodeYPrefix + juce::String (node); }

/** Calls `visit (table)` for every descriptor table in the canonical order that parameter
    creation, bank files, randomising and the factory presets all walk.
*/
template <typename Visitor>
void forEachDescriptorTable (Visitor&& visit)
{
    for (auto& t : ampEnvelopeParameters)     visit (t);
    for (auto& t : filterEnvelopeParameters)  visit (t);
    for (auto& t : filterParameters)          visit (t);
    for (auto& t : oscillatorParameters)      visit (t);
    for (auto& t : lfoParameters)             visit (t);
    visit (delayParameters);
    visit (reverbParameters);
    visit (chorusParameters);
    visit (globalParameters);
}
