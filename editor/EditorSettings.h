#pragma once

class _velunSynthAudioProcessor;

//==============================================================================
/*  The main editor's settings: children of the processor's parameter state, so they travel with
    the host state. A read creates a missing child (empty), and a missing property gives its
    default. Written without an undo manager. Message thread only.
*/

/** "width" of "lastSizeMainWindow"; 1150 when none is stored. */
int getLastMainWindowWidth (_velunSynthAudioProcessor&);

/** "height" of "lastSizeMainWindow"; 600 when none is stored. */
int getLastMainWindowHeight (_velunSynthAudioProcessor&);

/** Stores the editor's size in "lastSizeMainWindow". */
void storeLastMainWindowSize (_velunSynthAudioProcessor&, int width, int height);

/** Sets mainColour (and tabColour) from the stored red, green and blue, each cut to its low
    8 bits, opaque; 10, 10, 10 when none are stored.
*/
void loadMainColour (_velunSynthAudioProcessor&);

/** Sets backgroundGradientColour to grey of the stored brightness (1.0 when none is stored) at
    alpha 0.2; components outside 0 … 1 are clamped.
*/
void loadBackgroundBrightness (_velunSynthAudioProcessor&);

/** Stores mainColour's red, green and blue and backgroundGradientColour's brightness. The
    colour's alpha is not stored.
*/
void storeColourSettings (_velunSynthAudioProcessor&);
