#include "BankFiles.h"
#include "../engine/VelunSynthAudioProcessor.h"

namespace
{
    const juce::Identifier presetNameKey { "PresetName" };
    const juce::String legacyArrayKey { "Presets" };

    /** JSON nesting deeper than any bank needs; the framework's parser recurses per level, so
        deeper text (only a damaged or hostile file has it) is refused before parsing.
    */
    constexpr int maximumJsonDepth = 64;

    float valueAt (const std::vector<float>& values, size_t index) noexcept
    {
        return index < values.size() ? values[index] : 0.0f;
    }

    juce::var presetToVar (const Preset& preset)
    {
        auto* object = new juce::DynamicObject();
        juce::var result (object);

        object->setProperty (presetNameKey, preset.name);

        forEachPresetRow (preset, [object] (const ParameterDescriptor& row, const std::vector<float>& values, size_t index)
        {
            object->setProperty (row.id, (double) valueAt (values, index));
        });

        object->setProperty (monoParameterId, preset.mono ? 1.0 : 0.0);

        for (int k = 0; k < effectParameterIds.size(); ++k)
            object->setProperty (effectParameterIds[k], (double) valueAt (preset.effectValues, (size_t) k));

        for (int i = 0; i < numEffectNodes; ++i)
            for (int j = 0; j < numEffectNodes; ++j)
                object->setProperty (connectionGainId (i, j), (double) preset.routingGains[(size_t) i][(size_t) j]);

        for (int i = 0; i < numEffectNodes; ++i)
            for (int j = 0; j < numEffectNodes; ++j)
                object->setProperty (connectionSwitchId (i, j), preset.routingSwitches[(size_t) i][(size_t) j]);

        for (int n = 0; n < numEffectNodes; ++n)
        {
            object->setProperty (nodeXId (n), preset.nodeX[(size_t) n]);
            object->setProperty (nodeYId (n), preset.nodeY[(size_t) n]);
        }

        return result;
    }

    /** A property as a float: missing gives 0, a string the number it starts with, a boolean
        1 or 0, anything else the framework's conversion to double.
    */
    float readFloat (const juce::var& element, const juce::Identifier& key)
    {
        const auto& value = element.getProperty (key, {});

        if (value.isString())
            return (float) value.toString().getDoubleValue();

        return (float) (double) value;
    }

    int readTruncated (const juce::var& element, const juce::Identifier& key)
    {
        const auto value = readFloat (element, key);

        // Out-of-range or NaN text would make the conversion undefined; such a value is no
        // switch or coordinate anyway.
        if (! (std::abs (value) < 2.0e9f))
            return 0;

        return (int) value;
    }

    /** Every key of a preset object, made once. An Identifier made from text is looked up in the
        framework's string pool; a bank of 49 presets would otherwise do that 23,000 times each
        time an instance opens its bank.
    */
    struct PresetKeys
    {
        PresetKeys()
        {
            Preset shape;
            forEachPresetRow (shape, [this] (const ParameterDescriptor& row, std::vector<float>&, size_t)
            {
                rows.emplace_back (row.id);
            });

            for (auto& id : effectParameterIds)
                effects.emplace_back (id);

            for (int i = 0; i < numEffectNodes; ++i)
            {
                for (int j = 0; j < numEffectNodes; ++j)
                {
                    gains[(size_t) i][(size_t) j] = connectionGainId (i, j);
                    switches[(size_t) i][(size_t) j] = connectionSwitchId (i, j);
                }

                nodeX[(size_t) i] = nodeXId (i);
                nodeY[(size_t) i] = nodeYId (i);
            }
        }

        std::vector<juce::Identifier> rows, effects;
        const juce::Identifier mono { monoParameterId };
        std::array<std::array<juce::Identifier, numEffectNodes>, numEffectNodes> gains, switches;
        std::array<juce::Identifier, numEffectNodes> nodeX, nodeY;
    };

    const PresetKeys& presetKeys()
    {
        static const PresetKeys keys;
        return keys;
    }

    Preset presetFromVar (const juce::var& element)
    {
        const auto& keys = presetKeys();
        Preset preset (element.getProperty (presetNameKey, {}).toString());
        size_t rowIndex = 0;

        forEachPresetRow (preset, [&element, &keys, &rowIndex] (const ParameterDescriptor&, std::vector<float>& values, size_t)
        {
            values.push_back (readFloat (element, keys.rows[rowIndex++]));
        });

        preset.mono = readFloat (element, keys.mono) != 0.0f;

        for (size_t k = 0; k < keys.effects.size(); ++k)
            preset.effectValues[k] = readFloat (element, keys.effects[k]);

        for (size_t i = 0; i < (size_t) numEffectNodes; ++i)
        {
            for (size_t j = 0; j < (size_t) numEffectNodes; ++j)
            {
                preset.routingGains[i][j] = readFloat (element, keys.gains[i][j]);
                preset.routingSwitches[i][j] = readTruncated (element, keys.switches[i][j]);
            }
        }

        for (size_t n = 0; n < (size_t) numEffectNodes; ++n)
        {
            preset.nodeX[n] = readTruncated (element, keys.nodeX[n]);
            preset.nodeY[n] = readTruncated (element, keys.nodeY[n]);
        }

        return preset;
    }

    bool isNestedTooDeeply (const juce::String& text)
    {
        int depth = 0;
        bool inString = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();

            if (inString)
            {
                if (c == '\\' && ! p.isEmpty())
                    p.getAndAdvance();
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maximumJsonDepth)
                    return true;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }

        return false;
    }

    /** A file beside `target`, not yet existing, whose name no bank listing mistakes for a bank. */
    juce::File makeTemporarySibling (const juce::File& target)
    {
        for (;;)
        {
            const auto candidate = target.getSiblingFile ("." + target.getFileName() + ".saving-"
                                                          + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
            if (! candidate.exists())
                return candidate;
        }
    }

    juce::File pluginFolderOverride;
}

//==============================================================================
juce::String presetArrayKeyFor (const juce::File& bankFile)
{
    return bankFile.getFileNameWithoutExtension() == legacyBankName ? legacyArrayKey : presetBankKey;
}

juce::String presetBankToText (const std::vector<Preset>& presets, const juce::String& arrayKey)
{
    juce::Array<juce::var> elements;
    elements.ensureStorageAllocated ((int) presets.size());

    for (auto& preset : presets)
        elements.add (presetToVar (preset));

    auto* root = new juce::DynamicObject();
    juce::var rootVar (root);
    root->setProperty (arrayKey, elements);

    return juce::JSON::toString (rootVar, false, 15);
}

std::vector<Preset> presetBankFromText (const juce::String& text, const juce::String& arrayKey)
{
    std::vector<Preset> presets;

    if (isNestedTooDeeply (text))
        return presets;

    juce::var parsed;

    if (juce::JSON::parse (text, parsed).failed() || ! parsed.isObject())
        return presets;

    const auto* elements = parsed.getProperty (arrayKey, {}).getArray();

    if (elements == nullptr)
        return presets;

    presets.reserve ((size_t) elements->size());

    for (auto& element : *elements)
        presets.push_back (presetFromVar (element));

    return presets;
}

juce::Result writePresetBankFile (const std::vector<Preset>& presets, const juce::File& bankFile)
{
    if (bankFile == juce::File())
        return juce::Result::fail ("No bank file to save into");

    // A bank that is a link gets written where the link points, and the link stays, as a write
    // into the file itself would leave it.
    auto target = bankFile;

    for (int depth = 0; depth < 16 && target.isSymbolicLink(); ++depth)
        target = target.getLinkedTarget();

    if (target.isDirectory())
        return juce::Result::fail ("The bank file " + bankFile.getFullPathName() + " is a folder");

    // Replacing needs only the folder's permission; a bank file that cannot be opened for
    // writing (made read-only to protect it) must stay as it is.
    if (target.existsAsFile() && ! target.hasWriteAccess())
        return juce::Result::fail ("The bank file " + bankFile.getFullPathName() + " is read-only");

    // The key follows the name that readers open the bank by.
    const auto text = presetBankToText (presets, presetArrayKeyFor (bankFile));
    const auto temporary = makeTemporarySibling (target);

    auto out = std::make_unique<juce::FileOutputStream> (temporary, 16384);

    if (out->failedToOpen())
        return juce::Result::fail ("Cannot write beside " + bankFile.getFullPathName() + ": "
                                   + out->getStatus().getErrorMessage());

    // The text and its terminating zero byte.
    const bool written = out->write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    out->flush();
    const auto status = written ? out->getStatus() : juce::Result::fail ("the write failed");
    out.reset();

    if (status.failed())
    {
        temporary.deleteFile();
        return juce::Result::fail ("Cannot save the bank " + bankFile.getFullPathName() + ": "
                                   + status.getErrorMessage());
    }

    if (! temporary.replaceFileIn (target))
    {
        temporary.deleteFile();
        return juce::Result::fail ("Cannot replace the bank file " + bankFile.getFullPathName());
    }

    return juce::Result::ok();
}

std::vector<Preset> readPresetBankFile (const juce::File& bankFile)
{
    juce::FileInputStream in (bankFile);

    if (in.failedToOpen())
    {
        bankFile.create();   // a missing bank starts empty; without write access it stays missing
        return {};
    }

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data);

    // The text ends at the first zero byte; whatever follows is left over from a longer save.
    // The appended zero also stops any decoder at the end of the data.
    data.append ("", 1);
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto length = (int) std::strlen (bytes);

    return presetBankFromText (juce::String::createStringFromData (bytes, length), presetArrayKeyFor (bankFile));
}

//==============================================================================
void loadPresetBank (_velunSynthAudioProcessor& processor)
{
    const juce::ScopedLock lock (processor.stateLock);
    processor.presets.clear();
    processor.presets = readPresetBankFile (processor.currentBankFile);
}

juce::Result savePresetBank (_velunSynthAudioProcessor& processor)
{
    const juce::ScopedLock lock (processor.stateLock);
    return writePresetBankFile (processor.presets, processor.currentBankFile);
}

//==============================================================================
juce::File getPluginFolder()
{
    if (pluginFolderOverride != juce::File())
        return pluginFolderOverride;

    // On Linux and Windows the framework finds this from the address of its own code, i.e. the
    // module that holds this plug-in, whichever program loaded it.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File pluginFolderFile (const juce::String& relativeName)
{
    return getPluginFolder().getChildFile (relativeName);
}

void setPluginFolderOverride (const juce::File& folder)
{
    pluginFolderOverride = folder;
}

juce::Result checkBankName (const juce::String& bankName)
{
    if (bankName.isEmpty())
        return juce::Result::fail ("A bank needs a name");

    if (bankName == "." || bankName == "..")
        return juce::Result::fail ("\"" + bankName + "\" cannot name a bank");

    for (auto p = bankName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c < 0x20 || c == 0x7f || juce::String ("/\\:*?\"<>|").containsChar (c))
            return juce::Result::fail ("A bank name cannot contain path separators or the characters : * ? \" < > |");
    }

    // Windows drops trailing dots and blanks, so "Bank." would name the file of "Bank".
    if (bankName.endsWithChar ('.') || bankName.endsWithChar (' ') || bankName.startsWithChar (' '))
        return juce::Result::fail ("A bank name cannot start with a blank or end with a dot or a blank");

    static const juce::StringArray deviceNames { "CON", "PRN", "AUX", "NUL",
                                                 "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "COM9",
                                                 "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };

    if (deviceNames.contains (bankName.upToFirstOccurrenceOf (".", false, false).trim(), true))
        return juce::Result::fail ("\"" + bankName + "\" is a device name");

    // Most file systems take 255 bytes per name, ".json" included.
    if (bankName.getNumBytesAsUTF8() > 200)
        return juce::Result::fail ("The bank name is too long");

    const auto file = pluginFolderFile (bankName + ".json");

    if (file.getParentDirectory() != getPluginFolder())
        return juce::Result::fail ("\"" + bankName + "\" does not name a file in the plug-in folder");

    return juce::Result::ok();
}

juce::Result selectPresetBank (_velunSynthAudioProcessor& processor, const juce::String& bankName)
{
    const auto check = checkBankName (bankName);

    if (check.failed())
        return check;

    const juce::ScopedLock lock (processor.stateLock);
    processor.currentBankFile = pluginFolderFile (bankName + ".json");
    loadPresetBank (processor);
    return juce::Result::ok();
}

juce::Result deleteBankFile (const juce::String& bankName)
{
    const auto check = checkBankName (bankName);

    if (check.failed())
        return check;

    const auto file = pluginFolderFile (bankName + ".json");

    if (file.isDirectory())
        return juce::Result::fail (file.getFullPathName() + " is a folder, not a bank");

    if (! file.deleteFile())
        return juce::Result::fail ("Cannot delete " + file.getFullPathName());

    return juce::Result::ok();
}

bool isPresetsFile (const juce::String& fullPath)
{
    if (! juce::File::isAbsolutePath (fullPath))
        return false;

    const juce::File file (fullPath);
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    in.readNextLine();

    if (in.readNextLine().contains (presetBankKey))
        return true;

    return file.getFileNameWithoutExtension() == legacyBankName;
}

juce::StringArray presetNames (const _velunSynthAudioProcessor& processor)
{
    juce::StringArray names;
    const juce::ScopedLock lock (processor.stateLock);

    for (auto& preset : processor.presets)
        names.add (preset.name);

    return names;
}
