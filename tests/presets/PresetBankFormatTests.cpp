/*
 * Tests the bank file format: the exact bytes that writePresetBankFile produces, and what
 * readPresetBankFile makes of good, odd and damaged files. Each test works in a temporary folder
 * of its own, with no processor involved. Writer tests compare raw bytes or CR LF lines, and the
 * round trip compares bit patterns; others look at how a file is replaced, through a link, over a
 * longer bank or against write protection. The reader tests build their input by hand or by
 * damaging a valid file, and expect that whatever is returned has the full shape.
 */
#include "PresetTestHelpers.h"

#include <functional>
#include <random>
#include <thread>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace PresetTestHelpers;

namespace
{
    // Splits at CR LF pairs only, so a lone CR or LF stays inside its line, where the layout test
    // can find it. The text after the last pair is always added: "a\r\nb" gives a and b, while
    // "a\r\n" gives a and an empty line, so a line end after the closing brace would raise the
    // line count.
    juce::StringArray splitCrLf (const juce::String& text)
    {
        juce::StringArray lines;
        auto rest = text;

        for (;;)
        {
            const auto end = rest.indexOf ("\r\n");

            if (end < 0)
            {
                lines.add (rest);
                return lines;
            }

            lines.add (rest.substring (0, end));
            rest = rest.substring (end + 2);
        }
    }

    /** Calls a function with an ordinary user's rights, which file permissions bind. The superuser
        runs it on a thread of its own that becomes "nobody": the raw system calls change only that
        thread's identity, where the library's wrappers would change the whole process for good.
        False when the identity cannot be changed.
    */
    bool callAsOrdinaryUser (const std::function<void()>& function)
    {
        if (geteuid() != 0)
        {
            function();
            return true;
        }

        bool changed = false;

        std::thread ([&]
        {
            constexpr long nobody = 65534;
            // The order matters: groups go first and the user last, because once the thread is no
            // longer the superuser it may not change its groups. Supplementary groups are dropped
            // too, since one of them could still grant access. The chain stops at the first call
            // that fails.
            changed = syscall (SYS_setgroups, 0, nullptr) == 0
                   && syscall (SYS_setresgid, nobody, nobody, nobody) == 0
                   && syscall (SYS_setresuid, nobody, nobody, nobody) == 0
                   && geteuid() == (uid_t) nobody;

            // Nothing runs with the superuser's rights if a step failed; the caller gets false and
            // can skip.
            if (changed)
                function();
        }).join();

        return changed;
    }
}

//==============================================================================
TEST (PresetBankFile, EmptyBankIsThreeLinesAndAZeroByte)
{
    ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("Empty.json");

    ASSERT_TRUE (writePresetBankFile ({}, file).wasOk());

    const char expected[] = "{\r\n  \"VelunSynthPresets\": []\r\n}";   // the array's zero is the file's zero byte
    const auto bytes = bytesOf (file);

    // The array has 32 bytes: 1 for the opening brace, 2 for each of the two line ends, 25 for the
    // key line, 1 for the closing brace and 1 for the zero.
    ASSERT_EQ (bytes.getSize(), sizeof (expected));
    EXPECT_EQ (std::memcmp (bytes.getData(), expected, sizeof (expected)), 0);
    EXPECT_TRUE (readPresetBankFile (file).empty());
}

TEST (PresetBankFile, OnePresetIsLaidOutLineByLineWithTheKeyOnLineTwo)
{
    ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("One.json");

    auto preset = makeFullPreset ("Lead \"A\"", 0.25f);
    preset.routingSwitches[0][11] = 1;
    preset.nodeX[7] = 123;
    ASSERT_TRUE (writePresetBankFile ({ preset }, file).wasOk());

    const auto bytes = bytesOf (file);
    const auto* data = static_cast<const char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 2u);
    EXPECT_EQ (data[bytes.getSize() - 1], '\0');
    EXPECT_EQ (data[bytes.getSize() - 2], '}');   // no line end after the closing brace
    EXPECT_EQ (std::strlen (data), bytes.getSize() - 1);   // the only zero byte is the last one

    const auto text = juce::String::fromUTF8 (data, (int) bytes.getSize() - 1);
    const auto lines = splitCrLf (text);

    for (auto& line : lines)
    {
        EXPECT_FALSE (line.containsChar ('\r')) << line;
        EXPECT_FALSE (line.containsChar ('\n')) << line;
    }

    // Root brace, key line, preset brace, 479 properties, closing preset brace, bracket, brace.
    ASSERT_EQ (lines.size(), 3 + 479 + 3);
    EXPECT_EQ (lines[0], "{");
    EXPECT_EQ (lines[1], "  \"VelunSynthPresets\": [");
    EXPECT_EQ (lines[2], "    {");
    EXPECT_EQ (lines[3], "      \"PresetName\": \"Lead \\\"A\\\"\",");
    EXPECT_EQ (lines[4], "      \"attackEnvAmp\": 0.25,");
    EXPECT_EQ (lines[3 + 101], "      \"syhthMono\": 0.0,");
    EXPECT_EQ (lines[3 + 102], "      \"CHORUSRATE\": 0.0,");
    EXPECT_TRUE (lines[3 + 167].startsWith ("      \"PAREFFECTCONNVOL0-0\": 0.9499999"));
    EXPECT_TRUE (lines[3 + 310].startsWith ("      \"PAREFFECTCONNVOL11-11\": "));
    EXPECT_EQ (lines[3 + 311], "      \"EFFECTCONN0-0\": 0,");
    // Switches start at offset 311 and run row by row, so column 11 of row 0 is 311 + 11 = 322.
    // They are written as whole numbers, while the mono flag is written as 0.0.
    EXPECT_EQ (lines[3 + 322], "      \"EFFECTCONN0-11\": 1,");
    EXPECT_EQ (lines[3 + 455], "      \"XCOORD0\": 0,");
    EXPECT_EQ (lines[3 + 456], "      \"YCOORD0\": 0,");
    // X and Y alternate from offset 455, so XCOORD7 is 455 + 2 × 7 = 469. YCOORD11 at 478 is the
    // last property and has no comma.
    EXPECT_EQ (lines[3 + 469], "      \"XCOORD7\": 123,");
    EXPECT_EQ (lines[3 + 478], "      \"YCOORD11\": 0");
    EXPECT_EQ (lines[482], "    }");
    EXPECT_EQ (lines[483], "  ]");
    EXPECT_EQ (lines[484], "}");

    // A gain of 0.95 is the float nearest to 0.95, written with the digits that bring it back.
    const auto gainText = lines[3 + 167].fromFirstOccurrenceOf (": ", false, false).upToLastOccurrenceOf (",", false, false);
    EXPECT_NE (gainText, "0.95");
    EXPECT_EQ (bitsOf ((float) gainText.getDoubleValue()), bitsOf (0.95f));
}

TEST (PresetBankFile, SavedAndLoadedBankGivesBitIdenticalValuesAndNames)
{
    ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("RoundTrip.json");

    std::mt19937 generator (1234);
    std::uniform_real_distribution<float> anyValue (-20000.0f, 20000.0f);
    const float awkward[] { 0.95f, 0.1f, 1.0f / 3.0f, 1.0e-38f, 1.4e-45f, 3.0e38f, -0.0f, 81.090004f, 0.345719f };

    std::vector<Preset> presets;
    // The names cover an empty one, text outside ASCII and characters that JSON must escape. The
    // CR LF in the last name has to be escaped as well, or it would break the line structure.
    const juce::String names[] { "Bass", "", "Ünïcødé ♪", "back\\slash \"quote\" tab\t", "line\r\nbreak" };

    for (auto& name : names)
    {
        Preset preset (name);
        size_t n = 0;

        forEachPresetRow (preset, [&] (const ParameterDescriptor&, std::vector<float>& values, size_t)
        {
            values.push_back ((n++ % 3 == 0) ? awkward[n % std::size (awkward)] : anyValue (generator));
        });

        for (auto& v : preset.effectValues)  v = anyValue (generator);

        for (auto& row : preset.routingGains)  for (auto& g : row) g = anyValue (generator);
        // The remainder is 0 to 2, so switches take -1, 0 or 1; the conversion to int comes before
        // the subtraction so that the result can be negative.
        for (auto& row : preset.routingSwitches)  for (auto& s : row) s = (int) (generator() % 3) - 1;

        for (int i = 0; i < numEffectNodes; ++i)
        {
            preset.nodeX[(size_t) i] = (int) (generator() % 20000) - 10000;
            preset.nodeY[(size_t) i] = (int) (generator() % 20000);
        }

        preset.mono = (presets.size() % 2) == 1;
        presets.push_back (preset);
    }

    ASSERT_TRUE (writePresetBankFile (presets, file).wasOk());
    const auto loaded = readPresetBankFile (file);

    ASSERT_EQ (loaded.size(), presets.size());

    for (size_t p = 0; p < presets.size(); ++p)
    {
        EXPECT_EQ (loaded[p].name, presets[p].name);
        EXPECT_EQ (loaded[p].mono, presets[p].mono);
        EXPECT_TRUE (hasFullShape (loaded[p]));

        const auto expected = allValues (presets[p]);
        const auto actual = allValues (loaded[p]);
        ASSERT_EQ (actual.size(), expected.size());

        // Bit patterns are compared because == treats 0.0 and -0.0 as equal.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (bitsOf (actual[i]), bitsOf (expected[i])) << "preset " << p << " value " << i;
    }
}

TEST (PresetBankFile, OverwriteByAShorterBankReadsBackOnlyTheNewPresets)
{
    ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("Shrink.json");

    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("A", 0.1f), makeFullPreset ("B", 0.2f), makeFullPreset ("C", 0.3f) },
                                      file).wasOk());
    const auto longSize = file.getSize();

    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Only", 0.4f) }, file).wasOk());

    const auto loaded = readPresetBankFile (file);
    ASSERT_EQ (loaded.size(), 1u);
    EXPECT_EQ (loaded[0].name, "Only");
    EXPECT_EQ (loaded[0].ampEnvelopeValues[0][0], 0.4f);
    // The reader stops at the zero byte, so bytes left over from the longer bank would not show in
    // the loaded presets; the file size shows that they are gone.
    EXPECT_LT (file.getSize(), longSize);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);   // no temporary left
}

TEST (PresetBankFile, ASaveThroughALinkWritesTheLinkedFileAndKeepsTheLink)
{
    ScopedTempFolder temp;
    const auto real = temp.folder.getChildFile ("store/Real.json");
    const auto link = temp.folder.getChildFile ("Linked.json");

    ASSERT_TRUE (real.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Old", 0.1f) }, real).wasOk());
    ASSERT_TRUE (real.createSymbolicLink (link, false));

    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("New", 0.2f), makeFullPreset ("Newer", 0.3f) }, link).wasOk());

    // A writer that renamed its new file onto the link's own path would turn the link into a
    // regular file and leave the old presets in Real.json.
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (link.getLinkedTarget(), real);

    const auto loaded = readPresetBankFile (real);
    ASSERT_EQ (loaded.size(), 2u);
    EXPECT_EQ (loaded[0].name, "New");
    EXPECT_EQ (real.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);   // no temporary left
}

TEST (PresetBankFile, AReadOnlyBankIsNotReplaced)
{
    ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("Protected.json");

    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Kept", 0.1f) }, file).wasOk());
    const auto before = bytesOf (file);
    // Replacing a file by renaming needs write permission on the folder, not on the file, so the
    // writer has to look at the file's own permission itself.
    ASSERT_TRUE (file.setReadOnly (true));

    // Anyone may replace files in the folder, so only the bank's own protection can stop the save.
    ASSERT_EQ (chmod (temp.folder.getFullPathName().toRawUTF8(), 0777), 0);

    // Both start with the value that would fail the checks, so the test cannot pass on a callback
    // that did not run.
    auto result = juce::Result::ok();
    bool seenAsWritable = true;

    const auto ran = callAsOrdinaryUser ([&]
    {
        result = writePresetBankFile ({ makeFullPreset ("Lost", 0.2f) }, file);
        seenAsWritable = file.hasWriteAccess();
    });

    if (! ran)
    {
        file.setReadOnly (false);
        GTEST_SKIP() << "cannot run as an ordinary user here";
    }

    EXPECT_TRUE (result.failed());
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_FALSE (seenAsWritable);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    file.setReadOnly (false);
}

// The key depends on the file's name: VelunSynthPresetsV3.json uses Presets both when writing and
// when reading, which is why the reader cases below also vary the file name.
TEST (PresetBankFile, TheLegacyBankNameKeepsItsPresetsUnderPresets)
{
    ScopedTempFolder temp;
    const auto legacy = temp.folder.getChildFile ("VelunSynthPresetsV3.json");

    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("Old", 0.5f) }, legacy).wasOk());

    const auto bytes = bytesOf (legacy);
    const auto lines = splitCrLf (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize() - 1));
    ASSERT_GT (lines.size(), 2);
    EXPECT_EQ (lines[1], "  \"Presets\": [");

    const auto loaded = readPresetBankFile (legacy);
    ASSERT_EQ (loaded.size(), 1u);
    EXPECT_EQ (loaded[0].name, "Old");
}

//==============================================================================
namespace
{
    /** One preset element with just the properties given; the rest is left out. */
    std::string bankWith (const std::string& elements, const std::string& key = "VelunSynthPresets")
    {
        // Everything is on one line with no final zero. The reader parses the JSON and does not
        // need the line layout, although isPresetsFile would turn such a file down unless it had
        // the legacy name.
        return "{\"" + key + "\": [" + elements + "]}";
    }

    // The file name is part of the input since it selects the key. The check runs after the count
    // comparison, which does not stop the test, so it has to cope with an empty or shorter list.
    struct ToleranceCase
    {
        const char* description;
        const char* fileName;
        std::string bytes;
        size_t expectedPresets;
        std::function<void (const std::vector<Preset>&)> check;
    };
}

TEST (PresetBankFile, ReaderToleratesMissingOddAndMisplacedValues)
{
    // Turns a check of one preset into a check of the list. The assertion returns from the lambda
    // when the list is empty, so presets[0] is not read then.
    const auto first = [] (auto check)
    {
        return [check] (const std::vector<Preset>& presets) { ASSERT_FALSE (presets.empty()); check (presets[0]); };
    };
    const auto nothing = [] (const std::vector<Preset>&) {};

    // An array entry that is no object still becomes a preset, with an empty name, full shape and
    // zeros. Input without the right key, or without an array under it, gives no presets. Reading
    // ends at the first zero byte: the two presets after it in one case are ignored. Numbers that
    // fit no int are not converted blindly: 1e30 for a switch, and -1e30 or the text nan for a
    // coordinate, all give 0.
    const std::vector<ToleranceCase> cases
    {
        { "not JSON", "Bank.json", "this is no bank", 0, nothing },
        { "a root that is an array", "Bank.json", "[{\"PresetName\": \"A\"}]", 0, nothing },
        { "another key", "Bank.json", bankWith ("{}", "Presets"), 0, nothing },
        { "a key holding no array", "Bank.json", "{\"VelunSynthPresets\": {\"PresetName\": \"A\"}}", 0, nothing },
        { "an empty array", "Bank.json", bankWith (""), 0, nothing },
        { "0 bytes", "Bank.json", "", 0, nothing },
        { "the legacy key in a file of the legacy name", "VelunSynthPresetsV3.json",
          bankWith ("{\"PresetName\": \"Old\"}", "Presets"), 1,
          first ([] (const Preset& p) { EXPECT_EQ (p.name, "Old"); }) },
        { "the usual key in a file of the legacy name", "VelunSynthPresetsV3.json",
          bankWith ("{\"PresetName\": \"New\"}"), 0, nothing },
        { "the legacy name is matched exactly", "velunsynthpresetsv3.json",
          bankWith ("{\"PresetName\": \"Old\"}", "Presets"), 0, nothing },
        { "an element that is no object", "Bank.json", bankWith ("7, \"text\", null"), 3,
          [] (const std::vector<Preset>& presets)
          {
              for (auto& p : presets)
              {
                  EXPECT_TRUE (p.name.isEmpty());
                  EXPECT_TRUE (hasFullShape (p));
                  EXPECT_FALSE (p.mono);

                  for (auto v : allValues (p))
                      EXPECT_EQ (v, 0.0f);   // gains included: not 0.95
              }
          } },
        { "a missing name", "Bank.json", bankWith ("{\"attackEnvAmp\": 2.5}"), 1,
          first ([] (const Preset& p) { EXPECT_TRUE (p.name.isEmpty()); EXPECT_EQ (p.ampEnvelopeValues[0][0], 2.5f); }) },
        { "a number as name", "Bank.json", bankWith ("{\"PresetName\": 12}"), 1,
          first ([] (const Preset& p) { EXPECT_EQ (p.name, "12"); }) },
        { "strings, booleans and truncation", "Bank.json",
          bankWith ("{\"decayEnvAmp\": \"0.25abc\", \"sustainEnvAmp\": true, \"releaseEnvAmp\": false,"
                    " \"lfosync3\": 1, \"_2lfosync2\": 1, \"_2lfotypr4\": 3,"
                    " \"EFFECTCONN0-1\": 0.9, \"EFFECTCONN0-2\": 1.7, \"EFFECTCONN0-3\": -0.5,"
                    " \"XCOORD4\": 99.99, \"YCOORD4\": \"250\", \"PAREFFECTCONNVOL2-3\": 0.5,"
                    " \"DISTDRIVE\": 42, \"syhthMono\": 0.0001, \"unknownKey\": 5}"), 1,
          first ([] (const Preset& p)
          {
              // Text is read as the number at its start, so 0.25abc gives 0.25. True and false
              // become 1 and 0.
              EXPECT_EQ (p.ampEnvelopeValues[0][1], 0.25f);
              EXPECT_EQ (p.ampEnvelopeValues[0][2], 1.0f);
              EXPECT_EQ (p.ampEnvelopeValues[0][3], 0.0f);
              EXPECT_EQ (p.lfoSyncValues[0][2], 1.0f);   // third LFO of layer one
              EXPECT_EQ (p.lfoSyncValues[1][1], 1.0f);   // second LFO of layer two
              // The eight LFOs share one list, four per layer, so LFO 4 of layer two is index 4 +
              // 3 = 7.
              EXPECT_EQ (p.lfoValues[7][3], 3.0f);
              // Switches and coordinates lose their fraction toward zero: 0.9 and -0.5 become 0,
              // 1.7 becomes 1, 99.99 becomes 99.
              EXPECT_EQ (p.routingSwitches[0][1], 0);
              EXPECT_EQ (p.routingSwitches[0][2], 1);
              EXPECT_EQ (p.routingSwitches[0][3], 0);
              EXPECT_EQ (p.nodeX[4], 99);
              EXPECT_EQ (p.nodeY[4], 250);
              EXPECT_EQ (p.routingGains[2][3], 0.5f);
              EXPECT_EQ (p.routingGains[3][2], 0.0f);   // missing gain
              EXPECT_EQ (p.effectValues[EffectParam::distDrive], 42.0f);
              // A value as small as 0.0001 turns mono on; it is not truncated to a whole number
              // like a switch.
              EXPECT_TRUE (p.mono);
          }) },
        { "mono missing", "Bank.json", bankWith ("{\"PresetName\": \"P\"}"), 1,
          first ([] (const Preset& p) { EXPECT_FALSE (p.mono); }) },
        { "properties in another order and bytes after the zero", "Bank.json",
          bankWith ("{\"YCOORD11\": 3, \"PresetName\": \"Z\"}") + std::string ("\0{\"VelunSynthPresets\": [{}, {}]}", 33), 1,
          first ([] (const Preset& p) { EXPECT_EQ (p.name, "Z"); EXPECT_EQ (p.nodeY[11], 3); }) },
        { "absurd numbers for switches", "Bank.json",
          bankWith ("{\"EFFECTCONN1-1\": 1e30, \"XCOORD1\": -1e30, \"YCOORD1\": \"nan\"}"), 1,
          first ([] (const Preset& p) { EXPECT_EQ (p.routingSwitches[1][1], 0); EXPECT_EQ (p.nodeX[1], 0); EXPECT_EQ (p.nodeY[1], 0); }) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        ScopedTempFolder temp;
        const auto file = temp.folder.getChildFile (c.fileName);
        writeBytes (file, c.bytes);

        const auto presets = readPresetBankFile (file);
        EXPECT_EQ (presets.size(), c.expectedPresets);
        c.check (presets);
        EXPECT_EQ (file.getSize(), (juce::int64) c.bytes.size());   // reading never writes
    }
}

TEST (PresetBankFile, AMissingBankIsCreatedEmptyWithItsFolders)
{
    ScopedTempFolder temp;
    const auto file = temp.folder.getChildFile ("deeper/still/New.json");

    // Reading is what creates the file and its two folders; it gets no bytes, not the 32 of a
    // saved empty bank.
    EXPECT_TRUE (readPresetBankFile (file).empty());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getSize(), 0);
}

//==============================================================================
TEST (PresetBankFile, ThousandsOfDamagedBanksLoadWithoutCrashingOrHanging)
{
    ScopedTempFolder temp;
    const auto original = temp.folder.getChildFile ("Original.json");

    auto second = makeFullPreset ("Second", 0.75f);
    second.routingSwitches[3][2] = 1;
    second.mono = true;
    ASSERT_TRUE (writePresetBankFile ({ makeFullPreset ("First", 0.5f), second }, original).wasOk());

    const auto valid = bytesOf (original);
    const auto* validBytes = static_cast<const juce::uint8*> (valid.getData());
    ASSERT_EQ (readPresetBankFile (original).size(), 2u);

    // The fixed seed repeats the same damage in every run, so a round number in a failure message
    // is enough to find it again.
    std::mt19937 generator (20240611);
    // Gives a number from 0 to n - 1, and 0 for n = 0, where the remainder would be undefined.
    const auto below = [&generator] (size_t n) { return n == 0 ? size_t (0) : (size_t) (generator() % n); };
    const juce::uint8 interesting[] { 0, '"', '\\', '{', '}', '[', ']', ',', ':', '-', 'e', '.', 0x80, 0xC3, 0xF0, 0xFF, 0xFE, '\r' };

    const auto damaged = temp.folder.getChildFile ("Damaged.json");
    const auto started = juce::Time::getMillisecondCounterHiRes();
    int loadedSome = 0;

    // The six kinds of damage take turns, 250 rounds each, and each round starts from a new copy
    // of the valid bytes.
    for (int round = 0; round < 1500; ++round)
    {
        std::vector<juce::uint8> bytes (validBytes, validBytes + valid.getSize());

        switch (round % 6)
        {
            case 0:   // truncated anywhere, the zero byte often lost
                bytes.resize (below (bytes.size()));
                break;

            case 1:   // bytes overwritten with random or structural values
                for (int n = 0, count = 1 + (int) below (8); n < count; ++n)
                    bytes[below (bytes.size())] = (round & 1) ? (juce::uint8) generator() : interesting[below (std::size (interesting))];
                break;

            case 2:   // a run of bytes removed
            {
                const auto start = below (bytes.size());
                const auto length = std::min (bytes.size() - start, 1 + below (400));
                bytes.erase (bytes.begin() + (std::ptrdiff_t) start, bytes.begin() + (std::ptrdiff_t) (start + length));
                break;
            }

            case 3:   // random bytes inserted
            {
                const auto at = below (bytes.size());
                std::vector<juce::uint8> noise (1 + below (64));
                for (auto& b : noise)  b = (juce::uint8) generator();
                bytes.insert (bytes.begin() + (std::ptrdiff_t) at, noise.begin(), noise.end());
                break;
            }

            case 4:   // a run of the file copied elsewhere in it
            {
                const auto from = below (bytes.size());
                const auto length = std::min (bytes.size() - from, 1 + below (2000));
                // The run is copied out first, since a vector may not insert a range of its own
                // elements.
                const std::vector<juce::uint8> run (bytes.begin() + (std::ptrdiff_t) from,
                                                    bytes.begin() + (std::ptrdiff_t) (from + length));
                bytes.insert (bytes.begin() + (std::ptrdiff_t) below (bytes.size()), run.begin(), run.end());
                break;
            }

            default:   // deep nesting and unterminated strings at a random place
            {
                const auto at = below (bytes.size());
                // Rounds reaching this branch are 5, 11, 17, 23 and so on. 5 and 17 leave 5 as the
                // remainder of 12 and insert 100000 opening brackets, which could exhaust the
                // stack of a parser that recurses without limit; 11 and 23 insert a string that
                // starts with an incomplete escape.
                const std::string prefix = (round % 12 == 5) ? std::string (100000, '[') : std::string ("\"\\u00");
                bytes.insert (bytes.begin() + (std::ptrdiff_t) at, prefix.begin(), prefix.end());
                break;
            }
        }

        if (! bytes.empty())
            writeBytes (damaged, bytes.data(), bytes.size());
        else
            writeBytes (damaged, std::string());

        const auto presets = readPresetBankFile (damaged);
        loadedSome += presets.empty() ? 0 : 1;

        for (auto& p : presets)
            ASSERT_TRUE (hasFullShape (p)) << "round " << round;

        ASSERT_LE (presets.size(), 4u) << "round " << round;   // no more presets than objects in the text
    }

    // Small damage inside a value leaves the bank readable; the test must have exercised both paths.
    EXPECT_GT (loadedSome, 50);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 120000.0);
}
