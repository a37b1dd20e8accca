#include "FactoryPresets.h"
#include "../engine/VelunSynthAudioProcessor.h"

// Each row: amplitude envelopes 1 and 2 (A, D, S, R, gain, velocity), filter envelopes 1 and 2,
// filters 1 and 2 (cutoff, Q, type), oscillators 1 and 2 (level, wave, octave, fine, sync), the
// LFOs amp/filter/pitch/sync of layer 1 then layer 2 (rate, division, depth, type, sync), delay
// (mix, time, division, feedback, sync), reverb (mix, room, damping, width), chorus (mix, depth,
// rate, phase, feedback, type), ring, FM, fold, glide, master volume, mono.
// Sync ratios and glide stay 0: the ratio parameter raises them to its minimum of 1 on load.
const std::vector<std::vector<float>> factoryPresetValues
{
    // Factory 1: Plain Sines. Two plain sine layers, open filters: the neutral start for a new
    // sound.
    {
        0.01f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f,
        0.01f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f,
        0.01f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f,
        0.01f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f,
        0.99f, 0.3f, 0.0f, 0.99f, 0.3f, 0.0f,
        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f
    },
    // Factory 2: Mono Sub Saw. Mono sub saw two octaves down, roughened by a silent noise
    // modulator: sub-bass lines, played an octave or two above where they sound.
    {
        0.01f, 0.59f, 1.0f, 0.01f, 0.8f, 0.8f,
        0.01f, 0.8f, 0.8f, 0.01f, 0.8f, 0.8f,
        0.01f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f,
        0.01f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f,
        0.99f, 0.3f, 0.0f, 0.99f, 0.3f, 0.0f,
        0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, -2.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.345719f, 0.0f, 0.0f, 0.0f, 1.5f, 1.0f
    },
    // Factory 3: Warm Saw Pad. A saw and a square detuned against each other under a slowly opening
    // low-pass, for sustained chords. The 0.35 s attack swells in but speaks within a half-second
    // note.
    {
        0.35f, 1.2f, 0.9f, 1.6f, 0.8f, 0.3f,
        0.4f, 1.2f, 0.9f, 1.8f, 0.8f, 0.3f,
        0.7f, 1.5f, 0.85f, 1.8f, 0.9f, 0.2f,
        0.9f, 1.5f, 0.85f, 2.0f, 0.9f, 0.2f,
        0.5f, 0.25f, 0.0f, 0.45f, 0.25f, 0.0f,
        1.0f, 1.0f, 0.0f, -0.07f, 0.0f, 0.9f, 3.0f, 0.0f, 0.07f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.25f, 0.7f, 0.5f, 1.0f,
        0.25f, 0.1f, 0.45f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.38f, 0.0f
    },
    // Factory 4: Sub Bass. Sine an octave down with a little triangle on the attack: the low end
    // under a mix.
    {
        0.01f, 0.6f, 0.9f, 0.15f, 0.9f, 0.4f,
        0.01f, 0.4f, 0.6f, 0.12f, 0.9f, 0.4f,
        0.01f, 0.3f, 0.7f, 0.2f, 0.9f, 0.3f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.6f, 0.2f, 0.0f, 0.4f, 0.2f, 0.0f,
        1.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.5f, 2.0f, -1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.25f, 0.0f
    },
    // Factory 5: Acid Pluck Bass. Resonant saw an octave down whose filter snaps shut: sequenced
    // basslines.
    {
        0.01f, 0.35f, 0.8f, 0.12f, 1.0f, 1.2f,
        0.01f, 0.3f, 0.7f, 0.1f, 1.0f, 1.2f,
        0.01f, 0.25f, 0.55f, 0.15f, 0.95f, 1.2f,
        0.01f, 0.2f, 0.55f, 0.15f, 0.9f, 1.0f,
        0.6f, 0.8f, 0.0f, 0.45f, 0.5f, 0.0f,
        1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.8f, 3.0f, -1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.15f, 0.5f, 4.0f, 0.3f, 1.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.99f, 0.0f
    },
    // Factory 6: Tine Electric Piano. A sine carrier struck by an octave-up modulator, with a soft
    // tremolo: ballads and comping.
    {
        0.01f, 1.2f, 0.3f, 0.6f, 0.8f, 0.6f,
        0.01f, 1.8f, 0.45f, 0.7f, 0.9f, 0.6f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 1.5f, 0.6f, 0.6f, 0.9f, 0.4f,
        0.9f, 0.2f, 0.0f, 0.8f, 0.2f, 0.0f,
        0.15f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        4.5f, 0.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        4.5f, 0.0f, 0.15f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.2f, 0.5f, 0.5f, 0.7f,
        0.25f, 0.08f, 0.6f, 0.1f, 0.1f, 0.0f, 0.0f, 3.0f, 0.0f, 0.0f, 1.94f, 0.0f
    },
    // Factory 7: Glass Bell. Sine frequency-modulated at an inharmonic ratio with a long ring:
    // bells and chimes.
    {
        0.01f, 2.0f, 0.1f, 3.0f, 0.8f, 0.5f,
        0.01f, 2.0f, 0.12f, 3.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        0.1f, 0.0f, 1.0f, 5.1f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.4f, 0.85f, 0.3f, 1.0f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 4.0f, 0.0f, 0.0f, 1.13f, 0.0f
    },
    // Factory 8: Brass Section. Two saws whose filter blooms a moment after the note, vibrato for
    // the C3 to C5 range: stabs and held brass lines.
    {
        0.06f, 0.4f, 0.85f, 0.3f, 0.85f, 0.7f,
        0.08f, 0.4f, 0.85f, 0.3f, 0.85f, 0.7f,
        0.09f, 0.5f, 0.75f, 0.3f, 0.85f, 0.8f,
        0.11f, 0.5f, 0.75f, 0.3f, 0.85f, 0.8f,
        0.6f, 0.2f, 0.0f, 0.55f, 0.2f, 0.0f,
        0.9f, 1.0f, 0.0f, -0.1f, 0.0f, 0.9f, 1.0f, 0.0f, 0.1f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.0f, 0.0f, 1.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.3f, 0.0f, 1.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.2f, 0.6f, 0.5f, 0.8f,
        0.15f, 0.08f, 0.5f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.44f, 0.0f
    },
    // Factory 9: String Ensemble. Saws at unison and an octave, ensemble chorus and a gentle
    // vibrato for G3 to C6: string pads; the 0.3 s attack is bowed, not struck.
    {
        0.3f, 1.0f, 0.9f, 1.1f, 1.0f, 0.5f,
        0.35f, 1.0f, 0.9f, 1.2f, 1.0f, 0.5f,
        0.4f, 1.0f, 0.9f, 1.2f, 0.8f, 0.3f,
        0.4f, 1.0f, 0.9f, 1.2f, 0.8f, 0.3f,
        0.5f, 0.15f, 0.0f, 0.6f, 0.15f, 0.0f,
        0.9f, 1.0f, 0.0f, -0.08f, 0.0f, 0.6f, 1.0f, 1.0f, 0.08f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.2f, 0.0f, 1.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.2f, 0.0f, 3.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.18f, 0.6f, 0.4f, 1.0f,
        0.3f, 0.12f, 0.4f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.86f, 0.0f
    },
    // Factory 10: Square Lead. Square with an octave saw on top, vibrato for C4 to C6: melodies
    // that must cut through.
    {
        0.02f, 0.5f, 0.85f, 0.3f, 0.85f, 0.5f,
        0.02f, 0.5f, 0.85f, 0.3f, 0.85f, 0.5f,
        0.02f, 0.6f, 0.8f, 0.3f, 0.9f, 0.6f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.7f, 0.35f, 0.0f, 0.8f, 0.2f, 0.0f,
        1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.35f, 1.0f, 1.0f, 0.05f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.5f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.5f, 0.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.25f, 0.375f, 5.0f, 0.35f, 1.0f, 0.15f, 0.5f, 0.5f, 0.6f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.3f, 0.0f
    },
    // Factory 11: Hollow Pluck. Triangle with a band-passed square an octave up: arpeggios and
    // counter-lines.
    {
        0.01f, 0.5f, 0.35f, 0.4f, 1.0f, 0.8f,
        0.01f, 0.55f, 0.3f, 0.5f, 1.0f, 0.8f,
        0.01f, 0.3f, 0.4f, 0.3f, 0.9f, 0.8f,
        0.01f, 0.3f, 0.4f, 0.3f, 0.9f, 0.8f,
        0.8f, 0.3f, 0.0f, 0.3f, 0.6f, 2.0f,
        0.9f, 2.0f, 0.0f, 0.0f, 0.0f, 0.8f, 3.0f, 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.2f, 0.3f, 4.0f, 0.3f, 1.0f, 0.2f, 0.6f, 0.5f, 0.8f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.64f, 0.0f
    },
    // Factory 12: Air Pad. Triangle with band-passed noise drifting through it, a large room:
    // backgrounds and transitions; the 0.4 s attack still speaks within a half-second note.
    {
        0.4f, 1.5f, 0.9f, 2.2f, 0.8f, 0.3f,
        0.5f, 1.5f, 0.9f, 2.5f, 0.8f, 0.3f,
        0.01f, 0.5f, 1.0f, 2.5f, 0.9f, 0.2f,
        0.01f, 0.5f, 1.0f, 2.5f, 0.9f, 0.2f,
        0.45f, 0.2f, 0.0f, 0.35f, 0.6f, 2.0f,
        1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 4.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f, 0.3f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.35f, 0.9f, 0.3f, 1.0f,
        0.2f, 0.1f, 0.3f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.95f, 0.0f
    },
    // Factory 13: Ring Mod Bell. Two sines ring-modulated at an inharmonic ratio: metallic bells
    // and hits.
    {
        0.01f, 1.6f, 0.1f, 2.0f, 0.9f, 0.6f,
        0.01f, 1.8f, 0.1f, 2.2f, 0.9f, 0.6f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f, 1.0f, 3.3f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.35f, 0.8f, 0.3f, 0.9f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.79f, 0.0f
    },
    // Factory 14: Wavefolder Lead. Sine and triangle folded back on themselves for a hollow, vocal
    // edge; the fold stays gentle so high notes keep clean.
    {
        0.02f, 0.3f, 1.0f, 0.35f, 0.9f, 0.8f,
        0.02f, 0.3f, 1.0f, 0.35f, 0.9f, 0.8f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.4f, 0.2f, 0.0f, 0.4f, 0.2f, 0.0f,
        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.8f, 2.0f, 0.0f, 0.07f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.0f, 0.0f, 2.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.0f, 0.0f, 2.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.2f, 0.33f, 5.0f, 0.3f, 1.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.85f, 0.0f, 1.27f, 0.0f
    },
    // Factory 15: Tempo Tremolo Keys. Soft keys pulsing in eighth notes at the host tempo: rhythm
    // parts.
    {
        0.01f, 0.9f, 0.6f, 0.5f, 0.85f, 0.6f,
        0.01f, 1.0f, 0.5f, 0.6f, 0.85f, 0.6f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.4f, 2.0f, 1.0f, 0.0f, 0.0f,
        0.0f, 4.0f, 0.7f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 4.0f, 0.7f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.2f, 0.6f, 0.4f, 0.8f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.49f, 0.0f
    },
    // Factory 16: Wobble Bass. Saw and square an octave down, their filters wobbling in eighth
    // notes at the host tempo; the wobble stops short of closing on the fundamental, so the sub
    // stays steady.
    {
        0.01f, 0.5f, 0.9f, 0.2f, 0.9f, 0.4f,
        0.01f, 0.5f, 0.9f, 0.2f, 0.9f, 0.4f,
        0.01f, 0.5f, 1.0f, 0.2f, 0.9f, 0.2f,
        0.01f, 0.5f, 1.0f, 0.2f, 0.9f, 0.2f,
        0.4f, 0.6f, 0.0f, 0.35f, 0.5f, 0.0f,
        1.0f, 1.0f, -1.0f, 0.0f, 0.0f, 0.7f, 3.0f, -1.0f, 0.1f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.25f, 0.0f, 1.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f, 0.25f, 0.0f, 1.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.03f, 0.0f
    },
    // Factory 17: Trance Gate Pad. Detuned saws chopped into sixteenths at the host tempo, smoothly
    // so nothing clicks.
    {
        0.02f, 1.0f, 0.9f, 0.6f, 0.8f, 0.3f,
        0.02f, 1.0f, 0.9f, 0.6f, 0.8f, 0.3f,
        0.01f, 1.0f, 0.9f, 0.8f, 0.8f, 0.3f,
        0.01f, 1.0f, 0.9f, 0.8f, 0.8f, 0.3f,
        0.55f, 0.3f, 0.0f, 0.5f, 0.3f, 0.0f,
        0.8f, 1.0f, 0.0f, -0.1f, 0.0f, 0.8f, 1.0f, 0.0f, 0.1f, 0.0f,
        0.0f, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.25f, 0.375f, 5.0f, 0.4f, 1.0f, 0.25f, 0.7f, 0.4f, 1.0f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.49f, 0.0f
    },
    // Factory 18: Sync Sweep Lead. A saw hard-synced to a sweeping ratio over a square an octave
    // down.
    {
        0.02f, 0.5f, 0.85f, 0.3f, 0.85f, 0.6f,
        0.02f, 0.5f, 0.85f, 0.3f, 0.85f, 0.6f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.4f, 0.3f, 2.0f, 0.7f, 0.2f, 0.0f,
        1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.6f, 3.0f, -1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.7f, 0.0f, 2.5f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.2f, 0.3f, 4.0f, 0.3f, 1.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.77f, 0.0f
    },
    // Factory 19: Breathy Flute. Sine an octave up with breath noise, vibrato set for where it
    // sounds (C5 to C6).
    {
        0.12f, 0.5f, 0.9f, 0.3f, 0.85f, 0.5f,
        0.15f, 0.5f, 0.9f, 0.3f, 0.85f, 0.5f,
        0.1f, 0.5f, 0.8f, 0.3f, 0.8f, 0.4f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.6f, 0.2f, 0.0f, 0.45f, 0.6f, 2.0f,
        1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.12f, 4.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.2f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.3f, 0.6f, 0.5f, 0.8f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.99f, 0.0f
    },
    // Factory 20: Detuned Supersaw. Two wide-detuned saws and a slow chorus: big anthem chords and
    // leads.
    {
        0.02f, 0.8f, 0.85f, 0.6f, 1.0f, 0.5f,
        0.02f, 0.8f, 0.85f, 0.6f, 1.0f, 0.5f,
        0.02f, 0.8f, 0.9f, 0.6f, 0.9f, 0.3f,
        0.02f, 0.8f, 0.9f, 0.6f, 0.9f, 0.3f,
        0.75f, 0.2f, 0.0f, 0.75f, 0.2f, 0.0f,
        0.9f, 1.0f, 0.0f, -0.15f, 0.0f, 0.9f, 1.0f, 0.0f, 0.15f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.18f, 0.6f, 0.4f, 1.0f,
        0.4f, 0.15f, 0.35f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.64f, 0.0f
    },
    // Factory 21: Dark Drone. Saw an octave down and a square beneath a slowly breathing resonant
    // filter, in a huge room: film beds. Long 0.5 s attack; a half-second note still sounds.
    {
        0.5f, 2.0f, 0.9f, 3.0f, 0.85f, 0.2f,
        0.6f, 2.0f, 0.9f, 3.0f, 0.85f, 0.2f,
        1.0f, 2.0f, 0.9f, 3.0f, 0.9f, 0.1f,
        1.0f, 2.0f, 0.9f, 3.0f, 0.9f, 0.1f,
        0.3f, 0.6f, 0.0f, 0.25f, 0.5f, 0.0f,
        0.9f, 1.0f, -1.0f, 0.0f, 0.0f, 0.9f, 3.0f, 0.0f, 0.05f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.25f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f, 0.2f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.45f, 0.95f, 0.3f, 1.0f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f, 0.0f
    },
    // Factory 22: Harpsichord. Square and an octave saw through a thin high-pass: baroque parts and
    // bright comping.
    {
        0.01f, 0.8f, 0.1f, 0.2f, 1.0f, 0.3f,
        0.01f, 0.6f, 0.1f, 0.15f, 1.0f, 0.3f,
        0.01f, 0.6f, 0.5f, 0.2f, 0.95f, 0.3f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.15f, 0.0f, 0.2f, 0.2f, 1.0f,
        0.9f, 3.0f, 0.0f, 0.0f, 0.0f, 0.7f, 1.0f, 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.2f, 0.4f, 0.6f, 0.6f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f
    },
    // Factory 23: Marimba. Sine bar with a short two-octave overtone on the strike: mallet
    // patterns.
    {
        0.01f, 0.9f, 0.1f, 0.5f, 1.0f, 0.9f,
        0.01f, 0.1f, 0.1f, 0.06f, 1.0f, 0.9f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.35f, 0.0f, 2.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.2f, 0.5f, 0.5f, 0.7f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f
    },
    // Factory 24: Drawbar Organ. Sine and an octave triangle with a fast rotary shimmer: organ
    // chords and gospel runs.
    {
        0.01f, 0.1f, 1.0f, 0.08f, 1.0f, 0.1f,
        0.01f, 0.1f, 1.0f, 0.08f, 1.0f, 0.1f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.6f, 0.2f, 0.0f,
        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.7f, 2.0f, 1.0f, 0.0f, 0.0f,
        6.2f, 0.0f, 0.08f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        6.2f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.2f, 0.5f, 0.5f, 0.8f,
        0.45f, 0.01f, 6.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.8f, 0.0f
    },
    // Factory 25: Pulse Arp Echo. Short square blips with tempo-synced echoes: arpeggiator and
    // sequencer parts.
    {
        0.01f, 0.35f, 0.45f, 0.2f, 1.0f, 0.8f,
        0.01f, 0.3f, 0.4f, 0.15f, 1.0f, 0.8f,
        0.01f, 0.2f, 0.4f, 0.2f, 0.95f, 0.8f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.75f, 0.45f, 0.0f, 0.6f, 0.3f, 0.0f,
        1.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.7f, 1.0f, 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.35f, 0.25f, 5.0f, 0.5f, 1.0f, 0.12f, 0.5f, 0.4f, 0.9f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f
    },
    // Factory 26: FM Metal Bass. Sine an octave down struck by a silent modulator an octave above
    // it: punchy, metallic bass.
    {
        0.01f, 0.3f, 0.25f, 0.15f, 1.0f, 1.0f,
        0.01f, 0.5f, 0.55f, 0.15f, 1.0f, 0.8f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.6f, 0.25f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 2.5f, 0.0f, 0.0f, 1.73f, 0.0f
    },
    // Factory 27: Vowel Choir. Saws through two resonant filters that shape an "ah": choir pads;
    // the 0.3 s attack lets each chord breathe in.
    {
        0.3f, 1.0f, 0.9f, 1.4f, 1.0f, 0.4f,
        0.35f, 1.0f, 0.9f, 1.5f, 1.0f, 0.4f,
        0.2f, 1.0f, 1.0f, 1.5f, 0.9f, 0.1f,
        0.2f, 1.0f, 1.0f, 1.5f, 0.9f, 0.1f,
        0.34f, 0.75f, 0.0f, 0.4f, 0.75f, 2.0f,
        1.0f, 1.0f, 0.0f, -0.05f, 0.0f, 0.9f, 1.0f, 0.0f, 0.05f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        4.8f, 0.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.1f, 0.0f, 1.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.25f, 0.7f, 0.4f, 1.0f,
        0.35f, 0.1f, 0.5f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.56f, 0.0f
    },
    // Factory 28: Funky Clav. Square through a snapping resonant high-pass, with a band-passed saw:
    // funk rhythm parts.
    {
        0.01f, 0.4f, 0.3f, 0.1f, 0.9f, 0.9f,
        0.01f, 0.3f, 0.25f, 0.08f, 0.9f, 0.9f,
        0.01f, 0.3f, 0.5f, 0.1f, 0.95f, 1.2f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.1f, 0.5f, 1.0f, 0.6f, 0.55f, 2.0f,
        0.9f, 3.0f, 0.0f, 0.0f, 0.0f, 0.6f, 1.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f
    },
    // Factory 29: Bowed Glass. Triangle and a shimmering octave sine in a bright, long room: glassy
    // pads. The 0.35 s attack swells but speaks within a half-second note.
    {
        0.35f, 1.5f, 0.85f, 2.5f, 0.8f, 0.3f,
        0.45f, 1.5f, 0.85f, 3.0f, 0.8f, 0.3f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        0.9f, 2.0f, 0.0f, 0.0f, 0.0f, 0.6f, 0.0f, 1.0f, 0.04f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.3f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.25f, 0.0f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.2f, 0.5f, 6.0f, 0.4f, 1.0f, 0.4f, 0.9f, 0.2f, 1.0f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.51f, 0.0f
    },
    // Factory 30: Lo-Fi Keys. Folded keys with a slow tape wow set for C3 to C5: lo-fi and chill
    // beats.
    {
        0.01f, 1.0f, 0.65f, 0.5f, 0.85f, 0.6f,
        0.01f, 1.0f, 0.65f, 0.5f, 0.85f, 0.6f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.45f, 0.3f, 0.0f, 0.4f, 0.3f, 0.0f,
        1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f, -1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.7f, 0.0f, 2.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.7f, 0.0f, 1.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.2f, 0.5f, 0.7f, 0.6f,
        0.5f, 0.3f, 0.3f, 0.3f, 0.1f, 0.0f, 0.0f, 0.0f, 0.8f, 0.0f, 2.0f, 0.0f
    },
    // Factory 31: Resonant Sweep Pad. Saws under a resonant filter that opens over 2.5 s and
    // settles: evolving chords. The slow part is the filter; the note speaks at once.
    {
        0.3f, 2.0f, 0.9f, 2.0f, 0.8f, 0.3f,
        0.35f, 2.0f, 0.9f, 2.0f, 0.8f, 0.3f,
        2.5f, 2.0f, 0.5f, 2.0f, 0.9f, 0.2f,
        3.0f, 2.0f, 0.5f, 2.0f, 0.9f, 0.2f,
        0.75f, 0.75f, 0.0f, 0.7f, 0.7f, 0.0f,
        0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 0.8f, 3.0f, -1.0f, 0.05f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.28f, 0.65f, 0.4f, 1.0f,
        0.25f, 0.1f, 0.4f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.25f, 0.0f
    },
    // Factory 32: Pizzicato Strings. Plucked saw ensemble in a hall: pizzicato ostinatos.
    {
        0.01f, 0.45f, 0.3f, 0.3f, 1.0f, 0.9f,
        0.01f, 0.4f, 0.3f, 0.3f, 1.0f, 0.9f,
        0.01f, 0.2f, 0.4f, 0.3f, 0.9f, 0.6f,
        0.01f, 0.2f, 0.4f, 0.3f, 0.9f, 0.6f,
        0.55f, 0.2f, 0.0f, 0.6f, 0.2f, 0.0f,
        1.0f, 1.0f, 0.0f, -0.06f, 0.0f, 0.8f, 2.0f, 1.0f, 0.06f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.3f, 0.7f, 0.4f, 1.0f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.64f, 0.0f
    },
    // Factory 33: Space Echo Lead. Soft triangle lead with long dub echoes: spacey melodies.
    {
        0.03f, 0.6f, 0.8f, 0.4f, 1.0f, 0.5f,
        0.03f, 0.6f, 0.8f, 0.4f, 1.0f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.55f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        0.9f, 2.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f, 1.0f, 0.08f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.0f, 0.0f, 2.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.4f, 0.375f, 0.0f, 0.6f, 0.0f, 0.3f, 0.8f, 0.4f, 1.0f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.86f, 0.0f
    },
    // Factory 34: FM Growl. Sine an octave down driven by a saw modulator above it, filter moving
    // in triplets: growling bass.
    {
        0.01f, 0.6f, 0.9f, 0.2f, 0.9f, 0.5f,
        0.01f, 0.6f, 0.9f, 0.2f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.2f, 0.9f, 0.2f,
        0.9f, 0.3f, 0.0f, 0.45f, 0.55f, 0.0f,
        0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 5.0f, 0.25f, 0.0f, 1.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 1.23f, 0.0f
    },
    // Factory 35: Celesta. Octave-up sine lit by a modulator two octaves up: music-box and celesta
    // lines.
    {
        0.01f, 1.4f, 0.1f, 1.5f, 0.85f, 0.6f,
        0.01f, 0.9f, 0.1f, 1.0f, 0.85f, 0.6f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        0.2f, 0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.3f, 0.7f, 0.3f, 0.9f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 1.82f, 0.0f
    },
    // Factory 36: Soft Sine Pad. Sine and a faint octave triangle, chorus and a wide room: soft
    // backing. The 0.4 s attack swells but speaks within a half-second note.
    {
        0.4f, 1.5f, 0.9f, 2.0f, 0.8f, 0.3f,
        0.45f, 1.5f, 0.9f, 2.2f, 0.8f, 0.3f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.6f, 2.0f, 1.0f, 0.05f, 0.0f,
        0.2f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.4f, 0.85f, 0.4f, 1.0f,
        0.4f, 0.1f, 0.5f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.81f, 0.0f
    },
    // Factory 37: Reese Bass. Two saws detuned against each other an octave down: drum and bass,
    // dark basslines.
    {
        0.01f, 0.5f, 0.9f, 0.2f, 0.9f, 0.4f,
        0.01f, 0.5f, 0.9f, 0.2f, 0.9f, 0.4f,
        0.01f, 0.5f, 1.0f, 0.2f, 0.9f, 0.2f,
        0.01f, 0.5f, 1.0f, 0.2f, 0.9f, 0.2f,
        0.4f, 0.35f, 0.0f, 0.4f, 0.35f, 0.0f,
        0.9f, 1.0f, -1.0f, -0.2f, 0.0f, 0.9f, 1.0f, -1.0f, 0.2f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.3f, 0.3f, 0.3f, 0.2f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.53f, 0.0f
    },
    // Factory 38: Steel Drum. Two sines ring-modulated at an inharmonic ratio, struck and ringing:
    // island melodies.
    {
        0.01f, 1.0f, 0.25f, 0.6f, 0.9f, 0.7f,
        0.01f, 0.7f, 0.25f, 0.5f, 0.9f, 0.7f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.9f, 0.3f, 0.0f,
        0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 1.0f, -1.8f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.25f, 0.6f, 0.4f, 0.8f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.45f, 0.0f
    },
    // Factory 39: Breath Noise Lead. Square with a band of noise riding on it: airy synth leads.
    {
        0.05f, 0.5f, 0.85f, 0.3f, 0.85f, 0.5f,
        0.08f, 0.5f, 0.85f, 0.4f, 0.85f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.05f, 0.5f, 1.0f, 0.4f, 0.9f, 0.5f,
        0.55f, 0.3f, 0.0f, 0.22f, 0.8f, 2.0f,
        0.9f, 3.0f, 0.0f, 0.0f, 0.0f, 0.5f, 4.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.15f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.2f, 0.3f, 4.0f, 0.3f, 1.0f, 0.25f, 0.6f, 0.4f, 0.8f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.3f, 0.0f
    },
    // Factory 40: Stab Chord. Short filtered saw and octave square with a room: house stabs and
    // hits.
    {
        0.01f, 0.4f, 0.4f, 0.25f, 1.0f, 0.7f,
        0.01f, 0.4f, 0.4f, 0.25f, 1.0f, 0.7f,
        0.01f, 0.25f, 0.5f, 0.25f, 0.95f, 0.8f,
        0.01f, 0.25f, 0.5f, 0.25f, 0.95f, 0.8f,
        0.7f, 0.4f, 0.0f, 0.7f, 0.4f, 0.0f,
        0.9f, 1.0f, 0.0f, -0.07f, 0.0f, 0.7f, 3.0f, 1.0f, 0.07f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.3f, 0.7f, 0.4f, 1.0f,
        0.3f, 0.1f, 0.5f, 0.2f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f
    },
    // Factory 41: Ambient Shimmer. High triangle and band-passed saw into long echoes and a huge
    // room: ambient washes. The 0.3 s attack speaks within a half-second note.
    {
        0.3f, 1.5f, 0.8f, 3.0f, 1.0f, 0.4f,
        0.4f, 1.5f, 0.8f, 3.5f, 1.0f, 0.4f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.9f, 0.3f, 0.0f, 0.4f, 0.5f, 2.0f,
        1.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.03f, 0.0f,
        0.25f, 0.0f, 0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.3f, 0.5f, 6.0f, 0.55f, 1.0f, 0.45f, 0.95f, 0.2f, 1.0f,
        0.3f, 0.1f, 0.4f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.6f, 0.0f
    },
    // Factory 42: Trem Guitar. Plucked squares an octave apart, tremolo in triplets at the host
    // tempo: surf and twang.
    {
        0.01f, 0.9f, 0.4f, 0.5f, 0.85f, 0.6f,
        0.01f, 0.9f, 0.4f, 0.5f, 0.85f, 0.6f,
        0.01f, 0.6f, 0.6f, 0.4f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.5f, 0.3f, 0.0f, 0.55f, 0.3f, 0.0f,
        0.8f, 3.0f, 0.0f, 0.0f, 0.0f, 0.7f, 3.0f, -1.0f, 0.0f, 0.0f,
        0.0f, 5.0f, 0.6f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 5.0f, 0.6f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.3f, 0.7f, 0.5f, 0.8f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.33f, 0.0f
    },
    // Factory 43: LFO Square Lead. Mono square lead with every LFO moving. Its master volume is 0:
    // silent until the master volume is turned up.
    {
        1.14f, 1.51f, 0.3f, 3.34f, 0.35f, 3.48f,
        0.89f, 0.47f, 0.38f, 4.68f, 0.18f, 1.27f,
        0.24f, 1.97f, 0.29f, 4.49f, 0.79f, 3.99f,
        0.25f, 1.26f, 0.57f, 4.87f, 0.8f, 81.090004f,
        0.880678f, 0.421574f, 0.0f, 0.055122f, 0.240814f, 1.0f,
        0.877665f, 3.0f, -1.0f, 0.0f, 0.0f, 0.305988f, 0.0f, 1.0f, 0.0f, 0.0f,
        2.942486f, 0.0f, 0.522685f, 1.0f, 0.0f, 1.139372f, 4.0f, 0.60559f, 0.0f, 1.0f,
        6.484518f, 5.0f, 4.358026f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.184658f, 4.0f, 0.496224f, 0.0f, 0.0f, 0.247247f, 3.0f, 0.128483f, 3.0f, 0.0f,
        3.577682f, 1.0f, 5.287199f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.551461f, 0.074189f, 3.0f, 0.017857f, 0.0f, 0.021054f, 0.661613f, 0.757381f, 0.615627f,
        0.119001f, 0.910087f, 1.322073f, 0.261137f, 0.567934f, 1.0f, 0.274773f, 0.763451f, 0.493622f, 0.0f, 0.0f, 1.0f
    },
    // Factory 44: Hoover. Saws an octave apart with a pitch wobble and a deliberately wide chorus:
    // rave leads and effects.
    {
        0.02f, 0.8f, 0.85f, 0.5f, 0.85f, 0.4f,
        0.02f, 0.8f, 0.85f, 0.5f, 0.85f, 0.4f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.8f, 0.2f, 0.0f, 0.8f, 0.2f, 0.0f,
        0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 0.8f, 1.0f, -1.0f, 0.12f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        6.0f, 0.0f, 3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        6.5f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.2f, 0.6f, 0.5f, 1.0f,
        0.6f, 0.3f, 0.8f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.9f, 0.0f
    },
    // Factory 45: Harp Pluck. Triangle and an octave sine, plucked with a long ring: harp glissandi
    // and arpeggios.
    {
        0.01f, 0.6f, 0.1f, 1.0f, 1.0f, 0.7f,
        0.01f, 0.4f, 0.1f, 0.8f, 1.0f, 0.7f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.7f, 0.2f, 0.0f, 0.9f, 0.3f, 0.0f,
        1.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f, 1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.35f, 0.75f, 0.4f, 0.9f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f
    },
    // Factory 46: Synced Filter Pad. Saw and square pad whose filters duck in triplets at the host
    // tempo: rhythmic beds.
    {
        0.5f, 1.5f, 0.9f, 1.5f, 0.8f, 0.3f,
        0.5f, 1.5f, 0.9f, 1.5f, 0.8f, 0.3f,
        0.5f, 1.0f, 1.0f, 1.5f, 0.9f, 0.2f,
        0.5f, 1.0f, 1.0f, 1.5f, 0.9f, 0.2f,
        0.45f, 0.55f, 0.0f, 0.4f, 0.5f, 0.0f,
        0.9f, 1.0f, 0.0f, -0.06f, 0.0f, 0.8f, 3.0f, 0.0f, 0.06f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 7.0f, 0.4f, 2.0f, 1.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 7.0f, 0.35f, 2.0f, 1.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.35f, 0.8f, 0.4f, 1.0f,
        0.4f, 0.12f, 0.4f, 0.2f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.43f, 0.0f
    },
    // Factory 47: Wah Funk Bass. Square bass through a band-pass that quacks with every note, over
    // a sine sub.
    {
        0.01f, 0.4f, 0.7f, 0.12f, 0.9f, 0.6f,
        0.01f, 0.4f, 0.6f, 0.12f, 0.9f, 0.6f,
        0.02f, 0.3f, 0.4f, 0.15f, 0.95f, 1.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.5f, 0.7f, 2.0f, 0.4f, 0.3f, 0.0f,
        1.0f, 3.0f, -1.0f, 0.0f, 0.0f, 0.6f, 0.0f, -1.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 0.2f, 0.2f, 0.2f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.76f, 0.0f
    },
    // Factory 48: Noise Wind. Two bands of noise sweeping slowly past each other: wind, sea and
    // risers. The 0.4 s attack still sounds on a half-second note.
    {
        0.4f, 2.0f, 0.9f, 3.0f, 1.0f, 4.0f,
        0.5f, 2.0f, 0.9f, 3.0f, 1.0f, 4.0f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.01f, 0.5f, 1.0f, 0.5f, 0.9f, 0.5f,
        0.3f, 0.5f, 2.0f, 0.5f, 0.7f, 2.0f,
        1.0f, 4.0f, 0.0f, 0.0f, 0.0f, 1.0f, 4.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.15f, 0.0f, 0.25f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.22f, 0.0f, 0.3f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.5f, 0.0f, 0.2f, 0.0f, 0.45f, 0.9f, 0.3f, 1.0f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f
    },
    // Factory 49: Fifth Lead. Saw and a square a fifth above: power-chord leads from one key.
    {
        0.02f, 0.5f, 0.9f, 0.35f, 0.85f, 0.5f,
        0.02f, 0.5f, 0.9f, 0.35f, 0.85f, 0.5f,
        0.02f, 0.5f, 0.8f, 0.35f, 0.9f, 0.5f,
        0.02f, 0.5f, 0.8f, 0.35f, 0.9f, 0.5f,
        0.65f, 0.3f, 0.0f, 0.6f, 0.3f, 0.0f,
        0.9f, 1.0f, 0.0f, 0.0f, 0.0f, 0.7f, 3.0f, 0.0f, 7.02f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.5f, 0.0f, 2.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        5.5f, 0.0f, 3.75f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        0.25f, 0.5f, 4.0f, 0.35f, 1.0f, 0.15f, 0.5f, 0.5f, 0.7f,
        0.0f, 0.1f, 10.0f, 0.0f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.38f, 0.0f
    },
};

namespace
{
    struct CarriedEffectValue
    {
        int effectIndex;
        int rowIndex;
    };

    // The synth-side delay, reverb and chorus rows that a factory preset hands to the effect nodes.
    constexpr CarriedEffectValue carriedEffectValues[]
    {
        { EffectParam::delayDryWet,    80 },
        { EffectParam::delayTime,      81 },
        { EffectParam::delayTimeSync,  82 },
        { EffectParam::delayFeedback,  83 },
        { EffectParam::delaySync,      84 },
        { EffectParam::reverbWetLevel, 85 },
        { EffectParam::reverbRoomSize, 86 },
        { EffectParam::reverbDamping,  87 },
        { EffectParam::reverbWidth,    88 },
        { EffectParam::chorusMix,      89 },
        { EffectParam::chorusDepth,    90 },
        { EffectParam::chorusRate,     91 },
        { EffectParam::chorusFeedback, 92 },
    };

    constexpr int factoryNodeX[numEffectNodes] { 100, 650, 400, 250, 160, 270, 380, 490, 600, 710, 820, 900 };
    constexpr int factoryNodeY[numEffectNodes] { 100, 100, 100, 100, 200, 200, 200, 200, 200, 200, 200, 100 };

    // "In" → "Chorus" → "Delay" → "Reverb" → "Out".
    constexpr std::pair<int, int> factoryConnections[] { { 0, 3 }, { 3, 2 }, { 2, 1 }, { 1, 11 } };
}

void buildFactoryPresets (_velunSynthAudioProcessor& processor)
{
    auto& state = processor.valueTreeState;
    const juce::ScopedLock lock (processor.stateLock);

    std::vector<float> effectDefaults;

    for (auto& id : effectParameterIds)
    {
        auto* parameter = state.getParameter (id);
        jassert (parameter != nullptr);   // every effect parameter exists once the processor is built
        effectDefaults.push_back (parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getDefaultValue())));
    }

    Preset::FloatMatrix gains;

    for (int i = 0; i < numEffectNodes; ++i)
        for (int j = 0; j < numEffectNodes; ++j)
            gains[(size_t) i][(size_t) j] = state.getParameter (connectionGainId (i, j))->getDefaultValue();   // normalised, as stored

    processor.presets.clear();

    for (size_t k = 0; k < factoryPresetValues.size(); ++k)
    {
        const auto& row = factoryPresetValues[k];
        Preset preset ("Factory " + juce::String ((int) k + 1));

        size_t next = 0;
        forEachPresetRow (preset, [&row, &next] (const ParameterDescriptor&, std::vector<float>& values, size_t)
        {
            values.push_back (row[next++]);
        });

        preset.mono = row[100] != 0.0f;
        preset.effectValues = effectDefaults;

        for (auto& carried : carriedEffectValues)
            preset.effectValues[(size_t) carried.effectIndex] = row[(size_t) carried.rowIndex];

        preset.routingGains = gains;

        for (auto& [source, destination] : factoryConnections)
            preset.routingSwitches[(size_t) source][(size_t) destination] = 1;

        for (size_t n = 0; n < (size_t) numEffectNodes; ++n)
        {
            preset.nodeX[n] = factoryNodeX[n];
            preset.nodeY[n] = factoryNodeY[n];
        }

        processor.presets.push_back (std::move (preset));
    }
}
