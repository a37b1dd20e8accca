// What a VST3 host sees of the built module: factory answers, buses and the parameter set.

#include "LoadedPlugin.h"

#include <gtest/gtest.h>

namespace
{

// Checks the plug-in through the loaded host view, comparing what the host reads with expectations
// worked out by hand. The tables and the two index formulas describe the parameters, and
// expectParameter compares one such description with the live parameter. Indices 0 to 64 are the
// effects, 65 to 352 the routing, 353 to 376 the node positions and 377 to 477 the synth, 478 in
// total. Most tests read one shared instance at its start values, so a test that moves a parameter
// there would upset others; the rendering test loads instances of its own.
constexpr int continuous = -1;   // VST3 reports no step count: floats, and integers too, since
                                 // JUCE's wrapper only counts steps of discrete parameters

/** One host parameter as the parameter tables define it, worked out by hand: its
    normalised start value from (snapped default - minimum) / (maximum - minimum), and the
    texts the plug-in's default formatting gives (two decimals for a 0.01 step, none for a
    whole step, seven for a continuous range).
*/
struct ExpectedParameter
{
    // Position in the host's parameter list, counted from 0. Inserting a parameter shifts every
    // later index, so the rows after it, the formulas for routing and node positions and the
    // totals of 478 would have to move with it.
    int index;
    // The key for lookups, because display names repeat: "A" is the name of four envelope rows.
    // The struct stores a bare pointer and owns no text, so whatever it points to must outlive the
    // struct.
    const char* id;
    // Display name as the host reads it. The effect rows use the id again, while many synth rows
    // have a short label, a few of which end in a space that the comparison counts.
    const char* name;
    // Number of choices, or the marker above for a range. With n choices the normalised value of
    // choice k is k / (n - 1): "1/12" is choice 3 of 12, so its rows expect 3 / 11 = 0.272727.
    int steps;
    // Lies between 0 and 1 and is rounded to six decimals. CHORUSFEEDBACK runs from -0.99 to 0.99
    // and starts at 0.60, which gives (0.60 + 0.99) / 1.98 = 0.803030.
    float defaultNormalised;
    // Text of the start value after snapping and formatting, so it can hide a small offset: cutoff
    // starts at 0.991 but shows "0.99".
    const char* textAtDefault;
    // This text and the next one pin the two ends of the range, which the normalised start value
    // alone can't do: 0.5 would fit -3 to 3 just as well as -12 to 12.
    const char* textAtZero;
    const char* textAtOne;
};

// Row i describes index i, without gaps from 0 to 64; the routing parameters start at 65. The two
// cutoff rows belong to skewed ranges, where the linear formula above holds just at the ends. Both
// start at the top, so 1.0 is right with or without the skew.
const ExpectedParameter effectParameters[]
{
        { 0, "CHORUSRATE", "CHORUSRATE", continuous, 0.016667f, "0.50", "0.00", "30.00" },
        { 1, "CHORUSDEPTH", "CHORUSDEPTH", continuous, 0.300000f, "0.30", "0.00", "1.00" },
        { 2, "CHORUSDELAY", "CHORUSDELAY", continuous, 0.000000f, "1.00", "1.00", "50.00" },
        { 3, "CHORUSFEEDBACK", "CHORUSFEEDBACK", continuous, 0.803030f, "0.60", "-0.99", "0.99" },
        { 4, "CHORUSMIX", "CHORUSMIX", continuous, 1.000000f, "1.00", "0.00", "1.00" },
        { 5, "REVERBROOMSIZE", "REVERBROOMSIZE", continuous, 0.300000f, "0.30", "0.00", "1.00" },
        { 6, "REVERBDAMPING", "REVERBDAMPING", continuous, 0.400000f, "0.40", "0.00", "1.00" },
        { 7, "REVERBWETLEVEL", "REVERBWETLEVEL", continuous, 0.500000f, "0.50", "0.00", "1.00" },
        { 8, "REVERBDRYLEVEL", "REVERBDRYLEVEL", continuous, 0.500000f, "0.50", "0.00", "1.00" },
        { 9, "REVERBWIDTH", "REVERBWIDTH", continuous, 0.400000f, "0.40", "0.00", "1.00" },
        { 10, "REVERBINST", "REVERBINST", 2, 0.000000f, "Off", "Off", "On" },
        { 11, "DELAYDREYWETDELAY", "DELAYDREYWETDELAY", continuous, 0.400000f, "0.40", "0.00", "1.00" },
        { 12, "DELAYTIMEDELAY", "DELAYTIMEDELAY", continuous, 0.500000f, "0.50", "0.00", "1.00" },
        { 13, "DELAYTIMEDELAYSYNC", "DELAYTIMEDELAYSYNC", 12, 0.272727f, "1/12", "1/32", "1" },
        { 14, "DELAYFEEDBACKDELAY", "DELAYFEEDBACKDELAY", continuous, 0.400000f, "0.40", "0.00", "1.00" },
        { 15, "DELAYSYNC", "DELAYSYNC", 2, 0.000000f, "Off", "Off", "On" },
        { 16, "PHASERDEPTH", "PHASERDEPTH", continuous, 0.656566f, "0.65", "0.00", "0.99" },
        { 17, "PHASERPEEDBAC", "PHASERPEEDBAC", continuous, 0.878788f, "0.75", "-0.99", "0.99" },
        { 18, "PHASERMIX", "PHASERMIX", continuous, 1.000000f, "1.00", "-1.00", "1.00" },
        { 19, "PHASERDECAY", "PHASERDECAY", continuous, 0.900000f, "90.00", "0.00", "100.00" },
        { 20, "PHASERRATE", "PHASERRATE", continuous, 0.200000f, "1.00", "0.00", "5.00" },
        { 21, "DISTMODE", "DISTMODE", 12, 0.090909f, "AnalogClip 1", "ByPass", "Waveshaper 2" },
        { 22, "DISTDRIVE", "DISTDRIVE", continuous, 0.141414f, "15.00", "1.00", "100.00" },
        { 23, "DISTMIX", "DISTMIX", continuous, 1.000000f, "1.00", "-1.00", "1.00" },
        { 24, "DISTTRESHOLD", "DISTTRESHOLD", continuous, 1.000000f, "1.00", "0.02", "1.00" },
        { 25, "DISTCUTOFF", "DISTCUTOFF", continuous, 1.000000f, "20000", "100", "20000" },
        { 26, "PITCHVALUE", "PITCHVALUE", continuous, 0.500000f, "0.00", "-3.00", "3.00" },
        { 27, "PITCHMUSICALSET", "PITCHMUSICALSET", 2, 0.000000f, "Off", "Off", "On" },
        { 28, "PITCHMUSICALOCTAVE", "PITCHMUSICALOCTAVE", continuous, 0.500000f, "0", "-3", "3" },
        { 29, "PITCHMUSICALFINE", "PITCHMUSICALFINE", continuous, 0.500000f, "0", "-12", "12" },
        { 30, "RATEDECIMATOR", "RATEDECIMATOR", continuous, 0.310345f, "10.00", "1.00", "30.00" },
        { 31, "BITDECIMATOR", "BITDECIMATOR", continuous, 1.000000f, "16", "1", "16" },
        { 32, "CUTOFFDECIMATOR", "CUTOFFDECIMATOR", continuous, 1.000000f, "20000", "100", "20000" },
        { 33, "COMBFILTERDELAY", "COMBFILTERDELAY", continuous, 0.500000f, "5.00", "0.00", "10.00" },
        { 34, "COMBFILTERLFOWAVE", "COMBFILTERLFOWAVE", 4, 0.000000f, "SIN", "SIN", "INV" },
        { 35, "COMBFILTERLFOFREQ", "COMBFILTERLFOFREQ", continuous, 0.040000f, "2.00", "0.00", "50.00" },
        { 36, "COMBFILTERDEPTH", "COMBFILTERDEPTH", continuous, 0.500000f, "0.50", "0.00", "1.00" },
        { 37, "COMBFILTERSYNC", "COMBFILTERSYNC", 2, 0.000000f, "Off", "Off", "On" },
        { 38, "COMBFILTERLFOFREQSYNC", "COMBFILTERLFOFREQSYNC", 12, 0.272727f, "1/12", "1/32", "1" },
        { 39, "REPEATERDIVIDE", "REPEATERDIVIDE", continuous, 0.000000f, "1", "1", "64" },
        { 40, "PITCHSLIDEVALUE", "PITCHSLIDEVALUE", continuous, 0.500000f, "0.00", "-3.00", "3.00" },
        { 41, "LFOFREQ", "LFOFREQ", continuous, 0.100000f, "1.00", "0.00", "10.00" },
        { 42, "LFODEPTH", "LFODEPTH", continuous, 0.001000f, "0.01", "0.00", "10.00" },
        { 43, "LFOWAVETYPE", "LFOWAVETYPE", 4, 0.000000f, "SIN", "SIN", "INV" },
        { 44, "LFOSYNC", "LFOSYNC", 2, 0.000000f, "Off", "Off", "On" },
        { 45, "LFOSYNCFREQ", "LFOSYNCFREQ", 12, 0.272727f, "1/12", "1/32", "1" },
        { 46, "REPEATEFADOUT", "REPEATEFADOUT", continuous, 0.001000f, "0.01", "0.00", "10.00" },
        { 47, "FILTERAPPLYEFFECT", "FILTERAPPLYEFFECT", 2, 0.000000f, "Off", "Off", "On" },
        { 48, "TREMOLOFWAVE", "TREMOLOFWAVE", 4, 0.000000f, "SIN", "SIN", "INV" },
        { 49, "TREMOLOFREQ", "TREMOLOFREQ", continuous, 0.040000f, "2.00", "0.00", "50.00" },
        { 50, "TREMOLODEPTH", "TREMOLODEPTH", continuous, 0.500000f, "0.50", "0.00", "1.00" },
        { 51, "TREMOLOSYNC", "TREMOLOSYNC", 2, 0.000000f, "Off", "Off", "On" },
        { 52, "TREMOLOFREQSYNC", "TREMOLOFREQSYNC", 12, 0.272727f, "1/12", "1/32", "1" },
        { 53, "RINGLOFWAVE", "RINGLOFWAVE", 4, 0.000000f, "SIN", "SIN", "INV" },
        { 54, "RINGLOFREQ", "RINGLOFREQ", continuous, 0.000001f, "0.01", "0.00", "10000.00" },
        { 55, "RINGODEPTH", "RINGODEPTH", continuous, 0.300000f, "0.30", "0.00", "1.00" },
        { 56, "RINGMUSICALSET", "RINGMUSICALSET", 2, 0.000000f, "Off", "Off", "On" },
        { 57, "RINGMUSICALNOTE", "RINGMUSICALNOTE", 12, 0.000000f, "C", "C", "B" },
        { 58, "RINGMUSICALOCTAVE", "RINGMUSICALOCTAVE", continuous, 0.000000f, "2", "2", "9" },
        { 59, "RINGMUSICALFINE", "RINGMUSICALFINE", continuous, 0.500000f, "0.00", "-100.00", "100.00" },
        { 60, "VIBRATOLFOWAVE", "VIBRATOLFOWAVE", 4, 0.000000f, "SIN", "SIN", "INV" },
        { 61, "VIBRATOINTERPOLATION", "VIBRATOINTERPOLATION", 3, 0.000000f, "None", "None", "Cubic" },
        { 62, "VIBRATOLFOFREQ", "VIBRATOLFOFREQ", continuous, 0.050000f, "2.00", "0.00", "40.00" },
        { 63, "VIBRATOWIDTH", "VIBRATOWIDTH", continuous, 0.100000f, "0.10", "0.00", "1.00" },
        { 64, "EFFECTDRYWET", "EFFECTDRYWET", continuous, 1.000000f, "1.00", "0.00", "1.00" },
};

// Envelope, filter, oscillator, LFO, delay, reverb, chorus and global rows, then the mono switch.
const ExpectedParameter synthParameters[]
{
        { 377, "attackEnvAmp", "A", continuous, 0.000000f, "0.01", "0.01", "5.00" },
        { 378, "decayEnvAmp", "D", continuous, 0.368421f, "0.80", "0.10", "2.00" },
        { 379, "sustainEnvAmp", "S", continuous, 0.777778f, "0.80", "0.10", "1.00" },
        { 380, "releaseEnvAmp", "R", continuous, 0.158317f, "0.80", "0.01", "5.00" },
        { 381, "envGainEnvAmp", "Env", continuous, 0.797980f, "0.80", "0.01", "1.00" },
        { 382, "envVelEnvAmp", "Vel", continuous, 0.158317f, "0.80", "0.01", "5.00" },
        { 383, "attackEnvAmp2", "A", continuous, 0.000000f, "0.01", "0.01", "5.00" },
        { 384, "decayEnvAmp2", "D", continuous, 0.368421f, "0.80", "0.10", "2.00" },
        { 385, "sustainEnvAmp2", "S", continuous, 0.777778f, "0.80", "0.10", "1.00" },
        { 386, "releaseEnvAmp2", "R", continuous, 0.158317f, "0.80", "0.01", "5.00" },
        { 387, "envGainEnvAmp2", "Env", continuous, 0.797980f, "0.80", "0.01", "1.00" },
        { 388, "envVelEnvAmp2", "Vel", continuous, 0.158317f, "0.80", "0.01", "5.00" },
        { 389, "attackEnvFlter", "A", continuous, 0.000000f, "0.01", "0.01", "5.00" },
        { 390, "decayEnnvFilter", "D", continuous, 0.368421f, "0.80", "0.10", "2.00" },
        { 391, "sustainEnvFilter", "S", continuous, 0.777778f, "0.80", "0.10", "1.00" },
        { 392, "releaseEnvFilter", "R", continuous, 0.158317f, "0.80", "0.01", "5.00" },
        { 393, "envGainEnvFilter", "Env", continuous, 0.797980f, "0.80", "0.01", "1.00" },
        { 394, "envVelEnvFilter", "Vel", continuous, 0.007901f, "0.80", "0.01", "100.00" },
        { 395, "attackEnvFlter2", "A", continuous, 0.000000f, "0.01", "0.01", "5.00" },
        { 396, "decayEnnvFilter2", "D", continuous, 0.368421f, "0.80", "0.10", "2.00" },
        { 397, "sustainEnvFilter2", "S", continuous, 0.777778f, "0.80", "0.10", "1.00" },
        { 398, "releaseEnvFilter2", "R", continuous, 0.158317f, "0.80", "0.01", "5.00" },
        { 399, "envGainEnvFilter2", "Env", continuous, 0.797980f, "0.80", "0.01", "1.00" },
        { 400, "envVelEnvFilter2", "Vel", continuous, 0.007901f, "0.80", "0.01", "100.00" },
        { 401, "cutoff", "Freq.", continuous, 0.990991f, "0.99", "0.00", "1.00" },
        { 402, "q", "Q", continuous, 0.292929f, "0.30", "0.01", "1.00" },
        { 403, "ftype", "Type", continuous, 0.000000f, "0", "0", "2" },
        { 404, "cutoff2", "Freq.", continuous, 0.990991f, "0.99", "0.00", "1.00" },
        { 405, "q2", "Q", continuous, 0.292929f, "0.30", "0.01", "1.00" },
        { 406, "ftype2", "Type", continuous, 0.000000f, "0", "0", "2" },
        { 407, "volumeosc1", "Vol", continuous, 1.000000f, "1.00", "0.00", "1.00" },
        { 408, "waveselect", "Wave", 5, 0.000000f, "Sin", "Sin", "Noise" },
        { 409, "ocatave", "Oct.", continuous, 0.500000f, "0", "-2", "2" },
        { 410, "finetune", "Fine", continuous, 0.500000f, "0.00", "-12.00", "12.00" },
        { 411, "oscsync", "Sync", continuous, 0.000000f, "1.00", "1.00", "12.00" },
        { 412, "volumeosc2", "Vol", continuous, 1.000000f, "1.00", "0.00", "1.00" },
        { 413, "waveselect2", "Wave", 5, 0.000000f, "Sin", "Sin", "Noise" },
        { 414, "ocatave2", "Oct.", continuous, 0.500000f, "0", "-2", "2" },
        { 415, "finetune2", "Fine", continuous, 0.500000f, "0.00", "-12.00", "12.00" },
        { 416, "oscsync2", "Sync", continuous, 0.000000f, "1.00", "1.00", "12.00" },
        { 417, "lforate", "LFO Rate", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 418, "lforatesync", "lforatesync", 12, 0.545455f, "1/4", "1/32", "1" },
        { 419, "lfodept", "LFO Dept", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 420, "lfotypr", "lfotypr", 5, 0.000000f, "Sin", "Sin", "InvSaw" },
        { 421, "lfosync", "LFO Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 422, "lforate2", "LFO Rate", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 423, "lforate2sync", "lforate2sync", 12, 0.545455f, "1/4", "1/32", "1" },
        { 424, "lfodept2", "LFO Dept", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 425, "lfotypr2", "lfotypr2", 5, 0.000000f, "Sin", "Sin", "InvSaw" },
        { 426, "lfosync2", "LFO Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 427, "lforate3", "LFO Rate", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 428, "lforate3sync", "lforate3sync", 12, 0.545455f, "1/4", "1/32", "1" },
        { 429, "lfodept3", "LFO Dept", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 430, "lfotypr3", "lfotypr3", 5, 0.000000f, "Sin", "Sin", "InvSaw" },
        { 431, "lfosync3", "LFO Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 432, "lforate4", "LFO Rate", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 433, "lforate4sync", "lforate4sync", 12, 0.545455f, "1/4", "1/32", "1" },
        { 434, "lfodept4", "LFO Dept", continuous, 0.000000f, "0.0000000", "0.0000000", "6.0000000" },
        { 435, "lfotypr4", "lfotypr4", 5, 0.000000f, "Sin", "Sin", "InvSaw" },
        { 436, "lfosync4", "LFO Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 437, "_2lforate", "LFO Rate", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 438, "_2lforatesync", "_2lforatesync", 12, 0.545455f, "1/4", "1/32", "1" },
        { 439, "_2lfodept", "LFO Dept", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 440, "_2lfotypr", "_2lfotypr", 5, 0.000000f, "Sin", "Sin", "InvSaw" },
        { 441, "_2lfosync", "LFO Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 442, "_2lforate2", "LFO Rate", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 443, "_2lforate2sync", "_2lforate2sync", 12, 0.545455f, "1/4", "1/32", "1" },
        { 444, "_2lfodept2", "LFO Dept", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 445, "_2lfotypr2", "_2lfotypr2", 5, 0.000000f, "Sin", "Sin", "InvSaw" },
        { 446, "_2lfosync2", "LFO Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 447, "_2lforate3", "LFO Rate", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 448, "_2lforate3sync", "_2lforate3sync", 12, 0.545455f, "1/4", "1/32", "1" },
        { 449, "_2lfodept3", "LFO Dept", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 450, "_2lfotypr3", "_2lfotypr3", 5, 0.000000f, "Sin", "Sin", "InvSaw" },
        { 451, "_2lfosync3", "LFO Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 452, "_2lforate4", "LFO Rate", continuous, 0.000000f, "0.0000000", "0.0000000", "10.0000000" },
        { 453, "_2lforate4sync", "_2lforate4sync", 12, 0.545455f, "1/4", "1/32", "1" },
        { 454, "_2lfodept4", "LFO Dept", continuous, 0.000000f, "0.0000000", "0.0000000", "6.0000000" },
        { 455, "_2lfotypr4", "_2lfotypr4", 5, 0.000000f, "Sin", "Sin", "InvSaw" },
        { 456, "_2lfosync4", "LFO Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 457, "dreywetdelay", "Dry Wet ", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 458, "timedelay", "D. Time", continuous, 0.250000f, "0.5000000", "0.0000000", "2.0000000" },
        { 459, "timedelaysync", "D. Time", continuous, 0.000000f, "0", "0", "7" },
        { 460, "feedbackdelay", "Feed Back", continuous, 0.200000f, "0.2000000", "0.0000000", "1.0000000" },
        { 461, "delaysync", "Delay Sync", 2, 0.000000f, "Off", "Off", "On" },
        { 462, "drywetreverb", "Dry Wet ", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 463, "roomSize", "Room Size", continuous, 0.200000f, "0.2000000", "0.0000000", "1.0000000" },
        { 464, "damping", "Damp", continuous, 0.200000f, "0.2000000", "0.0000000", "1.0000000" },
        { 465, "width", "Width", continuous, 0.200000f, "0.2000000", "0.0000000", "1.0000000" },
        { 466, "drywetchorusfla", "Dry Wet ", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 467, "depthchorus", "Depth", continuous, 0.100000f, "0.1000000", "0.0000000", "1.0000000" },
        { 468, "ratechorus", "Rate", continuous, 0.500000f, "10.0000000", "0.0000000", "20.0000000" },
        { 469, "phaseoffsetchorus", "Phase", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 470, "feedbackchorus", "FeedBack", continuous, 0.102041f, "0.1000000", "0.0000000", "0.9800000" },
        { 471, "cftype", "type", continuous, 0.000000f, "0", "0", "1" },
        { 472, "ring", "Ring ", continuous, 0.000000f, "0.0000000", "0.0000000", "1.0000000" },
        { 473, "fm", "FM ", continuous, 0.000000f, "0.0000000", "0.0000000", "8.0000000" },
        { 474, "wvefront", "WF-D ", continuous, 0.000000f, "0.0000000", "0.0000000", "0.9900000" },
        { 475, "gliss", "Gliss ", continuous, 0.100000f, "0.1000", "0.0000", "1.0000" },
        { 476, "volumegen", "M-Vol", continuous, 0.250000f, "0.5000000", "0.0000000", "2.0000000" },
        { 477, "syhthMono", "syhthMono", 2, 0.000000f, "Off", "Off", "On" },
};

// Hands out a reference to the shared plug-in, not a copy. expectParameter also compares current
// values, so code that changes a parameter through this reference has to restore it before another
// test reads it.
LoadedPlugin& plugin()
{
    return LoadedPlugin::shared();
}

// Looks the parameter up by index, then checks identity, name, steps, start value and three texts.
// The function must return void because ASSERT_NE leaves it with a plain return. That return ends
// this call alone, so a caller's loop still goes on to its next row.
void expectParameter (const ExpectedParameter& expected)
{
    // Adds the index and id to each failure reported until the function returns. Without it a
    // failure in a loop over dozens of rows would not say which row it came from.
    SCOPED_TRACE (juce::String ("host index ") + juce::String (expected.index) + " (" + expected.id + ")");

    // The index leads and the id is checked against it below. The null check has to stop here
    // because the lines after it dereference the pointer.
    auto* parameter = plugin().parameterAt (expected.index);
    ASSERT_NE (parameter, nullptr);

    // Compares pointers, so the id and the index must lead to the very same object. Two parameters
    // with equal names and ranges can't pass for each other here.
    EXPECT_EQ (parameter, plugin().findParameter (expected.id)) << "the id lives at another index";
    EXPECT_EQ (parameter->getName (128), juce::String (expected.name));

    // Translates the marker into the count JUCE reports for a parameter without steps of its own.
    // Asking JUCE for that count avoids writing its value down here.
    const auto expectedSteps = expected.steps == continuous ? juce::AudioProcessor::getDefaultNumParameterSteps()
                                                            : expected.steps;
    EXPECT_EQ (parameter->getNumSteps(), expectedSteps);
    // The tables round to six decimals, an error of up to 0.0000005, so the tolerance leaves room
    // for that and for float arithmetic. It is larger than the 0.000001 of RINGLOFREQ, where the
    // text "0.01" is what tells the start value from zero.
    EXPECT_NEAR (parameter->getDefaultValue(), expected.defaultNormalised, 2.0e-6f);

    // Formats the plug-in's own default, not the rounded number from the table, so that table
    // rounding can't tip the text into a neighbouring step. The 128 is the maximum text length and
    // is far above the longest text expected here.
    EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 128), juce::String (expected.textAtDefault));
    EXPECT_EQ (parameter->getText (0.0f, 128), juce::String (expected.textAtZero));
    EXPECT_EQ (parameter->getText (1.0f, 128), juce::String (expected.textAtOne));

    // A fresh instance starts every parameter at its host default.
    EXPECT_NEAR (parameter->getValue(), expected.defaultNormalised, 2.0e-6f);
}

// Builds ids such as "EFFECTCONN0-11", source first and without zero padding. The hyphen keeps
// pairs apart: without it source 1 to destination 11 and source 11 to destination 1 would both end
// in "111".
juce::String routingId (const char* prefix, int source, int destination)
{
    return juce::String (prefix) + juce::String (source) + "-" + juce::String (destination);
}

// Fixture for the tests below. It has no members of its own; the tests reach the plug-in through
// plugin(), so state on the shared instance carries over from one test to the next.
class HostView  : public ::testing::Test
{
protected:
    // Runs before each test. A fatal failure here makes GoogleTest skip the test body, so the
    // bodies can use the host and the instance without checking the load again.
    void SetUp() override
    {
        ASSERT_TRUE (plugin().isLoaded()) << plugin().getLoadError();
    }
};

} // namespace

//==============================================================================
TEST_F (HostView, FactoryGivesNameVendorVersionAndInstrumentCategory)
{
    // The description is what a host can list for the module, while the last check of this test
    // asks the running instance for its name. Both must give the same text.
    const auto& description = plugin().host().getDescription();

    EXPECT_EQ (description.name, "VelunSynthV-3-1");
    EXPECT_EQ (description.manufacturerName, "Velun");
    EXPECT_EQ (description.version, "3.1.0");
    // The category is one string that can hold several terms, so the test looks for each term and
    // does not depend on their order or separator.
    EXPECT_TRUE (description.category.contains ("Instrument")) << description.category;
    EXPECT_TRUE (description.category.contains ("Synth")) << description.category;
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (plugin().instance().getName(), "VelunSynthV-3-1");
}

// An instrument makes its sound from MIDI, so a host must find no audio input. In the bus calls
// true stands for input and false for output.
TEST_F (HostView, HasNoInputAndOneOutputBusNamedOutput)
{
    auto& instance = plugin().instance();

    EXPECT_EQ (instance.getBusCount (true), 0);
    // Has to be fatal, since the next lines dereference output bus 0.
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getBus (false, 0)->getName(), "Output");
    // Reads the default layout, not the current one, so the answer does not depend on a layout
    // chosen later.
    EXPECT_EQ (instance.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (instance.acceptsMidi());
    EXPECT_TRUE (instance.producesMidi());
}

// Offers one output layout at a time and compares the answer with a fixed list. The two accepted
// layouts are the ones the rendering test then prepares; the four larger ones must be refused.
TEST_F (HostView, AcceptsMonoAndStereoOutputOnly)
{
    // The label is there for the failure message, where the layout itself would not print in
    // readable form.
    struct Case { const char* label; juce::AudioChannelSet layout; bool accepted; };

    const Case cases[]
    {
        { "mono", juce::AudioChannelSet::mono(), true },
        { "stereo", juce::AudioChannelSet::stereo(), true },
        { "LCR", juce::AudioChannelSet::createLCR(), false },
        { "quadraphonic", juce::AudioChannelSet::quadraphonic(), false },
        { "5.1", juce::AudioChannelSet::create5point1(), false },
        { "7.1", juce::AudioChannelSet::create7point1(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plugin().host().supportsOutputLayout (c.layout), c.accepted) << c.label;
}

// Goes beyond asking whether a layout is supported: it prepares the plug-in with one and with two
// channels and renders a note. It checks the size of the result, not how it sounds.
TEST_F (HostView, PreparesAndRendersInMonoAndStereo)
{
    for (const int channels : { 1, 2 })
    {
        // A separate plug-in for each channel count, destroyed at the end of the pass. Mono
        // therefore can't leave anything behind for stereo, and the shared instance is neither
        // prepared nor played by this test.
        LoadedPlugin fresh;
        ASSERT_TRUE (fresh.isLoaded()) << fresh.getLoadError();
        ASSERT_TRUE (fresh.prepare (44100.0, 256, channels)) << channels << " channels";

        // Confirms that the main bus really took the requested width, which a successful return
        // from prepare does not show by itself.
        EXPECT_EQ (fresh.instance().getMainBusNumOutputChannels(), channels);

        // Four blocks of 256 samples must come back as one buffer of 1024 samples, with the
        // channel count asked for above.
        const auto audio = fresh.renderBlocks (4, LoadedPlugin::makeNote (60, 0.8f, 10, 900));
        EXPECT_EQ (audio.getNumChannels(), channels);
        EXPECT_EQ (audio.getNumSamples(), 4 * 256);
    }
}

// Hosts may address parameters by position, so the plug-in's own ones must fill 0 to 477 before
// anything the framework adds. The test checks the total, then the bypass at 478, then sorts the
// rest by name and compares each with the owner the host view reports.
TEST_F (HostView, PluginsOwnParametersComeFirstThenTheFrameworks)
{
    auto& host = plugin().host();
    const auto parameters = host.getParameters();

    // The total is 65 effect, 288 routing, 24 position and 101 synth parameters. Both size checks
    // are fatal because the code below reads index 478 directly.
    ASSERT_EQ (host.getNumOwnParameters(), 478);
    ASSERT_GT (parameters.size(), 478);

    // The wrapper adds its bypass switch right after the plug-in's own parameters.
    EXPECT_EQ (parameters[478], plugin().instance().getBypassParameter());
    EXPECT_EQ (parameters[478]->getName (128), "Bypass");

    // Counted separately, so that the totals can be checked after the loop as well as the owner of
    // each entry.
    int midiControllerProxies = 0;
    int programSelectors = 0;

    // Starts one past the bypass, which has been checked already.
    for (int i = 479; i < parameters.size(); ++i)
    {
        const auto name = parameters[i]->getName (128);

        // The name prefix decides which kind an entry should be. Whatever lacks it must be the
        // program selector, so an unknown framework parameter fails with its index.
        if (name.startsWith ("MIDI CC "))
        {
            ++midiControllerProxies;
            EXPECT_EQ (host.getOwner (i), velun::ParameterOwner::frameworkMidiController) << i;
        }
        else
        {
            ++programSelectors;
            EXPECT_EQ (name, "Program") << "unexpected framework parameter at " << i;
            EXPECT_EQ (host.getOwner (i), velun::ParameterOwner::frameworkProgram) << i;
        }
    }

    // 16 MIDI channels × 130 controller slots; a program selector only with several programs.
    EXPECT_EQ (midiControllerProxies, 16 * 130);
    // Expects exactly one selector if there are several programs and none otherwise, so changing
    // the number of programs needs no change here.
    EXPECT_EQ (programSelectors, plugin().getNumPrograms() > 1 ? 1 : 0);

    // Fatal on purpose: if the boundary were off, one message is enough where up to 478 could
    // follow.
    for (int i = 0; i < 478; ++i)
        ASSERT_EQ (host.getOwner (i), velun::ParameterOwner::plugin) << i;
}

// Runs the table for indices 0 to 64. Each row is checked even if an earlier one fails.
TEST_F (HostView, EffectParametersShowTheHostTheirNamesStepsStartValuesAndTexts)
{
    for (const auto& expected : effectParameters)
        expectParameter (expected);
}

// Runs the table for indices 377 to 477. Names repeat across envelopes, oscillators and LFOs here,
// so the id comparison is what shows that a row met the right parameter.
TEST_F (HostView, SynthParametersShowTheHostTheirNamesStepsStartValuesAndTexts)
{
    for (const auto& expected : synthParameters)
        expectParameter (expected);
}

// Covers 12 sources by 12 destinations, each pair with a gain followed by its switch, which makes
// 288 parameters. They follow a rule, so the expectations are computed here instead of listed in a
// table.
TEST_F (HostView, RoutingParametersFollowTheIdentifierRuleWithOnlyInToOutSwitchedOn)
{
    int switchesOn = 0;

    for (int source = 0; source < 12; ++source)
    {
        for (int destination = 0; destination < 12; ++destination)
        {
            // Destinations run fastest and each pair takes two places. Pair 0-11 has its gain at
            // 65 + 2 * 11 = 87 and its switch at 88; the last pair, 11-11, ends at 352, right
            // before the node positions.
            const auto gainIndex = 65 + 2 * (12 * source + destination);
            // The ids stay in named strings for the whole pass because ExpectedParameter keeps raw
            // pointers into them. A temporary string would be gone before expectParameter reads
            // the text.
            const auto gainId = routingId ("PAREFFECTCONNVOL", source, destination);
            const auto switchId = routingId ("EFFECTCONN", source, destination);
            // Node 0 is the input and node 11 the output, so this one connection sends the signal
            // straight through by default.
            const bool isInToOut = source == 0 && destination == 11;

            // Gains: 0.01 … 1 in 0.01 steps from 0.95, i.e. (0.95 - 0.01) / 0.99 of travel.
            const ExpectedParameter gain { gainIndex, gainId.toRawUTF8(), gainId.toRawUTF8(), continuous,
                                           0.949495f, "0.95", "0.01", "1.00" };
            expectParameter (gain);

            // Switches are whole numbers 0 … 1, not on/off parameters: no "Off"/"On", no steps.
            const ExpectedParameter connection { gainIndex + 1, switchId.toRawUTF8(), switchId.toRawUTF8(), continuous,
                                                 isInToOut ? 1.0f : 0.0f, isInToOut ? "1" : "0", "0", "1" };
            expectParameter (connection);

            // Counts what the plug-in reports, not isInToOut, so the total checked below is
            // independent of the expectation computed above.
            if (plugin().parameterAt (gainIndex + 1)->getDefaultValue() > 0.5f)
                ++switchesOn;
        }
    }

    EXPECT_EQ (switchesOn, 1);
    // Uses the literal index 88 to cross-check the formula: a mistake made in both the rule and
    // its use would still show here. The next line then reads the switch by id and expects it to
    // be on.
    EXPECT_EQ (plugin().findParameter ("EFFECTCONN0-11"), plugin().parameterAt (88));
    EXPECT_EQ (plugin().getText ("EFFECTCONN0-11"), "1");
}

// Each of the 12 nodes has an x and a y parameter next to each other, both whole numbers from 0 to
// 10000.
TEST_F (HostView, NodePositionsFollowTheLayoutRule)
{
    for (int node = 0; node < 12; ++node)
    {
        // x: 100 for "In", 950 for "Out", 80 n + 20 between; y: 50 at both ends, 250 odd, 200 even.
        const int x = node == 0 ? 100 : (node == 11 ? 950 : 80 * node + 20);
        // Worked through: node 1 sits at (100, 250), node 2 at (180, 200) and node 10 at (820,
        // 200). Node 1 shares its x with node 0, and the y of 50 at the ends keeps the two apart.
        const int y = (node == 0 || node == 11) ? 50 : (node % 2 == 1 ? 250 : 200);

        // These four strings must live until both calls below return, since the expectation holds
        // pointers to their text and no copies.
        const auto xId = "XCOORD" + juce::String (node);
        const auto yId = "YCOORD" + juce::String (node);
        const auto xText = juce::String (x);
        const auto yText = juce::String (y);

        // The range starts at 0, so the normalised value is a plain division: 820 becomes 0.082.
        // Node 11 takes 375 and 376, and the synth parameters follow at 377.
        expectParameter ({ 353 + 2 * node, xId.toRawUTF8(), xId.toRawUTF8(), continuous, (float) x / 10000.0f,
                           xText.toRawUTF8(), "0", "10000" });
        expectParameter ({ 354 + 2 * node, yId.toRawUTF8(), yId.toRawUTF8(), continuous, (float) y / 10000.0f,
                           yText.toRawUTF8(), "0", "10000" });
    }
}

// A declared default need not be a value the range allows. The cases here show where such a
// parameter really starts: below the minimum it lands on the minimum, and between two steps it
// lands on the nearer one.
TEST_F (HostView, DefaultsOutsideTheRangeOrGridStartAtTheSnappedValue)
{
    // Declared 0 below the minimum 0.01: starts at the bottom of the range.
    for (const char* id : { "attackEnvAmp", "attackEnvAmp2", "attackEnvFlter", "attackEnvFlter2" })
    {
        EXPECT_EQ (plugin().getText (id), "0.01") << id;
        // The text could hide a small offset through rounding, so the position at the very bottom
        // of the range is checked too.
        EXPECT_NEAR (plugin().getNormalised (id), 0.0f, 1.0e-6f) << id;
    }

    // Declared 1 below the minimum 2.
    EXPECT_EQ (plugin().getText ("RINGMUSICALOCTAVE"), "2");
    EXPECT_NEAR (plugin().getNormalised ("RINGMUSICALOCTAVE"), 0.0f, 1.0e-6f);

    // 0.99 is off the 0.01 grid that starts at 0.001: 0.991, i.e. 0.99 / 0.999 of travel,
    // where an unsnapped 0.99 would sit at 0.989 / 0.999.
    for (const char* id : { "cutoff", "cutoff2" })
    {
        // The text can't settle this case, as 0.990 and 0.991 both read "0.99". The two positions
        // differ by about 0.001, far more than the tolerance. The current value is checked here
        // and the default reported to the host on the next line.
        EXPECT_NEAR (plugin().getNormalised (id), 0.990991f, 2.0e-6f) << id;
        EXPECT_NEAR (plugin().findParameter (id)->getDefaultValue(), 0.990991f, 2.0e-6f) << id;
    }
}

// The table tests see the ends of these ranges; this one also checks the curve between them, where
// a linear range would give 10050 Hz at half travel.
TEST_F (HostView, FrequencyRangesPutTheGeometricMeanAtHalfTravel)
{
    // Skew 1 / log2 (1 + sqrt (200)): position p maps to 100 + 19900 p^3.92054, so half travel
    // is sqrt (100 · 20000) = 1414.2 Hz and a quarter 186.8 Hz, shown on the 1 Hz grid.
    struct Case { float position; const char* text; float hz; };
    // The hz figures are the unrounded results, and the texts are the same values on the
    // whole-number grid: 186.8 reads "187".
    const Case cases[] { { 0.0f, "100", 100.0f }, { 0.25f, "187", 186.8f }, { 0.5f, "1414", 1414.2f },
                         { 1.0f, "20000", 20000.0f } };

    for (const char* id : { "DISTCUTOFF", "CUTOFFDECIMATOR" })
    {
        auto* parameter = plugin().findParameter (id);
        ASSERT_NE (parameter, nullptr) << id;

        for (const auto& c : cases)
        {
            const auto text = parameter->getText (c.position, 128);
            EXPECT_EQ (text, c.text) << id << " at " << c.position;
            // Rounding to whole hertz can move the shown number by up to 0.5, so 0.6 accepts that
            // and little more: 187 against 186.8 differs by 0.2.
            EXPECT_NEAR (text.getFloatValue(), c.hz, 0.6f) << id << " at " << c.position;
        }
    }
}

// Samples four of the division parameters, from both LFO layers and from the delay and tremolo
// effects, and expects one list in one order from them.
TEST_F (HostView, TempoDivisionChoicesOfferTwelveDivisionsFromTheQuarter)
{
    // Ascending by length, and the order matters: the index is what the normalised value encodes,
    // so moving an entry would change what a stored value means. "1/4" is entry 6.
    const char* divisions[] { "1/32", "1/24", "1/16", "1/12", "1/8", "1/6", "1/4", "1/3", "1/2", "2/3", "3/4", "1" };

    for (const char* id : { "lforatesync", "_2lforate4sync", "DELAYTIMEDELAYSYNC", "TREMOLOFREQSYNC" })
    {
        auto* parameter = plugin().findParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // Fatal because the division by 11 below is right just for 12 choices.
        ASSERT_EQ (parameter->getNumSteps(), 12) << id;

        // Choice i sits at i / 11, so 6 / 11 = 0.545455 gives "1/4". That is also the start value
        // the synth table expects for the LFO rates.
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ (parameter->getText ((float) i / 11.0f, 128), divisions[i]) << id << " choice " << i;
    }

    EXPECT_EQ (plugin().getText ("lforatesync"), "1/4");
    EXPECT_EQ (plugin().findParameter ("lforatesync")->getName (128), "lforatesync");
}

// Sets two kinds of parameter side by side: a list of choices, which shows names, and a
// whole-number range, which shows digits.
TEST_F (HostView, SecondLayerWaveOffersNoiseAndSyncedDelayTimeShowsNumbers)
{
    auto* wave = plugin().findParameter ("waveselect2");
    ASSERT_NE (wave, nullptr);
    EXPECT_EQ (wave->getNumSteps(), 5);
    EXPECT_EQ (wave->getText (1.0f, 128), "Noise");
    // Five choices lie 0.25 apart, so 0.75 is choice 3 and 1.0 is choice 4, the last.
    EXPECT_EQ (wave->getText (0.75f, 128), "Square");

    // A float from 0 to 7 in whole steps, so the host sees numbers, not division names.
    auto* syncedTime = plugin().findParameter ("timedelaysync");
    ASSERT_NE (syncedTime, nullptr);

    // Includes 7, so eight positions are tried. Position 3 / 7 = 0.428571 must read "3", which
    // shows that the steps are evenly spaced and that no decimals appear.
    for (int i = 0; i <= 7; ++i)
        EXPECT_EQ (syncedTime->getText ((float) i / 7.0f, 128), juce::String (i)) << i;
}
