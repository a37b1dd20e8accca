#pragma once

#include "editor/ControlPanel.h"
#include "editor/PluginEditor.h"
#include "editor/PresetPanelManager.h"
#include "engine/VelunSynthAudioProcessor.h"
#include "helpers/GuiHarness.h"
#include "helpers/ProcessorTestHelpers.h"
#include "helpers/TestPluginFolder.h"
#include "presets/BankFiles.h"
#include "presets/PresetRandomiser.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace EditorTestHelpers
{
    /** The plug-in folder of this test process. */
    inline juce::File pluginFolder()    { return TestHelpers::testPluginFolder(); }

    inline juce::File bankFile (const juce::String& bankName)
    {
        return pluginFolder().getChildFile (bankName + ".json");
    }

    /** Removes every file from the plug-in folder, so each test starts without banks. */
    inline void clearPluginFolder()
    {
        for (const auto& entry : juce::RangedDirectoryIterator (pluginFolder(), false, "*", juce::File::findFilesAndDirectories))
            entry.getFile().deleteRecursively();
    }

    inline juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    /** Every file of the plug-in folder with its bytes. */
    inline std::map<juce::String, juce::MemoryBlock> folderContents()
    {
        std::map<juce::String, juce::MemoryBlock> contents;

        for (const auto& entry : juce::RangedDirectoryIterator (pluginFolder(), false, "*", juce::File::findFiles | juce::File::ignoreHiddenFiles))
            contents[entry.getFile().getFileName()] = bytesOf (entry.getFile());

        // Hidden files too: a failed save must not leave its temporary file behind.
        for (const auto& entry : juce::RangedDirectoryIterator (pluginFolder(), false, ".*", juce::File::findFiles))
            contents[entry.getFile().getFileName()] = bytesOf (entry.getFile());

        return contents;
    }

    inline void writeBank (const juce::String& bankName, const std::vector<Preset>& presets)
    {
        ASSERT_TRUE (writePresetBankFile (presets, bankFile (bankName)).wasOk()) << bankName;
    }

    /** The presets stored in a bank file. */
    inline std::vector<Preset> presetsOnDisk (const juce::String& bankName)
    {
        return readPresetBankFile (bankFile (bankName));
    }

    inline juce::StringArray namesOnDisk (const juce::String& bankName)
    {
        juce::StringArray names;

        for (auto& preset : presetsOnDisk (bankName))
            names.add (preset.name);

        return names;
    }

    inline std::vector<float> normalisedValues (juce::AudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    /** Gives every parameter a legal value that differs from parameter to parameter and from
        salt to salt, with "syhthMono" as asked.
    */
    inline void setDistinctValues (_velunSynthAudioProcessor& processor, int salt, bool mono)
    {
        const auto& parameters = processor.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]))
                if (ranged->paramID != monoParameterId)
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 ((float) ((i * 37 + salt * 11) % 97 + 1) / 99.0f)));

        TestHelpers::setParameter (processor, monoParameterId, mono ? 1.0f : 0.0f);
    }

    /** A preset captured from distinct values; the processor keeps those values. */
    inline Preset makePreset (_velunSynthAudioProcessor& processor, const juce::String& name, int salt, bool mono = false)
    {
        setDistinctValues (processor, salt, mono);
        addPresetFromCurrentState (processor, name);
        auto preset = processor.presets.back();
        processor.presets.pop_back();
        return preset;
    }

    inline bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int s = 0; s < buffer.getNumSamples(); ++s)
                if (! std::isfinite (buffer.getSample (c, s)) || std::abs (buffer.getSample (c, s)) > 1.0f)
                    return false;

        return true;
    }

    /** Renders blocks on the calling thread, with the given notes starting in the first one. */
    inline void render (_velunSynthAudioProcessor& processor, int numSamples, std::initializer_list<int> notesOn = {},
                        float velocity = 0.8f, int blockSize = 256)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        bool first = true;

        for (int done = 0; done < numSamples; done += blockSize)
        {
            midi.clear();

            if (first)
                for (auto note : notesOn)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);

            first = false;
            processor.processBlock (buffer, midi);
        }
    }

    inline void releaseAll (_velunSynthAudioProcessor& processor, int blockSize = 256)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        processor.processBlock (buffer, midi);
    }

    //==============================================================================
    /** Makes a folder refuse new files (and so the replacing of a bank file) while it lives.
        Permissions do not stop the superuser, so the folder is also made immutable when the
        process can still write there; `isUnwritable` says whether either worked.
    */
    class ScopedUnwritableFolder
    {
    public:
        explicit ScopedUnwritableFolder (const juce::File& folderToLock) : folder (folderToLock)
        {
            folder.setReadOnly (true, false);

            if (! canCreateFile())
                return;

            fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);

            if (fd >= 0)
            {
                int flags = 0;

                if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
                {
                    flags |= FS_IMMUTABLE_FL;
                    madeImmutable = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
                }
            }
        }

        ~ScopedUnwritableFolder()
        {
            if (fd >= 0)
            {
                int flags = 0;

                if (madeImmutable && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
                {
                    flags &= ~FS_IMMUTABLE_FL;
                    ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
                }

                ::close (fd);
            }

            folder.setReadOnly (false, false);
        }

        bool isUnwritable() const    { return ! canCreateFile(); }

    private:
        bool canCreateFile() const
        {
            const auto probe = folder.getChildFile (".probe-" + juce::Uuid().toString());

            if (probe.create().failed())
                return false;

            probe.deleteFile();
            return true;
        }

        juce::File folder;
        int fd = -1;
        bool madeImmutable = false;
    };

    //==============================================================================
    /**
        A processor with its banks in a clean plug-in folder, and its editor in a real window.
        Banks to start with are written before the processor is made (it opens "Factory").
    */
    class EditorTest  : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! GuiHarness::hasDisplay())
                GTEST_SKIP() << "no display";

            closeLeftoverWindows();
            clearPluginFolder();
        }

        void TearDown() override
        {
            closeEditor();
            closeLeftoverWindows();
            processor.reset();
        }

        void makeProcessor (double sampleRate = 44100.0, int blockSize = 256)
        {
            processor = std::make_unique<_velunSynthAudioProcessor>();
            processor->setPlayConfigDetails (0, 2, sampleRate, blockSize);
            processor->prepareToPlay (sampleRate, blockSize);
        }

        void openEditor()
        {
            editor.reset (dynamic_cast<_velunSynthAudioProcessorEditor*> (processor->createEditorIfNeeded()));
            ASSERT_NE (editor, nullptr);
            window = std::make_unique<GuiHarness::DesktopWindow> (*editor);
            GuiHarness::pump (50);

            ASSERT_FALSE (panel().getBounds().isEmpty()) << "the editor gives the preset panel no room";
        }

        void closeEditor()
        {
            if (editor == nullptr)
                return;

            window.reset();
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }

        ControlPanel& panel()    { return *editor->presetPanel; }

        /** Clicks a button of the preset panel. */
        void press (juce::Button& button, juce::ModifierKeys modifiers = {})
        {
            ASSERT_TRUE (button.isShowing()) << button.getButtonText();
            GuiHarness::click (button, button.getLocalBounds().getCentre(), modifiers);
            GuiHarness::pump (40);
        }

        /** Waits for the box with this title, presses one of its buttons and lets its answer arrive. */
        void answer (const juce::String& title, const juce::String& buttonText)
        {
            auto* box = waitForAlert (title);
            ASSERT_NE (box, nullptr) << "no box \"" << title << "\"";
            ASSERT_TRUE (GuiHarness::pressButton (*box, buttonText)) << buttonText;
            GuiHarness::pump (60);
        }

        static juce::AlertWindow* waitForAlert (const juce::String& title, int milliseconds = 500)
        {
            for (int waited = 0; waited < milliseconds; waited += 20)
            {
                if (auto* box = GuiHarness::findAlertWindow (title))
                    return box;

                GuiHarness::pump (20);
            }

            return nullptr;
        }

        /** Names a preset in the "Add Preset" prompt and presses "OK". */
        void namePrompt (const juce::String& name)
        {
            auto* box = waitForAlert ("Add Preset");
            ASSERT_NE (box, nullptr);
            auto* textEditor = box->getTextEditor (box->getTextEditor ("Preset") != nullptr ? "Preset" : "Bank");
            ASSERT_NE (textEditor, nullptr);
            ASSERT_EQ (GuiHarness::typeText (*textEditor, name), name);
            ASSERT_TRUE (GuiHarness::pressButton (*box, "OK"));
            GuiHarness::pump (60);
        }

        static void closeLeftoverWindows()
        {
            for (auto* box : GuiHarness::findAlertWindows())
                box->exitModalState (0);

            GuiHarness::pump (30);
        }

        std::unique_ptr<_velunSynthAudioProcessor> processor;
        std::unique_ptr<_velunSynthAudioProcessorEditor> editor;
        std::unique_ptr<GuiHarness::DesktopWindow> window;
    };
}
