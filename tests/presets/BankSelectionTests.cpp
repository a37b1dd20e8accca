/*
 * Tests which file a processor uses as its preset bank, and what selecting, saving, deleting and
 * recognising banks does to the files on disk. The fixture tests put files into the plug-in
 * folder, drive a processor or the free bank functions, then compare both the processor's state
 * and the folder's contents. The constructor already opens Factory.json, so a bank it should read
 * has to exist first. Afterwards currentBankFile decides where a save goes, and some tests set it
 * directly to aim a save at a place that must fail.
 */
#include "PresetTestHelpers.h"
#include "engine/VelunSynthAudioProcessor.h"

#include <sys/mount.h>

using namespace PresetTestHelpers;

namespace
{
    using BankSelection = PluginFolderTest;

    // Counts the direct children only, so the contents of a subfolder add nothing. Hidden entries
    // are included because no flag excludes them, which lets the totals below reveal a leftover
    // temporary file even if it is hidden.
    int countEverything (const juce::File& folder)
    {
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
    }
}

//==============================================================================
TEST_F (BankSelection, ConstructionOpensFactoryAndCreatesAMissingOneEmpty)
{
    _velunSynthAudioProcessor processor;

    const auto factory = folder().getChildFile ("Factory.json");
    EXPECT_EQ (processor.currentBankFile, factory);
    EXPECT_TRUE (factory.existsAsFile());
    EXPECT_EQ (factory.getSize(), 0);
    EXPECT_TRUE (processor.presets.empty());
    // One program is reported even with no presets; JUCE advises at least one because some hosts
    // cope badly with zero.
    EXPECT_EQ (processor.getNumPrograms(), 1);
}

TEST_F (BankSelection, ConstructionReadsAnExistingFactoryBank)
{
    // The file has to be written before the processor exists, since it is the constructor that
    // reads it.
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("One", 0.5f), makeFullPreset ("Two", 0.5f) },
                                      folder().getChildFile ("Factory.json")).wasOk());
    _velunSynthAudioProcessor processor;

    EXPECT_EQ (presetNames (processor), juce::StringArray ("One", "Two"));
}

TEST_F (BankSelection, SelectingABankReadsItAndAMissingBankStartsEmpty)
{
    _velunSynthAudioProcessor processor;
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("", 0.1f), makeFullPreset ("Named", 0.2f), makeFullPreset ("", 0.3f) },
                                      folder().getChildFile ("Mine.json")).wasOk());

    ASSERT_TRUE (selectPresetBank (processor, "Mine").wasOk());
    EXPECT_EQ (processor.currentBankFile, folder().getChildFile ("Mine.json"));
    EXPECT_EQ (presetNames (processor), juce::StringArray ("", "Named", ""));

    ASSERT_TRUE (selectPresetBank (processor, "Brand New").wasOk());
    EXPECT_TRUE (processor.presets.empty());
    EXPECT_TRUE (folder().getChildFile ("Brand New.json").existsAsFile());
}

TEST_F (BankSelection, NamesThatWouldLeaveThePluginFolderAreRefused)
{
    // The plug-in folder sits one level down, so that an escape to its parent is visible.
    const auto outer = temp.folder;
    const auto inner = outer.getChildFile ("plugin");
    ASSERT_TRUE (inner.createDirectory().wasOk());
    // The override has to be set before the processor is constructed, because the constructor
    // opens Factory.json in the folder that is in force at that moment.
    setPluginFolderOverride (inner);

    const auto victim = outer.getChildFile ("victim.json");
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Keep", 0.5f) }, victim).wasOk());

    _velunSynthAudioProcessor processor;
    // The constructor has already opened an empty Factory.json, so the bank is overwritten on disk
    // and must be selected again before Loaded is in memory.
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Loaded", 0.5f) }, inner.getChildFile ("Factory.json")).wasOk());
    ASSERT_TRUE (selectPresetBank (processor, "Factory").wasOk());

    // Linux itself would accept names such as a*b, CON or one with a trailing dot, so their
    // refusal has to come from the name check and not from a failing file operation. The list
    // covers separators of both kinds, an absolute path, control characters, blanks at either end,
    // Windows device names in either case, and a name of 201 characters.
    const juce::String refused[] { "", ".", "..", "../victim", "..\\victim", "sub/bank", "sub\\bank", "/tmp/abs",
                                   "C:bank", "a*b", "what?", "quote\"d", "<in>", "pipe|d", "tab\there", "line\nbreak",
                                   "trailing.", "trailing ", " leading", "CON", "nul", "com1", "LPT9.txt",
                                   juce::String::repeatedString ("x", 201) };

    for (auto& name : refused)
    {
        SCOPED_TRACE (name.toStdString());
        const auto selected = selectPresetBank (processor, name);
        EXPECT_TRUE (selected.failed());
        EXPECT_TRUE (selected.getErrorMessage().isNotEmpty());
        EXPECT_EQ (processor.currentBankFile, inner.getChildFile ("Factory.json"));
        ASSERT_EQ (presetNames (processor), juce::StringArray ("Loaded"));

        // Deleting applies the same rule; with .json added, ../victim would otherwise name the
        // victim file in the parent folder.
        EXPECT_TRUE (deleteBankFile (name).failed());
        EXPECT_TRUE (checkBankName (name).failed());
    }

    EXPECT_TRUE (victim.existsAsFile());
    ASSERT_EQ (readPresetBankFile (victim).size(), 1u);
    EXPECT_EQ (countEverything (outer), 2);   // the plug-in folder and the victim, nothing new
    EXPECT_EQ (countEverything (inner), 1);   // Factory.json only

    // Ordinary names with blanks, dots inside, accents and symbols are banks like any other.
    for (auto name : { "My Bank", "v1.2 pads", "Übersicht", "50% wet (live) #3" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (selectPresetBank (processor, name).wasOk());
        EXPECT_TRUE (inner.getChildFile (juce::String (name) + ".json").existsAsFile());
    }
}

TEST_F (BankSelection, EachInstanceSavesIntoTheBankItLoaded)
{
    _velunSynthAudioProcessor first;
    ASSERT_TRUE (selectPresetBank (first, "First").wasOk());

    // Constructing another instance opens "Factory" for that instance only.
    _velunSynthAudioProcessor second;
    ASSERT_TRUE (selectPresetBank (second, "Second").wasOk());

    first.presets.push_back (makeFullPreset ("From first", 0.5f));
    ASSERT_TRUE (savePresetBank (first).wasOk());

    second.presets.push_back (makeFullPreset ("From second", 0.5f));
    ASSERT_TRUE (savePresetBank (second).wasOk());

    const auto names = [this] (const char* file)
    {
        juce::StringArray result;

        for (auto& p : readPresetBankFile (folder().getChildFile (file)))
            result.add (p.name);

        return result;
    };

    EXPECT_EQ (names ("First.json"), juce::StringArray ("From first"));
    EXPECT_EQ (names ("Second.json"), juce::StringArray ("From second"));
    // Both constructors opened this bank and neither save went to it, so it still has the zero
    // bytes it was created with.
    EXPECT_EQ (folder().getChildFile ("Factory.json").getSize(), 0);
}

TEST_F (BankSelection, DeletingABankLeavesTheLoadedPresetsAndTheirFile)
{
    _velunSynthAudioProcessor processor;
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Other", 0.5f) }, folder().getChildFile ("Other.json")).wasOk());
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Loaded", 0.5f) }, folder().getChildFile ("Loaded.json")).wasOk());
    ASSERT_TRUE (selectPresetBank (processor, "Loaded").wasOk());

    EXPECT_TRUE (deleteBankFile ("Other").wasOk());
    EXPECT_FALSE (folder().getChildFile ("Other.json").exists());
    EXPECT_TRUE (deleteBankFile ("Other").wasOk());   // already gone: nothing to do

    processor.presets.push_back (makeFullPreset ("Added", 0.5f));
    ASSERT_TRUE (savePresetBank (processor).wasOk());
    EXPECT_FALSE (folder().getChildFile ("Other.json").exists());
    EXPECT_EQ (readPresetBankFile (folder().getChildFile ("Loaded.json")).size(), 2u);

    // Deleting the loaded bank keeps its presets in use; the next save writes the file again.
    EXPECT_TRUE (deleteBankFile ("Loaded").wasOk());
    EXPECT_EQ (processor.presets.size(), 2u);
    EXPECT_EQ (processor.currentBankFile, folder().getChildFile ("Loaded.json"));
    ASSERT_TRUE (savePresetBank (processor).wasOk());
    EXPECT_EQ (readPresetBankFile (folder().getChildFile ("Loaded.json")).size(), 2u);
}

//==============================================================================
TEST_F (BankSelection, ASaveThatCannotReplaceTheBankFailsAndKeepsIt)
{
    _velunSynthAudioProcessor processor;
    processor.presets = { makeFullPreset ("New", 0.5f) };

    // No folder to write into: the parent "folder" is a regular file.
    const auto blocker = folder().getChildFile ("blocker");
    writeBytes (blocker, std::string ("not a folder"));
    processor.currentBankFile = blocker.getChildFile ("Bank.json");
    EXPECT_TRUE (savePresetBank (processor).failed());
    EXPECT_EQ (bytesOf (blocker).getSize(), 12u);

    // The bank's name is taken by a folder: it stays, and nothing else is left behind.
    const auto taken = folder().getChildFile ("Taken.json");
    // Creating the inner file also creates Taken.json as its parent folder. A file cannot be
    // renamed over a folder, and the entry inside shows whether the folder was cleared away to
    // make room.
    ASSERT_TRUE (taken.getChildFile ("inside").create().wasOk());
    processor.currentBankFile = taken;
    const auto result = savePresetBank (processor);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_TRUE (taken.getChildFile ("inside").existsAsFile());
    EXPECT_EQ (countEverything (folder()), 3);   // Factory.json, blocker, Taken.json
}

TEST_F (BankSelection, ASaveOntoAFullDiskFailsAndKeepsTheOldBank)
{
    // Three presets are more than the stream's buffer, so the disk refuses them in the write;
    // an empty bank fits in the buffer and is only refused when the save flushes it.
    struct Case { const char* name; std::vector<Preset> presets; };
    const Case cases[] {
        { "three presets", { makeFullPreset ("New 1", 0.1f), makeFullPreset ("New 2", 0.2f), makeFullPreset ("New 3", 0.3f) } },
        { "an empty bank", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A tiny file system of its own, filled up after the first save.
        const auto disk = folder().getChildFile ("disk");
        ASSERT_TRUE (disk.createDirectory().wasOk());

        // Mounting needs rights that an ordinary user or a container often lacks, so the test is
        // skipped instead of failing.
        if (mount ("tmpfs", disk.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") != 0)
            GTEST_SKIP() << "cannot mount a small file system here";

        // Unmounts at the end of every pass and on an early return. It is declared after the mount
        // succeeded and before the processor, so it is destroyed after the processor; the next
        // pass then mounts a fresh disk on the same folder.
        struct Unmount { juce::File d; ~Unmount() { umount (d.getFullPathName().toRawUTF8()); } } unmount { disk };

        const auto bank = disk.getChildFile ("Bank.json");
        ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Old", 0.5f) }, bank).wasOk());
        const auto oldBytes = bytesOf (bank);

        {
            // The inner scope closes the filler before the save, so its open file cannot block the
            // unmount later.
            juce::FileOutputStream filler (disk.getChildFile ("filler"));
            juce::HeapBlock<char> chunk (1024, true);

            // Up to 128 chunks of 1024 bytes make 128 KiB, twice the 64 KiB disk, so the space
            // runs out before the loop does. Flushing after each chunk sends it to the disk at
            // once instead of leaving it in the stream's buffer.
            for (int i = 0; i < 128 && filler.write (chunk, 1024); ++i)
                filler.flush();
        }

        // The constructor opens Factory.json in the outer folder, not on the small disk, so it
        // does not add to the count below.
        _velunSynthAudioProcessor processor;
        processor.currentBankFile = bank;
        processor.presets = c.presets;

        EXPECT_TRUE (savePresetBank (processor).failed());
        EXPECT_EQ (bytesOf (bank), oldBytes);
        ASSERT_EQ (readPresetBankFile (bank).size(), 1u);
        EXPECT_EQ (countEverything (disk), 2);   // the bank and the filler: no half-written temporary
    }
}

//==============================================================================
TEST_F (BankSelection, BankFilesAreRecognisedByTheirSecondLineOrTheLegacyName)
{
    _velunSynthAudioProcessor processor;
    const auto loaded = processor.currentBankFile;

    const auto saved = folder().getChildFile ("Saved.json");
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("P", 0.5f) }, saved).wasOk());

    struct Case { const char* fileName; std::string bytes; bool expected; };
    // A file counts as a bank when its second line contains VelunSynthPresets in exactly this
    // case, or when its name without the extension is VelunSynthPresetsV3, whatever it holds. CR
    // LF, a lone LF, a lone CR and a zero byte each end a line. So a zero right after the brace
    // puts the key on line two, but a zero followed by CR LF leaves line two empty and moves the
    // key to line three.
    const Case cases[]
    {
        { "Hand.json",            "{\r\n  \"VelunSynthPresets\": [\r\n  ]\r\n}", true },
        { "LfOnly.json",          "{\n  \"VelunSynthPresets\": []\n}", true },
        { "LoneCr.json",          "{\r  \"VelunSynthPresets\": []\r}", true },
        { "OneLine.json",         "{\"VelunSynthPresets\": []}", false },
        { "KeyOnLineThree.json",  "{\r\n\r\n  \"VelunSynthPresets\": []\r\n}", false },
        { "Mentions.json",        "{\r\n  \"VelunSynthPresetsV3\": 1\r\n}", true },
        { "Lowercase.json",       "{\r\n  \"velunsynthpresets\": []\r\n}", false },
        { "Empty.json",           "", false },
        { "VelunSynthPresetsV3.json", "", true },
        { "VelunSynthPresetsV3.txt",  "anything at all", true },
        { "ZeroEndsLineOne.json", std::string ("{") + '\0' + "  \"VelunSynthPresets\": []", true },
        { "ZeroThenCrLf.json",    std::string ("{") + '\0' + "\r\n  \"VelunSynthPresets\": []", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = folder().getChildFile (c.fileName);
        writeBytes (file, c.bytes);
        EXPECT_EQ (isPresetsFile (file.getFullPathName()), c.expected);
    }

    EXPECT_TRUE (isPresetsFile (saved.getFullPathName()));
    EXPECT_FALSE (isPresetsFile (folder().getChildFile ("Missing.json").getFullPathName()));
    // The legacy name alone is not enough: here the folder Gone does not exist, so neither does
    // the file.
    EXPECT_FALSE (isPresetsFile (folder().getChildFile ("VelunSynthPresetsV3.json").getSiblingFile ("Gone").getChildFile ("VelunSynthPresetsV3.json").getFullPathName()));
    EXPECT_FALSE (isPresetsFile ("relative/VelunSynthPresets.json"));
    EXPECT_EQ (processor.currentBankFile, loaded);
}

TEST (PluginFolder, IsTheFolderOfTheRunningModule)
{
    // The unit tests link the plug-in's code into the test program, so the module is the program.
    const juce::File self ("/proc/self/exe");
    ASSERT_TRUE (self.isSymbolicLink());

    setPluginFolderOverride ({});
    EXPECT_EQ (getPluginFolder(), self.getLinkedTarget().getParentDirectory());
    EXPECT_EQ (pluginFolderFile ("Factory.json"), self.getLinkedTarget().getParentDirectory().getChildFile ("Factory.json"));
    // The override outlives this test, so the shared test folder is put back; later tests would
    // otherwise use the program's own folder.
    setPluginFolderOverride (TestHelpers::testPluginFolder());
}
