#pragma once

#include "helpers/TestPluginFolder.h"

#include "presets/BankFiles.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cstring>

namespace juce
{
    // The framework's own dispatcher (Linux), reachable without modal loops.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace PresetTestHelpers
{
    /** Delivers every message already posted to this (the message) thread, then returns. */
    inline void dispatchPendingMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    /** Delivers messages on this (the message) thread as they arrive until `isDone` holds or the
        time runs out; returns whether it holds. For what only a timer brings about.
    */
    template <typename Condition>
    bool dispatchMessagesUntil (Condition&& isDone, int timeoutMilliseconds = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

        while (! isDone())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::dispatchNextMessageOnSystemQueue (false);   // waits for the next message
        }

        return true;
    }

    /** A fresh folder under the system's temporary folder, deleted with everything in it. */
    struct ScopedTempFolder
    {
        ScopedTempFolder()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("velun-presets-test-" + juce::Uuid().toString()))
        {
            folder.createDirectory();
        }

        ~ScopedTempFolder()  { folder.deleteRecursively(); }

        juce::File folder;
    };

    /** Points the plug-in folder at a temporary folder for as long as the test runs, so that no
        test writes beside the test program.
    */
    class PluginFolderTest  : public ::testing::Test
    {
    protected:
        void SetUp() override      { setPluginFolderOverride (temp.folder); }
        void TearDown() override   { setPluginFolderOverride (TestHelpers::testPluginFolder()); }

        juce::File folder() const  { return temp.folder; }

        ScopedTempFolder temp;
    };

    inline juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    inline void writeBytes (const juce::File& file, const void* data, size_t size)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.write (data, size);
    }

    inline void writeBytes (const juce::File& file, const std::string& text)
    {
        writeBytes (file, text.data(), text.size());
    }

    inline juce::uint32 bitsOf (float value)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits;
    }

    /** A preset with every table row filled, so that it has the shape of a finished preset. */
    inline Preset makeFullPreset (const juce::String& name, float tableValue)
    {
        Preset preset (name);

        forEachPresetRow (preset, [tableValue] (const ParameterDescriptor&, std::vector<float>& values, size_t)
        {
            values.push_back (tableValue);
        });

        return preset;
    }

    /** Every value of a preset in bank-file order, the way a file stores them. */
    inline std::vector<float> allValues (const Preset& preset)
    {
        std::vector<float> values;

        forEachPresetRow (preset, [&values] (const ParameterDescriptor&, const std::vector<float>& v, size_t i)
        {
            values.push_back (i < v.size() ? v[i] : std::nanf (""));
        });

        values.push_back (preset.mono ? 1.0f : 0.0f);
        values.insert (values.end(), preset.effectValues.begin(), preset.effectValues.end());

        for (auto& row : preset.routingGains)     values.insert (values.end(), row.begin(), row.end());
        for (auto& row : preset.routingSwitches)  for (auto s : row) values.push_back ((float) s);

        for (int n = 0; n < numEffectNodes; ++n)
        {
            values.push_back ((float) preset.nodeX[(size_t) n]);
            values.push_back ((float) preset.nodeY[(size_t) n]);
        }

        return values;
    }

    /** True when the preset has one value per row in every table and 65 effect values. */
    inline bool hasFullShape (const Preset& preset)
    {
        const auto sizeIs = [] (const auto& vectors, size_t expected)
        {
            for (auto& v : vectors)
                if (v.size() != expected)
                    return false;

            return true;
        };

        return sizeIs (preset.ampEnvelopeValues, 6) && sizeIs (preset.filterEnvelopeValues, 6)
            && sizeIs (preset.filterValues, 3) && sizeIs (preset.oscillatorValues, 5)
            && sizeIs (preset.lfoValues, 4) && sizeIs (preset.lfoSyncValues, 4)
            && preset.delayValues.size() == 5 && preset.reverbValues.size() == 4
            && preset.chorusValues.size() == 6 && preset.globalValues.size() == 5
            && preset.effectValues.size() == 65;
    }
}
