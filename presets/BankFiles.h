#pragma once

#include "Preset.h"

#include <juce_core/juce_core.h>

#include <vector>

class _velunSynthAudioProcessor;

//==============================================================================
/*  Bank files: one JSON object per file, followed by a zero byte, in the folder that holds the
    plug-in module. The functions that take a processor run under its stateLock, so they may be
    called from any thread but the audio thread; the others touch no processor.
*/

/** The bank name whose files keep their preset array under "Presets" instead of the usual key. */
inline const juce::String legacyBankName { "VelunSynthPresetsV3" };

/** The key under which a bank file of this name keeps its preset array: "Presets" for a file
    named "VelunSynthPresetsV3.*", presetBankKey otherwise. Reader and writer both use it, so
    such a file reads back what was written to it.
*/
juce::String presetArrayKeyFor (const juce::File& bankFile);

/** The bank as the framework's JSON writer gives it (two-blank indents, CR LF, 15 decimals),
    without the trailing zero byte. Allocates.
*/
juce::String presetBankToText (const std::vector<Preset>& presets, const juce::String& arrayKey);

/** Reads the presets under `arrayKey` from bank text. Text that is not a JSON object holding an
    array under that key gives no presets; missing values read as 0, strings as the number they
    start with, booleans as 1 and 0; an element that is not an object gives an empty preset
    with every value 0.
*/
std::vector<Preset> presetBankFromText (const juce::String& text, const juce::String& arrayKey);

/** Writes a bank file completely into a temporary file beside `bankFile` and then moves it over
    `bankFile`, so that a failed save (no write access, full disk) leaves the old bank intact.
    A link is followed and kept: the file it names gets the bank. An existing bank file without
    write access is left alone. Returns a failed result with a reason when nothing was replaced.
*/
juce::Result writePresetBankFile (const std::vector<Preset>& presets, const juce::File& bankFile);

/** Reads a bank file, up to its first zero byte. A missing file is created empty (with its
    missing parent folders) and gives no presets, as does a file that cannot be read.
*/
std::vector<Preset> readPresetBankFile (const juce::File& bankFile);

//==============================================================================
/** Replaces the processor's presets by those of its current bank file. */
void loadPresetBank (_velunSynthAudioProcessor& processor);

/** Writes the processor's presets into the bank file that this processor loaded (its own
    currentBankFile, never another instance's). A failure leaves the file as it was.
*/
juce::Result savePresetBank (_velunSynthAudioProcessor& processor);

//==============================================================================
/** The folder that holds the plug-in module: inside a Linux .vst3 bundle, its
    Contents/x86_64-linux folder. Found from the module's own handle, not the host's executable.
*/
juce::File getPluginFolder();

/** The file of that name inside the plug-in folder (a relative path resolves against it). */
juce::File pluginFolderFile (const juce::String& relativeName);

/** Points the plug-in folder somewhere else, so that tests and build tools keep their bank files
    out of the folder of the program that runs them. An empty File restores the module's folder.
*/
void setPluginFolderOverride (const juce::File& folder);

/** Checks that a bank name can be used as a file name inside the plug-in folder: not empty, no
    path separators, not "." or "..", none of the characters or device names that a file system
    refuses, and not too long. The result says why a name is refused.
*/
juce::Result checkBankName (const juce::String& bankName);

/** Makes "<bankName>.json" in the plug-in folder the processor's current bank file and loads it
    (a missing file is created empty). A refused name changes nothing and fails.
*/
juce::Result selectPresetBank (_velunSynthAudioProcessor& processor, const juce::String& bankName);

/** Deletes "<bankName>.json" from the plug-in folder; no processor's presets or current bank
    file change. Fails for a refused name or a file that could not be deleted.
*/
juce::Result deleteBankFile (const juce::String& bankName);

/** True when the file looks like a bank file: its second line holds presetBankKey, or its name
    without extension is "VelunSynthPresetsV3". Reads the file, changes nothing.
*/
bool isPresetsFile (const juce::String& fullPath);

/** The name of every preset of the processor's bank, in bank order, empty names included. */
juce::StringArray presetNames (const _velunSynthAudioProcessor& processor);
